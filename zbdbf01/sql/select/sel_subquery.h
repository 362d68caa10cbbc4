// Subqueries of a SELECT: running them (again) so that the evaluator can test values against
// their rows, and those tests.
#pragma once

#include <cstdint>

#include "zbdbf01/expr/expr_context.h"

struct DbfStatement;

// Runs again the subqueries the statement's condition names (and theirs); a subquery compared
// with values is sorted by its first column.
void selResetSubqueries(DbfStatement* statement);
// Whether the statement's condition names subqueries that read nothing of its own rows: those run
// once, before its rows are read; correlated ones run in the evaluator, row by row.
bool selHasUncorrelatedSubqueries(const DbfStatement* statement);
// The statement runs afresh: the results its subqueries kept (those that read nothing around
// them) are made again when next needed.
void selForgetKeptResults(DbfStatement* statement);
// EXISTS: whether the subquery has a row (it is run for the question and reset after).
bool selSubqueryExists(DbfStatement* statement, uint16_t number);
// A bare subquery's value: the first column of its one row into out (513 bytes), its type letter
// in *type; 0 for no row (NULL); 3996 for more than one row.
int16_t selSubqueryValue(DbfStatement* statement, uint16_t number, uint8_t* out, char* type);
// Whether x compares with the rows of subquery number of the statement as the mode and the
// comparison opcode (17 to 22) ask. x > ALL of an empty subquery does not hold.
bool selSubqueryCompare(DbfStatement* statement, uint16_t number, const ExprValue& x,
                        ExprSubqueryMode mode, uint8_t comparison);
