// Reading numbers through masks: the forgiving scan, each target type, the national symbols, the
// bound on character targets, and round trips through the plain conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/tests/intl_test_support.h"

namespace bcv_parse_number_test {

// Result and reported length of one conversion, returned together so that a test can check both
// from a single call.
struct Read {
  int16_t result;
  int32_t length;
};

// Runs one conversion into a target of the caller's type. Nothing ties T to the mask, so the
// caller has to pass a target as large as the mask's value type and precision require. The length
// starts at -99, which shows up in the result if the call leaves it unset.
template <class T>
Read readInto(T* out, const std::string& text, const BcvMask& mask) {
  int32_t length = -99;
  const int16_t result = BCVCHRTO(out, &length, text.c_str(), static_cast<int32_t>(text.size()), &mask);
  return {result, length};
}

class BcvParseNumber : public IntlTest {};

// The mask does not force its own layout on the text: grouping, currency sign, exponent, percent
// sign and the place of the minus sign are free. The scan refuses what is contradictory, such as
// an unclosed parenthesis or a second decimal point.
TEST_F(BcvParseNumber, ReadsDoublesForgivingly) {
  struct Case {
    const char* mask;
    const char* text;
    int16_t result;
    double value;
  };
  // A percent sign divides by 100 once, whether it is in the mask, the text or both, so "12.5" and
  // "12.5%" under 0.00% both give 0.125. Blank text and a lone minus give -2, meaning no value.
  // The exponent 1001 is refused as such with 3513, while 1e1000 passes that limit and fails with
  // 3525, being beyond the range of a double. A doubled quote inside a quoted literal stands for
  // one quote in the text, so "it's" matches and "it''s" does not.
  constexpr Case kCases[] = {
      {"#,##0.00", "1,234.50", 0, 1234.5},   {"#,##0.00", "(1,234.50)", 0, -1234.5},
      {"#,##0.00", "1234.50-", 0, -1234.5},  {"#,##0.00", "$1,234", 0, 1234},
      {"#,##0.00", "1.5e3", 0, 1500},        {"#,##0.00", "12.5%", 0, 0.125},
      {"#,##0.00", "  -7 ", 0, -7},          {"#,##0.00", "+.5", 0, 0.5},
      {"#,##0.00", "1.5E-2", 0, 0.015},      {"0.00%", "12.5", 0, 0.125},
      {"0.00%", "12.5%", 0, 0.125},          {"#,##0.00", "", -2, 0},
      {"#,##0.00", "   ", -2, 0},            {"#,##0.00", "-", -2, 0},
      {"#,##0.00", "(12", 3525, 0},          {"#,##0.00", "1.2.3", 3525, 0},
      {"#,##0.00", "1 2", 3525, 0},          {"#,##0.00", "1e1001", 3513, 0},
      {"#,##0.00", "12)", 3525, 0},          {"#,##0.00", "--1", 3525, 0},
      {"#,##0.00", ",1", 3525, 0},           {"#,##0.00", "e5", 3525, 0},
      {"#,##0.00", "abc", 3525, 0},          {"#,##0.00 \"kg\"", "12.5 kg", 0, 12.5},
      {"#,##0.00 \"kg\"", "12.5 lb", 3525, 0}, {"**##0", "**12", 0, 12},
      {"\\#0", "#5", 0, 5},                  {"#,##0.00", "1e1000", 3525, 0},
      {"0 'it''s'", "5 it's", 0, 5},          {"0 'it''s'", "5 it''s", 3525, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.mask) + " <- " + c.text);
    const BcvMask mask = testMask(c.mask, kValueDouble);
    // The value -1 occurs in no row, so finding it again after a result of -2 proves that the
    // target was left alone.
    double value = -1;
    const Read r = readInto(&value, c.text, mask);
    EXPECT_EQ(r.result, c.result);
    // The size of a double is reported for failed conversions too.
    EXPECT_EQ(r.length, 8);
    if (c.result == 0 && c.value != 0) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
    if (c.result == -2) {
      EXPECT_EQ(value, -1);  // nothing written
    }
  }
}

