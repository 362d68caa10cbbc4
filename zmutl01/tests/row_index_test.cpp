// The row index against a plain vector model (seeded random inserts, deletes, sets, lookups and
// child counts, deep enough for three levels), its splits, the reports for rows it does not
// hold, and the path kept in memory. The tree in the file is read back by a decoder of its own,
// written from the node layout, which checks every running count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/include/zb_tmp.h"
#include "zmutl01/tests/support/log_cursor.h"

namespace {

uint32_t le32(const uint8_t* b) {
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

struct Entry {
  uint32_t position;
  uint32_t children;
  bool operator==(const Entry&) const = default;
};

// What the decoder saw of the tree: its entries in order and the shape of each level.
struct Tree {
  std::vector<Entry> entries;
  std::vector<std::vector<uint32_t>> counts;  // per level, the count of each node, left to right
};

// Walks a node (its 776 bytes) and everything under it, checking the running sums against what
// the children hold. Returns {entries, children} of the subtree.
std::pair<uint32_t, uint32_t> walk(const zbtest::LogCursor& c, const uint8_t* node, size_t level, Tree& tree) {
  const uint32_t kind = le32(node);
  const uint32_t n = le32(node + 4);
  if (tree.counts.size() <= level) tree.counts.resize(level + 1);
  tree.counts[level].push_back(n);
  uint32_t entries = 0;
  uint32_t children = 0;
  if (kind == 1) {
    EXPECT_LE(n, 96u);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t sum = le32(node + 392 + 4 * k);
      tree.entries.push_back({le32(node + 8 + 4 * k), sum - children});
      children = sum;
    }
    return {n, children};
  }
  EXPECT_EQ(kind, 0u);
  EXPECT_GE(n, 1u);
  EXPECT_LE(n, 64u);
  for (uint32_t k = 0; k < n; ++k) {
    const auto child = c.bytesAt(le32(node + 520 + 4 * k), kRowIndexNodeSize);
    const auto [e, ch] = walk(c, child.data(), level + 1, tree);
    entries += e;
    children += ch;
    EXPECT_EQ(le32(node + 8 + 4 * k), entries) << "running entry count, level " << level << " slot " << k;
    EXPECT_EQ(le32(node + 264 + 4 * k), children) << "running child count, level " << level << " slot " << k;
  }
  return {entries, children};
}

Tree decode(const zbtest::LogCursor& c) {
  Tree tree;
  walk(c, c->indexPath, 0, tree);
  return tree;
}

class RowIndexTest : public ::testing::Test {
 protected:
  zbtest::LogCursor c_;
  uint32_t nextPosition_ = 0x1000;

  // Appends rows until the index holds n, each at a position of its own.
  void append(uint32_t n, std::vector<Entry>* model = nullptr) {
    while (sqlRowIndexCount(c_.get()) < n) {
      const uint32_t p = nextPosition_++;
      ASSERT_EQ(sqlRowIndexInsert(c_.get(), p, sqlRowIndexCount(c_.get())), 0);
      if (model) model->push_back({p, 0});
    }
  }
  uint32_t lookup(uint32_t row) {
    uint32_t p = 0;
    EXPECT_EQ(sqlRowIndexLookup(c_.get(), row, &p), 0) << "row " << row;
    return p;
  }
};

// Seeded random work against a vector: every operation's result, then the whole tree.
TEST_F(RowIndexTest, FollowsAVectorModelThroughThreeLevels) {
  constexpr uint32_t kSeed = 20261217;
  std::mt19937 random(kSeed);
  std::vector<Entry> model;
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  uint32_t grouped = 0;
  for (int step = 0; step < 10000; ++step) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " step " << step);
    const uint32_t op = pick(100);
    const uint32_t n = static_cast<uint32_t>(model.size());
    if (op < 62 || n == 0) {
      const uint32_t after = pick(n + 1);
      const uint32_t p = nextPosition_++;
      ASSERT_EQ(sqlRowIndexInsert(c_.get(), p, after), 0);
      model.insert(model.begin() + after, Entry{p, 0});
    } else if (op < 70) {
      const uint32_t row = pick(n) + 1;
      uint32_t p = 0;
      ASSERT_EQ(sqlRowIndexDelete(c_.get(), row, &p), 0);
      EXPECT_EQ(p, model[row - 1].position);
      grouped -= model[row - 1].children;
      model.erase(model.begin() + row - 1);
    } else if (op < 78) {
      const uint32_t row = pick(n) + 1;
      const uint32_t p = nextPosition_++;
      ASSERT_EQ(sqlRowIndexSet(c_.get(), row, p), 0);
      model[row - 1].position = p;
    } else if (op < 84) {
      c_->currentRow = pick(n) + 1;
      ASSERT_EQ(sqlRowIndexAddChild(c_.get()), 0);
      ++model[c_->currentRow - 1].children;
      ++grouped;
    } else if (op < 88) {
      c_->currentRow = pick(n) + 1;
      const uint32_t take = pick(3) + 1;
      c_->loggedRows = c_->nextRow = c_->rowCount = 1000000;
      ASSERT_EQ(sqlRowIndexRemoveChildren(c_.get(), take), 0);
      Entry& e = model[c_->currentRow - 1];
      if (e.children <= take) {
        grouped -= e.children;
        model.erase(model.begin() + c_->currentRow - 1);
        EXPECT_EQ(c_->loggedRows, 999999u);
        EXPECT_EQ(c_->rowCount, 999999u);
      } else {
        e.children -= take;
        grouped -= take;
      }
    } else {
      const uint32_t row = pick(n) + 1;
      EXPECT_EQ(lookup(row), model[row - 1].position) << "row " << row;
    }
    ASSERT_EQ(sqlRowIndexCount(c_.get()), model.size());
    ASSERT_EQ(c_->groupedRows, grouped);
  }
  EXPECT_EQ(c_->indexDepth, 3) << "the work should have grown the index to three levels";
  const Tree tree = decode(c_);
  EXPECT_EQ(tree.entries, model);
  for (uint32_t row = 1; row <= model.size(); ++row) ASSERT_EQ(lookup(row), model[row - 1].position) << row;
}

