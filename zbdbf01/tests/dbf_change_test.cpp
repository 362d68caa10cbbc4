// The changing statements end to end through DBPREPARE, DBEXECUTE, DBCOUNT and DBENDSTMT: each
// script leaves files that an independent reader (python3-dbfread) reads as expected; the same
// script in a committed transaction leaves the same bytes; a rollback leaves them as they were.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "dbf_process_support.h"
#include "dbf_sql_support.h"
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/dbf_results.h"
#include "zmutl01/foundation/utl_global.h"

namespace {

class DbfChange : public dbftest::DbfSqlTest {
 protected:
  // The rows of a table as python3-dbfread reads them, one line per record: deleted records are
  // marked, values by field name in order.
  std::string peerRows(const std::string& name) const {
    const std::string script =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],load=True,encoding='cp1252')\n"
        "for r in t.records: print('|'.join(str(v) for v in r.values()))\n"
        "for r in t.deleted: print('DELETED '+'|'.join(str(v) for v in r.values()))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + onT(name).string() + " 2>&1";
    return dbftest::commandOutput(command);
  }
  std::string files(const std::string& base) const {
    return readFile(base + ".DBF") + "|" + readFile(base + ".DBT");
  }

};

const std::vector<std::pair<std::string, int32_t>> kScript = {
    {"INSERT INTO EMP VALUES (1, 'ANN', {01/02/1990}, 10.5, .T., 'first memo')", 1},
    {"INSERT INTO EMP (ID, NAME) VALUES (2, 'BOB')", 1},
    {"INSERT INTO EMP (ID, NAME, NOTES) VALUES (3, 'CY', 'cy''s memo')", 1},
    {"UPDATE EMP SET SALARY = ID * 100 WHERE ID >= 2", 2},
    {"UPDATE EMP SET NOTES = NAME + ' again' WHERE ID = 1", 1},
    {"UPDATE EMP SET ID = ID + 1", 3},
    {"UPDATE EMP SET ID = ID + 1", 3},
    {"DELETE FROM EMP WHERE NAME = 'BOB'", 1},
    {"UPDATE EMP SET NAME = 'NOBODY' WHERE ID > 100", 0},
};
const char* const kExpectedRows =
    "3|ANN|1990-01-02|10.5|True|ANN                  again\n"
    "5|CY|None|300.0|None|cy's memo\n"
    "DELETED 4|BOB|None|200.0|None|None\n";

TEST_F(DbfChange, StatementsLeaveWhatAPeerReaderExpects) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE EMP (ID NUMERIC(4), NAME CHAR(20), BIRTH DATE, SALARY NUMBER(9,2), "
              "ACTIVE LOGICAL, NOTES MEMO)", 0}});
  script(c, kScript);
  close(c);
  EXPECT_EQ(peerRows("EMP.DBF"), kExpectedRows);
}

TEST_F(DbfChange, ACommittedScriptWritesTheBytesOfTheDirectOne) {
  const std::string create =
      "CREATE TABLE EMP (ID NUMERIC(4), NAME CHAR(20), BIRTH DATE, SALARY NUMBER(9,2), "
      "ACTIVE LOGICAL, NOTES MEMO)";
  DbfConnection* c = connect();
  script(c, {{create, 0}});
  script(c, {kScript.begin(), kScript.begin() + 3});
  std::filesystem::copy_file(onT("EMP.DBF"), onT("START.DBF"));
  std::filesystem::copy_file(onT("EMP.DBT"), onT("START.DBT"));
  script(c, {kScript.begin() + 3, kScript.end()});
  const std::string direct = files("EMP");
  close(c);

  // The same script in a transaction: rolled back, then committed.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    std::filesystem::copy_file(onT("START.DBF"), onT("EMP.DBF"), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(onT("START.DBT"), onT("EMP.DBT"), std::filesystem::copy_options::overwrite_existing);
    const std::string before = files("EMP");
    DbfConnection* t = connect();
    ASSERT_EQ(DBSETOPTION(handle(t), 0, 0x4032, 1), 0);
    ASSERT_EQ(DBCONTEXT(handle(t), nullptr, -1, 0, 1), 0);
    script(t, {kScript.begin() + 3, kScript.end()});
    ASSERT_EQ(DBTRANSACT(handle(t), commit ? 1 : 2), 0);
    close(t);
    EXPECT_EQ(files("EMP"), commit ? direct : before);
  }
}

TEST_F(DbfChange, CompilerRefusals) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE EMP (NAME CHAR(10), SALARY NUMERIC(8,2), D DATE)", 0}});
  const struct {
    const char* sql;
    int32_t error;
  } kCases[] = {
      {"INSERT INTO EMP VALUES ('SMITH', 10)", kMsgInsertValueCount},
      {"INSERT INTO EMP (NAME) VALUES (SALARY)", kMsgInsertColumnValue},
      {"INSERT INTO EMP (NAME) VALUES (10)", kMsgInsertType},
      {"INSERT EMP VALUES (1)", kMsgInsertNoInto},
      {"INSERT INTO EMP (NAME) ('A')", kMsgInsertNoValues},
      {"UPDATE EMP SET * = 1", kMsgUpdateStar},
      {"UPDATE EMP SET SALARY = (1 + 2", kMsgUpdateParentheses},
      {"UPDATE EMP SALARY = 1", kMsgUpdateNoSet},
      {"UPDATE EMP SET NAME = 1", kMsgUpdateType},
      {"DELETE EMP", kMsgDeleteNoFrom},
      {"CREATE TABLE T (A NUMERIC(20,2))", kMsgNumericWidth},
      {"CREATE TABLE T (A NUMERIC(5,5))", kMsgNumericDecimals},
      {"CREATE TABLE T.TXT (A CHAR(10))", kMsgBadExtension},
      {"CREATE TABLE T (A CHAR(5)) JUNK", kMsgTextAtEnd},
      {"CREATE TABLE T (1A CHAR(5))", kMsgColumnIllegal},
      {"CREATE TABLE T (ABCDEFGHIJK CHAR(5))", kMsgColumnTooLong},
      {"CREATE TABLE T (A BLOB)", kMsgUnknownType},
      {"CREATE TABLE EMP (A CHAR(5))", kMsgFileExists},
      {"CREATE VIEW V", kMsgCreateWhat},
      {"DROP VIEW V", kMsgDropWhat},
      {"DROP INDEX /CITY", kMsgDropIndexNoTable},
      {"GRANT ALL", 3800},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.sql);
    const Run r = run(c, k.sql);
    EXPECT_EQ(r.prepared, 3);
    EXPECT_EQ(r.error, k.error);
  }
  EXPECT_FALSE(std::filesystem::exists(onT("T.DBF")));
  // Index statements run through the index code: its refusals reach the statement.
  const struct {
    const char* sql;
    int16_t executed;
    int32_t error;
  } kIndexCases[] = {
      {"CREATE UNIQUE INDEX X ON EMP (NAME DESC)", 3, kMsgIdxNdxDescending},
      {"CREATE INDEX /CITY ON EMP (NAME)", 0, 0},
      {"DROP INDEX /CITY ON EMP", 0, 0},
      {"DROP INDEX NAMES", 3, kUtlMsgCannotOpenFile},
  };
  for (const auto& k : kIndexCases) {
    SCOPED_TRACE(k.sql);
    const Run r = run(c, k.sql);
    EXPECT_EQ(r.prepared, 0);
    EXPECT_EQ(r.executed, k.executed);
    EXPECT_EQ(r.error, k.error);
  }
  EXPECT_FALSE(std::filesystem::exists(onT("EMP.MDX")));
  EXPECT_FALSE(std::filesystem::exists(onT("X.NDX")));
  script(c, {{"CREATE TABLE T (A NUMERIC(19,2));", 0}});
  DbfTableUse* u = use(c, "T.DBF");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->table->fields[0].width, 20);
}


