// The page cache of index searches: page buffers, the use's page stack and the tags' free lists
// (see idx_file.h). A page is checked once, when it is read: its count against the tag's keys
// per page and, for NTX, every item offset; so the accessors never look outside the page.
#include <cstring>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Slack behind the page bytes: an inner page's trailing child is read one slot past the entries.
constexpr uint16_t kSlack = 16;

uint16_t depthOf(const IdxPageBuffer* b) {
  uint16_t depth = 0;
  for (; b != nullptr; b = b->next) ++depth;
  return depth;
}

// The first page a tree may use: past the header (NDX page 0, NTX bytes 0-1023) or the MDX
// header and tag table (blocks 0-3).
uint32_t firstPage(const IdxFile* f) {
  switch (idxKind(f)) {
    case idx::Kind::kMdx: return idx::kMdxFirstTagBlock;
    case idx::Kind::kNtx: return idx::kNtxPageSize / idx::kBlockSize;
    default: return 1;
  }
}

void checkPage(const IdxFile* f, const IdxTag& tag, IdxPageBuffer* b) {
  if (idxKind(f) == idx::Kind::kNtx) {
    if (!idx::NtxPage(b->span(), tag.entrySize, tag.keyLength).valid(tag.maxKeys)) idxRaiseInvalid(f);
    return;
  }
  const idx::EntryPage page(idxKind(f), b->span(), tag.entrySize, tag.keyLength);
  if (page.count() > tag.maxKeys) idxRaiseInvalid(f);
}

}  // namespace

IdxTag& idxControllingTag(DbfTableUse* use) { return use->index->tags[use->indexTag]; }

idx::EntryPage idxEntryPage(DbfTableUse* use, IdxPageBuffer* buffer) {
  const IdxTag& tag = idxControllingTag(use);
  return idx::EntryPage(idxKind(use->index), buffer->span(), tag.entrySize, tag.keyLength);
}

idx::NtxPage idxNtxPage(DbfTableUse* use, IdxPageBuffer* buffer) {
  const IdxTag& tag = idxControllingTag(use);
  return idx::NtxPage(buffer->span(), tag.entrySize, tag.keyLength);
}

void idxSetControlling(DbfTableUse* use, IdxFile* file, uint16_t tag) {
  if (use->index != nullptr) idxReleasePages(use, nullptr);
  use->index = file;
  use->indexTag = tag;
}

IdxPageBuffer* idxNewBuffer(DbfTableUse* use) {
  IdxFile* f = use->index;
  IdxTag& tag = idxControllingTag(use);
  IdxPageBuffer* b = tag.freePages;
  if (b != nullptr) {
    tag.freePages = b->next;
  } else {
    b = static_cast<IdxPageBuffer*>(MEMALLOC(use->table->pool, sizeof(IdxPageBuffer) + f->pageSize + kSlack));
    if (b == nullptr) utlRaise(kMsgIdxNoMemory);
    b->bytes = reinterpret_cast<uint8_t*>(b + 1);
    b->size = f->pageSize;
  }
  b->page = 0;
  b->next = nullptr;
  b->position = 0;
  b->generation = tag.generation;
  std::memset(b->bytes, 0, f->pageSize + kSlack);
  return b;
}

void idxFreeBuffer(DbfTableUse* use, IdxPageBuffer* buffer) {
  IdxTag& tag = idxControllingTag(use);
  // A page held across a change of the tag may be older than the file: not a cache any more.
  if (buffer->generation != tag.generation) buffer->page = 0;
  buffer->next = tag.freePages;
  tag.freePages = buffer;
}

IdxPageBuffer* idxReadPage(DbfTableUse* use, uint32_t page) {
  IdxFile* f = use->index;
  IdxTag& tag = idxControllingTag(use);
  // Pages lie past the header and within the 2 GB a file offset reaches.
  const uint32_t lastPage = (0x7FFFFFFFu - f->pageSize) / idx::kBlockSize;
  if (page < firstPage(f) || page > lastPage || depthOf(use->pageStack) >= kIdxMaxDepth) idxRaiseInvalid(f);
  // A buffer that still holds the page is taken off the free list whole.
  IdxPageBuffer* b = nullptr;
  for (IdxPageBuffer** link = &tag.freePages; *link != nullptr; link = &(*link)->next) {
    if ((*link)->page == page) {
      b = *link;
      *link = b->next;
      break;
    }
  }
  if (b == nullptr) {
    b = idxNewBuffer(use);
    const uint16_t done = dbf::readAt(f->handle, page * idx::kBlockSize, b->span());
    ++f->pageReads;
    if (done < f->pageSize) {
      idxFreeBuffer(use, b);
      utlRaise(kMsgIdxReadError);
    }
    const bool bad = utlCatch([&] { checkPage(f, tag, b); });
    if (bad) {
      idxFreeBuffer(use, b);
      utlReRaise();
    }
    b->page = page;
  }
  b->position = 0;
  b->next = use->pageStack;
  use->pageStack = b;
  return b;
}

void idxReleasePages(DbfTableUse* use, IdxPageBuffer* buffer) {
  while (use->pageStack != nullptr && use->pageStack != buffer) {
    IdxPageBuffer* b = use->pageStack;
    use->pageStack = b->next;
    idxFreeBuffer(use, b);
  }
}

void idxWritePage(const IdxFile* file, IdxPageBuffer* buffer) {
  dbf::writeAt(file->handle, buffer->page * idx::kBlockSize, std::span<const uint8_t>(buffer->bytes, file->pageSize));
}

void idxForgetPages(IdxTag& tag) {
  for (IdxPageBuffer* b = tag.freePages; b != nullptr; b = b->next) b->page = 0;
  ++tag.generation;
}
