// Fuzz target: the picture readers. An input is
//
//   byte    the reader (modulo 3): 0 a bitmap file, 1 a metafile file, 2 an image in memory
//   bytes   the file, or the image (whose file header's total size is set to the bytes given)
//
// A bitmap file is loaded (PICLOADBMP); what loads is turned into images at its own bit count and at
// 24 bits, and drawn. A metafile is loaded (PICPROCESSMETAFILE) and played into a memory context.
// An image is made into a bitmap (PICBITMAPFROMDIB) and stretched onto a context (PICPRINTDIB).
// Damage must give a null result or a message id, never a bad access, a read past the input, or a
// descriptor, global block or drawing object left behind.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/dos/file.h"
#include "platform/gdi/gdi.h"
#include "zmutl01/include/zb_pic.h"

namespace {

constexpr const char* kFileName = "P:\\PICTURE.BIN";

// The input's file on drive P:, opened read-only; closed when the object goes unless released.
class PictureFile {
 public:
  explicit PictureFile(std::span<const uint8_t> bytes) {
    static const bool mapped = [] {
      dos::SetDriveRoot('P', zbfuzz::windowsDirectory().c_str());
      return true;
    }();
    (void)mapped;
    zbfuzz::writeFile(zbfuzz::windowsDirectory() + "/PICTURE.BIN", bytes);
    if (dos::Open(kFileName, dos::kOpenRead | dos::kShareDenyNone, &handle_) != 0) {
      zbfuzz::fail("cannot open the picture file");
    }
  }
  ~PictureFile() {
    if (handle_ != 0) dos::Close(handle_);
  }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  dos::Handle handle() const { return handle_; }
  dos::Handle release() { return std::exchange(handle_, 0); }

 private:
  dos::Handle handle_ = 0;
};

// A memory context drawing into a small bitmap of its own.
class Canvas {
 public:
  Canvas() : dc_(win::CreateCompatibleDC(nullptr)), bitmap_(win::CreateBitmap(32, 32, 1, 24, nullptr)) {
    win::SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    win::DeleteDC(dc_);
    win::DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  win::HDC dc() const { return dc_; }

 private:
  win::HDC dc_;
  win::HBITMAP bitmap_;
};

void deleteObjects(win::HBITMAP bitmap, win::HPALETTE palette) {
  if (bitmap != 0) win::DeleteObject(bitmap);
  if (palette != 0) win::DeleteObject(palette);
}

void checkImage(const BmpImage* image, MemPool pool) {
  if (image == nullptr) return;
  const uint32_t total = uint32_t{image[2]} | uint32_t{image[3]} << 8 | uint32_t{image[4]} << 16 |
                         uint32_t{image[5]} << 24;
  if (total != MEMSIZE(pool, image)) zbfuzz::fail("an image's total size is not its block's");
}

void bitmapFile(std::span<const uint8_t> bytes) {
  const PictureFile file(bytes);
  win::HPALETTE palette = 0;
  const win::HBITMAP bitmap = PICLOADBMP(&palette, file.handle());
  if (bitmap == 0) {
    if (palette != 0) zbfuzz::fail("a palette without a bitmap");
    return;
  }
  for (uint16_t bits : {0, 24}) {
    BmpImage* image = PICDIBFROMBITMAP(nullptr, bitmap, win::BI_RGB, bits, palette);
    checkImage(image, nullptr);
    MEMFREE(nullptr, image);
  }
  const Canvas canvas;
  PICDRAWBMP(canvas.dc(), bitmap, 1, 1, 20, 20, 3);
  deleteObjects(bitmap, palette);
}

void metafileFile(std::span<const uint8_t> bytes) {
  PictureFile file(bytes);
  win::HMETAFILE metafile = 0;
  int16_t width = 0, height = 0;
  const uint16_t result = PICPROCESSMETAFILE(nullptr, kFileName, file.release(), &metafile, &width, &height);
  if (result != 0 || metafile == 0) return;
  const Canvas canvas;
  PICDRAWMETAFILE(nullptr, canvas.dc(), metafile, width, height);
  win::DeleteMetaFile(metafile);
}

void imageInMemory(std::span<const uint8_t> bytes) {
  if (bytes.size() < 14) return;
  // A block of exactly the input's size, so that the sanitizer sees any read past it.
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  for (int i = 0; i < 4; ++i) image[2 + i] = static_cast<uint8_t>(bytes.size() >> (8 * i));
  win::HPALETTE palette = 0;
  const win::HBITMAP bitmap = PICBITMAPFROMDIB(&palette, image.data());
  deleteObjects(bitmap, palette);
  const Canvas canvas;
  PICPRINTDIB(canvas.dc(), image.data(), 0, 0, 24, 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::LeakCheck leaks;
  const size_t objects = win::GdiObjectCountForTesting();
  zbfuzz::InputReader input(data, size);
  const uint8_t mode = input.byte() % 3;
  const std::span<const uint8_t> bytes = input.rest();
  switch (mode) {
    case 0: bitmapFile(bytes); break;
    case 1: metafileFile(bytes); break;
    default: imageInMemory(bytes); break;
  }
  if (win::GdiObjectCountForTesting() != objects) zbfuzz::fail("a drawing object left behind");
  return 0;
}
