// Break levels and masks through libzmutl01.so on the scriptable test driver: numbering and
// chaining of levels, break fields and their refusal, undoing and dropping levels with their
// totals, groups with their saved totals, and masks that decide when a value changes.
#include <string>

#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_break.h"
#include "zmutl01/include/zb_msk.h"
#include "zmutl01/tests/support/agg_value.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace sql_break_test {

constexpr uint16_t kSum = 0, kCount = 3;

class SqlBreak : public SqlDriverTest {
 protected:
  SqlCursor* open(const char* result, const char* rows, const char* sql) {
    ini("ZBTST", "Info1", "Ingres");
    ini("ZBTST", "Result", result);
    ini("ZBTST", "Rows", rows);
    EXPECT_NE(logon(), nullptr);
    return run(sql, kSqlLogOn);
  }
  static double sum(SqlCursor* c, SqlBreakLevel* level, uint16_t column) {
    const zbtest::AggValue v = zbtest::aggValue(c, level, column, kSum);
    return v.null() ? -1 : v.number;
  }
  static uint32_t count(SqlCursor* c, SqlBreakLevel* level, uint16_t column) {
    return zbtest::aggValue(c, level, column, kCount).count;
  }
  // Every node of every column belongs to the cursor or to a level still in its chain.
  static bool nodesBelong(const SqlCursor* c) {
    for (uint16_t i = 0; i < c->columnCount; ++i) {
      for (auto* n = static_cast<const SqlAggNode*>(c->columns[i]->aggs); n != nullptr; n = n->nextInColumn) {
        bool found = n->level == nullptr;
        for (const SqlCursor* l = c->breakChain; l != nullptr; l = l->breakChain) found |= l == n->level;
        if (!found) return false;
      }
    }
    return true;
  }
  static uint16_t fieldLevel(const SqlCursor* c, uint16_t column) {
    const auto* v = static_cast<const SqlBreakValue*>(c->columns[column]->breakValue);
    return v == nullptr ? 0 : v->level;
  }
};

TEST_F(SqlBreak, LevelsNumberFromTheOutermostAndUndoTakesTheNewestWithItsFieldsAndTotals) {
  SqlCursor* c = open("A:4:4:10,B:4:4:10,N:4:4:10", "1|1|5;1|2|6;2|2|7", "SELECT a, b, n FROM t");
  SQLBREAK(c);
  SQLBREAKFIELD(c, 0);
  SqlBreakLevel* outer = c->breakChain;
  SQLBREAK(c);
  SQLBREAKFIELD(c, 1);
  SqlBreakLevel* inner = c->breakChain;
  EXPECT_EQ(outer->breakLevel, 1);
  EXPECT_EQ(inner->breakLevel, 2);
  EXPECT_EQ(inner->breakChain, outer);
  EXPECT_EQ(c->breakCount, 2);
  EXPECT_EQ(fieldLevel(c, 0), 1);
  EXPECT_EQ(fieldLevel(c, 1), 2);
  SQLAGGCREATE(c, inner, 2, kSum, 0);
  SQLAGGCREATE(c, outer, 2, kSum, 0);
  SQLAGGCREATE(c, nullptr, 2, kSum, 0);
  SQLFETCH(c, 3);
  // Inner groups (1,1) (1,2) (2,2); outer groups 1 and 2, holding two and one inner group.
  EXPECT_EQ(inner->rowCount, 3u);
  EXPECT_EQ(outer->rowCount, 2u);
  EXPECT_EQ(outer->groupedRows, 3u);
  SQLBREAKUNDOLAST(c);
  EXPECT_EQ(c->breakChain, outer);
  EXPECT_EQ(c->breakCount, 1);
  EXPECT_EQ(fieldLevel(c, 0), 1);
  EXPECT_EQ(c->columns[1]->breakValue, nullptr);
  EXPECT_TRUE(nodesBelong(c));  // no node is left pointing at the freed level
  // The remaining level groups rows again, not the groups of the level that went.
  SQLFETCH(c, 3);
  EXPECT_EQ(outer->rowCount, 2u);
  EXPECT_EQ(outer->groupedRows, 3u);
  EXPECT_EQ(sum(c, outer, 2), 7);
  EXPECT_EQ(sum(c, nullptr, 2), 18);
  SQLFETCH(c, 1);
  EXPECT_EQ(outer->currentRow, 1u);
  EXPECT_EQ(sum(c, outer, 2), 11);
}

TEST_F(SqlBreak, ASecondBreakOnAFieldIsRefusedWithItsName) {
  SqlCursor* c = open("A:4:4:10,B:4:4:10", "1|1", "SELECT a, b FROM t");
  SQLBREAK(c);
  SQLBREAKFIELD(c, 1);
  SQLBREAK(c);
  SQLBREAKFIELD(c, 1);
  EXPECT_EQ(ctx_->errorId, 4517);
  EXPECT_NE(error(ctx_).find("You cannot add another break to this field: "), std::string::npos);
  EXPECT_NE(error(ctx_).find("B"), std::string::npos);
  EXPECT_EQ(fieldLevel(c, 1), 1);
  SQLBREAKFIELD(c, 2);  // past the result: refused, nothing kept
  EXPECT_EQ(ctx_->errorId, 0);
}

