// Names followed by "(": built-in functions with their signatures, aggregates with their slots,
// EXISTS, ANY and ALL; and the lists and subqueries after IN, ANY and ALL or as an operand.
// A subquery's text is cut at its closing parenthesis in the compiler's own copy and compiled by
// the statement layer (ExprStatementOps::compileSubquery).
#include <cstring>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_compiler.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_system.h"

namespace expr {

namespace {

struct AggregateName {
  const char* name;
  uint16_t kind;
};
constexpr AggregateName kAggregates[] = {
    {"COUNT", kAggCount}, {"SUM", kAggSum}, {"AVG", kAggAvg}, {"MIN", kAggMin}, {"MAX", kAggMax}};

// The four bytes of COUNT(*)'s argument.
constexpr uint8_t kCountStarCode[] = {EXOP_STRING, 'A', 0, EXOP_END};

// These opcodes are followed by one byte with the number of arguments given, which function writes
// after the opcode.
bool hasCountArgument(uint8_t opcode) {
  return opcode == EXOP_SUBSTR || opcode == EXOP_CTOD || opcode == EXOP_DTOC || opcode == EXOP_STR;
}

// F counts as N and M as C when a subquery's column meets the value before it.
char comparedType(char type) {
  return type == kTypeFloat ? kTypeNumber : type == kTypeMemo ? kTypeChar : type;
}

}  // namespace

// On entry the "(" is the look-ahead token, so pos_ stands at the first argument. Aggregate names
// are tried before the dialect's function table, and a name found nowhere is refused.
void Compiler::call(CompileLevel& level, const char* name) {
  for (int i = dialect_.prefixCount; i < dialect_.operatorCount; ++i) {
    const uint8_t opcode = op(i).opcode;
    if ((opcode == EXOP_ANY || opcode == EXOP_ALL) && std::strcmp(op(i).text, name) == 0) {
      // ANY ( ... ) where an operand stands: the operator, completing the comparison before it
      // (which binds more loosely, so nothing is reduced first).
      checkAfterComparison(level);
      pushOperator(level, i);
      pos_ = lookAheadStart_;  // the "(" opens the list
      listOrSubquery(level, op(i));
      return;
    }
  }
  for (const AggregateName& a : kAggregates) {
    if (std::strcmp(a.name, name) == 0) return aggregate(level, a.kind);
  }
  for (int i = 0; i < dialect_.functionCount; ++i) {
    const ExprFunctionTable& entry = dialect_.functions[i];
    if (std::strcmp(entry.name, name) != 0) continue;
    if (entry.opcode == EXOP_EXISTS) return exists(level, name);
    return function(level, entry, name);
  }
  utlRaiseError(kMsgUnknownFunction, name);
}

namespace {

// A function's signature as its arguments are applied one by one.
class Signature {
 public:
  // The signature text starts after the name's NUL. A leading '5' fixes the result length, and the
  // byte after it is the length itself, not a digit: a byte of value 8 means length 8.
  Signature(const ExprFunctionTable& entry, const char* name) : name_(name) {
    sig_ = entry.name + std::strlen(entry.name) + 1;
    if (*sig_ == '5') {
      length_ = static_cast<uint8_t>(sig_[1]);
      sig_ += 2;
    }
  }
  uint16_t length() const { return length_; }
  void setLength(uint16_t length) { length_ = length; }
  // The next argument's type letter, or 0 when the signature has no further argument.
  char next() {
    // An 'O' makes every argument from here on optional. It is skipped here, so next must be
    // called before apply, which expects a type letter.
    if (*sig_ == 'O') {
      optional_ = true;
      ++sig_;
    }
    return *sig_;
  }
  // Whether the list may end here.
  bool mayEnd() const { return optional_ || *sig_ == '\0' || *sig_ == 'O'; }
  void apply(const LevelResult& arg) {
    const char letter = *sig_++;
    if (letter != kTypeAny && arg.type != letter && arg.type != kTypeAny) {
      utlRaiseError(kMsgArgumentType, name_);
    }
    // A digit after the type letter says how the argument shapes the result length: 1 sets it, 2
    // is a start position that shortens it, 3 is a count that replaces it. Without a digit the
    // length stays.
    const char rule = *sig_ >= '1' && *sig_ <= '3' ? *sig_++ : '\0';
    // Under rules 2 and 3 an argument whose value is not known while compiling leaves the length
    // unchanged.
    const bool known = arg.constant != kNoConstant;
    if (rule == '1') {
      length_ = arg.type == kTypeChar ? arg.length : arg.constant;
    } else if (rule == '2' && known && length_ != kLengthUnknown) {
      if (arg.constant > length_) utlRaiseError(kMsgOffsetOutOfRange, name_);
      // Positions count from 1: length 10 and start 3 leave 10 + 1 - 3 = 8. A following count of 4
      // then gives 4, and a count of 9 is out of range.
      length_ = static_cast<uint16_t>(length_ + 1 - arg.constant);
    } else if (rule == '3' && known) {
      if (arg.constant > length_) utlRaiseError(kMsgOffsetOutOfRange, name_);
      length_ = arg.constant;
    }
  }

