// Device bitmaps from bitmap files and from images in memory. A file is read into an image in a
// pool of the call's own (pic_read.h) and checked there; a caller's image is checked against the
// total size its file header gives before any part of it is used.
#include <memory>

#include "zmutl01/foundation/pic_gdi.h"
#include "zmutl01/foundation/pic_read.h"
#include "zmutl01/include/zb_pic.h"

namespace {

struct PoolEnd {
  void operator()(MemBlock* pool) const { MEMTERM(pool); }
};
using ScopedPool = std::unique_ptr<MemBlock, PoolEnd>;

win::HBITMAP bitmapOfImage(win::HPALETTE* palette, BmpImage* image, win::HDC dc) {
  if (palette != nullptr) *palette = 0;
  const auto view = picCompleteImage(image);
  if (!view || palette == nullptr) return 0;
  return picMakeBitmap(dc, *view, palette);
}

}  // namespace

ZB_EXPORT win::HBITMAP PICLOADBMP(win::HPALETTE* palette, dos::Handle file) noexcept {
  if (palette == nullptr) return 0;
  *palette = 0;
  const ScopedPool pool(MEMINIT(0));
  uint8_t* image = nullptr;
  if (!pool || picReadBmpFile(pool.get(), file, &image) != 0) return 0;
  const uint32_t total = picLe32({image, kBmpFileHeaderSize}, 2);
  const auto view = picViewImage({image, total});
  if (!view) return 0;
  const PicScreenDC screen;
  return picMakeBitmap(screen.get(), *view, palette);
}

ZB_EXPORT win::HBITMAP PICBITMAPFROMDIB(win::HPALETTE* palette, BmpImage* image) noexcept {
  const PicScreenDC screen;
  return bitmapOfImage(palette, image, screen.get());
}

ZB_EXPORT win::HBITMAP PICBITMAPFROMDIBPRT(win::HPALETTE* palette, BmpImage* image, win::HDC dc) noexcept {
  return bitmapOfImage(palette, image, dc);
}
