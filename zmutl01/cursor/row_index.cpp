// The row index's tree operations over the node images of the path (row_index.h has the layout).
// Invariants: the running counts of every node agree with its children; every image on the path
// below the root is written back to its position after each change; pathRow names the row whose
// path the images hold, or kSqlPathRootOnly. Counts read from the file are checked before use, so
// a damaged node ends an operation with 30041 instead of a read past the node.
#include "zmutl01/cursor/row_index.h"

#include <array>
#include <cstring>

#include "zmutl01/cursor/row_log_bytes.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

using rowlog::readLe32;
using rowlog::writeLe32;

constexpr uint32_t kKindInner = 0;
constexpr uint32_t kKindLeaf = 1;
constexpr uint32_t kOffKind = 0;
constexpr uint32_t kOffCount = 4;
constexpr uint32_t kOffPathSlot = kRowIndexNodeSize;
constexpr uint32_t kNone = 0;  // layout offset of an array a node kind does not have

// Where each kind keeps its arrays; a leaf's entries count one row each.
struct Layout {
  uint32_t max;         // entries or children
  uint32_t keepLeft;    // how many stay in the old node when it splits
  uint32_t values;      // record positions or child node positions
  uint32_t entrySums;   // running entry counts (inner only)
  uint32_t childSums;   // running child counts
};
constexpr Layout kLeafLayout{kRowIndexLeafMax, 48, 8, kNone, 392};
constexpr Layout kInnerLayout{kRowIndexInnerMax, 32, 520, 8, 264};

// A node image: 776 bytes of the node and the path slot.
struct Node {
  uint8_t* b;
  bool leaf() const { return readLe32(b + kOffKind) == kKindLeaf; }
  const Layout& layout() const { return leaf() ? kLeafLayout : kInnerLayout; }
  uint32_t count() const { return readLe32(b + kOffCount); }
  uint32_t slot() const { return readLe32(b + kOffPathSlot); }
  void setSlot(uint32_t k) { writeLe32(b + kOffPathSlot, k); }
  uint32_t at(uint32_t offset, uint32_t k) const { return readLe32(b + offset + 4 * k); }
  void put(uint32_t offset, uint32_t k, uint32_t v) { writeLe32(b + offset + 4 * k, v); }
  uint32_t value(uint32_t k) const { return at(layout().values, k); }
  // Running sums; a leaf's entry sum is its place.
  uint32_t entrySum(uint32_t k) const { return leaf() ? k + 1 : at(kInnerLayout.entrySums, k); }
  uint32_t childSum(uint32_t k) const { return at(layout().childSums, k); }
  uint32_t entries() const { return count() == 0 ? 0 : entrySum(count() - 1); }
  uint32_t children() const { return count() == 0 ? 0 : childSum(count() - 1); }
  // Adds d (two's complement) to the running sums of slot k onwards.
  void addFrom(uint32_t k, uint32_t entriesDelta, uint32_t childrenDelta) {
    for (uint32_t i = k; i < count(); ++i) {
      if (!leaf()) put(kInnerLayout.entrySums, i, at(kInnerLayout.entrySums, i) + entriesDelta);
      put(layout().childSums, i, childSum(i) + childrenDelta);
    }
  }
};

// A node's slots with their own (not running) counts, one more than a full leaf can hold.
struct Item {
  uint32_t value;
  uint32_t entries;
  uint32_t children;
};
struct Items {
  std::array<Item, kRowIndexLeafMax + 1> at;
  uint32_t n = 0;
  void insert(uint32_t i, Item item) {
    for (uint32_t k = n; k > i; --k) at[k] = at[k - 1];
    at[i] = item;
    ++n;
  }
  void erase(uint32_t i) {
    for (uint32_t k = i; k + 1 < n; ++k) at[k] = at[k + 1];
    --n;
  }
};

