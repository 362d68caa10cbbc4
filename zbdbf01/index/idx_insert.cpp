// Inserting a key into an NDX or MDX tag, splitting full pages on the way up. A leaf holds keys
// per page entries; an inner page one key less, its last child taking a whole entry's place, as
// other programs read these pages.
//
// A split of a page of n entries at insert position p keeps h = (n + 1 for an inner page + 1
// when 2p > n) / 2 entries (an inner page: h - 1 keys and entry h - 1 as its last child) in the
// lower half, which becomes a new page, and the rest in the upper half, which keeps the page's
// number; the parent receives the new page in front of the entry for the old one. A split root
// gets a new root above it. MDX page links: a leaf's link is the leaf before it; an inner page's
// link is its last child.
#include <algorithm>
#include <cstring>
#include <vector>

#include "zbdbf01/index/idx_maintain.h"
#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/index/idx_search.h"
#include "zbdbf01/index/idx_writes.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

using idx::EntryPage;

namespace {

struct Item {
  uint32_t child;
  uint32_t record;
  std::vector<uint8_t> key;
};

struct Insertion {
  DbfTableUse* use;
  IdxFile* file;
  IdxTag& tag;
  IdxPageWrites writes;

  EntryPage page(IdxPageBuffer* b) const { return idxEntryPage(use, b); }
  bool mdx() const { return idxKind(file) == idx::Kind::kMdx; }
  uint16_t blocksPerPage() const { return static_cast<uint16_t>(file->pageSize / idx::kBlockSize); }
};

// Puts the item at position q, moving the entries from there (and the trailing child) right.
void placeItem(Insertion& in, IdxPageBuffer* b, uint32_t q, const Item& item, bool inner) {
  EntryPage page = in.page(b);
  page.shift(q, +1, inner || in.mdx());
  page.setEntry(q, item.child, item.record, item.key);
  page.setCount(page.count() + 1);
  if (in.mdx() && inner) page.setLink(page.child(page.count()));
}

struct Halves {
  IdxPageBuffer* target;  // on the stack, where the item goes
  IdxPageBuffer* other;   // the half not on the stack
  IdxPageBuffer* lower;   // the new page, one of the two
  std::vector<uint8_t> separator;  // an inner lower half's highest key (its last-child slot's)
};

// Splits the full page on top of the stack into a lower half (page newPage) and an upper half
// (the old number); the half the item goes into stays on the stack at the item's position.
Halves split(Insertion& in, bool inner, uint32_t newPage) {
  IdxPageBuffer* lower = in.use->pageStack;
  EntryPage lowerPage = in.page(lower);
  const uint32_t n = lowerPage.count();
  const auto p = static_cast<uint32_t>(lower->position);
  const uint32_t h = (n + (inner ? 1 : 0) + (2 * p > n ? 1 : 0)) / 2;
  IdxPageBuffer* upper = idxNewBuffer(in.use);
  EntryPage upperPage = in.page(upper);
  const size_t trailer = (inner || in.mdx()) ? lowerPage.valueWidth() : 0;
  const std::span<uint8_t> moved = lowerPage.entryBytes(h, n);
  std::memcpy(upper->bytes + upperPage.entryOffset(0), moved.data(), moved.size() + trailer);
  upperPage.setCount(n - h);
  const uint32_t lowerCount = inner ? h - 1 : h;
  lowerPage.setCount(lowerCount);
  upper->page = lower->page;
  lower->page = newPage;
  if (in.mdx()) {
    if (inner) {
      lowerPage.setLink(lowerPage.child(lowerCount));
    } else {
      lowerPage.setChild(lowerCount, 0);  // a leaf's value after its last entry is 0
      upperPage.setLink(newPage);
    }
  }
  // Taken now: an item placed in front of the last-child slot moves only its child.
  std::vector<uint8_t> separator;
  if (inner) separator.assign(lowerPage.key(lowerCount).begin(), lowerPage.key(lowerCount).end());
  if (p < h) return {lower, upper, lower, std::move(separator)};
  upper->next = lower->next;
  upper->position = static_cast<int16_t>(p - h);
  in.use->pageStack = upper;
  return {upper, lower, lower, std::move(separator)};
}

// A new root above the old one: no keys, the old root as its last child.
void growRoot(Insertion& in, uint32_t oldRoot) {
  IdxPageBuffer* root = idxNewBuffer(in.use);
  EntryPage page = in.page(root);
  page.setCount(0);
  page.setChild(0, oldRoot);
  if (in.mdx()) page.setLink(oldRoot);
  root->page = idxAllocatePage(in.file);
  root->position = 0;
  root->next = nullptr;
  in.use->pageStack = root;
  in.tag.root = root->page;
}

// The highest key of a lower leaf: its last key.
std::vector<uint8_t> lastKey(Insertion& in, IdxPageBuffer* lower) {
  const EntryPage page = in.page(lower);
  const std::span<const uint8_t> key = page.key(page.count() - 1);
  return {key.begin(), key.end()};
}

void insertFromTop(Insertion& in, Item item) {
  for (uint16_t level = 0;; ++level) {
    const bool inner = level > 0;
    IdxPageBuffer* b = in.use->pageStack;
    const uint32_t oldNumber = b->page;
    Halves halves{b, nullptr, nullptr, {}};
    if (in.page(b).count() >= idxPageCapacity(in.tag, inner)) {
      in.use->table->flags |= kTableIndexWritten;
      halves = split(in, inner, idxAllocatePage(in.file));
      b = halves.target;
    }
    const auto q = static_cast<uint32_t>(b->position);
    placeItem(in, b, q, item, inner);
    in.writes.add(b->page, level, b->span());
    if (!inner && q + 1 == in.page(b).count() && b->page == oldNumber) idxSetPathKey(in.use, item.key, 0, in.writes);
    if (halves.other == nullptr) return;
    in.writes.add(halves.other->page, level, halves.other->span());
    item = {halves.lower->page, 0, inner ? std::move(halves.separator) : lastKey(in, halves.lower)};
    idxFreeBuffer(in.use, halves.other);
    if (b->next == nullptr) {
      idxReleasePages(in.use, nullptr);
      growRoot(in, oldNumber);
    } else {
      idxReleasePages(in.use, b->next);
    }
  }
}

}  // namespace

