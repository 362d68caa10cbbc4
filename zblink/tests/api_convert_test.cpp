// Conversions without a statement: their results and the codes they leave for zbErr.
#include <cmath>
#include <cstring>

#include "zblink/tests/api_fixture.h"

namespace apitest {
namespace {

// Checks conversions between text, numbers, date-times and bytes, with no connection made first.
// Conversions to numbers return the value itself and -1 on failure, so only the code ZBERR gives
// straight afterwards tells a failure from a real -1. Text comes back either as a returned pointer
// or in the caller's buffer, where the return value is the code. The class takes its set-up and
// tear-down from the shared fixture unchanged.
class ApiConvert : public ApiTest {};

TEST_F(ApiConvert, TextToNumbers) {
  struct Case {
    const char* text;
    const char* format;
    double value;
    int16_t code;
  };
  // Blanks around a number are ignored, but empty or all-blank text gives -1 with code -2. 40000
  // is above the 16-bit maximum of 32767, hence 3511. In "0;(0)" the second section describes
  // negatives, so "(5)" reads as -5.
  const Case ints[] = {{"12", "", 12, 0},         {"  -7 ", "", -7, 0}, {"", "", -1, -2},
                       {"   ", "", -1, -2},      {"40000", "", -1, 3511}, {"(5)", "0;(0)", -5, 0},
                       {"1,234", "#,##0", 1234, 0}};
  for (const Case& c : ints) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ZBCHARTOINT(c.text, c.format), static_cast<int16_t>(c.value));
    EXPECT_EQ(ZBERR(), c.code);
  }
  // The text that overflowed the 16-bit result above fits a 32-bit one.
  EXPECT_EQ(ZBCHARTOLONG("40000", ""), 40000);
  EXPECT_FLOAT_EQ(ZBCHARTOFLOAT("2.5", ""), 2.5f);
  EXPECT_DOUBLE_EQ(ZBCHARTODOUBLE("-0.125", ""), -0.125);
  EXPECT_DOUBLE_EQ(ZBCHARTODOUBLE("abc", ""), -1.0);
  EXPECT_NE(ZBERR(), 0);
  EXPECT_NE(errorText(), "");
}

TEST_F(ApiConvert, NumbersToNumbers) {
  EXPECT_EQ(ZBLONGTOINT(123), 123);
  EXPECT_EQ(ZBERR(), 0);
  EXPECT_EQ(ZBLONGTOINT(40000), -1);
  EXPECT_EQ(ZBERR(), 3511);
  EXPECT_EQ(ZBDOUBLETOLONG(3e10), -1);
  EXPECT_EQ(ZBERR(), 3514);
  EXPECT_EQ(ZBDOUBLETOFLOAT(1e300), -1.0f);
  EXPECT_EQ(ZBERR(), 3510);
  // NaN has no integer value and gets the same code as a value out of range.
  EXPECT_EQ(ZBDOUBLETOINT(std::nan("")), -1);
  EXPECT_EQ(ZBERR(), 3511);
  EXPECT_EQ(ZBINTTOLONG(-5), -5);
  EXPECT_FLOAT_EQ(ZBINTTOFLOAT(7), 7.0f);
  EXPECT_FLOAT_EQ(ZBLONGTOFLOAT(70000), 70000.0f);
  EXPECT_DOUBLE_EQ(ZBINTTODOUBLE(-2), -2.0);
  EXPECT_DOUBLE_EQ(ZBLONGTODOUBLE(1 << 20), 1048576.0);
  EXPECT_DOUBLE_EQ(ZBFLOATTODOUBLE(0.5f), 0.5);
  EXPECT_EQ(ZBFLOATTOINT(3.0f), 3);
  EXPECT_EQ(ZBFLOATTOLONG(-9.0f), -9);
  // A good conversion clears the code, so the 3511 left by the NaN case is gone.
  EXPECT_EQ(ZBERR(), 0);
}

