// Number formatting: the digits of a value, section layout, exponent form and the general form.
#include "zmutl01/foundation/msk_number.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/foundation/bcv_parse_read.h"
#include "zmutl01/foundation/msk_compile.h"
#include "zmutl01/foundation/msk_date.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// Both bounds are values of DigitString's point and are themselves plain: 1234567890 has point 10
// and shows in full, while 12345678901 has point 11 and takes the exponent form.
constexpr int kGeneralPlainLow = -9;       // general form: plain decimal for points in -9..10
constexpr int kGeneralPlainHigh = 10;
constexpr int kWideIntegerDigits = 10;     // more integer digits than this may force 0.0##E-#0
constexpr int kMaxTextExponent = 10000;

// Copies the bytes instead of casting the pointer, so the value needs no particular alignment.
template <class T>
T load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number text into digits; false when the text is no number.
bool digitsOfText(std::string_view s, DigitString* d) {
  *d = DigitString{};
  size_t i = 0;
  auto blanks = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  blanks();
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) d->negative = s[i++] == '-';
  bool anyDigit = false;
  bool point = false;
  int integerCount = 0;
  // A second point ends this loop and is then refused by the check for leftover characters, so
  // "1.2.3" is no number.
  for (; i < s.size() && (isDigit(s[i]) || (s[i] == '.' && !point)); ++i) {
    if (s[i] == '.') {
      point = true;
      continue;
    }
    anyDigit = true;
    // Leading zeros are never stored, but those behind the point move it down: "0.05" becomes the
    // digit 5 with point -1, that is 0.5 x 10^-1.
    if (s[i] == '0' && d->count == 0) {
      if (point) --integerCount;  // a leading zero of the fraction
      continue;
    }
    // Digits beyond the capacity are dropped, yet integer ones still count below, so the magnitude
    // stays right.
    if (d->count < kDigitStringMax) d->digits[d->count++] = s[i];
    if (!point) ++integerCount;
  }
  // Refuses an empty or blank text, a lone sign and a lone point.
  if (!anyDigit) return false;
  int exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size() || !isDigit(s[i])) return false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      exponent = exponent * 10 + (s[i] - '0');
      // Checked after each digit, so a long run of exponent digits cannot overflow the int.
      if (exponent > kMaxTextExponent) return false;
    }
    if (negative) exponent = -exponent;
  }
  blanks();
  if (i != s.size()) return false;
  while (d->count > 0 && d->digits[d->count - 1] == '0') --d->count;
  d->point = integerCount + exponent;
  // Zero has one form only, with no digits, point or sign, so "-0.00" is not negative and selects
  // the zero section.
  if (d->count == 0) *d = DigitString{};
  return true;
}

uint16_t digitsOfDouble(double v, int maxDigits, DigitString* d) {
  if (!bcvDigitsOfDouble(v, maxDigits, d)) return mskFail(kMsgDecimalOverflow);
  return 0;
}

// Lays out one section; the digits are final (moved, rounded) and, for an exponent section, the
// mantissa with its exponent.
class Layout {
 public:
  // The digits, section, symbols and output are held by reference and must outlive the layout. A
  // layout writes one value once, since its counters are not reset.
  Layout(const DigitString& d, const NumberSection& s, const NationalSymbols& sym, MaskOutput& out, int exponent)
      : d_(d), s_(s), sym_(sym), out_(out), exponent_(exponent) {
    // A value below 1 has no integer digits: 0.5 has point 0, and 0.05 has point -1.
    integer_ = d.count > 0 ? std::max(d.point, 0) : 0;
    fill_ = fillCharacter(s.text);
  }

  void write(bool minus) {
    if (minus) out_.put('-');
    const char* p = s_.text;
    while (*p != '\0') p = item(p);
  }

