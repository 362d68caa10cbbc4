// Joins through a hash of the inner table give the rows of the nested loops, in their order:
// every join form (inner and outer joins, several tables, equalities of several columns, texts of
// other widths and with trailing blanks, numbers of other widths, dates, logicals, blank values
// and deleted records, under ANSI and dBASE compatibility, with and without tags) runs once with
// hashing and once as plain nested loops, and the two results are compared row for row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zbdbf01/sql/select/sel_join_hash.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/tests/dbf_sql_support.h"

namespace {

using seltest::Row;

// Puts the join settings back however a test ends.
struct JoinSettingsScope {
  SelJoinSettings saved = selJoinSettings();
  ~JoinSettingsScope() { selJoinSettings() = saved; }
};

class SelJoin : public dbftest::DbfSqlTest {
 protected:
  void SetUp() override {
    DbfSqlTest::SetUp();
    c_ = connect();
    // A: K C(3), N N(6,2), D, L, W C(5); B the same shape with M N(8,3); C a small lookup.
    makeTable("A.DBF", 'N', 6, 2);
    makeTable("B.DBF", 'N', 8, 3);
    const DbfNewField lookup[] = {dbftest::newField("ID", 'N', 5), dbftest::newField("NAME", 'C', 8)};
    ASSERT_EQ(dbftest::raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("C.DBF").c_str(), false, lookup); }), 0);
    const char* keys[] = {"A", "AB", "ABC", " ", "", "b"};
    const char* numbers[] = {"1.5", "0", "-2.25", "", "10", "1.50"};
    const char* dates[] = {"2001-02-03", "", "1999-12-31"};
    const char* logicals[] = {"T", "F", ""};
    const char* wides[] = {"A", "AB   ", "ABCDE", ""};
    DbfTableUse* a = use(c_, "A.DBF");
    for (int i = 1; i <= 60; ++i) {
      append(a, {std::to_string(i), keys[i % 6], numbers[(i / 2) % 6], dates[i % 3], logicals[(i / 3) % 3], wides[i % 4]});
    }
    DbfTableUse* b = use(c_, "B.DBF");
    for (int i = 1; i <= 45; ++i) {
      append(b, {std::to_string(i), keys[(i * 5) % 6], numbers[i % 6], dates[(i / 2) % 3], logicals[i % 3], wides[(i / 3) % 4]});
    }
    DbfTableUse* c = use(c_, "C.DBF");
    for (int i = 1; i <= 12; ++i) append(c, {std::to_string(i * 4), "C" + std::to_string(i)});
    for (DbfTableUse* u : {a, b, c}) dbfEndStatement(dbftest::statementOf(u));
    script(c_, {{"DELETE FROM A WHERE ID = 7", 1}, {"DELETE FROM B WHERE ID = 8 OR ID = 9", 2}});
  }

  void makeTable(const std::string& name, char numberType, uint8_t width, uint8_t decimals) {
    const DbfNewField fields[] = {dbftest::newField("ID", 'N', 5), dbftest::newField("K", 'C', 3),
                                  dbftest::newField(name == "A.DBF" ? "N" : "M", numberType, width, decimals),
                                  dbftest::newField("D", 'D', 8), dbftest::newField("L", 'L', 1),
                                  dbftest::newField("W", 'C', 5)};
    ASSERT_EQ(dbftest::raisedId([&] { dbfCreateTable(c_->newFileFormat, dos(name).c_str(), false, fields); }), 0);
  }

  struct Result {
    std::vector<Row> rows;
    uint32_t innerReads = 0;  // records read of the last table of the FROM list
  };

  Result select(const std::string& sql) {
    Result r;
    DrvStmtHandle h = 0;
    const int16_t prepared = DBPREPARE(handle(c_), sql.c_str(), -1, &h);
    EXPECT_LE(prepared, 1) << seltest::lastError(handle(c_), 0);
    if (h == 0) return r;
    auto* s = reinterpret_cast<DbfStatement*>(h);
    DbfTableUse* last = s->tableUses;
    while (last->next != nullptr) last = last->next;
    const uint32_t before = last->table->recordReads;
    r.rows = seltest::allRows(handle(c_), h, s->columnCount);
    r.innerReads = last->table->recordReads - before;
    DBENDSTMT(h, 4);
    return r;
  }

  // The query with hashing and as nested loops: the same rows in the same order.
  Result same(const std::string& sql) {
    SCOPED_TRACE(sql);
    JoinSettingsScope scope;
    selJoinSettings().hashing = false;
    const Result loops = select(sql);
    selJoinSettings() = scope.saved;
    const Result hashed = select(sql);
    EXPECT_EQ(hashed.rows, loops.rows);
    return hashed;
  }

  DbfConnection* c_ = nullptr;
};

