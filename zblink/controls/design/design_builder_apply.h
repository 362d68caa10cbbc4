// What the query builder saved, written back into the control it ran for: the statement is split
// by the cursor engine's clause parser, and its parts become the control's properties (a Query's
// or ZGrid's pTables, pDistinct and pWhere; a ZGrid's pQueryExpr; with flags bit 0x01 a Query's
// field controls' expressions).
#pragma once

#include <cstdint>
#include <string>

#include "platform/vbhost/vbhost.h"
#include "zmutl01/include/zb_sql.h"

// Flags of vbcApplyBuilderSql.
inline constexpr uint16_t kApplyFieldItems = 0x01;  // the select items go to the field controls too

// 0, or the parser's id with its text as the pending error detail (not reported here).
uint16_t vbcApplyBuilderSql(HCTL control, const char* sql, uint16_t flags);
// The statement after its FROM part as pWhere keeps it: the WHERE text, then " GROUP BY ",
// " HAVING ", the unparsed rest, " ORDER BY " and " COMPUTE BY " parts, each only when present.
std::string vbcJoinWhereTail(const SqlClauses& clauses);
// The select items of the parsed text, separated by ", ".
std::string vbcJoinSelectList(const SqlClauses& clauses, const char* parsedText);
