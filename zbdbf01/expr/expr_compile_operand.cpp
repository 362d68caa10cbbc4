// Operands of the compiler: prefix operators, parenthesised expressions, constants, ORDER BY
// column numbers, parameter markers, CURRENT OF, and columns. Each operand writes its code, is
// pushed on its level with its type and length, and leaves the token after it in the look-ahead.
#include <cstring>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_compiler.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_number.h"

namespace expr {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isQuote(char c) { return c == '\'' || c == '"'; }

// The value goes in as its eight bytes in the machine's own byte order, right after the opcode.
void putDouble(ExprCodeBuffer& code, uint8_t opcode, double value) {
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  code.op(opcode);
  code.bytes(bytes);
}

}  // namespace

// False when the level ends before its first operand at a ")" (an empty argument or list item).
bool Compiler::readOperand(CompileLevel& level) {
  Token token;
  for (;;) {
    if (!operandToken(level, token)) return false;
    int prefix = -1;
    // Only the first prefixCount entries of the operator table are tried, so a prefix is known by
    // its index there, which is also what the level's operator stack holds.
    for (int i = 0; i < dialect_.prefixCount; ++i) {
      if (token.is(op(i).text)) prefix = i;
    }
    if (prefix < 0) break;
    // A prefix that emits nothing is dropped without being pushed, so it does not part its
    // neighbours: in "- + -" the second minus still finds the first on top, and they cancel.
    if (op(prefix).opcode == kOpEmitNothing) continue;
    if (level.opCount > 0 && level.ops[level.opCount - 1] == prefix) {
      --level.opCount;  // written twice in a row: the two cancel
    } else {
      pushOperator(level, prefix);
    }
  }
  // This test comes before the look-ahead is read, because parenthesis() needs pos_ to stand
  // directly behind the "(".
  if (token.is("(")) {
    parenthesis(level);
    return true;
  }
  // The token after the operand decides what it is: a "(" makes the name a call, and
  // constantOrColumn() consults the look-ahead for column numbers and CURRENT OF.
  readLookAhead();
  if (lookAhead_.is("(")) {
    call(level, token.text());
  } else {
    constantOrColumn(level, token);
  }
  return true;
}

bool Compiler::operandToken(CompileLevel& level, Token& token) {
  // Set anew for each token read, so after any prefixes it marks the operand itself; messages
  // about the operand start from here.
  level.operandText = static_cast<size_t>(pos_ - text_.c_str());
  token.read(&pos_, dialect_.operandTokenMode, true);
  if (token.empty() || token.is(",")) utlRaise(kMsgValueExpected);
  if (token.is(")")) {
    // A ")" is accepted only on a level that asked for wantConstant and has read nothing yet;
    // after a prefix or an earlier operand a value is still due.
    if (!level.wantConstant || level.operandCount > 0 || level.opCount > 0) {
      utlRaise(kMsgValueExpected);
    }
    // Leaves the same state as if the ")" had been read as look-ahead: pos_ is already past it, so
    // it began one character back.
    lookAheadStart_ = pos_ - 1;
    lookAhead_.set(")");
    return false;
  }
  return true;
}

void Compiler::parenthesis(CompileLevel& level) {
  const char* afterParen = pos_;
  Token next;
  next.read(&pos_, dialect_.operandTokenMode, false);
  if (next.is("SELECT")) {
    pos_ = afterParen;
    subqueryOperand(level);
    return;
  }
  pos_ = afterParen;
  // Without EXF_ORDERITEM a number in parentheses is a plain constant: ORDER BY (2) does not name
  // column 2. The greater depth also makes currentOf() refuse its clause inside parentheses.
  const uint16_t nested = static_cast<uint16_t>(level.flags & ~(EXF_ORDERITEM | EXF_STOPATAND));
  const LevelResult inner = exprCompileNode(nested, static_cast<uint16_t>(level.depth + 1), false);
  if (!lookAhead_.is(")")) utlRaise(kMsgMissingRightParen);
  readLookAhead();
  // The nested level has already written its code to the shared buffer, so only its type and
  // length remain to be recorded.
  pushOperand(level, inner.type, inner.length);
}

