// The state of one compilation, shared by the compiler's files: the text copy and its position,
// the look-ahead token, the code buffer being written, and one CompileLevel per nesting level
// (parenthesis, function argument, list item, BETWEEN bound) with its pending operators and
// operands. Internal to the expression engine.
//
// Invariants: every position is an offset into the compiler's own copy of the text; a level's
// code starts at codeStart and only grows until the level ends; the pending stacks hold at most
// kPendingMax entries each (more is refused with 3935, as too deep a nesting).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zbdbf01/expr/expr_compile.h"
#include "zmutl01/foundation/tok_token.h"

namespace expr {

constexpr int kPendingMax = 12;
constexpr uint16_t kNoConstant = 32768;

// One token, whole: the tokenizer's buffer, or its long copy (owned here).
class Token {
 public:
  Token() = default;
  ~Token() { release(); }
  Token(const Token&) = delete;
  Token& operator=(const Token&) = delete;

  const char* text() const { return long_ != nullptr ? long_ : buffer_; }
  bool empty() const { return text()[0] == '\0'; }
  bool is(const char* s) const;
  char first() const { return text()[0]; }
  void set(const char* s);
  // Reads the next token at *position in the mode (with long tokens when asked).
  void read(const char** position, uint16_t mode, bool longTokens);

 private:
  void release();
  TokenBuffer buffer_ = {};
  char* long_ = nullptr;
};

struct CompileOperand {
  char type;
  uint16_t length;
};

struct CompileLevel {
  uint16_t flags = 0;
  uint16_t depth = 0;
  bool wantConstant = false;
  size_t codeStart = 0;
  uint8_t ops[kPendingMax] = {};          // indexes into the dialect's operator table
  int opCount = 0;
  CompileOperand operands[kPendingMax] = {};
  int operandCount = 0;
  size_t operandText = 0;                 // where the current operand began
  bool betweenOpen = false;               // a BETWEEN still waits for its AND
  uint16_t listCount = 0;                 // items of the level's latest list (0: a subquery)
};

// What a level compiled to.
struct LevelResult {
  char type;
  uint16_t length;
  uint16_t constant;  // a lone EXOP_NUMBER's value as a 16-bit count, else kNoConstant
};

// A column found by name.
struct ResolvedColumn {
  uint16_t levelsOut;   // 0: the current statement
  uint16_t tableUse;    // position in that statement's FROM list
  uint16_t field;       // 0xFFFF for ROWID
  char fieldType;       // the field's type letter (N for ROWID)
  uint16_t width;
};

class Compiler {
 public:
  Compiler(const ExprContext& context, const ExprDialect& dialect, const char* text);

  // Compiles one whole expression at the current position into code (appended).
  LevelResult compileExpression(uint16_t flags, ExprCodeBuffer& code);
  // The offset reached in the text copy.
  size_t consumed() const { return static_cast<size_t>(pos_ - text_.data()); }
  const std::vector<uint16_t>& subqueries() const { return subqueries_; }

 private:
  // Levels (expr_compile.cpp).
  LevelResult compileNode(uint16_t flags, uint16_t depth, bool wantConstant);
  bool readOperator(CompileLevel& level);
  bool matchOperator(int* index);
  void checkAfterComparison(const CompileLevel& level);
  bool matchWords(const char* words);
  void afterOperator(CompileLevel& level, int index);
  void pushOperator(CompileLevel& level, int index);
  void pushOperand(CompileLevel& level, char type, uint16_t length);
  void reduce(CompileLevel& level);
  void checkOperands(CompileLevel& level, int* index);
  void checkBetween(CompileLevel& level);
  void emitOperator(const CompileLevel& level, const ExprOperatorTable& entry);

  // Operands (expr_compile_operand.cpp).
  bool readOperand(CompileLevel& level);
  bool operandToken(CompileLevel& level, Token& token);
  void parenthesis(CompileLevel& level);
  void constantOrColumn(CompileLevel& level, const Token& token);
  void columnNumber(CompileLevel& level, const Token& token);
  void parameter(CompileLevel& level);
  void currentOf(CompileLevel& level);
  void column(CompileLevel& level, const Token& token);

  // Functions, aggregates, lists and subqueries (expr_compile_call.cpp).
  void call(CompileLevel& level, const char* name);
  void function(CompileLevel& level, const ExprFunctionTable& entry, const char* name);
  void aggregate(CompileLevel& level, uint16_t kind);
  uint16_t aggregateSlot(uint16_t kind, std::span<const uint8_t> argument, const LevelResult& arg);
  void exists(CompileLevel& level, const char* name);
  void listOrSubquery(CompileLevel& level, const ExprOperatorTable& entry);
  void valueList(CompileLevel& level);
  void subqueryOperand(CompileLevel& level);
  void subqueryValue(CompileLevel& level, bool compared);
  uint16_t subquery();

  // Names (expr_resolve.cpp).
  ResolvedColumn resolveColumn(const Token& token);

  // Helpers.
  void readLookAhead();
  void readLookAhead(uint16_t mode);
  void giveBackLookAhead();
  bool keyDialect(const CompileLevel& level) const;
  const ExprOperatorTable& op(int index) const { return dialect_.operators[index]; }
  ExprStatementFields fields() const;
  DbfParam* newestParam() const;
  [[noreturn]] void raiseWithOperandText(uint16_t id, const CompileLevel& level) const;
  void setParamType(char type, uint16_t length) const;

  const ExprContext& context_;
  const ExprDialect& dialect_;
  std::string text_;            // the compiler's own copy
  const char* pos_;             // the next character to read
  Token lookAhead_;
  const char* lookAheadStart_;  // where the look-ahead token began
  ExprCodeBuffer* code_ = nullptr;
  std::vector<uint16_t> subqueries_;  // subqueries compiled here, freed when the compile fails
};

// Whether two names are equal without regard to case (DOS file names).
bool sameNameBlind(const char* a, const char* b);

}  // namespace expr
