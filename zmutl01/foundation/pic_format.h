// The records of bitmap (.BMP) and metafile (.WMF) files, and the rules that say whether an image
// described by them is whole. Every integer in these files is little-endian (least significant byte
// first); all byte-order work is in the accessors below, which take a span and never look past it.
//
// Bitmap file header (14 bytes):
//   0  2  type "BM" (or "BA" for an OS/2 bitmap array, whose first image's header follows at 14)
//   2  4  file size           6  2  reserved 0      8  2  reserved 0
//  10  4  offset of the bits from the start of the image
// Windows information header (40 bytes; an OS/2 2.x header is 64 bytes whose first 40 read alike):
//   0  4  header size         4  4  width (signed)  8  4  height (signed; negative: rows top-down)
//  12  2  planes (1)         14  2  bits per pixel 16  4  compression (0 none, 1 RLE8, 2 RLE4,
//  20  4  image size         24  4  x resolution           3 bit fields)
//  28  4  y resolution       32  4  colours used   36  4  colours important
// OS/2 1.x core header (12 bytes):
//   0  4  header size 12      4  2  width           6  2  height      8  2  planes  10  2  bits
// Colour table entries are blue, green, red and (Windows headers only) a zero byte. With bit-field
// compression, three 32-bit masks (red, green, blue) come first.
//
// Placeable metafile header (22 bytes): 0 4 key 0x9AC6CDD7; 4 2 handle; 6 8 bounding box left, top,
// right, bottom (signed 16-bit); 14 2 units per inch; 16 4 reserved; 20 2 checksum.
// Metafile header (18 bytes): 0 2 type (1 memory, 2 disk); 2 2 header size in words; 4 2 version;
// 6 4 size in words, header included; 10 2 objects; 12 4 largest record in words; 16 2 unused.
// A record: 0 4 size in words, record included; 4 2 function; then its parameters. The last record
// has function 0 and size 3.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/gdi/gdi_types.h"

inline uint16_t picLe16(std::span<const uint8_t> b, size_t at) {
  return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}
inline uint32_t picLe32(std::span<const uint8_t> b, size_t at) {
  return at + 4 <= b.size() ? uint32_t{picLe16(b, at)} | (uint32_t{picLe16(b, at + 2)} << 16) : 0;
}
inline void picPutLe16(std::span<uint8_t> b, size_t at, uint16_t v) {
  if (at + 2 > b.size()) return;
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void picPutLe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  picPutLe16(b, at, static_cast<uint16_t>(v));
  picPutLe16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

constexpr uint16_t kBmpTypeBitmap = 0x4D42;  // "BM"
constexpr uint16_t kBmpTypeArray = 0x4142;   // "BA"
constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpCoreHeaderSize = 12;
constexpr uint32_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpOs2HeaderSize = 64;
constexpr uint32_t kBmpImageHeadSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;

constexpr uint32_t kBmpMaskBytes = 12;  // the three masks of bit-field compression

// The most pixels an image may have: a bound on what a small compressed file can make us allocate,
// far above any picture of a database column.
constexpr uint64_t kPicMaxPixels = uint64_t{1} << 26;

struct BmpFileHeader {
  uint16_t type = kBmpTypeBitmap;
  uint32_t fileSize = 0;
  uint32_t bitsOffset = 0;

  static std::optional<BmpFileHeader> decode(std::span<const uint8_t> b);
  void encode(std::span<uint8_t> b) const;
};

// The Windows information header; a core header is read into one with its fields widened (its
// size field keeps 12, so that the colour table is known to have 3-byte entries).
using BmpInfoHeader = win::BITMAPINFOHEADER;
// The first 40 bytes (a 64-byte header reads alike; biSize keeps what the file says).
std::optional<BmpInfoHeader> picDecodeInfoHeader(std::span<const uint8_t> b);
std::optional<BmpInfoHeader> picDecodeCoreHeader(std::span<const uint8_t> b);
void picEncodeInfoHeader(const BmpInfoHeader& h, std::span<uint8_t> b);

// Colours of the header's table: its colours-used field when not 0 (Windows headers), else 2, 16 or
// 256 for 1, 4 or 8 bits per pixel, else 0.
uint32_t picColorCount(const BmpInfoHeader& h);
// Bytes per colour table entry: 3 for a core header, 4 for the others.
uint32_t picColorTableSize(const BmpInfoHeader& h);
// Bytes of one row: width x bits rounded up to 32 bits. 64-bit, so no width overflows it.
uint64_t picRowLength(int64_t width, uint32_t bitCount);
// Run-length compression (8 or 4 bits): the bits run to the image size the header gives.
bool picIsRle(uint32_t compression);
// Bytes between the information header and the bits: masks, then the colour table.
uint64_t picTableBytes(const BmpInfoHeader& h);
// The uncompressed size of the bits: row length x |height|.
uint64_t picRawImageSize(const BmpInfoHeader& h);

// Why a picture is refused. Ids the metafile routine also gives to its caller.
constexpr uint16_t kPicMsgUnreadable = 1004;   // cannot be read, or too short
constexpr uint16_t kPicMsgNotPicture = 1005;   // not a bitmap or metafile of a kind we read
constexpr uint16_t kPicMsgBadRecords = 1008;   // metafile records that do not hold together

// 0 when the 40-byte header describes an image we can make: width 1 or more, height not 0, one plane,
// 1, 4, 8, 16, 24 or 32 bits with a compression that fits them, no more colours than the bits can
// index (256 for more bits), at most kPicMaxPixels. Else kPicMsgNotPicture.
uint16_t picCheckHeader(const BmpInfoHeader& h);
// Fills the colours-used field (1, 4, 8 bits, when 0) and the image size (when 0).
void picCompleteHeader(BmpInfoHeader& h);

// An image laid out as a .BMP file in one block, its parts located and checked against its length.
struct BmpImageView {
  BmpInfoHeader header;
  std::span<const uint8_t> table;  // masks and colour table, 4-byte entries
  std::span<const uint8_t> bits;
};
// The image's parts; nullopt when its header is refused or a part lies past `image`'s end. The
// header of a caller's image may still lack its colour count and image size: they are taken as
// picCompleteHeader would set them.
std::optional<BmpImageView> picViewImage(std::span<const uint8_t> image);

// A caller's image, whose total size is what its file header says: its parts as picViewImage gives
// them, with the colour count and image size written into its header in place. Null gives nullopt.
std::optional<BmpImageView> picCompleteImage(uint8_t* image);

// Entry i of the palette for images without a colour table: red (i mod 8) x 32, green
// ((i / 8) mod 8) x 32, blue (i / 64) x 64.
struct PicRgb {
  uint8_t red, green, blue;
  bool operator==(const PicRgb&) const = default;
};
PicRgb picFixedPaletteEntry(uint32_t i);
constexpr uint32_t kPicFixedPaletteSize = 256;

// Metafiles.
constexpr uint32_t kPicPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kPicPlaceableHeaderSize = 22;
constexpr uint32_t kPicMetaHeaderSize = 18;

struct PicPlaceableHeader {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  static std::optional<PicPlaceableHeader> decode(std::span<const uint8_t> b);
};
struct PicMetaHeader {
  uint16_t type = 0;
  uint16_t headerWords = 0;
  uint32_t sizeWords = 0;
  static std::optional<PicMetaHeader> decode(std::span<const uint8_t> b);
};
// 0 when the records of a metafile image (header first) each lie inside it and the last is the end
// record; else kPicMsgBadRecords.
uint16_t picCheckMetaRecords(std::span<const uint8_t> metafile);
