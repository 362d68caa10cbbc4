// Bulk loading a new, empty tag from keys that arrive in the tag's order: the tree is built from
// the leaves up, one open page per level. Pages take their numbers when they are complete, so
// they reach the file in order and are written in pieces of many pages. Leaves are filled to the keys per page; an inner page
// takes keys per page completed children as entries and the next one as its last child, then goes
// up as a completed child itself. A level that ends with a single child hands it up (no inner
// page without keys below the root). MDX links: a leaf's is the leaf before it, an inner page's
// is its last child. A table without records gives a root that is an empty leaf.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zbdbf01/index/idx_sort.h"

struct DbfTableUse;
struct IdxFile;
struct IdxTag;

class IdxTreeBuilder {
 public:
  // Builds the controlling tag of the use, which must be empty (root 0).
  explicit IdxTreeBuilder(DbfTableUse* use);
  // Appends the next key in order (idxAddKey). A unique tag skips a key equal, byte for byte, to
  // the one before it.
  void add(std::span<const uint8_t> key, uint32_t record);
  // Writes the open pages, sets the tag's root and writes the headers (root, next free page,
  // MDX blocks taken).
  void finish();

 private:
  struct Level {
    std::vector<uint8_t> bytes;
    uint32_t page = 0;
    uint32_t children = 0;           // inner levels: children placed (entries + the last child)
    std::vector<uint8_t> lastKey;    // highest key so far
  };
  void addLeaf(std::span<const uint8_t> key, uint32_t record);
  void addChild(size_t level, uint32_t child, std::span<const uint8_t> key);
  uint32_t closeLevel(size_t level);
  void writePage(Level& level);
  void flushPages();

  DbfTableUse* use_;
  IdxFile* file_;
  IdxTag& tag_;
  uint32_t firstPage_;
  uint32_t lastLeaf_ = 0;
  std::vector<Level> levels_;
  std::vector<uint8_t> pending_;   // pages written in file order, not yet in the file
  uint32_t pendingFirst_ = 0;
  std::vector<uint8_t> previousKey_;
  bool havePrevious_ = false;
};

// Fills a new, empty tag of a file from every record of the use's table, live and deleted:
// each record's key through the sort into the builder.
void idxLoadTag(DbfTableUse* use, IdxFile* file, uint16_t tag, size_t sortBudget = IdxKeySorter::kDefaultBudget);
