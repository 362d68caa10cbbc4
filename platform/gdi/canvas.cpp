// The canvas a drawing call paints through, colours as a context resolves them, and the binary
// mix modes. A memory context paints into its selected bitmap (black and white only when that is
// monochrome); a surface context into its surface at its origin, within its bounds.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

Canvas::Canvas(DcRec& dc) {
  Box bounds;
  if (dc.memory) {
    const Bitmap* b = find<Bitmap>(dc.state.bitmap.get());
    if (b == nullptr) return;
    keep_ = b->surface;
    monochrome_ = b->monochrome();
    bounds = Box{0, 0, keep_->width(), keep_->height()};
  } else {
    keep_ = dc.surface;
    origin_ = dc.origin;
    bounds = intersect(dc.bounds, Box{0, 0, keep_->width(), keep_->height()});
  }
  surface_ = keep_.get();
  const Box device{bounds.left - origin_.x, bounds.top - origin_.y, bounds.right - origin_.x, bounds.bottom - origin_.y};
  if (device.empty()) return;
  if (!dc.state.clip) {
    clip_.push_back(device);
    return;
  }
  for (const Box& c : dc.state.clip->boxes) {
    const Box in = intersect(c, device);
    if (!in.empty()) clip_.push_back(in);
  }
}

bool Canvas::visible(int x, int y) const {
  return std::any_of(clip_.begin(), clip_.end(), [&](const Box& b) { return b.contains(x, y); });
}

bool Canvas::visibleOnSurface(int x, int y) const {
  const int sx = x + origin_.x, sy = y + origin_.y;
  return sx >= 0 && sy >= 0 && sx < surface_->width() && sy < surface_->height();
}

uint32_t Canvas::read(int x, int y) const { return surface_->pixel(x + origin_.x, y + origin_.y); }

void Canvas::write(int x, int y, uint32_t pixel) { surface_->setPixel(x + origin_.x, y + origin_.y, device(pixel)); }

uint32_t Canvas::device(uint32_t pixel) const {
  if (!monochrome_) return pixel & 0xFFFFFF;
  const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
  return sum >= 3 * 128 ? 0xFFFFFF : 0;
}

void Canvas::plot(int x, int y, uint32_t pixel, int rop2) {
  if (!visible(x, y)) return;
  write(x, y, mix(rop2, device(pixel), read(x, y)));
  markDirty(Box{x, y, x + 1, y + 1});
}

void Canvas::span(int y, int x0, int x1, uint32_t pixel, int rop2) {
  const uint32_t pen = device(pixel);
  for (const Box& c : clip_) {
    if (y < c.top || y >= c.bottom) continue;
    const int a = std::max(x0, c.left);
    const int b = std::min(x1, c.right);
    for (int x = a; x < b; ++x) write(x, y, mix(rop2, pen, read(x, y)));
    if (a < b) markDirty(Box{a, y, b, y + 1});
  }
}

void Canvas::markDirty(const Box& b) {
  surface_->markDirty(rectOf(Box{b.left + origin_.x, b.top + origin_.y, b.right + origin_.x, b.bottom + origin_.y}));
}

uint32_t mix(int rop2, uint32_t pen, uint32_t dest) {
  // R2_x - 1 is the truth table of the mix: bit 0 gives the result for pen 0 and destination 0,
  // bit 1 for pen 0 and destination 1, bit 2 for pen 1 and destination 0, bit 3 for both 1.
  const int f = rop2 - 1;
  const uint32_t p = pen & 0xFFFFFF;
  const uint32_t d = dest & 0xFFFFFF;
  uint32_t r = 0;
  if (f & 1) r |= ~p & ~d;
  if (f & 2) r |= ~p & d;
  if (f & 4) r |= p & ~d;
  if (f & 8) r |= p & d;
  return r & 0xFFFFFF;
}

uint32_t nearestEntry(const std::vector<PALETTEENTRY>& entries, uint32_t pixel) {
  const int r = static_cast<int>((pixel >> 16) & 0xFF);
  const int g = static_cast<int>((pixel >> 8) & 0xFF);
  const int b = static_cast<int>(pixel & 0xFF);
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int dr = entries[i].peRed - r, dg = entries[i].peGreen - g, db = entries[i].peBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint32_t>(i);
    }
  }
  return best;
}

uint32_t resolveColor(const DcRec& dc, COLORREF c) {
  if ((c >> 24) == 1) {
    const auto& entries = selectedPalette(dc).entries;
    const size_t i = c & 0xFFFF;
    const PALETTEENTRY e = i < entries.size() ? entries[i] : entries.front();
    return PixelOf(RGB(e.peRed, e.peGreen, e.peBlue));
  }
  return PixelOf(c & 0xFFFFFF);
}

}  // namespace win::gdi