void unpack(const Node& node, Items& items) {
  items.n = node.count();
  for (uint32_t k = 0; k < items.n; ++k) {
    const uint32_t prevE = k ? node.entrySum(k - 1) : 0;
    const uint32_t prevC = k ? node.childSum(k - 1) : 0;
    items.at[k] = {node.value(k), node.entrySum(k) - prevE, node.childSum(k) - prevC};
  }
}

// Writes items [from, to) into the node as its slots, with running sums starting from 0; the
// unused slots are zeroed so the file holds no stale bytes.
void pack(Node node, const Items& items, uint32_t from, uint32_t to) {
  const Layout& l = node.layout();
  const uint32_t n = to - from;
  writeLe32(node.b + kOffCount, n);
  uint32_t e = 0;
  uint32_t c = 0;
  for (uint32_t k = 0; k < l.max; ++k) {
    const Item item = k < n ? items.at[from + k] : Item{0, 0, 0};
    e += item.entries;
    c += item.children;
    node.put(l.values, k, item.value);
    if (l.entrySums != kNone) node.put(l.entrySums, k, k < n ? e : 0);
    node.put(l.childSums, k, k < n ? c : 0);
  }
}

Node image(const SqlCursor* c, uint32_t level) { return Node{c->indexPath + level * kRowIndexImageSize}; }
Node leafImage(const SqlCursor* c) { return image(c, c->indexDepth - 1u); }

// The file position of the image at level (> 0), from its parent's path slot.
uint32_t positionOf(const SqlCursor* c, uint32_t level) {
  const Node parent = image(c, level - 1);
  return parent.value(parent.slot());
}

uint16_t writeNode(SqlCursor* c, const uint8_t* bytes, uint32_t position) {
  if (c->log == nullptr) return kUtlMsgIoError;
  return TMPWRITE(c->log, position, bytes, kRowIndexNodeSize);
}

// Reads a child node into the image at level and checks its kind and count.
uint16_t readNode(SqlCursor* c, uint32_t level, uint32_t position) {
  if (c->log == nullptr) return kUtlMsgIoError;
  Node node = image(c, level);
  if (const uint16_t rc = TMPREAD(c->log, position, node.b, kRowIndexNodeSize); rc != 0) return rc;
  const uint32_t kind = readLe32(node.b + kOffKind);
  const bool leafLevel = level + 1u == c->indexDepth;
  if (kind != (leafLevel ? kKindLeaf : kKindInner)) return kUtlMsgIoError;
  const uint32_t n = node.count();
  if (n > node.layout().max || (!node.leaf() && n == 0)) return kUtlMsgIoError;
  return 0;
}

// Room for one more image at the top of the path. 0 or 1503.
uint16_t growPath(SqlCursor* c) {
  if (c->indexCapacity > c->indexDepth) return 0;
  if (c->indexCapacity == 0xFF) return kUtlMsgNotEnoughMemory;
  const uint32_t size = (c->indexCapacity + 1u) * kRowIndexImageSize;
  if (!memResize(c->pool, c->indexPath, size)) return kUtlMsgNotEnoughMemory;
  ++c->indexCapacity;
  return 0;
}

// The root was split into `left` (its image) and `right`: both go to new positions and a new
// inner root with the two as children takes image 0; the old images move down one level.
uint16_t growRoot(SqlCursor* c, const uint8_t* left, const uint8_t* right, uint32_t rightPos) {
  const uint32_t leftPos = tmpReserve(c->log, kRowIndexNodeSize);
  if (const uint16_t rc = writeNode(c, left, leftPos); rc != 0) return rc;
  std::memmove(c->indexPath + kRowIndexImageSize, c->indexPath, c->indexDepth * kRowIndexImageSize);
  const Node l{c->indexPath + kRowIndexImageSize};
  Node root = image(c, 0);
  std::memset(root.b, 0, kRowIndexImageSize);
  writeLe32(root.b + kOffKind, kKindInner);
  Items items;
  items.at[0] = {leftPos, l.entries(), l.children()};
  const Node r{const_cast<uint8_t*>(right)};
  items.at[1] = {rightPos, r.entries(), r.children()};
  items.n = 2;
  pack(root, items, 0, 2);
  ++c->indexDepth;
  return 0;
}

