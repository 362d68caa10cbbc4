// Font objects, memory device contexts and the fixed text metrics.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/font.h"
#include "platform/tests/gdi_test_support.h"

namespace {

using gditest::logFont;

// Follows a font from creation to deletion, with the object count as a check that nothing is left
// behind.
TEST(GdiFont, FontsKeepTheirLogicalFont) {
  const size_t before = win::GdiFontCountForTesting();
  win::LOGFONT f = logFont(-13, 700, win::FIXED_PITCH, "Courier");
  // Set by hand so that the comparison covers a field that the helper's arguments do not.
  f.lfItalic = 1;
  const win::HFONT font = win::CreateFontIndirect(&f);
  ASSERT_NE(font, 0);
  win::LOGFONT back{};
  EXPECT_EQ(win::GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
  // Compares the whole structure byte for byte, including what follows the end of the face name,
  // so the font has to keep the structure as it was given.
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
  EXPECT_EQ(win::GdiFontCountForTesting(), before + 1);
  EXPECT_EQ(win::DeleteObject(font), win::TRUE);
  // After the delete the handle is refused everywhere: a second delete fails and GetObject copies
  // nothing and returns 0.
  EXPECT_EQ(win::DeleteObject(font), win::FALSE);
  EXPECT_EQ(win::GetObject(font, sizeof back, &back), 0);
  EXPECT_EQ(win::GdiFontCountForTesting(), before);
  EXPECT_EQ(win::CreateFontIndirect(nullptr), 0);
}

// The rules that tie the metrics to the logical font: a negative height is the em (the cell less
// the internal leading), a positive one the cell; bold is wider; fixed pitch has one advance.
TEST(GdiFont, MetricsFollowTheLogicalFont) {
  struct Case {
    int16_t height, weight;
    uint8_t pitch;
    const char* face;
  };
  // The height of 0 leaves the size to the mapper, so that case is held only to the general rules
  // below and not to a height.
  constexpr Case kCases[] = {
      {-13, 400, win::VARIABLE_PITCH, "Helv"},     {-13, 700, win::VARIABLE_PITCH, "Helv"},
      {-16, 400, win::FIXED_PITCH, "Courier"},     {18, 400, win::DEFAULT_PITCH, "Arial"},
      {24, 700, win::DEFAULT_PITCH, "Tms Rmn"},    {-8, 400, win::VARIABLE_PITCH | win::FF_ROMAN, "Roman"},
      {0, 400, win::DEFAULT_PITCH, "MS Sans Serif"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.face << " " << c.height);
    const win::TEXTMETRIC m = win::TextMetricsOf(logFont(c.height, c.weight, c.pitch, c.face));
    EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
    if (c.height < 0) {
      // For -13, the cell height less the internal leading must be exactly 13.
      EXPECT_EQ(m.tmHeight - m.tmInternalLeading, -c.height);
    } else if (c.height > 0) {
      // A cell height may be off by one pixel, unlike the em height, which must match.
      EXPECT_NEAR(m.tmHeight, c.height, 1);
    }
    EXPECT_GT(m.tmAveCharWidth, 0);
    EXPECT_GE(m.tmMaxCharWidth, m.tmAveCharWidth);
    EXPECT_EQ(m.tmWeight, c.weight);
    // The low two bits hold the pitch and the higher bits the family, so the family has to be
    // masked off. DEFAULT_PITCH counts as proportional here.
    const bool fixed = (c.pitch & 3) == win::FIXED_PITCH;
    // The flag in the metrics is the reverse of what its Windows name suggests: a set bit means
    // variable pitch.
    EXPECT_EQ(m.tmPitchAndFamily & 1, fixed ? 0 : 1);
    if (fixed) {
      EXPECT_EQ(m.tmMaxCharWidth, m.tmAveCharWidth);
    }
  }
  const win::TEXTMETRIC regular = win::TextMetricsOf(logFont(-24, 400, win::VARIABLE_PITCH, "Helv"));
  const win::TEXTMETRIC bold = win::TextMetricsOf(logFont(-24, 700, win::VARIABLE_PITCH, "Helv"));
  // Widths are whole pixels, so bold has to be at least one pixel wider on average.
  EXPECT_GT(bold.tmAveCharWidth, regular.tmAveCharWidth);
}

// The same logical font gives the same numbers every time (the renderer's caches aside).
TEST(GdiFont, MetricsAreDeterministic) {
  const win::LOGFONT f = logFont(-11, 400, win::VARIABLE_PITCH, "Helv");
  const win::TEXTMETRIC a = win::TextMetricsOf(f);
  const win::TEXTMETRIC b = win::TextMetricsOf(f);
  // A comparison of raw bytes, so fields that carry no useful value must come out the same as
  // well.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// Checks a new context's defaults, then selects a fixed pitch font and compares text extent and
// face name with that font's metrics.
TEST(GdiFont, DeviceContextsMeasureInTheSelectedFont) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(win::GetDeviceCaps(dc, win::LOGPIXELSY), 96);
  EXPECT_EQ(win::GetDeviceCaps(dc, win::LOGPIXELSX), 96);
  // Without a context the resolution is still 96.
  EXPECT_EQ(win::GetDeviceCaps(nullptr, win::LOGPIXELSY), 96);
  EXPECT_EQ(win::GetDeviceCaps(dc, 7), 0);  // no such index
  // The system font: 12 pixels to the em, bold.
  win::TEXTMETRIC system{};
  ASSERT_EQ(win::GetTextMetrics(dc, &system), win::TRUE);
  EXPECT_EQ(system.tmHeight - system.tmInternalLeading, 12);
  EXPECT_EQ(system.tmWeight, win::FW_BOLD);
  const win::LOGFONT f = logFont(-16, 400, win::FIXED_PITCH, "Courier");
  const win::HFONT font = win::CreateFontIndirect(&f);
  // SelectObject returns the object it replaces, so this also proves that a new context starts
  // with the system font.
  EXPECT_EQ(win::SelectObject(dc, font), win::GetStockObject(win::SYSTEM_FONT));
  EXPECT_EQ(win::SelectObject(dc, 0x7FFF), 0);  // unknown: nothing changes
  win::TEXTMETRIC m{};
  // Read after the failed selection, so the metrics and extents below also show that Courier is
  // still selected.
  win::GetTextMetrics(dc, &m);
  const win::DWORD extent = win::GetTextExtent(dc, "Hello", 5);
  // The low word is the width and the high word the height. With one advance for all characters,
  // five of them take five times the average width.
  EXPECT_EQ(extent & 0xFFFF, 5u * static_cast<win::DWORD>(m.tmAveCharWidth));
  EXPECT_EQ(extent >> 16, static_cast<win::DWORD>(m.tmHeight));
  EXPECT_EQ(win::GetTextExtent(dc, "", 0) & 0xFFFF, 0u);
  char face[8];
  // The result counts the seven letters without the terminator; with it the name fills the 8-byte
  // buffer exactly.
  EXPECT_EQ(win::GetTextFace(dc, sizeof face, face), 7);
  EXPECT_STREQ(face, "Courier");
  // The context goes first, so the font is no longer selected when it is deleted.
  EXPECT_EQ(win::DeleteDC(dc), win::TRUE);
  win::DeleteObject(font);
}

// GetTextExtent is the sum of GetCharWidth's advances, whatever the characters (ANSI above 0x7F
// included), and every advance is positive.
TEST(GdiFont, ExtentsAreTheSumOfTheCharacterWidths) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  const win::LOGFONT f = logFont(-13, 400, win::VARIABLE_PITCH, "Helv");
  const win::HFONT font = win::CreateFontIndirect(&f);
  win::SelectObject(dc, font);
  int16_t widths[256];
  // Both ends of the range are included, so 0 to 255 fills all 256 entries.
  ASSERT_EQ(win::GetCharWidth(dc, 0, 255, widths), win::TRUE);
  // 256 is past the last character code, so the whole call is refused. It must leave the table
  // alone, since the sums below still read it.
  EXPECT_EQ(win::GetCharWidth(dc, 10, 256, widths), win::FALSE);
  // The literal is split after \xdf because a hex escape takes in every hex digit that follows,
  // and the e would become part of it.
  for (const char* text : {"Hello, World", "iiii", "WWWW", ("Gr\xfc\xdf" "e \x80 10"), "a b"}) {
    SCOPED_TRACE(text);
    int sum = 0;
    // The cast keeps characters above 0x7F from turning into negative indexes where char is
    // signed.
    for (const char* p = text; *p != '\0'; ++p) sum += widths[static_cast<uint8_t>(*p)];
    EXPECT_EQ(static_cast<int>(win::GetTextExtent(dc, text, static_cast<int>(std::strlen(text))) & 0xFFFF), sum);
  }
  // Shows that the font is really proportional; with equal widths the sums above would prove
  // little.
  EXPECT_LT(widths[static_cast<uint8_t>('i')], widths[static_cast<uint8_t>('W')]);
  // Starts at the space, so control characters are not held to a positive width.
  for (int c = 0x20; c < 0x100; ++c) EXPECT_GT(widths[c], 0) << c;
  win::DeleteDC(dc);
  win::DeleteObject(font);
}

}  // namespace
