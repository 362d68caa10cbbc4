// Reading a number: a forgiving scan of the text (signs, parentheses, separators, the currency
// symbol, percent signs, an exponent and the mask's literal texts may appear or be left out), then
// the value 0.d1...dn x 10^P stored in the mask's value type. At most 60 significant digits are
// kept; an exponent above 1000 is refused.
//
// A character target never receives more than the precision of its value type: a text that would
// be longer (many "%" push the decimal point far left, an exponent far right) is refused whole.
#include <cmath>
#include <cstring>
#include <string>

#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/foundation/bcv_parse_read.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

constexpr int32_t kLongMax = 2147483647;
constexpr double kSingleMax = 3.402823466e38;

struct NumberScan {
  bool digitsSeen = false;
  bool pointSeen = false;
  bool exponentBegun = false;
  bool exponentHasDigitOrSign = false;
  bool signSeen = false;
  bool negative = false;
  bool parenOpen = false;
  bool closed = false;
  bool exponentNegative = false;
  char digits[kParseMaxDigits] = {};
  int count = 0;         // kept digits
  int integerCount = 0;  // digits before the decimal point, less leading zeros after it and "%"
  int exponent = 0;
};

// The literals of the mask's four sections, each with its scan place.
class SectionLiterals {
 public:
  explicit SectionLiterals(const BcvMask& mask) {
    for (int i = 0; i < 4; ++i) {
      sections_[i] = bcvCopySection(mask, i);
      place_[i] = 0;
    }
  }

  // Accepts input[at] (and maybe more of it); returns the characters taken, 0 for no match.
  size_t match(std::string_view input, size_t at, NumberScan& scan) {
    for (int i = 0; i < 4; ++i) {
      const size_t used = matchSection(i, input, at, scan);
      if (used != 0) return used;
    }
    return 0;
  }

 private:
  size_t matchSection(int i, std::string_view input, size_t at, NumberScan& scan) {
    const char* t = sections_[i].text;
    size_t p = place_[i];
    const char c = input[at];
    while (t[p] != '\0') {
      if (t[p] == '*' && t[p + 1] != '\0') {
        if (t[p + 1] == c) {
          scan.digitsSeen = true;  // a fill character stands for a digit place
          return 1;
        }
        p += 2;
      } else if (t[p] == '\\' && t[p + 1] != '\0') {
        if (t[p + 1] == c) {
          place_[i] = p + 2;
          return 1;
        }
        p += 2;
      } else if (t[p] == '"' || t[p] == '\'') {
        // The quoted text is taken whole when the input repeats it from here on.
        std::string quoted;
        const size_t end = bcvSkipQuoted(t, p, &quoted);
        if (!quoted.empty() && input.substr(at).starts_with(quoted)) {
          place_[i] = end;
          return quoted.size();
        }
        p = end;
      } else {
        ++p;
      }
    }
    place_[i] = p;
    return 0;
  }

  SectionText sections_[4];
  size_t place_[4];
};

bool startsWithCurrency(std::string_view input, size_t at, const char* currency) {
  const size_t n = std::strlen(currency);
  if (n == 0 || input.size() - at < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (bcvUpperAscii(input[at + i]) != bcvUpperAscii(currency[i])) return false;
  }
  return true;
}

class NumberReader {
 public:
  NumberReader(std::string_view input, const BcvMask& mask, const NationalSymbols& symbols)
      : input_(input), mask_(mask), symbols_(symbols), literals_(mask) {}

  // 0, or the message id of the failure (not yet stored).
  uint16_t scan(NumberScan& s) {
    for (size_t at = 0; at < input_.size();) {
      size_t used = 1;
      const uint16_t id = step(s, at, &used);
      if (id != 0) return id;
      at += used;
    }
    return s.parenOpen ? kMsgParseNotNumber : 0;
  }

