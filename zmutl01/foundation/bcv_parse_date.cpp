// Reading a date or time: the input is cut into tokens (runs of letters, of digits, or of other
// characters); digit runs become numeric fields, names give the month (weekday names are passed
// over), morning and afternoon texts set the clock half, and the mask's literal texts are passed
// over. The fields then go to the mask's numeric elements in their order, missing parts take
// defaults (month and day 1, the current year) and every part is checked against its range.
// Years of one or two digits are 1900 + the year. At most 8 numeric fields are read.
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/foundation/bcv_parse_read.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

constexpr int kMaxMicroDigits = 6;
constexpr int64_t kFieldValueCap = 999999999;  // longer runs are out of every range anyway

enum class DatePart : uint8_t { kYear, kMonth, kDay, kHour, kMinute, kSecond, kFraction, kCount };

struct Element {
  DatePart part;
  int width;  // digits a field of adjoining elements takes
};

// The numeric elements of a section and whether it begins with a literal.
struct SectionLayout {
  std::vector<Element> elements;
  bool beginsWithLiteral = false;
  bool has(DatePart p) const {
    for (const Element& e : elements) {
      if (e.part == p) return true;
    }
    return false;
  }
};

struct Field {
  int64_t value;
  int digits;
  char leading[kMaxMicroDigits];  // first digits, for a fraction
};

bool isLiteralSeparator(char c) { return c == '-' || c == '.' || c == '/'; }

SectionLayout layoutOf(const char* t) {
  SectionLayout layout;
  bool beforeFirst = true;
  for (size_t p = 0; t[p] != '\0';) {
    const char c = t[p];
    if (c == '"' || c == '\'') {
      layout.beginsWithLiteral |= beforeFirst;
      p = bcvSkipQuoted(t, p, nullptr);
      continue;
    }
    if (c == '\\' && t[p + 1] != '\0') {
      const char l = t[p + 1];
      if (beforeFirst && !bcvIsLetter(l) && !bcvIsDigit(l) && !utlIsBlank(l)) layout.beginsWithLiteral = true;
      p += 2;
      continue;
    }
    if (beforeFirst && isLiteralSeparator(c)) layout.beginsWithLiteral = true;
    // Outside quotes and backslash pairs only elements are upper-case letters.
    if (c >= 'A' && c <= 'Z') beforeFirst = false;
    const char n = t[p + 1];
    switch (c) {
      case 'Y': layout.elements.push_back({DatePart::kYear, n == '4' ? 4 : 2}); break;
      case 'M': layout.elements.push_back({DatePart::kMonth, 2}); break;
      case 'D':
        if (n == '1' || n == '2') layout.elements.push_back({DatePart::kDay, 2});
        break;
      case 'H': layout.elements.push_back({DatePart::kHour, 2}); break;
      case 'I': layout.elements.push_back({DatePart::kMinute, 2}); break;
      case 'S': {
        layout.elements.push_back({DatePart::kSecond, 2});
        const int fraction = (n != '\0' && bcvIsDigit(t[p + 2])) ? t[p + 2] - '0' : 0;
        if (fraction > 0) layout.elements.push_back({DatePart::kFraction, fraction});
        break;
      }
      default: ++p; continue;
    }
    ++p;
  }
  return layout;
}

bool equalsBlind(std::string_view token, std::string_view name) {
  if (token.size() != name.size() || name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (win::AnsiUpperChar(token[i]) != win::AnsiUpperChar(name[i])) return false;
  }
  return true;
}

}  // namespace

int bcvMatchAbbreviation(const char* list, std::string_view token, int count) {
  const size_t length = std::strlen(list);
  for (int i = 0; i < count && static_cast<size_t>(3 * i + 3) <= length; ++i) {
    if (equalsBlind(token, std::string_view(list + 3 * i, 3))) return i + 1;
  }
  return 0;
}

int bcvMatchFullName(const char* const* list, std::string_view token, int count) {
  for (int i = 0; i < count && list[i] != nullptr; ++i) {
    if (equalsBlind(token, list[i])) return i + 1;
  }
  return 0;
}

std::string_view bcvNextInputToken(std::string_view input, size_t* at) {
  size_t p = *at;
  while (p < input.size() && utlIsBlank(input[p])) ++p;
  const size_t start = p;
  if (p < input.size()) {
    const auto kind = [](char c) { return bcvIsLetter(c) ? 0 : bcvIsDigit(c) ? 1 : utlIsBlank(c) ? 3 : 2; };
    const int k = kind(input[p]);
    while (p < input.size() && kind(input[p]) == k) ++p;
  }
  *at = p;
  return input.substr(start, p - start);
}

