// Searching for a key and walking keys in order on the controlling tag of a use (see
// idx_file.h).
//
// NDX and MDX: an inner page's position is the child slot the path went through (count for its
// last child); a leaf's position is the current entry. NTX: every item carries a record; an inner
// page's position is the item whose left subtree the path is in, returned when the walk climbs
// back to it.
#include "zbdbf01/index/idx_search.h"

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

using idx::EntryPage;
using idx::Kind;
using idx::NtxPage;

namespace {

int compareAt(DbfTableUse* use, std::span<const uint8_t> entryKey, std::span<const uint8_t> key) {
  return idx::compareKeys(idxKeyOrder(use->index, idxControllingTag(use)), entryKey, key);
}

// A child page number of an inner page; 0 there is a damaged file.
uint32_t childPage(DbfTableUse* use, uint32_t child) {
  if (child == 0) idxRaiseInvalid(use->index);
  return child;
}

uint32_t ntxPageNumber(DbfTableUse* use, uint32_t offset) {
  if (offset % idx::kNtxPageSize != 0) idxRaiseInvalid(use->index);
  return offset / idx::kBlockSize;
}

// A record number of a leaf entry; 0 there is a damaged file.
int32_t leafRecord(DbfTableUse* use, uint32_t record) {
  if (record == 0 || record > 0x7FFFFFFF) idxRaiseInvalid(use->index);
  return static_cast<int32_t>(record);
}

// From the top page down to the leftmost leaf under it, each page at position 0.
void descendLeftmost(DbfTableUse* use) {
  for (;;) {
    EntryPage page = idxEntryPage(use, use->pageStack);
    if (!page.isInner()) return;
    use->pageStack->position = 0;
    idxReadPage(use, childPage(use, page.child(0)));
  }
}

}  // namespace

bool idxStepEntry(DbfTableUse* use) {
  IdxPageBuffer* leaf = use->pageStack;
  if (leaf->position + 1 < static_cast<int32_t>(idxEntryPage(use, leaf).count())) {
    ++leaf->position;
    return true;
  }
  // The nearest ancestor that has a child after the one the path went through.
  for (;;) {
    IdxPageBuffer* up = leaf->next;
    while (up != nullptr && up->position >= static_cast<int32_t>(idxEntryPage(use, up).count())) up = up->next;
    if (up == nullptr) {
      leaf->position = static_cast<int16_t>(idxEntryPage(use, leaf).count());
      return false;
    }
    idxReleasePages(use, up);
    ++up->position;
    idxReadPage(use, childPage(use, idxEntryPage(use, up).child(static_cast<uint32_t>(up->position))));
    descendLeftmost(use);
    leaf = use->pageStack;
    leaf->position = 0;
    if (idxEntryPage(use, leaf).count() > 0) return true;
  }
}

bool idxStepBack(DbfTableUse* use) {
  IdxPageBuffer* leaf = use->pageStack;
  if (leaf->position > 0) {
    --leaf->position;
    return true;
  }
  for (;;) {
    IdxPageBuffer* up = leaf->next;
    while (up != nullptr && up->position == 0) up = up->next;
    if (up == nullptr) return false;
    idxReleasePages(use, up);
    --up->position;
    // Down the last children to the rightmost leaf under the entry before.
    for (uint32_t child = idxEntryPage(use, up).child(static_cast<uint32_t>(up->position));;) {
      IdxPageBuffer* b = idxReadPage(use, childPage(use, child));
      EntryPage page = idxEntryPage(use, b);
      if (!page.isInner()) break;
      b->position = static_cast<int16_t>(page.count());
      child = page.child(page.count());
    }
    leaf = use->pageStack;
    const uint32_t n = idxEntryPage(use, leaf).count();
    leaf->position = static_cast<int16_t>(n > 0 ? n - 1 : 0);
    if (n > 0) return true;
  }
}