TEST_F(DbfChange, DropTableTakesOnlyTablesInsideTheDataFolder) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE EMP (NAME CHAR(10), NOTES MEMO)", 0},
             {"INSERT INTO EMP VALUES ('A', 'memo')", 1}});
  std::filesystem::create_directories(folder_ / "outside");
  std::ofstream(folder_ / "outside" / "KEEP.DBF") << "x";
  // The same file by its path on drive C: (the whole Linux tree), outside the data folder T:.
  std::string outside = "DROP TABLE C:" + (folder_ / "outside" / "KEEP").string();
  std::replace(outside.begin(), outside.end(), '/', '\\');
  const struct {
    const char* sql;
    int32_t error;
  } kCases[] = {
      {"DROP TABLE EMP.DBT", kMsgBadExtension},
      {"DROP TABLE EMP.TXT", kMsgBadExtension},
      {outside.c_str(), kMsgCannotOpenFile},
      {"DROP TABLE NOSUCH", kUtlMsgCannotDeleteFile},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.sql);
    const Run r = run(c, k.sql);
    EXPECT_EQ(r.prepared == 3 ? r.prepared : r.executed, 3);
    EXPECT_EQ(r.error, k.error);
  }
  EXPECT_TRUE(std::filesystem::exists(onT("EMP.DBT")));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "outside" / "KEEP.DBF"));
  // A table a statement uses is not deleted under it.
  DbfTableUse* u = use(c, "EMP.DBF");
  EXPECT_EQ(run(c, "DROP TABLE EMP").error, kMsgCannotDeleteOpenFile);
  dbfEndStatement(dbftest::statementOf(u));
  script(c, {{"DROP TABLE EMP", 0}});
  EXPECT_FALSE(std::filesystem::exists(onT("EMP.DBF")));
  EXPECT_FALSE(std::filesystem::exists(onT("EMP.DBT")));
}

// SET M1 = M2 copies the whole memo; a numeric field another program wrote left-justified keeps
// its bytes when another field of the record is updated.
TEST_F(DbfChange, UpdatesCopyWholeMemosAndKeepUntouchedBytes) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE T (N NUMERIC(5), NAME CHAR(4), M1 MEMO, M2 MEMO)", 0},
             {"INSERT INTO T (N, NAME, M2) VALUES (12, 'A', 'x')", 1}});
  close(c);
  // A long second memo and a left-justified number, as other programs write them.
  std::string table = readFile("T.DBF");
  const size_t record = table.size() - 1 - 1 - 5 - 4 - 10 - 10 + 1;
  table.replace(record, 5, "12   ");
  writeFile("T.DBF", table);
  c = connect();
  const std::string longText(3000, 'q');
  script(c, {{"UPDATE T SET M2 = '" + longText + "'", 1}, {"UPDATE T SET M1 = M2", 1},
             {"UPDATE T SET NAME = 'B'", 1}});
  DbfTableUse* u = use(c, "T.DBF");
  dbfReadRecord(u, 1);
  std::string memo;
  ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 2).c_str(), &memo));
  EXPECT_EQ(memo, longText);
  EXPECT_EQ(readFile("T.DBF").substr(record, 5), "12   ");
}

// A change statement's condition runs its subqueries as a SELECT's does: IN, a quantified
// comparison, EXISTS and a bare subquery choose the rows changed.
TEST_F(DbfChange, SubqueriesChooseTheRowsAChangeReaches) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE T (ID NUMERIC(4), N NUMERIC(4))", 0},
             {"CREATE TABLE U (ID NUMERIC(4))", 0},
             {"INSERT INTO T VALUES (1, 0)", 1},
             {"INSERT INTO T VALUES (2, 0)", 1},
             {"INSERT INTO T VALUES (3, 0)", 1},
             {"INSERT INTO T VALUES (4, 0)", 1},
             {"INSERT INTO U VALUES (2)", 1},
             {"INSERT INTO U VALUES (3)", 1},
             {"UPDATE T SET N = 1 WHERE ID IN (SELECT ID FROM U)", 2},
             {"UPDATE T SET N = N + 10 WHERE ID > ALL (SELECT ID FROM U)", 1},
             {"UPDATE T SET N = N + 100 WHERE EXISTS (SELECT ID FROM U WHERE ID = 3)", 4},
             {"DELETE FROM T WHERE ID NOT IN (SELECT ID FROM U)", 2},
             {"UPDATE T SET N = 0 WHERE ID = (SELECT MAX(ID) FROM U)", 1},
             {"DELETE FROM T WHERE N = 101", 1},
             {"UPDATE T SET N = 7 WHERE ID IN (SELECT ID FROM T WHERE N = 0)", 1}});
}

