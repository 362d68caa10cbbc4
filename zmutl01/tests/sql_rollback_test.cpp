// The reset of a cursor at transaction end, white-box on a cursor with a row log: a roll-back
// undoes the inserts, updates and deletes the transaction made in the log, newest first; a commit
// only forgets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/tests/support/log_cursor.h"

namespace {

class SqlRollback : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.setColumns({20});
    for (int r = 1; r <= 10; ++r) {
      const std::string v = "row " + std::to_string(r);
      c_.setValue(0, &v);
      sqlLogAppendRow(c_.get());
    }
    c_->rowCount = 10;
    c_.conn().transactionMode = 2;
  }
  // Every row of the log, by reading each back.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= c_->loggedRows; ++r) {
      EXPECT_TRUE(sqlReadRowFromLog(c_.get(), r)) << r;
      out.push_back(c_.value(0));
    }
    return out;
  }
  void change(uint32_t row, const char* text) {
    ASSERT_TRUE(sqlReadRowFromLog(c_.get(), row));
    const std::string v = text;
    c_.setValue(0, &v);
    c_.column(0).flags |= kSqlColChanged;
    sqlLogRewriteRow(c_.get());
    c_.column(0).flags &= static_cast<uint16_t>(~kSqlColChanged);
  }

  zbtest::LogCursor c_;
};

std::vector<std::string> tenRows() {
  std::vector<std::string> out;
  for (int r = 1; r <= 10; ++r) out.push_back("row " + std::to_string(r));
  return out;
}

TEST_F(SqlRollback, InsertsUpdatesAndDeletesAreUndoneNewestFirst) {
  const std::string inserted = "new";
  c_.setValue(0, &inserted);
  sqlLogInsertRow(c_.get(), 3);
  change(2, "first");
  change(2, "second");
  ASSERT_TRUE(sqlReadRowFromLog(c_.get(), 6));  // old row 5
  sqlLogDeleteRow(c_.get());
  EXPECT_EQ(rows()[2], "new");
  EXPECT_EQ(rows()[1], "second");
  ASSERT_GT(c_->undoCount, 0);
  c_->state |= kSqlStateRowLocked;
  sqlCursorAfterRollback(c_.get());
  EXPECT_EQ(c_->undoCount, 0);
  EXPECT_EQ(c_->currentRow, 0u);
  EXPECT_EQ(c_->state & kSqlStateRowLocked, 0);
  EXPECT_EQ(c_->loggedRows, 10u);
  EXPECT_EQ(c_->rowCount, 10u);
  EXPECT_EQ(rows(), tenRows());
}

TEST_F(SqlRollback, ACommitKeepsTheChanges) {
  change(4, "kept");
  c_->state |= kSqlStateRowLocked;
  sqlCursorAfterCommit(c_.get());
  EXPECT_EQ(c_->undoCount, 0);
  EXPECT_EQ(c_->state & kSqlStateRowLocked, 0);
  std::vector<std::string> expected = tenRows();
  expected[3] = "kept";
  EXPECT_EQ(rows(), expected);
}

}  // namespace
