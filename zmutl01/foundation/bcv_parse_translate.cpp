// Translation of mask texts between the US notation in which masks are stored ("$", ",", ".",
// AM/PM and the letters Y M D H I S) and the national notation in which a user sees and edits
// them (WIN.INI symbols, the national morning and afternoon texts, the national date letters).
// A mask holding "[US]" keeps US notation and passes unchanged. Quoted parts and backslash pairs
// are never translated. The value type decides whether the mask is read as a number mask (3-7), a
// date mask (8) or either until its first currency sign or date letter shows which.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/bcv_parse_read.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

enum class Mode : uint8_t { kUndecided, kNumber, kDate };

constexpr char kUsDateLetters[] = "ymdhis";
constexpr int kMinutePlace = 4;

Mode modeOf(uint16_t valueType) {
  if (valueType >= kValueDecimal && valueType <= kValueDouble) return Mode::kNumber;
  return valueType == kValueDateTime ? Mode::kDate : Mode::kUndecided;
}

// True when "[US]" starts at a "[" outside quotes.
bool holdsUsCommand(const char* mask) {
  char quote = '\0';
  for (const char* p = mask; *p != '\0'; ++p) {
    if (quote != '\0') {
      if (*p == quote) quote = '\0';
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == '\\' && p[1] != '\0') {
      ++p;
    } else if (std::strncmp(p, "[US]", 4) == 0) {
      return true;
    }
  }
  return false;
}

const char* nationalLetters() {
  const char* letters = intlDateLetters();
  return std::strlen(letters) >= 6 ? letters : kUsDateLetters;
}

bool isUpper(char c) { return win::IsCharUpper(c) != 0; }
char toUpper(char c) { return win::AnsiUpperChar(c); }
char toLower(char c) { return win::AnsiLowerChar(c); }

std::string upperText(std::string text) {
  for (char& c : text) c = toUpper(c);
  return text;
}

bool startsWith(const char* p, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (p[i] != text[i]) return false;  // the text's end differs from any letter
  }
  return !text.empty();
}

bool startsWithBlind(const char* p, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (p[i] == '\0' || toUpper(p[i]) != toUpper(text[i])) return false;
  }
  return true;
}

// Place (0-5) of a date letter in letters, either case; -1 when it is none.
int placeOf(const char* letters, char c) {
  for (int i = 0; i < 6; ++i) {
    if (toLower(letters[i]) == toLower(c)) return i;
  }
  return -1;
}

// Copies a quoted part or a backslash pair at p; returns the characters taken, 0 for neither.
size_t copyVerbatim(std::string& out, const char* p) {
  if (*p == '"' || *p == '\'') {
    const size_t n = bcvSkipQuoted(p, 0, nullptr);
    out.append(p, n);
    return n;
  }
  if (*p == '\\' && p[1] != '\0') {
    out.append(p, 2);
    return 2;
  }
  return 0;
}

void finish(char* output, const std::string& text) { std::memcpy(output, text.c_str(), text.size() + 1); }

}  // namespace

ZB_EXPORT int16_t BCVUSTOLOCAL(char* output, const char* mask, uint16_t valueType, uint16_t word,
                               uint16_t) noexcept {
  if (holdsUsCommand(mask)) {
    std::memmove(output, mask, std::strlen(mask) + 1);
    return 0;
  }
  const NationalSymbols& s = intlNationalSymbols();
  const char* letters = nationalLetters();
  Mode mode = modeOf(valueType);
  bool hourContext = false;  // an M now means minutes
  std::string out;
  for (const char* p = mask; *p != '\0';) {
    if (const size_t n = copyVerbatim(out, p); n != 0) {
      p += n;
      continue;
    }
    const char c = *p;
    if (mode != Mode::kDate) {
      if (c == '$') {
        out += s.currency;
        mode = Mode::kNumber;
        ++p;
        continue;
      }
      if (c == ',' || c == '.') {
        out += c == ',' ? s.thousandsSeparator : s.decimalPoint;
        ++p;
        continue;
      }
    }
    if (mode != Mode::kNumber) {
      // Any case, as the mask compiler reads the element: a mixed-case Am/Pm stays one element
      // instead of falling apart into letters.
      const bool full = startsWithBlind(p, "am/pm");
      if (full || startsWithBlind(p, "a/p")) {
        const std::string morning = s.morning, afternoon = s.afternoon;
        std::string text = full ? morning + "/" + afternoon : morning.substr(0, 1) + "/" + afternoon.substr(0, 1);
        out += isUpper(c) ? upperText(text) : text;
        p += full ? 5 : 3;
        continue;
      }
      int place = placeOf(kUsDateLetters, c);
      if (place >= 0) {
        if (place == 1 && (word > 9 || hourContext)) place = kMinutePlace;
        hourContext = place == 3 || (hourContext && place == kMinutePlace);
        out += isUpper(c) ? toUpper(letters[place]) : toLower(letters[place]);
        mode = Mode::kDate;
        ++p;
        continue;
      }
    }
    out += c;
    ++p;
  }
  finish(output, out);
  return 0;
}

ZB_EXPORT int16_t BCVLOCALTOUS(char* output, const char* mask, uint16_t valueType, uint16_t, uint16_t) noexcept {
  if (holdsUsCommand(mask)) {
    std::memmove(output, mask, std::strlen(mask) + 1);
    return 0;
  }
  const NationalSymbols& s = intlNationalSymbols();
  const char* letters = nationalLetters();
  const std::string clock = std::string(s.morning) + "/" + s.afternoon;
  const std::string shortClock = s.morning[0] != '\0' && s.afternoon[0] != '\0'
                                     ? std::string(1, s.morning[0]) + "/" + std::string(1, s.afternoon[0])
                                     : std::string();
  Mode mode = modeOf(valueType);
  std::string out;
  for (const char* p = mask; *p != '\0';) {
    if (const size_t n = copyVerbatim(out, p); n != 0) {
      p += n;
      continue;
    }
    const char c = *p;
    if (mode != Mode::kDate) {
      if (startsWith(p, s.currency)) {
        out += '$';
        mode = Mode::kNumber;
        p += std::strlen(s.currency);
        continue;
      }
      if (c == s.decimalPoint || c == s.thousandsSeparator) {
        out += c == s.decimalPoint ? '.' : ',';
        ++p;
        continue;
      }
    }
    if (mode != Mode::kNumber) {
      const bool full = clock.size() > 2 && (startsWith(p, clock) || startsWith(p, upperText(clock)));
      if (full || startsWith(p, shortClock) || startsWith(p, upperText(shortClock))) {
        out += isUpper(c) ? (full ? "AM/PM" : "A/P") : (full ? "am/pm" : "a/p");
        p += full ? clock.size() : shortClock.size();
        continue;
      }
      if (const int place = placeOf(letters, c); place >= 0) {
        out += isUpper(c) ? toUpper(kUsDateLetters[place]) : kUsDateLetters[place];
        mode = Mode::kDate;
        ++p;
        continue;
      }
    }
    out += c;
    ++p;
  }
  finish(output, out);
  return 0;
}