namespace {

// NDX, MDX: down from the root to the leaf where key belongs; the leaf's position is the first
// entry not below key (with upper, the first entry above it), its count when there is none.
void descendTo(DbfTableUse* use, std::span<const uint8_t> key, bool upper) {
  idxReadPage(use, idxControllingTag(use).root);
  const int stop = upper ? 0 : -1;
  for (;;) {
    IdxPageBuffer* b = use->pageStack;
    EntryPage page = idxEntryPage(use, b);
    const uint32_t n = page.count();
    uint32_t i = 0;
    while (i < n && compareAt(use, page.key(i), key) <= stop) ++i;
    b->position = static_cast<int16_t>(i);
    if (!page.isInner()) return;
    // A page without keys below the root holds only its last child.
    idxReadPage(use, childPage(use, page.child(i)));
  }
}

int32_t recordHere(DbfTableUse* use) {
  IdxPageBuffer* leaf = use->pageStack;
  return leafRecord(use, idxEntryPage(use, leaf).record(static_cast<uint32_t>(leaf->position)));
}

// The first entry not below key.
int32_t seekFirst(DbfTableUse* use, std::span<const uint8_t> key) {
  descendTo(use, key, false);
  IdxPageBuffer* leaf = use->pageStack;
  if (idxEntryPage(use, leaf).count() == 0) return 0;
  const bool here = leaf->position < static_cast<int32_t>(idxEntryPage(use, leaf).count()) || idxStepEntry(use);
  return here ? recordHere(use) : 0;
}

// The entry of record current among the equal keys, or where it belongs: equal keys stand in
// record order (descending in a descending tag). The search starts past the equal keys and comes
// back, so that a new record, the highest, needs no walk through its equals.
int32_t seekOwnEntry(DbfTableUse* use, std::span<const uint8_t> key, int32_t current) {
  const bool descending = (idxControllingTag(use).tagFlags & kTagDescending) != 0;
  descendTo(use, key, true);
  for (;;) {
    if (!idxStepBack(use)) {
      IdxPageBuffer* leaf = use->pageStack;
      if (idxEntryPage(use, leaf).count() == 0) return 0;
      return compareAt(use, idxEntryPage(use, leaf).key(0), key) == 0 ? recordHere(use) : 0;
    }
    IdxPageBuffer* leaf = use->pageStack;
    EntryPage page = idxEntryPage(use, leaf);
    const auto p = static_cast<uint32_t>(leaf->position);
    if (compareAt(use, page.key(p), key) == 0) {
      const auto record = static_cast<int32_t>(page.record(p));
      if (descending ? record < current : record > current) continue;
      if (record == current) return current;
    }
    if (!idxStepEntry(use)) return 0;
    leaf = use->pageStack;
    return compareAt(use, idxEntryPage(use, leaf).key(static_cast<uint32_t>(leaf->position)), key) == 0 ? recordHere(use) : 0;
  }
}

int32_t seekEntries(DbfTableUse* use, std::span<const uint8_t> key, int32_t current) {
  const IdxTag& tag = idxControllingTag(use);
  if (tag.root == 0) return 0;
  if (current > 0 && !(tag.tagFlags & kTagUnique)) return seekOwnEntry(use, key, current);
  return seekFirst(use, key);
}

// The successor of a position that ran off the end of an NTX leaf: the nearest ancestor's item.
int32_t ntxClimb(DbfTableUse* use) {
  for (;;) {
    IdxPageBuffer* b = use->pageStack;
    if (b->position < static_cast<int32_t>(idxNtxPage(use, b).count())) {
      return leafRecord(use, idxNtxPage(use, b).record(static_cast<uint32_t>(b->position)));
    }
    if (b->next == nullptr) {
      idxReleasePages(use, nullptr);
      return 0;
    }
    idxReleasePages(use, b->next);
  }
}

int32_t seekNtx(DbfTableUse* use, std::span<const uint8_t> key) {
  const IdxTag& tag = idxControllingTag(use);
  if (tag.root == 0) return 0;
  IdxPageBuffer* remembered = nullptr;
  idxReadPage(use, ntxPageNumber(use, tag.root));
  for (;;) {
    IdxPageBuffer* b = use->pageStack;
    NtxPage page = idxNtxPage(use, b);
    uint32_t i = 0;
    int c = 1;
    while (i < page.count() && (c = compareAt(use, page.key(i), key)) < 0) ++i;
    b->position = static_cast<int16_t>(i);
    if (i < page.count() && c == 0) {
      if (tag.tagFlags & kTagUnique) return leafRecord(use, page.record(i));
      remembered = b;
    }
    const uint32_t child = page.child(i);
    if (child == 0) break;
    idxReadPage(use, ntxPageNumber(use, child));
  }
  IdxPageBuffer* leaf = use->pageStack;
  if (remembered != nullptr && remembered != leaf) {
    NtxPage page = idxNtxPage(use, leaf);
    const auto p = static_cast<uint32_t>(leaf->position);
    if (p >= page.count() || compareAt(use, page.key(p), key) != 0) idxReleasePages(use, remembered);
  }
  return ntxClimb(use);
}

int32_t nextNtx(DbfTableUse* use) {
  const IdxTag& tag = idxControllingTag(use);
  IdxPageBuffer* b = use->pageStack;
  if (b == nullptr) {
    if (tag.root == 0) return 0;
    b = idxReadPage(use, ntxPageNumber(use, tag.root));
    b->position = -1;
  }
  ++b->position;
  // Into the subtree left of the item at the new position, down to its leftmost leaf.
  for (uint32_t child = idxNtxPage(use, b).child(static_cast<uint32_t>(b->position)); child != 0;) {
    b = idxReadPage(use, ntxPageNumber(use, child));
    child = idxNtxPage(use, b).child(0);
  }
  return ntxClimb(use);
}

int32_t nextEntries(DbfTableUse* use) {
  const IdxTag& tag = idxControllingTag(use);
  if (use->pageStack == nullptr) {
    if (tag.root == 0) return 0;
    idxReadPage(use, tag.root);
    descendLeftmost(use);
    if (idxEntryPage(use, use->pageStack).count() > 0 || idxStepEntry(use)) {
      return leafRecord(use, idxEntryPage(use, use->pageStack).record(0));
    }
  } else if (idxStepEntry(use)) {
    IdxPageBuffer* leaf = use->pageStack;
    return leafRecord(use, idxEntryPage(use, leaf).record(static_cast<uint32_t>(leaf->position)));
  }
  idxReleasePages(use, nullptr);
  return 0;
}

}  // namespace