 private:
  // Looks ahead for the first "*x" outside quotes and escapes, because placeholders standing
  // before it need the fill character too. An unclosed quote makes the rest literal, so there is
  // none.
  static char fillCharacter(const char* p) {
    for (; *p != '\0'; ++p) {
      if ((*p == '"' || *p == '\'')) {
        const char q = *p++;
        while (*p != '\0' && *p != q) ++p;
        if (*p == '\0') return '\0';
      } else if (*p == '\\' && p[1] != '\0') {
        ++p;
      } else if (*p == '*' && p[1] != '\0') {
        return p[1];
      }
    }
    return '\0';
  }

  // Integer digit at pos places left of the point (pos < integer_).
  char integerDigit(int pos) const {
    // Places below the stored digits are zeros: the digits 12 with point 4 read as 1200.
    const int index = d_.point - 1 - pos;
    return index < d_.count ? d_.digits[index] : '0';
  }

  void showDigit(char c) {
    out_.put(c);
    shown_ = true;
  }

  // The integer digits from the top down to position `lowest`, grouped when the section groups.
  void leadingDigits(int lowest) {
    for (int pos = integer_ - 1; pos >= lowest; --pos) {
      showDigit(integerDigit(pos));
      // Separators are added here only among the digits written ahead of the placeholders; between
      // placeholders they come from the section's own ",".
      if ((s_.flags & kSectGroups) != 0 && pos > 0 && pos % 3 == 0) out_.put(sym_.thousandsSeparator);
    }
  }

  // What a placeholder shows when the value has no digit for it. Only the written zero counts as a
  // shown digit, so a "," after it appears: 12 through 0,000 gives 0,012.
  void noDigit(char placeholder) {
    switch (placeholder) {
      case '0': case '9': showDigit('0'); break;
      case '?': out_.put(' '); break;
      default:
        if (fill_ != '\0') out_.put(fill_);
    }
  }

  void placeholder(char c) {
    if (!pointPassed_) {
      const int pos = s_.integerDigits - 1 - integerSeen_;
      // Digits that exceed the placeholders go out before the first one, so none is lost: 12345
      // through 00 writes 123 here, then 4 and 5 in the placeholders.
      if (integerSeen_++ == 0) leadingDigits(std::max<int>(s_.integerDigits, 0));
      if (pos >= 0 && pos < integer_) return showDigit(integerDigit(pos));
      return noDigit(c);
    }
    // A negative index is a zero between the point and the first stored digit: 0.05 has point -1,
    // so its first place shows 0 and its second 5.
    const int index = d_.point + fractionSeen_++;
    if (index < d_.count) return showDigit(index < 0 ? '0' : d_.digits[index]);
    noDigit(c);
  }

  // A doubled quote inside the text gives one quote character. An unclosed text runs to the
  // terminator, which is returned so that write() stops there.
  const char* quoted(const char* p) {
    const char q = *p++;
    for (; *p != '\0'; ++p) {
      if (*p == q && p[1] == q) {
        out_.put(q);
        ++p;
      } else if (*p == q) {
        return p + 1;
      } else {
        out_.put(*p);
      }
    }
    return p;
  }

  // The item takes four characters: the E, a mark for its case, the sign and a digit for
  // putNumber. If the section ends within it, only the E is skipped, so nothing is read past the
  // terminator.
  const char* exponentItem(const char* p) {
    if (p[1] == '\0' || p[2] == '\0' || p[3] == '\0') return p + 1;
    out_.put(p[1] == '0' ? 'e' : 'E');
    if (exponent_ < 0) {
      out_.put('-');
    } else if (p[2] == '+') {
      out_.put('+');
    }
    out_.putNumber(exponent_ < 0 ? -int64_t{exponent_} : exponent_, p[3] - '0');
    return p + 4;
  }

