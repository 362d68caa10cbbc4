// The client library's own utility routines, compiled into this test beside the library.
#include <gtest/gtest.h>

#include <cstring>

#include "zblink/api/utl_client.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

TEST(UtlClient, ParseLong) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Overflow in either direction gives INT32_MAX, so -2147483649 comes back positive, while
  // -2147483648 still fits. A trailing letter or an empty text gives 0.
  const Case cases[] = {{"  -123", -123},      {"42", 42},           {"12345678901", INT32_MAX},
                        {"-2147483648", INT32_MIN}, {"2147483648", INT32_MAX}, {"-2147483649", INT32_MAX},
                        {"12x", 0},            {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(utlParseLong(c.text), c.value);
    EXPECT_EQ(utlParseLongQuiet(c.text), c.value);
  }
}

TEST(UtlClient, CheckedParsersRaise) {
  struct Case {
    const char* text;
    uint16_t id;  // 0: no raise
    int32_t value;
  };
  // Out of range, whether just past 16 bits or past 32, raises 2701; a stray character raises
  // 2702.
  const Case cases[] = {{"-32768", 0, -32768}, {"32767", 0, 32767}, {"32768", 2701, 0},
                        {"-32769", 2701, 0},   {"9x", 2702, 0},     {"99999999999", 2701, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t value = 0;
    // A raise leaves the assignment undone, so value keeps its 0.
    const bool raised = utlCatch([&] { value = utlParseInt(c.text); });
    EXPECT_EQ(raised ? utlPendingErrorId() : 0, c.id);
    EXPECT_EQ(value, c.value);
    utlClearPendingError();
  }
  EXPECT_EQ(utlParseLongChecked("-2147483648"), INT32_MIN);
}

TEST(UtlClient, ShiftCountAndCopy) {
  EXPECT_EQ(utlShiftCount(0x7FFF), 0);
  EXPECT_EQ(utlShiftCount(0x8000), 1);
  EXPECT_EQ(utlShiftCount(0x10000), 2);
  // The count is the smallest right shift that brings the value to 0x7FFF or less: 0xFFFFFFFF >>
  // 17 is exactly 0x7FFF.
  EXPECT_EQ(utlShiftCount(0xFFFFFFFFu), 17);
  // 70000 bytes take the copy past 65536, beyond a 16-bit count.
  char from[70000];
  char to[70000] = {};
  for (size_t i = 0; i < sizeof from; ++i) from[i] = static_cast<char>(i * 7);
  utlHugeCopy(to, from, sizeof from);
  EXPECT_EQ(std::memcmp(to, from, sizeof from), 0);
}

}  // namespace
