// The executor's calls of the expression engine: conditions, computed columns, keys and
// aggregate arguments, all run against the rows the statement's table uses hold now.
#pragma once

#include <cstdint>

#include "zbdbf01/expr/expr_context.h"

struct DbfColumn;
struct DbfStatement;

// The context in which the engine compiles and runs the statement's expressions: the statement
// layer's hooks.
ExprContext selContext(DbfStatement* statement);

// Runs code of the statement; out receives the result bytes (room for 2048). The evaluator's
// result: the length, 0 for NULL, -1 for undecided.
int16_t selEvaluate(DbfStatement* statement, const uint8_t* code, uint8_t* out);

// A computed column's value in its transfer form (sel_transfer.h) into out (520 bytes); the
// length, or -2 for NULL.
int32_t selComputedValue(DbfStatement* statement, const DbfColumn& column, uint8_t* out);