namespace {

// An empty tree gets a leaf for a root.
void startRoot(DbfTableUse* use, IdxTag& tag) {
  IdxPageBuffer* leaf = idxNewBuffer(use);
  leaf->page = idxAllocatePage(use->index);
  use->pageStack = leaf;
  tag.root = leaf->page;
}

}  // namespace

void idxInsertEntry(DbfTableUse* use, std::span<const uint8_t> key, uint32_t record) {
  IdxFile* file = use->index;
  IdxTag& tag = idxControllingTag(use);
  const uint32_t firstNew = file->nextFreePage;
  const uint32_t oldRoot = tag.root;
  if (tag.root == 0) {
    idxReleasePages(use, nullptr);
    startRoot(use, tag);
  } else {
    const int32_t found = idxSeekRecord(use, key, static_cast<int32_t>(record));
    if ((tag.tagFlags & kTagUnique) && found != 0 && idxCompareKey(use, key) == 0) {
      idxReleasePages(use, nullptr);
      return;
    }
  }
  Insertion in{use, file, tag, {}};
  insertFromTop(in, {0, record, std::vector<uint8_t>(key.begin(), key.begin() + tag.keyLength)});
  idxReleasePages(use, nullptr);
  const bool grew = file->nextFreePage != firstNew || tag.root != oldRoot;
  if (in.mdx()) tag.blocksTaken += file->nextFreePage - firstNew;
  in.writes.flush(file, firstNew, IdxPageWrites::Order::kInsert, tag.headerOffset, [&] {
    if (grew) idxWriteTreeHeaders(use);
  });
  idxPagesWritten(use, in.writes);
}
