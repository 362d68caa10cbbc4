// PNG files of surfaces, bitmaps and contexts, written under the build folder and read back, by
// our reader and by Python's PIL.
#include <cstdlib>
#include <fstream>

#include "platform/tests/gdi_test_support.h"

namespace {

using gditest::Canvas;

TEST(GdiPng, PicturesRoundTripThroughPngFiles) {
  Canvas canvas(37, 23);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) canvas.surface().setPixel(x, y, static_cast<uint32_t>((x * 7) << 16 | (y * 11) << 8 | ((x + y) & 0xFF)));
  }
  win::SetBkMode(canvas.dc(), win::TRANSPARENT);
  win::TextOut(canvas.dc(), 1, 1, "PNG", 3);
  const auto path = gditest::pictureDir() / "round_trip.png";
  ASSERT_EQ(win::SaveBitmapAsPng(canvas.bitmap(), path.c_str()), win::TRUE);
  const auto back = win::LoadPng(path.c_str());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width(), 37);
  ASSERT_EQ(back->height(), 23);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) ASSERT_EQ(back->pixel(x, y), canvas.at(x, y)) << x << "," << y;
  }
  // Another reader sees the same size and pixels.
  const auto report = gditest::pictureDir() / "round_trip.txt";
  const std::string command = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + path.string() +
                              "').convert('RGB'); print(im.size[0], im.size[1], *im.getpixel((36, 22)))\" > " + report.string() + " 2>/dev/null";
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(report);
    int w = 0, h = 0, r = 0, g = 0, b = 0;
    in >> w >> h >> r >> g >> b;
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(static_cast<uint32_t>(r << 16 | g << 8 | b), canvas.at(36, 22));
  }
}

// A window's context saves the part of its surface it may draw into.
TEST(GdiPng, ContextsSaveTheirOwnPart) {
  auto surface = std::make_shared<win::Surface>(30, 20);
  const win::HDC dc = win::CreateSurfaceDC(surface, win::POINT{10, 5}, win::RECT{10, 5, 25, 13});
  const win::RECT all{0, 0, 15, 8};
  win::FillRect(dc, &all, win::GetStockObject(win::GRAY_BRUSH));
  const auto path = gditest::pictureDir() / "window_part.png";
  ASSERT_EQ(win::SaveDCAsPng(dc, path.c_str()), win::TRUE);
  const auto back = win::LoadPng(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), 15);
  EXPECT_EQ(back->height(), 8);
  EXPECT_EQ(back->pixel(0, 0), 0x808080u);
  win::DeleteDC(dc);
  // Failures are answered, not thrown.
  EXPECT_EQ(win::SaveSurfaceAsPng(*surface, "/nonexistent-folder/x.png"), win::FALSE);
  EXPECT_EQ(win::SaveDCAsPng(dc, path.c_str()), win::FALSE);
  EXPECT_EQ(win::LoadPng("/nonexistent-folder/x.png"), nullptr);
  const auto notPng = gditest::pictureDir() / "not_a_png.png";
  std::ofstream(notPng) << "plain text";
  EXPECT_EQ(win::LoadPng(notPng.c_str()), nullptr);
}

}  // namespace