// Message 3525 is followed by the input, while 3513 stands alone. Each text is read straight after
// its conversion, since the next failure replaces it.
TEST_F(BcvParseNumber, FailureStoresTheInputAfterTheMessage) {
  const BcvMask mask = testMask("#,##0.00", kValueDouble);
  double value = 0;
  ASSERT_EQ(readInto(&value, "(12", mask).result, 3525);
  uint16_t id = 0;
  EXPECT_EQ(lastErrorText(&id), "This string cannot be converted to a number: (12");
  EXPECT_EQ(id, 3525);
  ASSERT_EQ(readInto(&value, "1e1001", mask).result, 3513);
  EXPECT_EQ(lastErrorText(&id), "The value being converted has an exponent that is too large.");
  // A long input is cut to the 511 characters of the error text.
  const std::string longText = "x" + std::string(2000, '1');
  ASSERT_EQ(readInto(&value, longText, mask).result, 3525);
  EXPECT_EQ(lastErrorText(&id).size(), 511u);
}

// A negative length is a signal, not a count: -2 comes back as the result and -1 gives 3508,
// although "12" itself could be read.
TEST_F(BcvParseNumber, InputLengthsForNullAndPartialValues) {
  const BcvMask mask = testMask("0", kValueLong);
  int32_t value = 7, length = 0;
  EXPECT_EQ(BCVCHRTO(&value, &length, "12", -2, &mask), -2);
  EXPECT_EQ(BCVCHRTO(&value, &length, "12", -1, &mask), 3508);
  // Only the given characters count, and the low 16 bits of the length.
  EXPECT_EQ(BCVCHRTO(&value, &length, "129", 2, &mask), 0);
  EXPECT_EQ(value, 12);
  // The low word of 0x10002 is 2, so "345" is read as 34.
  EXPECT_EQ(BCVCHRTO(&value, &length, "345", 0x10002, &mask), 0);
  EXPECT_EQ(value, 34);
  EXPECT_EQ(length, 4);
}

// Character targets get a plain form of the number, not the layout of the mask. Leading zeros go,
// even the one before the decimal point, but trailing zeros stay, so "007.50" becomes "7.50".
// Parentheses become a minus sign, and a percent sign moves the point: "5%" gives ".05". An
// exponent is kept and written with a capital E.
TEST_F(BcvParseNumber, CharacterTargets) {
  struct Case {
    const char* text;
    const char* expected;
  };
  constexpr Case kCases[] = {{"0.05", ".05"},   {"-12.30", "-12.30"}, {"1.5E3", "1.5E3"},
                             {"0", "0"},        {"1200", "1200"},     {"5%", ".05"},
                             {"1e-3", "1E-3"},  {"007.50", "7.50"},   {"(3)", "-3"}};
  const BcvMask mask = testMask("#,##0.00", kValueChar, 20);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Precision 20 needs 21 bytes, one for the terminating zero.
    char out[21];
    const Read r = readInto(out, c.text, mask);
    ASSERT_EQ(r.result, 0);
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(r.length, static_cast<int32_t>(std::strlen(c.expected)));
  }
}

