// The exported conversions between the fixed-size value forms. Every overflow is stored as the
// calling task's last error before its id is returned. NaN, infinities and numbers beyond a
// target's range are overflows, never undefined conversions.
#include <cmath>
#include <cstring>

#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/foundation/beu_slots.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

// Returned for a text source, which these functions do not convert. No error is stored with it,
// unlike the ids that come from fail().
constexpr uint16_t kResultText = 3;

// What reading a source value gave.
enum class Got { kValue, kText, kNone, kOverflow };

// Copying the bytes allows a value at any address, aligned or not, and of any declared type;
// store() does the same for outputs.
template <class T>
T load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Hands the id back so that a caller can store the error and return in one statement.
uint16_t fail(uint16_t id) {
  beuSetError(id, nullptr);
  return id;
}

// The value of a whole-number source (kValueLong or kValueShort).
int64_t loadWhole(const void* value, uint16_t type) {
  // Any type but kValueLong is read as two bytes, so the caller must have sorted out the other
  // types first.
  return type == kValueLong ? int64_t{load<int32_t>(value)} : int64_t{load<int16_t>(value)};
}

// The value of a floating source (kValueSingle or kValueDouble).
double loadFloating(const void* value, uint16_t type) {
  // Likewise, any type but kValueSingle is read as a double.
  return type == kValueSingle ? double{load<float>(value)} : load<double>(value);
}

// Tested before the fraction is dropped, so 2147483647.5 is out of range although its whole part
// would fit.
bool inLongRange(double d) { return d >= -2147483648.0 && d <= 2147483647.0; }  // false for NaN

// The integer digits of a packed decimal, fraction dropped; -2147483648 fits.
Got packedToLong(const uint8_t* packed, uint32_t precisionArg, int64_t& out) {
  const PackedLayout l = bcvPackedLayout(precisionArg);
  const bool negative = bcvPackedNegative(packed, l);
  int64_t magnitude = 0;
  for (int32_t k = 0; k < l.integer; ++k) {
    magnitude = magnitude * 10 + bcvPackedDigit(packed, l, k);
    // Stopping inside the loop keeps the magnitude small enough that the next step cannot overflow
    // 64 bits, however many digits follow.
    if (magnitude > 2147483648LL) return Got::kOverflow;
  }
  // The loop lets 2147483648 through for the negative case alone; as a positive number it is one
  // too many.
  if (magnitude == 2147483648LL && !negative) return Got::kOverflow;
  out = negative ? -magnitude : magnitude;
  return Got::kValue;
}

// Sets out only together with kValue. The result always fits 32 bits, which BCVTOS32 relies on for
// its cast.
Got sourceToLong(const void* value, uint16_t type, uint32_t precisionArg, int64_t& out) {
  switch (type) {
    case kValueChar:
    case kValueChar2:
      return Got::kText;
    case kValueDecimal:
      return packedToLong(static_cast<const uint8_t*>(value), precisionArg, out);
    case kValueLong:
    case kValueShort:
      out = loadWhole(value, type);
      return Got::kValue;
    case kValueSingle:
    case kValueDouble: {
      const double d = loadFloating(value, type);
      if (!inLongRange(d)) return Got::kOverflow;
      // Drops the fraction toward zero: -2.9 gives -2.
      out = static_cast<int64_t>(std::trunc(d));
      return Got::kValue;
    }
    case kValueDateTime: {
      int32_t day = 0;
      bcvDateToLong(&day, static_cast<const char*>(value), precisionArg, 0);
      out = day;
      return Got::kValue;
    }
    // An unknown type is no error: resultOf turns kNone into 0 and the output stays untouched.
    default:
      return Got::kNone;
  }
}

