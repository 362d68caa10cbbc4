// Julian day numbers and date-time texts: the whole calendar range against a day-by-day calendar
// walk, the day fraction both ways, and out-of-range numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

constexpr uint32_t kFullPrecision = bcvMakePrecision(25, 0);
constexpr uint32_t kDateOnly = bcvMakePrecision(9, 0);
constexpr uint32_t kTimeOnly = bcvMakePrecision(25, 11);

std::string text(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
  char b[40];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%06d", y, mo, d, h, mi, s, us);
  return b;
}

std::string dateOfDouble(double v) {
  char out[27];
  EXPECT_EQ(BCVTODAT(out, &v, 8, kValueDouble, 0), 0) << v;
  return std::string(out, 26);
}

double doubleOfText(const std::string& t, uint32_t precision = kFullPrecision) {
  double v = -1;
  EXPECT_EQ(BCVTOF64(&v, t.c_str(), 26, kValueDateTime, precision), 0);
  return v;
}

// Walks the calendar one day at a time with its own month lengths, so that neither direction of
// the day-number arithmetic is checked against itself.
TEST(BcvDate, EveryDayOfYears1To9999MatchesACalendarWalk) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int y = 1, m = 1, d = 1;
  for (int32_t jd = 1721426; jd <= kJulianDayMax; ++jd) {
    ASSERT_EQ(bcvJulianDay(y, m, d), jd) << y << "-" << m << "-" << d;
    int32_t cy;
    int cm, cd;
    bcvCivilDate(jd, &cy, &cm, &cd);
    ASSERT_TRUE(cy == y && cm == m && cd == d) << jd;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int length = kLengths[m - 1] + (m == 2 && leap ? 1 : 0);
    if (++d > length) {
      d = 1;
      if (++m > 12) m = 1, ++y;
    }
  }
  EXPECT_EQ(y, 10000);
}

TEST(BcvDate, ExportsConvertEveryTenthDayBothWays) {
  for (int32_t jd = 1721426; jd <= kJulianDayMax; jd += 10) {
    char out[27];
    ASSERT_EQ(BCVTODAT(out, &jd, 4, kValueLong, 0), 0);
    int32_t back = 0;
    ASSERT_EQ(BCVTOS32(&back, out, 26, kValueDateTime, kFullPrecision), 0);
    ASSERT_EQ(back, jd) << out;
  }
}

