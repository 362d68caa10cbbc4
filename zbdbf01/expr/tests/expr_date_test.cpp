// Numbers, dates and key forms of the expression engine: number text, date texts both ways, julian
// days against a day-by-day walk of the calendar, DBF date fields, and the key form's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/tests/support/raised_id.h"

namespace {

using zbtest::raisedId;

// The expected values are compared exactly, so they carry the rounding of the conversion:
// "3.14159" becomes 314159 * 0.0001 * 0.1, which lands slightly above the nearest double. Reading
// ends at the first character that cannot continue the number, so "12a" is 12 and the second point
// of "1.2.3" ends it as 12 * 0.1.
TEST(ExprNumberText, ReadsDigitGroupsAsStoredValuesAlwaysHave) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"123.45", 123.45},   {"1,5", 1.5},       {" - 12", -12},  {"12a", 12},
               {"1.2.3", 12 * 0.1},       {"", 0},            {"100.00", 100}, {"+7", 7},
               {"-0.5", -0.5},       {"12345678", 12345678},             {"9999", 9999},
               {"3.14159", 3.1415900000000003},          {"0.0001", 0.0001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(exprTextToDouble(c.text), c.value);
  }
  const char field[] = "  42  99";
  EXPECT_EQ(exprTextToDouble(field, field + 5), 42);  // stops at the span's end
}

// SQL reads numbers to the nearest double: one value for every way of writing it.
TEST(ExprNumberText, NearestReadingGivesOneValuePerNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"-51.4", -51.4},   {"-51.40", -51.4},     {" - 51.4000", -51.4}, {"3.14159", 3.14159},
               {"1,5", 1.5},       {"12a", 12},           {"", 0},               {"-0.00", 0},
               {"0.1", 0.1},       {"123456789012345678", 123456789012345678.0},
               {"1234567890.123456789", 1234567890.123456789}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const double got = exprTextToNearest(c.text, c.text + std::strlen(c.text));
    // Bytes are compared because == takes -0.0 and 0.0 as equal; "-0.00" has to give the bytes of
    // positive zero.
    EXPECT_EQ(std::memcmp(&got, &c.value, 8), 0) << got;
  }
}

// The conversion as stored values were made: digits gathered four at a time in a 16-bit group,
// trailing fraction zeros of the last group dropped, the fraction scaled by multiplications.
double groupedReference(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  // Blanks may stand between the sign and the first digit, so " - 12" is -12. A lone sign leaves i
  // at npos, the loop does not run and the result is 0.
  if (text[i] == '-' || text[i] == '+') i = text.find_first_not_of(' ', i + 1);
  double result = 0;
  int group = 0, digits = 0, fraction = 0, zeros = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    // Digits are gathered with the sign already applied instead of negating at the end, so "-0.00"
    // stays an integer 0 and becomes +0.0, never -0.0.
    group = group * 10 + (negative ? -(c - '0') : c - '0');
    fraction += point;
    zeros = c == '0' ? zeros + 1 : 0;
    // A full group is folded in at once: "12345678" gives 1234, then 1234 * 10000 + 5678. Clearing
    // zeros here means that only zeros of the last, incomplete group can be dropped later.
    if (++digits % 4 == 0) {
      result = digits == 4 ? group : result * 10000 + group;
      group = zeros = 0;
    }
  }
  // Each dropped zero takes one digit off the group, the fraction and the digit count together.
  // "1.50" goes from group 150 with two fraction digits to 15 with one, so it is scaled once, as
  // 15 * 0.1.
  for (; fraction > 0 && zeros > 0; --fraction, --zeros, --digits) group /= 10;
  if (digits <= 3) {
    result = group;
  } else {
    // The full groups are shifted by as many places as the incomplete group has digits: "3.14159"
    // is 3141 * 100 + 59.
    result *= digits % 4 == 1 ? 10 : digits % 4 == 2 ? 100 : digits % 4 == 3 ? 1000 : 1;
    if (group != 0) result += group;
  }
  // Every multiplication rounds, so the sequence is part of the result: five fraction digits are
  // scaled by 0.0001 and then by 0.1, not by one factor of 0.00001.
  for (; fraction >= 4; fraction -= 4) result *= 0.0001;
  const double down[4] = {1, 0.1, 0.01, 0.001};
  return fraction > 0 ? result * down[fraction] : result;
}