namespace {

struct ClockParts {
  int64_t value[static_cast<int>(DatePart::kCount)] = {};
  bool has[static_cast<int>(DatePart::kCount)] = {};
  int64_t& operator[](DatePart p) { return value[static_cast<int>(p)]; }
  bool& given(DatePart p) { return has[static_cast<int>(p)]; }
};

// The section that a date is read by: the mask's first, or the predefined form a G section names.
SectionText dateSectionOf(const BcvMask& mask, bool us, uint16_t* flags) {
  SectionText section = bcvCopySection(mask, 0);
  *flags = mask.sectionFlags[0];
  if ((*flags & kSectGForm) == 0) return section;
  const char* g = std::strchr(section.text, 'G');
  if (g == nullptr) return section;
  static constexpr struct {
    char code;
    FormId form;
  } kForms[] = {{kGFormShortDate, FormId::kShortDate},
                {kGFormShortDateTime, FormId::kShortDateTime},
                {kGFormLongDate, FormId::kLongDate},
                {kGFormLongDateTime, FormId::kLongDateTime},
                {kGFormTime, FormId::kTime}};
  for (const auto& f : kForms) {
    if (g[1] != f.code) continue;
    const NationalForm& form = intlForm(f.form, us);
    std::memcpy(section.text, form.text, sizeof form.text);
    section.text[kFormTextSize] = '\0';
    *flags = form.flags;
  }
  return section;
}

class DateReader {
 public:
  DateReader(std::string_view input, const char* section, uint16_t flags, const NationalSymbols& symbols)
      : input_(input), section_(section), flags_(flags), symbols_(symbols), layout_(layoutOf(section)) {}

  // Writes the DateTimeText (27 bytes); 0 or the message id.
  uint16_t read(char* text) {
    if (const uint16_t id = readTokens(); id != 0) return id;
    ClockParts parts;
    if (const uint16_t id = assignFields(parts); id != 0) return id;
    if (const uint16_t id = applyClockHalf(parts); id != 0) return id;
    if (const uint16_t id = completeDate(parts); id != 0) return id;
    if (const uint16_t id = checkTime(parts); id != 0) return id;
    bcvBuildDateText(text, static_cast<int32_t>(parts[DatePart::kYear]), static_cast<int>(parts[DatePart::kMonth]),
                     static_cast<int>(parts[DatePart::kDay]), static_cast<int>(parts[DatePart::kHour]),
                     static_cast<int>(parts[DatePart::kMinute]), static_cast<int>(parts[DatePart::kSecond]),
                     static_cast<int32_t>(parts[DatePart::kFraction]));
    return 0;
  }

 private:
  uint16_t readTokens() {
    size_t at = 0;
    for (;;) {
      const std::string_view token = bcvNextInputToken(input_, &at);
      if (token.empty()) return 0;
      if (bcvIsDigit(token[0])) {
        if (!addDigits(token)) return kMsgParseNotDate;
        continue;
      }
      const size_t used = readWord(token);
      if (used == token.size()) continue;
      // A lone separator is passed over once a part of the date has been read (a name counts, so
      // that "Friday, December 31, 1999" reads back as the long date shows it).
      if ((!partRead_ && !layout_.beginsWithLiteral) || bcvIsLetter(token[used]) || token.size() - used > 1) {
        return kMsgParseNotDate;
      }
    }
  }

  // A clock text, a month or weekday name, or the section's literals; returns the characters
  // taken.
  size_t readWord(std::string_view token) {
    if (isClockText(token)) return token.size();
    if (monthByName_ == 0) {
      const int month = matchMonth(token);
      if (month != 0) {
        monthByName_ = month;
        partRead_ = true;
        return token.size();
      }
    }
    if (isWeekday(token)) {
      partRead_ = true;
      return token.size();
    }
    return matchLiterals(token);
  }

  bool addField(std::string_view digits) {
    if (fields_.size() >= static_cast<size_t>(kParseMaxDateFields)) return false;
    Field f{0, static_cast<int>(digits.size()), {}};
    for (size_t i = 0; i < digits.size(); ++i) {
      if (f.value <= kFieldValueCap) f.value = f.value * 10 + (digits[i] - '0');
      if (i < sizeof f.leading) f.leading[i] = digits[i];
    }
    if (f.value > kFieldValueCap) f.value = kFieldValueCap + 1;
    fields_.push_back(f);
    partRead_ = true;
    return true;
  }

  // A digit run is one field, or, when the elements adjoin, cut by the elements' widths.
  bool addDigits(std::string_view run) {
    if ((flags_ & kSectAdjoin) == 0) return addField(run);
    const std::vector<Element>& list = layout_.elements;
    while (!run.empty()) {
      const size_t index = fields_.size();
      const bool takesRest = index + 1 >= list.size();
      const size_t width = takesRest ? run.size() : static_cast<size_t>(list[index].width);
      if (!addField(run.substr(0, width))) return false;
      run.remove_prefix(width < run.size() ? width : run.size());
    }
    return true;
  }

