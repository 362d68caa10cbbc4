// Bulk loading a tag (see idx_build.h). Page numbers are handed out when a page is written, so a
// build writes its pages in file order and leaves no holes.
#include "zbdbf01/index/idx_build.h"

#include <algorithm>
#include <cstring>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_maintain.h"
#include "zbdbf01/index/idx_page.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"

using idx::EntryPage;

// Turns a sorted stream of keys into a finished tree without going back to a page. add fills the
// open leaf; a full leaf is written and passed to addChild, which collects written pages on the
// level above and repeats this upwards, with lastKey as the separator. finish then closes the
// levels from the leaf up, and the page the top level answers becomes the root. The tag reference
// and firstPage_ are taken here, so the tag must be the controlling one by now, and no one else
// may take pages from the file until finish.
IdxTreeBuilder::IdxTreeBuilder(DbfTableUse* use)
    : use_(use), file_(use->index), tag_(idxControllingTag(use)), firstPage_(file_->nextFreePage) {
  levels_.resize(1);
}

// The page number is taken before the bytes are queued, and pendingFirst_ is set by the first page
// of a batch. One write per batch works because the numbers follow each other. With pages of 512
// bytes the batch goes out at 117 pages: 59904 + 512 would pass 60000.
void IdxTreeBuilder::writePage(Level& level) {
  level.page = idxAllocatePage(file_);
  if (pending_.empty()) pendingFirst_ = level.page;
  pending_.insert(pending_.end(), level.bytes.begin(), level.bytes.begin() + file_->pageSize);
  if (pending_.size() + file_->pageSize > 60000) flushPages();
}

void IdxTreeBuilder::flushPages() {
  if (!pending_.empty()) dbf::writeAt(file_->handle, pendingFirst_ * idx::kBlockSize, pending_);
  pending_.clear();
}

void IdxTreeBuilder::add(std::span<const uint8_t> key, uint32_t record) {
  if (tag_.tagFlags & kTagUnique) {
    // The first record of a run of equal keys stays and the later ones are dropped. Just keyLength
    // bytes count, so the caller's span must hold at least that many.
    if (havePrevious_ && std::equal(previousKey_.begin(), previousKey_.end(), key.begin())) return;
    previousKey_.assign(key.begin(), key.begin() + tag_.keyLength);
    havePrevious_ = true;
  }
  addLeaf(key, record);
}

void IdxTreeBuilder::addLeaf(std::span<const uint8_t> key, uint32_t record) {
  const idx::Kind kind = idxKind(file_);
  Level& leaf = levels_[0];
  if (leaf.bytes.empty()) leaf.bytes.assign(file_->pageSize + 16, 0);
  EntryPage page(kind, std::span(leaf.bytes.data(), file_->pageSize), tag_.entrySize, tag_.keyLength);
  uint32_t n = page.count();
  // A full leaf waits here until one more key arrives, so finish finds a last leaf that holds
  // keys. The link has to be set before writePage, which copies the bytes.
  if (n == tag_.maxKeys) {
    if (kind == idx::Kind::kMdx) page.setLink(lastLeaf_);
    writePage(leaf);
    lastLeaf_ = leaf.page;
    leaf.lastKey.assign(page.key(n - 1).begin(), page.key(n - 1).end());
    // A copy, because addChild may grow levels_ and leave the leaf reference dangling. The page
    // view stays usable: moving a vector keeps its storage.
    const std::vector<uint8_t> highest = leaf.lastKey;
    std::fill(leaf.bytes.begin(), leaf.bytes.end(), 0);
    addChild(1, lastLeaf_, highest);
    n = 0;
  }
  // The leaf's highest key is its last entry's, taken when the leaf is done.
  page.setEntry(n, 0, record, key);
  page.setCount(n + 1);
}