// Midnight and noon of one day: the same day number; noon is half a day on.
TEST_F(ApiConvert, DateTimeToNumbers) {
  EXPECT_EQ(ZBDATETOLONG("2000-01-01 00:00:00.000000"), 2451545);
  // The time of day is dropped, not rounded: 2451545.5 becomes 2451545.
  EXPECT_EQ(ZBDATETOLONG("2000-01-01 12:00:00.000000"), 2451545);
  EXPECT_DOUBLE_EQ(ZBDATETODOUBLE("2000-01-01 00:00:00.000000"), 2451545.0);
  EXPECT_DOUBLE_EQ(ZBDATETODOUBLE("2000-01-01 12:00:00.000000"), 2451545.5);
}

TEST_F(ApiConvert, ValuesToText) {
  EXPECT_STREQ(ZBINTTOCHAR(-42, ""), "-42");
  EXPECT_STREQ(ZBLONGTOCHAR(1234567, "#,##0"), "1,234,567");
  EXPECT_STREQ(ZBDOUBLETOCHAR(2.5, "0.00"), "2.50");
  EXPECT_STREQ(ZBFLOATTOCHAR(0.25f, "0.0#"), "0.25");
  EXPECT_STREQ(ZBDATETOCHAR("2024-01-31 00:00:00.000000", "YYYY-MM-DD"), "2024-01-31");
  // The general format of a date-time (an empty format) is the short date; GDT names the time.
  EXPECT_STREQ(ZBDATETOCHAR("1999-12-31 00:00:00.000000", ""), "12/31/99");
  EXPECT_STREQ(ZBDATETOCHAR("1999-12-31 00:00:00.000000", "GDT"), "12/31/99 12:00:00 AM");
  char buffer[64];
  EXPECT_EQ(ZBINTTOCHARBUF(buffer, 7, "000"), 0);
  EXPECT_STREQ(buffer, "007");
  // The negative section supplies the parentheses in place of the minus sign.
  EXPECT_EQ(ZBLONGTOCHARBUF(buffer, -1, "0;(0)"), 0);
  EXPECT_STREQ(buffer, "(1)");
  EXPECT_EQ(ZBDOUBLETOCHARBUF(buffer, 1.5, "0.0"), 0);
  EXPECT_STREQ(buffer, "1.5");
  EXPECT_EQ(ZBFLOATTOCHARBUF(buffer, 1.5f, "0"), 0);
  // Digits beyond the format are rounded, not cut off.
  EXPECT_STREQ(buffer, "2");
  EXPECT_EQ(ZBDATETOCHARBUF(buffer, "2024-02-29 00:00:00.000000", "DD.MM.YYYY"), 0);
  EXPECT_STREQ(buffer, "29.02.2024");
  EXPECT_EQ(ZBDATETOCHARBUF(buffer, "1999-12-31 13:30:00.000000", "G"), 0);
  EXPECT_STREQ(buffer, "12/31/99");
  // Each half byte holds one digit, 1 2 3 4 5, and the last half byte, C, is the sign.
  const unsigned char decimal[] = {0x12, 0x34, 0x5C};  // 12.345 at precision 5, scale 3
  EXPECT_EQ(ZBDECIMALTOCHARBUF(buffer, decimal, 5, 3, ""), 0);
  EXPECT_STREQ(buffer, "12.345");
  // A format that does not compile: its message id, from the scratch and buffer forms alike.
  EXPECT_EQ(ZBINTTOCHAR(1, "\"open"), nullptr);
  // Saved before the next conversion replaces it; the buffer form must return this same code.
  const int16_t code = ZBERR();
  EXPECT_GE(code, 3500);
  EXPECT_LE(code, 3526);
  EXPECT_EQ(ZBINTTOCHARBUF(buffer, 1, "\"open"), code);
}

TEST_F(ApiConvert, BytesToHex) {
  const unsigned char bytes[] = {0x01, 0xAB};
  // Two bytes fill four characters, so the fifth # survives only if nothing is written after them.
  char text[6] = "#####";
  EXPECT_EQ(ZBBINTOHEX(text, bytes, 2), 0);
  EXPECT_EQ(std::string(text, 5), "01AB#");  // no terminator
}

}  // namespace
}  // namespace apitest
