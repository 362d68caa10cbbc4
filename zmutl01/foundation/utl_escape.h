// The Esc poll of long operations.
#pragma once

#include <cstdint>

// Takes the calling task's pending key messages without yielding: 1 at the first key-down of Esc
// (later messages stay queued); every other key-down except the Up and Down arrows beeps. 0 when
// no key message is left.
int16_t utlCheckEscape();
