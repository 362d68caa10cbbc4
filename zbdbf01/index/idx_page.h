// Pages of the index B-trees, read and changed through small accessors instead of offset
// arithmetic at each use. Integers are little-endian.
//
// NDX and MDX pages hold a count and then fixed-size entries:
//   kind      count        entries from  entry
//   NDX II    8 bits at 0  1             16-bit child, 16-bit record, key
//   NDX III   32 bits at 0 4             32-bit child, 32-bit record, key
//   MDX       32 bits at 0 8             32-bit value (child in an inner page, record in a
//                                        leaf), key; bytes 4-7 are the page link
// An inner page with n keys has n + 1 children: the slot after the last entry carries only the
// last child (in an MDX leaf that slot's value is 0, which is how a leaf is known). The key of an
// inner entry is the highest key of its child's subtree.
//
// NTX pages: a 16-bit item count, then count + 1 16-bit offsets of the items in key order; an
// item is {32-bit child page offset, 32-bit record, key}. Every item carries a record, and the
// item at position count carries only the last child.
//
// A page accessor never reads outside its page: counts are checked against the tag's keys per
// page when the page is read (idx_pages.cpp), and NTX item offsets here.
#pragma once

#include <cstdint>
#include <span>

#include "zbdbf01/index/idx_format.h"

namespace idx {

struct PageLayout {
  uint8_t countWidth;    // 1, 2 or 4 bytes at offset 0
  uint8_t entriesStart;  // offset of entry 0 (NTX: of the offset table)
  uint8_t valueWidth;    // width of child and record numbers
  uint8_t childOffset;   // within an entry
  uint8_t recordOffset;  // within an entry (MDX: the same value as the child)
  uint8_t keyOffset;     // within an entry
  bool sharedValue;      // MDX: one value serves as child or record
};

const PageLayout& layoutOf(Kind kind);

// True when maxKeys entries of entrySize and the trailing child fit a page of pageSize.
bool pageFits(const PageLayout& layout, uint16_t maxKeys, uint16_t entrySize, uint16_t pageSize);

// An NDX or MDX page in a buffer of the page size.
class EntryPage {
 public:
  EntryPage(Kind kind, std::span<uint8_t> bytes, uint16_t entrySize, uint16_t keyLength)
      : layout_(layoutOf(kind)), bytes_(bytes), entrySize_(entrySize), keyLength_(keyLength) {}

  uint32_t count() const;
  void setCount(uint32_t n);
  // An inner page: NDX entries carry children; an MDX inner page has a last child.
  bool isInner() const;

  uint32_t child(uint32_t i) const;
  uint32_t record(uint32_t i) const;
  std::span<const uint8_t> key(uint32_t i) const;
  std::span<uint8_t> key(uint32_t i);
  void setChild(uint32_t i, uint32_t page);
  void setRecord(uint32_t i, uint32_t record);
  void setKey(uint32_t i, std::span<const uint8_t> key);
  // The whole entry i with its child, record and key.
  void setEntry(uint32_t i, uint32_t child, uint32_t record, std::span<const uint8_t> key);

  // MDX page link at 4.
  uint32_t link() const;
  void setLink(uint32_t page);

  // Moves entries from..count (and the trailing child slot when withTrailer) by delta entries
  // (+1 right, -1 left).
  void shift(uint32_t from, int delta, bool withTrailer);
  // The byte span of entries from..to (to excluded), and of the trailing value after entry i.
  std::span<uint8_t> entryBytes(uint32_t from, uint32_t to);
  size_t entryOffset(uint32_t i) const { return layout_.entriesStart + size_t{entrySize_} * i; }
  uint8_t valueWidth() const { return layout_.valueWidth; }
  uint16_t entrySize() const { return entrySize_; }
  const PageLayout& layout() const { return layout_; }

 private:
  uint32_t readValue(size_t at) const;
  void writeValue(size_t at, uint32_t v);

  const PageLayout& layout_;
  std::span<uint8_t> bytes_;
  uint16_t entrySize_;
  uint16_t keyLength_;
};

// An NTX page (read only). valid() checks the count and every item offset once.
class NtxPage {
 public:
  NtxPage(std::span<const uint8_t> bytes, uint16_t itemSize, uint16_t keyLength)
      : bytes_(bytes), itemSize_(itemSize), keyLength_(keyLength) {}

  bool valid(uint16_t maxItems) const;
  uint16_t count() const;
  uint32_t child(uint32_t i) const;
  uint32_t record(uint32_t i) const;
  std::span<const uint8_t> key(uint32_t i) const;

 private:
  size_t item(uint32_t i) const;

  std::span<const uint8_t> bytes_;
  uint16_t itemSize_;
  uint16_t keyLength_;
};

}  // namespace idx
