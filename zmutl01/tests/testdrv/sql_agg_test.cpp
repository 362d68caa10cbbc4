// Aggregates through libzmutl01.so on the scriptable test driver: sums, extremes, counts and
// averages as rows are fetched, the NULL rule of dBASE sources, texts compared without their
// trailing blanks, and creating, deleting and reading totals per level.
#include <string>

#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/tests/support/agg_value.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace sql_agg_test {

// The kind numbers as the aggregate exports take them. They run without gaps from 0 to 4, so 5,
// the kind the last test expects to be refused, is the first number past them.
constexpr uint16_t kSum = 0, kMin = 1, kMax = 2, kCount = 3, kAverage = 4;

// A null level reads the grand total over all counted rows; a level from the cursor's break chain
// reads that level's own total of the same column and kind.
zbtest::AggValue total(SqlCursor* c, SqlBreakLevel* level, uint16_t column, uint16_t kind) {
  return zbtest::aggValue(c, level, column, kind);
}

// Settings must be written before open is called, because open logs on and runs the statement in
// one go. Totals are then created, filled by SQLFETCH and read back through total().
class SqlAgg : public SqlDriverTest {
 protected:
  // A logged-on source named info serving the rows, and a cursor on them.
  SqlCursor* open(const char* info, const char* result, const char* rows, const char* sql,
                  uint16_t logMode = kSqlLogOn) {
    ini("ZBTST", "Info1", info);
    ini("ZBTST", "Result", result);
    ini("ZBTST", "Rows", rows);
    EXPECT_NE(logon(), nullptr);
    return run(sql, logMode);
  }
};

// N holds 10, NULL and 20.
struct NullRuleCase {
  const char* label;
  const char* info;      // the source's name: DBASE makes dialect 4
  const char* ansi;      // answer to option 0x4020
  uint32_t count;
  // The maximum has no field: it is 20 whether the NULL is skipped or counted as 0.
  double sum, min, average;
};

TEST_F(SqlAgg, NullsAreSkippedExceptOnDbaseWithoutAnsiCompatibility) {
  // Skipped, the NULL leaves 10 and 20: count 2, minimum 10, average 30 / 2 = 15. Counted as 0 it
  // gives count 3, minimum 0, average 30 / 3 = 10. The sum is 30 either way, so only the other
  // three tell the rules apart.
  const NullRuleCase cases[] = {
      {"database source", "Ingres", "0", 2, 30, 10, 15},
      {"dBASE, ANSI compatibility off", "DBASE", "0", 3, 30, 0, 10},
      {"dBASE, ANSI compatibility on", "DBASE", "1", 2, 30, 10, 15},
  };
  for (const NullRuleCase& k : cases) {
    SCOPED_TRACE(k.label);
    ini("ZBTST", "Info1", k.info);
    ini("ZBTST", "Option0x4020", k.ansi);
    ini("ZBTST", "Result", "N:4:4:10");
    ini("ZBTST", "Rows", "10;~;20");
    ASSERT_NE(logon(), nullptr);
    SqlCursor* c = run("SELECT n FROM t", kSqlLogOn);
    for (uint16_t kind : {kSum, kMin, kMax, kCount, kAverage}) SQLAGGCREATE(c, nullptr, 0, kind, 0);
    EXPECT_EQ(total(c, nullptr, 0, kSum).length, kSqlLengthNull);  // nothing accumulated yet
    // Fetching row 3 directly also totals rows 1 and 2 on the way, which aggRows confirms.
    SQLFETCH(c, 3);
    EXPECT_EQ(c->aggRows, 3u);
    EXPECT_EQ(total(c, nullptr, 0, kCount).count, k.count);
    EXPECT_EQ(total(c, nullptr, 0, kCount).length, 4);
    EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kSum).number, k.sum);
    EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kMin).number, k.min);
    EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kMax).number, 20);
    EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kAverage).number, k.average);
    // The average reads as 8 bytes, where the count above takes 4.
    EXPECT_EQ(total(c, nullptr, 0, kAverage).length, 8);
    logoff();
  }
}

