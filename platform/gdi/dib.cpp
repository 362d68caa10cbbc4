// The DIB calls. Headers passed by pointer are measured from their own fields (header size,
// masks, colour count) before anything else is read, and the bits from the header's row size and
// line count, or its image size for run-length bits.
#include "platform/gdi/dib.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/dib_format.h"
#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

// Moves pixels between DIB memory and bitmaps or contexts by way of a decoded, top-down image. A
// DIB behind a bare pointer goes through infoSpan and decode, which work out how many bytes to
// read; one in a span of known length goes to decodeSpans. SetDIBits writes the result into a
// bitmap, and the drawing calls hand it to transfer. GetDIBits runs the other way and reuses the
// colour table and indexes that SetDIBits left in the bitmap. Rows are padded to 32 bits: 5 pixels
// at 4 bits are 20 bits and take 4 bytes.
DWORD DibRowBytes(LONG width, WORD bitCount) {
  if (width <= 0 || bitCount == 0 || bitCount > 32) return 0;
  const uint64_t bytes = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  return bytes > 0x7FFFFFFFu ? 0 : static_cast<DWORD>(bytes);
}

bool PackedDibFits(const void* dib, DWORD size, UINT usage) {
  if (dib == nullptr) return false;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(dib), size);
  const auto h = decodeDibHeader(bytes, usage);
  if (!h || h->infoBytes() > bytes.size()) return false;
  const bool rle = h->compression == BI_RLE8 || h->compression == BI_RLE4;
  // The length of run-length bits does not follow from width and height, so the header's image
  // size has to give it, and 0 there is refused.
  const uint64_t bits = rle ? h->imageSize : h->bitsBytes(h->height);
  // Run-length data is decoded as a trial, since its length alone does not show that the runs are
  // complete. The min keeps the span inside the buffer when the header claims more than is there.
  if (rle && (bits == 0 || !decodeDibBits(*h, bytes, bytes.subspan(h->infoBytes(), std::min<size_t>(bits, bytes.size() - h->infoBytes())), h->height, usage, {}))) {
    return false;
  }
  // The subtraction cannot wrap, because infoBytes() was checked against the size above.
  return bits <= bytes.size() - h->infoBytes();
}

namespace gdi {

// No context is involved, so the default palette serves as the one to decode with. Null when the
// DIB does not decode.
std::unique_ptr<Surface> surfaceOfPackedDib(std::span<const uint8_t> dib, UINT usage) {
  const auto image = decodePackedDib(dib, usage, defaultPalette().entries);
  if (!image) return nullptr;
  auto s = std::make_unique<Surface>(image->width, image->height);
  for (int y = 0; y < image->height; ++y) {
    std::copy_n(image->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image->width), image->width, s->row(y));
  }
  return s;
}

}  // namespace gdi

