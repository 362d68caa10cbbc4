// Formatting through masks under the default (US) settings: numbers of every type, dates and
// times, the predefined forms, NULL and partial values, and the empty or short date values whose
// names must come from inside their tables.
#include <limits>
#include <memory>

#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/tests/intl_test_support.h"

namespace {

struct DoubleCase {
  const char* mask;
  double value;
  const char* expected;
};

constexpr DoubleCase kDoubleCases[] = {
    {"#,##0.00", 1234.5, "1,234.50"},
    {"#,##0.00", -1234.5, "-1,234.50"},
    {"#,##0.00", 0, "0.00"},
    {"#,##0.00", 0.5, "0.50"},
    {"#,##0.00", 999.995, "1,000.00"},  // the rounding carry adds a digit and a separator
    {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
    {"#,##0.00;(#,##0.00)", -1.235, "(1.24)"},
    {"#,##0.00;(#,##0.00);\"zero\"", 0, "zero"},
    {"#,##0.00;;\"zero\"", -2, "-2.00"},  // an empty negative section falls back to the first
    {"0.00", -0.001, "0.00"},             // rounds to zero: no minus sign
    {"0.00%", 0.125, "12.50%"},
    {"[S/1000]#,##0", 1234567, "1,235"},
    {"[S*100]0", 1.5, "150"},
    {"#,##0", 1234567, "1,234,567"},
    {"#,##0", 34, "34"},
    {"0,000", 5, "0,005"},
    {"#", 0, ""},
    {"0", 0, "0"},
    {"#.##", 0.5, ".5"},
    {"0.#0", 1.05, "1.05"},
    {"??0.0?", 1.5, "  1.5 "},
    {"**##0", 12, "*12"},
    {"*x#####0.0#", 12.3, "xxxx12.3x"},
    {"$#,##0.00", 5, "$5.00"},
    {"\"Total: \"0", 7, "Total: 7"},
    {"'it''s' 0", 7, "it's 7"},
    {"\\#0", 7, "#7"},
    {"(0)", 7, "(7)"},
    {"+0;-0", 7, "+7"},
    {"0.00E+00", 12345, "1.23E+04"},
    {"0.0e-0", 0.00012, "1.2e-4"},
    {"0.00E-00", 12345, "1.23E04"},
    {"##0.0E+0", 12345, "123.5E+2"},
    {"0.00E+00", 0, "0.00E+00"},
    {"#,##0", 1e15, "1.0E15"},  // too many integer digits for the section
    {"#,##0", -1e15, "-1.0E15"},
    {"0", 12345678901.0, "1.235E10"},
    {"000000000000", 12345678901.0, "012345678901"},  // enough placeholders: no exponent form
    {"G", 1234.5, "1234.5"},
    {"G", -0.000012, "-0.000012"},
    {"G", 1e20, "1.0E20"},
    {"G", 1.5e-12, "1.5E-12"},
    {"G", 0, "0"},
    {"", 2.5, "2.5"},
    {"   ", 2.5, "2.5"},
    {"GN", 2.25, "2.25"},
    {"GF", 2.125, "2.13"},
    {"GC", 1234.5, "$1,234.50"},
    {"GC", -1234.5, "($1,234.50)"},
    {"G[US]", 1.5, "1.5"},
    {"J", 2451545.5, "2451545.5"},
};

TEST_F(MaskTest, FormatsDoublesThroughNumberMasks) {
  for (const auto& c : kDoubleCases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(formatDouble(c.mask, c.value), c.expected);
  }
}

TEST_F(MaskTest, FormatsEveryNumberType) {
  const int32_t l = -2147483647 - 1;
  EXPECT_EQ(testFormat(testMask("#,##0", kValueLong), &l, 4), "-2,147,483,648");
  EXPECT_EQ(testFormat(testMask("G", kValueLong), &l, 4), "-2147483648");
  const int16_t s = -32768;
  EXPECT_EQ(testFormat(testMask("0.00", kValueShort), &s, 2), "-32768.00");
  const float f = 0.1f;  // eight significant digits, correctly rounded
  EXPECT_EQ(testFormat(testMask("0.0000000000", kValueSingle), &f, 4), "0.1000000000");
  EXPECT_EQ(testFormat(testMask("G", kValueSingle), &f, 4), "0.1");

  // A packed decimal of precision 7 and scale 2: exact digits, and G shows its own pattern.
  const uint32_t p72 = bcvMakePrecision(7, 2);
  uint8_t packed[4] = {};
  const double v = -12345.67;
  ASSERT_EQ(BCVTODEC(packed, p72, &v, 8, kValueDouble, 0), 0);
  EXPECT_EQ(testFormat(testMask("#,##0.0", kValueDecimal, p72), packed, 4), "-12,345.7");
  EXPECT_EQ(testFormat(testMask("G", kValueDecimal, p72), packed, 4), "-12345.67");
  const double zero = 0;
  ASSERT_EQ(BCVTODEC(packed, p72, &zero, 8, kValueDouble, 0), 0);
  EXPECT_EQ(testFormat(testMask("G", kValueDecimal, p72), packed, 4), "0.00");

  // A packed decimal of 20 digits keeps all of them.
  const uint32_t p20 = bcvMakePrecision(20, 0);
  uint8_t big[11] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45, 0x67, 0x89, 0x0C};
  EXPECT_EQ(testFormat(testMask("#,##0", kValueDecimal, p20), big, 11), "1.235E19");
  EXPECT_EQ(testFormat(testMask("GN", kValueDecimal, p20), big, 11), "12345678901234567890");

  // Text holding a number is read as one; other text is refused with the reading message.
  const char text[] = " -1234.5 ";
  EXPECT_EQ(testFormat(testMask("#,##0.00", kValueChar, 20), text, 9), "-1,234.50");
  int16_t r = 0;
  testFormat(testMask("#,##0.00", kValueChar, 20), "abc", 3, &r);
  EXPECT_EQ(r, 3525);
  uint16_t id = 0;
  EXPECT_EQ(lastErrorText(&id), "This string cannot be converted to a number: abc");
  EXPECT_EQ(id, 3525);
  EXPECT_EQ(testFormat(testMask("G", kValueChar, 20), "abc\0def", 7), "abc");
}

TEST_F(MaskTest, NanAndInfinityAreOverflows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  int16_t r = 0;
  EXPECT_EQ(testFormat(testMask("0.00", kValueDouble), &nan, 8, &r), "");
  EXPECT_EQ(r, kMsgDecimalOverflow);
  testFormat(testMask("G", kValueDouble), &inf, 8, &r);
  EXPECT_EQ(r, kMsgDecimalOverflow);
}

struct DateCase {
  const char* mask;
  const char* value;
  const char* expected;
};

constexpr DateCase kDateCases[] = {
    {"MM/DD/YY", "1999-12-31 23:05:07.123456", "12/31/99"},
    {"M/D/YYYY", "2001-02-03 00:00:00.000000", "2/3/2001"},
    {"Mmmm d, yyyy", "1999-12-31 23:05:07.123456", "December 31, 1999"},
    {"dddd", "1999-12-31 00:00:00.000000", "friday"},
    {"Dddd", "1999-12-31 00:00:00.000000", "Friday"},
    {"DDDD", "1999-12-31 00:00:00.000000", "FRIDAY"},
    {"ddd MMM", "1999-12-31 00:00:00.000000", "fri DEC"},
    {"Ddd, d-Mmm-yy", "2000-02-29 00:00:00.000000", "Tue, 29-Feb-00"},
    {"MMMMMM", "2000-05-01 00:00:00.000000", "MAY"},
    {"yyyymmdd", "2024-06-15 00:00:00.000000", "20240615"},
    {"HH:MM:SS AM/PM", "1999-12-31 23:05:07.000000", "11:05:07 PM"},
    {"HH:MM:SS AM/PM", "1999-12-31 00:30:00.000000", "12:30:00 AM"},
    {"HH:MM:SS am/pm", "1999-12-31 12:00:00.000000", "12:00:00 pm"},
    {"h:mm a/p", "1999-12-31 13:45:00.000000", "1:45 p"},
    {"h:mm A/P", "1999-12-31 01:45:00.000000", "1:45 A"},
    {"HH:MM", "1999-12-31 13:45:00.000000", "13:45"},
    {"H:II", "1999-12-31 09:05:00.000000", "9:05"},
    {"HH dd MM", "1999-12-31 13:45:00.000000", "13 31 12"},  // a day between: MM is the month again
    {"SS.SSS", "1999-12-31 13:45:07.123456", "07.123"},
    {"S.SSSSSS", "1999-12-31 13:45:07.000042", "7.000042"},
    {"\"Day\" d", "1999-12-31 00:00:00.000000", "Day 31"},
    {"d\\d", "1999-12-31 00:00:00.000000", "31d"},
    {"GD", "1999-12-31 23:05:07.000000", "12/31/99"},
    {"GDT", "1999-12-31 23:05:07.000000", "12/31/99 11:05:07 PM"},
    {"G", "1999-12-31 23:05:07.000000", "12/31/99 11:05:07 PM"},
    {"GL", "1999-12-31 23:05:07.000000", "Friday, December 31, 1999"},
    {"GLT", "1999-12-31 23:05:07.000000", "Friday, December 31, 1999 11:05:07 PM"},
    {"GT", "1999-12-31 23:05:07.000000", "11:05:07 PM"},
    {"GN", "2000-01-01 12:00:00.000000", "2451545.5"},
    {"J", "2000-01-01 18:00:00.000000", "2451545.75"},
};

TEST_F(MaskTest, FormatsDatesAndTimes) {
  for (const auto& c : kDateCases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(formatDate(c.mask, c.value), c.expected);
  }
}

TEST_F(MaskTest, GOfADateTimeFollowsItsPrecision) {
  const char* v = "1999-12-31 23:05:07.000000";
  EXPECT_EQ(testFormat(testMask("G", kValueDateTime, bcvMakePrecision(9, 0)), v, 26), "12/31/99");
  EXPECT_EQ(testFormat(testMask("G", kValueDateTime, bcvMakePrecision(18, 11)), v, 26), "11:05:07 PM");
}

TEST_F(MaskTest, DatesFromOtherTypes) {
  const int32_t day = 2451545;
  EXPECT_EQ(testFormat(testMask("yyyy-mm-dd", kValueLong), &day, 4), "2000-01-01");
  const double when = 2451545.75;
  EXPECT_EQ(testFormat(testMask("yyyy-mm-dd hh:ii", kValueDouble), &when, 8), "2000-01-01 18:00");
  const char text[] = "1999-12-31 23:05:07.000000";
  EXPECT_EQ(testFormat(testMask("Mmm d", kValueChar, 40), text, 26), "Dec 31");
  int16_t r = 0;
  const std::string longText(41, '1');
  EXPECT_EQ(testFormat(testMask("Mmm d", kValueChar, 80), longText.c_str(), 41, &r), "");
  EXPECT_EQ(r, kMsgMaskBadDate);
}

// The empty date and dates with fields out of range show empty names and never index the name
// tables with them.
TEST_F(MaskTest, NamesOfTheEmptyDateStayInsideTheirTables) {
  EXPECT_EQ(formatDate("dddd/Mmmm/MMM/ddd/d/yyyy", kEmptyDateTimeText), "////0/0000");
  EXPECT_EQ(formatDate("Mmmm/dddd", "1999-13-01 00:00:00.000000"), "/");
  EXPECT_EQ(formatDate("Mmmm/dddd/mm", "1999-00-31 00:00:00.000000"), "//00");
  EXPECT_EQ(formatDate("Mmmm/dddd", "0000-12-31 00:00:00.000000"), "December/");
  EXPECT_EQ(formatDate("GL", kEmptyDateTimeText), ",  0, 0000");
}

// A translated string table may give short or missing name lists: names missing from them show
// empty, and nothing past a list is read.
TEST_F(MaskTest, ShortOrMissingNameListsShowNoName) {
  NationalSymbols& national = intlMutableNationalSymbols();
  const NationalSymbols saved = national;
  std::memset(national.monthAbbreviations, 0, sizeof national.monthAbbreviations);
  std::memcpy(national.monthAbbreviations, "janfeb", 6);
  std::memset(national.weekdayAbbreviations, 'x', sizeof national.weekdayAbbreviations);  // no terminator
  for (auto& name : national.monthNames) name = nullptr;
  for (auto& name : national.weekdayNames) name = nullptr;
  const std::string december = formatDate("Mmm/Mmmm/Ddd/dddd", "1999-12-31 00:00:00.000000");
  const std::string february = formatDate("Mmm/ddd", "2000-02-29 00:00:00.000000");
  national = saved;
  EXPECT_EQ(december, "//Xxx/");
  EXPECT_EQ(february, "Feb/xxx");
}

// A character value shorter than a date-time text is read only as far as it goes; the rest counts
// as the empty value. The values live in blocks of exactly their size, so a read past them shows
// under the address sanitizer.
TEST_F(MaskTest, ShortCharacterDatesAreNotReadPastTheirEnd) {
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"1999-12", "December 1999, 00:00 --"},
      {"1999-12-31", "December 1999, 00:00 -friday-"},
      {"1999-12-31 13:4", "December 1999, 13:40 -friday-"},
      {"", " 0000, 00:00 --"},
  };
  const BcvMask mask = testMask("Mmmm yyyy, hh:ii -dddd-", kValueChar, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t n = std::strlen(c.text);
    auto block = std::make_unique<char[]>(n + 1);
    std::memcpy(block.get(), c.text, n);
    EXPECT_EQ(testFormat(mask, block.get(), static_cast<int32_t>(n)), c.expected);
  }
}

TEST_F(MaskTest, NullAndPartialValues) {
  const BcvMask mask = testMask("0.00", kValueDouble);
  char out[16] = "junk";
  int32_t n = 0;
  EXPECT_EQ(BCVTOCHR(out, &n, nullptr, kValueLengthNull, &mask), -2);
  EXPECT_EQ(n, -2);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(BCVTOCHR(out, &n, nullptr, kValueLengthPartial, &mask), kMsgMaskPartialValue);
  uint16_t id = 0;
  EXPECT_EQ(lastErrorText(&id), "Partial values cannot be formatted or converted.");
  EXPECT_EQ(id, kMsgMaskPartialValue);
}

TEST_F(MaskTest, UncompileGivesTheMaskTextBack) {
  const BcvMask mask = testMask("#,##0.00;(#,##0.00)", kValueDouble);
  char out[80];
  EXPECT_EQ(BCVMSKUNCP(&mask, out), 0);
  EXPECT_STREQ(out, "#,##0.00;(#,##0.00)");
  const std::string longest(79, '0');
  const BcvMask wide = testMask(longest.c_str(), kValueDouble);
  EXPECT_EQ(BCVMSKUNCP(&wide, out), 0);
  EXPECT_EQ(out, longest);
}

}  // namespace
