// The SQL generator: a query model written as SQL in one of two layouts. Formatted: each clause
// keyword on a line of its own and each item on a tab-indented line (the text editor and the
// database check use it). One line: what the builder's caller receives.
#pragma once

#include <string>

#include "zbqry01/classes/str_buf.h"
#include "zbqry01/query/qry_model.h"

enum class SqlLayout { kOneLine = 0, kFormatted = 1 };

// The SQL of the model; false (out unchanged) when no table is in use and the dialect is not
// SQL Server's (which selects without tables).
bool qryGenerateSql(const QueryModel& model, SqlLayout layout, std::string& out);
// The same into the builder's SQL text (room for 2048 characters reserved first). False when
// nothing was generated or memory ran out (the text is then unchanged).
bool qryGenerateSql(const QueryModel& model, SqlLayout layout, StrBuf& out);
// The WHERE clause of the one-line layout without its keyword (empty without joins and
// conditions); *conditions receives the part after the joins and their AND.
std::string qryWhereText(const QueryModel& model, std::string* conditions);
// True when the WHERE conditions are written in brackets behind the joins: the model has joins and
// a condition with connector OR or OR NOT stands at parenthesis depth 0.
bool qryBracketsConditions(const QueryModel& model);
