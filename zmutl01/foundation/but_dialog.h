// The dialog runner that makes F1 act as the Help button of any dialog it runs. Each library that
// links the utility library has its own copy: its own filter, installed for its outermost dialog.
#pragma once

#include <cstdint>

#include "platform/user/user.h"

// The command a dialog run this way receives for F1; its Help button carries the same id.
constexpr uint16_t kButHelpCommand = 10;

// Runs the modal dialog with the F1 filter in place; the dialog's result, -1 when it could not be
// made. A nested call runs under the outer call's filter.
int16_t butDialogBox(win::HINSTANCE instance, const char* templateName, win::HWND owner,
                     win::DLGPROC procedure);

// The message filter: F1 pressed in a dialog box is sent to the dialog as the Help command and
// consumed (1); everything else goes on down the chain. lParam is the message record.
win::LRESULT butHook(int code, win::WPARAM wParam, win::LPARAM lParam);