int32_t idxSeekRecord(DbfTableUse* use, std::span<const uint8_t> key, int32_t current) {
  idxReleasePages(use, nullptr);
  if (idxKind(use->index) == Kind::kNtx) return seekNtx(use, key);
  return seekEntries(use, key, current);
}

int32_t idxSeek(DbfTableUse* use, std::span<const uint8_t> key) {
  return idxSeekRecord(use, key, use->currentRecord > 0 ? use->currentRecord : 0);
}

int32_t idxNextKey(DbfTableUse* use) {
  if (idxKind(use->index) == Kind::kNtx) return nextNtx(use);
  return nextEntries(use);
}

std::span<const uint8_t> idxCurrentKey(DbfTableUse* use) {
  IdxPageBuffer* b = use->pageStack;
  const auto p = static_cast<uint32_t>(b->position);
  if (idxKind(use->index) == Kind::kNtx) return idxNtxPage(use, b).key(p);
  return idxEntryPage(use, b).key(p);
}

int16_t idxCompareKey(DbfTableUse* use, std::span<const uint8_t> key) {
  IdxPageBuffer* b = use->pageStack;
  if (b == nullptr) return 0;
  const uint32_t count = idxKind(use->index) == Kind::kNtx ? idxNtxPage(use, b).count() : idxEntryPage(use, b).count();
  if (count == 0 || b->position < 0 || static_cast<uint32_t>(b->position) >= count) return 0;
  return static_cast<int16_t>(compareAt(use, idxCurrentKey(use), key));
}