// A run of percent signs moves the decimal point left by two places each, and an exponent adds
// zeros: the text must never pass the precision of the character target.
TEST_F(BcvParseNumber, CharacterTargetNeverPassesItsPrecision) {
  const BcvMask mask = testMask("0", kValueChar, 8);
  struct Case {
    std::string text;
    int16_t result;
    const char* expected;
  };
  // The minus sign and the point count towards the eight characters: "-1234567" just fits. Three
  // percent signs move the point six places, giving ".000001" with seven characters, while forty
  // would need eighty places. "1.5e999" fits because its exponent is copied rather than written
  // out as zeros.
  const Case kCases[] = {
      {"12345678", 0, "12345678"},  {"123456789", 3525, nullptr}, {"-1234567", 0, "-1234567"},
      {"1" + std::string(40, '%'), 3525, nullptr}, {"1%%%", 0, ".000001"},
      {"5" + std::string(5000, '%'), 3525, nullptr}, {"1.5e999", 0, "1.5E999"},
      {"1" + std::string(59, '0'), 3525, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    char out[64];
    std::memset(out, 'X', sizeof out);
    const Read r = readInto(out, c.text, mask);
    EXPECT_EQ(r.result, c.result);
    if (c.expected != nullptr) {
      EXPECT_STREQ(out, c.expected);
    }
    // Eight characters and the terminating zero take up indexes 0 to 8, so writing must stop
    // before index 9, also when the conversion fails.
    for (size_t i = 9; i < sizeof out; ++i) ASSERT_EQ(out[i], 'X') << "byte " << i << " written";
  }
}

TEST_F(BcvParseNumber, PackedDecimalTargets) {
  // Five digits, two of them after the point, leave three for the integer part. With the sign in
  // the last half byte they fill three bytes.
  const BcvMask mask = testMask("0.00", kValueDecimal, bcvMakePrecision(5, 2));
  uint8_t out[3] = {};
  ASSERT_EQ(readInto(out, "123.456", mask).result, 0);
  // 123.456 loses its last digit and becomes the digits 12345 followed by C for plus: 12 34 5C. In
  // the next case -0.5 is 00050 with D for minus: 00 05 0D.
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x34);
  EXPECT_EQ(out[2], 0x5C);
  ASSERT_EQ(readInto(out, "-0.5", mask).result, 0);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0x05);
  EXPECT_EQ(out[2], 0x0D);
  // Four integer digits do not fit into the three positions, which is an error and not a cut.
  // Rounding 999.999 would cause the same overflow, but cutting gives 999.99.
  EXPECT_EQ(readInto(out, "1234", mask).result, 3512);
  EXPECT_EQ(readInto(out, "999.999", mask).result, 0);  // digits past the scale are dropped
  EXPECT_EQ(out[2], 0x9C);
  // With the sign flag a negative value needs an integer position for its minus sign.
  const BcvMask signed2 = testMask("0", kValueDecimal, bcvMakePrecision(2, 0, true));
  uint8_t two[2] = {};
  EXPECT_EQ(readInto(two, "-99", signed2).result, 3512);
  EXPECT_EQ(readInto(two, "-9", signed2).result, 0);
  EXPECT_EQ(readInto(two, "99", signed2).result, 0);
}

