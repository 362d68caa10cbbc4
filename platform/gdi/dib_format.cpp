// Reading and writing the bits of device-independent bitmaps; the layout is in dib_format.h.
#include "platform/gdi/dib_format.h"

#include <algorithm>
#include <bit>

#include "platform/gdi/dib.h"

namespace win::gdi {
namespace {

// Decodes device-independent bitmaps into top-down pixels and colour indexes, and encodes rows
// back to plain or run-length bits. decodeDibHeader comes first: it refuses a header that does not
// fit and fills the DibHeader on which the later steps rely. decodeDibBits then builds the colours
// and feeds an ImageWriter, row by row for plain bits or item by item for run-length streams.
// decodePackedDib chains these steps over one block of bytes, with the same usage value for all of
// them. The encoders keep no state and take the format from their arguments.
constexpr int kMaxSide = 0x7FFF;

// Sizes other than 12 are at least 40, so readInfoHeader can read its fields once decodeDibHeader
// has compared the size with the bytes given.
bool knownHeaderSize(size_t size) {
  return size == kCoreHeaderSize || size == kInfoHeaderSize || size == 52 || size == 56 || size == 64 ||
         size == 108 || size == 124;
}

// A pair let through here needs a decoder later on: decodeRow takes a depth it does not list as 32
// bits. The core header has no compression field and is tested as BI_RGB.
bool validFormat(int bits, DWORD compression) {
  switch (compression) {
    case BI_RGB: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8: return bits == 8;
    case BI_RLE4: return bits == 4;
    case BI_BITFIELDS: return bits == 16 || bits == 32;
    default: return false;
  }
}

void defaultMasks(DibHeader& h) {
  if (h.bitCount == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else {
    h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
  }
}

bool readInfoHeader(std::span<const uint8_t> b, DibHeader& h) {
  const auto width = static_cast<int32_t>(le32(b, 4));
  const auto height = static_cast<int32_t>(le32(b, 8));
  // INT32_MIN is refused because negating it would overflow an int.
  if (le16(b, 12) != 1 || width <= 0 || height == 0 || height == INT32_MIN) return false;
  h.width = width;
  h.height = height < 0 ? -height : height;
  h.topDown = height < 0;
  h.bitCount = le16(b, 14);
  h.compression = le32(b, 16);
  h.imageSize = le32(b, 20);
  const DWORD used = le32(b, 32);
  if (!validFormat(h.bitCount, h.compression)) return false;
  if (h.topDown && (h.compression == BI_RLE8 || h.compression == BI_RLE4)) return false;
  // The entries that indexes can reach: 16 for 4 bits, 256 for 8, none above. A used count of 0
  // stands for this full table, so a 4-bit header with 0 gets 16 entries and one with 17 is
  // refused.
  const size_t full = h.bitCount <= 8 ? size_t{1} << h.bitCount : 0;
  // A table longer than the indexes reach is damage for indexed images, and at most 256 entries
  // of no use for the others.
  if ((h.bitCount <= 8 && used > full) || (h.bitCount > 8 && used > 256)) return false;
  h.colorCount = used != 0 ? used : full;
  h.tableOffset = h.headerSize;
  defaultMasks(h);
  if (h.compression == BI_BITFIELDS) {
    // The masks start at offset 40 either way, but those of a 40-byte header lie behind it. Only
    // then does tableOffset move on by 12, so that decodeDibHeader counts them in tableBytes.
    const size_t at = h.headerSize == kInfoHeaderSize ? kInfoHeaderSize : 40;
    if (h.headerSize == kInfoHeaderSize) h.tableOffset += 12;
    if (b.size() < at + 12) return false;
    for (size_t i = 0; i < 3; ++i) h.masks[i] = le32(b, at + 4 * i);
  }
  return true;
}

bool readCoreHeader(std::span<const uint8_t> b, DibHeader& h) {
  h.core = true;
  h.width = le16(b, 4);
  h.height = le16(b, 6);
  h.bitCount = le16(b, 10);
  if (le16(b, 8) != 1 || h.width == 0 || h.height == 0 || !validFormat(h.bitCount, BI_RGB)) return false;
  h.colorCount = h.bitCount <= 8 ? size_t{1} << h.bitCount : 0;
  h.tableOffset = h.headerSize;
  defaultMasks(h);
  return true;
}

}  // namespace

std::optional<DibHeader> decodeDibHeader(std::span<const uint8_t> b, UINT usage) {
  if (b.size() < 4) return std::nullopt;
  DibHeader h;
  h.headerSize = le32(b, 0);
  if (!knownHeaderSize(h.headerSize) || b.size() < h.headerSize) return std::nullopt;
  const bool ok = h.headerSize == kCoreHeaderSize ? readCoreHeader(b, h) : readInfoHeader(b, h);
  if (!ok || h.width > kMaxSide || h.height > kMaxSide) return std::nullopt;
  // Two permitted sides can still be too much together: 32767 x 2048 passes, 32767 x 2049 is above
  // 2^26 and does not.
  if (uint64_t{static_cast<uint32_t>(h.width)} * static_cast<uint32_t>(h.height) > kMaxDibPixels) return std::nullopt;
  const size_t entry = usage == DIB_PAL_COLORS ? 2 : (h.core ? 3 : 4);
  // Must come before the next line, which puts tableOffset back to the header's end. A 40-byte
  // bit-field header without colours gets 12 bytes here and an infoBytes() of 52; one with 256
  // four-byte colours gets 1024 and 1064.
  h.tableBytes = (h.tableOffset - h.headerSize) + h.colorCount * entry;
  h.tableOffset = h.headerSize;
  h.rowBytes = DibRowBytes(h.width, static_cast<WORD>(h.bitCount));
  if (h.rowBytes == 0) return std::nullopt;
  return h;
}

std::vector<RGBQUAD> dibColors(const DibHeader& h, std::span<const uint8_t> info, UINT usage,
                               const std::vector<PALETTEENTRY>& palette) {
  std::vector<RGBQUAD> colors;
  // Undoes the sum from decodeDibHeader to find the mask bytes before the colours. It holds only
  // for the usage the header was decoded with, since another entry size would misplace the table.
  const size_t masks = h.tableBytes - h.colorCount * (usage == DIB_PAL_COLORS ? 2 : (h.core ? 3 : 4));
  size_t at = h.tableOffset + masks;
  // A table cut short gives fewer colours, not an error; ImageWriter paints an index past them
  // black.
  for (size_t i = 0; i < h.colorCount && i < 256 && at < info.size(); ++i) {
    if (usage == DIB_PAL_COLORS) {
      if (at + 2 > info.size()) break;
      const uint16_t index = le16(info, at);
      const PALETTEENTRY e = index < palette.size() ? palette[index] : PALETTEENTRY{0, 0, 0, 0};
      colors.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
      at += 2;
    } else {
      const size_t step = h.core ? 3 : 4;
      if (at + step > info.size()) break;
      colors.push_back(RGBQUAD{info[at], info[at + 1], info[at + 2], 0});
      at += step;
    }
  }
  return colors;
}

namespace {

uint32_t pixelOfQuad(const RGBQUAD& q) { return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue; }

// A channel of a bit-field pixel scaled to 8 bits, rounded down as common readers do.
uint32_t channel(uint32_t v, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  // For the mask 0x7C00 the shift is 10 and max is 31, so a field of 16 gives 16 * 255 / 31 = 131.
  // The 64-bit type keeps the product from overflowing for wide masks.
  const uint64_t max = mask >> shift;
  const uint64_t c = (v & mask) >> shift;
  return static_cast<uint32_t>(c * 255 / max);
}

class ImageWriter {
 public:
  ImageWriter(const DibHeader& h, int lines, std::vector<RGBQUAD> colors) : h_(h), lines_(lines) {
    image_.width = h.width;
    image_.height = lines;
    image_.colors = std::move(colors);
    const size_t n = static_cast<size_t>(h.width) * static_cast<size_t>(lines);
    // Pixels that a run-length stream skips keep this value: colour 0 of the table, to agree with
    // index 0, or black without a table.
    image_.pixels.assign(n, image_.colors.empty() ? 0 : pixelOfQuad(image_.colors[0]));
    if (h.bitCount <= 8) image_.indexes.assign(n, 0);
  }
  // Row r of the stream (0 first) as a top-down row.
  int rowOf(int r) const { return h_.topDown ? r : lines_ - 1 - r; }
  void index(int x, int r, uint32_t i) {
    // Run-length data may run past the right edge or move below the last row. Such pixels are
    // dropped here, so decodeRle does no clipping of its own.
    if (x < 0 || x >= h_.width || r < 0 || r >= lines_) return;
    const size_t at = static_cast<size_t>(rowOf(r)) * static_cast<size_t>(h_.width) + static_cast<size_t>(x);
    image_.indexes[at] = static_cast<uint8_t>(i);
    image_.pixels[at] = i < image_.colors.size() ? pixelOfQuad(image_.colors[i]) : 0;
  }
  // Has no bounds test: decodeRow keeps x below the width, and its caller keeps r below the line
  // count.
  void direct(int x, int r, uint32_t pixel) {
    image_.pixels[static_cast<size_t>(rowOf(r)) * static_cast<size_t>(h_.width) + static_cast<size_t>(x)] = pixel;
  }
  DibImage take() { return std::move(image_); }