TEST_F(SqlAgg, TextExtremesIgnoreTrailingBlanksAndComeZeroPadded) {
  SqlCursor* c = open("Ingres", "S:1:1:5", "b  ;a ;c;~", "SELECT s FROM t");
  for (uint16_t kind : {kMin, kMax, kCount}) SQLAGGCREATE(c, nullptr, 0, kind, 0);
  SQLFETCH(c, 4);
  const uint16_t width = c->columns[0]->width;
  const zbtest::AggValue min = total(c, nullptr, 0, kMin);
  EXPECT_EQ(min.length, width);
  // The value fills the column's whole width: the blank of "a " is gone and zero bytes take up the
  // rest.
  EXPECT_EQ(min.bytes, std::string("a") + std::string(width - 1u, '\0'));
  // c_str() stops at the first zero byte, so the padding plays no part in this comparison.
  EXPECT_EQ(total(c, nullptr, 0, kMax).bytes.c_str(), std::string("c"));
  // A count of a text column is the count, the NULL left out.
  EXPECT_EQ(total(c, nullptr, 0, kCount).count, 3u);
  EXPECT_EQ(total(c, nullptr, 0, kCount).length, 4);
}

// On dBASE without ANSI compatibility a NULL date-time counts, above every date.
TEST_F(SqlAgg, ANullDateTimeOnDbaseBecomesTheMaximumAndReadsAsNull) {
  SqlCursor* c = open("DBASE", "D:11:8:26", "1990-01-05 00:00:00.000000;~;1989-01-05 00:00:00.000000",
                      "SELECT d FROM t");
  for (uint16_t kind : {kMin, kMax, kCount}) SQLAGGCREATE(c, nullptr, 0, kind, 0);
  // Stopping at row 1 first gives the maximum a real date, so the NULL of row 2 has something to
  // displace.
  SQLFETCH(c, 1);
  // 26 characters and a closing zero byte make the length of 27 checked below.
  EXPECT_EQ(total(c, nullptr, 0, kMax).bytes, std::string("1990-01-05 00:00:00.000000") + '\0');
  SQLFETCH(c, 3);
  // Row 3 holds a real date again, yet the maximum stays NULL, while the minimum still moves down
  // to 1989.
  EXPECT_TRUE(total(c, nullptr, 0, kMax).null());
  EXPECT_EQ(total(c, nullptr, 0, kMin).bytes, std::string("1989-01-05 00:00:00.000000") + '\0');
  EXPECT_EQ(total(c, nullptr, 0, kMin).length, 27);
  EXPECT_EQ(total(c, nullptr, 0, kCount).count, 3u);
  EXPECT_EQ(total(c, nullptr, 0, kCount).length, 4);
}

TEST_F(SqlAgg, CreatingAgainKeepsTotalsWhileANewKindCountsFromTheFirstRow) {
  ini("ZBTST", "Cap9.0", "0x3F");
  SqlCursor* c = open("Ingres", "N:4:4:10", "1;2;3;4", "SELECT n FROM t", kSqlLogOff);
  SQLAGGCREATE(c, nullptr, 0, kSum, 7);
  SQLFETCH(c, 3);
  SQLAGGCREATE(c, nullptr, 0, kSum, 9);  // same kind: only the caller's byte
  EXPECT_EQ(c->aggRows, 3u);
  // Only the sum exists at this point, so the head of the column's list is its node.
  EXPECT_EQ(static_cast<const SqlAggNode*>(c->columns[0]->aggs)->callerByte, 9);
  EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kSum).number, 6);
  SQLAGGCREATE(c, nullptr, 0, kMax, 0);  // a new kind starts every total again
  EXPECT_EQ(c->aggRows, 0u);
  SQLFETCH(c, 3);  // the current row, fetched again to count rows 1 to 3
  EXPECT_EQ(c->aggRows, 3u);
  EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kSum).number, 6);
  EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kMax).number, 3);
  // A reset empties the totals but keeps them created: without another SQLAGGCREATE, the fetch of
  // row 4 counts again from row 1, 1 + 2 + 3 + 4 = 10.
  SQLAGGRESET(c);
  EXPECT_EQ(total(c, nullptr, 0, kSum).length, kSqlLengthNull);
  SQLFETCH(c, 4);
  EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kSum).number, 10);
}

