// The Query control's procedure.
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_procs.h"

int32_t QUERYCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                     win::LPARAM lParam) noexcept {
  return vbcControlProc(kKindQuery, control, window, message, wParam, lParam);
}
