// Placing a dialog where the user looks: over its parent, or over the screen, never off it.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

struct UtlRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct UtlOrigin {
  int32_t x;
  int32_t y;
};

// The top-left corner that centres a window of the size over the area, moved back inside a screen
// of the given size: a window larger than the screen starts at 0 on that axis, one that would run
// off the right or bottom edge ends at it, and negative coordinates become 0.
UtlOrigin utlCenteredOrigin(int32_t width, int32_t height, const UtlRect& area, int32_t screenWidth,
                            int32_t screenHeight);

// Moves the window, keeping its size, to the centre of its parent (of the screen when it has no
// parent or its top-level ancestor is minimised). Non-zero when the move succeeded.
win::BOOL utlCenterWindow(win::HWND window);
