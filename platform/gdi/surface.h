// Drawing surfaces: the memory every device context draws into. A surface is 32-bit RGB pixels
// (0x00RRGGBB, rows top-down). A bitmap owns one; USER owns one per window (or per top-level
// window) and makes contexts on it with an origin and a clip rectangle; the display is one more.
// Each surface gathers the rectangle drawn into since it was last shown, so a display backend can
// copy what changed to a real window: nothing here assumes there is no screen.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace win {

class Surface {
 public:
  Surface(int width, int height, uint32_t fill = 0xFFFFFF);

  int width() const { return width_; }
  int height() const { return height_; }
  // REQUIRES: 0 <= x < width, 0 <= y < height.
  uint32_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
  void setPixel(int x, int y, uint32_t rgb) { pixels_[index(x, y)] = rgb; }
  uint32_t* row(int y) { return pixels_.data() + index(0, y); }
  const uint32_t* row(int y) const { return pixels_.data() + index(0, y); }

  // New size; the pixels that stay inside keep their values, new ones get `fill`.
  void resize(int width, int height, uint32_t fill = 0xFFFFFF);
  void fill(uint32_t rgb);

  // What was drawn since the last takeDirty (empty when nothing).
  void markDirty(const RECT& r);
  RECT takeDirty();

 private:
  size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x); }
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
  RECT dirty_{0, 0, 0, 0};
};

// Conversions between a COLORREF (0x00bbggrr) and a surface pixel (0x00RRGGBB).
constexpr uint32_t PixelOf(COLORREF c) {
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}
constexpr COLORREF ColorOfPixel(uint32_t p) {
  return RGB(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
}

// The display: 640 x 480 until set otherwise; its contexts are GetDC(null)'s.
std::shared_ptr<Surface> DisplaySurface();
// New size of the display (at least 1 x 1); FALSE for a size out of range.
BOOL SetDisplaySize(int width, int height);

// USER's hooks: a context that draws into `surface` with its (0, 0) at `origin` in surface pixels,
// clipped to `clip` (surface pixels, cut to the surface). The context shares the surface; DeleteDC
// ends it. Null for a null surface.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const RECT& clip);
// Moves a surface context (a window moved or resized: a class or own context follows it). The
// clip rectangles the program set are dropped, as on Windows when a window's context is fetched.
BOOL SetSurfaceDCGeometry(HDC dc, POINT origin, const RECT& clip);
// The surface a context draws into (a memory context: its selected bitmap's), or null.
std::shared_ptr<Surface> SurfaceOfDC(HDC dc);
// The surface of a bitmap (shared: drawing into it draws into the bitmap), or null.
std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap);

}  // namespace win
