// The select-list, grouping and sort-order dialogs: the fields of the query's tables on the left,
// the clause's list on the right, an expression combo below, and the list buttons.
#pragma once

#include <cstdint>

#include "platform/user/user.h"

class McList;
class QueryBuilder;

inline constexpr const char* kBldSelectDialog = "SQLBLD_SEL";
inline constexpr const char* kBldGroupDialog = "SQLBLD_GRP";
inline constexpr const char* kBldOrderDialog = "SQLBLD_ORDERBY";

// Control ids the three dialogs share (108 to 118 belong to one dialog each).
constexpr int kSelIdLeft = 100;
constexpr int kSelIdCopy = 101;
constexpr int kSelIdRight = 102;
constexpr int kSelIdDelete = 103;
constexpr int kSelIdExpression = 104;
constexpr int kSelIdReplace = 105;
constexpr int kSelIdInsert = 106;
constexpr int kSelIdFunction = 107;
constexpr int kSelIdAscending = 108;
constexpr int kSelIdDescending = 109;
constexpr int kSelIdDistinct = 110;
constexpr int kSelIdCopyAll = 111;
constexpr int kSelIdAggregateLabel = 112;
constexpr int kSelIdAggregate = 113;
constexpr int kSelIdExpressionLabel = 114;
constexpr int kSelIdFirstSpot = 115;  // 115 to 118: where 114, 104, 107 and 110 go in grouping mode

// The controller's dialogs of the Fields, Grouping and Sort commands: 1 after OK, 0 otherwise.
int bldSelectDialog(QueryBuilder& builder, uint16_t command);

// The right lists filled from the query, the empty last row current (the fixed select list has
// none), and shown.
void bldSelectDlgFillList();
void bldGroupByDlgFillList();
void bldOrderByDlgFillList();

// The sort-order dialog's buttons: Insert and Replace need an edited expression there.
void bldOrderByDlgEnable(win::HWND dialog, McList* list, int replaceId, int deleteId, int insertId, int ascendingId,
                         int descendingId, int expressionId, bool modified);

// The open dialog's left or right list (null when none is open), for scripts that click rows.
McList* bldSelectDlgList(bool right);