TEST_F(DbfChange, ExecutionRefusals) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE T (A CHAR(4), N NUMERIC(5))", 0}, {"INSERT INTO T VALUES ('A', 1)", 1}});
  EXPECT_EQ(run(c, "INSERT INTO T (A) VALUES (?)").error, kMsgParamsMissing);
  EXPECT_EQ(run(c, "UPDATE T SET N = 123456").error, 3950);
  script(c, {{"INSERT INTO T (A) VALUES (NULL)", 1}});
  ASSERT_EQ(DBSETOPTION(handle(c), 0, 0x4032, 1), 0);
  ASSERT_EQ(DBCONTEXT(handle(c), nullptr, -1, 0, 1), 0);
  const std::string before = readFile("T.DBF");
  EXPECT_EQ(run(c, "PACK T").error, kMsgPackInTransaction);
  EXPECT_EQ(DBTRANSACT(handle(c), 1), 0);
  EXPECT_EQ(readFile("T.DBF"), before);
  script(c, {{"DELETE FROM T WHERE A = 'A'", 1}, {"PACK T", 1}});
}

// The markers of INSERT, UPDATE and DELETE live in their inner SELECT; DBSETPARAM reaches them.
TEST_F(DbfChange, MarkersOfChangingStatementsTakeTheirValues) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE P (A CHAR(4), N NUMERIC(5))", 0}});
  const auto text = [](DrvStmtHandle s, uint16_t n, const char* v) {
    EXPECT_EQ(DBSETPARAM(s, 1, n, 2, 0, 0, 0, v, static_cast<int16_t>(std::strlen(v))), 0);
  };
  const auto number = [](DrvStmtHandle s, uint16_t n, double v) {
    EXPECT_EQ(DBSETPARAM(s, 1, n, 7, 0, 0, 0, &v, 8), 0);
  };
  const auto runWith = [&](const char* sql, const auto& setParams) {
    SCOPED_TRACE(sql);
    DrvStmtHandle s = 0;
    EXPECT_EQ(DBPREPARE(handle(c), sql, -1, &s), 0);
    setParams(s);
    EXPECT_EQ(DBSETPARAM(s, 1, 3, 7, 0, 0, 0, "", 8), kDrvBadColumn);
    EXPECT_EQ(DBEXECUTE(s), 0) << firstError(c, s);
    const int32_t count = DBCOUNT(s);
    DBENDSTMT(s, 4);
    return count;
  };
  const char* insert = "INSERT INTO P (A, N) VALUES (?, ?)";
  EXPECT_EQ(runWith(insert, [&](DrvStmtHandle s) { text(s, 1, "ANN"), number(s, 2, 7); }), 1);
  EXPECT_EQ(runWith(insert, [&](DrvStmtHandle s) { text(s, 1, "BOB"), number(s, 2, 8); }), 1);
  EXPECT_EQ(runWith("UPDATE P SET N = ? WHERE A = ?",
                    [&](DrvStmtHandle s) { number(s, 1, 70), text(s, 2, "ANN"); }),
            1);
  EXPECT_EQ(runWith("DELETE FROM P WHERE N = ?", [&](DrvStmtHandle s) { number(s, 1, 8); }), 1);
  close(c);
  EXPECT_EQ(peerRows("P.DBF"), "ANN|70\nDELETED BOB|8\n");
}

// A date marker takes a date-time text (value type 8), in a value and in a condition.
TEST_F(DbfChange, DateMarkersTakeADateTimeText) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE PD (ID NUMERIC(2), D DATE)", 0}});
  const char* day = "2024-02-29 00:00:00.000000";
  for (const char* sql : {"INSERT INTO PD (ID, D) VALUES (1, ?)", "UPDATE PD SET ID = 2 WHERE D = ?",
                          "UPDATE PD SET D = ? WHERE ID = 2", "INSERT INTO PD VALUES (3, ?)", "DELETE FROM PD WHERE D = ? AND ID = 3"}) {
    SCOPED_TRACE(sql);
    DrvStmtHandle s = 0;
    ASSERT_EQ(DBPREPARE(handle(c), sql, -1, &s), 0);
    EXPECT_EQ(DBSETPARAM(s, 1, 1, 8, 0, 0, 0, day, 26), 0) << firstError(c, s);
    EXPECT_EQ(DBEXECUTE(s), 0) << firstError(c, s);
    EXPECT_EQ(DBCOUNT(s), 1);
    DBENDSTMT(s, 4);
  }
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT ID FROM PD WHERE D = ?", -1, &s), 0);
  EXPECT_EQ(DBSETPARAM(s, 1, 1, 8, 0, 0, 0, day, 26), 0) << firstError(c, s);
  EXPECT_EQ(DBEXECUTE(s), 0) << firstError(c, s);
  int32_t fetched = 0;
  EXPECT_EQ(DBFETCH(s, kFetchFirst, 1, 0, &fetched), 0) << firstError(c, s);
  DBENDSTMT(s, 4);
  close(c);
  EXPECT_EQ(peerRows("PD.DBF"), "2|2024-02-29\nDELETED 3|2024-02-29\n");
}

// Two processes add 1 to the same field many times under record locking; a statement that meets
// the other's lock is run again. No update is lost.
TEST_F(DbfChange, TwoProcessesUnderRecordLockingLoseNoUpdate) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE CNT (N NUMERIC(8))", 0}, {"INSERT INTO CNT VALUES (0)", 1}});
  close(c);
  constexpr int kEach = 40;
  auto work = [&] {
    DbfConnection* own = connect("LOCKING=RECORD");
    for (int done = 0; done < kEach;) {
      const Run r = run(own, "UPDATE CNT SET N = N + 1");
      if (r.executed == 0 && r.count == 1) ++done;
      else if (r.error != kMsgRecordLocked) return 1;
    }
    return 0;
  };
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_NE(peerRows("CNT.DBF").find(std::to_string(2 * kEach)), std::string::npos) << peerRows("CNT.DBF");
}