TEST(BcvDate, KnownDayNumbers) {
  struct Case {
    int32_t day;
    const char* date;
  };
  static constexpr Case kCases[] = {
      {2451910, "2000-12-31"}, {2451911, "2001-01-01"}, {2451604, "2000-02-29"}, {2415080, "1900-03-01"},
      {1721426, "0001-01-01"}, {2451545, "2000-01-01"}, {5373484, "9999-12-31"}, {0, "0000-00-00"},
      {1721425, "0000-00-00"}, {-5, "0000-00-00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.day);
    char out[27];
    ASSERT_EQ(BCVTODAT(out, &c.day, 4, kValueLong, 0), 0);
    EXPECT_EQ(std::string(out), std::string(c.date) + " 00:00:00.000000");
  }
}

TEST(BcvDate, DayFractionsGiveTimes) {
  EXPECT_EQ(dateOfDouble(2451545.75), "2000-01-01 18:00:00.000000");
  EXPECT_EQ(dateOfDouble(0.5), "0000-00-00 12:00:00.000000");
  const int32_t zero = 0;
  char out[27];
  ASSERT_EQ(BCVTODAT(out, &zero, 4, kValueLong, 0), 0);
  EXPECT_STREQ(out, kEmptyDateTimeText);

  const std::string t = "1999-12-31 23:59:59.000000";
  int32_t day = 0;
  ASSERT_EQ(BCVTOS32(&day, t.c_str(), 26, kValueDateTime, kFullPrecision), 0);
  EXPECT_EQ(day, 2451544);
  EXPECT_EQ(doubleOfText(t), 2451544.0 + 86399.0 * (1.0 / 86400.0));
}

TEST(BcvDate, PrecisionArgumentSelectsDateAndTimeParts) {
  const std::string t = text(2000, 1, 1, 12, 0, 0);
  EXPECT_EQ(doubleOfText(t, kDateOnly), 2451545.0);
  EXPECT_EQ(doubleOfText(t, kTimeOnly), 0.5);
  int32_t day = -1;
  ASSERT_EQ(BCVTOS32(&day, t.c_str(), 26, kValueDateTime, kTimeOnly), 0);
  EXPECT_EQ(day, 0);
  ASSERT_EQ(BCVTOS32(&day, kEmptyDateTimeText, 26, kValueDateTime, kFullPrecision), 0);
  EXPECT_EQ(day, 0);
}

// A day fraction used to be truncated to microseconds, so 12:00:01 came back as 12:00:00.999999.
TEST(BcvDate, TimesComeBackWholeNotAMicrosecondShort) {
  EXPECT_EQ(dateOfDouble(doubleOfText(text(2000, 1, 1, 12, 0, 1))), text(2000, 1, 1, 12, 0, 1));
  EXPECT_EQ(dateOfDouble(43201.0 / 86400.0), text(0, 0, 0, 12, 0, 1));
  EXPECT_EQ(dateOfDouble(2451545.0 + 43201.0 / 86400.0), text(2000, 1, 1, 12, 0, 1));
}

TEST(BcvDate, RandomDateTimesSurviveTheNumberForm) {
  std::mt19937 rng(20261217);
  for (int i = 0; i < 20000; ++i) {
    const int32_t jd = std::uniform_int_distribution<int32_t>(1721426, kJulianDayMax)(rng);
    int32_t y;
    int m, d;
    bcvCivilDate(jd, &y, &m, &d);
    const int secs = std::uniform_int_distribution<int>(0, 86399)(rng);
    // Milliseconds are within the resolution of a dated double; whole seconds always are.
    const int ms = i % 2 == 0 ? 0 : std::uniform_int_distribution<int>(0, 999)(rng);
    const std::string t = text(y, m, d, secs / 3600, secs / 60 % 60, secs % 60, ms * 1000);
    ASSERT_EQ(dateOfDouble(doubleOfText(t)), t);
    // Without a date part the double resolves every microsecond.
    const int us = std::uniform_int_distribution<int>(0, 999999)(rng);
    const std::string tt = text(0, 0, 0, secs / 3600, secs / 60 % 60, secs % 60, us);
    ASSERT_EQ(dateOfDouble(doubleOfText(tt, kTimeOnly)), tt);
  }
}

TEST(BcvDate, TheLastMomentsOfADayStayInIt) {
  // The largest double below the next day: its time is as near midnight as the double resolves.
  EXPECT_EQ(dateOfDouble(std::nextafter(2451546.0, 0.0)), text(2000, 1, 1, 23, 59, 59, 999960));
  // Without a date a time that rounds up to midnight stays at the last microsecond.
  EXPECT_EQ(dateOfDouble(1.0 - 1e-13), text(0, 0, 0, 23, 59, 59, 999999));
}

struct OverflowCase {
  const char* name;
  double value;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(BcvDate, NumbersBeyondTheCalendarOverflow) {
  static const OverflowCase kCases[] = {
      {"nan", kNaN}, {"inf", kInf}, {"-inf", -kInf}, {"1e300", 1e300}, {"-3e9", -3e9}, {"after 9999", 5373485.0},
  };
  for (const OverflowCase& c : kCases) {
    SCOPED_TRACE(c.name);
    char out[27] = "unchanged";
    EXPECT_EQ(BCVTODAT(out, &c.value, 8, kValueDouble, 0), kMsgLongOverflow);
    EXPECT_STREQ(out, "unchanged");
    uint16_t id = 0;
    char message[512];
    BEUERGET(&id, message, sizeof message);
    EXPECT_EQ(id, kMsgLongOverflow);
  }
  const int32_t tooLate = kJulianDayMax + 1;
  char out[27];
  EXPECT_EQ(BCVTODAT(out, &tooLate, 4, kValueLong, 0), kMsgLongOverflow);
  const float nanSingle = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(BCVTODAT(out, &nanSingle, 4, kValueSingle, 0), kMsgLongOverflow);
}

TEST(BcvDate, ShortOrDamagedTextsAreReadWithinTheirBytes) {
  // A text that ends early is read up to its terminator only (a sanitizer build sees any overrun).
  const std::string shortText = "2000-01-01";
  std::unique_ptr<char[]> exact(new char[shortText.size() + 1]);
  std::memcpy(exact.get(), shortText.c_str(), shortText.size() + 1);
  double v = 0;
  ASSERT_EQ(BCVTOF64(&v, exact.get(), 10, kValueDateTime, kFullPrecision), 0);
  EXPECT_EQ(v, 2451545.0);
  char out[27];
  ASSERT_EQ(BCVTODAT(out, exact.get(), 10, kValueDateTime, kFullPrecision), 0);
  EXPECT_STREQ(out, "2000-01-01 00:00:00.000000");
  // Letters and out-of-range months count on without reading outside a table.
  ASSERT_EQ(BCVTOF64(&v, "2000-xx-99 99:99:99.999999", 26, kValueDateTime, kFullPrecision), 0);
  EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