 private:
  const char* name_;
  const char* sig_;
  uint16_t length_ = kLengthUnknown;
  bool optional_ = false;
};

}  // namespace

void Compiler::function(CompileLevel& level, const ExprFunctionTable& entry, const char* name) {
  Signature signature(entry, name);
  // Inside the parentheses an AND is an ordinary operator again and an unknown word is an error,
  // so neither flag is passed on.
  const uint16_t nested = static_cast<uint16_t>(level.flags & ~(EXF_ORDERITEM | EXF_STOPATAND));
  char resultType = entry.resultType;
  uint16_t branchLength = 0;
  uint8_t count = 0;
  for (;; ++count) {
    if (entry.opcode == EXOP_DTOC && count == 1) {
      // Looks at the second argument's first token through a copy of the position, so the argument
      // is still compiled in full below. A number above 3, such as 101, sets the length to 10;
      // with 1 the signature's length stands.
      const char* at = pos_;
      Token first;
      first.read(&at, dialect_.operandTokenMode, false);
      if (first.first() >= '0' && first.first() <= '9' && exprTextToDouble(first.text()) > 3) {
        signature.setLength(10);
      }
    }
    const LevelResult arg = compileNode(nested, static_cast<uint16_t>(level.depth + 1), true);
    if (arg.type == kTypeNone) {
      // An empty list is accepted only before the first argument and only if the signature may end
      // there. Nothing after a comma is an error.
      if (count == 0 && signature.mayEnd()) break;
      utlRaiseError(kMsgArgumentCount, name);
    }
    // The call to next also steps over the 'O' mark, so it has to come before apply.
    if (count == entry.maxArgs || signature.next() == '\0') utlRaiseError(kMsgArgumentCount, name);
    signature.apply(arg);
    // Argument 0 is the condition and does not count. The branches must agree in type, with
    // kTypeAny fitting either, and the longer one gives the length: branches of 2 and 5 characters
    // give 5.
    if (entry.opcode == EXOP_IIF && count > 0) {
      if (resultType == kTypeAny) resultType = arg.type;
      else if (arg.type != kTypeAny && arg.type != resultType) utlRaiseError(kMsgFunctionTypes, name);
      if (arg.length > branchLength) branchLength = arg.length;
    }
    if (lookAhead_.is(")")) {
      ++count;
      break;
    }
    if (!lookAhead_.is(",")) utlRaiseError(kMsgArgumentCount, name);
  }
  if (!signature.mayEnd()) utlRaiseError(kMsgArgumentCount, name);
  readLookAhead();  // past the ")"
  if (entry.opcode == kFunctionFolded) {
    // The date is taken while compiling and stored as a constant, so code that is kept and run
    // later still yields the day it was compiled.
    DateTimeParts today;
    utlGetDateTime(&today);
    const double julian = exprYmdToJulian(today.year, today.month, today.day);
    uint8_t bytes[8];
    std::memcpy(bytes, &julian, 8);
    code_->op(EXOP_DATE);
    code_->bytes(bytes);
  } else {
    code_->op(entry.opcode);
    if (hasCountArgument(entry.opcode)) code_->byte(count);
  }
  // Only character results carry a computed length; other types are entered with 8.
  const uint16_t length = resultType == kTypeChar
                              ? (entry.opcode == EXOP_IIF ? branchLength : signature.length())
                              : 8;
  pushOperand(level, resultType, length);
}

void Compiler::aggregate(CompileLevel& level, uint16_t kind) {
  // The key dialect is ruled out before fields is used below, which needs a statement.
  if ((level.flags & (EXF_WHERE | EXF_GROUPITEM)) || keyDialect(level)) {
    utlRaise(kMsgAggregateNotAllowed);
  }
  const size_t aggregateText = level.operandText;
  const char* at = pos_;
  Token word;
  word.read(&at, kTokModeDbase, false);
  if (word.is("DISTINCT")) {
    pos_ = at;
    // DISTINCT makes no difference to a minimum or maximum, so it is dropped, and MIN(DISTINCT x)
    // can share its slot with MIN(x).
    if (kind != kAggMin && kind != kAggMax) {
      kind |= kAggDistinct;
      *fields().flags |= kExprStmtDistinctAggregate;
    }
  }
  // The argument gets its own buffer because its code is kept in the slot; the expression's own
  // code holds only EXOP_AGGREGATE and the slot number.
  ExprCodeBuffer argument;
  LevelResult result{kTypeChar, 1, kNoConstant};
  at = pos_;
  word.read(&at, dialect_.operandTokenMode, false);
  // A "*" counts only after COUNT. Otherwise pos_ has not moved and the token is compiled as part
  // of the argument.
  if (kind == kAggCount && word.is("*")) {
    pos_ = at;
    argument.bytes(kCountStarCode);
  } else {
    result = compileExpression(EXF_AGGARG, argument);
  }
  if ((kind & ~kAggDistinct) == kAggSum || (kind & ~kAggDistinct) == kAggAvg) {
    if (result.type != kTypeNumber) utlRaiseError(kMsgIncompatibleTypes, text_.c_str() + aggregateText);
  }
  // Walks from opcode to opcode, because a data byte inside an operation could have the same value
  // as EXOP_AGGREGATE.
  for (const uint8_t* p = argument.data(); p != nullptr && *p != EXOP_END; p = exprNextOp(argument.code(), p)) {
    if (*p == EXOP_AGGREGATE) utlRaiseError(kMsgNestedAggregate, text_.c_str() + aggregateText);
  }
  // Both ways meet at the ")": after "*" it has not been read yet, and compileExpression gave it
  // back. The second read below fetches the token that the level loop goes on with.
  readLookAhead();
  if (!lookAhead_.is(")")) utlRaise(kMsgMissingRightParen);
  readLookAhead();
  code_->op(EXOP_AGGREGATE);
  code_->word(aggregateSlot(kind, argument.code(), result));
  // A count is a number whatever it counts; the other aggregates keep their argument's type and
  // length.
  if ((kind & ~kAggDistinct) == kAggCount) {
    pushOperand(level, kTypeNumber, 8);
  } else {
    pushOperand(level, result.type, result.length);
  }
}

// The statement's slot for the aggregate: one of the same kind and the same argument code is
// shared; otherwise a slot is added at the end of the aggregate area.
uint16_t Compiler::aggregateSlot(uint16_t kind, std::span<const uint8_t> argument, const LevelResult& arg) {
  const ExprStatementFields f = fields();
  for (uint16_t i = 0; i < *f.aggregateCount; ++i) {
    const DbfAggregate& slot = (*f.aggregates)[i];
    // Compares the compiled code, not the text. kind includes the DISTINCT flag, so SUM(x) and
    // SUM(DISTINCT x) get separate slots.
    if (slot.kind == kind && slot.codeLength == argument.size() &&
        std::memcmp(slot.code, argument.data(), argument.size()) == 0) {
      return i;
    }
  }
  const uint16_t count = *f.aggregateCount;
  // Slot numbers and the count are 16-bit, in the statement and in the code.
  if (count == 0xFFFF) utlRaise(kMsgNotEnoughMemory);
  MemPool pool = context_.ops->pool(context_.statement);
  const uint32_t size = (count + 1u) * uint32_t{sizeof(DbfAggregate)};
  DbfAggregate* slots = *f.aggregates;
  if (slots == nullptr ? (slots = static_cast<DbfAggregate*>(MEMALLOCZ(pool, size))) == nullptr
                       : memResize(pool, slots, size) == 0) {
    utlRaise(kMsgNotEnoughMemory);
  }
  *f.aggregates = slots;
  DbfAggregate& slot = slots[count];
  slot = DbfAggregate{};
  // The statement's slot count is raised only at the end, so if an allocation below raises, the
  // half-filled slot is not in use.
  slot.code = exprSaveCode(pool, argument);
  slot.codeLength = static_cast<uint16_t>(argument.size());
  slot.value = static_cast<uint8_t*>(MEMALLOCZ(pool, arg.length));
  if (slot.value == nullptr) utlRaise(kMsgOutOfMemory);
  slot.kind = kind;
  // Slots follow one another in the area, each taking its length plus 4 bytes. Starting from an
  // empty area, lengths 8 and 20 give offsets 0 and 12 and a size of 36.
  slot.rowOffset = *f.aggregateAreaSize;
  slot.length = arg.length;
  slot.type = arg.type;
  *f.aggregateAreaSize += arg.length + 4u;
  *f.aggregateCount = static_cast<uint16_t>(count + 1);
  return count;
}

void Compiler::exists(CompileLevel& level, const char* name) {
  if (keyDialect(level)) utlRaiseError(kMsgUnknownFunction, name);
  const char* at = pos_;
  Token first;
  // Only looks ahead: pos_ stays at SELECT, where subquery expects it.
  first.read(&at, dialect_.operandTokenMode, false);
  if (first.is(")")) utlRaise(kMsgValueExpected);
  if (!first.is("SELECT")) utlRaiseError(kMsgArgumentCount, name);
  const uint16_t number = subquery();
  DbfStatement* inner = context_.ops->subquery(context_.statement, number);
  const ExprStatementFields f = fields();
  *f.flags |= static_cast<uint16_t>(*context_.ops->fields(inner).flags & kExprStmtSubquery);
  *f.clauseFlags |= static_cast<uint16_t>(*context_.ops->fields(inner).clauseFlags & kExprClauseCorrelated);
  code_->op(EXOP_EXISTS);
  code_->word(number);
  readLookAhead();
  pushOperand(level, kTypeLogical, 1);
}

// The "(" after IN, ANY or ALL, and the list or subquery in it; the list becomes one operand.
void Compiler::listOrSubquery(CompileLevel& level, const ExprOperatorTable& entry) {
  Token paren;
  paren.read(&pos_, dialect_.operandTokenMode, false);
  if (!paren.is("(")) {
    // The operator's words are joined with blanks for the message, so "NOT\0IN\0" would read "NOT
    // IN".
    std::string words;
    for (const char* w = entry.text; *w != '\0'; w += std::strlen(w) + 1) {
      words += (words.empty() ? "" : " ") + std::string(w);
    }
    utlRaiseError(kMsgMissingLeftParen, words.c_str());
  }
  // The list is checked against the value before it, so that value must be there and must have a
  // type; a parameter has none yet.
  if (level.operandCount == 0 || level.operands[level.operandCount - 1].type == kTypeParam) {
    raiseWithOperandText(kMsgIncompatibleTypes, level);
  }
  const char* at = pos_;
  Token first;
  first.read(&at, dialect_.operandTokenMode, false);
  if (first.is(")")) utlRaise(kMsgValueExpected);
  if (first.is("SELECT")) {
    subqueryValue(level, true);
  } else {
    valueList(level);
  }
}

void Compiler::valueList(CompileLevel& level) {
  const CompileOperand left = level.operands[level.operandCount - 1];
  const uint16_t nested = static_cast<uint16_t>(level.flags & ~(EXF_ORDERITEM | EXF_STOPATAND));
  uint16_t count = 0;
  LevelResult item{};
  do {
    item = compileNode(nested, static_cast<uint16_t>(level.depth + 1), true);
    if (item.type == kTypeNone) utlRaise(kMsgValueExpected);
    // A "?" in the list takes the type and length of the value before the list.
    if (item.type == kTypeParam) {
      setParamType(left.type, left.length);
    } else if (!(item.type == kTypeAny || left.type == kTypeAny || item.type == left.type ||
                 (item.type == kTypeLogical && left.type == kTypeNumber) ||
                 (item.type == kTypeNumber && left.type == kTypeLogical))) {
      raiseWithOperandText(kMsgIncompatibleTypes, level);
    }
    // Tested before counting, since the count is written to the code as a 16-bit word.
    if (count == 0xFFFF) utlRaise(kMsgEvaluatorOverflow);
    ++count;
  } while (lookAhead_.is(","));
  if (!lookAhead_.is(")")) utlRaise(kMsgMissingRightParen);
  readLookAhead();
  // emitOperator writes this count after the operator's opcode. The whole list is entered as one
  // operand with the last item's type, so that the operator reduces like any binary one.
  level.listCount = count;
  pushOperand(level, item.type, item.length);
}

void Compiler::subqueryOperand(CompileLevel& level) {
  if (keyDialect(level)) raiseWithOperandText(kMsgIncompatibleTypes, level);
  if (level.opCount > 0 && op(level.ops[level.opCount - 1]).opcode == EXOP_BETWEEN) {
    utlRaise(kMsgBetweenSubquery);
  }
  // Bare means that the subquery is the whole assigned value: first thing on the outermost level,
  // with no operator before it. Anywhere else it has to be the right side of a comparison.
  const bool bare = level.opCount == 0 && level.operandCount == 0 && level.depth == 1 &&
                    (level.flags & EXF_SUBQUERYVALUE);
  if (!bare) {
    const uint8_t pending = level.opCount > 0 ? op(level.ops[level.opCount - 1]).opcode : 0;
    // Only a comparison gives the subquery's code a meaning (the evaluator reads it as one).
    if (pending < EXOP_GT || pending > EXOP_NE || level.operandCount == 0) {
      raiseWithOperandText(kMsgIncompatibleTypes, level);
    }
  }
  subqueryValue(level, !bare);
  if (bare) {
    code_->op(EXOP_SUBQUERYVALUE);
    // Nothing may follow a bare subquery, so adding 1 to it is refused here.
    if (!lookAhead_.empty()) utlRaiseError(kMsgExtraCharacters, lookAhead_.text());
  }
}

// EXOP_SUBQUERY and its statement, as the operand compared with the value before it.
void Compiler::subqueryValue(CompileLevel& level, bool compared) {
  if (keyDialect(level)) raiseWithOperandText(kMsgIncompatibleTypes, level);
  const uint16_t number = subquery();
  DbfStatement* inner = context_.ops->subquery(context_.statement, number);
  // Column 0 is the only one, because subquery refuses any other number of columns.
  const ExprColumnInfo first = context_.ops->column(inner, 0);
  const ExprStatementFields f = fields();
  *f.flags |= kExprStmtSubquery;
  *f.clauseFlags |= static_cast<uint16_t>(*context_.ops->fields(inner).clauseFlags & kExprClauseCorrelated);
  const char type = comparedType(first.typeLetter);
  // A bare subquery has no value before it to compare with. Under EXF_SUBQUERYVALUE the type check
  // is left out for compared subqueries as well.
  if (compared && !(level.flags & EXF_SUBQUERYVALUE)) {
    const char left = comparedType(level.operands[level.operandCount - 1].type);
    const bool logicalOrNumber = (type == kTypeLogical || type == kTypeNumber) &&
                                 (left == kTypeLogical || left == kTypeNumber);
    if (!logicalOrNumber && type != left && left != kTypeAny) {
      raiseWithOperandText(kMsgIncompatibleTypes, level);
    }
  }
  code_->op(EXOP_SUBQUERY);
  code_->word(number);
  readLookAhead();
  // Zero tells IN, ANY and ALL that a subquery follows instead of a counted list.
  level.listCount = 0;
  pushOperand(level, type, first.length);
}

// Compiles the subquery that starts at the current position (at SELECT, after its "("): cuts the
// text copy at the matching ")", has the statement layer compile it, and takes over the
// parameters it numbered. The position moves past the ")".
uint16_t Compiler::subquery() {
  const char* select = pos_;
  const char* at = pos_;
  Token token;
  // Reads SELECT and the token after it, so a "*" in that place is refused before anything is
  // compiled.
  token.read(&at, kTokModeSqlName, false);
  token.read(&at, kTokModeSqlName, false);
  if (token.is("*")) utlRaise(kMsgSubqueryColumns);
  at = select;
  // The opening parenthesis has already been read, so the depth starts at 1. A list inside takes
  // it to 2 and back, and the next ")" brings it to 0 and ends the scan. An empty token means that
  // the text ran out first.
  for (int depth = 1; depth > 0;) {
    token.read(&at, kTokModeSqlName, false);
    if (token.empty()) utlRaise(kMsgMissingRightParen);
    if (token.is("(")) ++depth;
    if (token.is(")")) --depth;
  }
  // at stands just past the ")", so the byte before it is overwritten. The statement layer then
  // sees a text that ends with the subquery, while at stays valid for going on behind it.
  text_[static_cast<size_t>(at - 1 - text_.c_str())] = '\0';
  const uint16_t number = context_.ops->compileSubquery(context_.statement, select);
  // Recorded before the column check, so that exprCompile frees the subquery if that check or a
  // later step raises.
  subqueries_.push_back(number);
  pos_ = at;
  DbfStatement* inner = context_.ops->subquery(context_.statement, number);
  // EXISTS comes through here too, so its subquery also has to have exactly one column.
  if (context_.ops->columnCount(inner) != 1) utlRaise(kMsgSubqueryColumns);
  const ExprStatementFields outer = fields();
  const ExprStatementFields own = context_.ops->fields(inner);
  *outer.params = *own.params;
  *outer.paramCount = *own.paramCount;
  return number;
}

}  // namespace expr
