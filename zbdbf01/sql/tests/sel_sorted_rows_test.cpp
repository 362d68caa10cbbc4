// A sorted result carries its rows' records through the sort: fetching it reads no record again,
// gives the rows the records held when they were read, and falls back to reading the table where
// the row map has moved on (rows fetched again after a new execution see the table as it is then).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "zbdbf01/sql/select/sel_materialize.h"
#include "zbdbf01/sql/select/sel_sort.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/tests/dbf_sql_support.h"

namespace {

using seltest::Row;

class SelSortedRows : public dbftest::DbfSqlTest {
 protected:
  void SetUp() override {
    DbfSqlTest::SetUp();
    c_ = connect();
    const DbfNewField fields[] = {dbftest::newField("ID", 'N', 5), dbftest::newField("NAME", 'C', 12),
                                  dbftest::newField("PAY", 'N', 8, 2)};
    ASSERT_EQ(dbftest::raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("P.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* p = use(c_, "P.DBF");
    table_ = p->table;
    for (int i = 1; i <= 300; ++i) {
      append(p, {std::to_string(i), "N" + std::to_string((i * 37) % 101), std::to_string((i * 53) % 97) + ".25"});
    }
    dbfEndStatement(dbftest::statementOf(p));
  }
  void TearDown() override {
    selSetSortLimitsForTesting(nullptr);
    DbfSqlTest::TearDown();
  }

  struct Result {
    std::vector<Row> rows;
    uint32_t reads = 0;
  };
  Result fetchAll(DrvStmtHandle h) {
    const uint32_t before = table_->recordReads;
    Result r;
    r.rows = seltest::allRows(handle(c_), h, reinterpret_cast<DbfStatement*>(h)->columnCount);
    r.reads = table_->recordReads - before;
    return r;
  }
  Result select(const std::string& sql) {
    DrvStmtHandle h = 0;
    EXPECT_LE(DBPREPARE(handle(c_), sql.c_str(), -1, &h), 1);
    Result r = fetchAll(h);
    DBENDSTMT(h, 4);
    return r;
  }

  DbfConnection* c_ = nullptr;
  DbfTable* table_ = nullptr;
};

TEST_F(SelSortedRows, FetchingASortedResultReadsEachRecordOnce) {
  const char* const queries[] = {
      "SELECT * FROM P ORDER BY NAME, ID",
      "SELECT NAME, PAY FROM P WHERE PAY > 20 ORDER BY PAY DESC",
      "SELECT DISTINCT NAME FROM P ORDER BY NAME",
      "SELECT A.ID, B.ID FROM P A, P B WHERE A.ID = B.ID + 150 ORDER BY B.NAME",
  };
  for (const char* q : queries) {
    SCOPED_TRACE(q);
    SelSortLimits plain;
    plain.carryRecords = false;
    selSetSortLimitsForTesting(&plain);
    const Result read = select(q);
    selSetSortLimitsForTesting(nullptr);
    const Result carried = select(q);
    EXPECT_EQ(carried.rows, read.rows);
    EXPECT_LT(carried.reads, read.reads);
  }
  // Every row fetched, and fetched again backwards: the table is read by the scan alone.
  DrvStmtHandle h = 0;
  ASSERT_LE(DBPREPARE(handle(c_), "SELECT * FROM P ORDER BY PAY, ID", -1, &h), 1);
  const Result first = fetchAll(h);
  EXPECT_EQ(first.rows.size(), 300u);
  EXPECT_LE(first.reads, 300u);
  int32_t fetched = 0;
  const uint32_t before = table_->recordReads;
  for (int32_t row = 300; row >= 1; --row) ASSERT_EQ(DBFETCH(h, kFetchAbsolute, 1, row, &fetched), 0);
  EXPECT_EQ(table_->recordReads, before);
  // A new execution sorts again and sees a change made meanwhile.
  script(c_, {{"UPDATE P SET PAY = -1 WHERE ID = 300", 1}});
  ASSERT_EQ(DBEXECUTE(h), 0);
  const Result again = fetchAll(h);
  ASSERT_FALSE(again.rows.empty());
  EXPECT_EQ(again.rows.front().front(), "300.00");
  DBENDSTMT(h, 4);
}

// A large sorted result (a join of 9,000 rows) reaches the row map as it is fetched: rows fetched
// in any order, before and after the rest have been delivered, and through run files, are the
// rows of the sort, and no fetch reads the table. Ending the statement with most rows undelivered
// is clean.
TEST_F(SelSortedRows, RowsFetchedAheadOfDeliveryAreTheSortedRows) {
  struct Pair {
    int a, b;
  };
  auto nameOf = [](int i) { return "N" + std::to_string((i * 37) % 101); };
  std::vector<Pair> order;
  for (int a = 1; a <= 300; ++a) {
    for (int b = 1; b <= 30; ++b) order.push_back({a, b});
  }
  std::sort(order.begin(), order.end(), [&](const Pair& x, const Pair& y) {
    return std::make_tuple(nameOf(x.a), x.b, x.a) < std::make_tuple(nameOf(y.a), y.b, y.a);
  });
  const SelSortLimits tiny{64 * 1024, 1024};  // runs of a few hundred rows
  const SelSortLimits* const kLimits[] = {nullptr, &tiny};
  const int32_t kPattern[] = {1, 2, 8999, 3, 4096, 4097, 4095, 9000, 5000, 1, 9001};
  for (const SelSortLimits* limits : kLimits) {
    SCOPED_TRACE(limits == nullptr ? "in memory" : "run files");
    selSetSortLimitsForTesting(limits);
    DrvStmtHandle h = 0;
    ASSERT_LE(DBPREPARE(handle(c_),
                        "SELECT A.ID, B.ID FROM P A, P B WHERE B.ID <= 30 ORDER BY A.NAME, B.ID, A.ID",
                        -1, &h),
              1);
    int32_t fetched = 0;
    ASSERT_EQ(DBFETCH(h, kFetchAbsolute, 1, 1, &fetched), 0);
    const uint32_t before = table_->recordReads;
    for (const int32_t row : kPattern) {
      SCOPED_TRACE(row);
      const int16_t result = DBFETCH(h, kFetchAbsolute, 1, row, &fetched);
      if (row > static_cast<int32_t>(order.size())) {
        EXPECT_NE(result, 0);
        continue;
      }
      ASSERT_EQ(result, 0);
      const Pair& expected = order[static_cast<size_t>(row - 1)];
      EXPECT_EQ(seltest::render(h, 1), std::to_string(expected.a) + ".00");
      EXPECT_EQ(seltest::render(h, 2), std::to_string(expected.b) + ".00");
    }
    EXPECT_EQ(table_->recordReads, before);
    ASSERT_EQ(DBEXECUTE(h), 0);  // again, and ended after its first row
    ASSERT_EQ(DBFETCH(h, kFetchAbsolute, 1, 1, &fetched), 0);
    EXPECT_EQ(seltest::render(h, 1), std::to_string(order[0].a) + ".00");
    DBENDSTMT(h, 4);
  }
}

}  // namespace
