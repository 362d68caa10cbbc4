// Julian day numbers and DateTimeText: building, reading and the number forms of a date-time.
#include "zmutl01/foundation/bcv_date.h"

#include <cmath>
#include <iterator>

#include "zmutl01/include/zb_bcv.h"

namespace {

// Days before each month in a leap year; months after February lose one in other years.
constexpr int kDaysBefore[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr double kSecondPart = 1.0 / 86400.0;
constexpr double kMicroPart = 1.0 / 86400000000.0;
constexpr int64_t kMicrosPerDay = 86400000000LL;

// A DateTimeText read up to its terminator (at most 26 characters); positions past the end read
// as 0, and so does any non-digit.
struct TextReader {
  const char* text;
  int length;
  explicit TextReader(const char* t) : text(t), length(0) {
    while (length < kDateTimeTextLength && text[length] != '\0') ++length;
  }
  int32_t field(int pos, int width) const {
    int32_t value = 0;
    for (int i = pos; i < pos + width; ++i) {
      const char c = i < length ? text[i] : '0';
      value = value * 10 + ((c >= '0' && c <= '9') ? c - '0' : 0);
    }
    return value;
  }
};

struct DateParts {
  int32_t year = 0;
  int month = 0, day = 0;
  int32_t seconds = 0;       // of the day
  int32_t microseconds = 0;
};

bool hasDatePart(uint32_t precisionArg) { return bcvScaleOf(precisionArg) == 0; }
bool hasTimePart(uint32_t precisionArg) { return !(bcvScaleOf(precisionArg) == 0 && bcvPrecisionOf(precisionArg) <= 9); }

DateParts readParts(const char* text, bool withTime) {
  const TextReader cur(text);
  DateParts p;
  p.year = cur.field(0, 4);
  p.month = cur.field(5, 2);
  p.day = cur.field(8, 2);
  if (withTime) {
    const int32_t h = cur.field(11, 2), mi = cur.field(14, 2), s = cur.field(17, 2);
    p.seconds = h * 3600 + mi * 60 + s;
    p.microseconds = cur.field(20, 6);
  }
  return p;
}

double dayFraction(int64_t seconds, int64_t microseconds) {
  return static_cast<double>(seconds) * kSecondPart + static_cast<double>(microseconds) * kMicroPart;
}

// The time of a day fraction in microseconds: the nearest microsecond, then within the double's
// resolution the roundest count that gives the same number back (whole seconds first).
int64_t microsOfFraction(double number, double dayPart, double fraction) {
  const int64_t nearest = std::llround(fraction * static_cast<double>(kMicrosPerDay));
  for (int64_t grain = 1000000; grain >= 10; grain /= 10) {
    const int64_t c = (nearest + grain / 2) / grain * grain;
    if (c == nearest) return c;
    if (dayPart + dayFraction(c / 1000000, c % 1000000) == number) return c;
  }
  return nearest;
}

}  // namespace

bool bcvIsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int bcvDaysInMonth(int32_t year, int month) {
  if (month < 1 || month > 12) return 0;
  return (month == 2 && !bcvIsLeapYear(year)) ? 28 : kMonthDays[month - 1];
}

int32_t bcvJulianDay(int32_t year, int month, int day) {
  const int64_t y = int64_t{year} - 1;
  const int m = month < 1 ? 1 : (month > 12 ? 12 : month);
  int64_t dayOfYear = kDaysBefore[m - 1] + day;
  if (m > 2 && !bcvIsLeapYear(year)) --dayOfYear;
  return static_cast<int32_t>(365 * y + y / 4 - y / 100 + y / 400 + dayOfYear + 1721425);
}

void bcvCivilDate(int32_t julianDay, int32_t* year, int* month, int* day) {
  // Count from 0000-03-01 so that the leap day ends each 4-, 100- and 400-year cycle.
  const int64_t z = int64_t{julianDay} - 1721426 + 306;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int32_t>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

void bcvBuildDateText(char* output, int32_t year, int month, int day, int hour, int minute, int second,
                      int32_t microseconds) {
  // Each field's width and the character that follows it.
  struct Field {
    int width;
    char after;
  };
  static constexpr Field kFields[] = {{4, '-'}, {2, '-'}, {2, ' '}, {2, ':'},
                                      {2, ':'}, {2, '.'}, {6, '\0'}};
  const int64_t values[] = {year, month, day, hour, minute, second, microseconds};
  char* out = output;
  for (size_t f = 0; f < std::size(kFields); ++f) {
    int64_t v = values[f] < 0 ? -values[f] : values[f];
    for (int i = kFields[f].width - 1; i >= 0; --i, v /= 10) {
      out[i] = static_cast<char>('0' + v % 10);
    }
    out += kFields[f].width;
    *out++ = kFields[f].after;
  }
}

void bcvDateToLong(int32_t* output, const char* text, uint32_t precisionArg, int32_t epochOffset) {
  if (!hasDatePart(precisionArg)) {
    *output = 0;
    return;
  }
  const DateParts p = readParts(text, false);
  *output = p.year == 0 ? 0 : bcvJulianDay(p.year, p.month, p.day) - epochOffset;
}

void bcvDateToDouble(double* output, const char* text, uint32_t precisionArg, int32_t epochOffset) {
  const bool withTime = hasTimePart(precisionArg);
  const DateParts p = readParts(text, withTime);
  double day = 0;
  if (hasDatePart(precisionArg) && p.year != 0) day = static_cast<double>(bcvJulianDay(p.year, p.month, p.day) - epochOffset);
  *output = withTime ? day + dayFraction(p.seconds, p.microseconds) : day;
}

void bcvLongToDate(char* output, int32_t dayNumber, int32_t epochOffset) {
  const int64_t jd = int64_t{dayNumber} + epochOffset;
  int32_t y = 0;
  int m = 0, d = 0;
  if (dayNumber != 0 && jd >= kJulianDayOfYearOne && jd <= INT32_MAX) bcvCivilDate(static_cast<int32_t>(jd), &y, &m, &d);
  bcvBuildDateText(output, y % 10000, m, d, 0, 0, 0, 0);
}

bool bcvDoubleToDate(char* output, double number, int32_t epochOffset) {
  if (!std::isfinite(number)) return false;
  const double whole = std::trunc(number);
  const double jd = whole + static_cast<double>(epochOffset);
  if (whole < -2147483648.0 || jd > static_cast<double>(kJulianDayMax)) return false;
  const bool dated = whole != 0 && jd >= static_cast<double>(kJulianDayOfYearOne);
  int64_t micros = 0;
  if (number != whole) micros = microsOfFraction(std::fabs(number), std::fabs(whole), std::fabs(number - whole));
  int64_t day = dated ? static_cast<int64_t>(jd) : 0;
  if (micros >= kMicrosPerDay) {
    // A time that rounds up to midnight starts the next day; without a date (or past the last
    // day) it stays at the last microsecond of the day.
    if (dated && day < kJulianDayMax) {
      ++day;
      micros -= kMicrosPerDay;
    } else {
      micros = kMicrosPerDay - 1;
    }
  }
  int32_t y = 0;
  int m = 0, d = 0;
  if (dated) bcvCivilDate(static_cast<int32_t>(day), &y, &m, &d);
  const int64_t secs = micros / 1000000;
  bcvBuildDateText(output, y, m, d, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                   static_cast<int>(secs % 60), static_cast<int32_t>(micros % 1000000));
  return true;
}
