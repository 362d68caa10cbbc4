// Date and time formatting through compiled date/time sections.
#include "zmutl01/foundation/msk_date.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/gdi/font.h"
#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// The lists have no separators, so entry k begins at character 3 * k.
constexpr int kAbbreviationLength = 3;

// The fields of a DateTimeText; a non-digit counts as 0.
struct DateFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  const char* fraction = nullptr;  // the six digits of the microseconds

  // The fields sit at fixed places and the separators between them are not checked. The text must
  // be full length and outlive this object, since fraction points into it.
  explicit DateFields(const char* text) {
    year = field(text, 0, 4);
    month = field(text, 5, 2);
    day = field(text, 8, 2);
    hour = field(text, 11, 2);
    minute = field(text, 14, 2);
    second = field(text, 17, 2);
    fraction = text + 20;
  }
  // A weekday exists only for a real calendar date.
  bool dated() const { return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31; }

 private:
  static int field(const char* text, int at, int width) {
    int v = 0;
    // A non-digit still takes its decimal place: "1x" reads as 10 and " 7" as 7.
    for (int i = at; i < at + width; ++i) v = v * 10 + (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : 0);
    return v;
  }
};

// A name in the case a name element asks for: '0' lower, '1' capitalised, '2' upper.
void putName(std::string_view name, char caseDigit, MaskOutput& out) {
  for (size_t i = 0; i < name.size(); ++i) {
    // The other letters are forced to lower case, so MAY with '1' becomes May however the name is
    // stored.
    const bool upper = caseDigit == '2' || (caseDigit == '1' && i == 0);
    out.put(upper ? win::AnsiUpperChar(name[i]) : win::AnsiLowerChar(name[i]));
  }
}

// Entry `index` (0-based) of a packed list of three-letter abbreviations held in `size` bytes;
// empty where the list is shorter.
std::string_view abbreviation(const char* list, size_t size, int index) {
  // The list may fill its array without a terminating zero, so its length is bounded by the array
  // size.
  const size_t length = strnlen(list, size);
  const size_t at = static_cast<size_t>(index) * kAbbreviationLength;
  if (at >= length) return {};
  return {list + at, std::min<size_t>(kAbbreviationLength, length - at)};
}

// A missing name becomes an empty text, so nothing is written for it.
std::string_view fullName(const char* name) { return name != nullptr ? std::string_view(name) : std::string_view(); }

// Width of a text in the context's font.
int extentOf(win::HDC dc, std::string_view text) {
  // The low word of the result is the width; the height above it is masked off.
  return static_cast<int>(win::GetTextExtent(dc, text.data(), static_cast<int>(text.size())) & 0xFFFF);
}

// Shows a date through a section. In sample mode (a device context given) it shows the widest
// text instead: every digit an 8 and, of each list of names, the widest one.
class DateWriter {
 public:
  DateWriter(const char* text, uint16_t flags, const NationalSymbols& sym, MaskOutput& out,
             win::HDC sampleDc = nullptr, MskSampleBy by = MskSampleBy::kWidth)
      : f_(text), flags_(flags), sym_(sym), out_(out), dc_(sampleDc), by_(by) {}

  // i_ is not set back, so a writer serves one section only; both callers below make a new one.
  void write(std::string_view section) {
    s_ = section;
    while (i_ < s_.size()) item();
  }

