// SQL literals of column values for generated statements, and the statement buffer they are
// written into. A literal is always written with '.' as the decimal point and never depends on
// the user's number settings: the database reads it, not the user.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "zmutl01/cursor/sql_change.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/foundation/utl_buffer.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

// A quote inside a value is doubled when written, so a value within this limit can still be
// refused by the kStatementMax check: 32767 quotes alone would need 65536 bytes.
constexpr uint32_t kCharLiteralMax = 32767;
constexpr uint32_t kHexStatementMax = 65487;
constexpr uint32_t kStatementMax = 65535;

// The bytes and length of one value of a column.
struct ValueView {
  const char* bytes;
  int32_t length;
};

// An old value is stored as a 4-byte length followed by its bytes; without one the length reads as
// null. Test the length for kSqlLengthNull before touching bytes, as sqlFormatLiteral does.
ValueView valueOf(const SqlColumn& col, uint16_t which) {
  if (which == kSqlOldValue) {
    int32_t length = kSqlLengthNull;
    if (col.oldValue != nullptr) std::memcpy(&length, col.oldValue, sizeof length);
    return {reinterpret_cast<const char*>(col.oldValue) + 4, length};
  }
  return {col.longData != nullptr ? col.longData : col.data, col.length};
}

[[noreturn]] void refuseValue(const SqlColumn& col) {
  utlRaiseError(kSqlMsgBadValue, col.name != nullptr ? col.name : "");
}

// Counts what the buffer already holds plus the n bytes to come; reaching the limit exactly is
// allowed.
void checkRoom(SqlTextBuffer* b, uint32_t n, uint32_t limit) {
  if (b->length() + n > limit) utlRaise(kSqlMsgTooLong);
}

void appendCharacter(SqlTextBuffer* b, const SqlColumn& col, ValueView v) {
  const auto n = static_cast<uint32_t>(v.length > 0 ? v.length : 0);
  if ((col.flags & kSqlColLong) != 0) {
    // The 5 covers "[b'" and "']", and each byte takes two hex digits, so an empty buffer has room
    // for 32741 bytes: 2 * 32741 + 5 = 65487.
    checkRoom(b, 2 * n + 5, kHexStatementMax);
    b->append("[b'");
    b->reserve(static_cast<uint16_t>(2 * n));
    b->position += BCVHEXIFY(b->position, v.bytes, static_cast<uint16_t>(n));
    b->append("']");
    return;
  }
  if (n > kCharLiteralMax) utlRaise(kSqlMsgTooLong);
  // Quotes are counted first so that one reservation covers the whole copy loop, which writes
  // through position unchecked. For It's, n is 4 and quotes is 1, and the literal 'It''s' takes 4
  // + 1 + 2 = 7 bytes.
  uint32_t quotes = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // A NUL would end the statement text inside the literal and cut off what follows it.
    if (v.bytes[i] == '\0') refuseValue(col);
    quotes += v.bytes[i] == '\'' ? 1 : 0;
  }
  checkRoom(b, n + quotes + 2, kStatementMax);
  b->append("'");
  b->reserve(static_cast<uint16_t>(n + quotes + 1));
  for (uint32_t i = 0; i < n; ++i) {
    *b->position++ = v.bytes[i];
    if (v.bytes[i] == '\'') *b->position++ = '\'';
  }
  b->append("'");
}