 private:
  const DibHeader& h_;
  int lines_;
  DibImage image_;
};

void decodeRow(const DibHeader& h, const uint8_t* row, int r, ImageWriter& out) {
  for (int x = 0; x < h.width; ++x) {
    switch (h.bitCount) {
      // The leftmost pixel sits in the highest bits: x = 10 is bit 5 of byte 1.
      case 1: out.index(x, r, (row[x / 8] >> (7 - x % 8)) & 1); break;
      case 4: out.index(x, r, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F); break;
      case 8: out.index(x, r, row[x]); break;
      case 16: {
        const uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
        out.direct(x, r, (channel(v, h.masks[0]) << 16) | (channel(v, h.masks[1]) << 8) | channel(v, h.masks[2]));
        break;
      }
      case 24: out.direct(x, r, (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x]); break;
      default: {
        const uint32_t v = row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (uint32_t{row[4 * x + 3]} << 24);
        out.direct(x, r, (channel(v, h.masks[0]) << 16) | (channel(v, h.masks[1]) << 8) | channel(v, h.masks[2]));
        break;
      }
    }
  }
}

// Run-length bits, every read checked against the stream; false for a stream cut inside an item.
bool decodeRle(const DibHeader& h, std::span<const uint8_t> s, ImageWriter& out) {
  const bool four = h.compression == BI_RLE4;
  int x = 0, r = 0;
  size_t pos = 0;
  auto put = [&](int count, auto colourAt) {
    for (int i = 0; i < count; ++i) out.index(x + i, r, colourAt(i));
    x += count;
  };
  // A stream may stop without the end-of-image escape; what was drawn until then stands and the
  // result is true.
  while (pos + 2 <= s.size() && r < h.height) {
    const uint8_t count = s[pos], value = s[pos + 1];
    pos += 2;
    if (count > 0) {
      // An RLE4 value holds two colours used in turn: count 5 with 0x12 paints 1, 2, 1, 2, 1.
      put(count, [&](int i) -> uint32_t { return four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value; });
      continue;
    }
    if (value == 0) {
      x = 0, ++r;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (pos + 2 > s.size()) return false;
      x += s[pos], r += s[pos + 1];
      pos += 2;
    } else {
      // Five RLE4 colours take 3 bytes, and the pad byte makes pos move by 4. Only the colour
      // bytes are checked; if the pad is absent, the loop just ends.
      const size_t bytes = four ? (value + 1u) / 2 : value;
      if (pos + bytes > s.size()) return false;
      const size_t base = pos;
      put(value, [&](int i) -> uint32_t {
        const uint8_t b = s[base + (four ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i))];
        return four ? ((i % 2 == 0) ? b >> 4 : b & 0x0F) : b;
      });
      pos += bytes + (bytes & 1);
    }
  }
  return true;
}

}  // namespace

std::optional<DibImage> decodeDibBits(const DibHeader& h, std::span<const uint8_t> info, std::span<const uint8_t> bits,
                                      int lines, UINT usage, const std::vector<PALETTEENTRY>& palette) {
  const bool rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
  // Compressed rows have no fixed length to find a part of the image by, so the caller's count
  // gives way to the full height.
  if (rle) lines = h.height;
  if (lines <= 0 || lines > h.height) return std::nullopt;
  ImageWriter out(h, lines, dibColors(h, info, usage, palette));
  if (rle) {
    if (!decodeRle(h, bits, out)) return std::nullopt;
    return out.take();
  }
  // Tested once for all rows, which lets decodeRow read without checks.
  if (bits.size() < h.bitsBytes(lines)) return std::nullopt;
  for (int r = 0; r < lines; ++r) decodeRow(h, bits.data() + static_cast<size_t>(r) * h.rowBytes, r, out);
  return out.take();
}

std::optional<DibImage> decodePackedDib(std::span<const uint8_t> dib, UINT usage, const std::vector<PALETTEENTRY>& palette) {
  const auto h = decodeDibHeader(dib, usage);
  // decodeDibHeader does not ask whether the colour table fits, so this must be settled before
  // subspan takes its offset.
  if (!h || h->infoBytes() > dib.size()) return std::nullopt;
  return decodeDibBits(*h, dib, dib.subspan(h->infoBytes()), h->height, usage, palette);
}

void encodeDibRow(std::span<uint8_t> row, const uint8_t* indexes, const uint32_t* pixels, int width, int bitCount) {
  // The 1-bit and 4-bit cases OR into the row and the loop leaves padding alone, so both need
  // zeros to start from.
  std::fill(row.begin(), row.end(), 0);
  for (int x = 0; x < width; ++x) {
    const uint32_t p = pixels[x];
    switch (bitCount) {
      case 1: row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>((indexes[x] & 1) << (7 - x % 8)); break;
      case 4: row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((indexes[x] & 0x0F) << (x % 2 == 0 ? 4 : 0)); break;
      case 8: row[static_cast<size_t>(x)] = indexes[x]; break;
      case 16:
        // Keeps the top five bits of each channel: 0xFF8000 gives 31, 16 and 0, stored as 0x7E00.
        putLe16(row, static_cast<size_t>(2 * x),
                static_cast<uint16_t>((((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31)));
        break;
      case 24:
        row[static_cast<size_t>(3 * x)] = static_cast<uint8_t>(p);
        row[static_cast<size_t>(3 * x + 1)] = static_cast<uint8_t>(p >> 8);
        row[static_cast<size_t>(3 * x + 2)] = static_cast<uint8_t>(p >> 16);
        break;
      default: putLe32(row, static_cast<size_t>(4 * x), p & 0xFFFFFF); break;
    }
  }
}

std::vector<uint8_t> encodeRle(const std::vector<uint8_t>& indexes, int width, int height, bool fourBits) {
  std::vector<uint8_t> out;
  for (int r = height - 1; r >= 0; --r) {
    const uint8_t* row = indexes.data() + static_cast<size_t>(r) * static_cast<size_t>(width);
    for (int x = 0; x < width;) {
      // Only runs are written, never literal colours, and 255 is the most a count byte holds. The
      // row 7 7 7 2 2 becomes 3 7 2 2 in RLE8; RLE4 repeats the colour in both halves, giving 3
      // 0x77 2 0x22.
      int n = 1;
      while (x + n < width && n < 255 && row[x + n] == row[x]) ++n;
      out.push_back(static_cast<uint8_t>(n));
      out.push_back(fourBits ? static_cast<uint8_t>((row[x] << 4) | (row[x] & 0x0F)) : row[x]);
      x += n;
    }
    out.push_back(0);
    // The top row goes out last, so its end-of-line escape is replaced by the end of the image.
    out.push_back(r == 0 ? 1 : 0);
  }
  return out;
}

}  // namespace win::gdi