// Each query with both compatibilities (ANSI: blank-padded texts, blank values NULL; dBASE:
// texts compared over the right operand's length, blank values 0, empty dates, false).
const char* const kQueries[] = {
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.K = B.K",
    "SELECT B.ID, A.ID FROM B{}, A WHERE A.K = B.K",
    "SELECT A.ID, B.ID, A.N, B.M FROM A{}, B WHERE B.M = A.N",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.D = B.D AND A.L = B.L",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.W = B.K",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.K = B.K AND A.N = B.M AND B.ID > 3",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.ID = B.M",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.K = B.K OR A.ID = B.ID",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.K = B.K AND (A.N > 0 OR B.L)",
    "SELECT A.ID, B.ID, C.NAME FROM A{}, B, C WHERE A.K = B.K AND C.ID = B.ID",
    "SELECT C.NAME, A.ID, B.ID FROM C{}, A, B WHERE A.ID = C.ID AND B.W = A.W",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.K *= B.K",
    "SELECT A.ID, B.ID, C.NAME FROM A{}, B, C WHERE A.K *= B.K AND C.ID = A.ID",
    "SELECT A.ID, B.ID FROM A{}, B WHERE A.K = B.K ORDER BY B.M DESC, A.ID",
    "SELECT A.K, COUNT(*) FROM A{}, B WHERE A.K = B.K GROUP BY A.K",
    "SELECT A.ID FROM A{} WHERE EXISTS (SELECT B.ID FROM B, C WHERE B.ID = C.ID AND B.K = A.K)",
};

std::string withOptions(std::string sql, const std::string& options) {
  return sql.replace(sql.find("{}"), 2, options);
}

TEST_F(SelJoin, EveryJoinFormGivesTheRowsOfTheNestedLoopsInOrder) {
  for (const char* q : kQueries) {
    same(withOptions(q, ""));
    same(withOptions(q, " (COMPATIBILITY=DBASE)"));
    same(withOptions(q, " (RECORDS=ALL)"));
  }
}

TEST_F(SelJoin, WithTagsTheInnerTableIsReachedThroughThem) {
  script(c_, {{"CREATE INDEX /K ON B (K)", 0}, {"CREATE INDEX /ID ON C (ID)", 0}, {"CREATE INDEX /N ON A (N)", 0}});
  for (const char* q : kQueries) {
    same(withOptions(q, ""));
    same(withOptions(q, " (COMPATIBILITY=DBASE)"));
  }
  // The tag on the inner table's join column: a probe reads only the records it names.
  const Result r = same("SELECT A.ID, C.NAME FROM A, C WHERE C.ID = A.ID");
  EXPECT_EQ(r.rows.size(), 12u);
  EXPECT_LE(r.innerReads, 24u);
}

TEST_F(SelJoin, AHashedInnerTableIsReadOnce) {
  // C has no tag: with hashing it is read once, each of A's rows then visits its matches only.
  const Result r = same("SELECT A.ID, C.NAME FROM A, C WHERE C.ID = A.ID");
  EXPECT_EQ(r.rows.size(), 12u);
  EXPECT_LE(r.innerReads, 12u + 12u);
  JoinSettingsScope scope;
  selJoinSettings().hashing = false;
  EXPECT_GE(select("SELECT A.ID, C.NAME FROM A, C WHERE C.ID = A.ID").innerReads, 59u * 12u);
}