TEST_F(DbfChange, FileOpenCacheKeepsTheMostRecentlyReleasedTables) {
  for (const uint16_t cache : {uint16_t{0}, uint16_t{2}}) {
    SCOPED_TRACE(cache);
    DbfConnection* c = connect();
    c->fileOpenCache = cache;
    for (const char* name : {"A", "B", "C"}) script(c, {{std::string("CREATE TABLE ") + name + " (X CHAR(1))", 0}});
    for (const char* name : {"A", "B", "C"}) script(c, {{std::string("INSERT INTO ") + name + " VALUES ('x')", 1}});
    std::vector<std::string> open;
    for (DbfTable* t = c->tables; t != nullptr; t = t->next) open.push_back(t->fileName);
    ASSERT_EQ(open.size(), cache);
    if (cache == 2) {
      EXPECT_NE(open[0].find("C.DBF"), std::string::npos);
      EXPECT_NE(open[1].find("B.DBF"), std::string::npos);
      // A cached table does not keep PACK, DROP TABLE or CREATE INDEX (a second tag into the MDX
      // the cached table has open) from it.
      script(c, {{"PACK C", 1}, {"DROP TABLE B", 0}});
    }
    script(c, {{"CREATE INDEX /X ON A (X)", 0}, {"SELECT * FROM A", 0}, {"CREATE INDEX /Y ON A (X + X)", 0}});
    EXPECT_EQ(run(c, "SELECT * FROM A WHERE X + X = 'xx'").executed, 0);
    close(c);
    for (const char* f : {"A.DBF", "A.MDX", "B.DBF", "C.DBF"}) std::filesystem::remove(onT(f));
  }
}

// The row options on a fetched row: a field set and written back, inside a transaction only at
// the commit; positioned deletes set the flag and their list is bounded.
TEST_F(DbfChange, RowOptionsChangeTheFetchedRow) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE R (ID NUMERIC(4), NAME CHAR(8))", 0},
             {"INSERT INTO R VALUES (1, 'ONE')", 1}, {"INSERT INTO R VALUES (2, 'TWO')", 1}});
  ASSERT_EQ(DBSETOPTION(handle(c), 0, 0x4032, 1), 0);
  auto fetched = [&](int32_t row) {
    DrvStmtHandle s = 0;
    EXPECT_EQ(DBPREPARE(handle(c), "SELECT * FROM R", -1, &s), 0);
    int32_t count = 0;
    EXPECT_EQ(DBFETCH(s, kFetchAbsolute, 1, row, &count), 0);
    return s;
  };
  auto setName = [&](DrvStmtHandle s, const char* name) {
    DrvColumnValueRecord r{2, static_cast<int16_t>(std::strlen(name)), name};
    EXPECT_EQ(DBSETOPTION(handle(c), s, 0x400A, reinterpret_cast<DrvOptionValue>(&r)), 0);
    EXPECT_EQ(DBSETOPTION(handle(c), s, 0x400B, 1), 0);
  };
  for (const bool commit : {false, true}) {
    const std::string before = readFile("R.DBF");
    ASSERT_EQ(DBCONTEXT(handle(c), nullptr, -1, 0, 1), 0);
    DrvStmtHandle s = fetched(1);
    setName(s, "UNO");
    DBENDSTMT(s, 4);
    EXPECT_EQ(readFile("R.DBF"), before) << "the change waits for the commit";
    EXPECT_EQ(DBTRANSACT(handle(c), commit ? 1 : 2), 0);
    EXPECT_EQ(peerRows("R.DBF").substr(0, 6), commit ? "1|UNO\n" : "1|ONE\n");
  }
  DrvStmtHandle s = fetched(2);
  setName(s, "DOS");
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4016, 2u | (8192u << 16)), 3);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4016, 2u | (1u << 16)), 0);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4016, 0), 0);
  EXPECT_EQ(peerRows("R.DBF"), "1|UNO\nDELETED 2|DOS\n");
  // Undoing makes the record live again (set, never toggled).
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4016, 1), 0);
  EXPECT_EQ(peerRows("R.DBF"), "1|UNO\n2|DOS\n");
  DBENDSTMT(s, 4);
  char name[] = "R";
  EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x402A, reinterpret_cast<DrvOptionValue>(name)), 0);
  EXPECT_FALSE(std::filesystem::exists(onT("R.DBF")));
}

// A field set through the row options inside a transaction waits in the table's log: the
// rollback leaves the file byte for byte, its last-update date too.
TEST_F(DbfChange, ARolledBackRowOptionChangeLeavesTheFileAsItWas) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE R (ID NUMERIC(4), NAME CHAR(8))", 0}, {"INSERT INTO R VALUES (1, 'ONE')", 1}});
  close(c);
  {
    // A last-update date that is not today's, so that a new one shows.
    std::fstream file(onT("R.DBF"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(1);
    file.write("\x5A\x01\x02", 3);
  }
  const std::string before = readFile("R.DBF");
  c = connect();
  ASSERT_EQ(DBCONTEXT(handle(c), nullptr, -1, 0, 1), 0);
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM R", -1, &s), 0);
  int32_t count = 0;
  ASSERT_EQ(DBFETCH(s, kFetchAbsolute, 1, 1, &count), 0);
  DrvColumnValueRecord r{2, 3, "UNO"};
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x400A, reinterpret_cast<DrvOptionValue>(&r)), 0);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x400B, 1), 0);
  DBENDSTMT(s, 4);
  EXPECT_EQ(DBTRANSACT(handle(c), 2), 0);
  close(c);
  EXPECT_EQ(readFile("R.DBF"), before);
}