 private:
  uint16_t step(NumberScan& s, size_t at, size_t* used) {
    const char c = input_[at];
    if (bcvIsDigit(c)) return digit(s, c - '0');
    if (c == symbols_.decimalPoint) {
      if (s.pointSeen || s.exponentBegun || s.closed) return kMsgParseNotNumber;
      s.pointSeen = true;
      return 0;
    }
    switch (c) {
      case '(':
        if (s.signSeen || s.digitsSeen || s.pointSeen) return kMsgParseNotNumber;
        s.negative = s.signSeen = s.parenOpen = true;
        return 0;
      case ')':
        if (!s.parenOpen) return kMsgParseNotNumber;
        s.parenOpen = false;
        s.closed = true;
        return 0;
      case '-':
      case '+':
        return sign(s, c == '-');
      case '%':
        if (s.digitsSeen) s.closed = true;
        if (mask_.powerOfTen[0] != 2) s.integerCount -= 2;
        return 0;
      default:
        break;
    }
    if (bcvUpperAscii(c) == bcvUpperAscii(symbols_.exponentLetter) && at + 1 < input_.size() &&
        (bcvIsDigit(input_[at + 1]) || input_[at + 1] == '-' || input_[at + 1] == '+')) {
      if ((!s.digitsSeen && !s.pointSeen) || s.closed || s.exponentBegun) return kMsgParseNotNumber;
      s.exponentBegun = true;
      return 0;
    }
    if (c == symbols_.thousandsSeparator) {
      if (c != ' ' && (!s.digitsSeen || s.closed)) return kMsgParseNotNumber;
      return 0;
    }
    if (utlIsBlank(c)) {
      if (s.digitsSeen) s.closed = true;
      return 0;
    }
    if (startsWithCurrency(input_, at, symbols_.currency)) {
      *used = std::strlen(symbols_.currency);
      return 0;
    }
    *used = literals_.match(input_, at, s);
    return *used == 0 ? kMsgParseNotNumber : 0;
  }

  static uint16_t digit(NumberScan& s, int d) {
    if (s.closed) return kMsgParseNotNumber;
    if (s.exponentBegun) {
      s.exponent = s.exponent * 10 + d;
      s.exponentHasDigitOrSign = true;
      return s.exponent > kParseMaxExponent ? kMsgParseExponentTooLarge : 0;
    }
    s.digitsSeen = true;
    if (d == 0 && s.count == 0) {
      if (s.pointSeen) --s.integerCount;
      return 0;
    }
    if (s.count < kParseMaxDigits) s.digits[s.count++] = static_cast<char>('0' + d);
    if (!s.pointSeen) ++s.integerCount;
    return 0;
  }

  static uint16_t sign(NumberScan& s, bool minus) {
    if (s.exponentBegun && !s.exponentHasDigitOrSign) {
      s.exponentNegative = minus;
      s.exponentHasDigitOrSign = true;
      return 0;
    }
    if (s.signSeen) return kMsgParseNotNumber;
    if (s.digitsSeen || s.pointSeen) s.closed = true;
    if (minus) s.negative = true;
    s.signSeen = true;
    return 0;
  }

  std::string_view input_;
  const BcvMask& mask_;
  const NationalSymbols& symbols_;
  SectionLiterals literals_;
};

// The value's text for a character target: sign, digits with the decimal point at place
// `pointPlace`, and the exponent. Empty when it would be longer than maxLength.
bool buildCharacterText(const NumberScan& s, int pointPlace, size_t maxLength, std::string* out) {
  std::string exponent;
  if (s.exponentBegun) exponent = std::string("E") + (s.exponentNegative ? "-" : "") + std::to_string(s.exponent);
  // Work out the length before building: the zeros may be many.
  int64_t length = (s.negative ? 1 : 0) + static_cast<int64_t>(exponent.size());
  if (s.count == 0) {
    length += 1;
  } else if (pointPlace <= 0) {
    length += 1 + int64_t{-pointPlace} + s.count;
  } else if (pointPlace >= s.count) {
    length += pointPlace;
  } else {
    length += s.count + 1;
  }
  if (length > static_cast<int64_t>(maxLength)) return false;
  std::string text = s.negative ? "-" : "";
  const std::string_view digits(s.digits, s.count);
  if (s.count == 0) {
    text += '0';
  } else if (pointPlace <= 0) {
    text += '.';
    text.append(static_cast<size_t>(-pointPlace), '0');
    text += digits;
  } else if (pointPlace >= s.count) {
    text += digits;
    text.append(static_cast<size_t>(pointPlace - s.count), '0');
  } else {
    text += digits.substr(0, pointPlace);
    text += '.';
    text += digits.substr(pointPlace);
  }
  *out = text + exponent;
  return true;
}

uint16_t storeCharacter(const NumberScan& s, int pointPlace, const BcvMask& mask, void* output,
                        int32_t* outputLength) {
  std::string text;
  if (!buildCharacterText(s, pointPlace, mask.precision, &text)) return kMsgParseNotNumber;
  std::memcpy(output, text.c_str(), text.size() + 1);
  *outputLength = static_cast<int32_t>(text.size());
  return 0;
}

uint16_t storePacked(const NumberScan& s, int p, const BcvMask& mask, void* output) {
  const uint32_t precisionArg = bcvMaskPrecisionArg(mask);
  const PackedLayout layout = bcvPackedLayout(precisionArg);
  auto* packed = static_cast<uint8_t*>(output);
  std::memset(packed, 0, static_cast<size_t>(layout.bytes));
  if (s.count > 0) {
    if (p > layout.integer) return kMsgDecimalOverflow;
    if (p == layout.integer && s.negative && bcvSignNeedsPosition(precisionArg)) return kMsgDecimalOverflow;
    for (int k = 0; k < s.count; ++k) {
      const int64_t place = int64_t{layout.integer} - p + k;
      if (place >= 0 && place < layout.digits) bcvSetPackedDigit(packed, layout, static_cast<int32_t>(place), s.digits[k] - '0');
    }
  }
  bcvSetPackedSign(packed, layout, s.negative);
  return 0;
}

