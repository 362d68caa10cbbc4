// The reverse of composition: a statement the query builder returns is split by the cursor
// engine's clause parser and written back into the Query's (or ZGrid's) pTables, pDistinct and
// pWhere, and its select items into a ZGrid's pQueryExpr or, when asked, into the expressions of
// the Query's field controls.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_sql.h"

enum : uint16_t { kApplyItemsToFields = 0x01 };

// The WHERE text, then GROUP BY, HAVING, the unparsed rest, ORDER BY and COMPUTE BY, each with its
// keyword and only when present; a task-pool text, or null when there is none.
char* vbcJoinWhereTail(const SqlClauses* clauses);
// The select items of the parsed text joined by ", " (task pool), null when there are none.
char* vbcJoinSelectList(const SqlClauses* clauses, const char* parsed);
// Splits sql on the builder's connection and writes the parts into the Query (and its fields) or
// ZGrid:
// 0, or the parser's id with its text the pending error detail.
uint16_t vbcApplyBuilderSql(HCTL query, CmgConnection* connection, char* sql, uint16_t flags);