// Digits accumulated exactly in groups of four, then scaled by 0.0001 per four fraction digits and
// 0.1, 0.01 or 0.001 for the rest.
double packedToDouble(const uint8_t* packed, uint32_t precisionArg) {
  static constexpr double kGroupScale[4] = {1.0, 10.0, 100.0, 1000.0};
  static constexpr double kFractionScale[4] = {1.0, 0.1, 0.01, 0.001};
  const PackedLayout l = bcvPackedLayout(precisionArg);
  double result = 0;
  // The last group may be short and then scales by its own digit count. 123456 with two fraction
  // digits gives 1234, then 1234 * 100 + 56 = 123456, and the scaling below makes it 1234.56.
  for (int32_t k = 0; k < l.digits; k += 4) {
    const int32_t n = l.digits - k < 4 ? l.digits - k : 4;
    int32_t group = 0;
    for (int32_t i = 0; i < n; ++i) group = group * 10 + bcvPackedDigit(packed, l, k + i);
    result = result * (n == 4 ? 10000.0 : kGroupScale[n]) + group;
  }
  // Five fraction digits, for example, take one step of 0.0001 here and 0.1 from the table.
  for (int32_t f = l.fraction; f >= 4; f -= 4) result *= 0.0001;
  result *= kFractionScale[l.fraction % 4];
  return bcvPackedNegative(packed, l) ? -result : result;
}

// Never gives kOverflow, which is why BCVTOF64 can pass 0 as its overflow id.
Got sourceToDouble(const void* value, uint16_t type, uint32_t precisionArg, double& out) {
  switch (type) {
    case kValueChar:
    case kValueChar2:
      return Got::kText;
    case kValueDecimal:
      out = packedToDouble(static_cast<const uint8_t*>(value), precisionArg);
      return Got::kValue;
    case kValueLong:
    case kValueShort:
      out = static_cast<double>(loadWhole(value, type));
      return Got::kValue;
    case kValueSingle:
    case kValueDouble:
      out = loadFloating(value, type);
      return Got::kValue;
    case kValueDateTime:
      bcvDateToDouble(&out, static_cast<const char*>(value), precisionArg, 0);
      return Got::kValue;
    default:
      return Got::kNone;
  }
}

// Packed into packed: integer digits aligned at the point, fraction digits truncated.
uint16_t packedToPacked(uint8_t* out, const PackedLayout& l, const uint8_t* src, uint32_t sourcePrecision) {
  const PackedLayout s = bcvPackedLayout(sourcePrecision);
  for (int32_t j = 0; j < s.integer; ++j) {
    const int digit = bcvPackedDigit(src, s, j);
    // Counts from the decimal point leftward. With five integer digits going into three, the first
    // two land at -2 and -1: 00123 fits because they are zero, 12345 overflows.
    const int32_t pos = l.integer - (s.integer - j);
    if (pos < 0) {
      if (digit != 0) return fail(kMsgDecimalOverflow);
      continue;
    }
    bcvSetPackedDigit(out, l, pos, digit);
  }
  // Output positions beyond the source's fraction keep the zeros BCVTODEC put there. Surplus
  // source digits are cut, not rounded: 1.29 with one fraction digit becomes 1.2.
  for (int32_t f = 0; f < l.fraction && f < s.fraction; ++f) {
    bcvSetPackedDigit(out, l, l.integer + f, bcvPackedDigit(src, s, s.integer + f));
  }
  // The low half of the last byte is the sign and is taken over as it stands; the high half holds
  // a digit already written and must survive.
  out[l.bytes - 1] = static_cast<uint8_t>((out[l.bytes - 1] & 0xF0) | (src[s.bytes - 1] & 0x0F));
  return 0;
}

// A digit string rounded at the output's scale into its positions. A negative value keeps its
// sign nibble also when it rounds to zero (as reading "-0.001" does); having no digits left, it
// never fails for want of a position for the sign.
uint16_t digitsToPacked(uint8_t* out, const PackedLayout& l, DigitString& d, bool signNeedsPosition) {
  // Taken before rounding, which can remove every digit and with them the evidence that the value
  // was negative.
  const bool negativeValue = d.negative && d.count > 0;
  bcvRoundDigitString(d, d.point + l.fraction);
  const bool negative = d.negative && d.count > 0;
  // Counted after rounding, since a carry can add an integer digit, as when 9.99 becomes 10.0. A
  // point at or before the first digit means there are none.
  const int32_t integerDigits = d.count > 0 && d.point > 0 ? d.point : 0;
  // When the sign needs a position, a negative value must leave one integer position free: with
  // three of them -12 fits and -123 fails, while 123 fits.
  if (integerDigits > l.integer || (negative && signNeedsPosition && integerDigits == l.integer)) {
    return fail(kMsgDecimalOverflow);
  }
  for (int i = 0; i < d.count; ++i) {
    // With five integer positions, 123.4 has its point at 3 and starts at position 2; 0.05 has its
    // point at -1 and starts at 6, the hundredths.
    const int32_t pos = l.integer - d.point + i;
    if (pos >= 0 && pos < l.digits) bcvSetPackedDigit(out, l, pos, d.digits[i] - '0');
  }
  bcvSetPackedSign(out, l, negativeValue);
  return 0;
}

