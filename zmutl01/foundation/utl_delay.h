// A short wait on the system tick count, used between attempts at a lock.
#pragma once

#include <cstdint>

// Waits until the tick count is more than milliseconds past its value at the call; returns at
// once when the tick count is found lower than at the start (the counter wrapped). Never fails.
// The process sleeps meanwhile, so that the holder of the lock can run.
void utlDelay(uint16_t milliseconds);