namespace {

// The bytes of a header and its table as the header's own fields measure them; empty for an
// unknown header size.
std::span<const uint8_t> infoSpan(const void* info, UINT usage) {
  if (info == nullptr) return {};
  const auto* p = static_cast<const uint8_t*>(info);
  // Only the four size bytes are read at first; how much more belongs to the header is not known
  // until they are.
  const std::span<const uint8_t> size(p, 4);
  const size_t headerSize = le32(size, 0);
  if (headerSize == kCoreHeaderSize) {
    const std::span<const uint8_t> core(p, kCoreHeaderSize);
    const int bits = le16(core, 10);
    // A core header has no colour count, so its table is taken as full: at 8 bits, 12 + 256 * 3 =
    // 780 bytes, or 524 with 2-byte palette indexes. Above 8 bits there is no table.
    return {p, kCoreHeaderSize + (bits <= 8 ? (size_t{1} << bits) * (usage == DIB_PAL_COLORS ? 2 : 3) : 0)};
  }
  if (headerSize < kInfoHeaderSize || headerSize > 124) return {};
  const std::span<const uint8_t> h(p, kInfoHeaderSize);
  const int bits = le16(h, 14);
  const DWORD compression = le32(h, 16);
  const DWORD used = le32(h, 32);
  const size_t full = bits <= 8 ? size_t{1} << bits : 0;
  // A stated colour count is capped at 256, so a wild value cannot stretch the span, and 0 means
  // the full table: at 4 bits, 40 + 16 * 4 = 104 bytes.
  const size_t colors = used != 0 ? std::min<size_t>(used, std::max<size_t>(full, 256)) : full;
  // The three 4-byte masks follow a 40-byte header; a larger one has them within its own size, so
  // nothing is added for it.
  const size_t masks = compression == BI_BITFIELDS && headerSize == kInfoHeaderSize ? 12 : 0;
  return {p, headerSize + masks + colors * (usage == DIB_PAL_COLORS ? 2 : 4)};
}

struct Decoded {
  DibHeader header;
  DibImage image;
};

// The image of `lines` rows of bits (every row of run-length bits), from the header and table in
// `info` and the bits in `bits`; nullopt when either is short of what the header says.
std::optional<Decoded> decodeSpans(const DcRec* d, std::span<const uint8_t> info, std::span<const uint8_t> bits, int lines,
                                   UINT usage) {
  const auto h = decodeDibHeader(info, usage);
  if (!h || h->infoBytes() > info.size()) return std::nullopt;
  const std::vector<PALETTEENTRY>& palette = d != nullptr ? selectedPalette(*d).entries : defaultPalette().entries;
  // `lines` may be more than the image has; the smaller count is decoded.
  auto image = decodeDibBits(*h, info, bits, std::min(lines, h->height), usage, palette);
  if (!image) return std::nullopt;
  return Decoded{*h, std::move(*image)};
}

// As decodeSpans for a header and bits passed by pointer: their sizes come from the header.
std::optional<Decoded> decode(const DcRec* d, const void* bits, const void* info, int lines, UINT usage) {
  const std::span<const uint8_t> i = infoSpan(info, usage);
  const auto h = decodeDibHeader(i, usage);
  if (!h || bits == nullptr) return std::nullopt;
  const bool rle = h->compression == BI_RLE8 || h->compression == BI_RLE4;
  // Without an image size, nothing tells where run-length bits end behind a bare pointer.
  if (rle && h->imageSize == 0) return std::nullopt;
  // Only the lines passed are counted, since a caller giving a band need not hold the whole image:
  // 10 lines of 10 pixels at 24 bits are 10 * 32 = 320 bytes.
  const uint64_t size = rle ? h->imageSize : h->bitsBytes(std::min(lines, h->height));
  return decodeSpans(d, i, {static_cast<const uint8_t*>(bits), static_cast<size_t>(size)}, lines, usage);
}

// CreateDIBitmap asks this to decide whether the new bitmap is monochrome whatever its header
// says; a null or non-memory context leaves the header's bit count in force.
bool isMonoContext(const DcRec* d) {
  if (d == nullptr || !d->memory) return false;
  const Bitmap* b = find<Bitmap>(d->state.bitmap.get());
  return b != nullptr && b->monochrome();
}

}  // namespace

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  const DcRec* d = liveDc(dc);
  if ((dc != nullptr && d == nullptr) || header == nullptr) return 0;
  const std::span<const uint8_t> hs = infoSpan(header, usage);
  if (hs.empty()) return 0;
  // Only the size and bit count of this header matter; its table, if any, is not read.
  const size_t headerOnly = le32(hs, 0);
  std::vector<uint8_t> copy(hs.begin(), hs.begin() + static_cast<ptrdiff_t>(headerOnly));
  if (headerOnly >= kInfoHeaderSize) {
    // The copy is made to look uncompressed with no stated colours, so a header that describes
    // compressed bits still yields its size and bit count. The caller's header stays as it was.
    putLe32(copy, 16, BI_RGB);
    putLe32(copy, 32, 0);
  }
  const auto h = decodeDibHeader(copy, DIB_RGB_COLORS);
  if (!h) return 0;
  Bitmap b;
  b.surface = std::make_shared<Surface>(h->width, h->height, 0);
  b.bitsPixel = h->bitCount;
  b.mono = isMonoContext(d);
  if (b.mono) b.bitsPixel = 1;
  const HBITMAP bitmap = addObject(std::move(b));
  // The bitmap must exist before its bits can be set, so when SetDIBits fails it is deleted again
  // and the caller gets 0 instead of a blank bitmap. Without a separate `info`, the first header
  // describes the bits.
  if (bitmap != 0 && (init & CBM_INIT) != 0 &&
      SetDIBits(dc, bitmap, 0, static_cast<UINT>(h->height), bits, info != nullptr ? info : reinterpret_cast<const BITMAPINFO*>(header), usage) == 0) {
    DeleteObject(bitmap);
    return 0;
  }
  return bitmap;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  const DcRec* d = liveDc(dc);
  Bitmap* b = find<Bitmap>(bitmap);
  if ((dc != nullptr && d == nullptr) || b == nullptr || lines == 0) return 0;
  auto decoded = decode(d, bits, info, static_cast<int>(lines), usage);
  if (!decoded) return 0;
  const DibHeader& h = decoded->header;
  const DibImage& img = decoded->image;
  const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
  // Run-length bits are decoded from the first line of the image, so `start` is not applied to
  // them.
  const int first = rle ? 0 : static_cast<int>(start);
  Surface& s = *b->surface;
  // A monochrome bitmap keeps no indexes, because its pixels are reduced to black and white below
  // and would no longer match the table.
  const bool keep = !img.indexes.empty() && !b->mono;
  // Old indexes mean nothing beside a different table, so a change of table or size starts them
  // again at 0. With the same table they stay, which lets an image arrive in several bands.
  if (keep && (b->keptIndexes.size() != static_cast<size_t>(s.width()) * static_cast<size_t>(s.height()) || b->keptColors != img.colors)) {
    b->keptIndexes.assign(static_cast<size_t>(s.width()) * static_cast<size_t>(s.height()), 0);
    b->keptColors = img.colors;
  }
  for (int y = 0; y < img.height; ++y) {
    // Scan lines count from the bottom unless the DIB is top-down, while the decoded image and the
    // surface run from the top. For 3 bottom-up lines from start 2 in a bitmap 10 high, y = 0 is
    // scan 4 and lands in row 5.
    const int scan = first + (h.topDown ? y : img.height - 1 - y);
    const int by = h.topDown ? scan : s.height() - 1 - scan;
    // Lines outside the bitmap are dropped without failing the call, and still count in the
    // result.
    if (by < 0 || by >= s.height()) continue;
    for (int x = 0; x < std::min(img.width, s.width()); ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x);
      const uint32_t p = img.pixels[at];
      // White when the three channels average at least 128: grey 128 sums to 384 and turns white,
      // grey 127 sums to 381 and turns black.
      s.setPixel(x, by, b->mono ? (((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) >= 3 * 128 ? 0xFFFFFF : 0) : p);
      if (keep) b->keptIndexes[static_cast<size_t>(by) * static_cast<size_t>(s.width()) + static_cast<size_t>(x)] = img.indexes[at];
    }
  }
  s.markDirty(RECT{0, 0, static_cast<int16_t>(s.width()), static_cast<int16_t>(s.height())});
  return img.height;
}

