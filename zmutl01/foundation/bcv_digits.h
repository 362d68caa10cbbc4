// Decimal digit strings and packed decimals. A DigitString holds a value as 0.d1d2...dn x 10^point
// with its sign: no leading and no trailing zero digits, so zero has no digits. The conversions
// into packed decimals and the number masks round and lay out values in this form.
//
// PackedDecimal layout (see zb_bcv.h): D digits, F fraction digits, I = D - F integer digits,
// D/2 + 1 bytes, high nibble first, an even D starting with a 0 pad nibble, then the sign nibble.
#pragma once

#include <cstdint>

struct PackedLayout {
  int32_t digits;    // D
  int32_t fraction;  // F
  int32_t integer;   // I
  int32_t bytes;     // D / 2 + 1
};

PackedLayout bcvPackedLayout(uint32_t precisionArg);

// Digit k (0-based, most significant first, pad not counted) of a packed decimal of layout L.
inline int bcvPackedDigit(const uint8_t* packed, const PackedLayout& layout, int32_t k) {
  const int32_t nibble = k + ((layout.digits % 2 == 0) ? 1 : 0);
  const uint8_t b = packed[nibble / 2];
  return (nibble % 2 == 0) ? (b >> 4) : (b & 0x0F);
}
inline void bcvSetPackedDigit(uint8_t* packed, const PackedLayout& layout, int32_t k, int digit) {
  const int32_t nibble = k + ((layout.digits % 2 == 0) ? 1 : 0);
  uint8_t& b = packed[nibble / 2];
  b = (nibble % 2 == 0) ? static_cast<uint8_t>((b & 0x0F) | (digit << 4)) : static_cast<uint8_t>((b & 0xF0) | digit);
}
inline bool bcvPackedNegative(const uint8_t* packed, const PackedLayout& layout) {
  return (packed[layout.bytes - 1] & 0x0F) == 0x0D;
}
inline void bcvSetPackedSign(uint8_t* packed, const PackedLayout& layout, bool negative) {
  uint8_t& b = packed[layout.bytes - 1];
  b = static_cast<uint8_t>((b & 0xF0) | (negative ? 0x0D : 0x0C));
}

constexpr int kDigitStringMax = 80;  // a packed decimal keeps its first 80 significant digits here

struct DigitString {
  char digits[kDigitStringMax];  // '0'..'9'
  int count = 0;
  int point = 0;
  bool negative = false;
};

// Rounds half up keeping `keep` digits (a dropped digit of 5 or more adds one to the last kept
// digit); a carry out of the first digit makes the string 1 and moves the point one place right.
// keep <= 0 rounds on the first digit (keep 0) or gives zero (keep < 0). Trailing zeros go.
void bcvRoundDigitString(DigitString& digits, int keep);

// The value's leading significant digits, rounded from its exact binary value to at most maxDigits
// (1-17), a tail of exactly one half rounding up; with the point and the sign. False for a NaN or
// an infinity.
bool bcvDigitsOfDouble(double value, int maxDigits, DigitString* out);
// Exact digits of an integer (-2147483648 included).
void bcvDigitsOfLong(int64_t value, DigitString* out);
// Exact digits of a packed decimal (its first kDigitStringMax significant digits).
void bcvDigitsOfPacked(const uint8_t* packed, uint32_t precisionArg, DigitString* out);