// A node's slots split in two: the first keepLeft stay, the rest go to a new right node.
struct Halves {
  std::array<uint8_t, kRowIndexImageSize> left{};
  std::array<uint8_t, kRowIndexImageSize> right{};
  Node leftNode() { return Node{left.data()}; }
  Node rightNode() { return Node{right.data()}; }
};

void splitItems(uint32_t kind, const Items& items, Halves& h) {
  writeLe32(h.left.data() + kOffKind, kind);
  writeLe32(h.right.data() + kOffKind, kind);
  const uint32_t keep = h.leftNode().layout().keepLeft;
  pack(h.leftNode(), items, 0, keep);
  pack(h.rightNode(), items, keep, items.n);
}

// The parent's slots once its child on the path has split: the left half in the child's slot with
// its new counts, the right half after it.
void takeSplitChild(const Node& parent, Halves& h, uint32_t rightPos, Items& up) {
  unpack(parent, up);
  const uint32_t s = parent.slot();
  up.at[s].entries = h.leftNode().entries();
  up.at[s].children = h.leftNode().children();
  up.insert(s + 1, Item{rightPos, h.rightNode().entries(), h.rightNode().children()});
}

// Puts the slots of the node at level (one more than it held) in place: into the node when they
// fit, else split in two, the right half going to a new position and into the parent after the
// left half, which may split the parent in turn. Either way the entries above grow by one.
uint16_t placeItems(SqlCursor* c, uint32_t level, const Items& items) {
  Node node = image(c, level);
  if (items.n <= node.layout().max) {
    pack(node, items, 0, items.n);
    return sqlRowIndexAddUp(c, level, 1, 0);
  }
  if (level == 0) {
    if (const uint16_t rc = growPath(c); rc != 0) return rc;
    node = image(c, 0);
  }
  if (c->log == nullptr) return kUtlMsgIoError;
  Halves h;
  splitItems(readLe32(node.b + kOffKind), items, h);
  const uint32_t rightPos = tmpReserve(c->log, kRowIndexNodeSize);
  if (const uint16_t rc = writeNode(c, h.right.data(), rightPos); rc != 0) return rc;
  if (level == 0) {
    std::memcpy(node.b, h.left.data(), kRowIndexNodeSize);
    return growRoot(c, node.b, h.right.data(), rightPos);
  }
  if (const uint16_t rc = writeNode(c, h.left.data(), positionOf(c, level)); rc != 0) return rc;
  std::memcpy(node.b, h.left.data(), kRowIndexNodeSize);
  Items up;
  takeSplitChild(image(c, level - 1), h, rightPos, up);
  return placeItems(c, level - 1, up);
}

// The first slot whose running count (entries, or children) reaches p (p >= 1); count() when none
// does. Where neighbouring counts are equal the earlier slot wins.
uint32_t firstReaching(const Node& node, uint32_t p, bool children) {
  uint32_t low = 0;
  uint32_t high = node.count();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if ((children ? node.childSum(middle) : node.entrySum(middle)) >= p) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

uint32_t findChild(const Node& node, uint32_t p) { return firstReaching(node, p, false); }
uint32_t findChildSum(const Node& node, uint32_t r) { return firstReaching(node, r, true); }

bool inRange(const SqlCursor* c, uint32_t row) { return row >= 1 && row <= sqlRowIndexCount(c); }

// Descends to row's leaf; *i gets the entry's index within it (from 0).
uint16_t descendToRow(SqlCursor* c, uint32_t row, uint32_t* i) {
  if (!inRange(c, row)) return kRowNotLogged;
  uint32_t p = row;
  if (const uint16_t rc = sqlRowIndexDescend(c, &p); rc != 0) return rc;
  *i = p - 1;
  return 0;
}

// Adds delta (two's complement) to the child count of the entry at the level's row, up the path.
uint16_t changeChildren(SqlCursor* c, uint32_t row, uint32_t delta) {
  uint32_t i = 0;
  if (const uint16_t rc = descendToRow(c, row, &i); rc != 0) return rc;
  leafImage(c).addFrom(i, 0, delta);
  c->groupedRows += delta;
  return sqlRowIndexAddUp(c, c->indexDepth - 1u, 0, static_cast<int32_t>(delta));
}

}  // namespace

