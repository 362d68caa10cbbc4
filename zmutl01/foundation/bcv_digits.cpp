// Digit strings: exact digits of integers and packed decimals, correctly rounded digits of
// doubles, and half-up rounding at a digit position.
#include "zmutl01/foundation/bcv_digits.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "zmutl01/include/zb_bcv.h"

namespace {

void dropTrailingZeros(DigitString& d) {
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
  // Zero has a single form, no digits and point 0, whatever point the caller had set.
  if (d.count == 0) d.point = 0;
}

}  // namespace

PackedLayout bcvPackedLayout(uint32_t precisionArg) {
  const int32_t p = bcvPrecisionOf(precisionArg);
  const int32_t s = bcvScaleOf(precisionArg);
  PackedLayout l;
  // A negative scale adds digits to the left and a scale above the precision widens the whole:
  // precision 5 with scale -2 gives 7 digits, precision 3 with scale 5 gives 5, all of them
  // fraction.
  l.digits = s < 0 ? p - s : (s > p ? s : p);
  l.fraction = s > 0 ? s : 0;
  l.integer = l.digits - l.fraction;
  l.bytes = l.digits / 2 + 1;
  return l;
}

void bcvRoundDigitString(DigitString& d, int keep) {
  if (keep >= d.count) return;
  if (keep < 0) {
    d.count = 0;
    d.point = 0;
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    // The carry ran through every kept digit, or none was kept: 0.996 at keep 2 becomes 0.1 x
    // 10^1.
    if (i < 0) {
      d.digits[0] = '1';
      d.count = 1;
      d.point += 1;
      return;
    }
    d.digits[i] = static_cast<char>(d.digits[i] + 1);
  }
  dropTrailingZeros(d);
}

bool bcvDigitsOfDouble(double value, int maxDigits, DigitString* out) {
  if (!std::isfinite(value)) return false;
  *out = DigitString{};
  out->negative = value < 0;
  if (value == 0) return true;
  if (maxDigits < 1) maxDigits = 1;
  if (maxDigits > 17) maxDigits = 17;
  // One digit more than asked, correctly rounded. When that digit is a 5 it may stand for a tail
  // below or above one half, so the exact expansion (at most 767 significant digits) decides.
  char text[840];
  auto r = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, maxDigits);
  const char* e = std::find(text, r.ptr, 'e');
  // For 0.15 and one digit the short form is 1.5e-01, but the double lies just below, so the long
  // form starts 1.4999 and rounds down to 1.
  if (e[-1] == '5') {
    r = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 800);
    e = std::find(text, r.ptr, 'e');
  }
  int exponent = 0;
  // from_chars takes a minus sign but no plus, so a plus is stepped over.
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
  for (const char* p = text; p < e && out->count <= maxDigits; ++p) {
    if (*p != '.') out->digits[out->count++] = *p;
  }
  // Scientific form has one digit before the point, a DigitString none, hence the extra one.
  out->point = exponent + 1;
  bcvRoundDigitString(*out, maxDigits);
  return true;
}

void bcvDigitsOfLong(int64_t value, DigitString* out) {
  *out = DigitString{};
  out->negative = value < 0;
  // Negating as unsigned keeps the smallest int64_t from overflowing.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char reversed[24];
  int n = 0;
  for (; magnitude != 0; magnitude /= 10) reversed[n++] = static_cast<char>('0' + magnitude % 10);
  for (int i = 0; i < n; ++i) out->digits[i] = reversed[n - 1 - i];
  out->count = n;
  // The point is set before zeros are dropped, so 1200 becomes 12 with point 4.
  out->point = n;
  dropTrailingZeros(*out);
}

void bcvDigitsOfPacked(const uint8_t* packed, uint32_t precisionArg, DigitString* out) {
  *out = DigitString{};
  const PackedLayout l = bcvPackedLayout(precisionArg);
  out->negative = bcvPackedNegative(packed, l);
  int32_t k = 0;
  while (k < l.digits && bcvPackedDigit(packed, l, k) == 0) ++k;
  // Each leading zero skipped moves the point left: 00123 with two fraction digits gives 123 with
  // point 1, that is 1.23.
  out->point = l.integer - k;
  for (; k < l.digits && out->count < kDigitStringMax; ++k) {
    const int digit = bcvPackedDigit(packed, l, k);
    out->digits[out->count++] = static_cast<char>('0' + (digit > 9 ? 9 : digit));
  }
  dropTrailingZeros(*out);
}
