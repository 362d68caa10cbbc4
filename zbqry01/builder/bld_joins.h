// The joins dialog "SQLBLD_JOIN": the query's join conditions, each a column of one table related
// to a column of another through an operator, with two panes that draw the connection.
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "zmutl01/include/zb_base.h"

class QueryBuilder;

inline constexpr const char* kBldJoinsDialog = "SQLBLD_JOIN";
constexpr int kJnIdJoins = 100;
constexpr int kJnIdInsert = 101;
constexpr int kJnIdReplace = 102;
constexpr int kJnIdLeftTable = 103;
constexpr int kJnIdLeftColumns = 104;
constexpr int kJnIdOperator = 105;
constexpr int kJnIdRightTable = 106;
constexpr int kJnIdRightColumns = 107;
constexpr int kJnIdDelete = 108;
constexpr int kJnIdLeftPane = 109;
constexpr int kJnIdRightPane = 110;

// The controller's joins command: runs the dialog; 1 OK, 0 Cancel.
int bldJoinsDialog(QueryBuilder& builder, uint16_t command);

ZB_EXPORT win::BOOL JOINDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
ZB_EXPORT win::LRESULT RECTWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam) noexcept;
