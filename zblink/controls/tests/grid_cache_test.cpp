// The grid's row cache against a model of its table: whatever the scrolling, every cached row
// holds the record it stands for, and nothing past the end of the result.
#include <random>

#include "grid_fixture.h"

namespace grid_cache_test {
namespace {

using grid_fixture::GridTest;

constexpr int32_t kBigTable = 100000;

class GridCache : public GridTest {};

// Seeded random moves of every kind over a 100,000-record table.
TEST_F(GridCache, RandomScrollingKeepsRowsTrue) {
  people(kBigTable);
  openGrid(300, 200);
  expectRowsMatch(kBigTable);
  std::mt19937 random(20261217);
  for (int step = 0; step < 300; ++step) {
    const int32_t before = data().recNumber();
    const unsigned move = random() % 9;
    SCOPED_TRACE("step " + std::to_string(step) + ", move " + std::to_string(move) + ", from " + std::to_string(before));
    switch (move) {
      case 0: case 1: case 2: case 3: case 6: case 7: vscroll(move); break;
      case 4: vscroll(win::SB_THUMBPOSITION, 1 + static_cast<int>(random() % static_cast<unsigned>(vMax()))); break;
      case 5: vscroll(win::SB_THUMBPOSITION, vMax()); break;
      default: {
        const int32_t rec = 1 + static_cast<int32_t>(random() % kBigTable);
        ASSERT_EQ(host_->setProperty(grid_, "pRec", std::to_string(rec)), 0);
        EXPECT_EQ(data().rec(), std::min(rec, data().recCount())) << "the record is clamped to what is known";
        EXPECT_GE(data().rec(), data().recNumber()) << "the current record is shown";
        EXPECT_LT(data().rec(), data().recNumber() + data().rowCount() - 1);
      }
    }
    ASSERT_NO_FATAL_FAILURE(expectRowsMatch(kBigTable));
    ASSERT_LE(data().recNumber(), kBigTable - (data().rowCount() - 2));
  }
  vscroll(win::SB_BOTTOM);
  EXPECT_TRUE(data().atEnd());
  EXPECT_EQ(data().recCount(), kBigTable);
  EXPECT_EQ(data().recNumber(), kBigTable - (data().rowCount() - 2)) << "the last record is on the last data row";
  expectRowsMatch(kBigTable);
}

// Line moves keep the rows that stay and fetch one record; at either end they change nothing.
TEST_F(GridCache, LineMovesAtTheEnds) {
  people(30);
  openGrid(300, 200);
  const int16_t dataRows = data().dataRows();
  vscroll(win::SB_LINEUP);
  EXPECT_EQ(data().recNumber(), 1) << "nothing above record 1";
  const GridRow second = data().row(2);
  vscroll(win::SB_LINEDOWN);
  EXPECT_EQ(data().recNumber(), 2);
  EXPECT_EQ(data().row(1), second) << "the row moved up instead of being fetched again";
  expectRowsMatch(30);
  vscroll(win::SB_BOTTOM);
  const int32_t bottom = data().recNumber();
  EXPECT_EQ(bottom, 30 - dataRows + 1);
  vscroll(win::SB_LINEDOWN);
  EXPECT_EQ(data().recNumber(), bottom) << "line down at the end of the result does nothing";
  vscroll(win::SB_LINEUP);
  EXPECT_EQ(data().recNumber(), bottom - 1);
  expectRowsMatch(30);
}

// A result shorter than the window: the rows after it stay empty, the end is known, the bar goes.
TEST_F(GridCache, ShortResultLeavesRowsEmpty) {
  people(10);
  openGrid(300, 400);
  ASSERT_GT(data().dataRows(), 10);
  EXPECT_TRUE(data().atEnd());
  EXPECT_EQ(data().recCount(), 10);
  expectRowsMatch(10);
  EXPECT_EQ(vMax(), 0) << "the vertical bar is hidden";
  vscroll(win::SB_LINEDOWN);
  vscroll(win::SB_PAGEDOWN);
  vscroll(win::SB_BOTTOM);
  EXPECT_EQ(data().recNumber(), 1);
  expectRowsMatch(10);
}

// After the statement ends the rows stay on the screen and scrolling does nothing.
TEST_F(GridCache, EndedStatementKeepsRows) {
  people(100);
  openGrid(300, 200);
  vscroll(win::SB_PAGEDOWN);
  const int32_t top = data().recNumber();
  vbcGridEndSQL(data());
  EXPECT_EQ(data().hstmt(), 0);
  vscroll(win::SB_PAGEDOWN);
  vscroll(win::SB_TOP);
  EXPECT_EQ(data().recNumber(), top);
  expectRowsMatch(100);
  EXPECT_EQ(host_->property(grid_, "Text"), "") << "no statement, no text";
}

}  // namespace
}  // namespace grid_cache_test