void IdxTreeBuilder::addChild(size_t index, uint32_t child, std::span<const uint8_t> key) {
  if (levels_.size() <= index) levels_.resize(index + 1);
  const idx::Kind kind = idxKind(file_);
  if (levels_[index].bytes.empty()) levels_[index].bytes.assign(file_->pageSize + 16, 0);
  // A page with its keys and a last child is complete: it goes up as a child.
  const uint32_t keys = idxPageCapacity(tag_, true);
  // With room for 3 keys, children whose highest keys are 10, 20, 30 and 40 give entries 10, 20
  // and 30; the fifth child finds children at 4, sends this page up under key 40 and opens the
  // next one.
  if (levels_[index].children == keys + 1) {
    Level& full = levels_[index];
    EntryPage page(kind, std::span(full.bytes.data(), file_->pageSize), tag_.entrySize, tag_.keyLength);
    if (kind == idx::Kind::kMdx) page.setLink(page.child(keys));
    writePage(full);
    const uint32_t written = full.page;
    const std::vector<uint8_t> highest = full.lastKey;
    std::fill(full.bytes.begin(), full.bytes.end(), 0);
    full.children = 0;
    addChild(index + 1, written, highest);
  }
  // Fetched anew, since the recursive call may have moved the levels.
  Level& level = levels_[index];
  EntryPage page(kind, std::span(level.bytes.data(), file_->pageSize), tag_.entrySize, tag_.keyLength);
  const uint32_t k = level.children;
  // The child placed before becomes an entry, keyed by its highest key.
  if (k > 0) page.setKey(k - 1, level.lastKey);
  page.setChild(k, child);
  // The count is of keys, one less than the children, so a first child leaves it at 0.
  page.setCount(k);
  level.children = k + 1;
  level.lastKey.assign(key.begin(), key.begin() + tag_.keyLength);
}

// Writes the open page of a level at the end and answers it, or the single child it would hold;
// 0 for a level without children.
uint32_t IdxTreeBuilder::closeLevel(size_t index) {
  Level& level = levels_[index];
  const idx::Kind kind = idxKind(file_);
  if (index > 0 && level.children == 0) return 0;
  if (index > 0 && level.children == 1) {
    return EntryPage(kind, std::span(level.bytes.data(), file_->pageSize), tag_.entrySize, tag_.keyLength).child(0);
  }
  // Reached when no key was added: the zeroed leaf still gets written and becomes the root.
  if (level.bytes.empty()) level.bytes.assign(file_->pageSize + 16, 0);
  EntryPage page(kind, std::span(level.bytes.data(), file_->pageSize), tag_.entrySize, tag_.keyLength);
  if (kind == idx::Kind::kMdx) page.setLink(index == 0 ? lastLeaf_ : page.child(page.count()));
  writePage(level);
  if (index == 0) lastLeaf_ = level.page;
  return level.page;
}

void IdxTreeBuilder::finish() {
  if (!levels_[0].bytes.empty()) {
    const EntryPage leaf(idxKind(file_), std::span(levels_[0].bytes.data(), file_->pageSize), tag_.entrySize, tag_.keyLength);
    if (leaf.count() > 0) levels_[0].lastKey.assign(leaf.key(leaf.count() - 1).begin(), leaf.key(leaf.count() - 1).end());
  }
  uint32_t root = 0;
  // The size is read again on each pass, because addChild may open a level above. Five keys at two
  // per leaf: two leaves are already written, the third is closed here as the last child, and
  // level 1 ends with two keys and becomes the root.
  for (size_t index = 0; index < levels_.size(); ++index) {
    const uint32_t page = closeLevel(index);
    if (page == 0) continue;
    if (index + 1 == levels_.size()) {
      root = page;
    } else {
      const std::vector<uint8_t> highest = levels_[index].lastKey;
      addChild(index + 1, page, highest);
    }
  }
  flushPages();
  tag_.root = root;
  // Counted in blocks, as page numbers are; idxCheckTag compares it with the pages it reaches.
  if (idxKind(file_) == idx::Kind::kMdx) tag_.blocksTaken = file_->nextFreePage - firstPage_;
  idxWriteTreeHeaders(use_);
}

void idxLoadTag(DbfTableUse* use, IdxFile* file, uint16_t tagNumber, size_t sortBudget) {
  idxWithControlling(use, file, tagNumber, [&] {
    IdxTag& tag = file->tags[tagNumber];
    IdxKeySorter sorter(idxKeyOrder(file, tag), sortBudget);
    const uint32_t count = dbfFileCount(use);
    uint8_t key[kIdxKeyBufferSize] = {};
    for (uint32_t r = 1; r <= count; ++r) {
      // idxRecordKey works on the use's current record, so the read comes first.
      dbfReadRecord(use, static_cast<int32_t>(r));
      idxRecordKey(use, key);
      sorter.add(std::span(key, tag.keyLength), r);
    }
    IdxTreeBuilder builder(use);
    sorter.finish([&](std::span<const uint8_t> k, uint32_t record) { builder.add(k, record); });
    builder.finish();
  });
}