namespace {

std::vector<RGBQUAD> quadsOf(const std::vector<PALETTEENTRY>& entries) {
  std::vector<RGBQUAD> q;
  for (const PALETTEENTRY& e : entries) q.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
  return q;
}

// The colour table GetDIBits gives: the bitmap's own while it has one of that size, else the
// context's palette when one is selected, else the standard colours of the bit count.
std::vector<RGBQUAD> tableFor(const Bitmap& b, const DcRec* d, int bitCount) {
  const size_t n = size_t{1} << bitCount;
  std::vector<RGBQUAD> t;
  // The bit count must match as well, since a table kept from a 4-bit DIB does not describe an
  // 8-bit one.
  if (!b.keptIndexes.empty() && b.bitsPixel == bitCount) {
    t = b.keptColors;
  } else if (bitCount == 1) {
    // At 1 bit the context's palette is not consulted: index 0 is black and 1 is white. Monochrome
    // bitmaps filled by SetDIBits come here, as they keep no indexes.
    t = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (d != nullptr && d->state.palette.get() != stockObject(DEFAULT_PALETTE)) {
    t = quadsOf(selectedPalette(*d).entries);
  } else if (bitCount == 4) {
    t = quadsOf(vgaColors());
  } else {
    t = quadsOf(defaultPalette().entries);
  }
  // Short tables are padded with black and long ones cut, so 4 bits give exactly 16 entries;
  // writeTable and the index lookup go by this size.
  t.resize(n, RGBQUAD{0, 0, 0, 0});
  return t;
}

// Turns a pixel into a table index, trying the index kept from the source DIB before searching.
// The order matters when a table repeats a colour: if entries 0 and 7 are both black, a black
// pixel kept as 7 comes back as 7. A kept index whose colour no longer equals the pixel is passed
// over. The table is held by reference and must outlive the finder.
class IndexFinder {
 public:
  explicit IndexFinder(const std::vector<RGBQUAD>& table) : table_(table) {
    for (const RGBQUAD& q : table) entries_.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  }
  uint8_t operator()(uint32_t pixel, int kept) {
    if (kept >= 0 && static_cast<size_t>(kept) < table_.size()) {
      const RGBQUAD& q = table_[static_cast<size_t>(kept)];
      if (((uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue) == pixel) return static_cast<uint8_t>(kept);
    }
    const auto it = cache_.find(pixel);
    if (it != cache_.end()) return it->second;
    // The nearest-colour search runs once per distinct colour; later pixels of that colour are
    // answered from the cache.
    return cache_[pixel] = static_cast<uint8_t>(nearestEntry(entries_, pixel));
  }

 private:
  const std::vector<RGBQUAD>& table_;
  std::vector<PALETTEENTRY> entries_;
  std::unordered_map<uint32_t, uint8_t> cache_;
};

// Top-down indexes of the whole bitmap against the table.
std::vector<uint8_t> indexesOf(const Bitmap& b, const std::vector<RGBQUAD>& table) {
  const Surface& s = *b.surface;
  IndexFinder find(table);
  std::vector<uint8_t> out(static_cast<size_t>(s.width()) * static_cast<size_t>(s.height()));
  // Kept indexes are addressed by the same offset as `out`, so they are used only when the sizes
  // agree; -1 sends the pixel to the colour search.
  const bool kept = b.keptIndexes.size() == out.size();
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.width()) + static_cast<size_t>(x);
      out[at] = find(s.pixel(x, y), kept ? b.keptIndexes[at] : -1);
    }
  }
  return out;
}

