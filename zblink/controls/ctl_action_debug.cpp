// fDebug: the Debug Properties dialog of any control, run modally by the host. The dialog shows
// the control held while it runs; without its template the host refuses and nothing happens.
#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_services.h"

namespace {

win::BOOL debugDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
  if (message == win::WM_INITDIALOG) return win::TRUE;
  if (message == win::WM_COMMAND && (win::LOWORD(wParam) == win::IDOK || win::LOWORD(wParam) == win::IDCANCEL)) {
    win::EndDialog(dialog, win::LOWORD(wParam));
    return win::TRUE;
  }
  return win::FALSE;
}

}  // namespace

ZB_EXPORT uint16_t FDEBUG(HCTL control) noexcept {
  vbcHost().s39_dialogBoxParam(vbcModuleInstance(), "DEBUGDLG", debugDialogProc, static_cast<win::LPARAM>(control));
  return 0;
}
