// Storage of the national settings and the built-in US set. The national set starts as a copy of
// the US one (without names) and is rebuilt by BCVPFILE.
#include "zmutl01/foundation/intl_settings.h"

#include "zmutl01/foundation/bcv_parse_mask.h"

namespace {

constexpr uint16_t kDateBits = kSectHasMonth | kSectHasDay | kSectHasYear;
constexpr uint16_t kTimeBits = kSectHasHour | kSectHasMinute | kSectHasSecond;

constexpr NationalSymbols kUsSymbols = {
    "$", '.', ',', 'e', "AM", "PM",
    {"january", "february", "march", "april", "may", "june", "july", "august", "september", "october",
     "november", "december"},
    {},
    "janfebmaraprmayjunjulaugsepoctnovdec",
    "",
    {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"},
    {},
    "sunmontuewedthufrisat",
    "",
};

// The US forms, compiled: MM/DD/YY, MM/DD/YY HH:II:SS, Dddd, Mmmm D, YYYY (and with HH:II:SS),
// HH:II:SS.
constexpr NationalForm kUsForms[kFormCount] = {
    {"M2/D2/Y2", kDateBits, "MM/DD/YY"},
    {"M2/D2/Y2 H2:I2:S20", kDateBits | kTimeBits, "MM/DD/YY HH:II:SS"},
    {"D41, M41 D1, Y4", kDateBits, "Dddd, Mmmm D, YYYY"},
    {"D41, M41 D1, Y4 H2:I2:S20", kDateBits | kTimeBits, "Dddd, Mmmm D, YYYY HH:II:SS"},
    {"H2:I2:S20", kTimeBits, "HH:II:SS"},
};

constexpr NationalSymbols makeInitialNational() {
  NationalSymbols s = kUsSymbols;
  for (auto& p : s.monthNames) p = nullptr;
  for (auto& p : s.weekdayNames) p = nullptr;
  s.monthAbbreviations[0] = '\0';
  s.weekdayAbbreviations[0] = '\0';
  return s;
}

// Constant-initialised, so that the library's start-up may fill them before any dynamic
// initialiser of this file would run.
constinit NationalSymbols gNational = makeInitialNational();
constinit NationalForms gForms = {{}, "0.00", "$#,##0.00\0($#,##0.00)", 0, 2, 2};
constinit char gDateLetters[7] = {};

}  // namespace

const NationalSymbols& intlNationalSymbols() { return gNational; }
const NationalSymbols& intlUsSymbols() { return kUsSymbols; }
const NationalSymbols& intlSymbols(bool us) { return us ? kUsSymbols : gNational; }
const NationalForms& intlForms() { return gForms; }

const NationalForm& intlUsForm(FormId id) { return kUsForms[static_cast<int>(id)]; }

const NationalForm& intlForm(FormId id, bool us) {
  const NationalForm& national = gForms.dates[static_cast<int>(id)];
  return us || national.text[0] == '\0' ? intlUsForm(id) : national;
}

const char* intlCurrencyPositiveMask() { return gForms.currencyMasks; }

const char* intlCurrencyNegativeMask() {
  const char* p = gForms.currencyMasks;
  while (*p != '\0') ++p;
  return p + 1;
}

const char* intlDateLetters() { return gDateLetters; }

NationalSymbols& intlMutableNationalSymbols() { return gNational; }
NationalForms& intlMutableForms() { return gForms; }
char* intlMutableDateLetters() { return gDateLetters; }
