// Device-dependent bitmaps: a surface with the format the bitmap was made with. Their bits, as
// CreateBitmap takes and GetBitmapBits gives them, are rows top-down padded to 16 bits: 1 bit
// per pixel with 1 white; 4 and 8 bits indexing the standard VGA and default palette colours;
// 16 bits 5-5-5; 24 and 32 bits blue, green, red (and a pad byte).
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/objects.h"

namespace win {

using namespace gdi;

namespace gdi {

// Rounds the row up to whole 16-bit words: 17 monochrome pixels take (17 + 15) / 16 * 2 = 4 bytes,
// and 3 pixels at 24 bits take 10.
int deviceRowBytes(int width, int bits) {
  const long long rowBits = static_cast<long long>(width) * bits;
  return static_cast<int>((rowBits + 15) / 16 * 2);
}

// The order of the entries is the meaning of a 4-bit pixel, both when reading and when
// nearestEntry picks an index, so they can't be rearranged. There are 16, so a nibble can't run
// past the end.
const std::vector<PALETTEENTRY>& vgaColors() {
  static const std::vector<PALETTEENTRY> kColors = {
      {0, 0, 0, 0},       {128, 0, 0, 0},   {0, 128, 0, 0},   {128, 128, 0, 0}, {0, 0, 128, 0},   {128, 0, 128, 0},
      {0, 128, 128, 0},   {192, 192, 192, 0}, {128, 128, 128, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 0, 0},
      {0, 0, 255, 0},     {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0}};
  return kColors;
}

}  // namespace gdi

namespace {

// SetBitmapBits narrows the sides to int16_t for its dirty rectangle, so a larger limit would
// overflow there.
constexpr int kMaxSide = 0x7FFF;

const std::vector<PALETTEENTRY>& indexColors(int bits) {
  static const std::vector<PALETTEENTRY> kDefault = defaultPalette().entries;
  return bits == 4 ? vgaColors() : kDefault;
}

bool supportedBits(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

uint32_t pixelOfEntry(const PALETTEENTRY& e) { return (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue; }

// Turns one pixel of a device row into the surface's 0xRRGGBB form; writeDevicePixel is its
// inverse, so the two must agree on bit and byte order.
uint32_t readDevicePixel(const uint8_t* row, int x, int bits) {
  switch (bits) {
    // The leftmost pixel sits in the top bit: x = 9 is bit 6 of byte 1.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
    case 4: {
      const auto& c = indexColors(4);
      return pixelOfEntry(c[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F]);
    }
    case 8: {
      const auto& c = indexColors(8);
      // The remainder keeps the index inside the palette should it have fewer than 256 entries.
      return pixelOfEntry(c[row[x] % c.size()]);
    }
    case 16: {
      const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      // Copies the top bits into the low ones so that the full range is reached: 31 becomes 248 |
      // 7 = 255, and 0 stays 0.
      auto five = [](unsigned f) { return (f << 3) | (f >> 2); };
      return (five((v >> 10) & 31) << 16) | (five((v >> 5) & 31) << 8) | five(v & 31);
    }
    default: {
      const uint8_t* p = row + x * (bits / 8);
      return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
  }
}

// The 1-bit and 4-bit cases OR into bytes shared by several pixels, so the row must be zeroed
// before its first pixel is written.
void writeDevicePixel(uint8_t* row, int x, int bits, uint32_t pixel) {
  switch (bits) {
    case 1:
      if (pixel == 0xFFFFFF) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      break;
    case 4: row[x / 2] |= static_cast<uint8_t>(nearestEntry(indexColors(4), pixel) << (x % 2 == 0 ? 4 : 0)); break;
    case 8: row[x] = static_cast<uint8_t>(nearestEntry(indexColors(8), pixel)); break;
    case 16: {
      // Keeps the top five bits of each colour, which undoes the widening in readDevicePixel: 255
      // >> 3 is 31 again.
      const unsigned v = (((pixel >> 19) & 31) << 10) | (((pixel >> 11) & 31) << 5) | ((pixel >> 3) & 31);
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    default: {
      uint8_t* p = row + x * (bits / 8);
      p[0] = static_cast<uint8_t>(pixel);
      p[1] = static_cast<uint8_t>(pixel >> 8);
      p[2] = static_cast<uint8_t>(pixel >> 16);
      break;
    }
  }
}

// The product selects the pixel layout, so 4 planes of 1 bit are laid out like 1 plane of 4 bits.
int bitsOf(const Bitmap& b) { return b.planes * b.bitsPixel; }

// Whole rows of device bits that fit in `count` bytes.
int rowsWithin(const Bitmap& b, LONG count) {
  const int rowBytes = deviceRowBytes(b.surface->width(), bitsOf(b));
  // A part row is dropped: 10 monochrome pixels make 2-byte rows, so a count of 7 gives 3 rows.
  // The height caps larger counts.
  return rowBytes == 0 || count <= 0 ? 0 : std::min<LONG>(count / rowBytes, b.surface->height());
}

}  // namespace

// Returns 0 for an empty or oversized bitmap or an unlisted pixel depth. Without initial bits the
// surface keeps its zero fill.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
  const int total = static_cast<int>(planes) * static_cast<int>(bitsPixel);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !supportedBits(total)) return 0;
  Bitmap b;
  b.surface = std::make_shared<Surface>(width, height, 0);
  b.planes = static_cast<int>(planes);
  b.bitsPixel = static_cast<int>(bitsPixel);
  b.mono = total == 1;
  // The record is moved away here, so from now on the bitmap is reached through its handle.
  const HBITMAP h = addObject(std::move(b));
  if (h != 0 && bits != nullptr) {
    // The largest product, 131068 bytes by 32767 rows, is 4294705156 and still fits in 32 unsigned
    // bits.
    SetBitmapBits(h, static_cast<DWORD>(deviceRowBytes(width, total)) * static_cast<DWORD>(height), bits);
  }
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (bitmap == nullptr) return 0;
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  const DcRec* d = liveDc(dc);
  if (d == nullptr) return 0;
  // A memory context makes bitmaps of its own bitmap's format (a new one: monochrome).
  int bits = 24;
  if (d->memory) {
    if (const Bitmap* b = find<Bitmap>(d->state.bitmap.get()); b != nullptr && b->monochrome()) bits = 1;
  }
  // Sides below 1 are raised to 1, so a zero or negative size gives a tiny bitmap and not a
  // failure; oversized ones still return 0.
  const HBITMAP h = CreateBitmap(std::max(width, 1), std::max(height, 1), 1, static_cast<UINT>(bits), nullptr);
  if (Bitmap* b = find<Bitmap>(h); b != nullptr && bits != 1) b->surface->fill(0);
  return h;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
  const Bitmap* b = find<Bitmap>(bitmap);
  if (b == nullptr || bits == nullptr) return 0;
  const int rowBytes = deviceRowBytes(b->surface->width(), bitsOf(*b));
  const int rows = rowsWithin(*b, count);
  auto* out = static_cast<uint8_t*>(bits);
  // Clears the pad bits and the fourth byte of 32-bit pixels too, which writeDevicePixel leaves
  // alone. Bytes of the buffer after the last whole row are untouched.
  std::memset(out, 0, static_cast<size_t>(rows) * static_cast<size_t>(rowBytes));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < b->surface->width(); ++x) writeDevicePixel(out + y * rowBytes, x, bitsOf(*b), b->surface->pixel(x, y));
  }
  return static_cast<LONG>(rows) * rowBytes;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
  Bitmap* b = find<Bitmap>(bitmap);
  if (b == nullptr || bits == nullptr) return 0;
  const int rowBytes = deviceRowBytes(b->surface->width(), bitsOf(*b));
  // Clamped before the cast: a larger count would turn negative and rowsWithin would answer 0
  // rows.
  const int rows = rowsWithin(*b, static_cast<LONG>(std::min<DWORD>(count, 0x7FFFFFFF)));
  const auto* in = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < b->surface->width(); ++x) b->surface->setPixel(x, y, readDevicePixel(in + y * rowBytes, x, bitsOf(*b)));
  }
  b->keptIndexes.clear();
  // Rows beyond the supplied bytes keep their old pixels, so only the rows written are marked.
  b->surface->markDirty(RECT{0, 0, static_cast<int16_t>(b->surface->width()), static_cast<int16_t>(rows)});
  return static_cast<LONG>(rows) * rowBytes;
}

}  // namespace win