uint16_t sqlRowIndexReset(SqlCursor* c) {
  MEMFREE(c->pool, c->indexPath);
  c->indexPath = nullptr;
  c->indexCapacity = 0;
  c->indexDepth = 0;
  c->pathRow = kSqlPathRootOnly;
  c->nextRow = 1;
  c->indexPath = static_cast<uint8_t*>(MEMALLOCZ(c->pool, kRowIndexImageSize));
  if (c->indexPath == nullptr) return kUtlMsgNotEnoughMemory;
  writeLe32(c->indexPath + kOffKind, kKindLeaf);
  c->indexCapacity = 1;
  c->indexDepth = 1;
  return 0;
}

uint32_t sqlRowIndexCount(const SqlCursor* c) {
  return c->indexPath == nullptr || c->indexDepth == 0 ? 0 : image(c, 0).entries();
}

uint16_t sqlRowIndexDescend(SqlCursor* c, uint32_t* position) {
  if (c->indexDepth <= 1) return 0;
  uint32_t p = *position;
  uint32_t q = c->pathRow;
  if (p != 0) c->pathRow = p;
  for (uint32_t level = 0; level + 1u < c->indexDepth; ++level) {
    Node node = image(c, level);
    const uint32_t k = p == 0 ? 0 : findChild(node, p);
    if (k >= node.count()) {
      c->pathRow = kSqlPathRootOnly;
      return kUtlMsgIoError;
    }
    const uint32_t base = k ? node.entrySum(k - 1) : 0;
    const bool sameChild = q != kSqlPathRootOnly && node.slot() == k && node.entrySum(k) >= q && q > base;
    if (sameChild) {
      q -= base;
    } else {
      q = kSqlPathRootOnly;
      node.setSlot(k);
      if (const uint16_t rc = readNode(c, level + 1, node.value(k)); rc != 0) {
        c->pathRow = kSqlPathRootOnly;
        return rc;
      }
    }
    if (p != 0) p -= base;
  }
  if (p > leafImage(c).count()) {
    c->pathRow = kSqlPathRootOnly;
    return kUtlMsgIoError;
  }
  *position = p;
  return 0;
}

uint16_t sqlRowIndexFindChild(SqlCursor* c, uint32_t child, uint32_t* row) {
  if (c->indexPath == nullptr || c->indexDepth == 0 || child == 0 || child > image(c, 0).children()) {
    return kRowNotLogged;
  }
  bool pathHeld = c->pathRow != kSqlPathRootOnly;
  uint32_t r = child;
  uint32_t g = 0;
  for (uint32_t level = 0; level + 1u < c->indexDepth; ++level) {
    Node node = image(c, level);
    const uint32_t k = findChildSum(node, r);
    if (k >= node.count()) {
      c->pathRow = kSqlPathRootOnly;
      return kUtlMsgIoError;
    }
    r -= k ? node.childSum(k - 1) : 0;
    g += k ? node.entrySum(k - 1) : 0;
    if (pathHeld && node.slot() == k) continue;
    pathHeld = false;
    node.setSlot(k);
    if (const uint16_t rc = readNode(c, level + 1, node.value(k)); rc != 0) {
      c->pathRow = kSqlPathRootOnly;
      return rc;
    }
  }
  const uint32_t i = findChildSum(leafImage(c), r);
  if (i >= leafImage(c).count()) {
    c->pathRow = kSqlPathRootOnly;
    return kUtlMsgIoError;
  }
  *row = g + i + 1;
  c->pathRow = *row;
  return 0;
}

