// Reading bitmap files into images. The file is read through a reader that knows the file's size,
// so no offset or length taken from the file can send a read past its end; the headers are checked
// (pic_format.h) before any size from them is allocated.
#include "zmutl01/foundation/pic_read.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zmutl01/foundation/pic_file.h"
#include "zmutl01/foundation/pic_format.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// Where the parts of the image lie in the file.
struct Located {
  uint64_t infoAt = 0;
  uint64_t bitsAt = 0;
};

uint16_t locate(const PicFileReader& file, uint64_t start, Located* out) {
  uint8_t type[2];
  if (!file.readAt(start, type)) return kPicMsgUnreadable;
  uint64_t headerAt = start;
  if (picLe16(type, 0) == kBmpTypeArray) {
    headerAt = kBmpFileHeaderSize;  // an array is read only at the start of a file
  } else if (picLe16(type, 0) != kBmpTypeBitmap) {
    return kPicMsgNotPicture;
  }
  uint8_t bytes[kBmpFileHeaderSize];
  if (!file.readAt(headerAt, bytes)) return kPicMsgUnreadable;
  const auto header = BmpFileHeader::decode(bytes);
  if (header->type != kBmpTypeBitmap) return kPicMsgNotPicture;
  out->infoAt = headerAt + kBmpFileHeaderSize;
  out->bitsAt = start + header->bitsOffset;
  return 0;
}

// The header as a 40-byte one, with its masks and colour table in 4-byte entries.
struct Described {
  BmpInfoHeader header;
  std::vector<uint8_t> table;
};

// Reads `count` entries of `entrySize` bytes at the offset, widened to 4 bytes each.
bool readTable(const PicFileReader& file, uint64_t at, uint32_t count, uint32_t entrySize,
               std::vector<uint8_t>* table) {
  std::vector<uint8_t> raw(size_t{count} * entrySize);
  if (!file.readAt(at, raw)) return false;
  table->assign(size_t{count} * 4, 0);
  for (uint32_t i = 0; i < count; ++i) std::memcpy(&(*table)[i * 4], &raw[i * entrySize], 3);
  return true;
}

// A core or OS/2 2.x header: its colour table follows it, one entry for each value of the bits.
uint16_t describeOs2(const PicFileReader& file, const Located& at, uint32_t size, Described* out) {
  std::vector<uint8_t> bytes(size);
  if (!file.readAt(at.infoAt, bytes)) return kPicMsgUnreadable;
  const auto header = size == kBmpCoreHeaderSize ? picDecodeCoreHeader(bytes) : picDecodeInfoHeader(bytes);
  out->header = *header;
  // Without a table (more than 8 bits) these headers are refused.
  const uint16_t bits = header->biBitCount;
  if (bits == 0 || bits > 8 || picCheckHeader(*header) != 0) return kPicMsgNotPicture;
  const uint32_t entrySize = picColorTableSize(*header);
  out->header.biSize = kBmpInfoHeaderSize;
  const uint32_t used = std::min(picColorCount(out->header), 1u << bits);
  std::vector<uint8_t> table;
  if (!readTable(file, at.infoAt + size, 1u << bits, entrySize, &table)) return kPicMsgUnreadable;
  out->table.assign(table.begin(), table.begin() + used * 4);
  return 0;
}

// A Windows header: masks and colour table lie between it and the bits.
uint16_t describeWindows(const PicFileReader& file, const Located& at, Described* out) {
  uint8_t bytes[kBmpInfoHeaderSize];
  if (!file.readAt(at.infoAt, bytes)) return kPicMsgUnreadable;
  out->header = *picDecodeInfoHeader(bytes);
  if (picCheckHeader(out->header) != 0) return kPicMsgNotPicture;
  const uint64_t tableAt = at.infoAt + kBmpInfoHeaderSize;
  const uint64_t tableBytes = picTableBytes(out->header);
  if (tableAt + tableBytes > at.bitsAt) return kPicMsgNotPicture;
  out->table.resize(static_cast<size_t>(tableBytes));
  return file.readAt(tableAt, out->table) ? 0 : kPicMsgUnreadable;
}

uint16_t describe(const PicFileReader& file, const Located& at, Described* out) {
  uint8_t sizeBytes[4];
  if (!file.readAt(at.infoAt, sizeBytes)) return kPicMsgUnreadable;
  switch (const uint32_t size = picLe32(sizeBytes, 0)) {
    case kBmpCoreHeaderSize:
    case kBmpOs2HeaderSize: return describeOs2(file, at, size, out);
    case kBmpInfoHeaderSize: return describeWindows(file, at, out);
    default: return kPicMsgNotPicture;
  }
}

// Allocates the image and reads the bits into it behind the header and table.
uint16_t assemble(MemPool pool, const PicFileReader& file, const Located& at, Described& d,
                  uint8_t** image) {
  BmpInfoHeader& h = d.header;
  // The size field of an uncompressed image says nothing the dimensions do not: keep it true.
  if (!picIsRle(h.biCompression)) h.biSizeImage = 0;
  picCompleteHeader(h);
  const uint64_t bitsOffset = kBmpImageHeadSize + d.table.size();
  const uint64_t total = bitsOffset + h.biSizeImage;
  // Nothing is sized by the header before the file is known to hold the bits it announces.
  if (!file.holds(at.bitsAt, h.biSizeImage)) return kPicMsgUnreadable;
  auto* block = static_cast<uint8_t*>(MEMALLOC(pool, static_cast<uint32_t>(total)));
  if (block == nullptr) return kUtlMsgNotEnoughMemory;
  const std::span<uint8_t> bytes(block, static_cast<size_t>(total));
  BmpFileHeader{kBmpTypeBitmap, static_cast<uint32_t>(total), static_cast<uint32_t>(bitsOffset)}.encode(bytes);
  picEncodeInfoHeader(h, bytes.subspan(kBmpFileHeaderSize));
  std::copy(d.table.begin(), d.table.end(), bytes.begin() + kBmpImageHeadSize);
  if (!file.readAt(at.bitsAt, bytes.subspan(static_cast<size_t>(bitsOffset)))) {
    MEMFREE(pool, block);
    return kPicMsgUnreadable;
  }
  *image = block;
  return 0;
}

}  // namespace

uint16_t picReadBmpFile(MemPool pool, dos::Handle file, uint8_t** image) {
  *image = nullptr;
  const int32_t start = utlSeek(file, 0, dos::kSeekCur);
  const auto reader = PicFileReader::open(file);
  if (start < 0 || !reader) return kPicMsgUnreadable;
  Located at;
  Described described;
  uint16_t result = locate(*reader, static_cast<uint64_t>(start), &at);
  if (result == 0) result = describe(*reader, at, &described);
  if (result == 0) result = assemble(pool, *reader, at, described, image);
  return result;
}