 private:
  // Past the end this yields a zero, so items can look ahead without checking the length.
  char at(size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

  void number(int v, char width) {
    // Two digits even for width '1', since such an element can grow to two, as in month 12.
    if (dc_ != nullptr) return out_.repeat('8', 2);
    out_.putNumber(v, width == '1' ? 1 : 2);
  }

  int extent(std::string_view text) const {
    // Counting characters does not measure with the device context, but one must still be given,
    // as it is what switches sample mode on.
    return by_ == MskSampleBy::kCharacters ? static_cast<int>(text.size()) : extentOf(dc_, text);
  }

  template <class Entry>
  std::string_view widest(int count, Entry entry) const {
    std::string_view best;
    for (int k = 0; k < count; ++k) {
      const std::string_view candidate = entry(k);
      // Of equally wide entries the first one stays; with no names at all the result is empty.
      if (extent(candidate) > extent(best)) best = candidate;
    }
    return best;
  }
  std::string_view monthAbbreviation(int k) const {
    return abbreviation(sym_.monthAbbreviations, sizeof sym_.monthAbbreviations, k);
  }
  std::string_view weekdayAbbreviation(int k) const {
    return abbreviation(sym_.weekdayAbbreviations, sizeof sym_.weekdayAbbreviations, k);
  }

  void month() {
    const char width = at(1);
    const char caseDigit = at(2);
    // The step mirrors the compiler: numbers take two characters, names a third for the case. For
    // a number, caseDigit already belongs to the next item and is not used.
    i_ += width >= '3' ? 3 : 2;
    if (width < '3') return number(f_.month, width);
    // The sample must not depend on the date, so this comes before the range check, which would
    // leave the name out.
    if (dc_ != nullptr) {
      if (width == '3') return putName(widest(12, [&](int k) { return monthAbbreviation(k); }), caseDigit, out_);
      return putName(widest(12, [&](int k) { return fullName(sym_.monthNames[k]); }), caseDigit, out_);
    }
    if (f_.month < 1 || f_.month > 12) return;  // the empty date has no month name
    if (width == '3') return putName(monthAbbreviation(f_.month - 1), caseDigit, out_);
    putName(fullName(sym_.monthNames[f_.month - 1]), caseDigit, out_);
  }

  void day() {
    const char width = at(1);
    const char caseDigit = at(2);
    i_ += width >= '3' ? 3 : 2;
    if (width < '3') return number(f_.day, width);
    if (dc_ != nullptr) {
      if (width == '3') return putName(widest(7, [&](int k) { return weekdayAbbreviation(k); }), caseDigit, out_);
      return putName(widest(7, [&](int k) { return fullName(sym_.weekdayNames[k]); }), caseDigit, out_);
    }
    if (!f_.dated()) return;  // the empty date has no weekday
    // The result is used directly as the 0-based index into both weekday lists.
    const int weekday = bcvWeekday(bcvJulianDay(f_.year, f_.month, f_.day));
    if (width == '3') return putName(weekdayAbbreviation(weekday), caseDigit, out_);
    putName(fullName(sym_.weekdayNames[weekday]), caseDigit, out_);
  }

  void hour() {
    int h = f_.hour;
    // Hour 0 shows as 12, 12 stays 12 and 15 becomes 3.
    if ((flags_ & kSect12Hour) != 0) h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
    number(h, at(1));
    i_ += 2;
  }

  void seconds() {
    number(f_.second, at(1));
    // The clamp keeps the loop within the six digits and turns a missing digit, read as zero, into
    // no fraction.
    const int fraction = std::clamp(at(2) - '0', 0, 6);
    i_ += 3;
    if (fraction == 0) return;
    out_.put('.');
    // The digits are cut, not rounded: 123987 with three places shows 123.
    for (int k = 0; k < fraction; ++k) out_.put(dc_ != nullptr ? '8' : f_.fraction[k]);
  }

  void clockHalf() {
    const char form = at(1);
    i_ += 2;
    // Both texts may fill their arrays without a terminating zero.
    const std::string_view morning(sym_.morning, strnlen(sym_.morning, sizeof sym_.morning));
    const std::string_view afternoon(sym_.afternoon, strnlen(sym_.afternoon, sizeof sym_.afternoon));
    std::string_view shown = f_.hour < 12 ? morning : afternoon;
    if (dc_ != nullptr) shown = extent(afternoon) > extent(morning) ? afternoon : morning;
    // The A/P forms show only the first character. This comes after the choice of the wider text,
    // so a sample takes the first character of that one.
    if (form == '3' || form == '4') shown = shown.substr(0, 1);
    putName(shown, (form == '2' || form == '4') ? '2' : '0', out_);
  }

  void quoted() {
    const char q = at(0);
    ++i_;
    while (i_ < s_.size()) {
      // A doubled quote shows one quote and must be tested before the single one, which ends the
      // text.
      if (s_[i_] == q && at(1) == q) {
        out_.put(q);
        i_ += 2;
      } else if (s_[i_] == q) {
        ++i_;
        return;
      } else {
        out_.put(s_[i_++]);
      }
    }
  }

  // Each branch moves i_ forward, which is what ends the loop in write().
  void item() {
    switch (at(0)) {
      case 'Y':
        if (dc_ != nullptr) {
          out_.repeat('8', at(1) == '2' ? 2 : 4);
        } else {
          // For two digits the year is reduced to its last two: 2007 is passed as 7 with width 2.
          out_.putNumber(at(1) == '2' ? f_.year % 100 : f_.year, at(1) == '2' ? 2 : 4);
        }
        i_ += 2;
        return;
      case 'M': return month();
      case 'D': return day();
      case 'H': return hour();
      case 'I': number(f_.minute, at(1)); i_ += 2; return;
      case 'S': return seconds();
      case 'A': return clockHalf();
      case '"': case '\'': return quoted();
      case '\\':
        if (at(1) != '\0') out_.put(at(1));
        i_ += 2;
        return;
      default: out_.put(at(0)); ++i_;
    }
  }

  DateFields f_;
  uint16_t flags_;
  const NationalSymbols& sym_;
  MaskOutput& out_;
  // Null means normal output; a device context turns every item that depends on the value into its
  // sample.
  win::HDC dc_;  // sample mode when set
  MskSampleBy by_;
  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

void mskCopyDateText(const char* value, size_t available, char text[kMaskDateTextSize]) {
  // Starting from the empty value, a shorter text replaces only its beginning: a date alone keeps
  // the time part of the empty text.
  std::memcpy(text, kEmptyDateTimeText, kMaskDateTextSize);
  const size_t n = std::min<size_t>(available, kDateTimeTextLength);
  for (size_t i = 0; i < n && value[i] != '\0'; ++i) text[i] = value[i];
}

// The text holds the empty date before anything can fail, so after a refused length the caller
// still finds a complete text. A character value with zero or negative length yields the empty
// date without an error.
uint16_t mskValueDate(const void* value, int32_t length, uint16_t type, uint32_t precisionArg,
                      char text[kMaskDateTextSize]) {
  std::memcpy(text, kEmptyDateTimeText, kMaskDateTextSize);
  switch (type) {
    case kValueDateTime:
      // The length argument is not used for this type; the copy ends at a zero byte or at the full
      // text length.
      mskCopyDateText(static_cast<const char*>(value), kDateTimeTextLength, text);
      return 0;
    case kValueChar:
    case kValueChar2:
      if (length > kMaskMaxDateTextLength) return mskFail(kMsgMaskBadDate);
      mskCopyDateText(static_cast<const char*>(value), length > 0 ? static_cast<size_t>(length) : 0, text);
      return 0;
    default: {
      const uint16_t id = BCVTODAT(text, value, length, type, precisionArg);
      // The terminator is set whether or not the conversion succeeded.
      text[kDateTimeTextLength] = '\0';
      return id;
    }
  }
}

// The section must be one compiled by mskCompile with the flags stored for it; the 12-hour clock,
// for one, is known only from the flags.
void mskFormatDate(const char text[kMaskDateTextSize], const char* section, uint16_t flags,
                   const NationalSymbols& symbols, MaskOutput& out) {
  DateWriter(text, flags, symbols, out).write(section);
}

void mskSampleDate(const char* section, uint16_t flags, const NationalSymbols& symbols, win::HDC dc,
                   MskSampleBy by, MaskOutput& out) {
  // The empty date only fills the fields; with a null dc it would be formatted as an ordinary
  // value.
  DateWriter(kEmptyDateTimeText, flags, symbols, out, dc, by).write(section);
}
