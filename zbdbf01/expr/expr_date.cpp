// Numbers, dates and sort keys of the expression engine (see expr_date.h).
#include "zbdbf01/expr/expr_date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

// c(m) of the cumulative month table, for m = 1 to 13 (13: after December).
constexpr int kMonthCorrection[14] = {0, 0, 1, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6};

constexpr int32_t kJulianYearOne = 1721426;
constexpr int32_t kJulianPastEnd = 25657592;  // the day after 31 December 65535 (16-bit years)

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Multiplies by 10^digits for the digits (0 to 3) still in the accumulator.
constexpr double kScaleUp[4] = {1.0, 10.0, 100.0, 1000.0};
constexpr double kScaleDown[4] = {1.0, 0.1, 0.01, 0.001};

// The fraction digits are scaled by multiplications (0.0001 per four, then 0.1, 0.01 or 0.001).
double scaleFraction(double result, int fraction) {
  for (int i = 0; i < fraction / 4; ++i) result *= 0.0001;
  if (fraction % 4 != 0) result *= kScaleDown[fraction % 4];
  return result;
}

// The digits of a number as the conversion gathers them: groups of four in a 16-bit accumulator.
struct DigitGroups {
  double result = 0;
  int16_t accumulator = 0;
  int digits = 0;          // all digits
  int fraction = 0;        // digits after the point
  int trailingZeros = 0;   // trailing zero digits of the accumulator

  void add(int digit, bool negative) {
    accumulator = static_cast<int16_t>(accumulator * 10 + (negative ? -digit : digit));
    ++digits;
    trailingZeros = digit == 0 ? trailingZeros + 1 : 0;
    if (digits % 4 == 0) {
      result = digits == 4 ? accumulator : result * 10000 + accumulator;
      accumulator = 0;
      trailingZeros = 0;
    }
  }

  double finish() {
    while (fraction > 0 && trailingZeros > 0) {
      accumulator = static_cast<int16_t>(accumulator / 10);
      --digits;
      --fraction;
      --trailingZeros;
    }
    if (digits <= 3) {
      result = accumulator;
    } else {
      result *= kScaleUp[digits % 4];
      if (accumulator != 0) result += accumulator;
    }
    return scaleFraction(result, fraction);
  }
};

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && utlIsBlank(*p)) ++p;
  return p;
}

// The digits from p on (digits with at most one point), and where they end.
ExprDigits scanDigits(const char* p, const char* end, const char** stop) {
  ExprDigits d;
  int point = -1;  // digits before the point, once it is met
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit <= 9) {
      d.add(digit);
    } else if ((*p == '.' || *p == ',') && point < 0) {
      point = d.digits;
    } else {
      break;
    }
  }
  d.fraction = point < 0 ? 0 : d.digits - point;
  *stop = p;
  return d;
}

}  // namespace

// With at most 15 digits every step of the grouped conversion is exact, so the integer value of
// the digits is its result before the fraction is scaled, less the trailing zeros it drops: those
// of the last group of four (not yet flushed), while fraction digits remain.
double exprDigitsToDouble(const ExprDigits& d) {
  uint64_t value = d.value;
  int fraction = d.fraction;
  for (int inGroup = d.digits % 4; inGroup > 0 && fraction > 0 && value % 10 == 0; --inGroup) {
    value /= 10;
    --fraction;
  }
  const double whole = value == 0 ? 0.0 : d.negative ? -static_cast<double>(value) : static_cast<double>(value);
  return scaleFraction(whole, fraction);
}

namespace {

// A number text's digits: where they begin (after blanks and a sign) and end, and their value.
struct NumberText {
  ExprDigits digits;
  const char* first;
  const char* stop;
};

NumberText scanNumber(const char* text, const char* end) {
  const char* p = skipBlanks(text, end);
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    p = skipBlanks(p + 1, end);
  }
  NumberText n{{}, p, p};
  n.digits = scanDigits(p, end, &n.stop);
  n.digits.negative = negative;
  return n;
}

}  // namespace

