// Decoding the records of bitmap and metafile files, and the checks that keep a damaged or hostile
// picture from sending a reader past its data. Layouts are in pic_format.h.
#include "zmutl01/foundation/pic_format.h"

#include <cstdlib>

namespace {

using win::BI_BITFIELDS;
using win::BI_RGB;
using win::BI_RLE4;
using win::BI_RLE8;

// Bit counts with the compressions each may use.
struct BitsRule {
  uint16_t bitCount;
  uint32_t compression;
};
// Listed as pairs because neither value decides alone: 4 bits with BI_RLE4 is accepted, 8 bits
// with BI_RLE4 is not.
constexpr BitsRule kBitsRules[] = {
    {1, BI_RGB},  {4, BI_RGB},  {4, BI_RLE4},       {8, BI_RGB},  {8, BI_RLE8},
    {16, BI_RGB}, {24, BI_RGB}, {16, BI_BITFIELDS}, {32, BI_RGB}, {32, BI_BITFIELDS},
};

bool bitsAllowed(uint16_t bitCount, uint32_t compression) {
  for (const BitsRule& r : kBitsRules) {
    if (r.bitCount == bitCount && r.compression == compression) return true;
  }
  return false;
}

// Colours of an image whose pixels are no indexes only hint at a palette; more than a palette of
// the screen can show are refused.
constexpr uint32_t kMaxHintColors = 256;

}  // namespace

// Only the length is tested here. The type is returned as found, and picViewImage compares it with
// kBmpTypeBitmap.
std::optional<BmpFileHeader> BmpFileHeader::decode(std::span<const uint8_t> b) {
  if (b.size() < kBmpFileHeaderSize) return std::nullopt;
  return BmpFileHeader{picLe16(b, 0), picLe32(b, 2), picLe32(b, 10)};
}

// A span shorter than 14 bytes gets only the fields that fit, without a report, because the put
// helpers skip writes past the end.
void BmpFileHeader::encode(std::span<uint8_t> b) const {
  picPutLe16(b, 0, type);
  picPutLe32(b, 2, fileSize);
  picPutLe32(b, 6, 0);
  picPutLe32(b, 10, bitsOffset);
}

// Width and height are stored unsigned and cast back, so 0xFFFFFFFF as height becomes -1, one row
// stored top-down. No value is judged here; picCheckHeader does that.
std::optional<BmpInfoHeader> picDecodeInfoHeader(std::span<const uint8_t> b) {
  if (b.size() < kBmpInfoHeaderSize) return std::nullopt;
  BmpInfoHeader h{};
  h.biSize = picLe32(b, 0);
  h.biWidth = static_cast<int32_t>(picLe32(b, 4));
  h.biHeight = static_cast<int32_t>(picLe32(b, 8));
  h.biPlanes = picLe16(b, 12);
  h.biBitCount = picLe16(b, 14);
  h.biCompression = picLe32(b, 16);
  h.biSizeImage = picLe32(b, 20);
  h.biXPelsPerMeter = static_cast<int32_t>(picLe32(b, 24));
  h.biYPelsPerMeter = static_cast<int32_t>(picLe32(b, 28));
  h.biClrUsed = picLe32(b, 32);
  h.biClrImportant = picLe32(b, 36);
  return h;
}

// The 16-bit sizes are read as unsigned, so they cannot turn negative. The record has no
// compression or colours-used field; both stay 0 from the initializer, which means BI_RGB and a
// full table.
std::optional<BmpInfoHeader> picDecodeCoreHeader(std::span<const uint8_t> b) {
  if (b.size() < kBmpCoreHeaderSize) return std::nullopt;
  BmpInfoHeader h{};
  h.biSize = kBmpCoreHeaderSize;
  h.biWidth = picLe16(b, 4);
  h.biHeight = picLe16(b, 6);
  h.biPlanes = picLe16(b, 8);
  h.biBitCount = picLe16(b, 10);
  return h;
}

