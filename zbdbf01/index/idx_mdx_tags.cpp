// The MDX tag table and its name tree (see idx_mdx_tags.h).
#include "zbdbf01/index/idx_mdx_tags.h"

#include <cstring>

#include "zbdbf01/storage/dbf_io.h"
#include "zmutl01/foundation/utl_error.h"

namespace idx {

// Keeps the tag table as an array of fixed-size entries on disk that are also the nodes of a
// binary tree ordered by name. Links are one-byte entry numbers, with 0 for none; entry 0 is an
// anchor whose right link leads to the root. A lookup yields the place where linkNewEntry attaches
// a new name, so no other change may come between the two. Removal mends the tree first and then
// closes the gap in the array.
std::optional<MdxTagEntry> readTagEntry(dos::Handle handle, uint32_t k) {
  uint8_t b[kMdxTagEntrySize];
  if (dbf::readAt(handle, mdxTagEntryOffset(k), b) < sizeof b) return std::nullopt;
  return MdxTagEntry::decode(b);
}

void writeTagEntry(dos::Handle handle, uint32_t k, const MdxTagEntry& entry) {
  uint8_t b[kMdxTagEntrySize];
  entry.encode(b);
  if (k == 0) b[19] = 0;  // the anchor is no tag
  dbf::writeAt(handle, mdxTagEntryOffset(k), b);
}

namespace {

// Plain byte order over at most 11 characters, as the tree is ordered.
int compareNames(const std::string& a, const std::string& b) {
  const int r = std::strncmp(a.c_str(), b.c_str(), 11);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

uint32_t tagsInUse(dos::Handle handle, uint16_t invalidId, const char* fileName) {
  uint8_t head[kMdxHeaderRead];
  if (dbf::readAt(handle, 0, head) < sizeof head) utlRaiseError(invalidId, fileName);
  const auto h = MdxFileHeader::decode(head);
  if (!h) utlRaiseError(invalidId, fileName);
  return h->tagsInUse;
}

MdxTagEntry entryOrRaise(dos::Handle handle, uint32_t k, uint16_t invalidId, const char* fileName) {
  const auto e = readTagEntry(handle, k);
  if (!e) utlRaiseError(invalidId, fileName);
  return *e;
}

}  // namespace

TagLookup findTag(dos::Handle handle, const std::string& name, uint16_t invalidId, const char* fileName) {
  const uint32_t count = tagsInUse(handle, invalidId, fileName);
  // Starts as "greater than the anchor", so in an empty tree the new entry goes to the anchor's
  // right.
  TagLookup at{1, 0, entryOrRaise(handle, 0, invalidId, fileName)};
  uint32_t k = at.tag.right;
  // At most one step per tag: a longer walk is a cycle.
  for (uint32_t steps = 0; k != 0 && k <= count && steps < count; ++steps) {
    const MdxTagEntry e = entryOrRaise(handle, k, invalidId, fileName);
    at = {compareNames(name, e.name), k, e};
    if (at.found == 0) return at;
    k = at.found < 0 ? e.left : e.right;
  }
  for (uint32_t i = 1; i <= count; ++i) {
    const MdxTagEntry e = entryOrRaise(handle, i, invalidId, fileName);
    if (compareNames(name, e.name) == 0) return {0, i, e};
  }
  // Still the end of the tree walk, not of the scan, so it can serve as the place to link a new
  // name.
  return at;
}

// Writes the parent with its new link, but only fills the new entry in memory. A name that
// compared -1 goes to the left, otherwise to the right; under the anchor it goes right whatever
// the comparison.
void linkNewEntry(dos::Handle handle, const TagLookup& at, const std::string& name, uint32_t number,
                  MdxTagEntry& entry) {
  MdxTagEntry parent = at.tag;
  if (at.found < 0 && at.entry != 0) {
    parent.left = static_cast<uint8_t>(number);
  } else {
    parent.right = static_cast<uint8_t>(number);
  }
  writeTagEntry(handle, at.entry, parent);
  entry = MdxTagEntry{};
  entry.name = name;
  entry.parent = static_cast<uint8_t>(at.entry);
}

namespace {

// In the parent p, the link that held from now holds to.
void relink(dos::Handle handle, uint32_t p, uint32_t from, uint32_t to, uint16_t invalidId, const char* fileName) {
  MdxTagEntry parent = entryOrRaise(handle, p, invalidId, fileName);
  // The anchor's left link is no part of the tree, so a match there is ignored.
  if (parent.left == from && p != 0) {
    parent.left = static_cast<uint8_t>(to);
  } else if (parent.right == from) {
    parent.right = static_cast<uint8_t>(to);
  }
  writeTagEntry(handle, p, parent);
}

void setParent(dos::Handle handle, uint32_t k, uint32_t parent, uint32_t count, uint16_t invalidId,
               const char* fileName) {
  if (k == 0 || k > count) return;
  MdxTagEntry e = entryOrRaise(handle, k, invalidId, fileName);
  e.parent = static_cast<uint8_t>(parent);
  writeTagEntry(handle, k, e);
}

}  // namespace

// The right child takes the removed entry's place and the left subtree is hung under the leftmost
// entry of the right one. Take entry 2 of 3, the root, with children 1 and 3: the anchor then
// leads to 3, and 1 becomes its left child. Entry 3 next moves into slot 2, the anchor and entry 1
// are pointed at 2, and the answer is 2.
uint32_t unlinkEntry(dos::Handle handle, uint32_t k, uint32_t count, uint16_t invalidId, const char* fileName) {
  const MdxTagEntry gone = entryOrRaise(handle, k, invalidId, fileName);
  // Links beyond the tags in use count as none; a bad parent falls back to the anchor.
  const uint32_t p = gone.parent <= count ? gone.parent : 0;
  const uint32_t l = gone.left <= count ? gone.left : 0;
  const uint32_t r = gone.right <= count ? gone.right : 0;
  const uint32_t c = r != 0 ? r : l;
  relink(handle, p, k, c, invalidId, fileName);
  setParent(handle, c, p, count, invalidId, fileName);
  if (l != 0 && r != 0) {
    uint32_t m = r;
    // The bound ends the descent even when damaged left links form a cycle.
    for (uint32_t steps = 0; steps < count; ++steps) {
      const MdxTagEntry e = entryOrRaise(handle, m, invalidId, fileName);
      if (e.left == 0 || e.left > count) break;
      m = e.left;
    }
    MdxTagEntry leftmost = entryOrRaise(handle, m, invalidId, fileName);
    leftmost.left = static_cast<uint8_t>(l);
    writeTagEntry(handle, m, leftmost);
    setParent(handle, l, m, count, invalidId, fileName);
  }
  if (k != count) {
    // Read only after the tree is mended, since the steps above may have changed this entry's
    // links. Copying it earlier would bring old links back.
    const MdxTagEntry last = entryOrRaise(handle, count, invalidId, fileName);
    writeTagEntry(handle, k, last);
    // Whatever named the moved entry by its old number, its parent and both children, must now
    // name slot k.
    relink(handle, last.parent <= count ? last.parent : 0, count, k, invalidId, fileName);
    setParent(handle, last.left, k, count, invalidId, fileName);
    setParent(handle, last.right, k, count, invalidId, fileName);
  }
  return count - 1;
}

}  // namespace idx
