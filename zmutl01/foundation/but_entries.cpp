// ZMUTL01's exports of the dialog runner (zb_but.h); the work is the utility library's.
#include "zmutl01/include/zb_but.h"

#include "zmutl01/foundation/but_dialog.h"

ZB_EXPORT win::LRESULT BUTHOOK(int code, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  return butHook(code, wParam, lParam);
}

ZB_EXPORT int16_t BUTDIALG(win::HINSTANCE instance, const char* templateName, win::HWND owner,
                           win::DLGPROC procedure) noexcept {
  return butDialogBox(instance, templateName, owner, procedure);
}
