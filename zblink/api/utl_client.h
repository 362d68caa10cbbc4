// Members of the utility library that only the client library carries: signed decimal parsing,
// the halvings that map a record count onto a scroll bar's 16-bit range, and a byte copy of any
// length. (The wait on the tick count is the driver's routine, built into this library as well.)
#pragma once

#include <cstdint>

// Blanks, an optional "-" and decimal digits: the highest 32-bit value when the magnitude does not
// fit (the lowest for exactly 2147483648 after "-"), 0 when a character is not a digit.
int32_t utlParseLong(const char* text);
int32_t utlParseLongQuiet(const char* text);
// As utlParseLong, but raises 2701 (with the text after the sign) when the magnitude does not fit
// and 2702 for a character that is not a digit.
int32_t utlParseLongChecked(const char* text);
// utlParseLongChecked, and 2701 with the text outside -32768 to 32767.
int16_t utlParseInt(const char* text);
// How many times the value must be halved to be at most 0x7FFF.
uint16_t utlShiftCount(uint32_t value);
void utlHugeCopy(void* destination, const void* source, uint32_t count);
