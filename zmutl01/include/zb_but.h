// The dialog runner whose dialogs take F1 as their Help button (command 10), and its message
// filter. A client runs its dialog through BUTDIALG and gives the dialog's Help button id 10.
#pragma once

#include <cstdint>

#include "platform/user/user.h"

// The filter: F1 pressed inside a dialog box is sent to the dialog as command 10 and consumed.
// lParam is the message record.
ZB_EXPORT win::LRESULT BUTHOOK(int code, win::WPARAM wParam, win::LPARAM lParam) noexcept;  // 163
// Runs the modal dialog with the filter in place; the dialog's result, -1 when it could not be made.
ZB_EXPORT int16_t BUTDIALG(win::HINSTANCE instance, const char* templateName, win::HWND owner,
                           win::DLGPROC procedure) noexcept;  // 164
