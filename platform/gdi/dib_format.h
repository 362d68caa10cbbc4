// Reading and writing the bits of device-independent bitmaps. Not for use outside platform/gdi.
//
// Header (little-endian), by its size field:
//   12 (OS/2 1.x core)  size 4, width 2, height 2, planes 2, bit count 2; colours are 3 bytes
//   40 and larger       size 4, width 4, height 4 (negative: rows top-down), planes 2,
//                       bit count 2, compression 4, image size 4, resolutions 4 + 4,
//                       colours used 4, colours important 4; colours are 4 bytes (blue,
//                       green, red, 0). Bit-field masks (red, green, blue) follow a 40-byte
//                       header, and sit at offset 40 of a larger one.
// Rows are padded to 32 bits. RLE8 and RLE4 bits are pairs: a count and a colour, or 0 and an
// escape (0 end of line, 1 end of image, 2 move by the next two bytes, n >= 3 that many colours
// follow, padded to 16 bits).
//
// Every size read from a header or a bit stream is checked against the bytes given; a header or
// stream that does not fit is refused, never read past.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace win {

inline bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed && a.rgbReserved == b.rgbReserved;
}

}  // namespace win

namespace win::gdi {

constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kInfoHeaderSize = 40;
// Pixels of one image at most: keeps every size computed from them far inside 32 bits.
constexpr uint64_t kMaxDibPixels = uint64_t{1} << 26;

struct DibHeader {
  size_t headerSize = 0;
  bool core = false;
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bitCount = 0;
  DWORD compression = BI_RGB;
  DWORD imageSize = 0;
  size_t colorCount = 0;     // entries in the table
  size_t tableOffset = 0;    // from the header's start
  size_t tableBytes = 0;     // the colour table (and the masks of a 40-byte header)
  uint32_t masks[3] = {0, 0, 0};
  DWORD rowBytes = 0;

  // The bytes of the header and the colour table (and masks).
  size_t infoBytes() const { return tableOffset + tableBytes; }
  // The bits of `lines` rows uncompressed.
  uint64_t bitsBytes(int lines) const { return uint64_t{rowBytes} * static_cast<uint64_t>(lines); }
};

// The header at the start of `bytes` (which need only hold the header and its table); nullopt
// for a header that is damaged, of an unknown size or bit count, or too large.
std::optional<DibHeader> decodeDibHeader(std::span<const uint8_t> bytes, UINT usage);

// A decoded image: pixels (0x00RRGGBB) and, for up to 8 bits, colour indexes, both top-down.
struct DibImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> indexes;
  std::vector<RGBQUAD> colors;
};

// The colour table as surface pixels; palette-index tables (DIB_PAL_COLORS) are resolved
// through `palette`.
std::vector<RGBQUAD> dibColors(const DibHeader& h, std::span<const uint8_t> info, UINT usage,
                               const std::vector<PALETTEENTRY>& palette);

// Decodes `lines` rows of bits (all of them for the compressed kinds); nullopt when the bits
// are shorter than the rows need or a compressed stream is damaged.
std::optional<DibImage> decodeDibBits(const DibHeader& h, std::span<const uint8_t> info, std::span<const uint8_t> bits,
                                      int lines, UINT usage, const std::vector<PALETTEENTRY>& palette);

// A header, colour table and bits in one piece (a packed DIB), every size checked.
std::optional<DibImage> decodePackedDib(std::span<const uint8_t> dib, UINT usage, const std::vector<PALETTEENTRY>& palette);

// Writes a row of indexes (or pixels, for more than 8 bits) at a bit count.
void encodeDibRow(std::span<uint8_t> row, const uint8_t* indexes, const uint32_t* pixels, int width, int bitCount);
// Run-length encodes top-down index rows as RLE8 or RLE4 (bottom-up in the stream).
std::vector<uint8_t> encodeRle(const std::vector<uint8_t>& indexes, int width, int height, bool fourBits);

inline uint16_t le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline void putLe16(std::span<uint8_t> b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace win::gdi
