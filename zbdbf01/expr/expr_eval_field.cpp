// Field values as the evaluator pushes them, read from the use's record buffer in place: C text
// (converted from OEM into the value area for an IBM PC table), N and F numbers, D dates, L
// logicals, and M memo texts read into the value area (at most 512 characters).
#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_evaluator.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/expr/expr_records.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace expr {

bool trueLetter(char c) {
  const char* letters = dbfLibrary().logicalLetters;  // false, true, no, yes
  return c == letters[1] || c == letters[3];
}

void Evaluator::pushField(DbfTableUse* use, uint16_t field) {
  if (!keyMode_ && use->currentRecord == kRecordBeforeFirst) {
    push(EXK_UNDECIDED);
    return;
  }
  if (!keyMode_ && use->currentRecord == kRecordBlankOuterRow) {
    push(EXK_OUTERNULL);
    return;
  }
  const DbfTable* table = use->table;
  if (field >= table->fieldCount) badCode();
  const DbfField& f = table->fields[field];
  const char* text = reinterpret_cast<const char*>(use->recordBuffer) + f.offset;
  switch (f.type) {
    case 'C': {
      Value& v = push(EXK_STRING);
      if (use->selectFlags & kUseOem) {
        char* at = reserve(v.mark, f.width + 1u);
        win::OemToAnsiBuff(text, at, f.width);
        at[f.width] = '\0';
        text = at;
      }
      const void* nul = std::memchr(text, 0, f.width);
      v.text = text;
      v.length = static_cast<uint16_t>(nul != nullptr ? static_cast<const char*>(nul) - text : f.width);
      return;
    }
    case 'D': {
      const double julian = exprDbfDateToJulian(text);
      if (julian == kNullDate && ansi_) {
        push(EXK_NULL);
      } else {
        push(EXK_DATE).number = julian;
      }
      return;
    }
    case 'L':
      if (ansi_ && (text[0] == ' ' || text[0] == '\0')) {
        push(EXK_NULL);
      } else {
        push(EXK_LOGICAL).logical = trueLetter(text[0]) ? 1 : 0;
      }
      return;
    case 'M': pushMemo(use, text); return;
    default: pushNumberField(text, f.width, f.decimals); return;  // N and F
  }
}

namespace {

uint32_t fieldPrecision(uint8_t width, uint8_t decimals) {
  return bcvMakePrecision(static_cast<uint16_t>(decimals > 0 ? width - 1 : width), static_cast<int8_t>(decimals), true);
}

[[noreturn]] void raiseConversion() {
  uint16_t id = 0;
  char detail[513] = {};
  BEUERGET(&id, detail, sizeof detail);
  utlRaiseError(kMsgDataConversion, detail);
}

// Numeric text whose point is not where the decimals begin: read through the general number
// mask, as a packed decimal of the field's precision and scale.
double convertFieldNumber(const char* text, uint8_t width, uint8_t decimals) {
  uint8_t packed[160];
  int32_t length = 0;
  exprFieldTextToPacked(text, width, decimals, packed, &length);
  double value = 0;
  if (BCVTOF64(&value, packed, length, kValueDecimal, fieldPrecision(width, decimals)) != 0) raiseConversion();
  return value;
}

// Any other text: checked character by character, then read as far as it reads, or through the
// number mask when the point is not where the decimals begin.
double otherNumber(const char* text, const char* p, const char* end, uint8_t width, uint8_t decimals,
                   bool nearest) {
  const char* point = nullptr;
  for (const char* q = p; q < end; ++q) {
    if (static_cast<unsigned char>(*q) - unsigned{'0'} <= 9 || *q == ' ' || *q == '-') continue;
    if ((*q != '.' && *q != ',') || decimals == 0 || point != nullptr) utlRaise(kMsgDecimalFormat);
    point = q;
  }
  if (decimals == 0 || (point != nullptr && end - point - 1 == decimals)) {
    return nearest ? exprTextToNearest(p, end) : exprTextToDouble(p, end);
  }
  return convertFieldNumber(text, width, decimals);
}

// The common form of a numeric field's text, read in one pass: an optional "-", digits and at most
// one point (where the decimals begin), nothing after. False for anything else.
// nearest: the nearest double (as SQL compares), else the grouped reading index keys keep.
bool plainNumber(const char* p, const char* end, uint8_t decimals, bool nearest, double* value) {
  ExprDigits d;
  d.negative = p < end && *p == '-';
  int point = -1;  // digits before the point, once it is met
  for (p += d.negative; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit <= 9) {
      d.add(digit);
    } else if (*p == '.' && point < 0 && decimals > 0) {
      point = d.digits;
    } else {
      return false;
    }
  }
  d.fraction = point < 0 ? 0 : d.digits - point;
  if (d.digits > kExprExactDigits || (decimals > 0 && (point < 0 || d.fraction != decimals))) return false;
  *value = nearest ? exprDigitsToNearest(d) : exprDigitsToDouble(d);
  return true;
}

}  // namespace

