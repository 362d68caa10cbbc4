// Font objects, memory device contexts and the fixed text metrics.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/font.h"

namespace {

win::LOGFONT logFont(int16_t height, int16_t weight, uint8_t pitch, const char* face) {
  win::LOGFONT f{};
  f.lfHeight = height;
  f.lfWeight = weight;
  f.lfPitchAndFamily = pitch;
  std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
  return f;
}

TEST(GdiFont, FontsKeepTheirLogicalFont) {
  const size_t before = win::GdiFontCountForTesting();
  win::LOGFONT f = logFont(-13, 700, win::FIXED_PITCH, "Courier");
  f.lfItalic = 1;
  const win::HFONT font = win::CreateFontIndirect(&f);
  ASSERT_NE(font, 0);
  win::LOGFONT back{};
  EXPECT_EQ(win::GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
  EXPECT_EQ(win::GdiFontCountForTesting(), before + 1);
  EXPECT_EQ(win::DeleteObject(font), win::TRUE);
  EXPECT_EQ(win::DeleteObject(font), win::FALSE);
  EXPECT_EQ(win::GetObject(font, sizeof back, &back), 0);
  EXPECT_EQ(win::GdiFontCountForTesting(), before);
  EXPECT_EQ(win::CreateFontIndirect(nullptr), 0);
}

TEST(GdiFont, MetricsFollowTheDocumentedRules) {
  struct Case {
    int16_t height, weight;
    uint8_t pitch;
    int16_t tmHeight, ascent, descent, leading, average, maximum;
  };
  constexpr Case kCases[] = {
      {-13, 400, win::VARIABLE_PITCH, 14, 11, 3, 1, 7, 14},
      {-13, 700, win::VARIABLE_PITCH, 14, 11, 3, 1, 8, 16},
      {-16, 400, win::FIXED_PITCH, 18, 14, 4, 2, 8, 8},
      {18, 400, win::DEFAULT_PITCH, 18, 14, 4, 2, 8, 16},
      {0, 400, win::DEFAULT_PITCH, 15, 12, 3, 1, 7, 14},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.height);
    const win::TEXTMETRIC m = win::TextMetricsOf(logFont(c.height, c.weight, c.pitch, "Arial"));
    EXPECT_EQ(m.tmHeight, c.tmHeight);
    EXPECT_EQ(m.tmAscent, c.ascent);
    EXPECT_EQ(m.tmDescent, c.descent);
    EXPECT_EQ(m.tmInternalLeading, c.leading);
    EXPECT_EQ(m.tmAveCharWidth, c.average);
    EXPECT_EQ(m.tmMaxCharWidth, c.maximum);
  }
}

TEST(GdiFont, DeviceContextsMeasureInTheSelectedFont) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(win::GetDeviceCaps(dc, win::LOGPIXELSY), 96);
  EXPECT_EQ(win::GetDeviceCaps(dc, win::LOGPIXELSX), 96);
  EXPECT_EQ(win::GetDeviceCaps(nullptr, win::LOGPIXELSY), 96);
  EXPECT_EQ(win::GetDeviceCaps(dc, 7), 0);  // no such index
  // The system font: height -14, bold.
  win::TEXTMETRIC m{};
  ASSERT_EQ(win::GetTextMetrics(dc, &m), win::TRUE);
  EXPECT_EQ(m.tmHeight, 15);
  EXPECT_EQ(m.tmAveCharWidth, 8);
  const win::LOGFONT f = logFont(-16, 400, win::FIXED_PITCH, "Courier");
  const win::HFONT font = win::CreateFontIndirect(&f);
  EXPECT_EQ(win::SelectObject(dc, font), win::GetStockObject(win::SYSTEM_FONT));
  EXPECT_EQ(win::SelectObject(dc, 0x7FFF), 0);  // unknown: nothing changes
  const win::DWORD extent = win::GetTextExtent(dc, "Hello", 5);
  EXPECT_EQ(extent & 0xFFFF, 40u);
  EXPECT_EQ(extent >> 16, 18u);
  EXPECT_EQ(win::GetTextExtent(dc, "", 0) & 0xFFFF, 0u);
  EXPECT_EQ(win::DeleteDC(dc), win::TRUE);
  win::DeleteObject(font);
}

}  // namespace
