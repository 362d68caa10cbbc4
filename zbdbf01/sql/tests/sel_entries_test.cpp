// The driver's result entries on prepared statements: describing columns, binding, counting,
// parameters, the type and column lists, Esc during the first fetch, and closing a connection
// whose statements still hold work files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/sql/statement/dbf_error_list.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_materialize.h"
#include "zbdbf01/sql/select/sel_sort.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zmutl01/foundation/utl_collate.h"

namespace {

using dbftest::newField;
using dbftest::raisedId;

class SelEntries : public dbftest::DbfTest, protected seltest::TempFolder {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    onT_.enter();
    c_ = connect();
    const DbfNewField fields[] = {newField("NAME", 'C', 10), newField("PAY", 'N', 8, 2),
                                  newField("RATE", 'N', 10, 3), newField("OK", 'L', 1)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("EMP.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c_, "EMP.DBF");
    for (int i = 0; i < 40; ++i) {
      append(u, {"N" + std::to_string(i % 7), std::to_string(i * 3) + ".50", "1.250", i % 2 ? "T" : "F"});
    }
    dbfEndStatement(dbftest::statementOf(u));
  }
  void TearDown() override {
    selSetSortLimitsForTesting(nullptr);
    DbfTest::TearDown();
  }

  DrvStmtHandle prepare(const char* sql) {
    DrvStmtHandle h = 0;
    if (DBPREPARE(conn(), sql, -1, &h) > 1) ADD_FAILURE() << sql << ": " << seltest::lastError(conn(), 0);
    return h;
  }
  DrvConnHandle conn() const { return reinterpret_cast<DrvConnHandle>(c_); }

  seltest::OnDriveT onT_;
  DbfConnection* c_ = nullptr;
};

TEST_F(SelEntries, DescribeBindAndCount) {
  const DrvStmtHandle h = prepare("SELECT PAY, NAME + 'X', OK FROM EMP");
  char name[16];
  uint16_t nameLength = sizeof name, sqlType = 0, valueType = 0;
  int32_t precision = 0, display = 0;
  int16_t nullable = 0;
  ASSERT_EQ(DBDESCRIBECOL(h, 1, name, &nameLength, &sqlType, &precision, &valueType, &display, &nullable), 0);
  EXPECT_EQ(std::string(name, nameLength), "PAY");
  EXPECT_EQ(sqlType, 3);
  EXPECT_EQ(valueType, 3);
  EXPECT_EQ(static_cast<uint32_t>(precision), 0x80020007u);  // width 7, 2 decimals, bit 31
  EXPECT_EQ(display, precision);
  EXPECT_EQ(nullable, -1);
  nameLength = sizeof name;
  ASSERT_EQ(DBDESCRIBECOL(h, 2, name, &nameLength, &sqlType, &precision, &valueType, &display, &nullable), 0);
  EXPECT_EQ(sqlType, 2);
  EXPECT_EQ(nameLength, 0);
  EXPECT_EQ(DBDESCRIBECOL(h, 4, name, &nameLength, &sqlType, &precision, &valueType, &display, &nullable),
            kDrvBadColumn);
  EXPECT_EQ(DBNUMCOLS(h), 3);
  int32_t length = 2;
  int16_t ok = 0;
  EXPECT_EQ(DBBINDCOL(h, 0, 0, &ok, &length, 0), kDrvBadColumn);
  ASSERT_EQ(DBBINDCOL(h, 3, 0, &ok, &length, 0), 0);
  int32_t fetched = 0;
  ASSERT_EQ(DBFETCH(h, kFetchAbsolute, 1, 2, &fetched), 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(DBCOUNT(h), 2);  // rows delivered so far
  DBENDSTMT(h, kEndStmtDrop);
  // With an ORDER BY nothing is counted before the first fetch.
  const DrvStmtHandle sorted = prepare("SELECT NAME FROM EMP ORDER BY NAME");
  EXPECT_EQ(DBCOUNT(sorted), 0);
  DBENDSTMT(sorted, kEndStmtDrop);
}

TEST_F(SelEntries, TypeListAndColumnList) {
  DrvStmtHandle types = 0;
  ASSERT_EQ(DBGETTYPEINFO(conn(), 0, &types), 0);
  EXPECT_EQ(DBNUMCOLS(types), 11);
  char name[32];
  uint16_t nameLength = sizeof name, sqlType = 0, valueType = 0;
  int32_t precision = 0, display = 0;
  int16_t nullable = 0;
  EXPECT_EQ(DBDESCRIBECOL(types, 1, name, &nameLength, &sqlType, &precision, &valueType, &display, &nullable),
            kDrvNotSupported);
  int32_t fetched = 0;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(DBFETCH(types, kFetchNext, 1, 0, &fetched), 0);
    char text[32];
    int32_t length = sizeof text;
    ASSERT_EQ(DBGETDATA(types, 1, text, &length), 0);
    names.emplace_back(text, static_cast<size_t>(length));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"CHAR", "MEMO", "NUMERIC"}));
  EXPECT_EQ(DBCOUNT(types), 3);
  DrvStmtHandle columns = 0;
  ASSERT_EQ(DBCOLUMNS(conn(), "", 0, "EMP", -1, nullptr, 0, nullptr, 0, &columns), 0);
  EXPECT_EQ(DBNUMCOLS(columns), 8);
  ASSERT_EQ(DBFETCH(columns, kFetchAbsolute, 1, 3, &fetched), 0);  // RATE N(10,3)
  int16_t value = 0;
  int32_t length = sizeof value;
  ASSERT_EQ(DBGETDATA(columns, 5, &value, &length), 0);
  EXPECT_EQ(value, 9);
  ASSERT_EQ(DBGETDATA(columns, 6, &value, &length), 0);
  EXPECT_EQ(value, 3);
  uint8_t narrow[2] = {0, 0xAA};  // a caller that keeps the scale in 8 bits
  length = 1;
  ASSERT_EQ(DBGETDATA(columns, 6, narrow, &length), 0);
  EXPECT_EQ(narrow[0], 3);
  EXPECT_EQ(narrow[1], 0xAA);
  length = sizeof value;
  ASSERT_EQ(DBGETDATA(columns, 4, &value, &length), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(DBFETCH(columns, kFetchAbsolute, 1, 5, &fetched), kDrvNoData);
  DrvStmtHandle missing = 0;
  EXPECT_EQ(DBCOLUMNS(conn(), "", 0, "NOSUCH", -1, nullptr, 0, nullptr, 0, &missing), kDrvError);
  EXPECT_EQ(missing, 0u);
  // The type list is ended with its connection when nobody ends it.
}

TEST_F(SelEntries, ParametersMustFitTheirType) {
  const DrvStmtHandle h = prepare("SELECT NAME FROM EMP WHERE OK = ? AND PAY > ?");
  const int32_t four = 4;
  EXPECT_EQ(DBSETPARAM(h, 0, 1, 4, 0, 0, 0, &four, 4), kDrvError);  // a 32-bit integer for a logical
  EXPECT_NE(seltest::lastError(conn(), h).find("Incompatible datatypes"), std::string::npos);
  const int16_t yes = 1;
  const double hundred = 100;
  EXPECT_EQ(DBSETPARAM(h, 0, 1, 5, 0, 0, 0, &yes, 2), 0);
  EXPECT_EQ(DBSETPARAM(h, 0, 2, 7, 0, 0, 0, &hundred, 8), 0);
  EXPECT_EQ(DBSETPARAM(h, 0, 3, 7, 0, 0, 0, &hundred, 8), kDrvBadColumn);
  int32_t fetched = 0;
  int rows = 0;
  while (DBFETCH(h, kFetchNext, 1, 0, &fetched) == 0) ++rows;
  EXPECT_EQ(rows, 3);  // OK for odd i, PAY = 3i + 0.5 > 100 from i = 34: 35, 37, 39
}

// Esc during the first fetch of a sort through run files: result 2, nothing posted, no run file
// left; the next fetch runs the statement again.
TEST_F(SelEntries, EscDuringTheFirstFetchLeavesNoWorkFiles) {
  const SelSortLimits tiny{8 * 16, 16};
  selSetSortLimitsForTesting(&tiny);
  const DrvStmtHandle h = prepare("SELECT NAME FROM EMP ORDER BY NAME DESC");
  win::PostAppMessage(0, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
  int32_t fetched = 0;
  EXPECT_EQ(DBFETCH(h, kFetchNext, 1, 0, &fetched), kDrvAborted);
  EXPECT_EQ(dbfListResult(c_, reinterpret_cast<DbfStatement*>(h)), 0);
  EXPECT_LE(tempFiles(), 1);  // at most the connection's row-map file
  int rows = 0;
  while (DBFETCH(h, kFetchNext, 1, 0, &fetched) == 0) ++rows;
  EXPECT_EQ(rows, 40);
}

// DBCLOSE with statements open: their group and row work files and the row map's file all go.
TEST_F(SelEntries, ClosingTheConnectionRemovesEveryWorkFile) {
  const DrvStmtHandle grouped = prepare("SELECT NAME, COUNT(*) FROM EMP GROUP BY NAME");
  const DrvStmtHandle united = prepare("SELECT NAME FROM EMP UNION SELECT NAME FROM EMP");
  int32_t fetched = 0;
  ASSERT_EQ(DBFETCH(grouped, kFetchNext, 1, 0, &fetched), 0);
  ASSERT_EQ(DBFETCH(united, kFetchNext, 1, 0, &fetched), 0);
  // The group file, the row file and the row map are open, without names from their start: a
  // process that dies leaves none of them.
  EXPECT_NE(c_->tempHandle, 0);
  EXPECT_EQ(tempFiles(), 0);
  close(c_);
  EXPECT_EQ(tempFiles(), 0);
}

// Under a national collation a subquery is sorted in that order; the search over it must compare
// the same way, or it misses values whose bytes order otherwise ("\xC4pfel" sorts before "Birne"
// nationally, after "Zitrone" bytewise).
TEST_F(SelEntries, SubquerySearchComparesAsTheSortOrdered) {
  utlSetCollationForTesting(true);
  const DbfNewField fields[] = {newField("ID", 'N', 4), newField("S", 'C', 10)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("FRUIT.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c_, "FRUIT.DBF");
  const char* fruit[] = {"Zitrone", "\xC4pfel", "Birne", "Kiwi", "\xD6l", "Banane", "Apfel"};
  for (int i = 0; i < 7; ++i) append(u, {std::to_string(i + 1), fruit[i]});
  dbfEndStatement(dbftest::statementOf(u));
  const DrvStmtHandle h = prepare("SELECT ID FROM FRUIT WHERE S IN (SELECT S FROM FRUIT WHERE ID > 1)");
  int32_t fetched = 0;
  int rows = 0;
  while (DBFETCH(h, kFetchNext, 1, 0, &fetched) == 0) ++rows;
  utlResetCollationForTesting();
  utlInitCollation();
  EXPECT_EQ(rows, 6);  // every fruit but the first is found in the subquery
}

// A row that cannot be produced (a number field holding letters) ends the result at the last good
// row: the error is posted once, and later fetches end there instead of failing again.
TEST_F(SelEntries, AnErrorCutsTheResultAtTheLastGoodRow) {
  DbfTableUse* u = use(c_, "EMP.DBF");
  dbfReadRecord(u, 4);
  std::memcpy(u->recordBuffer + u->table->fields[1].offset, "  abc.de", 8);
  u->stateFlags |= kStateChanged;
  dbfWriteRecord(u, 0);
  dbfEndStatement(dbftest::statementOf(u));
  const DrvStmtHandle h = prepare("SELECT NAME FROM EMP WHERE PAY >= 0");
  int32_t fetched = 0;
  for (int r = 1; r <= 3; ++r) ASSERT_EQ(DBFETCH(h, kFetchNext, 1, 0, &fetched), 0);
  EXPECT_EQ(DBFETCH(h, kFetchNext, 1, 0, &fetched), kDrvError);
  EXPECT_NE(seltest::lastError(conn(), h).find("Unsupported decimal format"), std::string::npos);
  EXPECT_EQ(DBFETCH(h, kFetchNext, 1, 0, &fetched), kDrvNoData);
  EXPECT_EQ(DBFETCH(h, kFetchLast, 1, 0, &fetched), 0);
  EXPECT_EQ(reinterpret_cast<DbfStatement*>(h)->currentRow, 3u);
}

}  // namespace
