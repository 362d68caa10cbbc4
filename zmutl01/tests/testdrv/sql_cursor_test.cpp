// Opening, describing, executing and closing cursors through libzmutl01.so on the scriptable
// test driver: column records as callers read them, parameter values in the SQL the driver
// receives, driver failures reaching the manager context.
#include <cstdint>
#include <cstring>
#include <string>

#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace {

using SqlCursorRecords = SqlDriverTest;

TEST_F(SqlCursorRecords, CallerAreasLieDirectlyInFrontOfAlignedRecords) {
  ini("ZBTST", "Result", "A:1:1:10");
  ini("ZBTST", "ResultRows", "1");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT a FROM t");
  ASSERT_NE(c, nullptr) << error(ctx_);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % alignof(std::max_align_t), 0u);
  // The area ends where the record begins. With a max_align_t alignment of 16, the 24 bytes start
  // 8 past a boundary, so the record is the aligned part and not the area in front of it.
  EXPECT_EQ(static_cast<char*>(sqlCursorArea(c)), reinterpret_cast<char*>(c) - 24);
  ASSERT_EQ(c->columnCount, 1);
  SqlColumn* col = c->columns[0];
  EXPECT_EQ(reinterpret_cast<uintptr_t>(col) % alignof(std::max_align_t), 0u);
  // The caller's bytes are zero and its own to write.
  auto* area = static_cast<unsigned char*>(sqlColumnArea(c, col));
  // The zero check has to come before the fill. The fill comes before the flags are read, so a
  // pattern spilling into their high byte would show there as 0x5A00.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(area[i], 0) << i;
  std::memset(area, 0x5A, 12);
  EXPECT_EQ(col->flags & 0xFF00, 0);
  // The cursor heads its connection's list from the open on. Closing it must unlink it, and as it
  // was the sole entry the head goes back to null.
  EXPECT_EQ(conn_->cursors, c);
  SQLCLOSE(c);
  EXPECT_EQ(conn_->cursors, nullptr);
}

TEST_F(SqlCursorRecords, ColumnsAreDescribedWithWidthsAndFlags) {
  // name:native:valuetype:display:nullable. Decimals pack precision and signed scale.
  ini("ZBTST", "Result",
      "ID:4:4:10:0,NAME:1:1:300,MEMO:101:1:65535,NEG:1:1:-5,D1:3:3:131082,D2:3:3:16646149,"
      "D3:3:3:393218,WHEN:8:8:26,FLAG:110:5:1,MY COL:1:1:8");
  ini("ZBTST", "Info1", "Ingres");
  ini("ZBTST", "ResultRows", "1");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT * FROM t");
  ASSERT_NE(c, nullptr) << error(ctx_);
  ASSERT_EQ(c->columnCount, 10) << error(ctx_);
  struct Expect {
    const char* name;
    uint16_t width;
    uint16_t flags;
  };
  // ID alone carries a fifth field of 0, so a column that omits the field counts as nullable. The
  // character and long columns stop at a width of 255, whether the driver reports 300, 65535 or
  // the negative -5. D1 packs 131082 = 0x0002000A, precision 10 and scale 2, and ten digits with a
  // sign nibble fill 6 bytes. A name with a blank in it is stored with its quotes.
  const Expect expected[] = {
      {"ID", 4, kSqlColFixed},
      {"NAME", 255, kSqlColShortChar | kSqlColNullable},
      {"MEMO", 255, kSqlColLong | kSqlColNullable},
      {"NEG", 255, kSqlColShortChar | kSqlColNullable},
      {"D1", 6, kSqlColFixed | kSqlColNullable},
      {"D2", 4, kSqlColFixed | kSqlColNullable},
      {"D3", 6, kSqlColFixed | kSqlColNullable},
      {"WHEN", 26, kSqlColDateTime | kSqlColNullable},
      {"FLAG", 2, kSqlColLogical | kSqlColNullable},
      {"\"MY COL\"", 8, kSqlColShortChar | kSqlColNullable},
  };
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SCOPED_TRACE(expected[i].name);
    const SqlColumn* col = c->columns[i];
    EXPECT_STREQ(col->name, expected[i].name);
    EXPECT_EQ(col->width, expected[i].width);
    EXPECT_EQ(col->flags, expected[i].flags);
    EXPECT_EQ(col->tableNumber, 1);
  }
  // 16646149 is 0x00FE0005: the 5 is the precision, and 0xFE read as a signed byte is the scale of
  // -2. Reading that byte as unsigned would give a scale of 254.
  EXPECT_EQ(sqlDecimalPrecision(c->columns[5]->displaySize), 5);
  EXPECT_EQ(sqlDecimalScale(c->columns[5]->displaySize), -2);
  EXPECT_EQ(c->state & kSqlStateWildcard, kSqlStateWildcard);
  EXPECT_EQ(c->state & kSqlStateReadOnly, 0);
  // The driver's result count of 1 is not taken over as the number of rows; before a fetch the
  // cursor reports it as unknown.
  EXPECT_EQ(c->rowCount, kSqlRowUnknown);
}