void picEncodeInfoHeader(const BmpInfoHeader& h, std::span<uint8_t> b) {
  picPutLe32(b, 0, h.biSize);
  picPutLe32(b, 4, static_cast<uint32_t>(h.biWidth));
  picPutLe32(b, 8, static_cast<uint32_t>(h.biHeight));
  picPutLe16(b, 12, h.biPlanes);
  picPutLe16(b, 14, h.biBitCount);
  picPutLe32(b, 16, h.biCompression);
  picPutLe32(b, 20, h.biSizeImage);
  picPutLe32(b, 24, static_cast<uint32_t>(h.biXPelsPerMeter));
  picPutLe32(b, 28, static_cast<uint32_t>(h.biYPelsPerMeter));
  picPutLe32(b, 32, h.biClrUsed);
  picPutLe32(b, 36, h.biClrImportant);
}

uint32_t picColorCount(const BmpInfoHeader& h) {
  // A 4-bit image with 10 in biClrUsed has 10 entries, and with 0 it has 16. A core header skips
  // this test and goes by its bit count.
  if (h.biSize != kBmpCoreHeaderSize && h.biClrUsed != 0) return h.biClrUsed;
  switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint32_t picColorTableSize(const BmpInfoHeader& h) { return h.biSize == kBmpCoreHeaderSize ? 3 : 4; }

uint64_t picRowLength(int64_t width, uint32_t bitCount) {
  const uint64_t w = width < 0 ? 0 : static_cast<uint64_t>(width);
  // Adding 31 before dividing rounds up to whole 32-bit units: 10 pixels of 24 bits are 240 bits,
  // (240 + 31) / 32 = 8 units, so 32 bytes.
  return (w * bitCount + 31) / 32 * 4;
}

bool picIsRle(uint32_t compression) { return compression == BI_RLE8 || compression == BI_RLE4; }

// An 8-bit Windows header with no colours-used value gives 256 x 4 = 1024 bytes; a 16-bit one with
// BI_BITFIELDS and no colours gives just the 12 mask bytes.
uint64_t picTableBytes(const BmpInfoHeader& h) {
  const uint64_t masks = h.biCompression == win::BI_BITFIELDS ? kBmpMaskBytes : 0;
  return masks + uint64_t{picColorCount(h)} * picColorTableSize(h);
}

uint64_t picRawImageSize(const BmpInfoHeader& h) {
  return picRowLength(h.biWidth, h.biBitCount) * static_cast<uint64_t>(std::llabs(h.biHeight));
}

uint16_t picCheckHeader(const BmpInfoHeader& h) {
  // INT32_MIN is refused because its magnitude does not fit in 32 bits, and PICPRINTDIB later
  // takes std::abs of the height.
  if (h.biWidth < 1 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) {
    return kPicMsgNotPicture;
  }
  if (!bitsAllowed(h.biBitCount, h.biCompression)) return kPicMsgNotPicture;
  // Compressed rows cannot run top-down.
  if (picIsRle(h.biCompression) && h.biHeight < 0) return kPicMsgNotPicture;
  const uint32_t colors = picColorCount(h);
  // The limit follows from what an index can reach: 1 << 4 = 16 colours for 4 bits. It also bounds
  // the table size computed later from biClrUsed.
  if (colors > (h.biBitCount <= 8 ? 1u << h.biBitCount : kMaxHintColors)) {
    return kPicMsgNotPicture;
  }
  // Both factors are at most 31 bits wide, so the 64-bit product cannot overflow. 8192 x 8192 is
  // exactly 2^26 and still passes.
  const uint64_t pixels = uint64_t(h.biWidth) * static_cast<uint64_t>(std::llabs(h.biHeight));
  if (pixels > kPicMaxPixels) return kPicMsgNotPicture;
  return 0;
}

void picCompleteHeader(BmpInfoHeader& h) {
  // Above 8 bits a 0 is left alone, since it truly means that there is no table.
  if (h.biClrUsed == 0 && h.biBitCount <= 8) h.biClrUsed = picColorCount(h);
  // Bounded by picCheckHeader's pixel limit, so it fits 32 bits.
  if (h.biSizeImage == 0) h.biSizeImage = static_cast<uint32_t>(picRawImageSize(h));
}

// Header checks come before any size is computed from the header, and the parts are cut out only
// once their bounds hold. The spans point into the caller's bytes, so the view is usable only
// while that block lives.
std::optional<BmpImageView> picViewImage(std::span<const uint8_t> image) {
  const auto file = BmpFileHeader::decode(image);
  // The offset is clamped because subspan past the end is undefined; a short image then gives an
  // empty span, which the decoder rejects.
  const auto info = picDecodeInfoHeader(image.subspan(std::min<size_t>(image.size(), kBmpFileHeaderSize)));
  if (!file || !info || file->type != kBmpTypeBitmap || info->biSize != kBmpInfoHeaderSize) {
    return std::nullopt;
  }
  BmpImageView view{*info, {}, {}};
  if (picCheckHeader(view.header) != 0) return std::nullopt;
  picCompleteHeader(view.header);
  const uint64_t tableEnd = kBmpImageHeadSize + picTableBytes(view.header);
  // Run-length data has no size that follows from its dimensions, so the header's value is used.
  // For other images the computed size counts, whatever biSizeImage says.
  const uint64_t bitsSize = picIsRle(view.header.biCompression) ? uint64_t{view.header.biSizeImage}
                                                             : picRawImageSize(view.header);
  // An 8-bit image with 256 colours has its table end at 54 + 1024 = 1078, so its bits may start
  // there or later; a gap is allowed. The offset is compared with the size before the subtraction,
  // which would otherwise wrap around.
  if (tableEnd > file->bitsOffset || file->bitsOffset > image.size() ||
      bitsSize > image.size() - file->bitsOffset) {
    return std::nullopt;
  }
  view.table = image.subspan(kBmpImageHeadSize, static_cast<size_t>(tableEnd - kBmpImageHeadSize));
  view.bits = image.subspan(file->bitsOffset, static_cast<size_t>(bitsSize));
  return view;
}

std::optional<BmpImageView> picCompleteImage(uint8_t* image) {
  if (image == nullptr) return std::nullopt;
  // The caller must supply at least 14 readable bytes, and a block as long as its file size field
  // says; that length cannot be verified here.
  const std::span<uint8_t> bytes(image, picLe32({image, kBmpFileHeaderSize}, 2));
  auto view = picViewImage(bytes);
  if (view) picEncodeInfoHeader(view->header, bytes.subspan(kBmpFileHeaderSize, kBmpInfoHeaderSize));
  return view;
}

PicRgb picFixedPaletteEntry(uint32_t i) {
  // Entry 77 gives red 5 x 32 = 160, green 1 x 32 = 32 and blue 1 x 64 = 64.
  return {static_cast<uint8_t>((i % 8) * 32), static_cast<uint8_t>((i / 8 % 8) * 32),
          static_cast<uint8_t>((i / 64 % 4) * 64)};
}

std::optional<PicPlaceableHeader> PicPlaceableHeader::decode(std::span<const uint8_t> b) {
  // A wrong key also gives nullopt, so the result tells whether a placeable header is there at
  // all.
  if (b.size() < kPicPlaceableHeaderSize || picLe32(b, 0) != kPicPlaceableKey) return std::nullopt;
  return PicPlaceableHeader{static_cast<int16_t>(picLe16(b, 6)), static_cast<int16_t>(picLe16(b, 8)),
                            static_cast<int16_t>(picLe16(b, 10)), static_cast<int16_t>(picLe16(b, 12))};
}

std::optional<PicMetaHeader> PicMetaHeader::decode(std::span<const uint8_t> b) {
  if (b.size() < kPicMetaHeaderSize) return std::nullopt;
  return PicMetaHeader{picLe16(b, 0), picLe16(b, 2), picLe32(b, 6)};
}

uint16_t picCheckMetaRecords(std::span<const uint8_t> metafile) {
  constexpr uint64_t kMinRecordWords = 3;
  const auto header = PicMetaHeader::decode(metafile);
  if (!header || header->headerWords * uint64_t{2} < kPicMetaHeaderSize) return kPicMsgBadRecords;
  uint64_t at = header->headerWords * uint64_t{2};
  // Six bytes cover a record's size and function. A header reaching past the data never enters the
  // loop and is refused below.
  while (at + 6 <= metafile.size()) {
    const uint64_t words = picLe32(metafile, at);
    // The minimum of 3 words moves the position on by at least 6 bytes, so a size of 0 cannot loop
    // forever.
    if (words < kMinRecordWords || words * 2 > metafile.size() - at) return kPicMsgBadRecords;
    // The walk succeeds at the first end record; bytes after it are not examined.
    if (picLe16(metafile, at + 4) == 0) return 0;
    at += words * 2;
  }
  return kPicMsgBadRecords;
}
