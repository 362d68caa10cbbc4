// Helpers of the main window's procedure (ZBSQLBLDWNDPROC in the public header).
#pragma once

#include "platform/user/user.h"

// Grays and checks the items of a popup; index counts the View menu even when it was removed.
void bldInitMenuPopup(win::HMENU menu, int index);
// The help context and status text of the highlighted item.
void bldMenuSelect(win::UINT item);
// Deletes the first popup of the menu bar.
void bldRemoveViewMenu(win::HWND window);
