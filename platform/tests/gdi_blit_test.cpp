// Block transfers: the raster operations, monochrome and colour conversions, and stretching.
#include "platform/tests/gdi_test_support.h"

namespace {

using gditest::Canvas;
using gditest::kBlack;
using gditest::kWhite;

void fill(const Canvas& c, uint32_t rgb) { c.surface().fill(rgb); }

TEST(GdiBlit, RasterOperationsCombineSourcePatternAndDestination) {
  constexpr uint32_t S = 0x0F0F33, D = 0x3355AA, P = 0x55CC0F;
  struct Case {
    const char* name;
    win::DWORD rop;
    uint32_t result;
  };
  const Case cases[] = {
      {"SRCCOPY", win::SRCCOPY, S},
      {"SRCPAINT", win::SRCPAINT, S | D},
      {"SRCAND", win::SRCAND, S & D},
      {"SRCINVERT", win::SRCINVERT, S ^ D},
      {"SRCERASE", win::SRCERASE, S & (~D & 0xFFFFFF)},
      {"NOTSRCCOPY", win::NOTSRCCOPY, ~S & 0xFFFFFF},
      {"NOTSRCERASE", win::NOTSRCERASE, ~(S | D) & 0xFFFFFF},
      {"MERGECOPY", win::MERGECOPY, S & P},
      {"MERGEPAINT", win::MERGEPAINT, (~S & 0xFFFFFF) | D},
      {"PATCOPY", win::PATCOPY, P},
      {"PATPAINT", win::PATPAINT, P | (~S & 0xFFFFFF) | D},
      {"PATINVERT", win::PATINVERT, P ^ D},
      {"DSTINVERT", win::DSTINVERT, ~D & 0xFFFFFF},
      {"BLACKNESS", win::BLACKNESS, 0},
      {"WHITENESS", win::WHITENESS, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas src(2, 2), dest(2, 2);
    fill(src, S);
    fill(dest, D);
    const win::HBRUSH brush = win::CreateSolidBrush(win::ColorOfPixel(P));
    win::SelectObject(dest.dc(), brush);
    ASSERT_EQ(win::BitBlt(dest.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop), win::TRUE);
    EXPECT_EQ(dest.at(1, 1), c.result) << std::hex << dest.at(1, 1);
    win::SelectObject(dest.dc(), win::GetStockObject(win::WHITE_BRUSH));
    win::DeleteObject(brush);
  }
}

// Monochrome to colour: 0 bits take the destination's text colour, 1 bits its background colour.
// Colour to monochrome: the source's background colour becomes white, every other colour black.
TEST(GdiBlit, MonochromeAndColourConvert) {
  const uint8_t rows[4] = {0xA0, 0, 0x50, 0};  // 1010 / 0101
  const win::HBITMAP mono = win::CreateBitmap(4, 2, 1, 1, rows);
  const win::HDC monoDc = win::CreateCompatibleDC(nullptr);
  const win::HGDIOBJ old = win::SelectObject(monoDc, mono);
  Canvas colour(4, 2);
  win::SetTextColor(colour.dc(), win::RGB(255, 0, 0));
  win::SetBkColor(colour.dc(), win::RGB(0, 0, 255));
  win::BitBlt(colour.dc(), 0, 0, 4, 2, monoDc, 0, 0, win::SRCCOPY);
  EXPECT_EQ(colour.at(0, 0), 0x0000FFu);
  EXPECT_EQ(colour.at(1, 0), 0xFF0000u);
  EXPECT_EQ(colour.at(0, 1), 0xFF0000u);
  // Back: blue (the colour context's background) turns white, red black.
  win::BitBlt(monoDc, 0, 0, 4, 2, colour.dc(), 0, 0, win::NOTSRCCOPY);
  win::BitBlt(monoDc, 0, 0, 4, 2, colour.dc(), 0, 0, win::SRCCOPY);
  std::vector<uint8_t> back(4);
  EXPECT_EQ(win::GetBitmapBits(mono, 4, back.data()), 4);
  EXPECT_EQ(back[0], 0xA0);
  EXPECT_EQ(back[2], 0x50);
  // Drawing on a monochrome bitmap keeps it black and white.
  win::SetPixel(monoDc, 0, 0, win::RGB(200, 200, 200));
  win::SetPixel(monoDc, 1, 0, win::RGB(90, 0, 40));
  EXPECT_EQ(win::GetPixel(monoDc, 0, 0), win::RGB(255, 255, 255));
  EXPECT_EQ(win::GetPixel(monoDc, 1, 0), win::RGB(0, 0, 0));
  win::SelectObject(monoDc, old);
  win::DeleteDC(monoDc);
  win::DeleteObject(mono);
  // A new memory context holds a monochrome bitmap, so its compatible bitmaps are monochrome too.
  const win::HDC fresh = win::CreateCompatibleDC(nullptr);
  const win::HBITMAP compatible = win::CreateCompatibleBitmap(fresh, 4, 4);
  win::BITMAP bm{};
  win::GetObject(compatible, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel * bm.bmPlanes, 1);
  win::DeleteObject(compatible);
  win::DeleteDC(fresh);
}

TEST(GdiBlit, StretchingScalesMirrorsAndCombinesLines) {
  // A 4 x 4 source: white everywhere but a black first column.
  Canvas src(4, 4);
  const win::RECT column{0, 0, 1, 4};
  win::FillRect(src.dc(), &column, win::GetStockObject(win::BLACK_BRUSH));
  struct Case {
    const char* name;
    int mode;
    int width, height;  // destination, from (0, 0)
    int srcWidth;       // negative: mirrored source
    int blackColumns;   // of the destination's first row
    bool firstBlack;
  };
  constexpr Case cases[] = {
      {"enlarged", win::COLORONCOLOR, 8, 8, 4, 2, true},
      {"same size", win::COLORONCOLOR, 4, 4, 4, 1, true},
      {"halved, AND keeps black", win::BLACKONWHITE, 2, 2, 4, 1, true},
      {"halved, OR keeps white", win::WHITEONBLACK, 2, 2, 4, 0, false},
      {"halved, lines dropped", win::COLORONCOLOR, 2, 2, 4, 1, true},
      {"mirrored", win::COLORONCOLOR, 4, 4, -4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas dest(8, 8);
    EXPECT_EQ(win::SetStretchBltMode(dest.dc(), c.mode), win::BLACKONWHITE);
    const int xSrc = c.srcWidth < 0 ? 4 : 0;
    ASSERT_EQ(win::StretchBlt(dest.dc(), 0, 0, c.width, c.height, src.dc(), xSrc, 0, c.srcWidth, 4, win::SRCCOPY), win::TRUE);
    int black = 0;
    for (int x = 0; x < 8; ++x) black += dest.at(x, 0) == kBlack;
    EXPECT_EQ(black, c.blackColumns) << dest.picture();
    EXPECT_EQ(dest.at(0, 0) == kBlack, c.firstBlack) << dest.picture();
    EXPECT_EQ(dest.count(kBlack), c.blackColumns * c.height);
  }
}

// Copying within one surface, as scrolling does, reads the source before it is overwritten.
TEST(GdiBlit, OverlappingCopiesDoNotSmear) {
  Canvas c(6, 1);
  for (int x = 0; x < 6; ++x) c.surface().setPixel(x, 0, static_cast<uint32_t>(x) * 0x10);
  win::BitBlt(c.dc(), 1, 0, 5, 1, c.dc(), 0, 0, win::SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(c.at(x, 0), static_cast<uint32_t>(x - 1) * 0x10) << x;
}

// A window paints from a memory bitmap through its surface context: at its origin, clipped.
TEST(GdiBlit, BlitsIntoWindowSurfacesStayInTheirClip) {
  auto surface = std::make_shared<win::Surface>(10, 10);
  const win::HDC window = win::CreateSurfaceDC(surface, win::POINT{2, 2}, win::RECT{2, 2, 6, 6});
  Canvas src(10, 10);
  fill(src, 0x123456);
  win::BitBlt(window, -5, -5, 20, 20, src.dc(), 0, 0, win::SRCCOPY);
  int painted = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) painted += surface->pixel(x, y) == 0x123456;
  }
  EXPECT_EQ(painted, 16);
  EXPECT_EQ(win::PatBlt(window, 0, 0, 1, 1, win::BLACKNESS), win::TRUE);
  EXPECT_EQ(surface->pixel(2, 2), kBlack);
  EXPECT_EQ(win::PatBlt(window, 0, 0, 1, 1, win::SRCCOPY), win::FALSE);  // needs a source
  win::DeleteDC(window);
  EXPECT_EQ(win::BitBlt(window, 0, 0, 1, 1, src.dc(), 0, 0, win::SRCCOPY), win::FALSE);
  EXPECT_EQ(surface->pixel(9, 9), kWhite);
}

}  // namespace
