// National settings: the symbols, names and predefined date and time forms that formatting and
// reading use. Two symbol sets live for the library's lifetime: the national one, rebuilt from
// WIN.INI [Intl] by BCVPFILE (names from this library's string table, loaded once by BCVINIT), and
// the built-in US one. A mask section with the [US] flag uses the US set; every other section the
// national one. Single-threaded: BCVPFILE rewrites the national set in place.
#pragma once

#include <cstdint>

// Month and weekday names and the texts of the symbols. Names compare case-blind; the case a mask
// asks for is applied when formatting. A full-name list whose first pointer is null is empty.
struct NationalSymbols {
  char currency[8];              // at most 7 characters
  char decimalPoint;
  char thousandsSeparator;
  char exponentLetter;           // "e"
  char morning[8];               // lower case in the national set
  char afternoon[8];
  const char* monthNames[12];
  const char* altMonthNames[12];
  char monthAbbreviations[37];   // 12 three-letter abbreviations one after another
  char altMonthAbbreviations[37];
  const char* weekdayNames[7];   // Sunday first
  const char* altWeekdayNames[7];
  char weekdayAbbreviations[22];
  char altWeekdayAbbreviations[22];
};

constexpr int kFormTextSize = 160;
constexpr int kFormPatternSize = 80;  // a mask text: at most 79 characters

// One predefined date or time form: its compiled section text and flags, and the pattern it was
// compiled from. An empty text makes formatting and reading use the US form.
struct NationalForm {
  char text[kFormTextSize];
  uint16_t flags;
  char pattern[kFormPatternSize];
};

enum class FormId : uint8_t { kShortDate, kShortDateTime, kLongDate, kLongDateTime, kTime };
constexpr int kFormCount = 5;

struct NationalForms {
  NationalForm dates[kFormCount];  // by FormId
  char numberMask[16];             // "0.00" with the defaults
  char currencyMasks[64];          // positive text, terminator, negative text, terminator
  uint8_t iTime;                   // 0 12-hour clock, 1 24-hour clock
  uint8_t iDigits;
  uint8_t iCurrDigits;
};

const NationalSymbols& intlNationalSymbols();
const NationalSymbols& intlUsSymbols();
// The US set when us is true, else the national one.
const NationalSymbols& intlSymbols(bool us);
const NationalForms& intlForms();
// The national form, or the US form when the national one is empty or us is true.
const NationalForm& intlForm(FormId id, bool us);
const NationalForm& intlUsForm(FormId id);
const char* intlCurrencyPositiveMask();
const char* intlCurrencyNegativeMask();
// Six letters for year, month, day, hour, minute and second as national mask texts write them
// ("ymdhis" as shipped); empty until the first BCVINIT.
const char* intlDateLetters();

// For the reading of WIN.INI and the string table (intl_profile.cpp, intl_names.cpp).
NationalSymbols& intlMutableNationalSymbols();
NationalForms& intlMutableForms();
char* intlMutableDateLetters();  // 7 bytes
