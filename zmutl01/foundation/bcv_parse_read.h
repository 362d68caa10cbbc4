// The two ways of BCVCHRTO: reading a number and reading a date, chosen by the mask's first
// section. Each returns 0, -2 (no value; nothing written) or a message id, already stored as the
// task's last error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/utl_string.h"

constexpr int kParseMaxDigits = 60;      // significant digits of a number kept
constexpr int kParseMaxExponent = 1000;
constexpr int kParseMaxDateFields = 8;   // numeric fields of a date text

int16_t bcvReadNumber(void* output, int32_t* outputLength, std::string_view input, const BcvMask& mask,
                      const NationalSymbols& symbols);
int16_t bcvReadDate(void* output, int32_t* outputLength, std::string_view input, const BcvMask& mask,
                    bool us);

// Stores id as the task's last error: with the id's text followed by as much of the input as fits
// the 512-byte text when withInput is set, else the id's text alone. Returns id.
int16_t bcvParseFailure(uint16_t id, std::string_view input, bool withInput);

// 1-based index of the three-letter entry of a packed abbreviation list (or of a name list) that
// equals the token, ignoring case; 0 when none does.
int bcvMatchAbbreviation(const char* list, std::string_view token, int count);
int bcvMatchFullName(const char* const* list, std::string_view token, int count);
// The next token of a date text from *at on, white space before it skipped: a run of letters
// (ASCII and Latin-1), of digits, or of other characters. Empty at the end; *at moves past it.
std::string_view bcvNextInputToken(std::string_view input, size_t* at);

// A compiled section text, copied and terminated so that a reader never runs past the mask.
struct SectionText {
  char text[kMaskSectionTextsSize + 1];
};
SectionText bcvCopySection(const BcvMask& mask, int n);

// The place after the quoted part that starts at text[at] ("..." or '...', a doubled quote
// inside standing for one); content, when given, receives the part's characters. A part without
// its closing quote runs to the end of the text.
size_t bcvSkipQuoted(const char* text, size_t at, std::string* content);

// ASCII and Latin-1 letters and the digits of the input (white space is utlIsBlank).
inline bool bcvIsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool bcvIsLetter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xC0 && u != 0xD7 && u != 0xF7);
}
inline char bcvUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