// The rows stand on both sides of each range limit. A fraction is cut towards zero, so -12.9 gives
// -12, and the number of the error depends on the target: 3514 for a long and 3511 for a short.
TEST_F(BcvParseNumber, IntegerTargets) {
  struct Case {
    uint16_t type;
    const char* text;
    int16_t result;
    int32_t value;
  };
  constexpr Case kCases[] = {
      {kValueLong, "2147483648", 3514, 0},   {kValueLong, "-2147483648", 0, INT32_MIN},
      {kValueLong, "2147483647", 0, INT32_MAX}, {kValueLong, "12.9", 0, 12},
      {kValueLong, "-12.9", 0, -12},         {kValueLong, "0.9", 0, 0},
      {kValueLong, "1.5e3", 0, 1500},        {kValueLong, "1e20", 3514, 0},
      {kValueShort, "32768", 3511, 0},       {kValueShort, "-32768", 0, -32768},
      {kValueShort, "1e20", 3511, 0},        {kValueShort, "32767", 0, 32767},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const BcvMask mask = testMask("#,##0", c.type);
    uint8_t out[4] = {};
    const Read r = readInto(out, c.text, mask);
    ASSERT_EQ(r.result, c.result);
    if (c.result != 0) continue;
    // The value is put together low byte first from as many bytes as the type has. For a short the
    // cast restores the sign: the bytes 00 80 form 0x8000, which is -32768. The highest byte of a
    // long is widened to unsigned before the shift so that it does not run into the sign bit of an
    // int.
    const int32_t value = c.type == kValueLong
                              ? static_cast<int32_t>(out[0] | out[1] << 8 | out[2] << 16 | uint32_t{out[3]} << 24)
                              : static_cast<int16_t>(out[0] | out[1] << 8);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(BcvParseNumber, SingleAndDateTargets) {
  const BcvMask single = testMask("0", kValueSingle);
  float f = 0;
  // The largest float is about 3.4028e38, so this value fits a double but not a single.
  EXPECT_EQ(readInto(&f, "3.5e38", single).result, 3510);
  ASSERT_EQ(readInto(&f, "-2.5", single).result, 0);
  EXPECT_EQ(f, -2.5f);
  const BcvMask date = testMask("0", kValueDateTime);
  char text[27] = {};
  // A number read into a date target is a day number with the time as its fraction. Day 2451545 is
  // 1 January 2000 counted from midnight, and 0.75 of a day is 18:00.
  ASSERT_EQ(readInto(text, "2451545.75", date).result, 0);
  EXPECT_EQ(std::string(text, 26), "2000-01-01 18:00:00.000000");
}

TEST_F(BcvParseNumber, GermanSettings) {
  useIntl(germanIntl());
  struct Case {
    const char* mask;
    const char* text;
    int16_t result;
    double value;
  };
  // Point and comma change roles, and so do the refusals: ".5" now starts with a grouping sign, as
  // ",1" does in the US form, and "1,2,3" has two decimal signs. The currency text matches in
  // either letter case and on either side. With [US] in the mask the US symbols apply despite the
  // German settings.
  constexpr Case kCases[] = {
      {"#,##0.00", "1.234,50", 0, 1234.5},   {"#,##0.00", "1234,5", 0, 1234.5},
      {"#,##0.00", "12,50 DM", 0, 12.5},     {"#,##0.00", "dm 12", 0, 12},
      {"#,##0.00", "-1.234,5", 0, -1234.5},  {"#,##0.00", "1,2,3", 3525, 0},
      {"#,##0.00", ".5", 3525, 0},           {"[US]#,##0.00", "$1,234.50", 0, 1234.5},
      {"GC", "1.234,56 DM", 0, 1234.56},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.mask) + " <- " + c.text);
    const BcvMask mask = testMask(c.mask, kValueDouble);
    double value = 0;
    EXPECT_EQ(readInto(&value, c.text, mask).result, c.result);
    if (c.result == 0) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
}

// Text read into each number type agrees with the plain conversions between those types.
TEST_F(BcvParseNumber, RoundTripsThroughThePlainConversions) {
  // The US pass has to come first, because the German settings stay in force once they are loaded.
  for (const bool german : {false, true}) {
    if (german) useIntl(germanIntl());
    const char point = german ? ',' : '.';
    // Seeding inside the loop gives both passes the same numbers, so they differ in the decimal
    // sign alone.
    std::mt19937 random(20240615);
    // The masks are built after the settings change. Fourteen digits with four after the point
    // leave ten for the integer part, enough for the largest whole number used here, and with the
    // sign they fill eight bytes.
    const BcvMask packedMask = testMask("#,##0.0000", kValueDecimal, bcvMakePrecision(14, 4));
    const BcvMask doubleMask = testMask("#,##0.0000", kValueDouble);
    const BcvMask longMask = testMask("#,##0", kValueLong);
    for (int i = 0; i < 2000; ++i) {
      // Ranges from -1000000000 to 999999999, so the integer part fits a long.
      const int64_t whole = static_cast<int64_t>(random() % 2000000000) - 1000000000;
      const int fraction = static_cast<int>(random() % 10000);
      std::string digits = std::to_string(fraction);
      // Pads to four places: 42 has to become "0042", or it would be read as .42.
      digits.insert(0, 4 - digits.size(), '0');
      const std::string text = std::to_string(whole) + point + digits;
      SCOPED_TRACE(text);
      uint8_t packed[8] = {};
      double direct = 0, viaPacked = 0;
      int32_t asLong = 0, longViaPacked = 0;
      ASSERT_EQ(readInto(packed, text, packedMask).result, 0);
      ASSERT_EQ(readInto(&direct, text, doubleMask).result, 0);
      ASSERT_EQ(readInto(&asLong, text, longMask).result, 0);
      ASSERT_EQ(BCVTOF64(&viaPacked, packed, 8, kValueDecimal, bcvMakePrecision(14, 4)), 0);
      ASSERT_EQ(BCVTOS32(&longViaPacked, packed, 8, kValueDecimal, bcvMakePrecision(14, 4)), 0);
      EXPECT_DOUBLE_EQ(direct, viaPacked);
      EXPECT_EQ(asLong, longViaPacked);
      // Cutting towards zero drops the fraction on both sides of zero, so the long equals the
      // whole part, also for negative numbers.
      EXPECT_EQ(asLong, whole);
      DigitString ds;
      bcvDigitsOfPacked(packed, bcvMakePrecision(14, 4), &ds);
      EXPECT_EQ(ds.negative, text[0] == '-');
    }
  }
}

}  // namespace
