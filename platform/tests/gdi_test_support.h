// What the drawing tests share: a small 24-bit memory canvas, pixel reads, where the fixtures
// are and where the PNG files the tests write go (under the build folder, for a reviewer).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/gdi/gdi.h"

namespace gditest {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A memory context with a width x height colour bitmap, cleared to white.
class Canvas {
 public:
  Canvas(int width, int height) {
    dc_ = win::CreateCompatibleDC(nullptr);
    bitmap_ = win::CreateBitmap(width, height, 1, 24, nullptr);
    old_ = win::SelectObject(dc_, bitmap_);
    surface_ = win::SurfaceOfBitmap(bitmap_);
    surface_->fill(kWhite);
  }
  ~Canvas() {
    win::SelectObject(dc_, old_);
    win::DeleteDC(dc_);
    win::DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  win::HDC dc() const { return dc_; }
  win::HBITMAP bitmap() const { return bitmap_; }
  win::Surface& surface() const { return *surface_; }
  uint32_t at(int x, int y) const { return surface_->pixel(x, y); }
  // Pixels of one colour.
  int count(uint32_t pixel) const {
    int n = 0;
    for (int y = 0; y < surface_->height(); ++y) {
      for (int x = 0; x < surface_->width(); ++x) n += surface_->pixel(x, y) == pixel;
    }
    return n;
  }
  // The bounding box of the pixels that are not `background` (empty when none).
  win::RECT inkBox(uint32_t background = kWhite) const {
    int l = surface_->width(), t = surface_->height(), r = 0, b = 0;
    for (int y = 0; y < surface_->height(); ++y) {
      for (int x = 0; x < surface_->width(); ++x) {
        if (surface_->pixel(x, y) == background) continue;
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
      }
    }
    if (r == 0) return win::RECT{0, 0, 0, 0};
    return win::RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
  }
  // Rows as text, '#' for pixels that are not white: for readable failure messages.
  std::string picture() const {
    std::string s;
    for (int y = 0; y < surface_->height(); ++y) {
      for (int x = 0; x < surface_->width(); ++x) s += surface_->pixel(x, y) == kWhite ? '.' : '#';
      s += '\n';
    }
    return s;
  }

 private:
  win::HDC dc_ = nullptr;
  win::HBITMAP bitmap_ = 0;
  win::HGDIOBJ old_ = 0;
  std::shared_ptr<win::Surface> surface_;
};

inline win::LOGFONT logFont(int16_t height, int16_t weight, uint8_t pitch, const char* face) {
  win::LOGFONT f{};
  f.lfHeight = height;
  f.lfWeight = weight;
  f.lfPitchAndFamily = pitch;
  std::strncpy(f.lfFaceName, face, sizeof f.lfFaceName - 1);
  return f;
}

inline std::filesystem::path fixtures() { return std::filesystem::path(ZB_FIXTURES_DIR) / "pictures"; }

// Where tests leave pictures for a person to look at: build/gdi_pictures/.
inline std::filesystem::path pictureDir() {
  const auto dir = std::filesystem::path(ZB_LIB_DIR).parent_path() / "gdi_pictures";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace gditest
