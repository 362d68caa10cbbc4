// The evaluator's loop, its value stack and area, the pushes of constants, columns, aggregates and
// parameters, sort-key segments, outer-join markers and subqueries (see expr_eval.h).
#include "zbdbf01/expr/expr_eval.h"

#include <cmath>
#include <cstring>

#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_evaluator.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/expr/expr_records.h"
#include "zmutl01/foundation/utl_error.h"

namespace expr {

// A context without an operations table forces key mode whatever the flags say, so code for an
// index key can run with no statement behind it.
Evaluator::Evaluator(const ExprContext& context, uint16_t flags)
    : context_(context), keyMode_((flags & EXE_KEYMODE) || context.ops == nullptr) {
  // The order of the test matters: key mode is on whenever ops is null, so the call through ops is
  // reached only when there is one.
  ansi_ = !keyMode_ && (*context.ops->fields(context.statement).flags & kExprStmtAnsi);
}

// An empty stack and a value with no known content both report kTypeAny, so a caller can't tell a
// null's column type from here.
char Evaluator::typeOfTop() const {
  if (count_ == 0) return kTypeAny;
  switch (stack_[count_ - 1].kind) {
    case EXK_STRING: return kTypeChar;
    case EXK_NUMBER: return kTypeNumber;
    case EXK_DATE: return kTypeDate;
    case EXK_LOGICAL: return kTypeLogical;
    default: return kTypeAny;
  }
}

// Callers go on as if this never returns: subquery, for one, would otherwise use a match that was
// never set.
void Evaluator::badCode() { utlRaise(kMsgEvaluatorOverflow); }
void Evaluator::stackOverflow() { utlRaise(kMsgEvaluatorOverflow); }

// The area is used as a stack of bytes. Taking room at a position also gives up whatever lay
// beyond it, since used_ becomes the new end even when that is lower than before.
char* Evaluator::reserve(uint16_t at, size_t bytes) {
  if (at + bytes > kExprValueArea) utlRaise(kMsgEvaluatorOverflow);
  used_ = static_cast<uint16_t>(at + bytes);
  return area_ + at;
}

// An infinity or NaN from arithmetic raises here instead of reaching the stack. The null date
// 1e100 is finite and passes, while 1e308 * 10 does not.
Value& Evaluator::replaceNumber(int n, uint8_t kind, double value) {
  if (!std::isfinite(value) && value != kNullDate) utlRaise(kMsgFloatingPoint);
  Value& v = replace(n, kind);
  v.number = value;
  return v;
}

// The result is written at the mark of the replaced value, over the operands' own bytes. With mark
// 10 and three characters, bytes 10 to 13 are taken, the last for the NUL, and used_ becomes 14.
Value& Evaluator::replaceString(int n, const char* bytes, size_t length) {
  if (length > kMaxString) utlRaise(kMsgStringTooLong);
  Value& v = replace(n, EXK_STRING);
  char* at = reserve(v.mark, length + 1);
  // The source may be an operand already in the area and overlap its destination, hence memmove
  // and not memcpy.
  std::memmove(at, bytes, length);
  at[length] = '\0';
  v.text = at;
  v.length = static_cast<uint16_t>(length);
  return v;
}

// The bytes are not copied: the value points at the caller's text, which must outlive its time on
// the stack. Nor is a NUL promised after them, so readers must go by length.
void Evaluator::pushString(const char* text, size_t length) {
  if (length > kMaxString) utlRaise(kMsgStringTooLong);
  Value& v = push(EXK_STRING);
  v.text = text;
  v.length = static_cast<uint16_t>(length);
}

// Returns the address of the next opcode. Numbers are copied out with memcpy because an operand in
// the code has no alignment.
const uint8_t* Evaluator::pushConstant(const uint8_t* p) {
  switch (p[0]) {
    case EXOP_DATE:
    case EXOP_NUMBER: {
      Value& v = push(p[0] == EXOP_DATE ? EXK_DATE : EXK_NUMBER);
      std::memcpy(&v.number, p + 1, 8);
      return p + 9;
    }
    case EXOP_STRING: {
      const char* text = reinterpret_cast<const char*>(p + 1);
      const size_t length = std::strlen(text);
      pushString(text, length);
      // Opcode, characters and NUL: "ab" takes 4 bytes, an empty text 2.
      return p + 2 + length;
    }
    case EXOP_LOGICAL: {
      Value& v = push(EXK_LOGICAL);
      v.logical = p[1] ? 1 : 0;
      return p + 2;
    }
    default:  // EXOP_NULL
      push(EXK_NULL);
      return p + 1;
  }
}

// Key mode has a single table, so position and levelsOut are ignored there. Otherwise the position
// is looked up in the statement levelsOut steps outwards, and a failed lookup raises instead of
// returning null, so callers use the result unchecked.
DbfTableUse* Evaluator::useOf(uint16_t position, uint16_t levelsOut) {
  if (keyMode_) {
    if (context_.keyUse == nullptr) badCode();
    return context_.keyUse;
  }
  if (levelsOut == 0) {
    DbfTableUse* use = context_.ops->tableUse(context_.statement, position);
    if (use == nullptr) badCode();
    return use;
  }
  DbfStatement* statement = context_.statement;
  // Stops early when the chain of enclosing statements is shorter than levelsOut; the null left
  // behind then raises below.
  for (uint16_t i = 0; i < levelsOut && statement != nullptr; ++i) {
    statement = context_.ops->outer(statement);
  }
  DbfTableUse* use = statement != nullptr ? context_.ops->tableUse(statement, position) : nullptr;
  if (use == nullptr) badCode();
  return use;
}

// An EXOP_FIELD or EXOP_ROWID, of this statement or (levelsOut > 0) of an enclosing one.
const uint8_t* Evaluator::pushColumn(const uint8_t* p, uint16_t levelsOut) {
  // The table position is the word after the opcode and the field number the word after that, so a
  // row id takes 3 bytes and a field 5.
  DbfTableUse* use = useOf(exprWord(p + 1), levelsOut);
  if (p[0] == EXOP_ROWID) {
    pushRowId(use);
    return p + 3;
  }
  if (p[0] != EXOP_FIELD) badCode();
  pushField(use, exprWord(p + 3));
  return p + 5;
}

// A row id exists only on a real record. Before the first one the answer is still open, and on the
// blank row of an outer join the value is marked so that outerJoin can recognise it.
void Evaluator::pushRowId(const DbfTableUse* use) {
  if (use->currentRecord == kRecordBeforeFirst) {
    push(EXK_UNDECIDED);
  } else if (use->currentRecord == kRecordBlankOuterRow) {
    push(EXK_OUTERNULL);
  } else {
    push(EXK_NUMBER).number = use->currentRecord;
  }
}

ExprStatementFields Evaluator::statementFields() const {
  if (context_.ops == nullptr) badCode();  // an index key has no aggregates or parameters
  return context_.ops->fields(context_.statement);
}

void Evaluator::pushAggregate(uint16_t index) {
  const ExprStatementFields f = statementFields();
  if (index >= *f.aggregateCount) badCode();
  const DbfAggregate& slot = (*f.aggregates)[index];
  // Tested before the empty case below, because a count over no values is 0 and not null. The mask
  // lets a distinct count take the same path.
  if ((slot.kind & ~kAggDistinct) == kAggCount) {
    push(EXK_NUMBER).number = slot.count;
  } else if (slot.count == 0 || slot.type == kTypeLogical) {
    push(EXK_NULL);  // no values yet; logical accumulators have no defined value
  } else if (slot.type == kTypeChar || slot.type == kTypeMemo) {
    const char* text = reinterpret_cast<const char*>(slot.value);
    // Text that fills the slot has no NUL, so the search stops at the slot's length.
    pushString(text, strnlen(text, slot.length));
  } else if (slot.length >= 8) {
    std::memcpy(&push(slot.type == kTypeDate ? EXK_DATE : EXK_NUMBER).number, slot.value, 8);
  } else {
    push(EXK_NULL);
  }
}

void Evaluator::pushParam(uint16_t index) {
  const ExprStatementFields f = statementFields();
  if (index >= *f.paramCount) badCode();
  const DbfParam& param = (*f.params)[index];
  // A parameter without a value counts as length 0 and so takes the too-short path of its type:
  // null under ANSI rules, otherwise the null date or 0. Text becomes an empty string in both
  // modes.
  const uint16_t length = param.value != nullptr ? param.valueLength : 0;
  switch (param.type) {
    case kTypeChar:
    case kTypeMemo:
    case kTypeAny:
      pushString(reinterpret_cast<const char*>(param.value), length);
      return;
    case kTypeDate:
      if (length < 8 && ansi_) {
        push(EXK_NULL);
      } else if (length < 8) {
        push(EXK_DATE).number = kNullDate;
      } else {
        std::memcpy(&push(EXK_DATE).number, param.value, 8);
      }
      return;
    case kTypeNumber:
    case kTypeFloat:
    case 'I':
    case kTypeLogical: {
      const size_t needed = param.type == 'I' ? 4 : param.type == kTypeLogical ? 1 : 8;
      if (length < needed) {
        if (ansi_) {
          push(EXK_NULL);
        } else {
          push(EXK_NUMBER).number = 0;
        }
        return;
      }
      Value& v = push(EXK_NUMBER);
      if (param.type == 'I') {
        int32_t i;
        std::memcpy(&i, param.value, 4);
        v.number = i;
      } else if (param.type == kTypeLogical) {
        // A logical parameter is pushed as a number read from a signed byte, so 0xFF gives -1 and
        // not 255.
        v.number = static_cast<int8_t>(param.value[0]);
      } else {
        std::memcpy(&v.number, param.value, 8);
      }
      return;
    }
    default:
      push(EXK_NULL);  // a marker whose type was never inferred has no value
  }
}

// One segment of a sort or group key: the value on top, in key form, fills the area up to width.
void Evaluator::keySegment(uint16_t width) {
  // width is the end of this segment counted from the start of the key, not its own length: with
  // keyWidth_ at 8, a width of 20 adds 12 bytes at offset 8. Widths therefore may not decrease
  // from one segment to the next.
  if (count_ < 1 || width < keyWidth_) badCode();
  // Copied, because the stack slot is given up before the segment is written.
  const Value v = top();
  --count_;
  char* segment = reserve(keyWidth_, width - keyWidth_);
  const size_t room = width - keyWidth_;
  if (v.isUnknown()) {
    // All zero bytes sort before any other segment of the same width.
    std::memset(segment, 0, room);
  } else if (v.isString()) {
    const size_t n = v.length < room ? v.length : room;
    // A computed string may lie in the area where its own segment goes, so the two ranges can
    // overlap.
    std::memmove(segment, v.text, n);
    bool blanks = true;
    for (size_t i = 0; i < n && blanks; ++i) blanks = segment[i] == ' ';
    std::memset(segment + n, keyMode_ ? ' ' : 0, room - n);
    // Outside key mode an all-blank text gets the same segment as an empty or unknown one and
    // groups with them. "AB" in 5 bytes is "AB" and three zeros here, but "AB" and three blanks in
    // key mode.
    if (blanks && !keyMode_) std::memset(segment, 0, room);
  } else if (v.kind == EXK_LOGICAL) {
    std::memset(segment, 0, room);
    // False is 1 and true is 2, which keeps both apart from the 0 of an unknown value.
    if (room > 0) segment[0] = static_cast<char>(v.logical + 1);
  } else {
    uint8_t key[8];
    // As keys the two zeros would differ: 0.0 becomes 80 00 and on, -0.0 becomes 7F FF and on.
    const double number = v.number == 0 ? 0.0 : v.number;  // -0.0 is the value 0 too
    std::memcpy(key, &number, 8);
    exprDoubleToKey(key);
    std::memset(segment, 0, room);
    // The key has its most significant byte first, so a segment shorter than 8 bytes still sorts
    // correctly but may make close numbers equal.
    std::memcpy(segment, key, room < 8 ? room : 8);
  }
  keyWidth_ = width;
  keyBuilt_ = true;
}

// EXOP_OUTERLEFT and EXOP_OUTERRIGHT: when the optional side stands on its blank row, the
// comparison that follows is skipped and its operands become true.
const uint8_t* Evaluator::outerJoin(const uint8_t* p, uint8_t marker) {
  // Index 0 is the operand pushed last and 1 the one before it.
  const int below = marker == EXOP_OUTERLEFT ? 0 : 1;
  if (count_ < 2) badCode();
  if (top(below).kind == EXK_OUTERNULL) {
    replaceLogical(2, true);
    // Relies on the comparison being a single byte without operands, as run decodes it.
    return p + 2;  // the marker and the comparison
  }
  outerPending_ = true;
  return p + 1;
}

// Subqueries run in the statement layer; code that names one cannot run without its hooks.
const ExprStatementOps& Evaluator::runtimeOps() const {
  const ExprStatementOps* ops = context_.ops;
  // All three hooks are required together, so callers may use any of them without a check.
  if (ops == nullptr || ops->subqueryExists == nullptr || ops->subqueryCompare == nullptr ||
      ops->subqueryValue == nullptr) {
    badCode();
  }
  return *ops;
}

// The opcode after the subquery's number says how its result is used: EXOP_SUBQUERYVALUE pushes a
// new value, the others test the value on top and replace it with a logical.
const uint8_t* Evaluator::subquery(const uint8_t* p) {
  const ExprStatementOps& ops = runtimeOps();
  const uint16_t number = exprWord(p + 1);
  const uint8_t* next = p + 3;
  DbfStatement* statement = context_.statement;
  if (next[0] == EXOP_SUBQUERYVALUE) {
    uint8_t value[kExprStringResult];
    char type = 0;
    const int16_t n = ops.subqueryValue(statement, number, value, &type);
    // Zero means null, a negative count undecided, and a positive one bounds the text in the
    // buffer.
    if (n <= 0) {
      push(n == 0 ? EXK_NULL : EXK_UNDECIDED);
    } else if (type == kTypeChar || type == kTypeMemo) {
      // The buffer is local, so the text must be copied into the area; pushString would leave the
      // value pointing at a dead array.
      push(EXK_STRING);
      replaceString(1, reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<char*>(value), n));
    } else if (type == kTypeLogical) {
      push(EXK_LOGICAL).logical = value[0] ? 1 : 0;
    } else {
      std::memcpy(&push(type == kTypeDate ? EXK_DATE : EXK_NUMBER).number, value, 8);
    }
    return next + 1;
  }
  if (count_ < 1) badCode();
  // These sizes must match the ones run uses for the same opcodes: IN has a word after it, ANY and
  // ALL a word and a comparison byte.
  const uint8_t* after = next + (next[0] == EXOP_IN ? 3 : next[0] == EXOP_ANY || next[0] == EXOP_ALL ? 4 : 1);
  const Value& x = top();
  // An unknown operand settles the test without running the subquery: a null gives false, other
  // unknowns stay undecided.
  if (x.isUnknown()) {
    replace(1, x.isNull() ? EXK_LOGICAL : EXK_UNDECIDED).logical = 0;
    return after;
  }
  ExprValue value{x.kind, nullptr, 0, x.number, x.logical};
  // Values on the stack need not end in a NUL, so the hook gets a terminated form, which has to
  // live until the call returns.
  TerminatedText text(x);
  if (x.isString()) {
    value.text = text.c_str();
    value.length = x.length;
  }
  bool match;
  if (next[0] == EXOP_IN) {
    match = ops.subqueryCompare(statement, number, value, ExprSubqueryMode::kIn, 0);
  } else if (next[0] == EXOP_ANY || next[0] == EXOP_ALL) {
    const ExprSubqueryMode mode = next[0] == EXOP_ANY ? ExprSubqueryMode::kAny : ExprSubqueryMode::kAll;
    match = ops.subqueryCompare(statement, number, value, mode, next[3]);
  } else if (next[0] >= EXOP_GT && next[0] <= EXOP_NE) {
    match = ops.subqueryCompare(statement, number, value, ExprSubqueryMode::kSingle, next[0]);
  } else {
    badCode();
  }
  replaceLogical(1, match);
  return after;
}

