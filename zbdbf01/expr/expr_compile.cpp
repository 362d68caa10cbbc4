// The compiler's entry, its code buffer, and the level loop: operands and operators alternate,
// pending operators are reduced by precedence (equal precedence associates to the left), and each
// reduction checks the operand types and writes the operator's code.
#include "zbdbf01/expr/expr_compile.h"

#include <cstring>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_compiler.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_mem.h"

// --- The code buffer ---

void ExprCodeBuffer::reserve(size_t more) {
  // The room is checked before anything is appended, so a refused write leaves the buffer as it
  // was. With 65534 bytes in the buffer one more byte still fits, while a two-byte word is
  // refused.
  if (bytes_.size() + more > kExprCodeMax) utlRaise(kMsgOutOfMemory);
}

void ExprCodeBuffer::byte(uint8_t value) {
  reserve(1);
  bytes_.push_back(value);
}

void ExprCodeBuffer::word(uint16_t value) {
  // Room for both bytes is checked at once, so a word is never half written.
  reserve(2);
  // Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
  bytes_.push_back(static_cast<uint8_t>(value));
  bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void ExprCodeBuffer::bytes(std::span<const uint8_t> values) {
  reserve(values.size());
  bytes_.insert(bytes_.end(), values.begin(), values.end());
}

uint8_t* exprSaveCode(MemPool pool, std::span<const uint8_t> code) {
  // The block holds the bare code without a length, so the caller has to keep the length itself,
  // as aggregateSlot does in codeLength.
  auto* block = static_cast<uint8_t*>(MEMALLOC(pool, static_cast<uint32_t>(code.size())));
  if (block == nullptr) utlRaise(kMsgOutOfMemory);
  std::memcpy(block, code.data(), code.size());
  return block;
}

namespace expr {

// --- Tokens ---

bool Token::is(const char* s) const { return std::strcmp(text(), s) == 0; }

void Token::release() {
  MEMFREE(nullptr, long_);
  // Cleared after the free, because set and read both release first and would otherwise free the
  // same block again.
  long_ = nullptr;
}

void Token::set(const char* s) {
  release();
  // strncpy writes no terminator when s has kTokenMaxLength characters or more, so the last byte
  // is set by hand and longer text is cut there.
  std::strncpy(buffer_, s, kTokenMaxLength);
  buffer_[kTokenMaxLength] = '\0';
}

void Token::read(const char** position, uint16_t mode, bool longTokens) {
  release();
  tokNextToken(buffer_, position, static_cast<uint16_t>(mode | (longTokens ? kTokLongFlag : kTokCutFlag)));
  // Only a long read takes over a block; after a short read long_ stays null from the release
  // above.
  if (longTokens) long_ = tokLongText(buffer_);
}

bool sameNameBlind(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (utlCharNotEqualI(*a, *b)) return false;
  }
  // At least one name has ended here, and the two are equal only if both have: "AB" and "ABC" get
  // this far and differ.
  return *a == *b;
}

// --- The compilation ---

Compiler::Compiler(const ExprContext& context, const ExprDialect& dialect, const char* text)
    : context_(context), dialect_(dialect), text_(text) {
  // pos_ and the other positions point into text_, so the copy may be overwritten in place, as
  // subquery does, but must not be reallocated while they are in use.
  pos_ = text_.c_str();
  lookAheadStart_ = pos_;
}

LevelResult Compiler::compileExpression(uint16_t flags, ExprCodeBuffer& code) {
  // This method is entered again for an aggregate's argument, which goes into a buffer of its own,
  // so the enclosing expression's buffer is put back afterwards.
  ExprCodeBuffer* outer = code_;
  code_ = &code;
  const LevelResult result = compileNode(flags, 1, false);
  code_->op(EXOP_END);
  code_ = outer;
  // The level loop stops at a token it cannot use, such as a comma or a closing parenthesis. That
  // is an error unless the flags let the caller read it, and then the position goes back to its
  // start.
  if (!lookAhead_.empty()) {
    if (!(flags & (EXF_ORDERITEM | EXF_AGGARG))) utlRaiseError(kMsgInvalidOperator, lookAhead_.text());
    giveBackLookAhead();
  }
  return result;
}

LevelResult Compiler::compileNode(uint16_t flags, uint16_t depth, bool wantConstant) {
  // The outermost level has depth 1 and each nested one adds 1, so level 25 compiles and level 26
  // is refused.
  if (depth > kExprMaxDepth) utlRaise(kMsgNestedTooDeeply);
  CompileLevel level;
  level.flags = flags;
  level.depth = depth;
  level.wantConstant = wantConstant;
  level.codeStart = code_->size();
  do {
    // No operand stood here. The caller judges kTypeNone: function accepts it as an empty argument
    // list, valueList raises.
    if (!readOperand(level)) return LevelResult{kTypeNone, kLengthUnknown, kNoConstant};
  } while (readOperator(level));
  while (level.opCount > 0) reduce(level);
  if (level.operandCount != 1) utlRaise(kMsgValueExpected);
  LevelResult result{level.operands[0].type, level.operands[0].length, kNoConstant};
  const std::span<const uint8_t> own = code_->from(level.codeStart);
  // Nine bytes are one opcode and its eight-byte double, so the level is a lone number. A sum of
  // two numbers has longer code and its value counts as not known.
  if (wantConstant && own.size() == 9 && own[0] == EXOP_NUMBER) {
    double value;
    // Copied rather than read through a pointer, since the double follows a one-byte opcode and
    // need not be aligned.
    std::memcpy(&value, own.data() + 1, 8);
    // Counts and positions are 16-bit; a larger or negative constant counts as not known.
    if (value >= 0 && value < kNoConstant) result.constant = static_cast<uint16_t>(value);
  }
  return result;
}

// --- Operators ---

bool Compiler::readOperator(CompileLevel& level) {
  // True means that an operand must follow, false that the level ends. The loop goes round again
  // after an operator that has already read what belongs to it, because another operator may come
  // next.
  for (;;) {
    if (lookAhead_.empty() || lookAhead_.is(",") || lookAhead_.is(")")) return false;
    // The first AND after a lower bound belongs to BETWEEN. It stays in the look-ahead, where
    // afterOperator checks for it.
    if ((level.flags & EXF_STOPATAND) && lookAhead_.is("AND")) return false;
    int index;
    if (!matchOperator(&index)) {
      if (level.flags & EXF_ORDERITEM) return false;
      utlRaiseError(kMsgInvalidOperator, lookAhead_.text());
    }
    // This has to come before the reductions, so that BETWEEN stays pending until its upper bound
    // is read. In "x BETWEEN 1 AND 5 AND y" the first AND ends here and the second is the logical
    // operator.
    if (op(index).opcode == EXOP_AND && level.betweenOpen) {
      level.betweenOpen = false;  // BETWEEN's own AND: the upper bound follows
      return true;
    }
    // A lower number binds tighter. A pending operator of precedence 4 is reduced when the new one
    // has 4 or 5, and waits when the new one has 3.
    while (level.opCount > 0 &&
           (op(level.ops[level.opCount - 1]).precedenceFlags & 0x0F) <=
               (op(index).precedenceFlags & 0x0F)) {
      reduce(level);
    }
    pushOperator(level, index);
    if (!(op(index).precedenceFlags & kOpWordSequence) && op(index).opcode != EXOP_BETWEEN &&
        op(index).opcode != EXOP_IN && op(index).opcode != EXOP_ANY &&
        op(index).opcode != EXOP_ALL) {
      return true;
    }
    afterOperator(level, index);
  }
}

// The operators that read more than one operand after them: IS [NOT] NULL reads none, BETWEEN
// its lower bound (up to its AND), IN, ANY and ALL a list or subquery.
void Compiler::afterOperator(CompileLevel& level, int index) {
  const ExprOperatorTable& entry = op(index);
  if (entry.precedenceFlags & kOpWordSequence) {
    // matchOperator consumed the further words, but the look-ahead still holds the first one, so
    // the next token must be read before the loop goes on.
    readLookAhead();
    return;
  }
  if (entry.opcode == EXOP_BETWEEN) {
    // The bound is a level of its own, so its operators are fully reduced before BETWEEN sees it.
    // EXF_STOPATAND ends it at the AND.
    const uint16_t nested = static_cast<uint16_t>((level.flags & ~EXF_ORDERITEM) | EXF_STOPATAND);
    const LevelResult lower = compileNode(nested, static_cast<uint16_t>(level.depth + 1), false);
    if (!lookAhead_.is("AND")) utlRaise(kMsgBetweenAnd);
    pushOperand(level, lower.type, lower.length);
    level.betweenOpen = true;
    return;
  }
  // ANY and ALL are operands' business (see call): after an operand they have no meaning.
  if (entry.opcode == EXOP_ANY || entry.opcode == EXOP_ALL) raiseWithOperandText(kMsgIncompatibleTypes, level);
  listOrSubquery(level, entry);
}

bool Compiler::matchOperator(int* index) {
  // The dialect's first prefixCount entries are skipped, since they are not candidates after an
  // operand.
  for (int i = dialect_.prefixCount; i < dialect_.operatorCount; ++i) {
    const char* words = op(i).text;
    if (!lookAhead_.is(words)) continue;
    // Points to the second word, which is empty for a one-word operator. If "IS NOT NULL" is tried
    // on "IS NULL", matchWords puts the position back and the search goes on to the next entry.
    const char* rest = words + std::strlen(words) + 1;
    if (*rest == '\0' || matchWords(rest)) {
      *index = i;
      return true;
    }
  }
  return false;
}

// ANY and ALL have a meaning only written right after a comparison, which they complete (the
// comparison's opcode becomes their operand): never after an operand, never negated.
void Compiler::checkAfterComparison(const CompileLevel& level) {
  // The range test relies on the comparison opcodes lying together from EXOP_GT to EXOP_NE.
  // Outer-join comparisons share those opcodes and are told apart by their flags.
  const bool afterComparison =
      level.opCount >= 1 && op(level.ops[level.opCount - 1]).opcode >= EXOP_GT &&
      op(level.ops[level.opCount - 1]).opcode <= EXOP_NE &&
      !(op(level.ops[level.opCount - 1]).precedenceFlags & (kOpOuterLeft | kOpOuterRight));
  if (!afterComparison) raiseWithOperandText(kMsgIncompatibleTypes, level);
}

// Reads the further words of a word sequence; on a mismatch the position goes back.
bool Compiler::matchWords(const char* words) {
  const char* start = pos_;
  Token word;
  for (; *words != '\0'; words += std::strlen(words) + 1) {
    // Read into a local token, so lookAhead_ keeps the first word for the next table entry.
    word.read(&pos_, dialect_.operatorTokenMode, false);
    if (!word.is(words)) {
      pos_ = start;
      return false;
    }
  }
  return true;
}

void Compiler::pushOperator(CompileLevel& level, int index) {
  if (level.opCount == kPendingMax) utlRaise(kMsgNestedTooDeeply);
  level.ops[level.opCount++] = static_cast<uint8_t>(index);
}

void Compiler::pushOperand(CompileLevel& level, char type, uint16_t length) {
  if (level.operandCount == kPendingMax) utlRaise(kMsgNestedTooDeeply);
  level.operands[level.operandCount++] = CompileOperand{type, length};
}

namespace {

bool comparable(char a, char b) {
  return a == kTypeAny || b == kTypeAny || a == b ||
         (a == kTypeLogical && b == kTypeNumber) || (a == kTypeNumber && b == kTypeLogical);
}

uint16_t lengthOfType(char type, uint16_t left, uint16_t right) {
  switch (type) {
    case kTypeNumber:
    case kTypeDate: return 8;
    case kTypeLogical: return 1;
    case kTypeChar: {
      // Added in 32 bits so that the sum cannot wrap: 20 and 30 give 50, and an unknown length on
      // either side keeps the result unknown. A unary operator passes 0 as left and so keeps its
      // operand's length.
      const uint32_t sum = uint32_t{left} + right;
      return sum >= kLengthUnknown ? kLengthUnknown : static_cast<uint16_t>(sum);
    }
    default: return right;
  }
}

}  // namespace

void Compiler::reduce(CompileLevel& level) {
  int index = level.ops[--level.opCount];
  const bool unary = op(index).rightType == 0;
  if (level.operandCount < (unary ? 1 : 2)) utlRaise(kMsgValueExpected);
  // May switch index to another entry of the same text whose types fit the operands, so entry and
  // its result type are fetched only afterwards.
  checkOperands(level, &index);
  const ExprOperatorTable& entry = op(index);
  CompileOperand& right = level.operands[level.operandCount - 1];
  if (unary) {
    right = CompileOperand{entry.resultType, lengthOfType(entry.resultType, 0, right.length)};
  } else if (entry.opcode != EXOP_ANY && entry.opcode != EXOP_ALL) {
    // checkBetween removes one operand, so it must run before left is taken: tested, lower, upper
    // becomes tested, upper, and then one result. ANY and ALL skip this branch and leave the list
    // in place as the right operand of the comparison still pending.
    if (entry.opcode == EXOP_BETWEEN) checkBetween(level);
    CompileOperand& left = level.operands[level.operandCount - 2];
    left = CompileOperand{entry.resultType, lengthOfType(entry.resultType, left.length, right.length)};
    --level.operandCount;
  }
  // The operands' code is already in the buffer, so the opcode follows them.
  emitOperator(level, entry);
}

void Compiler::checkOperands(CompileLevel& level, int* index) {
  const ExprOperatorTable& entry = op(*index);
  const CompileOperand& r = level.operands[level.operandCount - 1];
  if (entry.rightType == 0) {
    if (entry.leftType != kTypeAny && r.type != kTypeAny && r.type != entry.leftType) {
      raiseWithOperandText(kMsgIncompatibleTypes, level);
    }
    return;
  }
  const CompileOperand& l = level.operands[level.operandCount - 2];
  if (entry.rightType == kTypeAny) {
    // Two parameters have no type to give each other; otherwise a parameter takes the type and
    // length of the other side.
    if (l.type == kTypeParam && r.type == kTypeParam) utlRaiseError(kMsgFieldNotFound, "?");
    if (r.type == kTypeParam) {
      setParamType(l.type, l.length);
    } else if (l.type == kTypeParam) {
      setParamType(r.type, r.length);
    } else if (!comparable(l.type, r.type)) {
      raiseWithOperandText(kMsgIncompatibleTypes, level);
    }
    return;
  }
  // matchOperator found the first entry with this text, so variants for other types can only come
  // later. An operand of kTypeAny fits any variant on its side.
  for (int i = *index; i < dialect_.operatorCount; ++i) {
    const ExprOperatorTable& variant = op(i);
    if (std::strcmp(variant.text, entry.text) != 0) continue;
    if ((r.type == kTypeAny || r.type == variant.rightType) &&
        (l.type == kTypeAny || l.type == variant.leftType)) {
      *index = i;
      return;
    }
  }
  raiseWithOperandText(kMsgIncompatibleTypes, level);
}

// BETWEEN holds one operand more than the binary operators pending on the level account for, and
// tests a value of exactly its lower bound's type. It drops the extra operand.
void Compiler::checkBetween(CompileLevel& level) {
  // The operators still pending plus BETWEEN need binary + 1 operands, and the lower bound is one
  // more. With one other binary operator pending, binary is 2 and four operands must be there.
  int binary = 1;  // BETWEEN itself
  for (int i = 0; i < level.opCount; ++i) {
    if (op(level.ops[i]).rightType != 0) ++binary;
  }
  if (level.operandCount != binary + 2) utlRaise(kMsgBetweenAnd);
  // checkOperands has already compared the two bounds with each other, so only the tested value is
  // left to check.
  const CompileOperand& tested = level.operands[level.operandCount - 3];
  const CompileOperand& lower = level.operands[level.operandCount - 2];
  if (tested.type != lower.type) raiseWithOperandText(kMsgIncompatibleTypes, level);
  level.operands[level.operandCount - 2] = level.operands[level.operandCount - 1];
  --level.operandCount;
}

void Compiler::emitOperator(const CompileLevel& level, const ExprOperatorTable& entry) {
  if (entry.precedenceFlags & kOpOuterLeft) code_->op(EXOP_OUTERLEFT);
  if (entry.precedenceFlags & kOpOuterRight) code_->op(EXOP_OUTERRIGHT);
  if (entry.opcode != kOpEmitNothing) code_->op(entry.opcode);
  if (entry.opcode == EXOP_IN || entry.opcode == EXOP_ANY || entry.opcode == EXOP_ALL) {
    // The number of list items; 0 stands for a subquery, since a value list has at least one item.
    code_->word(level.listCount);
  }
  if (entry.precedenceFlags & kOpNegate) code_->op(EXOP_NOT);
}

// --- Helpers ---

void Compiler::readLookAhead() { readLookAhead(dialect_.operatorTokenMode); }

void Compiler::readLookAhead(uint16_t mode) {
  // Only the latest token can be given back, because one start is kept.
  lookAheadStart_ = pos_;
  lookAhead_.read(&pos_, mode, false);
}

void Compiler::giveBackLookAhead() {
  pos_ = lookAheadStart_;
  lookAhead_.set("");
}

bool Compiler::keyDialect(const CompileLevel& level) const {
  // Without ops there is no statement, so the key rules apply. fields uses ops unchecked, so its
  // callers have to rule this case out first.
  return (level.flags & EXF_KEYDIALECT) || context_.ops == nullptr;
}

ExprStatementFields Compiler::fields() const { return context_.ops->fields(context_.statement); }

DbfParam* Compiler::newestParam() const {
  const ExprStatementFields f = fields();
  return *f.paramCount == 0 ? nullptr : &(*f.params)[*f.paramCount - 1];
}

void Compiler::setParamType(char type, uint16_t length) const {
  if (DbfParam* param = newestParam()) {
    param->type = type;
    param->length = length;
  }
}

void Compiler::raiseWithOperandText(uint16_t id, const CompileLevel& level) const {
  utlRaiseError(id, text_.c_str() + level.operandText);
}

// Counts the compilations under way, so that subqueries nested without end cannot exhaust the
// stack: each subquery compiles its expressions from inside the enclosing one.
class CompileNesting {
 public:
  CompileNesting() {
    // A constructor that throws gets no destructor call, so the count is taken back by hand.
    if (++depth_ > kExprMaxDepth) {
      --depth_;
      utlRaise(kMsgNestedTooDeeply);
    }
  }
  ~CompileNesting() { --depth_; }
  CompileNesting(const CompileNesting&) = delete;
  CompileNesting& operator=(const CompileNesting&) = delete;

 private:
  // Shared by all compilers, because each one starts its own level depth at 1 again.
  static inline int depth_ = 0;
};

}  // namespace expr

uint16_t exprCompile(const ExprContext& context, const char** textPos, ExprCodeBuffer& out,
                     char* resultType, uint16_t* resultLength, const ExprDialect& dialect,
                     uint16_t flags) {
  expr::CompileNesting nesting;
  const size_t start = out.size();
  expr::Compiler compiler(context, dialect, *textPos);
  try {
    // The caller's type, length and position are set only after the whole expression has compiled,
    // so a failure leaves them unchanged.
    const expr::LevelResult result = compiler.compileExpression(flags, out);
    *resultType = result.type;
    *resultLength = result.length;
    *textPos += compiler.consumed();
  } catch (...) {
    // Code that failed names no subquery: those compiled here go, and the code ends where it began.
    out.truncate(start);
    if (context.ops != nullptr) {
      for (uint16_t number : compiler.subqueries()) context.ops->freeSubquery(context.statement, number);
    }
    // The failed code is replaced by a single EXOP_END. The room is tested first, because op would
    // otherwise raise here and hide the error being passed on.
    if (out.size() < kExprCodeMax) out.op(EXOP_END);
    throw;
  }
  return static_cast<uint16_t>(out.size() - start);
}
