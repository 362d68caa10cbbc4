// The WHERE and HAVING dialogs: a list of condition rows (connector, parentheses, field, operator
// and value) over four boxes that edit the current row, with the function chooser, parameters and
// sample values. The two dialogs differ only in the list they edit, the caption, the field names
// offered and the sample-value query.
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "zmutl01/include/zb_base.h"

class McList;
class QueryBuilder;

inline constexpr const char* kBldConditionsDialog = "SQLBLD_WHRHAV";

constexpr int kCdIdList = 100;
constexpr int kCdIdDelete = 101;
constexpr int kCdIdAddParens = 102;
constexpr int kCdIdDeleteParens = 103;
constexpr int kCdIdConnector = 104;
constexpr int kCdIdFieldLabel = 105;
constexpr int kCdIdField = 106;
constexpr int kCdIdOperator = 107;
constexpr int kCdIdValueLabel = 108;
constexpr int kCdIdValue = 109;
constexpr int kCdIdReplace = 110;
constexpr int kCdIdInsert = 111;
constexpr int kCdIdFunction = 112;
constexpr int kCdIdAddParameter = 113;
constexpr int kCdIdEditParameters = 114;

// Posted to a condition dialog: show the database error that reading sample values kept.
constexpr win::UINT kCdShowDatabaseError = win::WM_USER + 12;

// The controller's dialogs of the WHERE and HAVING commands: 1 after OK, 0 otherwise.
int bldConditionDialog(QueryBuilder& builder, uint16_t command);

// The list filled from the query with the empty row for a new condition last, current, shown.
void bldWhereDlgFillList();
void bldHavingDlgFillList();

// The open dialog's condition list (null when none is open), for scripts.
McList* bldConditionDlgList();

ZB_EXPORT win::BOOL WHEREDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL HAVINGDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
