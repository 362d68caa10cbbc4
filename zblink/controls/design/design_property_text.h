// Reading and writing the text properties of the pending control for the design-time dialogs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vbhost/vbhost.h"

// Copies the text of the string property at slot into buffer (cut to fit; empty when the property
// has no text or cannot be read). Returns buffer.
char* vbcPropertyTextInto(HCTL control, uint16_t slot, char* buffer, size_t size);
// Sets the string property; the host's result (0 when the control took it).
uint16_t vbcSetPropertyText(HCTL control, uint16_t slot, const char* text);
// The current task's pending control (0 without a slot).
HCTL vbcPendingControl();
// The request bits the popup runs on (0 without a slot).
uint16_t vbcPendingRequest();
