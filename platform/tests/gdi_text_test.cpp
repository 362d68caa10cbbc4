// Text drawn with the font renderer lands where the metrics say: inside the cell that
// GetTextExtent and GetTextMetrics measure, placed by the alignment, and DrawText lays lines out
// by the same widths.
#include <cstring>

#include "platform/tests/gdi_test_support.h"

namespace {

using gditest::Canvas;
using gditest::kBlack;
using gditest::kWhite;

constexpr uint32_t kRed = 0xFF0000;

win::HFONT makeFont(int16_t height, int16_t weight, uint8_t pitch, const char* face) {
  const win::LOGFONT f = gditest::logFont(height, weight, pitch, face);
  return win::CreateFontIndirect(&f);
}

win::SIZE extentOf(win::HDC dc, const char* text) {
  win::SIZE s{};
  win::GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &s);
  return s;
}

struct FontCase {
  int16_t height, weight;
  uint8_t pitch;
  const char* face;
};
constexpr FontCase kFonts[] = {
    {-13, win::FW_NORMAL, win::VARIABLE_PITCH, "Helv"}, {-16, win::FW_BOLD, win::VARIABLE_PITCH, "Arial"},
    {-12, win::FW_NORMAL, win::FIXED_PITCH, "Courier"}, {20, win::FW_NORMAL, win::DEFAULT_PITCH, "Tms Rmn"},
    {-9, win::FW_NORMAL, win::VARIABLE_PITCH, "MS Sans Serif"},
};
constexpr const char* kTexts[] = {"Hello, World", "MMMM", "iiii", ("Gr\xfc\xdf" "e 100%"), "(x)"};

// The ink of the text lies inside its measured cell, and the opaque background fills the cell
// exactly: the widths drawn are the widths measured.
TEST(GdiText, InkAndBackgroundFillTheMeasuredCell) {
  for (const FontCase& f : kFonts) {
    for (const char* text : kTexts) {
      SCOPED_TRACE(testing::Message() << f.face << " " << f.height << " \"" << text << "\"");
      Canvas canvas(200, 40);
      const win::HFONT font = makeFont(f.height, f.weight, f.pitch, f.face);
      win::SelectObject(canvas.dc(), font);
      const win::SIZE e = extentOf(canvas.dc(), text);
      win::TEXTMETRIC m{};
      win::GetTextMetrics(canvas.dc(), &m);
      EXPECT_EQ(e.cy, m.tmHeight);
      win::SetBkMode(canvas.dc(), win::TRANSPARENT);
      ASSERT_EQ(win::TextOut(canvas.dc(), 10, 5, text, static_cast<int>(std::strlen(text))), win::TRUE);
      const win::RECT ink = canvas.inkBox();
      EXPECT_GE(ink.left, 10);
      EXPECT_LE(ink.right, 10 + e.cx);
      EXPECT_GT(ink.right, 10 + e.cx - m.tmMaxCharWidth);
      EXPECT_GE(ink.top, 5);
      EXPECT_LE(ink.bottom, 5 + e.cy);
      canvas.surface().fill(kWhite);
      win::SetBkMode(canvas.dc(), win::OPAQUE);
      win::SetBkColor(canvas.dc(), win::RGB(255, 0, 0));
      win::TextOut(canvas.dc(), 10, 5, text, static_cast<int>(std::strlen(text)));
      const win::RECT cell = canvas.inkBox();
      EXPECT_EQ(cell.left, 10);
      EXPECT_EQ(cell.top, 5);
      EXPECT_EQ(cell.right, 10 + e.cx);
      EXPECT_EQ(cell.bottom, 5 + e.cy);
      EXPECT_EQ(canvas.count(kRed) + canvas.count(kBlack), e.cx * e.cy);
      win::SelectObject(canvas.dc(), win::GetStockObject(win::SYSTEM_FONT));
      win::DeleteObject(font);
    }
  }
}