TEST_F(RowIndexTest, FullLeafRootSplitsIntoHalvesUnderAnInnerRoot) {
  std::vector<Entry> model;
  append(96, &model);
  EXPECT_EQ(c_->indexDepth, 1);
  append(97, &model);
  EXPECT_EQ(c_->indexDepth, 2);
  const Tree tree = decode(c_);
  EXPECT_EQ(tree.counts[1], (std::vector<uint32_t>{48, 49}));
  EXPECT_EQ(tree.entries, model);
  for (uint32_t row = 1; row <= 97; ++row) EXPECT_EQ(lookup(row), model[row - 1].position);
}

TEST_F(RowIndexTest, FullInnerRootSplitsIntoThirtyTwoAndThirtyThree) {
  // Appends fill the last leaf: each split leaves 48 behind, so 64 leaves come first.
  std::vector<Entry> model;
  uint32_t rows = 0;
  while (c_->indexDepth < 3) {
    append(++rows, &model);
  }
  const Tree tree = decode(c_);
  EXPECT_EQ(tree.counts[0], (std::vector<uint32_t>{2}));
  EXPECT_EQ(tree.counts[1], (std::vector<uint32_t>{32, 33}));
  EXPECT_EQ(tree.counts[2].size(), 65u);
  EXPECT_EQ(tree.entries, model);
}

TEST_F(RowIndexTest, InsertAndDeleteRenumberLaterRows) {
  std::vector<Entry> model;
  append(200, &model);
  const uint32_t old11 = lookup(11);
  ASSERT_EQ(sqlRowIndexInsert(c_.get(), 0xABCD, 10), 0);
  EXPECT_EQ(lookup(11), 0xABCDu);
  EXPECT_EQ(lookup(12), old11);
  EXPECT_EQ(lookup(201), model[199].position);
  uint32_t p = 0;
  ASSERT_EQ(sqlRowIndexDelete(c_.get(), 11, &p), 0);
  EXPECT_EQ(p, 0xABCDu);
  EXPECT_EQ(decode(c_).entries, model);

  // Before the first row of a deep index: the first leaf takes it.
  append(7000, &model);
  ASSERT_EQ(c_->indexDepth, 3);
  ASSERT_EQ(sqlRowIndexInsert(c_.get(), 0xBEEF, 0), 0);
  model.insert(model.begin(), Entry{0xBEEF, 0});
  EXPECT_EQ(lookup(1), 0xBEEFu);
  EXPECT_EQ(decode(c_).entries, model);
}

