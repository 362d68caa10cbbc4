// BCVPFILE: the national symbols and forms from WIN.INI [Intl]. Missing keys take their defaults;
// a form that does not compile stays empty, so that the US form is used in its place. Numbers are
// kept to 8 bits as WIN.INI writers keep them; values outside the ranges Windows writes fall back
// to the US choice (iDate, iCurrency) or to 9 places (iDigits, iCurrDigits).
#include <cstring>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/profile.h"
#include "zmutl01/foundation/bcv_parse_form.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

constexpr const char* kSection = "intl";
// With 9 places the body is at most 11 characters, such as "0." and nine zeros, which fits
// numberMask (16 bytes) and leaves both currency masks well inside their 64.
constexpr uint8_t kMaxPlaces = 9;

// The mask wraps instead of clamping: 257 reads as 1, and -1 reads as 255, which the later range
// checks then treat as out of range.
uint8_t readInt(const char* key, int defaultValue) {
  return static_cast<uint8_t>(win::GetProfileInt(kSection, key, defaultValue) & 0xFF);
}

// At most maxChars characters of the key's text.
std::string readText(const char* key, const char* defaultValue, int maxChars) {
  char buffer[256];
  win::GetProfileString(kSection, key, defaultValue, buffer, sizeof buffer);
  std::string text(buffer);
  if (text.size() > static_cast<size_t>(maxChars)) text.resize(maxChars);
  return text;
}

// Two fallbacks: defaultValue is for a missing key, whenEmpty for a text that reads back empty.
char readFirstChar(const char* key, const char* defaultValue, char whenEmpty) {
  const std::string text = readText(key, defaultValue, 1);
  return text.empty() ? whenEmpty : text[0];
}

// The size must be at least 1. With 8 bytes, 7 characters fit whole and longer text is cut to 7,
// always terminated.
void copyText(char* dst, size_t size, const std::string& text) {
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(dst, text.data(), n);
  dst[n] = '\0';
}

struct IntlValues {
  uint8_t iDate, iTime, iDigits, iLzero, iTLZero, iCurrency, iCurrDigits, iNegCurr;
  char dateSeparator;
  char timeSeparator;  // 0: none
};

IntlValues readValues() {
  IntlValues v{};
  v.iDate = readInt("iDate", 0);
  v.iTime = readInt("iTime", 0);
  v.iDigits = readInt("iDigits", 2);
  v.iLzero = readInt("iLzero", 1);
  v.iTLZero = readInt("iTLZero", 0);
  v.iCurrency = readInt("iCurrency", 0);
  v.iCurrDigits = readInt("iCurrDigits", 2);
  v.iNegCurr = readInt("iNegCurr", 0);
  v.dateSeparator = readFirstChar("sDate", "/", '/');
  // An empty text gives 0 here, so times are written without separators, whereas an empty sDate
  // still yields '/'.
  v.timeSeparator = readFirstChar("sTime", ":", '\0');
  return v;
}

// Leaves the month and weekday names alone, so running BCVPFILE again does not lose them.
void readSymbols(NationalSymbols& s) {
  copyText(s.morning, sizeof s.morning, readText("s1159", "AM", 7));
  copyText(s.afternoon, sizeof s.afternoon, readText("s2359", "PM", 7));
  win::AnsiLower(s.morning);
  win::AnsiLower(s.afternoon);
  s.decimalPoint = readFirstChar("sDecimal", ".", '.');
  s.thousandsSeparator = readFirstChar("sThousand", ",", ',');
  copyText(s.currency, sizeof s.currency, readText("sCurrency", "$", 7));
  s.exponentLetter = 'e';
}

// The defaults give "H:II:SS AM/PM"; iTLZero 1 and iTime 1 give "HH:II:SS". Any nonzero iTime
// drops the AM/PM part.
std::string timePattern(const IntlValues& v) {
  std::string t = v.iTLZero != 0 ? "HH" : "H";
  if (v.timeSeparator != '\0') t += v.timeSeparator;
  t += "II";
  if (v.timeSeparator != '\0') t += v.timeSeparator;
  t += "SS";
  if (v.iTime == 0) t += " AM/PM";
  return t;
}

// Compiles the pattern into the form; an uncompilable pattern leaves the form empty.
void buildForm(NationalForm& form, const std::string& pattern) {
  // Cleared first so that an early return leaves an empty form, not the one from an earlier call.
  form = NationalForm{};
  // A pattern of 80 characters or more is refused, not cut, since a shortened pattern could
  // compile to a different form.
  if (pattern.size() >= sizeof form.pattern) return;
  if (!bcvCompileForm(pattern.c_str(), form.text, sizeof form.text, &form.flags)) {
    // Drops whatever the failed compile may have left in text and flags; intlForm tests only text
    // for emptiness.
    form = NationalForm{};
    return;
  }
  copyText(form.pattern, sizeof form.pattern, pattern);
}

std::string withTime(const std::string& date, const std::string& time) {
  std::string t = date;
  if (t.empty() || t.back() != ' ') t += ' ';
  return t + time;
}

// The weekday and the month name shown capitalised: "ddd" -> "Ddd", "MMM" -> "Mmm".
std::string capitaliseNames(std::string text) {
  if (const size_t at = text.find("ddd"); at != std::string::npos) text[at] = 'D';
  // Only the first run changes, and its first M stays: "MMMM" becomes "Mmmm". "MM" is too short to
  // match and remains a numeric month.
  if (const size_t at = text.find("MMM"); at != std::string::npos) {
    for (size_t i = at + 1; i < text.size() && text[i] == 'M'; ++i) text[i] = 'm';
  }
  return text;
}

