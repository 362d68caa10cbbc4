// Number text: the unsigned parsers (checked and quiet), decimal output and the double order.
#include "zmutl01/foundation/utl_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// Runs the number routines over tables of inputs and expected results. Each parse row goes through
// the checked parser inside utlCatch, which returns true on a raise and leaves its id and text
// pending, then through the two quiet parsers, which show trouble only in their return value.
// Pending errors are read first and cleared afterwards, so one case cannot colour the next.
struct ParseCase {
  const char* text;
  uint32_t value;      // of the checked parser when it does not raise
  uint16_t raised;     // 0, 2701 or 2702
  const char* detail;  // the detail text of the raise
  uint32_t quiet;      // of the quiet parser
};

// Leading blanks and plus signs are missing from the detail text: " +12 a" reports "12 a".
// Overflow wins over a later bad character, so "99999999999x" is out of range, and its quiet
// result is 4294967295 instead of 0.
constexpr ParseCase kParseCases[] = {
    {"12", 12, 0, nullptr, 12},
    {" + +12  ", 12, 0, nullptr, 12},
    {"\t+007\r\n", 7, 0, nullptr, 7},
    {"4294967295", 4294967295u, 0, nullptr, 4294967295u},
    {"  4294967296", 0, kUtlMsgNumberOutOfRange, "4294967296", 4294967295u},
    {"99999999999x", 0, kUtlMsgNumberOutOfRange, "99999999999x", 4294967295u},
    {"12a", 0, kUtlMsgInvalidCharacter, "12a", 0},
    {" +12 a", 0, kUtlMsgInvalidCharacter, "12 a", 0},
    {"1 2", 0, kUtlMsgInvalidCharacter, "1 2", 0},
    {"-1", 0, kUtlMsgInvalidCharacter, "-1", 0},
    {"abc", 0, kUtlMsgInvalidCharacter, "abc", 0},
    {"", 0, 0, nullptr, 0},
    {"  + ", 0, 0, nullptr, 0},
};

TEST(UtlParse, CheckedAndQuietParsersAgree) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    uint32_t value = 0;
    const bool raised = utlCatch([&] { value = utlParseULongChecked(c.text); });
    EXPECT_EQ(raised ? utlPendingErrorId() : 0, c.raised);
    if (raised) {
      ASSERT_NE(utlPendingErrorText(), nullptr);
      EXPECT_STREQ(utlPendingErrorText(), c.detail);
      utlClearPendingError();
    } else {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(utlParseULong(c.text), c.quiet);
    EXPECT_EQ(utlParseULongQuiet(c.text), c.quiet);
  }
}

// 65536 fits in 32 bits, so the 16-bit limit needs its own check, which reports the input uncut. A
// bad character is reported as in the 32-bit parser, without the leading blank.
TEST(UtlParse, UIntRaisesWithTheWholeInputAbove65535) {
  uint16_t value = 0;
  EXPECT_FALSE(utlCatch([&] { value = utlParseUInt(" 65535 "); }));
  EXPECT_EQ(value, 65535);
  ASSERT_TRUE(utlCatch([&] { value = utlParseUInt(" +65536"); }));
  EXPECT_EQ(utlPendingErrorId(), kUtlMsgNumberOutOfRange);
  EXPECT_STREQ(utlPendingErrorText(), " +65536");
  utlClearPendingError();
  ASSERT_TRUE(utlCatch([&] { value = utlParseUInt(" 6x"); }));
  EXPECT_EQ(utlPendingErrorId(), kUtlMsgInvalidCharacter);
  EXPECT_STREQ(utlPendingErrorText(), "6x");
  utlClearPendingError();
}

TEST(UtlNumberText, DecimalDigitsWithoutLeadingZeros) {
  struct Row {
    uint32_t value;
    const char* text;
  };
  constexpr Row kRows[] = {{0, "0"}, {7, "7"}, {1000, "1000"}, {4294967295u, "4294967295"}};
  for (const Row& r : kRows) {
    char buffer[12];
    // The filler exposes a missing terminator; the longest row needs 11 of the 12 bytes.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(utlULongToText(buffer, r.value), std::strlen(r.text));
    EXPECT_STREQ(buffer, r.text);
  }
}

// Unlike the built-in operators, this order puts -0.0 before 0.0.
TEST(UtlCompareDouble, OrdersBySignThenMagnitude) {
  struct Row {
    double a, b;
    int16_t result;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {-1.0, 1.0, -1}, {1.0, -1.0, 1},  {-0.0, 0.0, -1}, {0.0, -0.0, 1},   {1.0, 2.0, -1},
      {2.0, 1.0, 1},   {-2.0, -1.0, -1}, {-1.0, -2.0, 1}, {3.5, 3.5, 0},    {-3.5, -3.5, 0},
      {1e300, inf, -1}, {-inf, -1e300, -1}, {1e-310, 1e-300, -1},
  };
  for (const Row& r : rows) {
    // These labels have six decimals, so 1e-310 and 1e-300 both show as 0.000000.
    SCOPED_TRACE(std::to_string(r.a) + " vs " + std::to_string(r.b));
    EXPECT_EQ(utlCompareDouble(&r.a, &r.b), r.result);
  }
}

}  // namespace