TEST_F(SqlAgg, DeletingOneKindOrEveryKindOfALevel) {
  SqlCursor* c = open("Ingres", "N:4:4:10", "1;2", "SELECT n FROM t");
  SQLBREAK(c);
  SqlBreakLevel* level = c->breakChain;
  // The level and the grand totals share a column and two kinds, so a delete that ignored its
  // level argument would show up in the checks below.
  for (uint16_t kind : {kSum, kCount, kMax}) SQLAGGCREATE(c, level, 0, kind, 0);
  SQLAGGCREATE(c, nullptr, 0, kSum, 0);
  SQLAGGCREATE(c, nullptr, 0, kCount, 0);
  SQLAGGDELETE(c, nullptr, 0, kCount);
  EXPECT_EQ(total(c, nullptr, 0, kCount).found, 0);
  EXPECT_EQ(total(c, nullptr, 0, kSum).found, 1);
  // Kind -1 stands for every kind, here of this level alone.
  SQLAGGDELETE(c, level, 0, -1);
  for (uint16_t kind : {kSum, kCount, kMax}) EXPECT_EQ(total(c, level, 0, kind).found, 0);
  EXPECT_EQ(level->loggedAggs, nullptr);
  EXPECT_EQ(total(c, nullptr, 0, kSum).found, 1);  // the grand total stays
  SQLFETCH(c, 2);
  // The surviving sum still accumulates after its neighbours are gone: 1 + 2 = 3.
  EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kSum).number, 3);
}

TEST_F(SqlAgg, ARolledBackTransactionCountsTheTotalsAgain) {
  SqlCursor* c = open("Ingres", "N:4:4:10", "1;2;3", "SELECT n FROM t");
  SQLAGGCREATE(c, nullptr, 0, kSum, 0);
  CMGSTARTTRANSACTION(conn_, kTransDriver);
  SQLFETCH(c, 3);
  EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kSum).number, 6);
  // The rollback drops what the fetches counted but not the total itself, which reads as NULL
  // until the next fetch.
  CMGROLLBACK(conn_);
  EXPECT_EQ(c->aggRows, 0u);
  EXPECT_TRUE(total(c, nullptr, 0, kSum).null());
  SQLFETCH(c, 2);
  // Rows 1 and 2 alone give 3; a total that had kept its old 6 would differ.
  EXPECT_DOUBLE_EQ(total(c, nullptr, 0, kSum).number, 3);
}

TEST_F(SqlAgg, ColumnsKindsAndLevelsOutsideTheCursorAreRefused) {
  SqlCursor* c = open("DBASE", "N:4:4:10", "1", "SELECT n FROM t");
  // A second cursor supplies a break level that is real but not in the first cursor's chain.
  SqlCursor* other = run("SELECT n FROM t", kSqlLogOn);
  SQLBREAK(other);
  // The result has a single column, so index 1 is the first one out of range.
  SQLAGGCREATE(c, nullptr, 1, kSum, 0);
  SQLAGGCREATE(c, nullptr, 0, 5, 0);
  SQLAGGCREATE(c, other->breakChain, 0, kSum, 0);
  EXPECT_EQ(c->columns[0]->aggs, nullptr);
  // An accepted new kind would have set aggRows to 0, as the test of creating again shows; a
  // refused one leaves it untouched.
  EXPECT_EQ(c->aggRows, kSqlRowUnknown);
  const zbtest::AggValue t = total(c, nullptr, 1, kSum);
  EXPECT_EQ(t.found, 0);
  EXPECT_EQ(t.length, 12345);
  SQLAGGDELETE(c, nullptr, 7, -1);  // nothing to do, nothing read
}

}  // namespace