// Digits of the declared precision without leading zeros, "." at the scale; "0" when none.
std::string decimalText(const SqlColumn& col, const uint8_t* packed) {
  const PackedLayout layout = bcvPackedLayout(static_cast<uint32_t>(col.displaySize));
  std::string digits;
  bool any = false;
  for (int32_t k = 0; k < layout.digits; ++k) {
    const int d = bcvPackedDigit(packed, layout, k);
    if (d > 9) refuseValue(col);
    if (k == layout.integer) digits += '.';
    any = any || d != 0;
    // Leading zeros are dropped only before the point. With three integer and two fraction digits,
    // 007.50 becomes "7.50" and 000.05 becomes ".05"; with no fraction digits, 000 leaves the text
    // empty and "0" is returned.
    if (any || k >= layout.integer) digits += static_cast<char>('0' + d);
  }
  // The low half of the last byte holds the sign; a value below 0x0A there is a digit, so the
  // bytes are no packed number.
  if ((packed[layout.bytes - 1] & 0x0F) < 0x0A) refuseValue(col);
  if (digits.empty()) return "0";
  // A zero with a negative sign is written without the minus.
  return (any && bcvPackedNegative(packed, layout) ? "-" : "") + digits;
}

// The shorter of the fixed and the exponent form with `significant` digits, trailing zeros
// dropped (the fixed form on a tie).
std::string floatText(const SqlColumn& col, double value, int significant) {
  if (!std::isfinite(value)) refuseValue(col);
  char sci[48];
  const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, significant - 1);
  const std::string s(sci, r.ptr);
  const size_t e = s.find('e');
  const bool negative = s[0] == '-';
  std::string mantissa;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (s[i] != '.') mantissa += s[i];
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
  const int exponent = std::stoi(s.substr(e + 1));
  const std::string sign = negative ? "-" : "";
  std::string expForm = sign + mantissa.substr(0, 1);
  if (mantissa.size() > 1) expForm += "." + mantissa.substr(1);
  expForm += "E" + std::to_string(exponent);
  std::string fixed;
  // Example: 0.00125 has mantissa "125" and exponent -3, giving "0.00125" and "1.25E-3", a tie
  // that the fixed form wins. 1500000 has mantissa "15" and exponent 6, and "1.5E6" wins as the
  // shorter.
  if (exponent < 0) {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
  } else if (static_cast<size_t>(exponent) + 1 >= mantissa.size()) {
    fixed = mantissa + std::string(static_cast<size_t>(exponent) + 1 - mantissa.size(), '0');
  } else {
    fixed = mantissa.substr(0, static_cast<size_t>(exponent) + 1) + "." +
            mantissa.substr(static_cast<size_t>(exponent) + 1);
  }
  // Negative zero loses its sign here and comes out as "0".
  if (mantissa == "0") fixed = "0";
  fixed = (mantissa == "0" ? "" : sign) + fixed;
  return fixed.size() <= expForm.size() ? fixed : expForm;
}

// A date-time value goes between quotes unescaped, so it must have exactly the form
// "YYYY-MM-DD HH:MM:SS.ffffff": digits and the separators in their places, nothing else.
std::string dateTimeText(const SqlColumn& col, const char* bytes) {
  static constexpr char kForm[] = "9999-99-99 99:99:99.999999";
  static_assert(sizeof kForm - 1 == kDateTimeTextLength);
  for (int i = 0; i < kDateTimeTextLength; ++i) {
    const char c = bytes[i];
    const bool fits = kForm[i] == '9' ? c >= '0' && c <= '9' : c == kForm[i];
    if (!fits) refuseValue(col);
  }
  return std::string(bytes, kDateTimeTextLength);
}

bool logicalShort(const SqlColumn& col, const CmgConnection* conn) {
  const bool dialect = conn->dialect == kDialectNetWareSql || conn->dialect == kDialectBtrieve ||
                       conn->dialect == kDialectProgress;
  return dialect && (col.nativeType == 110 || col.nativeType == 1003);
}

