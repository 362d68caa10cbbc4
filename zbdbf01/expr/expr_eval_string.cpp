// String and date functions of the evaluator. Functions that take part of a string (trims, LEFT,
// RIGHT, SUBSTR, IIF) keep referring to the characters where they are; the others build their
// result in a bounded scratch buffer and copy it into the value area. No result passes 512
// characters (3945).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_evaluator.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/expr/expr_records.h"
#include "zmutl01/foundation/utl_error.h"

namespace expr {

namespace {

// A numeric argument as an integer, kept within a range where every comparison is exact.
long truncated(const Value& v) {
  const double n = v.isNumeric() ? v.number : v.kind == EXK_LOGICAL ? v.logical : 0;
  if (!(n > -1e9)) return -1000000000;
  if (n > 1e9) return 1000000000;
  return static_cast<long>(n);
}

}  // namespace

// When the result keeps referring to bytes in the area, the area stays in use up to their end.
void Evaluator::keepText(Value& v) {
  if (v.isString() && v.text >= area_ && v.text <= area_ + kExprValueArea) {
    const size_t end = static_cast<size_t>(v.text - area_) + v.length + 1;
    if (end > used_) used_ = static_cast<uint16_t>(std::min<size_t>(end, kExprValueArea));
  }
}

// NULL when any of the top n is NULL, else undecided when any is undecided; false when all known.
bool Evaluator::passUnknown(int n) {
  if (count_ < n) badCode();
  bool null = false, undecided = false;
  for (int i = 0; i < n; ++i) {
    null = null || top(i).isNull();
    undecided = undecided || top(i).isUndecided();
  }
  if (!null && !undecided) return false;
  replace(n, null ? EXK_NULL : EXK_UNDECIDED);
  return true;
}

void Evaluator::trim(uint8_t opcode) {
  if (passUnknown(1)) return;
  Value& v = top();
  if (!v.isString()) return;
  if (opcode == EXOP_RTRIM) {
    while (v.length > 0 && v.text[v.length - 1] == ' ') --v.length;
  } else {
    while (v.length > 0 && v.text[0] == ' ') {
      ++v.text;
      --v.length;
    }
  }
}

void Evaluator::changeCase(uint8_t opcode) {
  if (passUnknown(1) || !top().isString()) return;
  char scratch[kMaxString + 1];
  const Value& v = top();
  std::memcpy(scratch, v.text, v.length);
  const DbfTableUse* key = context_.keyUse;
  const bool ansiCase = ansi_ || (keyMode_ && key != nullptr && key->selectFlags == 0 && key->stateFlags == 0);
  if (ansiCase) {
    if (opcode == EXOP_UPPER) {
      win::AnsiUpperBuff(scratch, v.length);
    } else {
      win::AnsiLowerBuff(scratch, v.length);
    }
  } else {
    for (uint16_t i = 0; i < v.length; ++i) {
      char& c = scratch[i];
      if (opcode == EXOP_UPPER && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (opcode == EXOP_LOWER && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  replaceString(1, scratch, v.length);
}

void Evaluator::leftRight(uint8_t opcode) {
  if (passUnknown(2)) return;
  const Value s = top(1);
  const long n = truncated(top(0));
  long keep = s.length;
  if (n >= 0 && n < s.length) keep = n;
  Value& v = replace(2, EXK_STRING);
  v.text = opcode == EXOP_LEFT ? s.text : s.text + (s.length - keep);
  v.length = static_cast<uint16_t>(keep);
  if (!s.isString()) v.length = 0;
  keepText(v);
}

void Evaluator::substring(uint8_t count) {
  if (count != 2 && count != 3) badCode();
  if (passUnknown(count)) return;
  const Value s = top(count - 1);
  const long position = truncated(top(count - 2)) - 1;
  long length = 0;
  if (s.isString() && position >= 0 && position < s.length) {
    length = s.length - position;
    const long most = count == 3 ? truncated(top(0)) : -1;
    if (most >= 0 && most < length) length = most;
  }
  Value& v = replace(count, EXK_STRING);
  v.text = s.text + (length > 0 ? position : 0);
  v.length = static_cast<uint16_t>(length);
  keepText(v);
}

void Evaluator::space() {
  if (passUnknown(1)) return;
  const long n = truncated(top());
  if (n < 0 || n > kMaxString) utlRaise(kMsgStringTooLong);
  char blanks[kMaxString];
  std::memset(blanks, ' ', static_cast<size_t>(n));
  replaceString(1, blanks, static_cast<size_t>(n));
}

void Evaluator::concat(uint8_t opcode) {
  if (count_ < 2) badCode();
  const Value& l = top(1);
  const Value& r = top(0);
  if (l.kind == EXK_UNDECIDED || r.kind == EXK_UNDECIDED) {
    replace(2, EXK_UNDECIDED);
    return;
  }
  if (l.isNull() && r.isNull()) {
    replace(2, EXK_NULL);
    return;
  }
  const size_t left = l.isString() ? l.length : 0;
  const size_t right = r.isString() ? r.length : 0;
  if (left + right > kMaxString) utlRaise(kMsgStringTooLong);
  char scratch[kMaxString];
  size_t kept = left;
  if (opcode == EXOP_CONCATTRIM) {
    while (kept > 0 && l.text[kept - 1] == ' ') --kept;
  }
  if (kept > 0) std::memcpy(scratch, l.text, kept);
  if (right > 0) std::memcpy(scratch + kept, r.text, right);
  std::memset(scratch + kept + right, ' ', left - kept);
  replaceString(2, scratch, left + right);
}

namespace {

// The decimal digits of |x| rounded to decimals fraction digits: the integer digits without
// leading zeros, then the fraction digits; *point is the number of integer digits. The value
// rounded is the shortest decimal that reads back as x, half away from zero (2.25 to one decimal
// is 2.3, although the double nearest 2.25 lies exactly on the half).
size_t fixedDigits(double x, int decimals, char* digits, size_t size, int* point) {
  char text[400 + kMaxString];
  const auto [end, error] = std::to_chars(text + 1, text + sizeof text, std::fabs(x), std::chars_format::fixed);
  if (error != std::errc()) utlRaise(kMsgFloatingPoint);
  text[0] = '0';  // room for a carry into a new leading digit
  char* dot = std::find(text, end, '.');
  char* last = end;
  if (dot == end) {  // a whole number: the point goes after it
    *last++ = '.';
  }
  char* afterPoint = dot + 1;
  // Pad or cut the fraction to decimals digits, rounding on the first digit cut.
  const long have = last - afterPoint;
  if (have > decimals) {
    const bool up = afterPoint[decimals] >= '5';
    last = afterPoint + decimals;
    for (char* p = last - 1; up && p >= text; --p) {
      if (*p == '.') continue;
      if (*p != '9') {
        ++*p;
        break;
      }
      *p = '0';
    }
  } else {
    std::fill(last, last + (decimals - have), '0');
    last += decimals - have;
  }
  const char* first = text;
  while (first < dot && *first == '0') ++first;
  *point = static_cast<int>(dot - first);
  size_t n = 0;
  for (const char* p = first; p < last && n < size; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  return n;
}

}  // namespace

// STR(x [, width [, decimals]]): right-justified in width, asterisks when the integer part does
// not fit. The width is bounded by the string limit (3945).
void Evaluator::str(uint8_t count) {
  if (count < 1 || count > 3) badCode();
  if (passUnknown(count)) return;
  const double x = numberOfTop(count - 1);
  const long width = count >= 2 ? truncated(top(count - 2)) : 10;
  const long decimals = count == 3 ? truncated(top(0)) : 0;
  if (width > kMaxString) utlRaise(kMsgStringTooLong);
  if (decimals < 0 || decimals >= width) utlRaise(kMsgInvalidScale);
  if (!std::isfinite(x)) utlRaise(kMsgFloatingPoint);
  char digits[400 + kMaxString];
  int point = 0;
  const size_t n = fixedDigits(x, static_cast<int>(decimals), digits, sizeof digits, &point);
  const bool negative = std::signbit(x) && std::any_of(digits, digits + n, [](char c) { return c != '0'; });
  char out[kMaxString];
  long needed = (negative ? 1 : 0) + point;
  if (needed > width) {
    std::memset(out, '*', static_cast<size_t>(width));
    replaceString(count, out, static_cast<size_t>(width));
    return;
  }
  if (decimals > 0 && needed + 1 < width) needed += decimals + 1;
  if (needed == 0) needed = 1;
  long at = 0;
  while (at < width - needed) out[at++] = ' ';
  if (negative) out[at++] = '-';
  size_t next = 0;
  for (int i = 0; i < point && at < width; ++i) out[at++] = digits[next++];
  if (width - at > 1 && decimals > 0) {
    out[at++] = '.';
    while (at < width && next < n) out[at++] = digits[next++];
  }
  while (at < width) out[at++] = '0';
  replaceString(count, out, static_cast<size_t>(width));
}

void Evaluator::iif() {
  if (count_ < 3) badCode();
  const Value& c = top(2);
  if (c.isUnknown()) {
    replace(3, c.isNull() ? EXK_NULL : EXK_UNDECIDED);
    return;
  }
  const bool first = c.kind == EXK_LOGICAL ? c.logical != 0 : c.number != 0;
  const Value chosen = first ? top(1) : top(0);
  const uint16_t mark = replace(3, chosen.kind).mark;
  Value& v = top();
  v = chosen;
  v.mark = mark;
  keepText(v);
}

void Evaluator::datePart(uint8_t opcode) {
  if (passUnknown(1)) return;
  uint16_t year, month, day;
  exprJulianToYmd(numberOfTop(0), &year, &month, &day);
  replaceNumber(1, EXK_NUMBER, opcode == EXOP_MONTH ? month : opcode == EXOP_DAY ? day : year);
}

void Evaluator::dtos() {
  if (passUnknown(1)) return;
  const double julian = numberOfTop(0);
  char text[9] = "        ";
  if (julian != kNullDate) {
    uint16_t year, month, day;
    exprJulianToYmd(julian, &year, &month, &day);
    const unsigned parts[3] = {year % 10000u, month, day};
    const int widths[3] = {4, 2, 2};
    for (int i = 0, at = 0; i < 3; at += widths[i++]) {
      unsigned value = parts[i];
      for (int k = widths[i] - 1; k >= 0; --k, value /= 10) text[at + k] = static_cast<char>('0' + value % 10);
    }
  }
  replaceString(1, text, 8);
}

namespace {

// A format or order argument as a 16-bit code (negative counts as 0).
uint16_t codeOf(long n) { return static_cast<uint16_t>(std::clamp<long>(n, 0, 0xFFFF)); }

}  // namespace

void Evaluator::dtoc(uint8_t count) {
  if (count < 1 || count > 3) badCode();
  if (passUnknown(count)) return;
  const uint16_t format = count >= 2 ? codeOf(truncated(top(count - 2))) : 0;
  const char separator = count == 3 ? (top(0).isString() && top(0).length > 0 ? top(0).text[0] : '\0') : '/';
  char text[16];
  exprJulianToDateText(numberOfTop(count - 1), format, separator, text);
  replaceString(count, text, std::strlen(text));
}

// CTOD never fails: a text that is no date gives the null date (NULL in ANSI-null mode).
void Evaluator::ctod(uint8_t count) {
  if (count < 1 || count > 3) badCode();
  if (passUnknown(count)) return;
  const TerminatedText text(top(count - 1));
  const uint16_t order = count >= 2 ? codeOf(truncated(top(count - 2))) : 0;
  const char separator = count == 3 ? (top(0).isString() && top(0).length > 0 ? top(0).text[0] : '\0') : '/';
  double julian = kNullDate;
  if (utlCatch([&] { julian = exprDateTextToJulian(text.c_str(), order, separator); })) {
    utlClearPendingError();
    julian = kNullDate;
  }
  if (julian == kNullDate && ansi_) {
    replace(count, EXK_NULL);
  } else {
    replaceNumber(count, EXK_DATE, julian);
  }
}

}  // namespace expr
