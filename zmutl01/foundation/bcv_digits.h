// Decimal digit strings and packed decimals. A DigitString holds a value as 0.d1d2...dn x 10^point
// with its sign: no leading and no trailing zero digits, so zero has no digits. The conversions
// into packed decimals and the number masks round and lay out values in this form.
//
// PackedDecimal layout and its digit accessors: zb_bcv.h.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_bcv.h"

PackedLayout bcvPackedLayout(uint32_t precisionArg);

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