// N and F fields: blanks (or asterisks) are 0 (NULL in ANSI-null mode); digits, blanks, "-" and
// one point (in a field with decimals) are the only characters allowed (1244 otherwise).
void Evaluator::pushNumberField(const char* text, uint8_t width, uint8_t decimals) {
  const char* end = text + width;
  const char* p = text;
  while (p < end && *p == ' ') ++p;
  if (p == end || exprNumberIsAsterisks(p, static_cast<uint8_t>(end - p))) {
    if (ansi_) {
      push(EXK_NULL);
    } else {
      push(EXK_NUMBER).number = 0;
    }
    return;
  }
  double value;
  if (!plainNumber(p, end, decimals, !keyMode_, &value)) value = otherNumber(text, p, end, width, decimals, !keyMode_);
  push(EXK_NUMBER).number = value;
}

void Evaluator::pushMemo(DbfTableUse* use, const char* fieldText) {
  Value& v = push(EXK_STRING);
  char* at = reserve(v.mark, kMaxString + 1u);
  int32_t n = dbfReadMemo(use, use->table, fieldText, at, kMaxString, false);
  if (n == kMemoNull) n = 0;
  if (n == kMemoMore || n > kMaxString) n = kMaxString;
  at[n] = '\0';
  v.text = at;
  v.length = static_cast<uint16_t>(n);
  used_ = static_cast<uint16_t>(v.mark + n + 1);
}

}  // namespace expr

int exprQuickNumberField(const char* text, uint8_t width, uint8_t decimals, double* value) {
  const char* end = text + width;
  const char* p = text;
  while (p < end && *p == ' ') ++p;
  if (p == end || exprNumberIsAsterisks(p, static_cast<uint8_t>(end - p))) return 0;
  return expr::plainNumber(p, end, decimals, true, value) ? 1 : -1;
}

bool exprNumberIsAsterisks(const char* text, uint8_t width) {
  bool star = false;
  for (uint8_t i = 0; i < width; ++i) {
    if (text[i] == '*') {
      star = true;
    } else if (text[i] != ' ') {
      return false;
    }
  }
  return star;
}

void exprRightJustify(char* text, uint8_t width) {
  for (uint8_t n = 0; n < width && utlIsBlank(text[width - 1]); ++n) {
    std::memmove(text + 1, text, width - 1u);
    text[0] = ' ';
  }
}

void exprFieldTextToPacked(const char* text, uint8_t width, uint8_t decimals, void* packed, int32_t* length) {
  char justified[256];
  std::memcpy(justified, text, width);
  exprRightJustify(justified, width);
  BcvMask mask{};
  uint16_t rc = BCVMSKCP(&mask, "G[US]", kValueDecimal, expr::fieldPrecision(width, decimals), 0, 0, 0);
  if (rc == 0) rc = static_cast<uint16_t>(BCVCHRTO(packed, length, justified, width, &mask));
  if (rc != 0) expr::raiseConversion();
}