TEST(ExprNumberText, EqualsTheGroupedConversionOnRandomTexts) {
  // The fixed seed makes every run test the same texts, so a failure can be repeated.
  std::mt19937 random(99);
  for (int i = 0; i < 200000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : random() % 5 == 0 ? " + " : "";
    const int digits = 1 + static_cast<int>(random() % 20);
    // A point of 0 puts the point before the first digit; the two draws at or above digits leave
    // the text without one.
    const int point = static_cast<int>(random() % (digits + 2));
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      // A third of the digits are forced to zero so that trailing zeros, which take the path of
      // their own in the conversion, turn up often.
      text += static_cast<char>('0' + (random() % 3 == 0 ? 0 : random() % 10));
    }
    const double expected = groupedReference(text), got = exprTextToDouble(text.c_str());
    ASSERT_EQ(std::memcmp(&expected, &got, 8), 0) << text << " " << expected << " " << got;
  }
}

TEST(ExprDateText, ReadsThreeNumbersInTheOrderGiven) {
  DateTimeParts now;
  utlGetDateTime(&now);
  // "12/31" has no year and takes the current one, so its expected day has to come from the clock.
  const double thisYearDec31 = exprYmdToJulian(now.year, 12, 31);
  // Order 0 reads month, day, year; 1 reads day, month, year; 2 reads year, month, day. Short
  // years fall in the 1900s: 99 is 1999 and 3 is 1903. One separator may trail the third number,
  // but a fourth number is refused. Three zeros are the null date and no error.
  struct Case {
    const char* text;
    uint16_t order;
    char separator;
    double julian;   // when id is 0
    uint16_t id;
  } cases[] = {
      {"12/31/99", 0, '/', 2451544, 0},       {"2/29/1993", 0, '/', 0, kMsgIncorrectDay},
      {"2/29/1992", 0, '/', 2448682, 0},      {"13/1/99", 0, '/', 0, kMsgIncorrectMonth},
      {"0/0/0", 0, '/', kNullDate, 0},        {"12/31", 0, '/', thisYearDec31, 0},
      {"12-31-99", 0, '/', 0, kMsgInvalidDate}, {"31/12/1999", 1, '/', 2451544, 0},
      {"1999/12/31", 2, '/', 2451544, 0},     {"4/31/2000", 0, '/', 0, kMsgIncorrectDay},
      {"1/2/3/", 0, '/', exprYmdToJulian(1903, 1, 2), 0}, {"1/2/3/4", 0, '/', 0, kMsgInvalidDate},
      {" 1 / 2 / 2000 ", 0, '/', 2451546, 0}, {"31.12.99", 1, '.', 2451544, 0},
      {"1/1/999999999999", 0, '/', 0, kMsgInvalidDate},
      {"99999999999/1/1", 0, '/', 0, kMsgIncorrectMonth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double julian = 0;
    EXPECT_EQ(raisedId([&] { julian = exprDateTextToJulian(c.text, c.order, c.separator); }), c.id);
    if (c.id == 0) {
      EXPECT_EQ(julian, c.julian);
    }
  }
}

TEST(ExprDateText, WritesFieldsInTheFormatsOrder) {
  char out[16];
  // In these cases format 0 is month first and 2 is year first, both with a two-digit year; 10, 11
  // and 12 write four digits. The null date keeps the separators and the width, with blanks for
  // digits. Year 20000 does not widen the field and is written as 0000.
  struct Case {
    double julian;
    uint16_t format;
    char separator;
    const char* text;
  } cases[] = {{2451910, 10, '/', "12/31/2000"}, {2451910, 2, '/', "00/12/31"},
               {2451910, 11, '.', "31.12.2000"}, {2451910, 0, '/', "12/31/00"},
               {kNullDate, 0, '/', "  /  /  "},  {kNullDate, 12, '-', "    -  -  "},
               {exprYmdToJulian(20000, 1, 2), 12, '/', "0000/01/02"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The fill leaves no zero byte in out, so the comparison succeeds only if the call ends the
    // text itself.
    std::memset(out, 'x', sizeof out);
    exprJulianToDateText(c.julian, c.format, c.separator, out);
    EXPECT_STREQ(out, c.text);
  }
}

// Every day from 1 January of year 1 to 31 December 9999, walked one by one, converts both ways.
TEST(ExprJulianDay, MatchesADayByDayWalkOfTheCalendar) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  double julian = 1721426;
  for (uint16_t y = 1; y <= 9999; ++y) {
    // The Gregorian leap rule is applied to all years, including those before that calendar came
    // into use: 1900 has no 29 February, 2000 has one.
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    for (uint16_t m = 1; m <= 12; ++m) {
      const int days = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
      for (uint16_t d = 1; d <= days; ++d, julian += 1) {
        // FAIL leaves the test at the first wrong day; an expectation per day could report
        // millions of failures.
        if (exprYmdToJulian(y, m, d) != julian) FAIL() << y << "-" << m << "-" << d;
        uint16_t yy, mm, dd;
        exprJulianToYmd(julian, &yy, &mm, &dd);
        if (yy != y || mm != m || dd != d) FAIL() << julian;
      }
    }
  }
  // These two known days check the walk itself, whose starting number and month lengths are the
  // test's own.
  EXPECT_EQ(exprYmdToJulian(2000, 1, 1), 2451545);
  EXPECT_EQ(exprYmdToJulian(1900, 1, 1), 2415021);
}

TEST(ExprJulianDay, NonDatesNeverReachTheMonthTable) {
  uint16_t y, m, d;
  // 1721425 is the day before the first one accepted. NaN, the infinities and the huge values have
  // no integer equivalent, and converting them to an integer is undefined in C++, so they have to
  // be turned away beforehand.
  for (double bad : {kNullDate, 0.0, -5.0, 1721425.0, 1e30, -1e30,
                     std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
    exprJulianToYmd(bad, &y, &m, &d);
    // The three parts are unsigned, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(y + m + d, 0) << bad;
  }
  // Parts that name no month or day give the null date here, whereas the date text reader raises a
  // message for month 13.
  EXPECT_EQ(exprYmdToJulian(2000, 0, 1), kNullDate);
  EXPECT_EQ(exprYmdToJulian(2000, 13, 1), kNullDate);
  EXPECT_EQ(exprYmdToJulian(2000, 200, 1), kNullDate);
  EXPECT_EQ(exprYmdToJulian(2000, 1, 0), kNullDate);
}

TEST(ExprDbfDate, ReadsOnlyCalendarDates) {
  // A field that is no date gives the null date and raises nothing. A blank among the digits is
  // not read as zero, so "1999 231" is refused as a whole.
  struct Case {
    const char* field;
    double julian;
  } cases[] = {{"        ", kNullDate}, {"20000229", 2451604}, {"19990100", kNullDate},
               {"2024AB01", kNullDate}, {"19990231", kNullDate}, {"1999 231", kNullDate},
               {"20240431", kNullDate}, {"00010101", 1721426},   {"\x01\x02\x03\x04\x05\x06\x07\x08", kNullDate}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(exprDbfDateToJulian(c.field), c.julian);
  }
}

TEST(ExprKeyForm, KnownBytes) {
  // The key has its most significant byte first. A positive value has its sign bit flipped, so 1.0
  // goes from 3F F0 to BF F0; a negative one has all its bits flipped, so -1.0 goes from BF F0 00
  // to 40 0F FF. That puts negatives below positives and larger negatives lower, with -0.0 just
  // under 0.0.
  struct Case {
    double value;
    uint8_t key[8];
  } cases[] = {{0.0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
               {1.0, {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
               {-1.0, {0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
               {-0.0, {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    uint8_t bytes[8];
    std::memcpy(bytes, &c.value, 8);
    exprDoubleToKey(bytes);
    EXPECT_EQ(std::memcmp(bytes, c.key, 8), 0) << c.value;
  }
}

// Keys of random doubles (numbers, julian days, the null date, -0, infinities, tiny values) sort
// byte by byte exactly as the values do, and convert back unchanged.
TEST(ExprKeyForm, ByteOrderIsValueOrder) {
  std::mt19937_64 random(20240601);
  std::vector<double> values = {0.0, -0.0, kNullDate, -kNullDate, 1721426, 2451545,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min()};
  std::uniform_real_distribution<double> uniform(-1e6, 1e6);
  std::uniform_int_distribution<int> exponent(-300, 300);
  for (int i = 0; i < 20000; ++i) {
    // Half of the values are spread evenly over a million either way; the other half are scaled by
    // powers of two from -300 to 300, so that the exponent bits vary as well.
    values.push_back(i % 2 ? uniform(random) : std::ldexp(uniform(random), exponent(random)));
  }
  struct Keyed {
    double value;
    std::array<uint8_t, 8> key;
  };
  std::vector<Keyed> keyed;
  for (double v : values) {
    Keyed k{v, {}};
    std::memcpy(k.key.data(), &v, 8);
    exprDoubleToKey(k.key.data());
    // Both conversions work in place, so the way back runs on a copy and the key is kept for
    // sorting.
    std::array<uint8_t, 8> back = k.key;
    exprKeyToDouble(back.data());
    ASSERT_EQ(std::memcmp(back.data(), &v, 8), 0) << v;
    keyed.push_back(k);
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  for (size_t i = 1; i < keyed.size(); ++i) {
    const double a = keyed[i - 1].value, b = keyed[i].value;
    // Equal neighbours are accepted unless 0.0 comes before -0.0, since those two compare equal
    // but have different keys. The values hold no NaN, which has no place in the order.
    ASSERT_TRUE(a < b || (a == b && (std::signbit(a) || !std::signbit(b)))) << a << " " << b;
  }
}

}  // namespace
