// The overview "SQLBLD_MAIN": the builder's home view inside the main window. Seven read-only
// panes show the query; a click on a pane opens that clause's editor, OK saves and Cancel leaves.
#pragma once

#include "platform/user/user.h"

class QueryBuilder;

// The modeless dialog as a child of the builder's window; null when it could not be made.
win::HWND bldCreateOverview(QueryBuilder& builder);

ZB_EXPORT win::BOOL MAINDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
