// Reading metafile files: the headers, then the records, each size checked before it is used.
#include "zmutl01/foundation/pic_meta_read.h"

#include <vector>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/pic_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

bool knownType(const PicMetaHeader& header) { return header.type == 1 || header.type == 2; }

// Bytes of the metafile that begins at `at`, as its header says; 0 when the file is too short for
// them (or for the header itself).
uint64_t metafileBytes(const PicFileReader& file, uint64_t at, PicMetaHeader* header) {
  uint8_t bytes[kPicMetaHeaderSize];
  if (!file.readAt(at, bytes)) return 0;
  *header = *PicMetaHeader::decode(bytes);
  const uint64_t size = uint64_t{header->sizeWords} * 2;
  return size >= kPicMetaHeaderSize && file.holds(at, size) ? size : 0;
}

// Reads the records into a new locked block; on success the block is unlocked and handed out.
uint16_t readRecords(const PicFileReader& file, uint64_t size, win::HGLOBAL* block) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GHND, static_cast<win::DWORD>(size));
  if (handle == 0) return kUtlMsgNotEnoughMemory;
  auto* bytes = static_cast<uint8_t*>(win::GlobalLock(handle));
  if (bytes == nullptr) {
    win::GlobalFree(handle);
    return kUtlMsgRegionLocked;
  }
  const std::span<uint8_t> records(bytes, static_cast<size_t>(size));
  uint16_t result = file.readAt(kPicPlaceableHeaderSize, records) ? 0 : kPicMsgUnreadable;
  if (result == 0) result = picCheckMetaRecords(records);
  win::GlobalUnlock(handle);
  if (result != 0) {
    win::GlobalFree(handle);
    return result;
  }
  *block = handle;
  return 0;
}

}  // namespace

uint16_t picReadPlaceableMetafile(dos::Handle file, PicPlaceableRead* out) {
  *out = PicPlaceableRead{};
  const auto reader = PicFileReader::open(file);
  uint8_t head[kPicPlaceableHeaderSize];
  if (!reader || !reader->readAt(0, head)) return kPicMsgUnreadable;
  const auto box = PicPlaceableHeader::decode(head);
  if (!box) return kPicMsgNotPicture;
  PicMetaHeader header;
  const uint64_t size = metafileBytes(*reader, kPicPlaceableHeaderSize, &header);
  if (size == 0) return kPicMsgUnreadable;
  // A type no program writes is refused before anything is made of the records.
  if (!knownType(header)) return kPicMsgNotPicture;
  out->box = *box;
  return readRecords(*reader, size, &out->block);
}

uint16_t picCheckPlainMetafile(dos::Handle file) {
  const auto reader = PicFileReader::open(file);
  if (!reader) return kPicMsgUnreadable;
  PicMetaHeader header;
  const uint64_t size = metafileBytes(*reader, 0, &header);
  if (size == 0 || !knownType(header)) return kPicMsgNotPicture;
  std::vector<uint8_t> records(static_cast<size_t>(size));
  if (!reader->readAt(0, records)) return kPicMsgUnreadable;
  return picCheckMetaRecords(records) == 0 ? 0 : kPicMsgNotPicture;
}