void Compiler::constantOrColumn(CompileLevel& level, const Token& token) {
  const char* text = token.text();
  if (isQuote(text[0])) {
    // The token still has both quotes: 'abc' is 5 characters long and gives 3.
    const size_t length = std::strlen(text) - 2;
    code_->op(EXOP_STRING);
    code_->bytes({reinterpret_cast<const uint8_t*>(text + 1), length});
    code_->byte(0);
    pushOperand(level, kTypeChar, static_cast<uint16_t>(length < kLengthUnknown ? length : kLengthUnknown));
  } else if (isDigit(text[0]) || (text[0] == '.' && isDigit(text[1]))) {
    // The number must be the whole item: the end, a comma, or a word starting with D or A (as in
    // DESC or ASC) has to follow. In "2 + 1" or "-2" it is an ordinary number.
    const bool columnPosition = (level.flags & EXF_ORDERITEM) && level.opCount == 0 &&
                                (lookAhead_.empty() || lookAhead_.is(",") ||
                                 lookAhead_.first() == 'D' || lookAhead_.first() == 'A');
    if (columnPosition) {
      columnNumber(level, token);
    } else {
      // A key keeps the grouped reading its stored keys were made with; SQL the nearest double.
      const char* end = text + std::strlen(text);
      // The two readings can differ in the last bit: 0.3 is 3 * 0.1 = 0.30000000000000004 for a
      // key and 3 / 10 = 0.3 for SQL.
      putDouble(*code_, EXOP_NUMBER, keyDialect(level) ? exprTextToDouble(text, end) : exprTextToNearest(text, end));
      pushOperand(level, kTypeNumber, 8);
    }
  } else if (text[0] == '.') {
    // Any other shape leaves the letter at zero, which the next test refuses along with unknown
    // letters.
    const bool one = std::strlen(text) == 3 && text[2] == '.';
    const char letter = one ? text[1] : '\0';
    if (letter != 'T' && letter != 'Y' && letter != 'F' && letter != 'N') {
      utlRaiseError(kMsgLogicalConstant, text);
    }
    code_->op(EXOP_LOGICAL);
    code_->byte(letter == 'T' || letter == 'Y' ? 1 : 0);
    pushOperand(level, kTypeLogical, 1);
  } else if (text[0] == '{') {
    std::string inside(text + 1, std::strlen(text) - 2);
    // Month comes first whatever the display format. {12/31/99} becomes 31 December 1999, Julian
    // day 2451544; braces holding only blanks give the null date, and a date without a year takes
    // the current one at compile time.
    putDouble(*code_, EXOP_DATE, exprDateTextToJulian(inside.c_str(), kDateOrderMdy, '/'));
    pushOperand(level, kTypeDate, 8);
  } else if (token.is("NULL") && !keyDialect(level)) {
    code_->op(EXOP_NULL);
    pushOperand(level, kTypeAny, 1);
  } else if (text[0] == '?') {
    parameter(level);
  } else if (token.is("CURRENT") && lookAhead_.is("OF") && !keyDialect(level)) {
    currentOf(level);
  } else {
    column(level, token);
  }
}

// A select-list column named by its position (ORDER BY 2): a field column reads the field, a
// computed column's code is copied in whole (never cut) without its end.
void Compiler::columnNumber(CompileLevel& level, const Token& token) {
  if (level.flags & EXF_GROUPITEM) utlRaise(kMsgGroupConstant);
  const uint16_t number = utlParseUInt(token.text());
  // A key has no statement and its ops pointer is null; a count of 0 refuses the number before the
  // hooks are used.
  const uint16_t count = keyDialect(level) ? 0 : context_.ops->columnCount(context_.statement);
  if (number == 0 || number > count) utlRaiseError(kMsgOrderColumn, token.text());
  // Positions count from 1 in the text but from 0 in the hook.
  const ExprColumnInfo column = context_.ops->column(context_.statement, number - 1);
  if (column.code == nullptr) {
    code_->op(EXOP_FIELD);
    code_->word(column.tableUse);
    code_->word(column.fieldIndex);
  } else {
    const size_t length = exprCodeLength({column.code, column.codeLength});
    // Zero must be tested first, since length - 1 would wrap around.
    if (length == 0 || length - 1 > kMaxString) utlRaise(kMsgStringTooLong);
    code_->bytes({column.code, length - 1});
  }
  pushOperand(level, column.typeLetter, column.length);
}

