// The seam for a display backend. Headless, windows exist only in memory; a backend shows the
// top-level windows (painting them with PrintWindow into its own surfaces when told that one
// changed) and feeds its mouse and keyboard through the injection calls of script.h. A modal or
// GetMessage loop with nothing to do waits on the backend instead of running a script.
#pragma once

#include "platform/user/window.h"

namespace win {

class DisplayBackend {
 public:
  virtual ~DisplayBackend() = default;
  // The screen size in pixels.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  // A top-level window was shown, moved, repainted or hidden (IsWindow false: destroyed).
  virtual void WindowChanged(HWND topLevel) = 0;
  // Waits up to timeout milliseconds for input and injects it; FALSE when the display is gone.
  virtual bool WaitForInput(DWORD timeoutMilliseconds) = 0;
};

// The backend in use (null: headless, the default, with a 640 x 480 screen).
void SetDisplayBackend(DisplayBackend* backend);
DisplayBackend* GetDisplayBackend();

}  // namespace win
