// The state of one evaluation, shared by the evaluator's files. Internal to the expression engine.
//
// The value stack holds kExprStackDepth entries. A string entry refers to its characters where
// they are: in the record buffer (a C field of an ANSI table), in the code (a constant), or in the
// value area (anything an operation made). The area is a stack too: each entry remembers the area
// position at its push (its mark); an operation that replaces entries by a result starts the
// result's bytes at the lowest mark. Every write into the area is checked against its size (3946)
// and no string is longer than 512 characters (3945).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_eval.h"

struct DbfTableUse;

namespace expr {

struct Value {
  uint8_t kind;         // EXK_...
  uint8_t logical;      // EXK_LOGICAL: 0 or 1
  uint16_t length;      // EXK_STRING: characters
  uint16_t mark;        // area position when the entry was pushed
  const char* text;     // EXK_STRING: the characters (not always terminated)
  double number;        // EXK_NUMBER, EXK_DATE

  bool isNull() const { return kind & EXK_NULL; }
  bool isUndecided() const { return kind & EXK_UNDECIDED; }
  bool isUnknown() const { return kind & (EXK_NULL | EXK_UNDECIDED); }
  bool isString() const { return kind == EXK_STRING; }
  bool isNumeric() const { return kind == EXK_NUMBER || kind == EXK_DATE; }
  std::string_view view() const { return {text, length}; }
};

// A value as a number where numbers and logicals meet (0 for a string).
inline double numberOf(const Value& v) {
  return v.isNumeric() ? v.number : v.kind == EXK_LOGICAL ? v.logical : 0;
}

// A NUL-terminated copy of a string value, for the routines that need one.
struct TerminatedText {
  explicit TerminatedText(const Value& v);
  const char* c_str() const { return buffer; }
  char buffer[kMaxString + 1];
};

class Evaluator {
 public:
  Evaluator(const ExprContext& context, uint16_t flags);
  int16_t run(const uint8_t* code, uint8_t* out, std::span<const ExprSkip> skips = {});
  // Pushes a field of a use's current record (EXOP_FIELD).
  void pushField(DbfTableUse* use, uint16_t field);
  // The first value, as exprEvaluate delivers it.
  int16_t deliver(uint8_t* out) const;
  // The type letter of the top value (C, N, D, L; A for NULL or undecided).
  char typeOfTop() const;
  // The top value as an equality sees it (exprEqualityKey); a text field's width given.
  ExprEqualKey equalityKeyOfTop(uint16_t fieldWidth) const;
  // Reads fields as a statement's column (record numbers -3 and -2 count), blank ones as NULL when
  // asked: a column read for the statement layer.
  void readAsColumn(bool ansiNull) {
    keyMode_ = false;
    ansi_ = ansiNull;
  }

 private:
  // The value stack and area (expr_eval.cpp). Pushes and replacements run for every instruction:
  // they are inline.
  Value& push(uint8_t kind) {
    if (count_ == kExprStackDepth) stackOverflow();
    Value& v = stack_[count_++];
    v.kind = kind;
    v.mark = used_;
    return v;
  }
  Value& top(int below = 0) { return stack_[count_ - 1 - below]; }
  // Replaces the top n entries by one result of the kind at the lowest entry's place.
  Value& replace(int n, uint8_t kind) {
    if (count_ < n) badCode();
    count_ -= n - 1;
    Value& v = stack_[count_ - 1];
    used_ = v.mark;
    v.kind = kind;
    return v;
  }
  Value& replaceLogical(int n, bool value) {
    Value& v = replace(n, EXK_LOGICAL);
    v.logical = value ? 1 : 0;
    return v;
  }
  Value& replaceNumber(int n, uint8_t kind, double value);
  // Replaces the top n entries by a string whose bytes are copied into the area (they may lie in
  // the area above the lowest mark already).
  Value& replaceString(int n, const char* bytes, size_t length);
  char* reserve(uint16_t at, size_t bytes);
  [[noreturn]] static void badCode();
  [[noreturn]] static void stackOverflow();

  // Pushes of constants, columns, aggregates and parameters (expr_eval.cpp).
  const uint8_t* pushConstant(const uint8_t* p);
  void pushString(const char* text, size_t length);
  DbfTableUse* useOf(uint16_t position, uint16_t levelsOut);
  const uint8_t* pushColumn(const uint8_t* p, uint16_t levelsOut);
  void pushRowId(const DbfTableUse* use);
  void pushAggregate(uint16_t index);
  void pushParam(uint16_t index);
  void keySegment(uint16_t width);
  const uint8_t* subquery(const uint8_t* p);
  const ExprStatementOps& runtimeOps() const;
  ExprStatementFields statementFields() const;
  const uint8_t* outerJoin(const uint8_t* p, uint8_t marker);

  // Fields (expr_eval_field.cpp).
  void pushNumberField(const char* text, uint8_t width, uint8_t decimals);
  void pushMemo(DbfTableUse* use, const char* fieldText);

  // Comparisons, logic and arithmetic (expr_eval_logic.cpp).
  void compare(uint8_t opcode);
  int compareStrings(const Value& l, const Value& r) const;
  int prefixCompare(const Value& l, const Value& r) const;
  void between();
  void list(uint8_t opcode, uint16_t count, uint8_t comparison);
  void logic(uint8_t opcode);
  const uint8_t* shortCircuit(const uint8_t* code, const uint8_t* p, std::span<const ExprSkip>& skips);
  void arithmetic(uint8_t opcode);
  void isNull();

  // String and date functions (expr_eval_string.cpp).
  void trim(uint8_t opcode);
  void changeCase(uint8_t opcode);
  void leftRight(uint8_t opcode);
  void substring(uint8_t count);
  void space();
  void concat(uint8_t opcode);
  void str(uint8_t count);
  void iif();
  void datePart(uint8_t opcode);
  void dtos();
  void dtoc(uint8_t count);
  void ctod(uint8_t count);
  void keepText(Value& v);
  bool passUnknown(int n);
  double numberOfTop(int below) { return numberOf(top(below)); }

  const ExprContext& context_;
  bool keyMode_;
  bool ansi_;                   // ANSI-null mode: blank fields are NULL, strings blank-padded
  bool outerPending_ = false;
  uint8_t outerSatisfied_ = 1;
  uint16_t keyWidth_ = 0;       // bytes of the key built by EXOP_KEYSEG so far
  bool keyBuilt_ = false;
  int count_ = 0;
  uint16_t used_ = 0;           // area bytes in use
  Value stack_[kExprStackDepth];
  char area_[kExprValueArea];
};

// Whether a value decides AND (decisive false) or OR (decisive true) whatever the other operand:
// a known value whose truth is the decisive one.
inline bool decides(const Value& v, bool decisive) {
  return !v.isUnknown() && (numberOf(v) != 0) == decisive;
}

// The logical value of a field's letter: 1 for the driver's true letters, else 0.
bool trueLetter(char c);
inline int sign(double value) { return (value > 0) - (value < 0); }

}  // namespace expr