// Opcodes with operands set p themselves and continue; single-byte ones break to the increment at
// the bottom. The code carries no length, so it must end with EXOP_END. Skips are looked at
// through the front entry alone and so must be in code order.
int16_t Evaluator::run(const uint8_t* code, uint8_t* out, std::span<const ExprSkip> skips) {
  const uint8_t* p = code;
  const uint8_t* nextSkip = skips.empty() ? nullptr : code + skips.front().at;
  for (;;) {
    if (p == nextSkip) {
      p = shortCircuit(code, p, skips);
      nextSkip = skips.empty() ? nullptr : code + skips.front().at;
    }
    const uint8_t opcode = *p;
    switch (opcode) {
      case EXOP_END: return deliver(out);
      case EXOP_DATE:
      case EXOP_NUMBER:
      case EXOP_STRING:
      case EXOP_LOGICAL:
      case EXOP_NULL: p = pushConstant(p); continue;
      case EXOP_FIELD:
      case EXOP_ROWID: p = pushColumn(p, 0); continue;
      // Steps over the opcode and the level count to the column opcode embedded behind them, so
      // the returned address is already past both.
      case EXOP_OUTERREF: p = pushColumn(p + 3, exprWord(p + 1)); continue;
      case EXOP_AGGREGATE: pushAggregate(exprWord(p + 1)); p += 3; continue;
      case EXOP_PARAM: pushParam(exprWord(p + 1)); p += 3; continue;
      case EXOP_NEG:
        if (count_ < 1) badCode();
        // An unknown operand is left as it is, so the negative of a null is still a null.
        if (!top().isUnknown()) replaceNumber(1, EXK_NUMBER, -top().number);
        break;
      case EXOP_NOT:
      case EXOP_AND:
      case EXOP_OR: logic(opcode); break;
      case EXOP_MOD:
      case EXOP_POWER:
      case EXOP_ADD:
      case EXOP_SUB:
      case EXOP_MUL:
      case EXOP_DIV: arithmetic(opcode); break;
      case EXOP_CONCAT:
      case EXOP_CONCATTRIM: concat(opcode); break;
      case EXOP_GT:
      case EXOP_GE:
      case EXOP_LT:
      case EXOP_LE:
      case EXOP_EQ:
      case EXOP_NE:
      case EXOP_LIKE:
      case EXOP_CONTAINS: compare(opcode); break;
      case EXOP_OUTERLEFT:
      case EXOP_OUTERRIGHT: p = outerJoin(p, opcode); continue;
      case EXOP_ISNULL: isNull(); break;
      case EXOP_RTRIM:
      case EXOP_LTRIM: trim(opcode); break;
      case EXOP_UPPER:
      case EXOP_LOWER: changeCase(opcode); break;
      case EXOP_SUBSTR: substring(p[1]); p += 2; continue;
      case EXOP_SPACE: space(); break;
      case EXOP_LEFT:
      case EXOP_RIGHT: leftRight(opcode); break;
      case EXOP_LEN:
        if (count_ < 1) badCode();
        if (!top().isUnknown()) replaceNumber(1, EXK_NUMBER, top().length);
        break;
      case EXOP_MONTH:
      case EXOP_DAY:
      case EXOP_YEAR: datePart(opcode); break;
      case EXOP_ROUND15:
        if (count_ < 1) badCode();
        if (top().kind == EXK_NUMBER) top().number = exprRound15(top().number);
        break;
      case EXOP_DTOC: dtoc(p[1]); p += 2; continue;
      case EXOP_CTOD: ctod(p[1]); p += 2; continue;
      case EXOP_KEYSEG: keySegment(exprWord(p + 1)); p += 3; continue;
      case EXOP_BETWEEN: between(); break;
      case EXOP_STR: str(p[1]); p += 2; continue;
      case EXOP_DTOS: dtos(); break;
      case EXOP_VAL:
        if (count_ < 1) badCode();
        if (!top().isUnknown()) {
          const char* text = top().text;
          const char* end = text + top().length;
          // Key mode keeps the grouped reading so that computed keys match those stored in an
          // index; elsewhere the nearest double lets equal decimals compare equal.
          replaceNumber(1, EXK_NUMBER, keyMode_ ? exprTextToDouble(text, end) : exprTextToNearest(text, end));
        }
        break;
      case EXOP_IIF: iif(); break;
      case EXOP_IN: list(opcode, exprWord(p + 1), 0); p += 3; continue;
      case EXOP_ANY:
      case EXOP_ALL: list(opcode, exprWord(p + 1), p[3]); p += 4; continue;
      case EXOP_EXISTS: {
        const bool found = runtimeOps().subqueryExists(context_.statement, exprWord(p + 1));
        push(EXK_LOGICAL).logical = found ? 1 : 0;
        p += 3;
        continue;
      }
      case EXOP_SUBQUERY: p = subquery(p); continue;
      // The word gives the length of the data that follows, which is passed over: a length of 6
      // moves 9 bytes on. Nothing is pushed.
      case EXOP_CURRENTOF: p += 3 + exprWord(p + 1); continue;
      default: break;  // EXOP_SUBQUERYVALUE alone, and unknown opcodes, do nothing
    }
    ++p;
  }
}