// The storable range of a day number; beyond it (or not a number) the conversion overflows.
uint16_t writeDayNumber(void* output, int64_t day) {
  if (day > kJulianDayMax || day < INT32_MIN) return fail(kMsgLongOverflow);
  bcvLongToDate(static_cast<char*>(output), static_cast<int32_t>(day), 0);
  return 0;
}

// Reports the same overflow id as writeDayNumber, so day numbers with and without a fraction fail
// alike.
uint16_t writeDayWithFraction(void* output, double number) {
  if (!bcvDoubleToDate(static_cast<char*>(output), number, 0)) return fail(kMsgLongOverflow);
  return 0;
}

// A date-time copied as it stands up to its terminator, completed from the empty value so that
// the output is always 26 characters and a terminator.
void copyDateText(void* output, const char* text) {
  char* out = static_cast<char*>(output);
  // A text of 10 characters keeps those, takes positions 10 to 25 from the empty value, and
  // position 26 receives its terminator. The output must therefore have room for 27 bytes.
  int i = 0;
  for (; i < kDateTimeTextLength && text[i] != '\0'; ++i) out[i] = text[i];
  for (; i <= kDateTimeTextLength; ++i) out[i] = kEmptyDateTimeText[i];
}

// Only kOverflow touches the task's last error. A value and an unknown type both return 0.
uint16_t resultOf(Got got, uint16_t overflowId) {
  switch (got) {
    case Got::kText:
      return kResultText;
    case Got::kOverflow:
      return fail(overflowId);
    default:
      return 0;
  }
}

}  // namespace

ZB_EXPORT uint16_t BCVTODEC(void* output, uint32_t outputPrecision, const void* value, int32_t,
                            uint16_t sourceType, uint32_t sourcePrecision) noexcept {
  const PackedLayout l = bcvPackedLayout(outputPrecision);
  uint8_t* out = static_cast<uint8_t*>(output);
  // Clearing comes first because the writers below set only the positions they have digits for. An
  // overflow is found before any digit is written, so it leaves the output all zero. The source
  // must not share memory with the output, or it would be wiped here.
  std::memset(out, 0, static_cast<size_t>(l.bytes));
  const bool signFlag = bcvSignNeedsPosition(outputPrecision);
  DigitString d;
  switch (sourceType) {
    case kValueChar:
    case kValueChar2:
      return kResultText;
    case kValueDecimal:
      return packedToPacked(out, l, static_cast<const uint8_t*>(value), sourcePrecision);
    case kValueLong:
    case kValueShort: {
      bcvDigitsOfLong(loadWhole(value, sourceType), &d);
      return digitsToPacked(out, l, d, signFlag);
    }
    case kValueSingle:
    case kValueDouble:
    case kValueDateTime: {
      double v = 0;
      // The result needs no test: these three types always give a value.
      sourceToDouble(value, sourceType, sourcePrecision, v);
      // Asking for more digits than the type carries would bring out its binary remainder: the
      // single nearest 0.1 is about 0.1000000015, which at 8 digits is 0.1 again.
      const int32_t limit = sourceType == kValueSingle ? 8 : 16;
      if (!bcvDigitsOfDouble(v, l.digits < limit ? l.digits : limit, &d)) return fail(kMsgDecimalOverflow);
      return digitsToPacked(out, l, d, signFlag);
    }
    default:
      return 0;
  }
}

