// How the expression engine sees a statement of this layer: the hooks of expr_context.h filled for
// DbfStatement, and compiling one expression of a statement into code kept in its pool.
#pragma once

#include <cstdint>

#include "zbdbf01/expr/expr_context.h"

struct DbfStatement;

// The hooks. The run-time ones (subquery values, EXISTS and comparisons) are the executor's
// (sel_subquery.h).
extern const ExprStatementOps kSelStatementOps;

inline ExprContext selExprContext(DbfStatement* statement) {
  return exprStatementContext(&kSelStatementOps, statement);
}

// A compiled expression kept in the statement's pool.
struct SelCode {
  uint8_t* code;
  uint16_t length;        // bytes, the end byte included
  char type;              // result type letter
  uint16_t resultLength;  // compile-time length
};

// Compiles the expression at *position with the compile flags (SQL dialect) and keeps its code in
// the statement's pool; *position moves past what was compiled. Raises the compiler's messages.
SelCode selCompileExpression(DbfStatement* statement, const char** position, uint16_t flags);
// The same for a whole text (a select item, a clause), which must be used up.
SelCode selCompileText(DbfStatement* statement, const char* text, uint16_t flags);
