// The page images one change of a tag writes, held back and written in an order that keeps the
// file a valid tree if the change stops at any write (a full disk, a failing device):
//   1. pages the change adds (past the old next free page): nothing points at them yet;
//   2. for an insertion, the headers (next free page, root, blocks taken), so that the added
//      pages are the file's before anything points at them; then the changed pages from the root
//      level down, so that a parent names a new page before its entries leave the old one (keys
//      may show twice for a moment, never go missing);
//   3. for a deletion, the changed pages from the leaves up (a bound above the keys it covers
//      stays a valid bound), then the headers.
// Buffers on the page stack are changed in place; on failure the tag's cached pages are
// forgotten, so nothing unwritten is read back from the cache.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct IdxFile;

class IdxPageWrites {
 public:
  enum class Order { kInsert, kDelete };

  // Keeps the image of a page at a tree level (0 the leaves); a later image of the same page
  // replaces the earlier one.
  void add(uint32_t page, uint16_t level, std::span<const uint8_t> bytes);
  bool empty() const { return pages_.empty(); }
  // Writes everything: the pages at or past firstNew first, then the headers and the other pages
  // in the order of the change. What they overwrite (the pages, the file's head and the tag
  // header at tagHeader, 0 for none) goes into the table's journal at once, ahead of the writes.
  void flush(const IdxFile* file, uint32_t firstNew, Order order, uint32_t tagHeader,
             const std::function<void()>& writeHeaders);
  // The image written for a page, or an empty span.
  std::span<const uint8_t> imageOf(uint32_t page) const;

 private:
  struct Image {
    uint32_t page;
    uint16_t level;
    std::vector<uint8_t> bytes;
  };
  std::vector<Image> pages_;
};
