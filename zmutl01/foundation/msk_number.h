// Formatting numbers through a compiled number section. A value first becomes a DigitString
// (0.d1d2...dn x 10^point with its sign: exact for packed decimals and integers, correctly rounded
// to 8 or 16 significant digits for singles and doubles, a date-time as its day number with
// fraction); the section then moves the point, rounds half up and lays the digits out over its
// placeholders.
#pragma once

#include <cstdint>
#include <string_view>

#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/msk_text.h"

// One compiled section as the number formatter reads it.
struct NumberSection {
  const char* text;  // compiled section text, terminated
  uint16_t flags;
  int16_t integerDigits;
  int16_t roundingPlace;  // 1 - fraction places
  int16_t powerOfTen;
};

NumberSection mskNumberSection(const BcvMask& mask, int n);

// True for a G section that names a predefined form: "G" and the form's code.
inline bool mskIsForm(const NumberSection& s) {
  return (s.flags & kSectGForm) != 0 && s.text[0] == 'G' && s.text[1] != '\0';
}

// True when the section shows the value's digits at all: it has a digit placeholder, a decimal
// point (which shows the integer digits when no placeholder comes before it) or an exponent.
bool mskShowsDigits(const NumberSection& section);

// A character value as text: up to its terminator, within its length and within the precision,
// which for a character type is its longest length (what lies beyond is no part of the value).
std::string_view mskCharValue(const void* value, int32_t length, uint32_t precisionArg);

// The digits of a value of any type. A character value is read as a plain decimal number (blanks
// around, sign, digits, point, exponent). 0, or a message id already stored as the last error:
// 3512 for a NaN or an infinity, 3525 for a text that is no number, or BCVTOF64's overflow.
uint16_t mskValueDigits(const void* value, int32_t length, uint16_t type, uint32_t precisionArg,
                        DigitString* digits);

// Lays the value out over the section; a leading "-" when minus is set and the value stays
// negative after rounding. Falls back to the pattern 0.0##E-#0 when the value has more than 10
// integer digits and more than the section has placeholders for.
void mskFormatNumber(const DigitString& value, const NumberSection& section, bool minus,
                     const NationalSymbols& symbols, MaskOutput& out);

// The general number form: all digits of an integer; for other numbers the significant digits in
// plain decimal form while the point lies within -9 to 10 places, else 0.0##E-#0.
void mskFormatGeneral(const DigitString& value, const NationalSymbols& symbols, MaskOutput& out);
