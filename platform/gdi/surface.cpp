// Surfaces, the display, and the contexts USER makes on a window's surface.
#include "platform/gdi/surface.h"

#include <algorithm>

#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

// The largest int16_t value, so that a full-size dirty rectangle still fits the 16-bit fields of a
// RECT.
constexpr int kMaxSide = 0x7FFF;

}  // namespace

// A size of zero or less becomes 1, so there is at least one pixel. The pixel count reads the
// clamped width_ and height_, which therefore must stay declared before pixels_.
Surface::Surface(int width, int height, uint32_t fill)
    : width_(std::clamp(width, 1, kMaxSide)), height_(std::clamp(height, 1, kMaxSide)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

// The rows are copied while width_ still holds the old value, because row() computes its offset
// from it. The swap replaces the storage, so pointers taken from row() earlier no longer point
// into this surface.
void Surface::resize(int width, int height, uint32_t fill) {
  Surface next(width, height, fill);
  const int w = std::min(width_, next.width_);
  const int h = std::min(height_, next.height_);
  for (int y = 0; y < h; ++y) std::copy_n(row(y), w, next.row(y));
  width_ = next.width_;
  height_ = next.height_;
  pixels_.swap(next.pixels_);
  markDirty(RECT{0, 0, static_cast<int16_t>(width_), static_cast<int16_t>(height_)});
}

void Surface::fill(uint32_t rgb) {
  std::fill(pixels_.begin(), pixels_.end(), rgb);
  markDirty(RECT{0, 0, static_cast<int16_t>(width_), static_cast<int16_t>(height_)});
}

// Keeps one bounding box, not a list: {0, 0, 10, 10} followed by {90, 90, 100, 100} gives {0, 0,
// 100, 100}, including the untouched area between.
void Surface::markDirty(const RECT& r) {
  const Box b = intersect(boxOf(r), Box{0, 0, width_, height_});
  if (b.empty()) return;
  const Box d = boxOf(dirty_);
  dirty_ = d.empty() ? rectOf(b)
                     : rectOf(Box{std::min(d.left, b.left), std::min(d.top, b.top), std::max(d.right, b.right),
                                  std::max(d.bottom, b.bottom)});
}

// Reading also clears, so two readers of one surface would each miss what the other took.
RECT Surface::takeDirty() {
  const RECT r = dirty_;
  dirty_ = RECT{0, 0, 0, 0};
  return r;
}

namespace {

std::shared_ptr<Surface>& display() {
  static auto surface = std::make_shared<Surface>(640, 480);
  return surface;
}

}  // namespace

std::shared_ptr<Surface> DisplaySurface() { return display(); }

BOOL SetDisplaySize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return FALSE;
  // Resized in place, so contexts already holding the display go on drawing into the same object.
  display()->resize(width, height);
  return TRUE;
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const RECT& clip) {
  if (!surface) return nullptr;
  auto dc = std::make_unique<DcRec>();
  dc->memory = false;
  dc->surface = std::move(surface);
  HDC h = registerDc(std::move(dc));
  // Must follow registerDc, since the geometry call finds the context through its handle.
  SetSurfaceDCGeometry(h, origin, clip);
  return h;
}

BOOL SetSurfaceDCGeometry(HDC dc, POINT origin, const RECT& clip) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || d->memory) return FALSE;
  d->origin = {origin.x, origin.y};
  d->bounds = boxOf(clip);
  d->state.clip.reset();
  return TRUE;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC dc) {
  const DcRec* d = liveDc(dc);
  if (d == nullptr) return nullptr;
  if (!d->memory) return d->surface;
  // Looked up at each call, so the answer follows whichever bitmap is selected at that moment.
  return SurfaceOfBitmap(d->state.bitmap.get());
}

std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap) {
  const Bitmap* b = find<Bitmap>(bitmap);
  return b != nullptr ? b->surface : nullptr;
}

}  // namespace win