void writeLittleEndian(void* output, uint32_t value, int bytes) {
  auto* b = static_cast<uint8_t*>(output);
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t storeInteger(const NumberScan& s, int p, uint16_t type, void* output) {
  const uint16_t overflow = type == kValueLong ? kMsgLongOverflow : kMsgShortOverflow;
  const int64_t limit = s.negative ? int64_t{kLongMax} + 1 : kLongMax;
  int64_t magnitude = 0;
  for (int k = 0; k < p; ++k) {
    const int d = k < s.count ? s.digits[k] - '0' : 0;
    if (magnitude * 10 + d > limit) return overflow;
    magnitude = magnitude * 10 + d;
  }
  const int64_t value = s.negative ? -magnitude : magnitude;
  if (type == kValueShort) {
    if (value < -32768 || value > 32767) return kMsgShortOverflow;
    writeLittleEndian(output, static_cast<uint32_t>(value), 2);
  } else {
    writeLittleEndian(output, static_cast<uint32_t>(value), 4);
  }
  return 0;
}

// The kept digits in groups of four, scaled by 10^(P - n) in steps of four places.
double buildDouble(const NumberScan& s, int p) {
  static constexpr double kUp[] = {1.0, 10.0, 100.0, 1000.0};
  static constexpr double kDown[] = {1.0, 0.1, 0.01, 0.001};
  double value = 0.0;
  int k = 0;
  for (; k + 4 <= s.count; k += 4) {
    int group = 0;
    for (int i = 0; i < 4; ++i) group = group * 10 + (s.digits[k + i] - '0');
    value = value * 10000.0 + group;
  }
  if (k < s.count) {
    int group = 0;
    for (int i = k; i < s.count; ++i) group = group * 10 + (s.digits[i] - '0');
    value = value * kUp[s.count - k] + group;
  }
  int power = p - s.count;
  for (; power >= 4; power -= 4) value *= 10000.0;
  for (; power <= -4; power += 4) value *= 0.0001;
  value = power >= 0 ? value * kUp[power] : value * kDown[-power];
  return s.negative ? -value : value;
}

uint16_t storeFloating(const NumberScan& s, int p, uint16_t type, void* output) {
  const double value = buildDouble(s, p);
  if (type == kValueSingle) {
    if (std::fabs(value) > kSingleMax) return kMsgSingleOverflow;
    const float single = static_cast<float>(value);
    std::memcpy(output, &single, sizeof single);
    return 0;
  }
  // Beyond the range of a double the text is no number this system can hold.
  if (!std::isfinite(value)) return kMsgParseNotNumber;
  if (type == kValueDouble) {
    std::memcpy(output, &value, sizeof value);
    return 0;
  }
  // A date-time target holds the 26 characters of its text, no terminator.
  char text[kDateTimeTextLength + 1];
  const uint16_t id = BCVTODAT(text, &value, sizeof value, kValueDouble, 0);
  if (id == 0) std::memcpy(output, text, kDateTimeTextLength);
  return id;
}

}  // namespace

int16_t bcvReadNumber(void* output, int32_t* outputLength, std::string_view input, const BcvMask& mask,
                      const NationalSymbols& symbols) {
  NumberScan s;
  NumberReader reader(input, mask, symbols);
  uint16_t id = reader.scan(s);
  if (id == 0 && !s.digitsSeen && !s.pointSeen) return kParseNoValue;
  const int pointPlace = s.integerCount - mask.powerOfTen[0];
  const int p = pointPlace + (s.exponentNegative ? -s.exponent : s.exponent);
  if (id == 0) {
    switch (mask.valueType) {
      case kValueChar:
      case kValueChar2:
        id = storeCharacter(s, pointPlace, mask, output, outputLength);
        break;
      case kValueDecimal:
        id = storePacked(s, p, mask, output);
        break;
      case kValueLong:
      case kValueShort:
        id = storeInteger(s, p, mask.valueType, output);
        break;
      case kValueSingle:
      case kValueDouble:
        id = storeFloating(s, p, mask.valueType, output);
        break;
      case kValueDateTime:
        id = storeFloating(s, p, mask.valueType, output);
        // The conversion stores its own error.
        if (id != kMsgParseNotNumber) return static_cast<int16_t>(id);
        break;
      default:
        break;
    }
  }
  if (id == 0) return 0;
  return bcvParseFailure(id, input, id == kMsgParseNotNumber);
}