// A backslash before every date separator, except one that has separators (or the ends of the
// pattern) on both sides.
std::string escapeSeparators(const std::string& pattern, char separator) {
  std::string out;
  const size_t n = pattern.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = pattern[i];
    if (c == separator) {
      // Neighbours are looked up in the input, so backslashes already added do not count. "DD/MM"
      // becomes "DD\/MM"; in "D//M" each separator touches a letter, so both are escaped.
      const bool openBefore = i == 0 || pattern[i - 1] == separator;
      const bool openAfter = i + 1 == n || pattern[i + 1] == separator;
      if (!(openBefore && openAfter)) out += '\\';
    }
    out += c;
  }
  return out;
}

std::string shortDatePattern(const IntlValues& v) {
  std::string pattern = readText("sShortDate", "", 40);
  if (pattern.empty()) {
    static constexpr const char* kByOrder[] = {"MM/DD/YY", "DD/MM/YY", "YY/MM/DD"};
    pattern = kByOrder[v.iDate <= 2 ? v.iDate : 0];
    for (char& c : pattern) {
      // The separator goes in before escaping, which searches for that same character: iDate 1
      // with '-' gives "DD-MM-YY", then "DD\-MM\-YY".
      if (c == '/') c = v.dateSeparator;
    }
  }
  return escapeSeparators(pattern, v.dateSeparator);
}

void buildDateForms(NationalForms& forms, const IntlValues& v) {
  auto& f = forms.dates;
  // Needed because the long date and time form is skipped below when the long date fails; without
  // this it would keep its old content.
  for (NationalForm& form : f) form = NationalForm{};
  const std::string time = timePattern(v);
  const std::string longDate = capitaliseNames(readText("sLongDate", "dddd, Mmmm d, yyyy", 39));
  buildForm(f[static_cast<int>(FormId::kLongDate)], longDate);
  if (f[static_cast<int>(FormId::kLongDate)].text[0] != '\0') {
    buildForm(f[static_cast<int>(FormId::kLongDateTime)], withTime(longDate, time));
  }
  const std::string shortDate = shortDatePattern(v);
  buildForm(f[static_cast<int>(FormId::kShortDate)], shortDate);
  buildForm(f[static_cast<int>(FormId::kShortDateTime)], withTime(shortDate, time));
  buildForm(f[static_cast<int>(FormId::kTime)], time);
}

// Leading character and places: "0.00" with the defaults.
std::string placesText(char lead, uint8_t places) {
  // Zero places leave out the decimal point too, giving just "0" or "#".
  std::string text(1, lead);
  if (places != 0) text += '.' + std::string(places, '0');
  return text;
}

// Each prefix stops before the units digit, which the body supplies: "$#,##" and "0.00" join to
// "$#,##0.00".
void buildNumberForms(NationalForms& forms, const IntlValues& v) {
  struct Affixes {
    const char* prefix;
    const char* suffix;
  };
  static constexpr Affixes kPositive[] = {{"$#,##", ""}, {"#,##", "$"}, {"$ #,##", ""}, {"#,##", " $"}};
  static constexpr Affixes kNegative[] = {
      {"($#,##", ")"}, {"-$#,##", ""}, {"$-#,##", ""}, {"$#,##", "-"}, {"(#,##", "$)"}, {"-#,##", "$"},
      {"#,##", "-$"},  {"#,##", "$-"}, {"-#,##", " $"}, {"-$ #,##", ""}, {"#,##", " $-"}};
  const char lead = v.iLzero != 0 ? '0' : '#';
  copyText(forms.numberMask, sizeof forms.numberMask, placesText(lead, v.iDigits));
  const std::string body = placesText(lead, v.iCurrDigits);
  const Affixes positive = kPositive[v.iCurrency <= 3 ? v.iCurrency : 0];
  // An iNegCurr above 10 takes the positive affixes, so both masks come out the same.
  const Affixes negative = v.iNegCurr <= 10 ? kNegative[v.iNegCurr] : positive;
  const std::string pos = positive.prefix + body + positive.suffix;
  const std::string neg = negative.prefix + body + negative.suffix;
  // The zero fill supplies both terminators, as the copies below bring none. With the defaults the
  // positive mask has 9 characters and the negative one starts at offset 10, where
  // intlCurrencyNegativeMask looks for it.
  std::memset(forms.currencyMasks, 0, sizeof forms.currencyMasks);
  std::memcpy(forms.currencyMasks, pos.data(), pos.size());
  std::memcpy(forms.currencyMasks + pos.size() + 1, neg.data(), neg.size());
}

}  // namespace

ZB_EXPORT int16_t BCVPFILE() noexcept {
  IntlValues v = readValues();
  // Clamped before anything is stored or built, so the counts in forms agree with the zeros in the
  // masks.
  v.iDigits = v.iDigits > kMaxPlaces ? kMaxPlaces : v.iDigits;
  v.iCurrDigits = v.iCurrDigits > kMaxPlaces ? kMaxPlaces : v.iCurrDigits;
  readSymbols(intlMutableNationalSymbols());
  NationalForms& forms = intlMutableForms();
  forms.iTime = v.iTime;
  forms.iDigits = v.iDigits;
  forms.iCurrDigits = v.iCurrDigits;
  buildDateForms(forms, v);
  buildNumberForms(forms, v);
  // The result is 0 even when a form failed to compile; callers can tell only by its empty text.
  return 0;
}