  bool isClockText(std::string_view token) {
    const auto matches = [&](const char* text) {
      return equalsBlind(token, text) || (token.size() == 1 && text[0] != '\0' && equalsBlind(token, std::string_view(text, 1)));
    };
    if (matches(symbols_.morning)) {
      morning_ = true;
      return true;
    }
    if (matches(symbols_.afternoon)) {
      afternoon_ = true;
      return true;
    }
    return false;
  }

  int matchMonth(std::string_view token) const {
    if (token.size() == 3) {
      const int m = bcvMatchAbbreviation(symbols_.monthAbbreviations, token, 12);
      return m != 0 ? m : bcvMatchAbbreviation(symbols_.altMonthAbbreviations, token, 12);
    }
    const int m = bcvMatchFullName(symbols_.monthNames, token, 12);
    return m != 0 ? m : bcvMatchFullName(symbols_.altMonthNames, token, 12);
  }

  bool isWeekday(std::string_view token) const {
    if (token.size() == 3) {
      return bcvMatchAbbreviation(symbols_.weekdayAbbreviations, token, 7) != 0 ||
             bcvMatchAbbreviation(symbols_.altWeekdayAbbreviations, token, 7) != 0;
    }
    return bcvMatchFullName(symbols_.weekdayNames, token, 7) != 0 ||
           bcvMatchFullName(symbols_.altWeekdayNames, token, 7) != 0;
  }

  // Takes the token's characters against the section's quoted texts and backslash pairs, from
  // where the last literal match ended. Returns the characters taken.
  size_t matchLiterals(std::string_view token) {
    size_t taken = 0;
    for (size_t p = literalPlace_; section_[p] != '\0' && taken < token.size();) {
      const char c = section_[p];
      if (c == '"' || c == '\'') {
        std::string quoted;
        const size_t end = bcvSkipQuoted(section_, p, &quoted);
        matchQuotedRun(quoted, token, &taken);
        if (taken == token.size()) {
          literalPlace_ = p;  // the next token begins again at this quoted text
          return taken;
        }
        p = end;
      } else if (c == '\\' && section_[p + 1] != '\0') {
        if (section_[p + 1] == token[taken]) ++taken;
        p += 2;
        if (taken == token.size()) literalPlace_ = p;
      } else {
        ++p;
      }
    }
    return taken;
  }

  // Searches token[*taken] in the quoted text and takes equal characters of both in step, until
  // the token is used up or the quoted text ends; where they differ, the search goes on after the
  // place where this run began. *taken moves past what was taken.
  static void matchQuotedRun(const std::string& quoted, std::string_view token, size_t* taken) {
    for (size_t from = 0; from < quoted.size();) {
      const size_t start = quoted.find(token[*taken], from);
      if (start == std::string::npos) return;
      size_t a = start;
      size_t b = *taken;
      while (a < quoted.size() && b < token.size() && quoted[a] == token[b]) {
        ++a;
        ++b;
      }
      if (b == token.size() || a == quoted.size()) {
        *taken = b;
        return;
      }
      from = start + 1;
    }
  }

  uint16_t assignFields(ClockParts& parts) {
    size_t next = 0;
    for (const Element& e : layout_.elements) {
      if (e.part == DatePart::kMonth && monthByName_ != 0) continue;
      if (next >= fields_.size()) break;
      const Field& f = fields_[next++];
      int64_t value = f.value;
      switch (e.part) {
        case DatePart::kYear:
          // Two-digit years are of the 1900s ("00" is 1900); a longer year of 0 is none.
          if (f.digits <= 2) {
            value += 1900;
          } else if (value == 0) {
            return kMsgParseBadYear;
          }
          break;
        case DatePart::kMonth:
          if (value == 0) return kMsgParseBadMonth;
          break;
        case DatePart::kDay:
          if (value == 0) return kMsgParseBadDay;
          break;
        case DatePart::kFraction:
          value = microseconds(f);
          break;
        default:
          break;
      }
      parts[e.part] = value;
      parts.given(e.part) = true;
    }
    return leftoverField(parts, next);
  }

  // A field beyond the list counts as the hour of a section without one: 0, or 12 in the morning.
  uint16_t leftoverField(ClockParts& parts, size_t next) {
    if (next >= fields_.size() || layout_.has(DatePart::kHour) || next < layout_.elements.size()) return 0;
    const int64_t value = fields_[next].value;
    if (value != 0 && !(value == 12 && morning_)) return kMsgParseBadHour;
    parts[DatePart::kHour] = value;
    parts.given(DatePart::kHour) = true;
    return 0;
  }