// A seeded random sequence of INSERT, UPDATE, DELETE and PACK on a table with memos and two index
// tags, partly inside transactions that commit or roll back, checked after each step against an
// in-memory model: the records, and each tag's structure and key order (what a rebuild gives:
// every record, deleted ones too, by key and then by record number).
TEST_F(DbfChange, RandomChangesMatchAModel) {
  struct Row {
    int id;
    std::string name, note;
    bool deleted;
  };
  std::vector<Row> model;
  std::mt19937 random(20261217);
  DbfConnection* c = connect();
  ASSERT_EQ(DBSETOPTION(handle(c), 0, 0x4032, 1), 0);
  script(c, {{"CREATE TABLE R (ID NUMERIC(6), NAME CHAR(10), NOTE MEMO)", 0},
             {"CREATE INDEX /BYID ON R (ID)", 0},
             {"CREATE INDEX /BYNAME ON R (NAME)", 0}});
  auto text = [&](size_t most) {
    std::string t(random() % (most + 1), ' ');
    for (char& ch : t) ch = static_cast<char>('a' + random() % 26);
    return t;
  };
  auto check = [&](int step) {
    DbfTableUse* u = use(c, "R.DBF");
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(dbfReadCount(u), model.size()) << "step " << step;
    for (uint32_t r = 1; r <= model.size(); ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      const Row& m = model[r - 1];
      EXPECT_EQ(std::stoi(field(u, 0)), m.id) << "step " << step;
      EXPECT_EQ(field(u, 1), m.name + std::string(10 - m.name.size(), ' ')) << "step " << step;
      std::string note;
      dbfReadWholeMemo(u, field(u, 2).c_str(), &note);
      EXPECT_EQ(note, m.note) << "step " << step << " record " << r;
      EXPECT_EQ((u->stateFlags & kStateDeleted) != 0, m.deleted) << "step " << step;
    }
    IdxFile* mdx = nullptr;
    ASSERT_EQ(dbftest::raisedId([&] { mdx = idxOpen(nullptr, u, dos("R.MDX").c_str(), 0); }), 0) << "step " << step;
    std::vector<int32_t> byId(model.size()), byName(model.size());
    std::iota(byId.begin(), byId.end(), 1);
    std::iota(byName.begin(), byName.end(), 1);
    std::stable_sort(byId.begin(), byId.end(), [&](int32_t a, int32_t b) { return model[a - 1].id < model[b - 1].id; });
    std::stable_sort(byName.begin(), byName.end(),
                     [&](int32_t a, int32_t b) { return model[a - 1].name < model[b - 1].name; });
    for (uint16_t t = 0; t < mdx->tagCount; ++t) {
      const std::string tag = mdx->tags[t].tagName;
      const IdxCheckResult structure = idxCheckTag(u, mdx, t);
      EXPECT_TRUE(structure.ok()) << structure.problem << " in " << tag << " step " << step;
      std::vector<int32_t> walked;
      idxSetControlling(u, mdx, t);
      for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) walked.push_back(r);
      idxSetControlling(u, nullptr, 0);
      EXPECT_EQ(walked, tag == "BYID" ? byId : byName) << tag << " step " << step;
    }
    EXPECT_EQ(mdx->tagCount, 2) << "step " << step;
    dbfEndStatement(dbftest::statementOf(u));
  };
  int nextId = 1;
  for (int step = 0; step < 60; ++step) {
    const bool inTransaction = random() % 3 == 0;
    const bool commit = random() % 2 == 0;
    std::vector<Row> pending = model;
    if (inTransaction) {
      ASSERT_EQ(DBCONTEXT(handle(c), nullptr, -1, 0, 1), 0);
    }
    const int ops = inTransaction ? 1 + static_cast<int>(random() % 4) : 1;
    for (int op = 0; op < ops; ++op) {
      const unsigned kind = random() % (inTransaction ? 3 : 4);
      // A transaction's statements see the rows it inserted, as they would once it commits.
      const size_t visible = pending.size();
      if (kind == 0 || visible == 0) {
        Row row{nextId++, text(10), text(1200), false};
        const std::string note = row.note.empty() ? "NULL" : "'" + row.note + "'";
        script(c, {{"INSERT INTO R VALUES (" + std::to_string(row.id) + ", '" + row.name + "', " + note + ")", 1}});
        pending.push_back(row);
      } else if (kind == 1) {
        Row& row = pending[random() % visible];
        const std::string name = text(10), noteText = text(700);
        const std::string note = noteText.empty() ? "NULL" : "'" + noteText + "'";
        // Deleted rows are not selected, so they do not change.
        script(c, {{"UPDATE R SET NAME = '" + name + "', NOTE = " + note + " WHERE ID = " + std::to_string(row.id),
                    row.deleted ? 0 : 1}});
        if (!row.deleted) {
          row.name = name;
          row.note = noteText;
        }
      } else if (kind == 2) {
        Row& row = pending[random() % visible];
        script(c, {{"DELETE FROM R WHERE ID = " + std::to_string(row.id), row.deleted ? 0 : 1}});
        row.deleted = true;
      } else {
        int32_t kept = 0;
        std::vector<Row> packed;
        for (const Row& row : pending) {
          if (!row.deleted) packed.push_back(row);
        }
        kept = static_cast<int32_t>(packed.size());
        script(c, {{"PACK R", kept}});
        pending = packed;
      }
    }
    if (inTransaction) {
      ASSERT_EQ(DBTRANSACT(handle(c), commit ? 1 : 2), 0);
    }
    if (!inTransaction || commit) model = pending;
    check(step);
    if (HasFailure()) return;
  }
}

// A table made under its work name and filled takes the place of the table of its name.
TEST_F(DbfChange, AWorkCopyIsMadeAndSwappedIn) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE W (A CHAR(3))", 0}, {"INSERT INTO W VALUES ('old')", 1}});
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "CREATE TABLE W (A CHAR(3), B NUMERIC(2))", -1, &s), 3)
      << "the table exists: refused as written";
  EXPECT_EQ(firstError(c, 0), kMsgFileExists);
  DBPREPARE(handle(c), "CREATE TABLE W2 (A CHAR(3), B NUMERIC(2))", -1, &s);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4019, 0), 0);
  EXPECT_EQ(DBEXECUTE(s), 0);
  DBENDSTMT(s, 4);
  ASSERT_TRUE(std::filesystem::exists(onT("W2.D$F")));
  std::filesystem::rename(onT("W2.D$F"), onT("W.D$F"));
  script(c, {{"INSERT INTO W.D$F VALUES ('new', 7)", 1}});
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM W.D$F", -1, &s), 0);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4019, 1), 0);
  DBENDSTMT(s, 4);
  EXPECT_EQ(peerRows("W.DBF"), "new|7\n");
  EXPECT_FALSE(std::filesystem::exists(onT("W.D$F")));
}