ZB_EXPORT uint16_t BCVTOS32(void* output, const void* value, int32_t, uint16_t sourceType,
                            uint32_t sourcePrecision) noexcept {
  int64_t v = 0;
  const Got got = sourceToLong(value, sourceType, sourcePrecision, v);
  // Output is written only for a value; on text, overflow or an unknown type it keeps what it
  // held.
  if (got == Got::kValue) store(output, static_cast<int32_t>(v));
  return resultOf(got, kMsgLongOverflow);
}

ZB_EXPORT uint16_t BCVTOS16(void* output, const void* value, int32_t, uint16_t sourceType,
                            uint32_t sourcePrecision) noexcept {
  int64_t v = 0;
  Got got = sourceToLong(value, sourceType, sourcePrecision, v);
  // Narrows the 32-bit result, so 40000 overflows here. A source already beyond 32 bits arrives as
  // kOverflow and gets the same short id.
  if (got == Got::kValue && (v < -32768 || v > 32767)) got = Got::kOverflow;
  if (got == Got::kValue) store(output, static_cast<int16_t>(v));
  return resultOf(got, kMsgShortOverflow);
}

ZB_EXPORT uint16_t BCVTOF64(void* output, const void* value, int32_t, uint16_t sourceType,
                            uint32_t sourcePrecision) noexcept {
  double v = 0;
  const Got got = sourceToDouble(value, sourceType, sourcePrecision, v);
  if (got == Got::kValue) store(output, v);
  return resultOf(got, 0);
}

ZB_EXPORT uint16_t BCVTOF32(void* output, const void* value, int32_t, uint16_t sourceType,
                            uint32_t sourcePrecision) noexcept {
  double v = 0;
  const Got got = sourceToDouble(value, sourceType, sourcePrecision, v);
  // Leaves before the range test, which would otherwise judge the initial 0.
  if (got != Got::kValue) return resultOf(got, 0);
  const double magnitude = std::fabs(v);
  // The limits are the largest and the smallest normal single. A nonzero number below the
  // smallest, such as 1e-40, is refused rather than stored with lost precision or as zero; zero
  // itself passes.
  if (magnitude > 3.402823466e38 || (v != 0 && magnitude < 1.175494351e-38)) return fail(kMsgSingleOverflow);
  store(output, static_cast<float>(v));
  return 0;
}

// Decimals and floating values go through a double so that a fraction of a day is kept; whole
// numbers go straight in as day numbers. An unknown type returns 0 and leaves the output
// untouched.
ZB_EXPORT uint16_t BCVTODAT(void* output, const void* value, int32_t, uint16_t sourceType,
                            uint32_t sourcePrecision) noexcept {
  switch (sourceType) {
    case kValueChar:
    case kValueChar2:
      return kResultText;
    case kValueDecimal:
    case kValueSingle:
    case kValueDouble: {
      double v = 0;
      sourceToDouble(value, sourceType, sourcePrecision, v);
      return writeDayWithFraction(output, v);
    }
    case kValueLong:
    case kValueShort:
      return writeDayNumber(output, loadWhole(value, sourceType));
    case kValueDateTime:
      copyDateText(output, static_cast<const char*>(value));
      return 0;
    default:
      return 0;
  }
}

// Gives the bytes a value of the type takes, or 0 for an unknown type. The terminator counts only
// for text and date-times, which need 26 or 27 bytes; precision matters only to text and decimals.
ZB_EXPORT int32_t BCVMAXLEN(uint16_t type, uint32_t precision, uint16_t withTerminator) noexcept {
  const int32_t terminator = withTerminator != 0 ? 1 : 0;
  switch (type) {
    case kValueChar:
    case kValueChar2:
      return int32_t{bcvPrecisionOf(precision)} + terminator;
    case kValueDecimal:
      return bcvPackedLayout(precision).bytes;
    case kValueLong:
    case kValueSingle:
      return 4;
    case kValueShort:
      return 2;
    case kValueDouble:
      return 8;
    case kValueDateTime:
      return kDateTimeTextLength + terminator;
    default:
      return 0;
  }
}