// A much smaller outer table is hashed first (only the inner records its values meet enter the
// hash) and a first table's rows that meet no inner record are passed over on their bytes: the
// rows and their order stay those of the nested loops.
TEST_F(SelJoin, ASmallOuterTableIsHashedFirst) {
  DbfTableUse* b = use(c_, "B.DBF");
  for (int i = 46; i <= 1400; ++i) {
    append(b, {std::to_string(i), std::string(1, static_cast<char>('A' + i % 7)), std::to_string(i % 13)});
  }
  dbfEndStatement(dbftest::statementOf(b));
  const char* const queries[] = {
      "SELECT C.NAME, B.ID FROM C{}, B WHERE B.ID = C.ID",
      "SELECT A.ID, B.ID FROM A{}, B WHERE B.M = A.N",
      "SELECT A.ID, B.ID FROM A{}, B WHERE A.K = B.K AND A.N = B.M",
      "SELECT C.NAME, B.ID, A.ID FROM C{}, B, A WHERE B.ID = C.ID AND A.K = B.K",
      "SELECT B.ID, C.NAME FROM B{}, C WHERE C.ID = B.ID",
  };
  for (const char* q : queries) {
    same(withOptions(q, ""));
    same(withOptions(q, " (COMPATIBILITY=DBASE)"));
    same(withOptions(q, " (RECORDS=ALL)"));
  }
}

TEST_F(SelJoin, AnInnerTableBeyondTheMemoryGoesThroughAWorkFile) {
  // B grows past one chunk of the hash; its records are not kept, so each visit reads the file.
  DbfTableUse* b = use(c_, "B.DBF");
  for (int i = 46; i <= 1400; ++i) {
    append(b, {std::to_string(i), std::string(1, static_cast<char>('A' + i % 7)), std::to_string(i % 13)});
  }
  dbfEndStatement(dbftest::statementOf(b));
  JoinSettingsScope scope;
  selJoinSettings().chunkEntries = 512;
  selJoinSettings().keptBytes = 0;
  for (const char* q : kQueries) same(withOptions(q, ""));
  // 40 of A's rows hold 0, 10 or 1.5, each met by up to 111 of B's records (nested loops: 82,600).
  const Result r = same("SELECT A.ID, B.ID FROM A, B WHERE B.M = A.N");
  EXPECT_LT(r.innerReads, 1400u + 40u * 111u);
}

TEST_F(SelJoin, AnUncorrelatedExistsInsideACorrelatedSubqueryRunsOncePerExecution) {
  const std::string inner = "SELECT A.ID FROM A WHERE A.ID IN (SELECT B.ID FROM B WHERE B.K = A.K";
  const std::vector<Row> expected = select(inner + ")").rows;
  ASSERT_FALSE(expected.empty());
  DbfTable* c = use(c_, "C.DBF")->table;
  const uint32_t before = c->recordReads;
  DrvStmtHandle h = 0;
  ASSERT_LE(DBPREPARE(handle(c_), (inner + " AND EXISTS (SELECT C.ID FROM C WHERE C.ID > 40))").c_str(), -1, &h), 1);
  const uint16_t columns = reinterpret_cast<DbfStatement*>(h)->columnCount;
  EXPECT_EQ(seltest::allRows(handle(c_), h, columns), expected);
  // Run for every row of the correlated subquery, the EXISTS would read C hundreds of times.
  EXPECT_LE(c->recordReads - before, 12u);
  // A new execution runs it again: it now finds nothing.
  script(c_, {{"DELETE FROM C WHERE ID > 40", 2}});
  ASSERT_EQ(DBEXECUTE(h), 0);
  EXPECT_TRUE(seltest::allRows(handle(c_), h, columns).empty());
  DBENDSTMT(h, 4);
}

}  // namespace