// A table with a memo under a long name, reached by its alias: PACK and CREATE INDEX make files
// named after the alias beside it, and the table keeps answering under the same alias with its
// memos whole, one table and no stray copy left (the renames of PACK may leave it under the
// alias as its name, as a 16-bit program's save of a long-named file does).
TEST_F(DbfChange, PackAndCreateIndexKeepALongNamedTableUnderItsAlias) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE L (ID NUMERIC(4), NOTE MEMO)", 0},
             {"INSERT INTO L VALUES (1, 'one')", 1},
             {"INSERT INTO L VALUES (2, 'two')", 1},
             {"INSERT INTO L VALUES (3, 'three')", 1}});
  close(c);
  std::filesystem::rename(onT("L.DBF"), onT("customers_2024.dbf"));
  std::filesystem::rename(onT("L.DBT"), onT("customers_2024.dbt"));
  c = connect();
  script(c, {{"DELETE FROM CUSTOM~1 WHERE ID = 2", 1},
             {"PACK CUSTOM~1", 2},
             {"CREATE INDEX /ID ON CUSTOM~1 (ID)", 0},
             {"INSERT INTO CUSTOM~1 VALUES (4, 'four')", 1},
             {"PACK CUSTOM~1", 3}});
  close(c);
  std::vector<std::string> tables;
  for (const auto& entry : std::filesystem::directory_iterator(onT(""))) {
    const std::string name = entry.path().filename().string();
    if (name.find('$') != std::string::npos || name.find("~F") != std::string::npos) tables.push_back(name);
    if (name.ends_with(".dbf") || name.ends_with(".DBF")) tables.push_back(name);
  }
  ASSERT_EQ(tables.size(), 1u) << tables[0] << (tables.size() > 1 ? " " + tables[1] : "");
  EXPECT_EQ(peerRows(tables[0]), "1|one\n3|three\n4|four\n");
  c = connect();
  EXPECT_EQ(run(c, "SELECT * FROM CUSTOM~1 WHERE ID = 3").executed, 0);
  script(c, {{"UPDATE CUSTOM~1 SET NOTE = 'THREE' WHERE ID = 3", 1}});
  EXPECT_EQ(peerRows(tables[0]), "1|one\n3|THREE\n4|four\n");
}

// The index of a long-named table carries the table's long name, so that a newcomer whose long
// name sorts before it (and so takes its alias) neither takes its index nor lends it its own.
TEST_F(DbfChange, ALongNamedTablesIndexStaysWithItWhenANewcomerTakesItsAlias) {
  // The first column of a query's rows (text), in order.
  const auto ids = [&](DbfConnection* c, const char* sql) {
    std::string text;
    DrvStmtHandle s = 0;
    if (DBPREPARE(handle(c), sql, -1, &s) > 1) {
      DBENDSTMT(s, 4);
      return std::string("<not prepared>");
    }
    int32_t fetched = 0;
    int16_t r = 0;
    for (r = DBFETCH(s, kFetchFirst, 1, 0, &fetched); r == 0; r = DBFETCH(s, kFetchNext, 1, 0, &fetched)) {
      char buffer[32] = {};
      int32_t length = sizeof buffer - 1;
      if (const int16_t g = DBGETDATA(s, 1, buffer, &length); g != 0) {
        text += "<get " + std::to_string(g) + " " + std::to_string(firstError(c, s)) + ">";
        break;
      }
      std::string value(buffer);
      value.erase(value.find_last_not_of(' ') + 1);
      text += (text.empty() ? "" : " ") + value;
    }
    if (r > 1) text += "<error " + std::to_string(firstError(c, s)) + ">";
    DBENDSTMT(s, 4);
    return text;
  };
  // A table of 20 rows whose NOTE is "<note> <ID mod 10>" and CODE "r<ID>", made under a short
  // name and renamed.
  const auto makeTable = [&](const char* longName, const char* note) {
    DbfConnection* c = connect();
    script(c, {{"CREATE TABLE L (CODE CHAR(4), NOTE CHAR(10))", 0}});
    for (int id = 1; id <= 20; ++id) {
      script(c, {{"INSERT INTO L VALUES ('r" + std::to_string(id) + "', '" + note + " " + std::to_string(id % 10) + "')", 1}});
    }
    close(c);
    std::filesystem::rename(onT("L.DBF"), onT(longName));
  };
  makeTable("customers_2024.dbf", "mine");
  DbfConnection* c = connect();
  script(c, {{"CREATE INDEX /NOTE ON customers_2024 (NOTE)", 0}});
  close(c);
  EXPECT_TRUE(std::filesystem::exists(onT("customers_2024.mdx")));
  EXPECT_FALSE(std::filesystem::exists(onT("CUSTOM~1.MDX")));
  // Its header names the table by its long base, as other programs write it.
  std::ifstream mdx(onT("customers_2024.mdx"), std::ios::binary);
  char head[20] = {};
  mdx.read(head, sizeof head);
  EXPECT_EQ(std::string(head + 4, 14), "customers_2024");
  c = connect();
  EXPECT_EQ(ids(c, "SELECT CODE FROM customers_2024 WHERE NOTE = 'mine 1'"), "r1 r11");
  close(c);
  // customers_2023 sorts first: it is CUSTOM~1 now, without an index of its own.
  makeTable("customers_2023.dbf", "other");
  c = connect();
  EXPECT_EQ(ids(c, "SELECT CODE FROM customers_2023 WHERE NOTE = 'other 1'"), "r1 r11");
  EXPECT_EQ(ids(c, "SELECT CODE FROM customers_2024 WHERE NOTE = 'mine 1'"), "r1 r11");
  script(c, {{"CREATE INDEX /NOTE ON customers_2023 (NOTE)", 0}});
  EXPECT_TRUE(std::filesystem::exists(onT("customers_2023.mdx")));
  EXPECT_EQ(ids(c, "SELECT CODE FROM customers_2023 WHERE NOTE = 'other 1'"), "r1 r11");
  EXPECT_EQ(ids(c, "SELECT CODE FROM customers_2024 WHERE NOTE = 'mine 1'"), "r1 r11");
  // A change through each index reaches its own table's rows only.
  script(c, {{"UPDATE customers_2023 SET NOTE = 'moved' WHERE NOTE = 'other 2'", 2},
             {"UPDATE customers_2024 SET NOTE = 'moved' WHERE NOTE = 'mine 3'", 2}});
  EXPECT_EQ(ids(c, "SELECT CODE FROM customers_2023 WHERE NOTE = 'moved'"), "r2 r12");
  EXPECT_EQ(ids(c, "SELECT CODE FROM customers_2024 WHERE NOTE = 'moved'"), "r3 r13");
  close(c);
}