// The caller's memory must have room for the full table behind the header: 256 entries take 1024
// bytes, or 512 as palette indexes.
void writeTable(BITMAPINFO* info, size_t headerSize, const std::vector<RGBQUAD>& table, UINT usage) {
  auto* p = reinterpret_cast<uint8_t*>(info) + headerSize;
  for (size_t i = 0; i < table.size(); ++i) {
    if (usage == DIB_PAL_COLORS) {
      // With palette indexes the table is the identity, entry i naming palette entry i.
      putLe16({p, 2 * table.size()}, 2 * i, static_cast<uint16_t>(i));
    } else {
      const uint8_t q[4] = {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0};
      std::memcpy(p + 4 * i, q, 4);
    }
  }
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  const DcRec* d = liveDc(dc);
  const Bitmap* b = find<Bitmap>(bitmap);
  if ((dc != nullptr && d == nullptr) || b == nullptr || info == nullptr) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < kInfoHeaderSize || h.biSize > 124) return 0;
  const Surface& s = *b->surface;
  const int width = s.width(), height = s.height();
  const bool topDown = h.biHeight < 0;
  // A zero bit count asks only for the bitmap's format: the header is filled in, and neither the
  // table nor `bits` is touched.
  if (h.biBitCount == 0) {
    h = BITMAPINFOHEADER{h.biSize, width, height, 1, static_cast<WORD>(b->planes * b->bitsPixel), BI_RGB,
                         DibRowBytes(width, static_cast<WORD>(b->planes * b->bitsPixel)) * static_cast<DWORD>(height), 0, 0, 0, 0};
    return height;
  }
  const int bitCount = h.biBitCount;
  const DWORD compression = h.biCompression;
  const bool rle = (compression == BI_RLE8 && bitCount == 8) || (compression == BI_RLE4 && bitCount == 4);
  if (!rle && (compression != BI_RGB || !(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32))) return 0;
  const DWORD rowBytes = DibRowBytes(width, static_cast<WORD>(bitCount));
  // Must be read before the header is rewritten below, which replaces the caller's buffer size
  // with the size needed; the run-length branch compares the two.
  const DWORD room = h.biSizeImage;
  const std::vector<RGBQUAD> table = bitCount <= 8 ? tableFor(*b, d, bitCount) : std::vector<RGBQUAD>{};
  const std::vector<uint8_t> indexes = bitCount <= 8 ? indexesOf(*b, table) : std::vector<uint8_t>{};
  const std::vector<uint8_t> packed = rle ? encodeRle(indexes, width, height, bitCount == 4) : std::vector<uint8_t>{};
  h = BITMAPINFOHEADER{h.biSize, width, topDown ? -height : height, 1, static_cast<WORD>(bitCount), compression,
                       rle ? static_cast<DWORD>(packed.size()) : rowBytes * static_cast<DWORD>(height), 0, 0, 0, 0};
  writeTable(info, h.biSize, table, usage);
  if (bits == nullptr) return height;
  if (rle) {
    // The header already holds the needed size, so a caller refused here can allocate that much
    // and call again. Run-length output is the whole image; `start` and `lines` play no part.
    if (room < packed.size()) return 0;
    std::memcpy(bits, packed.data(), packed.size());
    return height;
  }
  const int first = static_cast<int>(std::min<UINT>(start, static_cast<UINT>(height)));
  // Clips the request to the bitmap: at height 10, start 8 with 5 lines gives 2 lines, and a start
  // past the end gives 0.
  const int count = std::min(static_cast<int>(lines), height - first);
  auto* out = static_cast<uint8_t*>(bits);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int k = 0; k < count; ++k) {
    const int scan = first + k;
    const int y = topDown ? scan : height - 1 - scan;
    std::copy_n(s.row(y), width, row.data());
    // Above 8 bits there are no indexes, and the row is encoded from its colours alone.
    const uint8_t* idx = indexes.empty() ? nullptr : indexes.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    encodeDibRow({out + static_cast<size_t>(k) * rowBytes, rowBytes}, idx, row.data(), width, bitCount);
  }
  return count;
}

