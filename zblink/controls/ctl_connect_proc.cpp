// The Connect control's procedure.
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_procs.h"

// Forwards each message to the shared vbcControlProc, tagged with kKindConnect, and returns its
// answer.
int32_t CONNECTCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                       win::LPARAM lParam) noexcept {
  return vbcControlProc(kKindConnect, control, window, message, wParam, lParam);
}
