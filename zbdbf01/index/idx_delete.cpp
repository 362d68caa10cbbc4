// Deleting a record's key from an NDX or MDX tag.
//
// A leaf that loses its last entry is dropped from its parent (never a parent in the same step);
// an inner page left without keys is bypassed: its parent's entry takes its only child. A root
// left without keys over one child gives way to that child. Dropped and bypassed pages are not
// reused (the next free page only grows); an MDX tag's count of blocks taken goes down by them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "zbdbf01/index/idx_maintain.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/index/idx_search.h"
#include "zbdbf01/index/idx_writes.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

using idx::EntryPage;

namespace {

struct Deletion {
  DbfTableUse* use;
  IdxFile* file;
  IdxTag& tag;
  IdxPageWrites writes;
  uint32_t pagesGone = 0;

  EntryPage page(IdxPageBuffer* b) const { return idxEntryPage(use, b); }
  bool mdx() const { return idxKind(file) == idx::Kind::kMdx; }
};

// Takes the entry at the top page's position out; answers whether it was the page's last child
// (an inner page) or last entry (a leaf), whose key then changes the bound above.
void removeAt(Deletion& d, bool inner, uint16_t level) {
  IdxPageBuffer* b = d.use->pageStack;
  EntryPage page = d.page(b);
  const uint32_t n = page.count();
  const auto p = static_cast<uint32_t>(b->position);
  const uint32_t c = n - 1;
  if (p <= c) {
    page.shift(p + 1, -1, inner || d.mdx());
  } else if (d.mdx()) {
    page.setLink(page.child(c));  // the entry at c is now the last-child slot
  }
  page.setCount(c);
  d.writes.add(b->page, level, b->span());
  const bool boundChanged = inner ? p > c : (p == c && c > 0);
  if (boundChanged) {
    const std::span<const uint8_t> key = page.key(p - 1);
    const std::vector<uint8_t> copy(key.begin(), key.end());
    idxSetPathKey(d.use, copy, level, d.writes);
  }
}

// An inner page left with only its last child: the parent's entry on the path takes the child.
void bypass(Deletion& d, uint16_t level) {
  IdxPageBuffer* b = d.use->pageStack;
  IdxPageBuffer* parent = b->next;
  const uint32_t only = d.page(b).child(0);
  EntryPage up = d.page(parent);
  up.setChild(static_cast<uint32_t>(parent->position), only);
  if (d.mdx() && static_cast<uint32_t>(parent->position) == up.count()) up.setLink(only);
  d.writes.add(parent->page, static_cast<uint16_t>(level + 1), parent->span());
  ++d.pagesGone;
}

// The root gives way to its only child while it has no keys.
void shrinkRoot(Deletion& d) {
  idxReleasePages(d.use, nullptr);
  for (uint16_t depth = 0; depth < kIdxMaxDepth; ++depth) {
    IdxPageBuffer* root = idxReadPage(d.use, d.tag.root);
    EntryPage page = d.page(root);
    if (page.count() > 0 || !page.isInner()) break;
    d.tag.root = page.child(0);
    idxReleasePages(d.use, nullptr);
    ++d.pagesGone;
  }
  idxReleasePages(d.use, nullptr);
}

}  // namespace

void idxDeleteEntry(DbfTableUse* use, std::span<const uint8_t> key, uint32_t record) {
  IdxFile* file = use->index;
  IdxTag& tag = idxControllingTag(use);
  const auto found = static_cast<uint32_t>(idxSeekRecord(use, key, static_cast<int32_t>(record)));
  if (found != record || idxCompareKey(use, key) != 0) {
    idxReleasePages(use, nullptr);
    // A unique tag never stored the key of a duplicate record.
    if (tag.tagFlags & kTagUnique) return;
    utlRaise(kMsgIdxKeyNotFound);
  }
  const uint32_t oldRoot = tag.root;
  Deletion d{use, file, tag, {}};
  IdxPageBuffer* leaf = use->pageStack;
  uint16_t level = 0;
  uint32_t droppedLink = 0;
  bool dropped = false;
  if (d.page(leaf).count() == 1 && leaf->next != nullptr) {
    droppedLink = d.page(leaf).link();
    idxReleasePages(use, leaf->next);
    dropped = true;
    ++d.pagesGone;
    level = 1;
  }
  removeAt(d, level > 0, level);
  IdxPageBuffer* top = use->pageStack;
  const bool emptyInner = level > 0 && d.page(top).count() == 0;
  if (emptyInner && top->next != nullptr) bypass(d, level);
  if (d.mdx() && dropped && static_cast<uint32_t>(top->position) <= d.page(top).count() && !emptyInner) {
    idxFollowRight(use, static_cast<uint32_t>(top->position), droppedLink, d.writes);
  }
  if (emptyInner && top->next == nullptr) shrinkRoot(d);
  idxReleasePages(use, nullptr);
  const bool headers = tag.root != oldRoot || (d.mdx() && d.pagesGone > 0);
  if (d.mdx()) tag.blocksTaken -= std::min(tag.blocksTaken, d.pagesGone * (file->pageSize / idx::kBlockSize));
  d.writes.flush(file, file->nextFreePage, IdxPageWrites::Order::kDelete, tag.headerOffset, [&] {
    if (headers) idxWriteTreeHeaders(use);
  });
  idxPagesWritten(use, d.writes);
}
