// Comparisons (with dBASE prefix or ANSI blank-padded strings and the outer-join markers),
// BETWEEN, value lists, three-valued logic, IS NULL and arithmetic of the evaluator.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_evaluator.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_match.h"
#include "zmutl01/foundation/utl_string.h"

namespace expr {

TerminatedText::TerminatedText(const Value& v) {
  const size_t n = v.isString() ? std::min<size_t>(v.length, kMaxString) : 0;
  if (n > 0) std::memcpy(buffer, v.text, n);
  buffer[n] = '\0';
}

namespace {

uint8_t byteOf(const Value& v) { return v.kind == EXK_LOGICAL ? v.logical : numberOf(v) != 0; }

}  // namespace

// dBASE comparison: only the first len(r) characters of l count ('ABC' = 'AB' holds).
int Evaluator::prefixCompare(const Value& l, const Value& r) const {
  const uint16_t n = r.length;
  if (utlCollationIsNational()) {
    if (l.length >= n) return utlMemCompareCollate(l.text, r.text, n);
    const TerminatedText shorter(l);
    return utlMemCompareCollate(shorter.c_str(), r.text, n);
  }
  const int c = std::memcmp(l.text, r.text, std::min(l.length, n));
  if (c != 0) return c < 0 ? -1 : 1;
  return l.length < n ? -1 : 0;
}

int Evaluator::compareStrings(const Value& l, const Value& r) const {
  return ansi_ ? utlCompareBlankPadded(l.view(), r.view()) : prefixCompare(l, r);
}

void Evaluator::compare(uint8_t opcode) {
  if (count_ < 2) badCode();
  const Value& l = top(1);
  const Value& r = top(0);
  if (l.isUnknown() || r.isUnknown()) {
    const bool pending = outerPending_;
    outerPending_ = false;
    if (pending) outerSatisfied_ = 0;
    if ((pending && r.kind == EXK_UNDECIDED) || !(l.isNull() || r.isNull())) {
      replace(2, EXK_UNDECIDED);
    } else {
      replaceLogical(2, false);
    }
    return;
  }
  bool result;
  if (opcode == EXOP_LIKE || opcode == EXOP_CONTAINS) {
    const TerminatedText left(l), right(r);
    const bool strings = l.isString() && r.isString();
    result = strings && (opcode == EXOP_LIKE
                             ? utlWildcardMatch(left.c_str(), right.c_str(), '%', '_') != 0
                             : utlStrStr(right.c_str(), left.c_str()) != nullptr);
  } else {
    int c;
    if (r.isNumeric()) {
      c = l.kind == EXK_LOGICAL ? l.logical - (r.number != 0) : sign(numberOf(l) - r.number);
    } else if (r.kind == EXK_LOGICAL) {
      c = l.isNumeric() ? (l.number != 0) - r.logical : byteOf(l) - r.logical;
    } else if (l.isString()) {
      c = compareStrings(l, r);
    } else {
      c = l.kind < r.kind ? -1 : 1;  // a string against no string: never equal
    }
    result = exprComparisonHolds(opcode, c);
  }
  if (outerPending_) {
    outerPending_ = false;
    if (!result) outerSatisfied_ = 0;
  }
  replaceLogical(2, result);
}

void Evaluator::between() {
  if (count_ < 3) badCode();
  const Value& x = top(2);
  const Value& lo = top(1);
  const Value& hi = top(0);
  if (x.isNull() || lo.isNull() || hi.isNull()) {
    replaceLogical(3, false);
    return;
  }
  if (x.isUndecided() || lo.isUndecided() || hi.isUndecided()) {
    replace(3, EXK_UNDECIDED);
    return;
  }
  bool result;
  if (x.isString() && lo.isString() && hi.isString()) {
    result = compareStrings(x, lo) >= 0 && compareStrings(x, hi) <= 0;
  } else if (x.kind == EXK_LOGICAL) {
    result = byteOf(lo) <= x.logical && x.logical <= byteOf(hi);
  } else if (!x.isString() && !lo.isString() && !hi.isString()) {
    result = numberOf(lo) <= x.number && x.number <= numberOf(hi);
  } else {
    result = false;
  }
  replaceLogical(3, result);
}

namespace {

// The difference item - x of one list item; false when the two cannot be compared.
bool itemDifference(const Value& item, const Value& x, int* c) {
  if (item.isNumeric() && x.kind == EXK_LOGICAL) {
    *c = x.logical ? sign(1 - item.number) : (item.number == 0 ? 0 : 1);
  } else if (item.isNumeric() && x.isNumeric()) {
    *c = sign(item.number - x.number);
  } else if (item.kind == EXK_LOGICAL && !x.isString()) {
    *c = item.logical - byteOf(x);
  } else if (item.isString() && x.isString()) {
    *c = utlCompareBlankPadded(item.view(), x.view());
  } else {
    return false;
  }
  return true;
}

}  // namespace

// IN, ANY and ALL over the n items above x. A NULL, undecided or incomparable item matches
// nothing: IN and ANY pass over it, ALL fails on it.
void Evaluator::list(uint8_t opcode, uint16_t n, uint8_t comparison) {
  if (count_ < n + 1) badCode();
  const Value& x = top(n);
  if (x.isUnknown()) {
    if (x.isNull()) {
      replaceLogical(n + 1, false);
    } else {
      replace(n + 1, EXK_UNDECIDED);
    }
    return;
  }
  bool result = opcode == EXOP_ALL;
  for (int i = n - 1; i >= 0; --i) {
    const Value& item = top(i);
    int c = 0;
    const bool comparable = !item.isUnknown() && itemDifference(item, x, &c);
    if (opcode == EXOP_IN) {
      if (comparable && c == 0) {
        result = true;
        break;
      }
      continue;
    }
    // ANY and ALL compare x with the item: x > item holds when item - x < 0.
    const bool known = comparison >= EXOP_GT && comparison <= EXOP_NE;
    const bool hold = comparable && exprComparisonHolds(comparison, -c);
    if (opcode == EXOP_ANY && known && hold) {
      result = true;
      break;
    }
    if (opcode == EXOP_ALL && known && !hold) {
      result = false;
      break;
    }
  }
  replaceLogical(n + 1, result);
}

void Evaluator::logic(uint8_t opcode) {
  if (opcode == EXOP_NOT) {
    if (count_ < 1) badCode();
    if (!top().isUnknown()) replaceLogical(1, numberOf(top()) == 0);
    return;
  }
  if (count_ < 2) badCode();
  const Value& a = top(1);
  const Value& b = top(0);
  const bool decisive = opcode == EXOP_OR;  // the value that decides at once
  if (decides(a, decisive) || decides(b, decisive)) {
    replaceLogical(2, decisive);
  } else if (a.kind == EXK_UNDECIDED || b.kind == EXK_UNDECIDED) {
    replace(2, EXK_UNDECIDED);
  } else if (a.isNull() || b.isNull()) {
    replace(2, EXK_NULL);
  } else {
    replaceLogical(2, !decisive);
  }
}

// At the start of an AND's or OR's right operand (the next skip of the plan): when the left
// operand on top decides the operator, it becomes the operator's result and the right operand and
// the operator are stepped over. The place resumed at may start another right operand.
const uint8_t* Evaluator::shortCircuit(const uint8_t* code, const uint8_t* p,
                                       std::span<const ExprSkip>& skips) {
  while (!skips.empty() && code + skips.front().at == p) {
    const ExprSkip skip = skips.front();
    skips = skips.subspan(1);
    if (count_ < 1) badCode();
    const bool decisive = code[skip.resume - 1] == EXOP_OR;
    if (!decides(top(), decisive)) return p;
    replaceLogical(1, decisive);
    p = code + skip.resume;
    while (!skips.empty() && code + skips.front().at < p) skips = skips.subspan(1);
  }
  return p;
}

void Evaluator::isNull() {
  if (count_ < 1) badCode();
  const Value& v = top();
  if (v.isNull()) {
    replaceLogical(1, true);
  } else if (v.isUndecided()) {
    replace(1, EXK_UNDECIDED);
  } else if (v.isString()) {
    replaceLogical(1, std::all_of(v.text, v.text + v.length, utlIsBlank));
  } else {
    replaceLogical(1, false);
  }
}

void Evaluator::arithmetic(uint8_t opcode) {
  if (count_ < 2) badCode();
  const Value& l = top(1);
  const Value& r = top(0);
  if (l.isNull() || r.isNull()) {
    replace(2, EXK_NULL);
    return;
  }
  if (l.isUndecided() || r.isUndecided()) {
    replace(2, EXK_UNDECIDED);
    return;
  }
  const bool leftDate = l.kind == EXK_DATE, rightDate = r.kind == EXK_DATE;
  const uint8_t kind = leftDate != rightDate ? EXK_DATE : EXK_NUMBER;
  const double a = numberOf(l), b = numberOf(r);
  if (rightDate && b == kNullDate) {
    replaceNumber(2, kind, leftDate ? 0 : kNullDate);
  } else if (leftDate && a == kNullDate) {
    replaceNumber(2, kind, rightDate ? 0 : kNullDate);
  } else if ((opcode == EXOP_DIV || opcode == EXOP_MOD) && b == 0) {
    replace(2, EXK_NULL);  // division by zero is NULL, not an error
  } else {
    double value = 0;
    switch (opcode) {
      case EXOP_ADD: value = a + b; break;
      case EXOP_SUB: value = a - b; break;
      case EXOP_MUL: value = a * b; break;
      case EXOP_DIV: value = a / b; break;
      case EXOP_POWER: value = std::pow(a, b); break;
      default: value = std::fmod(a, b); break;
    }
    replaceNumber(2, kind, value);
  }
}

}  // namespace expr

bool exprComparisonHolds(uint8_t opcode, int c) {
  switch (opcode) {
    case EXOP_GT: return c > 0;
    case EXOP_GE: return c >= 0;
    case EXOP_LT: return c < 0;
    case EXOP_LE: return c <= 0;
    case EXOP_EQ: return c == 0;
    case EXOP_NE: return c != 0;
    default: return false;
  }
}