TEST(GdiText, AlignmentPlacesTheCell) {
  struct Case {
    win::UINT align;
    int dx, dy;  // the cell's corner from the point, in widths and heights of the cell
  };
  constexpr Case cases[] = {
      {win::TA_LEFT | win::TA_TOP, 0, 0}, {win::TA_RIGHT | win::TA_TOP, -2, 0}, {win::TA_CENTER | win::TA_TOP, -1, 0},
      {win::TA_LEFT | win::TA_BOTTOM, 0, -2}, {win::TA_LEFT | win::TA_BASELINE, 0, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    Canvas canvas(120, 60);
    win::SetBkColor(canvas.dc(), win::RGB(255, 0, 0));
    win::SetTextAlign(canvas.dc(), c.align);
    const win::SIZE e = extentOf(canvas.dc(), "Abc");
    win::TEXTMETRIC m{};
    win::GetTextMetrics(canvas.dc(), &m);
    win::TextOut(canvas.dc(), 60, 30, "Abc", 3);
    const int left = 60 + (c.dx == -2 ? -e.cx : c.dx == -1 ? -(e.cx / 2) : 0);
    const int top = 30 + (c.dy == -2 ? -e.cy : c.dy == -3 ? -m.tmAscent : 0);
    const win::RECT cell = canvas.inkBox();
    EXPECT_EQ(cell.left, left);
    EXPECT_EQ(cell.top, top);
  }
  // The current position moves past the text when the context asks for it.
  Canvas canvas(120, 30);
  win::SetTextAlign(canvas.dc(), win::TA_UPDATECP);
  win::MoveTo(canvas.dc(), 4, 2);
  win::TextOut(canvas.dc(), 0, 0, "Abc", 3);
  EXPECT_EQ(win::GetCurrentPosition(canvas.dc()) & 0xFFFF, 4u + static_cast<win::DWORD>(extentOf(canvas.dc(), "Abc").cx));
}

TEST(GdiText, DrawTextPlacesOneLineInItsRectangle) {
  struct Case {
    const char* name;
    win::UINT format;
    char horizontal, vertical;  // l, c, r; t, c, b
  };
  constexpr Case cases[] = {
      {"left top", win::DT_LEFT | win::DT_SINGLELINE, 'l', 't'},
      {"centred", win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE, 'c', 'c'},
      {"right bottom", win::DT_RIGHT | win::DT_BOTTOM | win::DT_SINGLELINE, 'r', 'b'},
      {"centre without single line ignores the vertical flags", win::DT_CENTER | win::DT_VCENTER, 'c', 't'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(120, 50);
    win::SetBkColor(canvas.dc(), win::RGB(255, 0, 0));
    const win::SIZE e = extentOf(canvas.dc(), "Options");
    win::RECT r{10, 5, 110, 45};
    EXPECT_EQ(win::DrawText(canvas.dc(), "Options", -1, &r, c.format), e.cy);
    const int left = c.horizontal == 'l' ? 10 : c.horizontal == 'c' ? 10 + (100 - e.cx) / 2 : 110 - e.cx;
    const int top = c.vertical == 't' ? 5 : c.vertical == 'c' ? 5 + (40 - e.cy) / 2 : 45 - e.cy;
    const win::RECT cell = canvas.inkBox();
    EXPECT_EQ(cell.left, left);
    EXPECT_EQ(cell.top, top);
    EXPECT_EQ(cell.right, left + e.cx);
    EXPECT_EQ(cell.bottom, top + e.cy);
  }
}

TEST(GdiText, DrawTextMeasuresWrapsAndClips) {
  Canvas canvas(200, 100);
  const win::HDC dc = canvas.dc();
  const win::SIZE word = extentOf(dc, "one two");
  // Measuring draws nothing and gives the size of the text.
  win::RECT measured{5, 5, 5, 5};
  EXPECT_EQ(win::DrawText(dc, "one two", -1, &measured, win::DT_CALCRECT | win::DT_SINGLELINE), word.cy);
  EXPECT_EQ(measured.right, 5 + word.cx);
  EXPECT_EQ(measured.bottom, 5 + word.cy);
  EXPECT_EQ(canvas.count(kWhite), 200 * 100);
  // Word breaks keep every line inside the width.
  win::RECT wrapped{0, 0, static_cast<int16_t>(word.cx + 2), 0};
  const int height = win::DrawText(dc, "one two three four five", -1, &wrapped, win::DT_CALCRECT | win::DT_WORDBREAK);
  EXPECT_EQ(height % word.cy, 0);
  EXPECT_GE(height / word.cy, 3);
  EXPECT_LE(wrapped.right, word.cx + 2);
  // Line ends start new lines.
  win::RECT lines{0, 0, 200, 0};
  EXPECT_EQ(win::DrawText(dc, "a\r\nb\nc", -1, &lines, win::DT_CALCRECT), 3 * word.cy);
  // A narrow rectangle clips the text; DT_NOCLIP lets it out.
  win::RECT narrow{0, 0, 10, 30};
  win::DrawText(dc, "Wide text", -1, &narrow, win::DT_LEFT);
  EXPECT_LE(canvas.inkBox().right, 10);
  win::DrawText(dc, "Wide text", -1, &narrow, win::DT_LEFT | win::DT_NOCLIP);
  EXPECT_GT(canvas.inkBox().right, 10);
}

// "&" marks the next character to be underlined and takes no room; "&&" is one "&"; with
// DT_NOPREFIX the text is drawn as it stands.
TEST(GdiText, PrefixesUnderlineTheirCharacter) {
  Canvas canvas(120, 30);
  const win::HDC dc = canvas.dc();
  win::RECT r{0, 0, 0, 0};
  win::DrawText(dc, "&Open", -1, &r, win::DT_CALCRECT | win::DT_SINGLELINE);
  EXPECT_EQ(r.right, extentOf(dc, "Open").cx);
  r = win::RECT{0, 0, 0, 0};
  win::DrawText(dc, "&Open", -1, &r, win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_NOPREFIX);
  EXPECT_EQ(r.right, extentOf(dc, "&Open").cx);
  r = win::RECT{0, 0, 0, 0};
  win::DrawText(dc, "A&&B", -1, &r, win::DT_CALCRECT | win::DT_SINGLELINE);
  EXPECT_EQ(r.right, extentOf(dc, "A&B").cx);
  win::TEXTMETRIC m{};
  win::GetTextMetrics(dc, &m);
  win::SetBkMode(dc, win::TRANSPARENT);
  win::RECT box{0, 0, 120, 30};
  win::DrawText(dc, "O&pen", -1, &box, win::DT_SINGLELINE);
  const int underlineRow = m.tmAscent + 1;
  const int start = extentOf(dc, "O").cx, width = extentOf(dc, "p").cx;
  for (int x = start; x < start + width; ++x) EXPECT_EQ(canvas.at(x, underlineRow), kBlack) << x;
  EXPECT_EQ(canvas.at(start - 2, underlineRow), kWhite);
}

}  // namespace