std::string fixedText(const SqlColumn& col, const CmgConnection* conn, const char* bytes) {
  switch (col.type) {
    case kValueDecimal: return decimalText(col, reinterpret_cast<const uint8_t*>(bytes));
    case kValueLong: {
      int32_t v = 0;
      std::memcpy(&v, bytes, sizeof v);
      return std::to_string(v);
    }
    case kValueShort: {
      int16_t v = 0;
      std::memcpy(&v, bytes, sizeof v);
      // Any non-zero value counts as true, so -1 also gives [l'1'].
      if (logicalShort(col, conn)) return v != 0 ? "[l'1']" : "[l'0']";
      return std::to_string(v);
    }
    case kValueSingle: {
      float v = 0;
      std::memcpy(&v, bytes, sizeof v);
      // The value is widened to double first; eight digits hide the widening noise, so a single
      // 0.1 is written as "0.1".
      return floatText(col, v, 8);
    }
    case kValueDouble: {
      double v = 0;
      std::memcpy(&v, bytes, sizeof v);
      return floatText(col, v, 16);
    }
    case kValueDateTime:
      // Native type 111 gives the prefix "d", 112 gives "t", and any other gives "dt"; the quoted
      // text has the full date and time form in all three cases.
      return std::string("[") + (col.nativeType != 112 ? "d" : "") + (col.nativeType != 111 ? "t" : "") + "'" +
             dateTimeText(col, bytes) + "']";
    default: refuseValue(col);
  }
}

}  // namespace

// One byte more than asked is reserved for the NUL that text() writes. The buffer may move, so
// pointers taken into it earlier must not be used afterwards.
void SqlTextBuffer::reserve(uint16_t n) {
  if (utlBufReserve(pool, &start, &position, &capacity, static_cast<uint16_t>(n + 1)) == 0)
    utlRaise(kSqlMsgNoMemory2);
}

void SqlTextBuffer::append(const char* text, uint32_t n) {
  // reserve adds 1 in 16 bits: 0xFFFE becomes 0xFFFF, but 0xFFFF would wrap to 0.
  if (n > 0xFFFE) utlRaise(kSqlMsgNoMemory2);
  reserve(static_cast<uint16_t>(n));
  std::memcpy(position, text, n);
  position += n;
}

void SqlTextBuffer::append(const char* text) { append(text, static_cast<uint32_t>(std::strlen(text))); }

// The NUL is written without moving position, so appending can go on afterwards and overwrites it.
const char* SqlTextBuffer::text() {
  reserve(0);
  *position = '\0';
  return start;
}

void SqlTextBuffer::release() {
  if (start != nullptr) MEMFREE(pool, start);
  start = position = nullptr;
  capacity = 0;
}

void sqlFormatLiteral(MemPool, SqlTextBuffer* buffer, SqlColumn* column, CmgConnection* conn,
                      uint16_t which) {
  const ValueView v = valueOf(*column, which);
  if (v.length == kSqlLengthNull) {
    buffer->append("NULL");
    return;
  }
  if (column->type == kValueChar || column->type == kValueChar2) {
    appendCharacter(buffer, *column, v);
    return;
  }
  // The text is built completely before the buffer is touched, so a refused value leaves no
  // partial literal behind.
  const std::string text = fixedText(*column, conn, v.bytes);
  checkRoom(buffer, static_cast<uint32_t>(text.size()), kStatementMax);
  buffer->append(text.c_str(), static_cast<uint32_t>(text.size()));
}

// Keeps only the last part of a dotted name: dbo.orders gives orders, while a dot between name
// quotes does not split. A nameQuote of NUL or blank means no quoting, so every dot splits.
// Returns the position of the closing NUL, where a caller can continue writing.
char* sqlAppendIdentifier(char* out, const char* name, char nameQuote) {
  char* start = out;
  char* at = out;
  bool quoted = false;
  for (const char* p = name; *p != '\0'; ++p) {
    if (nameQuote != '\0' && nameQuote != ' ' && *p == nameQuote) quoted = !quoted;
    if (*p == '.' && !quoted) {
      // Earlier parts are written to out and then overwritten, so out must hold the longest part
      // and its NUL, not just the last one.
      at = start;
      continue;
    }
    *at++ = *p;
  }
  *at = '\0';
  return at;
}
