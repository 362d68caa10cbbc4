// BCVSIZE: the widest text of a mask, in characters and in the extent of a device context's font
// (the system font of a fresh memory context when none is given).
#include <cstring>
#include <vector>

#include "platform/gdi/font.h"
#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/tests/intl_test_support.h"

namespace {

struct SizeCase {
  const char* mask;
  uint16_t type;
  uint32_t precision;
  uint16_t characters;
  const char* widest;  // for the reader: the sample the count comes from
};

const SizeCase kSizeCases[] = {
    {"#,##0.00", kValueDouble, 0, 17, "-8,888,888,888.88"},
    {"#,##0.00;(#,##0.00)", kValueDouble, 0, 18, "(8,888,888,888.88)"},
    {"0", kValueShort, 0, 6, "-88888"},
    {"0", kValueLong, 0, 11, "-8888888888"},
    {"#,##0.00", kValueDecimal, bcvMakePrecision(7, 2), 10, "-88,888.88"},
    {"0.00%", kValueDecimal, bcvMakePrecision(7, 2), 12, "-8888888.88%"},
    {"0.00E+00", kValueDouble, 0, 10, "-8.89E-308"},
    {"G", kValueLong, 0, 11, "-2147483648"},
    {"G", kValueChar, 30, 30, "the text itself"},
    {"GC", kValueDecimal, bcvMakePrecision(9, 2), 15, "($8,888,888.88)"},
    {"Mmmm d, yyyy", kValueDateTime, 25, 18, "September 88, 8888"},
    {"ddd HH:II:SS.SSS am/pm", kValueDateTime, 25, 19, "wed 88:88:88.888 am"},
    {"G", kValueDateTime, 25, 20, "88/88/88 88:88:88 PM"},
    {"GL", kValueDateTime, 25, 29, "Wednesday, September 88, 8888"},
    {"MM/DD/YY;;;\"no date recorded\"", kValueDateTime, 25, 16, "no date recorded"},
};

// The extent of a text in the font of a context (null: a fresh memory context's system font).
win::DWORD extentOf(win::HDC dc, const char* text) {
  const win::HDC own = dc == nullptr ? win::CreateCompatibleDC(nullptr) : nullptr;
  const win::DWORD e = win::GetTextExtent(dc != nullptr ? dc : own, text, static_cast<int>(std::strlen(text)));
  if (own != nullptr) win::DeleteDC(own);
  return e;
}

int maxCharWidth() {
  const win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::TEXTMETRIC m{};
  win::GetTextMetrics(dc, &m);
  win::DeleteDC(dc);
  return m.tmMaxCharWidth;
}

TEST_F(MaskTest, SizeIsTheWidestSampleOfAnySection) {
  for (const auto& c : kSizeCases) {
    SCOPED_TRACE(c.mask);
    const BcvMask mask = testMask(c.mask, c.type, c.precision);
    uint16_t characters = 0;
    int16_t width = 0;
    int16_t height = 0;
    EXPECT_EQ(BCVSIZE(nullptr, &mask, &characters, &width, &height), 0);
    EXPECT_EQ(characters, c.characters) << c.widest;
    // In a proportional font another sample of the mask may be wider in pixels than the longest
    // one, but none is wider than its characters at the font's widest.
    const win::DWORD e = extentOf(nullptr, c.widest);
    EXPECT_GE(width, static_cast<int16_t>(e & 0xFFFF)) << c.widest;
    EXPECT_LE(width, c.characters * maxCharWidth());
    EXPECT_EQ(height, static_cast<int16_t>(e >> 16));
  }
}

// A negative packed decimal of the layout: `zeros` leading zero digits, then every digit 9.
std::vector<uint8_t> packedNines(uint32_t precision, int zeros) {
  const PackedLayout layout = bcvPackedLayout(precision);
  std::vector<uint8_t> packed(static_cast<size_t>(layout.bytes));
  for (int32_t k = zeros; k < layout.digits; ++k) bcvSetPackedDigit(packed.data(), layout, k, 9);
  bcvSetPackedSign(packed.data(), layout, true);
  return packed;
}

std::vector<uint8_t> packedOf(double v, uint32_t precision) {
  std::vector<uint8_t> packed(static_cast<size_t>(bcvPackedLayout(precision).bytes));
  EXPECT_EQ(BCVTODEC(packed.data(), precision, &v, sizeof v, kValueDouble, 0), 0);
  return packed;
}

struct OverrunCase {
  const char* name;
  const char* mask;
  uint16_t type;
  uint32_t precision;
  std::vector<uint8_t> value;
  const char* text;  // what BCVTOCHR gives
};

// Values whose text outgrew the size BCVSIZE gave: a rounding carry that adds an integer digit or
// brings a minus sign to a type without integer digits, a number text whose exponent reaches past
// its precision, and masks with more digit places than a digit string holds. Each is formatted into
// a heap buffer of exactly BCVSIZE + 1 bytes, which the sanitizer build watches.
TEST_F(MaskTest, SizeBoundsTextsThatRoundingAndExponentsWiden) {
  auto text = [](const char* t) { return std::vector<uint8_t>(t, t + std::strlen(t)); };
  const uint32_t d31 = bcvMakePrecision(3, 1), d66 = bcvMakePrecision(6, 6), wide = bcvMakePrecision(74, 106);
  const OverrunCase kCases[] = {
      {"carry adds a digit", "0", kValueDecimal, d31, packedOf(-99.9, d31), "-100"},
      {"carry without integer digits", ".", kValueDecimal, d66, packedOf(0.9, d66), "1."},
      {"minus without integer digits", ".", kValueDecimal, d66, packedOf(-0.9, d66), "-1."},
      {"exponent past the precision", "0", kValueChar, 3, text("1e9"), "1000000000"},
      // A microsecond is the smallest day fraction: its point is the lowest a date-time reaches.
      {"lowest point of the type", ".JJ", kValueDateTime, kDatePrecision, text("0000-00-00 00:00:00.000001"),
       ".00000000.0011574074074074.07"},
      // 104 places behind the point: 24 leading zeros and the 80 digits a digit string holds.
      {"more places than digits", "JJJJJJJ", kValueDecimal, wide, packedNines(wide, 24),
       "-0.0000000000000000.0000000099999999.9999999999999999.9999999999999999.9999999999999999."
       "9999999999999999.99999999"},
  };
  for (const OverrunCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const BcvMask mask = testMask(c.mask, c.type, c.precision);
    uint16_t size = 0;
    ASSERT_EQ(BCVSIZE(nullptr, &mask, &size, nullptr, nullptr), 0);
    std::vector<char> output(size + 1u);
    int32_t length = 0;
    ASSERT_EQ(BCVTOCHR(output.data(), &length, c.value.data(), static_cast<int32_t>(c.value.size()), &mask), 0);
    EXPECT_STREQ(output.data(), c.text);
    EXPECT_LE(length, size);
  }
}

// For a character type the precision is the longest value: what lies beyond it is not read.
TEST_F(MaskTest, CharacterValuesAreReadWithinTheirPrecision) {
  EXPECT_EQ(testFormat(testMask("G", kValueChar, 3), "12345", 5), "123");
  EXPECT_EQ(testFormat(testMask("0.0", kValueChar, 3), "12345", 5), "123.0");
}

TEST_F(MaskTest, SizeMeasuresInTheContextsFont) {
  win::LOGFONT logFont{};
  logFont.lfHeight = -20;
  logFont.lfWeight = win::FW_NORMAL;
  const win::HFONT font = win::CreateFontIndirect(&logFont);
  const win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::SelectObject(dc, font);
  const BcvMask mask = testMask("0.00", kValueShort);
  uint16_t characters = 0;
  int16_t width = 0;
  int16_t height = 0;
  EXPECT_EQ(BCVSIZE(dc, &mask, &characters, &width, &height), 0);
  EXPECT_EQ(characters, 9);
  const win::DWORD e = extentOf(dc, "-88888.88");
  EXPECT_EQ(width, static_cast<int16_t>(e & 0xFFFF));
  EXPECT_EQ(height, static_cast<int16_t>(e >> 16));
  EXPECT_GT(width, static_cast<int16_t>(extentOf(nullptr, "-88888.88") & 0xFFFF));  // bigger than the system font
  EXPECT_EQ(BCVSIZE(dc, &mask, nullptr, nullptr, nullptr), 0);
  win::DeleteDC(dc);
  win::DeleteObject(font);
}

TEST_F(MaskTest, SizeFollowsTheNationalSettings) {
  useIntl(germanIntl());
  const BcvMask mask = testMask("GC", kValueDecimal, bcvMakePrecision(9, 2));
  uint16_t characters = 0;
  EXPECT_EQ(BCVSIZE(nullptr, &mask, &characters, nullptr, nullptr), 0);
  EXPECT_EQ(characters, 16);  // -8.888.888,88 DM
}

// The clock text of more characters counts even where the other is wider in the font: "iii" is
// narrower than "WW" but one character longer, and BCVTOCHR's output is sized by the count.
TEST_F(MaskTest, SizeCountsTheLongerClockTextEvenWhenItIsNarrower) {
  useIntl({{"s1159", "iii"}, {"s2359", "WW"}});
  ASSERT_LT(extentOf(nullptr, "iii") & 0xFFFF, extentOf(nullptr, "WW") & 0xFFFF);
  const BcvMask mask = testMask("HH:II am/pm", kValueDateTime, 25);
  uint16_t characters = 0;
  int16_t width = 0;
  EXPECT_EQ(BCVSIZE(nullptr, &mask, &characters, &width, nullptr), 0);
  EXPECT_EQ(characters, 9);  // 88:88 iii
  EXPECT_EQ(width, static_cast<int16_t>(extentOf(nullptr, "88:88 ww") & 0xFFFF));  // the wider text, as shown
  const double morning = 2451544.25;  // 6 in the morning
  char text[64] = {};
  int32_t length = 0;
  ASSERT_EQ(BCVTOCHR(text, &length, &morning, 8, &mask), 0);
  EXPECT_LE(length, characters) << text;
}

}  // namespace
