// The dialog runner whose dialogs take F1 as their Help button (command 10), and its message
// filter. A client runs its dialog through BUTDIALG and gives the dialog's Help button id 10.
#pragma once

#include "zmutl01/include/zb_base.h"

#if defined(__cplusplus) && defined(ZB_HAVE_PLATFORM)
#include "platform/user/user.h"
#endif

// The filter: F1 pressed inside a dialog box is sent to the dialog as command 10 and consumed.
// lParam is the message record.
ZB_EXPORT ZB_WIN(LRESULT) BUTHOOK(int code, ZB_WIN(WPARAM) wParam, ZB_WIN(LPARAM) lParam) ZB_NOEXCEPT;  // 163
// Runs the modal dialog with the filter in place; the dialog's result, -1 when it could not be made.
ZB_EXPORT int16_t BUTDIALG(ZB_WIN(HINSTANCE) instance, const char* templateName, ZB_WIN(HWND) owner,
                           ZB_WIN(DLGPROC) procedure) ZB_NOEXCEPT;  // 164