TEST_F(SqlCursorRecords, UpdatableColumnsFollowTheStatement) {
  ini("ZBTST", "Result", "A:1:1:5,B:1:1:5");
  ini("ZBTST", "ResultRows", "1");
  ini("ZBTST", "Extension", "DBF");
  ini("ZBTST", "ReadOnlyColumns", "2");
  ASSERT_NE(logon(), nullptr);
  struct Case {
    const char* sql;
    uint16_t flags;
    uint16_t a;  // kSqlColNotUpdatable of each column
    uint16_t b;
  };
  // The first case shows the driver's own mark on column 2: a stays updatable and b does not. In
  // the others the statement or the open flag blocks both columns: an expression beside the
  // read-only b, the read-only open, GROUP BY, DISTINCT, and a SELECT with no FROM clause.
  const Case cases[] = {
      {"SELECT a, b FROM t", kSqlOpenParse, 0, kSqlColNotUpdatable},
      {"SELECT a + 1, b FROM t", kSqlOpenParse, kSqlColNotUpdatable, kSqlColNotUpdatable},
      {"SELECT a, b FROM t", kSqlOpenParse | kSqlOpenReadOnly, kSqlColNotUpdatable, kSqlColNotUpdatable},
      {"SELECT a, b FROM t GROUP BY a, b", kSqlOpenParse, kSqlColNotUpdatable, kSqlColNotUpdatable},
      {"SELECT DISTINCT a, b FROM t", kSqlOpenParse, kSqlColNotUpdatable, kSqlColNotUpdatable},
      {"SELECT a, b", kSqlOpenParse, kSqlColNotUpdatable, kSqlColNotUpdatable},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sql);
    SqlCursor* c = SQLOPEN(conn_, 0, k.sql, k.flags, 0, 0);
    ASSERT_NE(c, nullptr) << error(ctx_);
    // A statement with columns answers 0 here although the driver reports a count of 1; the count
    // comes back for statements without columns, such as a DELETE.
    EXPECT_EQ(SQLEXECUTE(c), 0);
    ASSERT_EQ(c->columnCount, 2) << error(ctx_);
    EXPECT_EQ(c->columns[0]->flags & kSqlColNotUpdatable, k.a);
    EXPECT_EQ(c->columns[1]->flags & kSqlColNotUpdatable, k.b);
    // The cursor turns read-only exactly when neither column can be updated. In the first case a
    // is still updatable, so the state bit must stay clear.
    EXPECT_EQ((c->state & kSqlStateReadOnly) != 0, k.a != 0 && k.b != 0);
    SQLCLOSE(c);
  }
}