int16_t Evaluator::deliver(uint8_t* out) const {
  // Once a key segment was built the result is the key at the start of the area, and the stack is
  // not looked at.
  if (keyBuilt_) {
    std::memcpy(out, area_, keyWidth_);
    return static_cast<int16_t>(keyWidth_);
  }
  if (count_ == 0) return kExprNull;
  // The result is the bottom of the stack, not the top. A returned 0 is an empty text, distinct
  // from the null and undecided codes.
  const Value& v = stack_[0];
  if (v.isNull()) return kExprNull;
  if (v.isUndecided()) return kExprUndecided;
  switch (v.kind) {
    case EXK_STRING:
      if (v.length != 0) std::memcpy(out, v.text, v.length);  // an empty text may have no bytes
      out[v.length] = '\0';
      return static_cast<int16_t>(v.length);
    case EXK_LOGICAL:
      out[0] = v.logical;
      // Two bytes are written although the returned length is 1, so out needs room for both.
      out[1] = outerSatisfied_;
      return 1;
    default:
      std::memcpy(out, &v.number, 8);
      return 8;
  }
}

}  // namespace expr

// The evaluator lives for one call; deliver copies the result into out, so nothing there points
// into its area.
int16_t exprEvaluate(const ExprContext& context, const uint8_t* code, uint8_t* out, uint16_t flags,
                     std::span<const ExprSkip> skips) {
  expr::Evaluator evaluator(context, flags);
  return evaluator.run(code, out, skips);
}

int16_t exprFieldValue(DbfTableUse* use, uint16_t field, bool ansiNull, uint8_t* out, char* type) {
  const ExprContext context = exprKeyContext(use);
  expr::Evaluator evaluator(context, EXE_KEYMODE);
  // Must come before the push, which is where the field is read and its null handling decided.
  evaluator.readAsColumn(ansiNull);
  evaluator.pushField(use, field);
  *type = evaluator.typeOfTop();
  return evaluator.deliver(out);
}
