// Writer regions of index files (see idx_lock.h).
#include "zbdbf01/index/idx_lock.h"

#include <vector>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

struct Region {
  uint32_t offset;
  uint32_t length;
};

// The region a writer of a tag holds (the MDX file byte is apart).
Region writerRegion(const IdxFile* f, const IdxTag& tag) {
  switch (idxKind(f)) {
    case idx::Kind::kMdx: return {tag.headerOffset + kIndexOpenSlotFirst, kIndexSlotLength};
    case idx::Kind::kNtx: return {kNtxLockOffset, 1};
    default: return {kNdxWriterOffset, kIndexSlotLength};
  }
}

// Waits for a region with a growing back-off; gives up with 1512 once the wait limit is past.
void lockWaiting(const IdxFile* f, Region region) {
  dbf::BoundedWait wait;
  while (lockRegion(f->handle, region.offset, region.length) == 0) {
    if (!wait.next()) utlRaiseError(kMsgRegionLocked, f->fileName);
  }
}

std::vector<uint8_t> readHeader(const IdxFile* f, uint32_t offset, size_t size) {
  std::vector<uint8_t> b(size);
  if (dbf::readAt(f->handle, offset, b) < size) idxRaiseInvalid(f);
  return b;
}

// Takes the tag's writer region and re-reads what another writer may have changed: root, next
// free page, blocks taken.
void takeWriter(IdxFile* f, IdxTag& tag) {
  if (idxKind(f) == idx::Kind::kMdx && !(f->writerState & kWriterMdxByteHeld)) {
    lockWaiting(f, {kMdxWriterByte, 1});
    f->writerState |= kWriterMdxByteHeld;
    f->nextFreePage = dbf::readLe32(readHeader(f, 0, idx::kMdxHeaderRead), 32);
  }
  lockWaiting(f, writerRegion(f, tag));
  tag.tagFlags |= kTagWriterHeld;
  switch (idxKind(f)) {
    case idx::Kind::kNdx2: {
      const auto b = readHeader(f, 0, idx::kNdx2HeaderRead);
      tag.root = dbf::readLe16(b, 2);
      f->nextFreePage = dbf::readLe16(b, 4);
      break;
    }
    case idx::Kind::kNdx3: {
      const auto b = readHeader(f, 0, idx::kNdx3HeaderRead);
      tag.root = dbf::readLe32(b, 0);
      f->nextFreePage = dbf::readLe32(b, 4);
      break;
    }
    case idx::Kind::kMdx: {
      const auto b = readHeader(f, tag.headerOffset, idx::kTagHeaderRead);
      tag.root = dbf::readLe32(b, 0);
      tag.blocksTaken = dbf::readLe32(b, 4);
      break;
    }
    case idx::Kind::kNtx: {
      const auto b = readHeader(f, 0, idx::kNtxHeaderRead);
      tag.root = dbf::readLe32(b, 4);
      f->nextFreePage = dbf::readLe32(b, 8);
      break;
    }
  }
  if ((tag.root >> 16) >= 0x200 || (f->nextFreePage >> 16) >= 0x200) idxRaiseInvalid(f);
  // Pages cached before may have been changed by the writer before us.
  idxForgetPages(tag);
}

bool keyUsesField(const IdxTag& tag, uint16_t field1) {
  if (field1 == 0) return true;
  // A key that did not compile may use any field.
  return tag.keyCode == nullptr || idxKeyEngine().refsField(tag.keyCode, static_cast<uint16_t>(field1 - 1));
}

}  // namespace

void idxLockHeaders(DbfTableUse* use, uint16_t field1) {
  for (IdxFile* f = use->table->indexes; f != nullptr; f = f->next) {
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      IdxTag& tag = f->tags[t];
      if ((tag.tagFlags & kTagWriterHeld) || !keyUsesField(tag, field1)) continue;
      takeWriter(f, tag);
    }
  }
}

void idxReleaseHeaders(DbfTableUse* use) {
  for (IdxFile* f = use->table->indexes; f != nullptr; f = f->next) {
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      IdxTag& tag = f->tags[t];
      if (!(tag.tagFlags & kTagWriterHeld)) continue;
      if (f->writerState & kWriterMdxByteHeld) {
        f->writerState &= static_cast<uint16_t>(~kWriterMdxByteHeld);
        lockReleaseRegion(f->handle, kMdxWriterByte, 1);
      }
      const Region region = writerRegion(f, tag);
      tag.tagFlags &= static_cast<uint8_t>(~kTagWriterHeld);
      lockReleaseRegion(f->handle, region.offset, region.length);
      idxForgetPages(tag);
    }
  }
}