  // Shows the item at p; returns the place after it.
  const char* item(const char* p) {
    const char c = *p;
    if (mskIsDigitPlaceholder(c)) {
      placeholder(c);
      return p + 1;
    }
    switch (c) {
      case '.':
        // With no integer placeholder nothing has written the integer digits yet, so they go out
        // before the point: 12.5 through .00 gives 12.50.
        if (s_.integerDigits <= 0 && !pointPassed_) leadingDigits(0);
        pointPassed_ = true;
        out_.put(sym_.decimalPoint);
        return p + 1;
      case ',':
        // Before the first digit the separator is left out, so 12 through #,##0 shows 12 and not
        // ,12.
        if (shown_) out_.put(sym_.thousandsSeparator);
        return p + 1;
      case '$': out_.put(sym_.currency); return p + 1;
      // The fill character was read by the constructor; the item itself shows nothing.
      case '*': return p[1] != '\0' ? p + 2 : p + 1;
      case '"': case '\'': return quoted(p);
      case '\\':
        if (p[1] == '\0') return p + 1;
        out_.put(p[1]);
        return p + 2;
      case 'E': return exponentItem(p);
      default: out_.put(c); return p + 1;
    }
  }

  const DigitString& d_;
  const NumberSection& s_;
  const NationalSymbols& sym_;
  MaskOutput& out_;
  int exponent_;
  int integer_ = 0;
  char fill_ = '\0';
  int integerSeen_ = 0;
  int fractionSeen_ = 0;
  bool pointPassed_ = false;
  bool shown_ = false;
};

// Takes the digits by value because it rounds them and moves their point.
void formatExponent(DigitString d, const NumberSection& s, bool minus, const NationalSymbols& sym,
                    MaskOutput& out) {
  const int integer = std::max<int>(s.integerDigits, 0);
  const int fraction = 1 - s.roundingPlace;
  int exponent = 0;
  if (d.count > 0) {
    bcvRoundDigitString(d, integer + fraction);
    // Taken after rounding, since a carry raises the point: 99999 rounded to four digits becomes 1
    // with point 6, which gives mantissa 1 and exponent 5 for one integer digit.
    exponent = d.point - integer;
    d.point = integer;
  }
  if (d.count == 0) d.negative = false;
  Layout(d, s, sym, out, exponent).write(minus && d.negative);
}

// Compiled once, on first use. The mask is static as well because the section keeps the text
// pointer obtained from it.
const NumberSection& wideSection() {
  static const BcvMask mask = [] {
    BcvMask m;
    mskCompile(m, kWideNumberPattern, kValueDouble, 0);
    return m;
  }();
  static const NumberSection section = mskNumberSection(mask, 0);
  return section;
}

}  // namespace

// The section index is not checked; it must be below kMskSections. The text is pointed to, not
// copied, so the mask must outlive the result.
NumberSection mskNumberSection(const BcvMask& mask, int n) {
  return {bcvSectionText(mask, n), mask.sectionFlags[n], mask.integerDigits[n], mask.roundingPlace[n],
          mask.powerOfTen[n]};
}

// Lets mskFormatNumber keep a section of pure literal text for a large value instead of replacing
// it with the exponent form.
bool mskShowsDigits(const NumberSection& section) {
  for (const char* p = section.text; *p != '\0'; ++p) {
    if (mskIsDigitPlaceholder(*p) || *p == '.') return true;
    if (*p == '"' || *p == '\'') {
      const char q = *p;
      while (p[1] != '\0' && p[1] != q) ++p;
      // An unclosed quote makes everything after it literal, so no placeholder can follow.
      if (p[1] == '\0') return false;
      ++p;
    } else if ((*p == '\\' || *p == '*') && p[1] != '\0') {
      ++p;
    } else if (*p == 'E') {
      return true;  // an exponent form shows its mantissa
    }
  }
  return false;
}

// The result points into the value. A length of zero or below gives an empty text, and no
// terminator is needed within the length.
std::string_view mskCharValue(const void* value, int32_t length, uint32_t precisionArg) {
  const char* text = static_cast<const char*>(value);
  const size_t available = std::min<size_t>(length > 0 ? static_cast<size_t>(length) : 0,
                                            bcvPrecisionOf(precisionArg));
  return {text, static_cast<size_t>(std::find(text, text + available, '\0') - text)};
}

