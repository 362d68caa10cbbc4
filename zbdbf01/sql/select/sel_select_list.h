// The select list of a SELECT: each item becomes one result column (an expression) or as many as
// it names fields (a name, table.name, table.* or *). Items are separated by commas outside
// parentheses and the list ends at FROM.
#pragma once

#include <cstdint>

struct DbfStatement;

// Adds the columns of the list that begins at start (after SELECT [ALL|DISTINCT]); the statement's
// table uses are open. partFlags decide the compile flags of expressions (UPDATE and INSERT values
// may be parenthesised subqueries and hold parameters).
void selCompileSelectList(DbfStatement* statement, const char* start, uint16_t partFlags);

// A new zero-filled result column at the end of the statement's columns; raises 1503.
struct DbfColumn* selAddColumn(DbfStatement* statement);
