// Number text of the utility library: unsigned decimal output, the order of doubles as stored
// bytes, and the unsigned number parsers (blanks and "+" in front, blanks behind).
#pragma once

#include <cstdint>

// Decimal digits without leading zeros ("0" for zero) and a terminator; returns the digit count.
uint16_t utlULongToText(char* buffer, uint32_t value);
// -1, 0 or 1: sign bits first (-0 below +0), then the eight bytes from the most significant, the
// order reversed for two negatives.
int16_t utlCompareDouble(const double* a, const double* b);
// Raise 2701 (too large) or 2702 (an invalid character) with the input from its first character
// that is neither blank nor "+"; utlParseUInt raises 2701 with the whole input above 65535.
uint32_t utlParseULongChecked(const char* text);
uint16_t utlParseUInt(const char* text);
// Never raise: 4294967295 when too large, 0 on an invalid character.
uint32_t utlParseULong(const char* text);
uint32_t utlParseULongQuiet(const char* text);