  static int64_t microseconds(const Field& f) {
    int64_t value = 0;
    for (int i = 0; i < kMaxMicroDigits; ++i) value = value * 10 + (i < f.digits ? f.leading[i] - '0' : 0);
    return value;
  }

  uint16_t applyClockHalf(ClockParts& parts) {
    if (!morning_ && !afternoon_) return 0;
    if (!parts.given(DatePart::kHour)) return kMsgParseBadHour;
    int64_t& hour = parts[DatePart::kHour];
    if ((morning_ && afternoon_) || hour > 12) {
      hourInvalid_ = true;
      return 0;
    }
    if (hour == 12) hour = 0;
    if (afternoon_) hour += 12;
    return 0;
  }

  uint16_t completeDate(ClockParts& parts) const {
    if (!layout_.has(DatePart::kMonth) && !layout_.has(DatePart::kDay) && !layout_.has(DatePart::kYear)) return 0;
    if (monthByName_ != 0) parts[DatePart::kMonth] = monthByName_;
    if (parts[DatePart::kMonth] == 0) parts[DatePart::kMonth] = 1;
    if (parts[DatePart::kDay] == 0) parts[DatePart::kDay] = 1;
    if (!parts.given(DatePart::kYear)) {
      DateTimeParts now{};
      utlGetDateTime(&now);
      parts[DatePart::kYear] = now.year;
    }
    if (parts[DatePart::kYear] > 9999) return kMsgParseBadYear;
    if (parts[DatePart::kMonth] > 12) return kMsgParseBadMonth;
    const int32_t year = static_cast<int32_t>(parts[DatePart::kYear]);
    if (parts[DatePart::kDay] > bcvDaysInMonth(year, static_cast<int>(parts[DatePart::kMonth]))) return kMsgParseBadDay;
    return 0;
  }

  uint16_t checkTime(ClockParts& parts) const {
    const int64_t hour = parts[DatePart::kHour];
    if (hourInvalid_ || hour > 23 || (hour != 0 && !layout_.has(DatePart::kHour))) return kMsgParseBadHour;
    if (parts[DatePart::kMinute] > 59) return kMsgParseBadMinute;
    if (parts[DatePart::kSecond] > 59) return kMsgParseBadSecond;
    if (parts[DatePart::kFraction] > 999999) return kMsgParseBadFraction;
    return 0;
  }

  std::string_view input_;
  const char* section_;
  uint16_t flags_;
  const NationalSymbols& symbols_;
  SectionLayout layout_;
  std::vector<Field> fields_;
  int monthByName_ = 0;
  bool morning_ = false;
  bool afternoon_ = false;
  bool hourInvalid_ = false;
  bool partRead_ = false;  // a field or a name
  size_t literalPlace_ = 0;
};

// Converts the DateTimeText into the mask's value type.
int16_t storeDate(const char* text, void* output, const BcvMask& mask) {
  const uint32_t dateArg = bcvMakePrecision(25, 0);
  switch (mask.valueType) {
    case kValueDateTime:
      // A date-time target holds the 26 characters of its text, no terminator.
      std::memcpy(output, text, kDateTimeTextLength);
      return 0;
    case kValueDecimal:
      return static_cast<int16_t>(BCVTODEC(output, bcvMaskPrecisionArg(mask), text, kDateTimeTextLength,
                                           kValueDateTime, dateArg));
    case kValueLong:
      return static_cast<int16_t>(BCVTOS32(output, text, kDateTimeTextLength, kValueDateTime, dateArg));
    case kValueShort:
      return static_cast<int16_t>(BCVTOS16(output, text, kDateTimeTextLength, kValueDateTime, dateArg));
    case kValueSingle:
      return static_cast<int16_t>(BCVTOF32(output, text, kDateTimeTextLength, kValueDateTime, dateArg));
    case kValueDouble:
      return static_cast<int16_t>(BCVTOF64(output, text, kDateTimeTextLength, kValueDateTime, dateArg));
    case kValueChar:
    case kValueChar2:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

int16_t bcvReadDate(void* output, int32_t*, std::string_view input, const BcvMask& mask, bool us) {
  uint16_t flags = 0;
  const SectionText section = dateSectionOf(mask, us, &flags);
  DateReader reader(input, section.text, flags, intlSymbols(us));
  char text[kDateTimeTextLength + 1];
  const uint16_t id = reader.read(text);
  if (id != 0) return bcvParseFailure(id, input, id == kMsgParseNotDate);
  return storeDate(text, output, mask);
}
