// The options dialogs of a connection: the character set of its files, its SQL compatibility,
// the format of the tables it creates and whether it hides records marked deleted. A dialog
// changes the connection only when it is closed with OK.
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "zmutl01/include/zb_driver.h"

struct DbfConnection;

// Runs the options dialog of the kind (0 to 3) for the connection, owned by the window; raises
// 1242 for another kind or when the dialog cannot be made.
void dbfRunOptionsDialog(DbfConnection* connection, win::HWND owner, uint16_t kind);

// The dialog procedures of the open options (dialogs 1 and 2) and save options (3 and 4).
ZB_EXPORT win::BOOL BDBOPDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL BDBSVDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                             win::LPARAM lParam) noexcept;
// The driver's own F1 filter for the dialogs it runs.
ZB_EXPORT win::LRESULT BUTHOOK(int code, win::WPARAM wParam, win::LPARAM lParam) noexcept;