TEST_F(SqlCursorRecords, AliasesAndSelectListNamesReachTheColumns) {
  ini("ZBTST", "Result", "A:1:1:5,EXPR:1:1:5");
  ini("ZBTST", "ResultRows", "1");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("select a  .  b x, c+d \"Quoted Name\" from t");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->columnCount, 2) << error(ctx_);
  EXPECT_STREQ(c->columns[0]->alias, "X");
  // The name is folded to upper case and its runs of blanks shrink to one, while a quoted alias
  // keeps its case and its quotes.
  EXPECT_STREQ(c->columns[0]->name, "A . B");
  EXPECT_STREQ(c->columns[1]->alias, "\"Quoted Name\"");
  EXPECT_EQ(c->columns[1]->flags & kSqlColComputed, kSqlColComputed);
  // Aliases are cut out before the driver sees the statement, so X and "Quoted Name" exist in the
  // column records alone. Keywords are rewritten in upper case, but the column text keeps the
  // caller's case and spacing.
  EXPECT_EQ(calls("DBPREPARE").back(), "DBPREPARE SELECT a  .  b,c+d FROM t");
}

TEST_F(SqlCursorRecords, SeveralTablesGiveQualifiedNamesTablesAndJoins) {
  ini("ZBTST", "Extension", "DBF");
  ini("ZBTST", "Names1", "K,X");
  ini("ZBTST", "Names2", "K,W");
  ini("ZBTST", "Result", "K:1:1:5,X:1:1:5,K:1:1:5,W:1:1:5");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT * FROM a, b WHERE a.k = b.k AND x = 1");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->columnCount, 4) << error(ctx_);
  // K occurs in both tables and is qualified in both places; X and W are unique and stay bare. The
  // table numbers follow the order of the FROM clause, starting at 1.
  const char* names[] = {"A.K", "X", "B.K", "W"};
  const uint16_t tables[] = {1, 1, 2, 2};
  for (uint16_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(c->columns[i]->name, names[i]);
    EXPECT_EQ(c->columns[i]->tableNumber, tables[i]) << names[i];
  }
  EXPECT_EQ(c->tableCount, 2);
  // The WHERE clause is split in two: the comparison between columns of both tables becomes the
  // join text, the rest stays as the condition, and the AND between them belongs to neither.
  EXPECT_STREQ(static_cast<const char*>(c->joinText), "a.k = b.k");
  EXPECT_STREQ(c->whereText, "x = 1");
  const JoinTableArray* list = SQLNAMES(c);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->tableCount, 2);
  EXPECT_STREQ(list->tables[1].tableName, "B");
  // The same table twice under one name is refused.
  SqlCursor* twice = run("SELECT * FROM a, a");
  EXPECT_EQ(ctx_->errorId, 4508);
  EXPECT_EQ(error(ctx_), "Duplicate table names not allowed in FROM clause: A");
  SQLCLOSE(twice);
}

TEST_F(SqlCursorRecords, ADatabaseSourceNamesTheColumnsOfItsTablesFromTheCatalog) {
  ini("ZBTST", "Info1", "Ingres");
  ini("ZBTST", "Columns", "K:1:5:0:1,V:1:5:0:1");
  ini("ZBTST", "Result", "K:1:1:5,V:1:1:5,K:1:1:5,V:1:1:5");
  ASSERT_NE(logon(), nullptr);
  // The catalog gives both tables the same columns K and V, so all four names need a qualifier.
  // The alias x stands in for the table name there, giving X.K, while b has no alias and gives
  // B.V.
  SqlCursor* c = run("SELECT * FROM own.a x, b");
  ASSERT_EQ(c->columnCount, 4) << error(ctx_);
  EXPECT_STREQ(c->columns[0]->name, "X.K");
  EXPECT_STREQ(c->columns[3]->name, "B.V");
  EXPECT_EQ(c->columns[3]->tableNumber, 2);
  const auto catalog = calls("DBCOLUMNS");
  ASSERT_EQ(catalog.size(), 2u);
  // The catalog is asked by the real table name and not by the alias, one call per table. The
  // owner stands before the bar and is empty for b, which was written without one.
  EXPECT_EQ(catalog[0], "DBCOLUMNS OWN|A");
  EXPECT_EQ(catalog[1], "DBCOLUMNS |B");
  // Both catalog statements must be ended again, or they would stay open in the driver beside the
  // cursor's own.
  EXPECT_EQ(calls("DBENDSTMT 4 (columns)").size(), 2u);
}