// Longer texts take the groups one by one.
double exprTextToDouble(const char* text, const char* end) {
  const NumberText n = scanNumber(text, end);
  if (n.digits.digits <= kExprExactDigits) return exprDigitsToDouble(n.digits);
  DigitGroups groups;
  bool point = false;
  for (const char* p = n.first; p < n.stop; ++p) {
    if (isDigit(*p)) {
      groups.add(*p - '0', n.digits.negative);
      if (point) ++groups.fraction;
    } else {
      point = true;
    }
  }
  return groups.finish();
}

double exprTextToDouble(const char* text) { return exprTextToDouble(text, text + std::strlen(text)); }

namespace {

constexpr double kTensUpToExact[kExprExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

// Both the digits' integer value (below 2^53) and the power of ten are exact doubles, so their
// quotient, rounded once, is the nearest double to the decimal value.
double exprDigitsToNearest(const ExprDigits& d) {
  if (d.value == 0) return 0.0;
  // Whole numbers need no division (a division by 1 still waits for the divider).
  const double v = d.fraction == 0 ? static_cast<double>(d.value)
                                   : static_cast<double>(d.value) / kTensUpToExact[d.fraction];
  return d.negative ? -v : v;
}

double exprTextToNearest(const char* text, const char* end) {
  const NumberText n = scanNumber(text, end);
  if (n.digits.digits <= kExprExactDigits) return exprDigitsToNearest(n.digits);
  std::string digits(n.first, n.stop);
  std::replace(digits.begin(), digits.end(), ',', '.');
  double v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
  return n.digits.negative && v != 0 ? -v : v;
}

namespace {

// The three numbers of a date text, as written.
struct DateNumbers {
  uint32_t n[3] = {0, 0, 0};
  int separators = 0;
};

DateNumbers readDateNumbers(const char* text, char separator) {
  DateNumbers d;
  for (const char* p = text; *p != '\0'; ++p) {
    if (d.separators == 3) utlRaiseError(kMsgInvalidDate, text);
    if (*p == separator) {
      ++d.separators;
    } else if (isDigit(*p)) {
      uint32_t& n = d.n[d.separators];
      // Saturate: such a number is refused below as a month or day, or is no year of a date.
      n = n > 100000 ? n : n * 10 + static_cast<uint32_t>(*p - '0');
    } else if (!utlIsBlank(*p)) {
      utlRaiseError(kMsgInvalidDate, text);
    }
  }
  return d;
}

}  // namespace

double exprDateTextToJulian(const char* text, uint16_t order, char separator) {
  DateNumbers d = readDateNumbers(text, separator);
  if (d.n[0] == 0 && d.n[1] == 0 && d.n[2] == 0) return kNullDate;
  uint32_t month = d.n[0], day = d.n[1], year = d.n[2];
  if (order == kDateOrderDmy) {
    month = d.n[1];
    day = d.n[0];
  } else if (order == kDateOrderYmd && d.separators >= 2) {
    month = d.n[1];
    day = d.n[2];
    year = d.n[0];
  }
  if (year < 100) year += 1900;
  if (d.separators == 1) {
    DateTimeParts now;
    utlGetDateTime(&now);
    year = now.year;
  }
  if (month == 0 || month > 12) utlRaiseError(kMsgIncorrectMonth, text);
  if (year > 0xFFFF) utlRaiseError(kMsgInvalidDate, text);
  if (day == 0 || day > static_cast<uint32_t>(dbf::daysInMonth(year, month))) {
    utlRaiseError(kMsgIncorrectDay, text);
  }
  return exprYmdToJulian(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                         static_cast<uint16_t>(day));
}

double exprYmdToJulian(uint16_t year, uint16_t month, uint16_t day) {
  if (day == 0 || month < 1 || month > 12) return kNullDate;
  const int32_t y = int32_t{year} - 1;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  int32_t julian = 1721425 + 365 * y + y / 4 - y / 100 + y / 400 + 30 * (month - 1) +
                   kMonthCorrection[month] + day;
  if (month >= 3 && !leap) --julian;
  return julian;
}

void exprJulianToYmd(double julian, uint16_t* year, uint16_t* month, uint16_t* day) {
  *year = *month = *day = 0;
  if (!(julian >= kJulianYearOne && julian < kJulianPastEnd)) return;  // NaN too
  int32_t n = static_cast<int32_t>(julian) - kJulianYearOne;
  const int32_t q400 = n / 146097;
  int32_t y = 400 * q400 + 1;
  int32_t r = n - 146097 * q400;
  int32_t q100 = r / 36524;
  if (q100 > 3) q100 = 3;
  y += 100 * q100;
  r -= 36524 * q100;
  const int32_t q4 = r / 1461;
  y += 4 * q4;
  r -= 1461 * q4;
  int32_t q1 = r / 365;
  if (q1 > 3) q1 = 3;
  y += q1;
  r -= 365 * q1;
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  if (!leap && r >= 59) ++r;
  int32_t k = r / 30;
  r -= 30 * k;
  if (kMonthCorrection[k + 1] > r) {
    --k;
    r += 30;
  }
  *year = static_cast<uint16_t>(y);
  *month = static_cast<uint16_t>(k + 1);
  *day = static_cast<uint16_t>(r - kMonthCorrection[k + 1] + 1);
}

double exprDbfDateToJulian(const char* field) {
  if (field[0] == ' ') return kNullDate;
  const auto date = dbf::decodeDateField({field, 8});
  if (!date) return kNullDate;
  return exprYmdToJulian(date->year, date->month, date->day);
}

namespace {

// Writes value % 10^width with leading zeros, or blanks for the null date.
char* putField(char* out, unsigned value, int width, bool blank) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = blank ? ' ' : static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

}  // namespace

void exprJulianToDateText(double julian, uint16_t format, char separator, char* out) {
  uint16_t y, m, d;
  exprJulianToYmd(julian, &y, &m, &d);
  const bool blank = julian == kNullDate;
  const int yearWidth = format >= kDateFourDigitYear ? 4 : 2;
  struct Part {
    unsigned value;
    int width;
  };
  const Part year{y, yearWidth}, monthPart{m, 2}, dayPart{d, 2};
  Part parts[3] = {monthPart, dayPart, year};
  if (format % 10 == kDateOrderDmy) {
    parts[0] = dayPart;
    parts[1] = monthPart;
  } else if (format % 10 == kDateOrderYmd) {
    parts[0] = year;
    parts[1] = monthPart;
    parts[2] = dayPart;
  }
  char* p = out;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) *p++ = separator;
    p = putField(p, parts[i].value, parts[i].width, blank);
  }
  *p = '\0';
}

double exprRound15(double value) {
  if (value == 0 || !std::isfinite(value)) return value;
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kExact = 22;  // the powers of ten a double holds exactly
  const double magnitude = std::fabs(value);
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  // log10 may miss by one next to a power of ten: the power itself decides.
  if (exponent >= 0 && exponent < kExact) {
    if (magnitude >= kPowers[exponent + 1]) ++exponent;
    if (magnitude < kPowers[exponent]) --exponent;
  }
  const int shift = 14 - exponent;
  // An integer of 15 digits scaled by an exact power: one rounding, to the nearest double.
  if (shift >= 0 && shift <= kExact && exponent >= -kExact) {
    return std::nearbyint(value * kPowers[shift]) / kPowers[shift];
  }
  if (shift < 0 && -shift <= kExact) return std::nearbyint(value / kPowers[-shift]) * kPowers[-shift];
  char text[32];
  std::snprintf(text, sizeof text, "%.14e", value);
  return std::strtod(text, nullptr);
}

void exprKeyToDouble(uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | key[i];
  bits = (bits >> 63) ? bits & ~(uint64_t{1} << 63) : ~bits;
  std::memcpy(key, &bits, 8);
}