uint16_t sqlRowIndexAddUp(SqlCursor* c, uint32_t level, int32_t entries, int32_t children) {
  for (uint32_t l = level; l > 0; --l) {
    if (const uint16_t rc = writeNode(c, image(c, l).b, positionOf(c, l)); rc != 0) return rc;
    Node parent = image(c, l - 1);
    parent.addFrom(parent.slot(), static_cast<uint32_t>(entries), static_cast<uint32_t>(children));
  }
  return 0;
}

uint16_t sqlRowIndexLookup(SqlCursor* c, uint32_t row, uint32_t* position) {
  uint32_t i = 0;
  if (const uint16_t rc = descendToRow(c, row, &i); rc != 0) return rc;
  *position = leafImage(c).value(i);
  return 0;
}

uint16_t sqlRowIndexInsert(SqlCursor* c, uint32_t position, uint32_t after) {
  if (after > sqlRowIndexCount(c)) return kRowNotLogged;
  uint32_t p = after;
  const uint16_t rc = sqlRowIndexDescend(c, &p);
  c->pathRow = kSqlPathRootOnly;
  if (rc != 0) return rc;
  const uint32_t level = c->indexDepth - 1u;
  // A split may climb to the root: room for a new root first, before any node changes.
  if (image(c, level).count() == kRowIndexLeafMax) {
    if (const uint16_t grown = growPath(c); grown != 0) return grown;
  }
  Items items;
  unpack(image(c, level), items);
  items.insert(p, Item{position, 1, 0});
  return placeItems(c, level, items);
}

uint16_t sqlRowIndexSet(SqlCursor* c, uint32_t row, uint32_t position) {
  uint32_t i = 0;
  if (const uint16_t rc = descendToRow(c, row, &i); rc != 0) return rc;
  Node leaf = leafImage(c);
  leaf.put(kLeafLayout.values, i, position);
  return c->indexDepth > 1 ? writeNode(c, leaf.b, positionOf(c, c->indexDepth - 1u)) : 0;
}

uint16_t sqlRowIndexDelete(SqlCursor* c, uint32_t row, uint32_t* position) {
  uint32_t i = 0;
  if (const uint16_t rc = descendToRow(c, row, &i); rc != 0) return rc;
  c->pathRow = kSqlPathRootOnly;
  Node leaf = leafImage(c);
  Items items;
  unpack(leaf, items);
  const uint32_t children = items.at[i].children;
  *position = items.at[i].value;
  items.erase(i);
  pack(leaf, items, 0, items.n);
  c->groupedRows -= children;
  const int32_t lost = -static_cast<int32_t>(children);
  if (const uint16_t rc = sqlRowIndexAddUp(c, c->indexDepth - 1u, -1, lost); rc != 0) return rc;
  return c->breakChain != nullptr ? sqlRowIndexRemoveChildren(c->breakChain, 1) : 0;
}

uint16_t sqlRowIndexAddChild(SqlBreakLevel* level) {
  return changeChildren(level, level->currentRow == 0 ? 1 : level->currentRow, 1);
}

uint16_t sqlRowIndexRemoveChildren(SqlBreakLevel* level, uint32_t n) {
  uint32_t i = 0;
  if (const uint16_t rc = descendToRow(level, level->currentRow, &i); rc != 0) return rc;
  const Node leaf = leafImage(level);
  const uint32_t own = leaf.childSum(i) - (i ? leaf.childSum(i - 1) : 0);
  if (own > n) return changeChildren(level, level->currentRow, 0u - n);
  uint32_t ignored = 0;
  if (const uint16_t rc = sqlRowIndexDelete(level, level->currentRow, &ignored); rc != 0) return rc;
  --level->loggedRows;
  --level->nextRow;
  if (level->rowCount != kSqlRowUnknown) --level->rowCount;
  return 0;
}