TEST_F(SqlCursorRecords, OneTableKeepsItsWholeWhereClause) {
  ini("ZBTST", "Result", "K:1:1:5");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT k FROM a WHERE a.k = 1 AND k > 0");
  // With one table, a qualified column is no sign of a join: a.k = 1 stays in the condition and
  // the join text stays null.
  EXPECT_EQ(c->joinText, nullptr);
  EXPECT_STREQ(c->whereText, "a.k = 1 AND k > 0");
}

TEST_F(SqlCursorRecords, StatementsWithoutColumnsAnswerTheDriversCount) {
  ini("ZBTST", "ResultRows", "3");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = SQLOPEN(conn_, 0, "DELETE FROM t", kSqlOpenParse, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(SQLEXECUTE(c), 3);
  EXPECT_EQ(c->columnCount, 0);
  EXPECT_EQ(c->state & kSqlStateNotSelect, kSqlStateNotSelect);
}

TEST_F(SqlCursorRecords, ParseFailuresLeaveNoCursor) {
  ASSERT_NE(logon(), nullptr);
  // After the table name, x is read as its alias, so y is the first word left over and the one the
  // message names, in upper case.
  EXPECT_EQ(SQLOPEN(conn_, 0, "SELECT a FROM t x y", kSqlOpenParse, 0, 0), nullptr);
  EXPECT_EQ(ctx_->errorId, 4501);
  EXPECT_EQ(error(ctx_), "Unexpected text at end of SQL query: Y");
  EXPECT_EQ(conn_->cursors, nullptr);
}

TEST_F(SqlCursorRecords, DriverFailuresReachTheContext) {
  ini("ZBTST", "Result", "A:1:1:5");
  ini("ZBTST", "ResultRows", "2");
  ini("ZBTST", "FailAt", "2");  // the execution
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = SQLOPEN(conn_, 0, "SELECT a FROM t", kSqlOpenParse, 0, 0);
  ASSERT_NE(c, nullptr);
  // The scripted count of 2 must not leak out of a failed execution: the result is 0 and no column
  // is described.
  EXPECT_EQ(SQLEXECUTE(c), 0);
  EXPECT_EQ(ctx_->errorId, 9000);
  EXPECT_EQ(error(ctx_), "injected failure");
  EXPECT_EQ(c->columnCount, 0);
  EXPECT_EQ(ctx_->flags & kCtxWarning, 0);
  // A cursor whose execution failed can still be handed to SQLFETCH, which must return without a
  // driver call and leave the cursor on no row.
  SQLFETCH(c, 1);
  EXPECT_EQ(c->currentRow, 0u);
  EXPECT_TRUE(calls("DBFETCH").empty());
}

TEST_F(SqlCursorRecords, DriverWarningsLetExecutionGoOn) {
  ini("ZBTST", "Result", "A:1:1:5");
  ini("ZBTST", "FailAt", "1");  // the preparation
  ini("ZBTST", "FailAtResult", "1");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT a FROM t");
  EXPECT_EQ(c->columnCount, 1);
  EXPECT_EQ(ctx_->errorId, 9000);
  // The error number is 9000 just as for a hard failure. The warning flag is what tells the two
  // apart, so a caller testing errorId alone would take this for a failed execution.
  EXPECT_EQ(ctx_->flags & kCtxWarning, kCtxWarning);
  EXPECT_EQ(calls("DBEXECUTE").size(), 1u);
}

TEST_F(SqlCursorRecords, ProgressReadsSelectsReadOnly) {
  ini("ZBTST", "Info1", "Progress");
  ini("ZBTST", "Result", "A:1:1:5");
  ASSERT_NE(logon(), nullptr);
  run("SELECT a FROM t");
  SqlCursor* u = SQLOPEN(conn_, 0, "UPDATE t SET a = 1", kSqlOpenParse, 0, 0);
  SQLEXECUTE(u);
  const auto prepared = calls("DBPREPARE");
  ASSERT_EQ(prepared.size(), 2u);
  // The suffix is added to the SELECT but not to the UPDATE, which reaches the driver unchanged.
  EXPECT_EQ(prepared[0], "DBPREPARE SELECT a FROM t FOR READ ONLY");
  EXPECT_EQ(prepared[1], "DBPREPARE UPDATE t SET a = 1");
}

// A cursor the batch refers to waits for the transaction's end; any other closes at once, so that
// no count of statements run inside the transaction keeps their driver statements open.
TEST_F(SqlCursorRecords, CloseIsDeferredWhileTheBatchCollects) {
  ini("ZBTST", "Result", "A:1:1:5");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT a FROM t");
  SqlCursor* other = run("SELECT a FROM t");
  CMGSTARTTRANSACTION(conn_, kTransDeferred);
  // The batch entry refers to c and not to the other cursor; this alone decides which of the two
  // closes below is deferred.
  CMGADDBATCHENTRY(conn_, c, kBatchDelete, 1);
  SQLCLOSE(other);
  EXPECT_EQ(conn_->cursors, c);
  EXPECT_EQ(calls("DBENDSTMT").size(), 1u);
  SQLCLOSE(c);
  // Closing a cursor twice while its close is pending changes nothing: it stays linked and its
  // driver statement stays open.
  SQLCLOSE(c);
  EXPECT_EQ(c->state & kSqlStateClosePending, kSqlStateClosePending);
  EXPECT_EQ(conn_->cursors, c);
  EXPECT_EQ(calls("DBENDSTMT").size(), 1u);
  // The mode is set by hand so that the next close is carried out and not deferred again. From
  // then on c is gone and must not be used.
  conn_->transactionMode = 4;
  SQLCLOSE(c);
  conn_->transactionMode = 0;
  EXPECT_EQ(conn_->cursors, nullptr);
  EXPECT_EQ(calls("DBENDSTMT").size(), 2u);
  CMGROLLBACK(conn_);  // frees the batch
}

// ---- parameters --------------------------------------------------------------------------

class SqlParams : public SqlDriverTest {
 protected:
  void SetUp() override {
    SqlDriverTest::SetUp();
    ini("ZBTST", "Result", "A:1:1:5");
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests below can
    // use the connection without checking it.
    ASSERT_NE(logon(), nullptr);
  }
  // The text the driver was asked to prepare.
  std::string prepared() const {
    // The blank after the call's name is part of the prefix, which makes it 10 characters long,
    // the number cut off below. The newest line is taken because one test may prepare several
    // statements in the same journal.
    const auto lines = calls("DBPREPARE ");
    return lines.empty() ? "" : lines.back().substr(10);
  }
};

TEST_F(SqlParams, ValuesStandInTheSqlTheDriverReceives) {
  struct Case {
    uint16_t kind;
    const char* format;
    const char* value;
    const char* text;  // the statement sent, or null when the value is refused
  };
  // Quotes in text are doubled. Dates given as month/day/year are sent year first with six
  // fractional digits, and missing parts are filled with zeros: 13:45 becomes 13:45:00.000000. The
  // time form still carries its date. Logical values accept capital Y and N and send 1 and 0. An
  // empty text is refused as a number and as a logical value.
  const Case cases[] = {
      {kSqlParamText, "", "O'Brien", "SELECT a FROM t WHERE b = 'O''Brien'"},
      {kSqlParamNumber, "", "1234.5", "SELECT a FROM t WHERE b = 1234.5"},
      {kSqlParamNumber, "", "-7", "SELECT a FROM t WHERE b = -7"},
      {kSqlParamNumber, "", "abc", nullptr},
      {kSqlParamNumber, "", "", nullptr},
      {kSqlParamDate, "", "1/31/2024", "SELECT a FROM t WHERE b = {d'2024-01-31 00:00:00.000000'}"},
      {kSqlParamTime, "", "1/31/2024 13:45:10", "SELECT a FROM t WHERE b = {t'2024-01-31 13:45:10.000000'}"},
      {kSqlParamDateTime, "", "1/31/2024 13:45", "SELECT a FROM t WHERE b = {dt'2024-01-31 13:45:00.000000'}"},
      {kSqlParamDate, "", "no date", nullptr},
      {kSqlParamLogical, "", "Y", "SELECT a FROM t WHERE b = 1"},
      {kSqlParamLogical, "", "N", "SELECT a FROM t WHERE b = 0"},
      {kSqlParamLogical, "", "y", nullptr},
      {kSqlParamLogical, "", "", nullptr},
      {9, "", "1", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.kind) + " " + k.value);
    SqlCursor* c = SQLOPEN(conn_, 0, "SELECT a FROM t WHERE b = ?", kSqlOpenParse, 0, 0);
    ASSERT_NE(c, nullptr);
    SQLSETPARAM(c, k.format, k.kind, 1, nullptr, k.value);
    if (k.text == nullptr) {
      // A bad value is refused when it is set, not at execution, and nothing of it is kept in the
      // parameter.
      EXPECT_EQ(ctx_->errorId, 4512);
      EXPECT_EQ(c->params[0].valueText, nullptr);
    } else {
      EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
      SQLEXECUTE(c);
      // The journal is not cleared between cases. A statement that was never sent would show the
      // previous case's text, which differs from the expected one and so still fails.
      EXPECT_EQ(prepared(), k.text);
    }
    SQLCLOSE(c);
  }
}

