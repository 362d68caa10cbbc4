// Page accessors of the index B-trees (see idx_page.h for the layouts).
#include "zbdbf01/index/idx_page.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "zbdbf01/storage/dbf_bytes.h"

namespace idx {

namespace {

// Turns entry numbers into byte positions for the four kinds of index page. EntryPage takes its
// widths and offsets from a row of this table and finds entry i by multiplying, while NtxPage goes
// through the offsets stored in the page. Both work directly on the caller's buffer and hold no
// copy. EntryPage reads the count from the page each time, so the order in which callers change
// the count and move entries matters.
constexpr PageLayout kLayouts[] = {
    /* kNdx2 */ {.countWidth = 1, .entriesStart = 1, .valueWidth = 2, .childOffset = 0,
                 .recordOffset = 2, .keyOffset = 4, .sharedValue = false},
    /* kNdx3 */ {.countWidth = 4, .entriesStart = 4, .valueWidth = 4, .childOffset = 0,
                 .recordOffset = 4, .keyOffset = 8, .sharedValue = false},
    /* kMdx */ {.countWidth = 4, .entriesStart = 8, .valueWidth = 4, .childOffset = 0,
                .recordOffset = 0, .keyOffset = 4, .sharedValue = true},
    /* kNtx */ {.countWidth = 2, .entriesStart = 2, .valueWidth = 4, .childOffset = 0,
                .recordOffset = 4, .keyOffset = 8, .sharedValue = false},
};

}  // namespace

// The kind's number is the row index, so the rows must stay in the order of Kind.
const PageLayout& layoutOf(Kind kind) { return kLayouts[static_cast<size_t>(kind)]; }

// For NDX III, 18 entries of 28 bytes need 4 + 504 + 4 = 512 bytes and just fill a 512-byte page;
// a 19th would not fit. NTX counts a whole item and a 2-byte offset for the last child as well, so
// 20 keys of 18 bytes need 2 + 42 + 378 = 422.
bool pageFits(const PageLayout& layout, uint16_t maxKeys, uint16_t entrySize, uint16_t pageSize) {
  const size_t slots = size_t{maxKeys} + 1;
  if (&layout == &kLayouts[static_cast<size_t>(Kind::kNtx)]) {
    return layout.entriesStart + 2 * slots + slots * entrySize <= pageSize;
  }
  return layout.entriesStart + size_t{maxKeys} * entrySize + layout.valueWidth <= pageSize;
}

uint32_t EntryPage::readValue(size_t at) const {
  return layout_.valueWidth == 2 ? dbf::readLe16(bytes_, at) : dbf::readLe32(bytes_, at);
}

void EntryPage::writeValue(size_t at, uint32_t v) {
  if (layout_.valueWidth == 2) {
    // NDX II numbers have 16 bits, so higher bits are lost here.
    dbf::writeLe16(bytes_, at, static_cast<uint16_t>(v));
  } else {
    dbf::writeLe32(bytes_, at, v);
  }
}

uint32_t EntryPage::count() const {
  return layout_.countWidth == 1 ? bytes_[0] : dbf::readLe32(bytes_, 0);
}

void EntryPage::setCount(uint32_t n) {
  if (layout_.countWidth == 1) {
    bytes_[0] = static_cast<uint8_t>(n);
  } else {
    dbf::writeLe32(bytes_, 0, n);
  }
}

bool EntryPage::isInner() const {
  // MDX looks at the slot after the last entry, so the answer depends on the count: with 3 entries
  // of 12 bytes it reads offset 8 + 36 = 44. NDX looks at the child of entry 0, which is 0 in a
  // leaf.
  return layout_.sharedValue ? child(count()) != 0 : child(0) != 0;
}

uint32_t EntryPage::child(uint32_t i) const { return readValue(entryOffset(i) + layout_.childOffset); }
uint32_t EntryPage::record(uint32_t i) const { return readValue(entryOffset(i) + layout_.recordOffset); }

std::span<const uint8_t> EntryPage::key(uint32_t i) const {
  return bytes_.subspan(entryOffset(i) + layout_.keyOffset, keyLength_);
}
std::span<uint8_t> EntryPage::key(uint32_t i) {
  return bytes_.subspan(entryOffset(i) + layout_.keyOffset, keyLength_);
}

void EntryPage::setChild(uint32_t i, uint32_t page) { writeValue(entryOffset(i) + layout_.childOffset, page); }
void EntryPage::setRecord(uint32_t i, uint32_t record) {
  writeValue(entryOffset(i) + layout_.recordOffset, record);
}

void EntryPage::setKey(uint32_t i, std::span<const uint8_t> key) {
  // A longer key is cut to the tag's key length; a shorter one would be read past its end.
  assert(key.size() >= keyLength_);
  std::memcpy(this->key(i).data(), key.data(), keyLength_);
}

void EntryPage::setEntry(uint32_t i, uint32_t child, uint32_t record, std::span<const uint8_t> key) {
  // Clears the padding after the key too, so no old bytes stay in the entry. The key passed in
  // must not lie in this entry, as it would be zeroed before the copy.
  std::fill_n(bytes_.begin() + static_cast<ptrdiff_t>(entryOffset(i)), entrySize_, 0);
  if (layout_.sharedValue) {
    writeValue(entryOffset(i), child != 0 ? child : record);
  } else {
    setChild(i, child);
    setRecord(i, record);
  }
  setKey(i, key);
}

// Meant for MDX pages: in NDX III, offset 4 is already the child of entry 0.
uint32_t EntryPage::link() const { return dbf::readLe32(bytes_, 4); }
void EntryPage::setLink(uint32_t page) { dbf::writeLe32(bytes_, 4, page); }

std::span<uint8_t> EntryPage::entryBytes(uint32_t from, uint32_t to) {
  return bytes_.subspan(entryOffset(from), size_t{entrySize_} * (to - from));
}

// Uses the count still in the page, so callers must shift before they change it. With 5 entries of
// 12 bytes, from 2 and delta 1, 36 bytes move one entry right, plus 4 with the trailer. When from
// equals the count, just the trailer can move. A left shift overwrites entry from - 1, so from
// must be at least 1.
void EntryPage::shift(uint32_t from, int delta, bool withTrailer) {
  const uint32_t n = count();
  if (from > n) return;
  size_t length = size_t{entrySize_} * (n - from);
  if (withTrailer) length += layout_.valueWidth;
  const size_t source = entryOffset(from);
  const size_t target = delta > 0 ? source + entrySize_ : source - entrySize_;
  assert(std::max(source, target) + length <= bytes_.size());
  std::memmove(bytes_.data() + target, bytes_.data() + source, length);
}

bool NtxPage::valid(uint16_t maxItems) const {
  const uint16_t n = count();
  // Checked first because the count decides how far the offset table is read.
  if (n > maxItems) return false;
  for (uint32_t i = 0; i <= n; ++i) {
    const size_t at = dbf::readLe16(bytes_, 2 + 2 * size_t{i});
    // The item at position count carries only its child.
    const size_t need = i < n ? itemSize_ : 4;
    // An item must start after the count and the offset table, which for 3 items end at 2 + 2 * 4
    // = 10, and must end inside the page.
    if (at < 2 + 2 * (size_t{n} + 1) || at + need > bytes_.size()) return false;
    // The child and record take 8 bytes, and the key must fit in the rest of the item.
    if (i < n && 8 + size_t{keyLength_} > itemSize_) return false;
  }
  return true;
}

uint16_t NtxPage::count() const { return dbf::readLe16(bytes_, 0); }
// Items may lie anywhere in the page, as their order comes from the offset table. The offset is
// used unchecked here, so valid() must have accepted the page first.
size_t NtxPage::item(uint32_t i) const { return dbf::readLe16(bytes_, 2 + 2 * size_t{i}); }
uint32_t NtxPage::child(uint32_t i) const { return dbf::readLe32(bytes_, item(i)); }
uint32_t NtxPage::record(uint32_t i) const { return dbf::readLe32(bytes_, item(i) + 4); }
std::span<const uint8_t> NtxPage::key(uint32_t i) const { return bytes_.subspan(item(i) + 8, keyLength_); }

}  // namespace idx
