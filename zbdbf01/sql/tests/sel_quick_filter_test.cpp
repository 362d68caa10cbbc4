// Comparisons of fields with constants decided on the record's bytes reject exactly the rows the
// evaluator rejects: each condition runs as written (its comparisons at the WHERE's top) and
// inside an OR that hides them from the quick test, over texts with trailing blanks, NUL and
// control bytes, bytes past ASCII, constants longer than the field, blank and asterisk numbers,
// numbers written without the point where the decimals begin, under ANSI and dBASE compatibility.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/tests/dbf_sql_support.h"

namespace {

using seltest::Row;

class SelQuickFilter : public dbftest::DbfSqlTest {
 protected:
  void SetUp() override {
    DbfSqlTest::SetUp();
    c_ = connect();
    const DbfNewField fields[] = {dbftest::newField("ID", 'N', 4), dbftest::newField("T", 'C', 6),
                                  dbftest::newField("N", 'N', 7, 2)};
    ASSERT_EQ(dbftest::raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("Q.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* q = use(c_, "Q.DBF");
    const char* texts[] = {"ABC", "ABC  ", "AB", "", "abc", "ABCDEF", "B"};
    const char* numbers[] = {"1.5", "", "-3.25", "0", "500.00", "12.34", "1.50"};
    for (int i = 1; i <= 21; ++i) append(q, {std::to_string(i), texts[i % 7], numbers[(i / 3) % 7]});
    const uint16_t header = q->table->headerLength, length = q->table->recordLength;
    const uint16_t t = q->table->fields[1].offset, n = q->table->fields[2].offset;
    dbfEndStatement(dbftest::statementOf(q));
    close(c_);
    // Texts other programs write: a NUL inside a text, asterisks and a point out of place.
    std::fstream file(onT("Q.DBF"), std::ios::in | std::ios::out | std::ios::binary);
    const auto put = [&](int record, uint16_t offset, const std::string& bytes) {
      file.seekp(header + (record - 1) * length + offset);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    put(2, t, std::string("AB\0C  ", 6));
    put(3, n, "*******");
    put(4, n, "   12.3");
    put(5, n, "  -0.00");
    // A byte past ASCII, and a control byte after a matching text (not blank: the longer is greater).
    put(8, t, "\xC4" "BC   ");
    put(9, t, std::string("ABC\x01  ", 6));
    put(10, t, "ABC\t  ");  // a tab counts as blank
    file.close();
    c_ = connect("CHARSET=ANSI");
  }

  std::vector<Row> rows(const std::string& sql) {
    DrvStmtHandle h = 0;
    EXPECT_LE(DBPREPARE(handle(c_), sql.c_str(), -1, &h), 1) << sql;
    if (h == 0) return {};
    std::vector<Row> r = seltest::allRows(handle(c_), h, reinterpret_cast<DbfStatement*>(h)->columnCount);
    DBENDSTMT(h, 4);
    return r;
  }

  DbfConnection* c_ = nullptr;
};

TEST_F(SelQuickFilter, RejectsWhatTheEvaluatorRejects) {
  const char* const conditions[] = {
      "T = 'ABC'", "T = 'AB'", "T <> 'ABC'", "T > 'AB'", "T <= 'ABC '", "T = ''", "T < 'B'",
      "N > 1.5", "N = 1.5", "N <= 0", "N <> 0", "N >= -3.25", "N = 12.3", "N < 500",
      "1.5 < N", "'ABC' = T", "T = 'ABC' AND N > 0", "N > 0 AND T <> 'B' AND ID < 15",
      "T = 'ABD'", "T > 'ABCD'", "T < 'ABCDEFG'", "T = 'ABCDEFG'", "T >= 'AB'", "T < 'a'", "T > 'B'",
  };
  for (const char* options : {"", " (COMPATIBILITY=DBASE)", " (CHARSET=IBMPC)"}) {
    for (const char* condition : conditions) {
      const std::string from = std::string("SELECT ID FROM Q") + options;
      SCOPED_TRACE(from + " WHERE " + condition);
      EXPECT_EQ(rows(from + " WHERE " + condition), rows(from + " WHERE (" + condition + ") OR ID = 0"));
    }
  }
}

// A scan passes over the records its read blocks hold that the quick tests reject, block after
// block: the rows and the rows' count are those of the evaluator, whatever the blocks' bounds.
TEST_F(SelQuickFilter, ScansPassOverRejectedRecordsAcrossBlocks) {
  const DbfNewField fields[] = {dbftest::newField("ID", 'N', 6), dbftest::newField("T", 'C', 60)};
  ASSERT_EQ(dbftest::raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("BIG.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* big = use(c_, "BIG.DBF");
  for (int i = 1; i <= 2500; ++i) append(big, {std::to_string(i), i % 997 == 0 || i > 2490 ? "HIT" : "MISS"});
  dbfEndStatement(dbftest::statementOf(big));
  const char* const conditions[] = {"T = 'HIT'", "T = 'HIT' AND ID > 1000", "T <> 'MISS'", "ID < 3", "ID > 2499"};
  for (const char* condition : conditions) {
    SCOPED_TRACE(condition);
    const std::vector<Row> quick = rows(std::string("SELECT ID FROM BIG WHERE ") + condition);
    EXPECT_EQ(quick, rows(std::string("SELECT ID FROM BIG WHERE (") + condition + ") OR ID = 0"));
    EXPECT_FALSE(quick.empty());
    const std::vector<Row> count = rows(std::string("SELECT COUNT(*) FROM BIG WHERE ") + condition);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(std::stod(count[0][0]), static_cast<double>(quick.size()));
  }
}

}  // namespace
