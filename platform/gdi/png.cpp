// PNG files through libpng. libpng reports errors by longjmp, so nothing with a destructor lives
// in a function that calls it between setjmp and the end of the write or read: the rows are
// prepared before, the file is closed by its owner after.
#include "platform/gdi/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

// Writes surfaces, bitmaps and contexts as 8-bit RGB PNG files and reads PNG files back into
// surfaces. Saving ends in savePart, which clips the wanted box, flattens its pixels into bytes
// with rgbRows and passes row pointers to writeRgb. Loading goes the other way: readRgb has libpng
// turn the image into three bytes per pixel, and LoadPng packs these into surface pixels.
// Transparency is dropped on loading and not written on saving. The stream is closed on every
// return by the destructor of this type, which also copes with a failed open.
struct File {
  std::FILE* f;
  explicit File(const char* path, const char* mode) : f(path != nullptr ? std::fopen(path, mode) : nullptr) {}
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
};

std::vector<uint8_t> rgbRows(const Surface& s, const Box& box) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(box.right - box.left) * static_cast<size_t>(box.bottom - box.top) * 3);
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const uint32_t p = s.pixel(x, y);
      // PNG wants red, green, blue in that order, and a surface pixel holds red highest: 0x123456
      // becomes 0x12, 0x34, 0x56.
      out.push_back(static_cast<uint8_t>(p >> 16));
      out.push_back(static_cast<uint8_t>(p >> 8));
      out.push_back(static_cast<uint8_t>(p));
    }
  }
  return out;
}

bool writeRgb(std::FILE* f, int width, int height, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // An error in any later libpng call jumps back to this test with a nonzero result, so one
  // cleanup serves both that and a failed info allocation. The jump buffer lives in png, which is
  // why png is checked first.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

BOOL savePart(const Surface& s, const Box& wanted, const char* path) {
  const Box box = intersect(wanted, Box{0, 0, s.width(), s.height()});
  // Checked before the file is opened, because mode "wb" would empty an existing file even though
  // there is nothing to save.
  if (box.empty()) return FALSE;
  std::vector<uint8_t> pixels = rgbRows(s, box);
  const int w = box.right - box.left, h = box.bottom - box.top;
  std::vector<png_bytep> rows;
  // The pointers lead into pixels, which must neither grow nor go away until writeRgb returns.
  // With a width of 10, row 2 starts at byte 60.
  for (int y = 0; y < h; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3);
  File file(path, "wb");
  if (file.f == nullptr) return FALSE;
  const bool ok = writeRgb(file.f, w, h, rows);
  // Flushing brings out write errors still hidden in the stream's buffer, such as a full disk; the
  // destructor's fclose result goes unseen.
  return ok && std::fflush(file.f) == 0 ? TRUE : FALSE;
}

// Reads any PNG as 8-bit RGB; width and height out.
bool readRgb(std::FILE* f, std::vector<uint8_t>& pixels, png_uint_32& width, png_uint_32& height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // These four requests bring the various PNG formats to one layout: palette and low-depth images
  // are expanded, 16-bit samples cut to 8, alpha removed and grey spread over three channels.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // Must follow the requests above and precede png_get_rowbytes, which otherwise would still
  // describe the row as stored in the file.
  png_read_update_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // Sides are limited to 32767, and the row size proves that the conversion gave exactly three
  // bytes per pixel, which LoadPng's indexing depends on.
  if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF || rowBytes != size_t{width} * 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // The vector belongs to the caller, so its memory is still released if a later read error jumps
  // out of this function.
  pixels.resize(rowBytes * height);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels.data() + y * rowBytes, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

BOOL SaveSurfaceAsPng(const Surface& surface, const char* path) {
  return savePart(surface, Box{0, 0, surface.width(), surface.height()}, path);
}

BOOL SaveBitmapAsPng(HBITMAP bitmap, const char* path) {
  const auto s = SurfaceOfBitmap(bitmap);
  return s ? SaveSurfaceAsPng(*s, path) : FALSE;
}

BOOL SaveDCAsPng(HDC dc, const char* path) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return FALSE;
  const auto s = SurfaceOfDC(dc);
  if (!s) return FALSE;
  // A memory context is saved whole. For others only the context's bounds within the surface are
  // written, clipped by savePart.
  if (d->memory) return SaveSurfaceAsPng(*s, path);
  return savePart(*s, d->bounds, path);
}

std::unique_ptr<Surface> LoadPng(const char* path) {
  File file(path, "rb");
  if (file.f == nullptr) return nullptr;
  std::vector<uint8_t> pixels;
  png_uint_32 w = 0, h = 0;
  if (!readRgb(file.f, pixels, w, h)) return nullptr;
  auto s = std::make_unique<Surface>(static_cast<int>(w), static_cast<int>(h));
  for (png_uint_32 y = 0; y < h; ++y) {
    for (png_uint_32 x = 0; x < w; ++x) {
      // Rows lie end to end without padding: in an image 4 wide, x = 2 on row 1 is at byte (4 + 2)
      // * 3 = 18.
      const uint8_t* p = pixels.data() + (size_t{y} * w + x) * 3;
      s->setPixel(static_cast<int>(x), static_cast<int>(y), (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
    }
  }
  return s;
}

}  // namespace win
