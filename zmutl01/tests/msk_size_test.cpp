// BCVSIZE: the widest text of a mask, in characters and in the extent of a device context's font
// (the platform's text metrics are fixed: the system font is 8 pixels a character and 15 high).
#include "platform/gdi_font.h"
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

TEST_F(MaskTest, SizeIsTheWidestSampleOfAnySection) {
  for (const auto& c : kSizeCases) {
    SCOPED_TRACE(c.mask);
    const BcvMask mask = testMask(c.mask, c.type, c.precision);
    uint16_t characters = 0;
    int16_t width = 0;
    int16_t height = 0;
    EXPECT_EQ(BCVSIZE(nullptr, &mask, &characters, &width, &height), 0);
    EXPECT_EQ(characters, c.characters) << c.widest;
    EXPECT_EQ(width, 8 * c.characters);
    EXPECT_EQ(height, 15);
  }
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
  EXPECT_EQ(characters, 9);  // -88888.88
  EXPECT_EQ(width, 9 * 10);
  EXPECT_EQ(height, 22);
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

}  // namespace