TEST_F(SqlBreak, ResetDropsEveryLevelAndTheGrandTotalsOnlyWithFlagOne) {
  for (uint16_t flags : {0, 1}) {
    SCOPED_TRACE(flags);
    SqlCursor* c = open("A:4:4:10,N:4:4:10", "1|5;2|6", "SELECT a, n FROM t");
    SQLAGGCREATE(c, nullptr, 1, kSum, 0);
    SQLBREAK(c);
    SQLBREAKFIELD(c, 0);
    SQLAGGCREATE(c, c->breakChain, 1, kSum, 0);
    SQLBREAK(c);
    SQLFETCH(c, 2);
    SQLBREAKRESET(c, flags);
    EXPECT_EQ(c->breakChain, nullptr);
    EXPECT_EQ(c->breakCount, 0);
    EXPECT_EQ(c->columns[0]->breakValue, nullptr);
    EXPECT_EQ(c->columns[1]->aggs != nullptr, flags == 0);
    EXPECT_TRUE(nodesBelong(c));
    SQLFETCH(c, 1);
    SQLFETCH(c, 2);
    EXPECT_EQ(ctx_->errorId, 0);
    logoff();
  }
}

TEST_F(SqlBreak, GroupsKeepTheirChildCountsAndSavedTotals) {
  SqlCursor* c = open("A:4:4:10,N:4:4:10", "1|1;1|2;2|3;2|4;2|5", "SELECT a, n FROM t");
  SQLBREAK(c);
  SQLBREAKFIELD(c, 0);
  SqlBreakLevel* level = c->breakChain;
  SQLAGGCREATE(c, level, 1, kCount, 0);
  SQLAGGCREATE(c, level, 1, kSum, 0);
  SQLFETCH(c, 5);
  EXPECT_EQ(level->rowCount, 2u);
  EXPECT_EQ(level->currentRow, 2u);
  EXPECT_EQ(count(c, level, 1), 3u);
  EXPECT_EQ(sum(c, level, 1), 12);
  SQLFETCH(c, 2);  // from the log: group 1's totals are loaded back
  EXPECT_EQ(level->currentRow, 1u);
  EXPECT_EQ(count(c, level, 1), 2u);
  EXPECT_EQ(sum(c, level, 1), 3);
  SQLFETCH(c, 4);
  EXPECT_EQ(count(c, level, 1), 3u);
  EXPECT_EQ(sum(c, level, 1), 12);
}

// NULL and NULL are the same value; NULL and an empty text are not.
TEST_F(SqlBreak, NullsGroupTogetherButNotWithAnEmptyText) {
  SqlCursor* c = open("S:1:1:5,N:4:4:10", "~|1;~|2;|3;|4;x|5", "SELECT s, n FROM t");
  SQLBREAK(c);
  SQLBREAKFIELD(c, 0);
  SQLAGGCREATE(c, c->breakChain, 1, kSum, 0);
  SQLFETCH(c, 5);
  EXPECT_EQ(c->breakChain->rowCount, 3u);
  SQLFETCH(c, 2);
  EXPECT_EQ(sum(c, c->breakChain, 1), 3);
  SQLFETCH(c, 3);
  EXPECT_EQ(sum(c, c->breakChain, 1), 7);
}

TEST_F(SqlBreak, AMaskGroupsByTheDisplayedValueAndABadMaskKeepsTheOldOne) {
  SqlCursor* c = open("D:11:8:26,N:4:4:10",
                      "1990-01-05 00:00:00.000000|1;1990-07-01 00:00:00.000000|2;"
                      "1991-03-01 00:00:00.000000|3",
                      "SELECT d, n FROM t");
  SQLBREAK(c);
  SQLBREAKFIELD(c, 0);
  SqlBreakLevel* level = c->breakChain;
  SQLAGGCREATE(c, level, 1, kSum, 0);
  SQLFETCH(c, 3);
  EXPECT_EQ(level->rowCount, 3u);  // every date differs
  SQLMASKSET(c, 0, "YYYY");
  ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
  BcvMask* yearMask = c->columns[0]->mask;
  ASSERT_NE(yearMask, nullptr);
  EXPECT_EQ(level->groupedRows, 0u);  // a mask on a break field groups again
  SQLFETCH(c, 3);
  EXPECT_EQ(level->rowCount, 2u);
  EXPECT_EQ(sum(c, level, 1), 3);
  SQLFETCH(c, 2);
  EXPECT_EQ(sum(c, level, 1), 3);
  SQLMASKSET(c, 0, "[US");
  EXPECT_EQ(ctx_->errorId, kMsgMaskCommandEnd);
  EXPECT_EQ(c->columns[0]->mask, yearMask);
}

}  // namespace