// A memo longer than 64 KB read in pieces of 4,096 bytes comes whole and ends.
TEST_F(DbfChange, AMemoPastSixtyFourKilobytesReadInPiecesEnds) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE BIG (ID NUMERIC(2), NOTE MEMO)", 0}});
  std::string memo(70000, ' ');
  for (size_t i = 0; i < memo.size(); ++i) memo[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  DbfTableUse* u = use(c, "BIG.DBF");
  ASSERT_NE(u, nullptr);
  append(u, {"1", memo});
  dbfEndStatement(dbftest::statementOf(u));
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT NOTE FROM BIG", -1, &s), 0);
  int32_t fetched = 0;
  ASSERT_EQ(DBFETCH(s, kFetchFirst, 1, 0, &fetched), 0);
  std::string read;
  for (int piece = 0; piece < 40; ++piece) {
    char buffer[4096];
    int32_t length = sizeof buffer;
    ASSERT_EQ(DBGETDATA(s, 1, buffer, &length), 0);
    read.append(buffer, length == -1 ? sizeof buffer : static_cast<size_t>(length));
    if (length != -1) break;
  }
  DBENDSTMT(s, 4);
  EXPECT_EQ(read.size(), memo.size());
  EXPECT_TRUE(read == memo);
}

// A numeric field of asterisks (a value too wide for it, or another program's NULL) reads as NULL,
// in the result and in a condition; any other damaged number still fails with 1244.
TEST_F(DbfChange, AsterisksInANumberReadAsNull) {
  struct Case {
    const char* text;  // the field's six bytes
    int32_t error;     // of the SELECT's fetch; 0 for NULL
  };
  constexpr Case kCases[] = {{"******", 0}, {"   ***", 0}, {"**    ", 0}, {" 1*3.5", 1244}, {"   x.5", 1244}};
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE AST (ID NUMERIC(2), N NUMERIC(5, 1))", 0}, {"INSERT INTO AST VALUES (1, 1.5)", 1}});
  close(c);
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.text);
    std::string bytes = readFile("AST.DBF");
    const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<size_t>(static_cast<uint8_t>(bytes[9])) << 8;
    ASSERT_EQ(bytes[32 + 32 + 16], 6) << "the width of N";
    bytes.replace(header + 1 + 2, 6, k.text);
    writeFile("AST.DBF", bytes);
    c = connect();
    DrvStmtHandle s = 0;
    ASSERT_EQ(DBPREPARE(handle(c), "SELECT N FROM AST", -1, &s), 0);
    int32_t fetched = 0;
    const int16_t fetch = DBFETCH(s, kFetchFirst, 1, 0, &fetched);
    char value[16];
    int32_t length = sizeof value;
    const int16_t got = fetch == 0 ? DBGETDATA(s, 1, value, &length) : fetch;
    EXPECT_EQ(got == 0 ? 0 : firstError(c, s), k.error);
    if (k.error == 0) {
      EXPECT_EQ(length, -2);
    }
    DBENDSTMT(s, 4);
    if (k.error == 0) {
      EXPECT_EQ(run(c, "SELECT * FROM AST WHERE N > 0").error, 0);
    }
    close(c);
  }
}

// A DBT whose next free block lies far past its end is damaged: a memo write there is refused and
// writes nothing. A memo that runs past the next free block without its end mark is copied by
// PACK only up to that block, not through whatever follows.
TEST_F(DbfChange, AMemoFileIsNeverWrittenOrCopiedPastItsNextFreeBlock) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE FB (ID NUMERIC(2), NOTE MEMO)", 0},
             {"INSERT INTO FB VALUES (1, 'first')", 1},
             {"INSERT INTO FB VALUES (2, 'second')", 1}});
  close(c);
  const std::string good = readFile("FB.DBT");
  std::string far = good;
  far[0] = '\x40', far[1] = '\x42', far[2] = '\x0F';  // block 1,000,000
  writeFile("FB.DBT", far);
  c = connect();
  const std::string table = readFile("FB.DBF");
  EXPECT_EQ(run(c, "INSERT INTO FB VALUES (3, 'third')").error, kMsgCorruptMemo);
  EXPECT_EQ(readFile("FB.DBT"), far);
  EXPECT_EQ(readFile("FB.DBF"), table);
  close(c);

  // The last memo loses its end marks; past the next free block lie 100,000 bytes and an end mark.
  std::string runOn = good;
  const size_t last = runOn.rfind("second");
  ASSERT_NE(last, std::string::npos);
  runOn.replace(last + 6, 2, "..");
  runOn.resize((runOn.size() + 511) / 512 * 512, '.');
  runOn += std::string(100000, 'x') + "\x1A";
  writeFile("FB.DBT", runOn);
  c = connect();
  script(c, {{"PACK FB", 2}});
  EXPECT_LT(std::filesystem::file_size(onT("FB.DBT")), 4096u);
}

// Restrictions set on a prepared SELECT: replaced, joined with AND, dropped.
TEST_F(DbfChange, RestrictionsFilterAPreparedSelect) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE N (X NUMERIC(3))", 0}});
  for (int i = 1; i <= 10; ++i) script(c, {{"INSERT INTO N VALUES (" + std::to_string(i) + ")", 1}});
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT X FROM N WHERE X > 2", -1, &s), 0);
  auto rows = [&] {
    int32_t n = 0, fetched = 0;
    for (int16_t r = DBFETCH(s, kFetchFirst, 1, 0, &fetched); r == 0; r = DBFETCH(s, kFetchNext, 1, 0, &fetched)) ++n;
    return n;
  };
  EXPECT_EQ(rows(), 8);
  char more[] = "X < 6";
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4006, reinterpret_cast<DrvOptionValue>(more)), 0);
  EXPECT_EQ(rows(), 3);
  char other[] = "X = 9";
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4005, reinterpret_cast<DrvOptionValue>(other)), 0);
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4005, 0), 0);
  EXPECT_EQ(rows(), 10);
  char bad[] = "X +";
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4006, reinterpret_cast<DrvOptionValue>(bad)), 3);
  DBENDSTMT(s, 4);
}