namespace {

struct DeviceRect {
  Box box;
  bool mirrorX = false, mirrorY = false;
};

// Both corners are mapped and then sorted, since the mapping can flip an axis; the flags keep
// which axes were flipped, as the sorted box no longer shows it.
DeviceRect deviceRect(const DcState& s, int x, int y, int w, int h) {
  const IntPoint a = toDevice(s, x, y), b = toDevice(s, x + w, y + h);
  return {Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}, b.x < a.x, b.y < a.y};
}

SourceImage sourceOf(const DibImage& img) {
  SourceImage src;
  src.width = img.width;
  src.height = img.height;
  // The lambda holds a pointer to the image, not a copy, so the image must outlive the
  // SourceImage.
  const DibImage* p = &img;
  src.pixel = [p](int x, int y) { return p->pixels[static_cast<size_t>(y) * static_cast<size_t>(p->width) + static_cast<size_t>(x)]; };
  return src;
}

// The top-down source box of a DIB rectangle given from the image's bottom-left (top-left for a
// top-down image); a negative width or height mirrors.
Box sourceBox(const DibHeader& h, int xSrc, int ySrc, int w, int hgt, bool& mirrorX, bool& mirrorY) {
  mirrorX = w < 0;
  mirrorY = hgt < 0;
  const int x0 = std::min(xSrc, xSrc + w), x1 = std::max(xSrc, xSrc + w);
  const int y0 = std::min(ySrc, ySrc + hgt), y1 = std::max(ySrc, ySrc + hgt);
  if (h.topDown) return Box{x0, y0, x1, y1};
  // Flips bottom-up coordinates: in an image 100 high, 20 lines from y = 10 become rows 70 to 90.
  return Box{x0, h.height - y1, x1, h.height - y0};
}

}  // namespace

