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

// Retries take (answering 0 when refused) with a growing back-off and answers what it took;
// gives up with 1512 once the wait limit is past.
template <typename Take>
uint32_t takeWaiting(const IdxFile* f, Take take) {
  dbf::BoundedWait wait;
  uint32_t taken = 0;
  while ((taken = take()) == 0) {
    if (!wait.next()) utlRaiseError(kMsgRegionLocked, f->fileName);
  }
  return taken;
}

void lockWaiting(const IdxFile* f, Region region) {
  takeWaiting(f, [&] { return lockRegion(f->handle, region.offset, region.length) ? 1u : 0u; });
}

std::vector<uint8_t> readHeader(const IdxFile* f, uint32_t offset, size_t size) {
  std::vector<uint8_t> b(size);
  if (dbf::readAt(f->handle, offset, b) < size) idxRaiseInvalid(f);
  return b;
}

// What a tag's header says now: its root, and the file's next free page (NDX, NTX) or the tag's
// blocks taken (MDX).
struct HeaderNow {
  uint32_t root;
  uint32_t nextFree;  // 0 for MDX: the file header has it
  uint32_t blocksTaken;
};

HeaderNow readTagHeader(const IdxFile* f, const IdxTag& tag) {
  HeaderNow h{};
  switch (idxKind(f)) {
    case idx::Kind::kNdx2: {
      const auto b = readHeader(f, 0, idx::kNdx2HeaderRead);
      h = {dbf::readLe16(b, 2), dbf::readLe16(b, 4), 0};
      break;
    }
    case idx::Kind::kNdx3: {
      const auto b = readHeader(f, 0, idx::kNdx3HeaderRead);
      h = {dbf::readLe32(b, 0), dbf::readLe32(b, 4), 0};
      break;
    }
    case idx::Kind::kMdx: {
      const auto b = readHeader(f, tag.headerOffset, idx::kTagHeaderRead);
      h = {dbf::readLe32(b, 0), 0, dbf::readLe32(b, 4)};
      break;
    }
    case idx::Kind::kNtx: {
      const auto b = readHeader(f, 0, idx::kNtxHeaderRead);
      h = {dbf::readLe32(b, 4), dbf::readLe32(b, 8), 0};
      break;
    }
  }
  if ((h.root >> 16) >= 0x200 || (h.nextFree >> 16) >= 0x200) idxRaiseInvalid(f);
  return h;
}

// Takes the tag's root and blocks taken (NDX and NTX: the file's next free page) afresh from its
// header, where another writer may have changed them.
void rereadTagHeader(IdxFile* f, IdxTag& tag) {
  const HeaderNow h = readTagHeader(f, tag);
  tag.root = h.root;
  if (idxKind(f) == idx::Kind::kMdx) {
    tag.blocksTaken = h.blocksTaken;
  } else {
    f->nextFreePage = h.nextFree;
  }
}

// Takes the tag's writer region and re-reads what another writer may have changed: root, next
// free page, blocks taken.
void takeWriter(IdxFile* f, IdxTag& tag) {
  if (idxKind(f) == idx::Kind::kMdx && !(f->writerState & kWriterMdxByteHeld)) {
    lockWaiting(f, {kMdxWriterByte, 1});
    f->writerState |= kWriterMdxByteHeld;
    f->nextFreePage = dbf::readLe32(readHeader(f, 0, idx::kMdxHeaderRead), 32);
    if ((f->nextFreePage >> 16) >= 0x200) idxRaiseInvalid(f);
  }
  lockWaiting(f, writerRegion(f, tag));
  tag.tagFlags |= kTagWriterHeld;
  rereadTagHeader(f, tag);
  // Pages cached before may have been changed by the writer before us.
  idxForgetPages(tag);
}

// The bytes a reader of a tag takes one of: the writer's region (NTX: its one byte, so that
// readers exclude each other there).
Region readerRegion(const IdxFile* f, const IdxTag& tag) { return writerRegion(f, tag); }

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

uint32_t idxLockReader(DbfTableUse* use) {
  IdxFile* f = use->index;
  IdxTag& tag = idxControllingTag(use);
  // Our own writer region keeps every other writer out already, and the root we hold is newer
  // than the header's.
  if (tag.tagFlags & kTagWriterHeld) return 0;
  // A writer holds the whole region until its change is complete: walking the tag meanwhile
  // would read pages half rewritten, so the reader waits for it as a writer waits for readers.
  const Region region = readerRegion(f, tag);
  const uint32_t slot = takeWaiting(f, [&] { return lockFirstFreeByte(f->handle, region.offset, region.length); });
  struct Undo {  // a failed read gives the slot back
    const IdxFile* f;
    uint32_t slot;
    ~Undo() {
      if (slot != 0) lockReleaseRegion(f->handle, slot, 1);
    }
  } undo{f, slot};
  tag.root = readTagHeader(f, tag).root;
  idxForgetPages(tag);
  undo.slot = 0;
  return slot;
}

void idxReleaseReader(IdxFile* file, uint16_t tagNumber, uint32_t slot) {
  if (slot != 0) lockReleaseRegion(file->handle, slot, 1);
  if (tagNumber < file->tagCount) idxForgetPages(file->tags[tagNumber]);
}

std::vector<DbfIndexFileRef> idxFilesOf(const DbfTable* table) {
  std::vector<DbfIndexFileRef> files;
  for (const IdxFile* f = table->indexes; f != nullptr; f = f->next) files.push_back({f->handle, f->fileName});
  return files;
}

void idxReloadFiles(DbfTable* table, bool reopen) {
  DbfTableUse all{};
  all.table = table;
  for (IdxFile* f = table->indexes; f != nullptr; f = f->next) {
    // A tag a failed change made read-only is whole again with the files put back: later
    // changes keep it in step.
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      IdxTag& tag = f->tags[t];
      if (tag.tagFlags & kTagBroken) tag.tagFlags &= static_cast<uint8_t>(~(kTagBroken | kTagReadOnly));
    }
    if (reopen) {
      utlCatch([&] { idxReopenFile(&all, f); });
      continue;
    }
    for (uint16_t t = 0; t < f->tagCount; ++t) {
      IdxTag& tag = f->tags[t];
      utlCatch([&] {
        if (idxKind(f) == idx::Kind::kMdx) {
          f->nextFreePage = dbf::readLe32(readHeader(f, 0, idx::kMdxHeaderRead), 32);
        }
        rereadTagHeader(f, tag);
      });
      idxForgetPages(tag);
    }
  }
  utlClearPendingError();
}