void Compiler::parameter(CompileLevel& level) {
  if (!(level.flags & EXF_WHERE) || keyDialect(level)) utlRaise(kMsgParameterInSelectList);
  const ExprStatementFields f = fields();
  const uint16_t count = *f.paramCount;
  // No capacity is stored: a count that is a multiple of kParamGrowth means the array is full, or
  // not yet allocated at 0. This holds only while the array grows by exactly that step.
  if (count % kParamGrowth == 0) {
    const uint32_t size = (count + kParamGrowth) * uint32_t{sizeof(DbfParam)};
    MemPool pool = context_.ops->pool(context_.statement);
    DbfParam* grown = *f.params;
    if (grown == nullptr ? (grown = static_cast<DbfParam*>(MEMALLOCZ(pool, size))) == nullptr
                         : memResize(pool, grown, size) == 0) {
      utlRaise(kMsgNotEnoughMemory);
    }
    std::memset(static_cast<void*>(grown + count), 0, kParamGrowth * sizeof(DbfParam));
    *f.params = grown;
  }
  DbfParam& param = (*f.params)[count];
  param.type = kTypeParam;
  param.length = 1;
  *f.paramCount = static_cast<uint16_t>(count + 1);
  code_->op(EXOP_PARAM);
  // The number written is the count before this marker, so the first "?" is parameter 0.
  code_->word(count);
  pushOperand(level, kTypeParam, 1);
}

// CURRENT OF cursor has a meaning only as the whole WHERE clause (the SELECT compiler takes the
// instruction out); anywhere else it is refused.
void Compiler::currentOf(CompileLevel& level) {
  Token name;
  // The look-ahead holds OF, so the cursor name is next; it is read with its case kept.
  name.read(&pos_, static_cast<uint16_t>(dialect_.operandTokenMode | kTokKeepCaseFlag), true);
  const size_t length = std::strlen(name.text());
  readLookAhead();
  const bool whole = (level.flags & EXF_WHERE) && level.depth == 1 && level.opCount == 0 &&
                     level.operandCount == 0 && lookAhead_.empty() && length > 0 &&
                     length <= kExprCodeMax / 2;
  if (!whole) raiseWithOperandText(kMsgIncompatibleTypes, level);
  code_->op(EXOP_CURRENTOF);
  code_->word(static_cast<uint16_t>(length));
  code_->bytes({reinterpret_cast<const uint8_t*>(name.text()), length});
  pushOperand(level, kTypeLogical, 1);
}

void Compiler::column(CompileLevel& level, const Token& token) {
  const ResolvedColumn found = exprResolveColumn(token);
  // An outer column gets a prefix instruction: one found in the directly enclosing statement is
  // written as EXOP_OUTERREF 1, then the usual field or ROWID code, whose table use counts in that
  // statement's FROM list.
  if (found.levelsOut > 0) {
    code_->op(EXOP_OUTERREF);
    code_->word(found.levelsOut);
  }
  if (found.field == 0xFFFF) {
    code_->op(EXOP_ROWID);
    code_->word(found.tableUse);
    pushOperand(level, kTypeNumber, 8);
    return;
  }
  code_->op(EXOP_FIELD);
  code_->word(found.tableUse);
  code_->word(found.field);
  switch (found.fieldType) {
    case kTypeChar: pushOperand(level, kTypeChar, found.width); break;
    case kTypeDate: pushOperand(level, kTypeDate, 8); break;
    case kTypeLogical: pushOperand(level, kTypeLogical, 1); break;
    // A memo is handled as character data, with kLengthMemo in place of a field width.
    case kTypeMemo: pushOperand(level, kTypeChar, kLengthMemo); break;
    default: pushOperand(level, kTypeNumber, 8); break;  // N and F
  }
}

}  // namespace expr
