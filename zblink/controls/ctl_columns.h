// The design-time column choices of a Query: the columns of its tables, with their value types,
// offered by the pQueryExpr drop-down of its field controls, and the display formats that suit a
// field's column in its pFormatString drop-down. A list lives until the next load; the Query frees
// it whenever pTables, pConnectName or pQueryType change.
#pragma once

#include <cstdint>

#include "platform/user/window.h"
#include "platform/vbhost/vbhost.h"

struct ColumnChoice {
  char* name = nullptr;  // upper case, "PREFIX." first when pTables names several tables
  uint16_t unused = 0;
  uint16_t valueType = 0;
};

// 0, 31068 (no or a malformed table list), 31040, 31051.
uint16_t vbcLoadTableColumns(HCTL query);
// The Query's list (null when none) and its entries.
const ColumnChoice* vbcTableColumns(HCTL query, uint16_t* count);
// Adds every column choice of the field's Query to the list box: 0 or an id.
uint16_t vbcListQueryExprs(HCTL field, win::HWND list);
// Adds the display formats for the type of the field's column: 0, 31084, 31062 or 31063.
uint16_t vbcListFieldChoices(HCTL field, win::HWND list);