// A refresh sees the rows another process appended and a file another program put in the
// table's place; a file that cannot be opened again is named
// and the statement runs again on the next fetch.
TEST_F(DbfChange, RefreshSeesWhatOtherProgramsWrote) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE G (X NUMERIC(3))", 0}, {"INSERT INTO G VALUES (1)", 1}});
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM G", -1, &s), 0);
  auto rows = [&] {
    int32_t n = 0, fetched = 0;
    for (int16_t r = DBFETCH(s, kFetchFirst, 1, 0, &fetched); r == 0; r = DBFETCH(s, kFetchNext, 1, 0, &fetched)) ++n;
    return n;
  };
  EXPECT_EQ(rows(), 1);
  const pid_t child = dbftest::spawn([&] {
    DbfConnection* own = connect();
    const Run a = run(own, "INSERT INTO G VALUES (2)");
    const Run b = run(own, "INSERT INTO G VALUES (3)");
    return a.executed == 0 && b.executed == 0 ? 0 : 1;
  });
  ASSERT_EQ(dbftest::waitFor(child), 0);
  EXPECT_EQ(rows(), 1) << "the rows found before stay until the refresh";
  ASSERT_EQ(DBSETOPTION(handle(c), s, 0x4007, 0), 0);
  EXPECT_EQ(rows(), 3);
  // Another program puts a new file in its place: the refresh reads the new one.
  script(c, {{"CREATE TABLE H (X NUMERIC(3))", 0}, {"INSERT INTO H VALUES (7)", 1}});
  std::filesystem::rename(onT("H.DBF"), onT("G.DBF"));
  ASSERT_EQ(DBSETOPTION(handle(c), s, 0x4007, 0), 0);
  EXPECT_EQ(rows(), 1);

  dos::SetFailureForTesting(dos::FailPoint::kOpen, dos::kErrAccessDenied);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4007, 0), 3);
  dos::ClearFailuresForTesting();
  int16_t kind = 0;
  int32_t native = 0;
  char text[300];
  uint16_t length = sizeof text - 1;
  ASSERT_EQ(DBERROR(handle(c), s, &kind, &native, text, &length), 0);
  EXPECT_NE(std::string(text, length).find("G.DBF"), std::string::npos) << std::string(text, length);
  EXPECT_TRUE(reinterpret_cast<DbfStatement*>(s)->flags & kStmtExecutePending);
  EXPECT_EQ(rows(), 1) << "the table keeps its file";
  DBENDSTMT(s, 4);
}

// The type list names each type in the local words of the driver's string table, and a column
// list's FROM text is its table's file with the character set and locking, as CREATE TABLE's is.
TEST_F(DbfChange, CatalogsNameTheirTypesAndTable) {
  for (const char* charSet : {"ANSI", "IBMPC"}) {
    SCOPED_TRACE(charSet);
    DbfConnection* c = connect((std::string("CHARSET=") + charSet).c_str());
    script(c, {{"CREATE TABLE F (X NUMERIC(3))", 0}});
    DrvStmtHandle types = 0;
    ASSERT_EQ(DBGETTYPEINFO(handle(c), 0, &types), 0);
    std::vector<std::string> names;
    int32_t fetched = 0;
    while (DBFETCH(types, kFetchNext, 1, 0, &fetched) == 0) {
      char text[64] = {};
      int32_t length = sizeof text - 1;
      ASSERT_EQ(DBGETDATA(types, 11, text, &length), 0);
      names.emplace_back(text, static_cast<size_t>(length));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Character", "Memo", "Numeric", "Logical", "Date", "Float"}));
    DBENDSTMT(types, 4);
    DrvStmtHandle columns = 0;
    ASSERT_EQ(DBCOLUMNS(handle(c), nullptr, 0, "F", -1, nullptr, 0, nullptr, 0, &columns), 0);
    char* text = nullptr;
    DrvFromClauseRecord r{0, &text};
    ASSERT_EQ(DBSETOPTION(handle(c), columns, 0x4009, reinterpret_cast<DrvOptionValue>(&r)), 0);
    ASSERT_NE(text, nullptr);
    const std::string from = text;
    utlFreeLockedGlobal(text);
    EXPECT_NE(from.find("\\F.DBF (CharSet=" + std::string(charSet) + ", Locking=NONE)"), std::string::npos) << from;
    DBENDSTMT(columns, 4);
    script(c, {{"DROP TABLE F", 0}});
  }
}

// A bare table name is found in a folder whose name is not an 8.3 name, by the column list as by
// SELECT.
TEST_F(DbfChange, ColumnListInALongNamedFolder) {
  std::filesystem::create_directory(onT("long-folder-name"));
  std::optional<dbftest::InFolder> inside;
  ASSERT_EQ(inside.emplace("T:\\long-folder-name").error(), 0);
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE F (X NUMERIC(3))", 0}, {"INSERT INTO F VALUES (1)", 1}});
  DrvStmtHandle columns = 0;
  ASSERT_EQ(DBCOLUMNS(handle(c), nullptr, 0, "F", -1, nullptr, 0, nullptr, 0, &columns), 0) << firstError(c, 0);
  int32_t fetched = 0;
  EXPECT_EQ(DBFETCH(columns, kFetchNext, 1, 0, &fetched), 0);
  DBENDSTMT(columns, 4);
  close(c);
  EXPECT_TRUE(std::filesystem::exists(onT("long-folder-name") / "F.DBF"));
}

TEST_F(DbfChange, FromTextAndRowLocks) {
  DbfConnection* c = connect("LOCKING=RECORD");
  script(c, {{"CREATE TABLE F (X NUMERIC(3))", 0}, {"INSERT INTO F VALUES (1)", 1}});
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT * FROM F Q", -1, &s), 0);
  char* text = nullptr;
  DrvFromClauseRecord r{1, &text};
  ASSERT_EQ(DBSETOPTION(handle(c), s, 0x4009, reinterpret_cast<DrvOptionValue>(&r)), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("F.DBF (Compatibility="), std::string::npos) << text;
  EXPECT_NE(std::string(text).find(", Locking=RECORD) Q"), std::string::npos) << text;
  utlFreeLockedGlobal(text);
  int32_t fetched = 0;
  ASSERT_EQ(DBFETCH(s, kFetchFirst, 1, 0, &fetched), 0);
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4030, 1), 0);
  // Another process cannot change the locked record; deleted meanwhile, the lock is refused.
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4043, 1), 0);
  DbfConnection* other = connect();
  script(other, {{"DELETE FROM F", 1}});
  EXPECT_EQ(DBSETOPTION(handle(c), s, 0x4030, 1), 3);
  EXPECT_EQ(firstError(c, s), kMsgRecordChanged);
  DBENDSTMT(s, 4);
}

}  // namespace
