// What the expression engine sees of a statement. The engine sits below the statement layer: it
// knows table uses and their records (storage) but not DbfStatement. The statement layer hands it
// an ExprContext: the statement as an opaque pointer and a table of hooks (ExprStatementOps) that
// answer for it. An index key has no statement: its context is the single table use of the key's
// table (exprKeyContext).
//
// Numbers written into code stand for what the hooks resolve:
//   table use  u -> ops->tableUse(statement, u): the u-th use of the statement's FROM list (0-based)
//   subquery   q -> ops->subquery(statement, q): the q-th subquery that ops->compileSubquery made
//   outer ref  k -> the k-th enclosing statement (ops->outer applied k times)
//
// The statement layer fills one constant ExprStatementOps with designated initialisers; every slot
// is required except where a slot's comment says otherwise.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_mem.h"

struct DbfStatement;  // the statement layer's record; the engine only passes it back to the hooks
struct DbfTableUse;
struct DbfAggregate;
struct DbfParam;

// Addresses of the statement's fields that the compiler updates and the evaluator reads.
struct ExprStatementFields {
  uint16_t* flags;              // kStmt... bits (0x0002 ANSI, 0x0100, 0x8000 set by the compiler)
  uint16_t* clauseFlags;        // 0x0001 set by the compiler on correlated statements
  DbfAggregate** aggregates;    // slot array in the statement's pool
  uint16_t* aggregateCount;
  uint32_t* aggregateAreaSize;
  DbfParam** params;            // parameter array, shared with subqueries and UNION members
  uint16_t* paramCount;
};

// Statement flag bits the engine sets or reads (same values as the statement layer's).
constexpr uint16_t kExprStmtAnsi = 0x0002;
constexpr uint16_t kExprStmtDistinctAggregate = 0x0100;
constexpr uint16_t kExprStmtSubquery = 0x8000;
constexpr uint16_t kExprClauseCorrelated = 0x0001;

// A result column as an ORDER BY column number sees it.
struct ExprColumnInfo {
  const uint8_t* code;   // a computed column's code (EXOP_END included), or null for a field
  uint16_t codeLength;
  uint16_t tableUse;     // a field column: position of its use in the FROM list
  uint16_t fieldIndex;
  uint16_t length;
  char typeLetter;
};

// A value handed to the statement layer for a subquery comparison. Strings are NUL-terminated.
struct ExprValue {
  uint8_t kind;          // EXK_... (never NULL or undecided: those never reach the hooks)
  const char* text;      // EXK_STRING
  uint16_t length;       // EXK_STRING: characters
  double number;         // EXK_NUMBER, EXK_DATE
  uint8_t logical;       // EXK_LOGICAL
};

// How a subquery is compared with the value before it.
enum class ExprSubqueryMode : uint8_t {
  kIn,      // x IN (SELECT ...)
  kAny,     // x cmp ANY (SELECT ...)
  kAll,     // x cmp ALL (SELECT ...)
  kSingle,  // x cmp (SELECT ...): more than one row raises 3996, else as kAny
};

struct ExprStatementOps {
  // --- Records (compiler and evaluator) ---
  // The pool that holds the statement's aggregate slots and parameter array.
  MemPool (*pool)(DbfStatement* statement);
  // The statement whose compilation made this one (an enclosing statement), or null.
  DbfStatement* (*outer)(DbfStatement* statement);
  // The use at a 0-based position of the FROM list, or null past its end. Called for every field
  // the evaluator reads: keep it cheap.
  DbfTableUse* (*tableUse)(DbfStatement* statement, uint16_t position);
  ExprStatementFields (*fields)(DbfStatement* statement);

  // --- Result columns (ORDER BY column numbers, subquery column types) ---
  uint16_t (*columnCount)(DbfStatement* statement);
  ExprColumnInfo (*column)(DbfStatement* statement, uint16_t index);  // 0-based

  // --- Subqueries at compile time ---
  // Compiles text (from the word SELECT, NUL-terminated at the subquery's closing parenthesis)
  // as a subquery with this statement as its enclosing statement, keeps it with the statement and
  // answers its number. Raises the compiler's messages.
  uint16_t (*compileSubquery)(DbfStatement* statement, const char* text);
  // The statement of a subquery number.
  DbfStatement* (*subquery)(DbfStatement* statement, uint16_t number);
  // Frees a subquery that failed code no longer names (a compilation that raised).
  void (*freeSubquery)(DbfStatement* statement, uint16_t number);

  // --- Subqueries at run time (the statement layer brings correlated subqueries up to date) ---
  // EXISTS: positions the subquery on its first row, answers whether there was one, and resets it.
  bool (*subqueryExists)(DbfStatement* statement, uint16_t number);
  // Whether x matches the subquery's rows under the mode and comparison opcode (17 to 22).
  bool (*subqueryCompare)(DbfStatement* statement, uint16_t number, const ExprValue& x,
                          ExprSubqueryMode mode, uint8_t comparison);
  // The value of a bare subquery: resets it, raises 3996 for more than one row, and writes the
  // first column of its row into out (513 bytes) as exprFieldValue does. Answers 0 for NULL (no
  // row), else the length, with the column's type letter in *type.
  int16_t (*subqueryValue)(DbfStatement* statement, uint16_t number, uint8_t* out, char* type);
};

// The context of a compilation or an evaluation.
struct ExprContext {
  const ExprStatementOps* ops;  // null for an index key
  DbfStatement* statement;      // null for an index key
  DbfTableUse* keyUse;          // an index key's table use; null for a statement
};

inline ExprContext exprStatementContext(const ExprStatementOps* ops, DbfStatement* statement) {
  return ExprContext{ops, statement, nullptr};
}
inline ExprContext exprKeyContext(DbfTableUse* use) { return ExprContext{nullptr, nullptr, use}; }
