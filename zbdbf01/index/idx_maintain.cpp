// Services of index maintenance shared by insertion and deletion (see idx_maintain.h).
#include "zbdbf01/index/idx_maintain.h"

#include <cstring>
#include <string>

#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_strings.h"
#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/index/idx_writes.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_system.h"

using idx::EntryPage;
using idx::Kind;

namespace {

// The largest page number each kind can store: 16 bits in a dBASE II NDX, else 2^25 blocks.
uint32_t pageLimit(const IdxFile* f) { return idxKind(f) == Kind::kNdx2 ? 0xFFFFu : 0x2000000u; }

}  // namespace

// The members copy the use's present file and tag before the body replaces them; reading them
// afterwards would save the new pair.
IdxControllingSwap::IdxControllingSwap(DbfTableUse* u, IdxFile* file, uint16_t tag)
    : use(u), oldFile(u->index), oldTag(u->indexTag) {
  idxSetControlling(use, file, tag);
}

IdxControllingSwap::~IdxControllingSwap() { idxSetControlling(use, oldFile, oldTag); }

// Starts at the parent of the top page and climbs until an ancestor was entered through an entry
// with a key. A position equal to the key count is the last child, which has none. With the top at
// level 0, a parent at position 3 of 3 is passed over and a grandparent at position 1 of 2 takes
// the key, written as level 2. On the rightmost path nothing changes.
void idxSetPathKey(DbfTableUse* use, std::span<const uint8_t> key, uint16_t topLevel, IdxPageWrites& writes) {
  uint16_t level = topLevel;
  for (IdxPageBuffer* b = use->pageStack->next; b != nullptr; b = b->next) {
    ++level;
    EntryPage page = idxEntryPage(use, b);
    if (b->position < static_cast<int32_t>(page.count())) {
      page.setKey(static_cast<uint32_t>(b->position), key);
      writes.add(b->page, level, b->span());
      return;
    }
  }
}

void idxFollowRight(DbfTableUse* use, uint32_t slot, uint32_t link, IdxPageWrites& writes) {
  IdxPageBuffer* top = use->pageStack;
  // A slot equal to the count is still valid, being the last child; beyond it there is no child to
  // descend to.
  if (idxKind(use->index) != Kind::kMdx || slot > idxEntryPage(use, top).count()) return;
  uint32_t child = idxEntryPage(use, top).child(slot);
  for (;;) {
    IdxPageBuffer* b = idxReadPage(use, child);
    EntryPage page = idxEntryPage(use, b);
    if (!page.isInner()) {
      page.setLink(link);
      writes.add(b->page, 0, b->span());
      break;
    }
    child = page.child(0);
  }
  // Gives back the pages read on the way down, so the caller finds its own page on top again.
  idxReleasePages(use, top);
}

// Advances the counter in memory only; idxWriteTreeHeaders puts it on disk. Page numbers count
// blocks, so a two-block page at 10 moves the counter to 12. Zero is refused, as the header lies
// there.
uint32_t idxAllocatePage(IdxFile* file) {
  const uint32_t page = file->nextFreePage;
  const uint32_t next = page + file->pageSize / idx::kBlockSize;
  if (next > pageLimit(file) || page == 0) utlRaiseError(kUtlMsgDiskFull, file->fileName);
  file->nextFreePage = next;
  return page;
}

void idxWriteTreeHeaders(DbfTableUse* use) {
  const IdxFile* f = use->index;
  const IdxTag& tag = idxControllingTag(use);
  uint8_t b[8];
  switch (idxKind(f)) {
    case Kind::kNdx2:
      dbf::writeLe16(b, 0, static_cast<uint16_t>(tag.root));
      dbf::writeLe16(b, 2, static_cast<uint16_t>(f->nextFreePage));
      // Root and next free page lie side by side from byte 2, where readTagHeader in the lock code
      // reads them back.
      dbf::writeAt(f->handle, 2, std::span(b, 4));
      break;
    case Kind::kNdx3:
      dbf::writeLe32(b, 0, tag.root);
      dbf::writeLe32(b, 4, f->nextFreePage);
      dbf::writeAt(f->handle, 0, b);
      break;
    case Kind::kMdx:
      dbf::writeLe32(b, 0, f->nextFreePage);
      // The file's free page goes out before the tag's root: if the second write fails, blocks are
      // left unused rather than handed out twice.
      dbf::writeAt(f->handle, 32, std::span(b, 4));
      dbf::writeLe32(b, 0, tag.root);
      dbf::writeLe32(b, 4, tag.blocksTaken);
      dbf::writeAt(f->handle, tag.headerOffset, b);
      break;
    case Kind::kNtx:
      utlRaise(kMsgIdxClipperReadOnly);
  }
}

void idxPagesWritten(DbfTableUse* use, const IdxPageWrites& writes) {
  IdxTag& tag = idxControllingTag(use);
  ++tag.generation;
  for (IdxPageBuffer* b = tag.freePages; b != nullptr; b = b->next) {
    const std::span<const uint8_t> image = writes.imageOf(b->page);
    // An empty image means the change did not write this page. A differing buffer gets page number
    // 0 and so no longer stands for it.
    if (!image.empty() && std::memcmp(image.data(), b->bytes, image.size()) != 0) b->page = 0;
    // Only buffers on the free list move to the new generation; those on a stack keep the old
    // number and are thereby known as stale.
    b->generation = tag.generation;
  }
}

namespace {

// Runs one change of a tag; a failure makes the tag read-only here, drops its cached pages and
// raises 1214 with the tag's name and the cause.
template <class Work>
void maintain(DbfTableUse* use, IdxFile* file, uint16_t tagNumber, Work&& work) {
  IdxTag& tag = file->tags[tagNumber];
  if (tag.tagFlags & kTagReadOnly) return;
  if (!utlCatch([&] { idxWithControlling(use, file, tagNumber, [&] { work(tag); }); })) return;
  const uint16_t id = utlPendingErrorId();
  const char* detail = utlPendingErrorText();
  // The cause is copied into a string of its own before further calls can replace the pending
  // error.
  const std::string text = std::string(tag.tagName) + ".\r\n\r\n" + idxMessageText(id, detail);
  // The broken mark lets idxReloadFiles lift read-only from tags that failed here, and leave it on
  // tags that are read-only for another reason.
  tag.tagFlags |= kTagReadOnly | kTagBroken;
  idxForgetPages(tag);
  utlRaiseError(kMsgIdxProcessing, text.c_str());
}

}  // namespace

void idxInsertKey(DbfTableUse* use, IdxFile* file, uint16_t tagNumber) {
  maintain(use, file, tagNumber, [&](IdxTag&) {
    // Zeroed because the whole buffer is passed on, including the bytes after a shorter key.
    uint8_t key[kIdxKeyBufferSize] = {};
    idxRecordKey(use, key);
    idxInsertEntry(use, std::span(key, sizeof key), static_cast<uint32_t>(use->currentRecord));
  });
}

void idxDeleteKey(DbfTableUse* use, IdxFile* file, uint16_t tagNumber) {
  maintain(use, file, tagNumber, [&](IdxTag&) {
    uint8_t key[kIdxKeyBufferSize] = {};
    // Built from the current record, which must therefore still hold the values the entry was
    // stored under.
    idxRecordKey(use, key);
    idxDeleteEntry(use, std::span(key, sizeof key), static_cast<uint32_t>(use->currentRecord));
  });
}
