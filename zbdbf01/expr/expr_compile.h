// The expression compiler: SQL and dBASE key expressions to byte code (expr_code.h), with types
// checked while it parses, so that every compiled expression has a known type letter and a
// compile-time length. It is an operator-precedence parser over the SQL tokenizer, one level of
// recursion per parenthesis, function argument or list item (at most 25 levels).
//
// The compiler works on its own copy of the text: the caller's text is never written, and the
// caller's position is advanced by what was consumed. Code goes into an ExprCodeBuffer, which grows
// with what is compiled; every write is bounded, and code beyond kExprCodeMax bytes is refused with
// 30043 rather than cut.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_context.h"

// Compile flags.
constexpr uint16_t EXF_ORDERITEM = 0x01;      // ORDER BY / GROUP BY item: column numbers, DESC/ASC
constexpr uint16_t EXF_KEYDIALECT = 0x02;     // an index key: NULL is a name, one table use
constexpr uint16_t EXF_AGGARG = 0x04;         // an aggregate's argument: the ")" is given back
constexpr uint16_t EXF_SUBQUERYVALUE = 0x08;  // INSERT value / UPDATE assignment
constexpr uint16_t EXF_WHERE = 0x10;          // may hold "?", may not hold aggregates
constexpr uint16_t EXF_GROUPITEM = 0x20;      // GROUP BY item: no aggregates, no column numbers
constexpr uint16_t EXF_STOPATAND = 0x40;      // internal: BETWEEN's lower bound

constexpr size_t kExprCodeMax = 0xFFFF;       // code lengths are 16-bit
constexpr uint16_t kExprMaxDepth = 25;        // nesting levels of one expression

// Operator table entries. precedenceFlags: low four bits the precedence (1 binds tightest), then:
constexpr uint8_t kOpWordSequence = 0x10;     // the text is several words ("IS\0NOT\0NULL\0\0")
constexpr uint8_t kOpOuterRight = 0x20;       // emit EXOP_OUTERRIGHT first (=*)
constexpr uint8_t kOpOuterLeft = 0x40;        // emit EXOP_OUTERLEFT first (*=)
constexpr uint8_t kOpNegate = 0x80;           // emit EXOP_NOT after
constexpr uint8_t kOpEmitNothing = 0xFE;      // opcode of the ignored prefix "+"

struct ExprOperatorTable {
  char resultType;
  char leftType;          // a prefix operator's operand type
  char rightType;         // 0 for a prefix or postfix operator
  uint8_t opcode;
  uint8_t precedenceFlags;
  const char* text;       // words each NUL-terminated, ended by an empty word ("IS\0NULL\0")
};

constexpr uint8_t kFunctionFolded = 0xFF;     // DATE(): folded into a constant

struct ExprFunctionTable {
  char resultType;        // kTypeAny: the type of the branches (IIF)
  uint8_t opcode;
  uint8_t maxArgs;
  const char* name;       // followed, after its NUL, by the signature text
};

struct ExprDialect {
  uint8_t operatorTokenMode;
  uint8_t operandTokenMode;
  uint8_t functionCount;
  uint8_t prefixCount;
  uint8_t operatorCount;
  const ExprFunctionTable* functions;
  const ExprOperatorTable* operators;
};

// The two dialects: SQL, and the dBASE key dialect of index expressions (.AND., .OR., .NOT., $).
extern const ExprDialect kExprSqlDialect;
extern const ExprDialect kExprKeyDialect;

// A growing code buffer. Every write checks the room; past kExprCodeMax bytes it raises 30043.
class ExprCodeBuffer {
 public:
  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }
  std::span<const uint8_t> code() const { return bytes_; }
  std::span<const uint8_t> from(size_t position) const {
    return std::span<const uint8_t>(bytes_).subspan(position);
  }

  void byte(uint8_t value);
  void word(uint16_t value);
  void bytes(std::span<const uint8_t> values);
  void op(uint8_t opcode) { byte(opcode); }
  // Drops everything from position on (a level that failed, a subquery's code replaced).
  void truncate(size_t position) { bytes_.resize(position); }
  void clear() { bytes_.clear(); }

 private:
  void reserve(size_t more);
  std::vector<uint8_t> bytes_;
};

// Compiles one expression from *textPos. context: the statement (or, in the key dialect, the
// table use of the key's table); out receives the code (appended); *resultType and *resultLength
// the expression's type letter and compile-time length. Returns the number of code bytes written,
// EXOP_END included, and advances *textPos past what was compiled; under EXF_ORDERITEM and
// EXF_AGGARG a token that ends the expression is left unread. Raises the compiler's messages; on a
// failure out holds only what it held before and every subquery compiled meanwhile is freed.
uint16_t exprCompile(const ExprContext& context, const char** textPos, ExprCodeBuffer& out,
                     char* resultType, uint16_t* resultLength, const ExprDialect& dialect,
                     uint16_t flags);

// Copies a compiled code into a block of the pool (30043 when the pool cannot hold it).
uint8_t* exprSaveCode(MemPool pool, std::span<const uint8_t> code);