// Rows the index does not hold are reported, never read.
TEST_F(RowIndexTest, RowsPastTheCountAreNotLogged) {
  uint32_t p = 0x5A5A;
  EXPECT_EQ(sqlRowIndexLookup(c_.get(), 1, &p), kRowNotLogged) << "empty index";
  append(300);
  struct Case {
    const char* name;
    uint32_t row;
  };
  constexpr Case kCases[] = {{"row 0", 0}, {"one past the count", 301}, {"far past", 0xFFFFFFFE},
                             {"unknown", 0xFFFFFFFF}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(sqlRowIndexLookup(c_.get(), k.row, &p), kRowNotLogged);
    EXPECT_EQ(sqlRowIndexSet(c_.get(), k.row, 1), kRowNotLogged);
    EXPECT_EQ(sqlRowIndexDelete(c_.get(), k.row, &p), kRowNotLogged);
    c_->currentRow = k.row;
    EXPECT_EQ(sqlRowIndexRemoveChildren(c_.get(), 1), kRowNotLogged);
    EXPECT_EQ(p, 0x5A5Au);
  }
  EXPECT_EQ(sqlRowIndexInsert(c_.get(), 1, 302), kRowNotLogged);
  EXPECT_EQ(sqlRowIndexCount(c_.get()), 300u);

  // A cursor whose index was never made (log never on) holds nothing either.
  zbtest::LogCursor bare;
  MEMFREE(bare->pool, bare->indexPath);
  bare->indexPath = nullptr;
  bare->indexDepth = bare->indexCapacity = 0;
  EXPECT_EQ(sqlRowIndexLookup(bare.get(), 1, &p), kRowNotLogged);
}

// A node whose count says more than a node holds ends the lookup with an error.
TEST_F(RowIndexTest, DamagedNodeCountIsAnErrorNotARead) {
  append(500);
  const uint32_t leaf = le32(c_->indexPath + 520 + 4 * 1);
  for (const uint32_t bad : {97u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(bad);
    std::vector<uint8_t> count = {uint8_t(bad), uint8_t(bad >> 8), uint8_t(bad >> 16), uint8_t(bad >> 24)};
    c_.putBytes(leaf + 4, count);
    c_->pathRow = kSqlPathRootOnly;
    uint32_t p = 0;
    EXPECT_EQ(sqlRowIndexLookup(c_.get(), 60, &p), kUtlMsgIoError);
  }
}

// Neighbouring rows come from the path in memory: a leaf already loaded is not read again.
TEST_F(RowIndexTest, AscendingLookupsReadEachLeafOnce) {
  std::vector<Entry> model;
  append(300, &model);
  EXPECT_EQ(lookup(1), model[0].position);
  const uint32_t firstLeaf = le32(c_->indexPath + 520);
  c_.putBytes(firstLeaf, std::vector<uint8_t>(kRowIndexNodeSize, 0xEE));  // the file copy is gone
  for (uint32_t row = 2; row <= 48; ++row) EXPECT_EQ(lookup(row), model[row - 1].position) << row;
  for (uint32_t row = 49; row <= 300; ++row) EXPECT_EQ(lookup(row), model[row - 1].position) << row;
  uint32_t p = 0;
  EXPECT_EQ(sqlRowIndexLookup(c_.get(), 1, &p), kUtlMsgIoError) << "going back reads the damaged leaf";
}

// A group that loses all its rows goes, and the older level's group loses one row in turn.
TEST_F(RowIndexTest, EmptiedGroupLeavesTheOlderLevel) {
  SqlBreakLevel* older = c_.addLevel();
  SqlBreakLevel* newer = c_.addLevel();
  for (SqlBreakLevel* level : {older, newer}) {
    ASSERT_EQ(sqlRowIndexInsert(level, kRowNoRecord, 0), 0);
    ASSERT_EQ(sqlRowIndexInsert(level, kRowNoRecord, 1), 0);
    level->currentRow = 2;
    level->loggedRows = level->rowCount = 2;
    level->nextRow = 3;
  }
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sqlRowIndexAddChild(newer), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(sqlRowIndexAddChild(older), 0);
  ASSERT_EQ(sqlRowIndexRemoveChildren(newer, 3), 0);
  EXPECT_EQ(sqlRowIndexCount(newer), 1u);
  EXPECT_EQ(newer->groupedRows, 0u);
  EXPECT_EQ(newer->loggedRows, 1u);
  EXPECT_EQ(newer->nextRow, 2u);
  EXPECT_EQ(newer->rowCount, 1u);
  EXPECT_EQ(older->groupedRows, 1u);
  EXPECT_EQ(sqlRowIndexCount(older), 2u);
}

}  // namespace