namespace {

int stretchDecoded(DcRec& d, const Decoded& decoded, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                   int ySrc, int srcWidth, int srcHeight, DWORD rop) {
  bool smx = false, smy = false;
  const Box from = sourceBox(decoded.header, xSrc, ySrc, srcWidth, srcHeight, smx, smy);
  const DeviceRect to = deviceRect(d.state, xDest, yDest, destWidth, destHeight);
  const SourceImage src = sourceOf(decoded.image);
  // A flip in both source and destination cancels out, so only a difference between them mirrors
  // the picture.
  if (!transfer(d, to.box, to.mirrorX != smx, to.mirrorY != smy, &src, from, rop)) return 0;
  return std::abs(srcHeight);
}

}  // namespace

namespace gdi {

int stretchPackedDib(DcRec& d, const StretchArgs& a, std::span<const uint8_t> dib, UINT usage, DWORD rop) {
  const auto h = decodeDibHeader(dib, usage);
  if (!h || h->infoBytes() > dib.size()) return 0;
  // The block is split where header and table end, and the bits run to the block's real end, so
  // bits shorter than the header says can be noticed.
  const auto decoded = decodeSpans(&d, dib.first(h->infoBytes()), dib.subspan(h->infoBytes()), h->height, usage);
  if (!decoded) return 0;
  return stretchDecoded(d, *decoded, a.xDest, a.yDest, a.destWidth, a.destHeight, a.xSrc, a.ySrc, a.srcWidth,
                        a.srcHeight, rop);
}

}  // namespace gdi

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DcRec* d = liveDc(dc);
  if (d == nullptr) return 0;
  // INT32_MAX stands for every line; decode cuts it to the header's height.
  const auto decoded = decode(d, bits, info, INT32_MAX, usage);
  if (!decoded) return 0;
  return stretchDecoded(*d, *decoded, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, rop);
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || scanLines == 0) return 0;
  const auto decoded = decode(d, bits, info, static_cast<int>(scanLines), usage);
  if (!decoded) return 0;
  const DibHeader& h = decoded->header;
  const DibImage& band = decoded->image;
  const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
  const int first = rle ? 0 : static_cast<int>(startScan);
  // The band's rows in the whole image's top-down rows.
  SourceImage src = sourceOf(band);
  // The source takes the height of the whole image although only a band is in memory, so the
  // source box can be given in whole-image rows.
  src.height = h.height;
  // Gives the band's row for a whole-image row, or -1 outside the band. For a bottom-up image 100
  // high with 10 lines from scan 20, y = 70 is scan 29 and band row 0, y = 79 is band row 9, and y
  // = 80 is scan 19 and outside.
  auto bandRow = [&h, &band, first](int y) {
    const int scan = h.topDown ? y : h.height - 1 - y;
    const int k = scan - first;
    if (k < 0 || k >= band.height) return -1;
    return h.topDown ? k : band.height - 1 - k;
  };
  src.present = [bandRow](int, int y) { return bandRow(y) >= 0; };
  const DibImage* p = &band;
  // Valid only for rows that `present` accepts; elsewhere bandRow gives -1, which would index
  // ahead of the pixels.
  src.pixel = [p, bandRow](int x, int y) { return p->pixels[static_cast<size_t>(bandRow(y)) * static_cast<size_t>(p->width) + static_cast<size_t>(x)]; };
  bool mx = false, my = false;
  const Box from = sourceBox(h, xSrc, ySrc, width, height, mx, my);
  const IntPoint at = toDevice(d->state, xDest, yDest);
  // Only the corner goes through the mapping. The size stays in image pixels, so nothing is scaled
  // whatever the mapping mode.
  const Box to{at.x, at.y, at.x + (from.right - from.left), at.y + (from.bottom - from.top)};
  if (!transfer(*d, to, false, false, &src, from, SRCCOPY)) return 0;
  // Counts the lines decoded from the band, not those that fell inside the source rectangle.
  return band.height;
}

}  // namespace win