// For the fixed-size types the length is not looked at, so the caller must supply the full value.
uint16_t mskValueDigits(const void* value, int32_t length, uint16_t type, uint32_t precisionArg,
                        DigitString* digits) {
  *digits = DigitString{};
  switch (type) {
    case kValueChar:
    case kValueChar2: {
      const std::string_view s = mskCharValue(value, length, precisionArg);
      return digitsOfText(s, digits) ? 0 : static_cast<uint16_t>(bcvParseFailure(kMsgParseNotNumber, s, true));
    }
    case kValueDecimal: bcvDigitsOfPacked(static_cast<const uint8_t*>(value), precisionArg, digits); return 0;
    case kValueLong: bcvDigitsOfLong(load<int32_t>(value), digits); return 0;
    case kValueShort: bcvDigitsOfLong(load<int16_t>(value), digits); return 0;
    // The digit limit follows the type's precision: more digits of a single would show the noise
    // of its binary form, such as 0.1 turning into 0.100000001.
    case kValueSingle: return digitsOfDouble(load<float>(value), 8, digits);
    case kValueDouble: return digitsOfDouble(load<double>(value), 16, digits);
    case kValueDateTime: {
      char text[kMaskDateTextSize];
      mskCopyDateText(static_cast<const char*>(value), kDateTimeTextLength, text);
      double number = 0;
      bcvDateToDouble(&number, text, precisionArg, 0);
      return digitsOfDouble(number, 16, digits);
    }
    // An unknown type gives zero and no error.
    default: return 0;
  }
}

void mskFormatNumber(const DigitString& value, const NumberSection& section, bool minus,
                     const NationalSymbols& symbols, MaskOutput& out) {
  DigitString d = value;
  // Scaling only moves the point: 0.125 with powerOfTen 2 goes from point 0 to point 2 and shows
  // as 12.5. Zero keeps point 0.
  if (d.count > 0) d.point += section.powerOfTen;
  if ((section.flags & kSectExponent) != 0) return formatExponent(d, section, minus, symbols, out);
  DigitString rounded = d;
  // The digits to keep are the integer digits plus the fraction places: 1234.567 with
  // roundingPlace -1 keeps 4 + 2 = 6 and becomes 1234.57. For small values the number can be zero
  // or negative.
  if (rounded.count > 0) bcvRoundDigitString(rounded, rounded.point + 1 - section.roundingPlace);
  // A value that rounds away loses its sign, so -0.004 through 0.00 shows 0.00.
  if (rounded.count == 0) rounded.negative = false;
  // Counted after rounding, because a carry can add a digit: 9999999999.9 without fraction places
  // has eleven.
  const int integer = rounded.count > 0 ? rounded.point : 0;
  if (mskShowsDigits(section) && integer > kWideIntegerDigits && integer > section.integerDigits) {
    // Passes the unrounded digits, so they are rounded only once. The sign comes from the value
    // and not from minus, because a negative section's own sign or parentheses are not shown here.
    return formatExponent(d, wideSection(), d.negative, symbols, out);
  }
  Layout(rounded, section, symbols, out, 0).write(minus && rounded.negative);
}

void mskFormatGeneral(const DigitString& d, const NationalSymbols& symbols, MaskOutput& out) {
  if (d.count == 0) return out.put('0');
  if (d.point < kGeneralPlainLow || d.point > kGeneralPlainHigh) {
    return formatExponent(d, wideSection(), d.negative, symbols, out);
  }
  if (d.negative) out.put('-');
  // The zeros between the point and the first digit number -point: the digits 123 with point -2
  // give 0.00123.
  if (d.point <= 0) {
    out.put('0');
    out.put(symbols.decimalPoint);
    out.repeat('0', -d.point);
    return out.put(std::string_view(d.digits, d.count));
  }
  // An integer with fewer stored digits than places is filled up with zeros.
  for (int i = 0; i < d.point; ++i) out.put(i < d.count ? d.digits[i] : '0');
  if (d.count > d.point) {
    out.put(symbols.decimalPoint);
    out.put(std::string_view(d.digits + d.point, d.count - d.point));
  }
}