TEST_F(SqlParams, NumbersIgnoreTheNationalDecimalSign) {
  win::WritePrivateProfileString("intl", "sDecimal", ",", "WIN.INI");
  win::WritePrivateProfileString("intl", "sThousand", ".", "WIN.INI");
  SqlCursor* c = SQLOPEN(conn_, 0, "SELECT a FROM t WHERE b = ?", kSqlOpenParse, 0, 0);
  // The comma is read as the decimal sign set above, but the SQL must carry a point: in a
  // statement, 1,5 would read as two values.
  SQLSETPARAM(c, "", kSqlParamNumber, 1, nullptr, "1,5");
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  SQLEXECUTE(c);
  EXPECT_EQ(prepared(), "SELECT a FROM t WHERE b = 1.5");
  // A null key removes the whole section, so that the comma does not carry over into later tests.
  win::WritePrivateProfileString("intl", nullptr, nullptr, "WIN.INI");
  BCVINIT();
}

TEST_F(SqlParams, MarkersAreTheOnesTheParseCounted) {
  ini("ZBTST", "Result", "Q:1:1:5,A:1:1:5");
  // The select list's "?" and the quoted one stay; the named markers share one value.
  SqlCursor* c = SQLOPEN(conn_, 0, "SELECT '?', a FROM t WHERE b = ?k AND c = '?' AND d = ?k",
                         kSqlOpenParse, 0, 0);
  ASSERT_NE(c, nullptr);
  // The text holds four question marks, but the two inside quotes are plain characters, which
  // leaves two parameters.
  ASSERT_EQ(c->paramCount, 2);
  // Position 0 goes together with a name; without a name the same position is refused.
  SQLSETPARAM(c, "", kSqlParamText, 0, "k", "v");
  // Both markers hold the same pointer, not two equal copies, so the text must not be released
  // once per marker.
  EXPECT_EQ(c->params[0].valueText, c->params[1].valueText);
  SQLEXECUTE(c);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_EQ(prepared(), "SELECT '?', a FROM t WHERE b = 'v' AND c = '?' AND d = 'v'");
}

TEST_F(SqlParams, MissingValuesAndPositionsAreRefused) {
  SqlCursor* c = SQLOPEN(conn_, 0, "SELECT a FROM t WHERE b = ? AND c = ?", kSqlOpenParse, 0, 0);
  // Positions count from 1, so with two markers both 3 and 0 lie outside the range.
  SQLSETPARAM(c, "", kSqlParamText, 3, nullptr, "x");
  EXPECT_EQ(ctx_->errorId, 4513);
  SQLSETPARAM(c, "", kSqlParamText, 0, nullptr, "x");
  EXPECT_EQ(ctx_->errorId, 4513);
  SQLSETPARAM(c, "", kSqlParamText, 1, nullptr, "x");
  EXPECT_EQ(ctx_->errorId, 0);
  // The first marker has its value and the second has none. The gap is found before the statement
  // is prepared, so the driver sees nothing of it.
  EXPECT_EQ(SQLEXECUTE(c), 0);
  EXPECT_EQ(ctx_->errorId, 4513);
  EXPECT_TRUE(calls("DBPREPARE").empty());
}

}  // namespace
