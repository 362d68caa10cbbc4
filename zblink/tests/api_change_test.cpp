// Record changes and transactions on the real dBASE driver, the files read back by
// python3-dbfread: values put through conversions, the record numbering after inserts and
// deletes, the codes of refused changes, and commit and rollback.
#include "zblink/tests/api_fixture.h"

namespace apitest {
namespace {

class ApiChange : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    table("PEOPLE.DBF", {{{"ID", 'N', 5}, {"NAME", 'C', 10}, {"PRICE", 'N', 7, 2}},
                         {{"1", "Ann", "1.00"}, {"2", "Bob", "2.00"}, {"3", "Cy", "3.00"}, {"4", "Di", "4.00"}}});
    hdbc_ = connect();
  }
  int16_t open() {
    const int16_t h = ZBEXECSQL(hdbc_, "SELECT ID, NAME, PRICE FROM PEOPLE");
    EXPECT_NE(h, 0) << ZBERR() << " " << errorText();
    EXPECT_EQ(ZBFETCHSETOPTIONS(h, ZB_FETCH_RANDOM), 0);
    return h;
  }
  // Ends the connection so that the files are complete, and reads them back.
  std::vector<std::string> peopleAfterDisconnect() {
    EXPECT_EQ(ZBDISCONNECT(hdbc_), 0) << errorText();
    hdbc_ = 0;
    return peerRows("PEOPLE.DBF");
  }
  // Statement i of a transaction: opened, NAME "n<i>" and PRICE i put into the row, updated, ended.
  void changeRowAndEnd(int i, int32_t row) {
    const int16_t h = open();
    ASSERT_NE(h, 0) << i;
    ASSERT_EQ(ZBFETCHRANDOM(h, row), 0) << i << ": " << errorText();
    ASSERT_EQ(ZBPUTCHAR(h, 2, "", ("n" + std::to_string(i)).c_str()), 0) << i << ": " << errorText();
    ASSERT_EQ(ZBPUTLONG(h, 3, i), 0);
    ASSERT_EQ(ZBUPDATE(h), 0) << i << ": " << ZBERR() << " " << errorText();
    EXPECT_EQ(ZBENDSQL(h), 0) << i;
  }
  // A fresh table and connection with a transaction begun: the file's bytes before it.
  std::string freshTransaction() {
    TearDown();
    SetUp();
    std::string before = readFile(folder_ / "PEOPLE.DBF");
    EXPECT_EQ(ZBBEGINTRAN(hdbc_), 0) << errorText();
    return before;
  }
  // Ends the transaction: the commit leaves the rows committed, the rollback the file's bytes as
  // they were before.
  void endTransaction(bool commit, const std::string& before, const std::vector<std::string>& committed) {
    EXPECT_EQ(commit ? ZBCOMMIT(hdbc_) : ZBROLLBACK(hdbc_), 0) << errorText();
    if (commit) {
      EXPECT_EQ(peopleAfterDisconnect(), committed);
      return;
    }
    EXPECT_EQ(ZBDISCONNECT(hdbc_), 0) << errorText();
    hdbc_ = 0;
    EXPECT_EQ(readFile(folder_ / "PEOPLE.DBF"), before);
  }
  int16_t hdbc_ = 0;
};

TEST_F(ApiChange, PutValuesAndUpdate) {
  const int16_t h = open();
  ASSERT_EQ(ZBFETCHRANDOM(h, 2), 0);
  EXPECT_EQ(ZBPUTCHAR(h, 2, "", "Zed"), 0);
  EXPECT_EQ(ZBPUTCHAR(h, 1, "#,##0", "1,234"), 0);  // text read through the format
  EXPECT_EQ(ZBPUTDOUBLE(h, 3, 9.5), 0);
  EXPECT_EQ(ZBUPDATE(h), 0) << errorText();
  EXPECT_EQ(ZBNUMMODRECS(h), 1);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBPUTINT(h, 2, 42), 0);  // a number into text: formatted
  EXPECT_EQ(ZBPUTLONG(h, 1, 70000), 0);
  EXPECT_EQ(ZBPUTNULL(h, 3), 0);
  EXPECT_EQ(ZBUPDATE(h), 0) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBPUTCHAR(h, 2, "", ""), 0);  // an empty text is null
  EXPECT_EQ(ZBPUTCHAR(h, 3, "", "abc"), 3525);  // not a number: nothing put
  EXPECT_EQ(ZBUPDATE(h), 0) << errorText();
  EXPECT_EQ(peopleAfterDisconnect(),
            (std::vector<std::string>{"1|Ann|1.0", "1234|Zed|9.5", "70000|42|", "4||4.0"}));
}

// New records are numbered where they were inserted; a deleted record's place is taken by the
// one after it; a new record deleted before it was inserted is only dropped.
TEST_F(ApiChange, RecordNumbersFollowInsertsAndDeletes) {
  const int16_t h = open();
  ASSERT_EQ(ZBFETCHRANDOM(h, 2), 0);
  ASSERT_EQ(ZBNEW(h, 3), 0) << errorText();
  EXPECT_EQ(ZBPUTLONG(h, 1, 9), 0);
  EXPECT_EQ(ZBPUTCHAR(h, 2, "", "New"), 0);
  ASSERT_EQ(ZBINSERT(h, 3), 0) << errorText();
  EXPECT_EQ(ZBCURRECNUM(h), 3);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 3);  // the record that was third is fourth now
  ASSERT_EQ(ZBFETCHPREV(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 9);
  // A new record given up: nothing is deleted, the current record goes back by one.
  ASSERT_EQ(ZBNEW(h, 3), 0);
  EXPECT_EQ(ZBDELETE(h), 0);
  EXPECT_EQ(ZBCURRECNUM(h), 2);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 9);
  // Deleting record 4 (ID 3): the statement is on 3, and the next record is the old fifth.
  ASSERT_EQ(ZBFETCHRANDOM(h, 4), 0);
  EXPECT_EQ(ZBDELETE(h), 0) << errorText();
  EXPECT_EQ(ZBCURRECNUM(h), 3);
  EXPECT_EQ(ZBNUMMODRECS(h), 1);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 4);
  EXPECT_EQ(ZBFETCHNUMRECS(h), 4);
  EXPECT_EQ(peopleAfterDisconnect(),
            (std::vector<std::string>{"1|Ann|1.0", "2|Bob|2.0", "4|Di|4.0", "9|New|"}));
}

TEST_F(ApiChange, RefusedChanges) {
  const int16_t h = ZBEXECSQL(hdbc_, "SELECT ID, NAME, ID + 1 FROM PEOPLE");
  ASSERT_NE(h, 0) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBPUTLONG(h, 3, 5), 4131);
  EXPECT_EQ(errorText(), "You cannot change this column's value.");
  EXPECT_EQ(ZBPUTLONG(h, 4, 5), 4103);
  const int16_t catalog = ZBCOLUMNS(hdbc_, "PEOPLE");
  EXPECT_EQ(ZBPUTLONG(catalog, 1, 5), 4127);
  EXPECT_EQ(ZBUPDATE(catalog), 4127);
  EXPECT_EQ(ZBUPDATE(hdbc_), 4101);
}

TEST_F(ApiChange, CommitAndRollback) {
  ASSERT_EQ(ZBBEGINTRAN(hdbc_), 0) << errorText();
  int16_t h = open();
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBLOCKREC(h), 0) << errorText();
  EXPECT_EQ(ZBPUTCHAR(h, 2, "", "Gone"), 0);
  EXPECT_EQ(ZBUPDATE(h), 0) << errorText();
  EXPECT_EQ(ZBENDSQL(h), 0);
  EXPECT_EQ(ZBROLLBACK(hdbc_), 0) << errorText();
  ASSERT_EQ(ZBBEGINTRAN(hdbc_), 0);
  h = open();
  ASSERT_EQ(ZBFETCHRANDOM(h, 4), 0);
  EXPECT_EQ(ZBPUTCHAR(h, 2, "", "Kept"), 0);
  EXPECT_EQ(ZBUPDATE(h), 0) << errorText();
  EXPECT_EQ(ZBCOMMIT(hdbc_), 0) << errorText();
  EXPECT_EQ(peopleAfterDisconnect(),
            (std::vector<std::string>{"1|Ann|1.0", "2|Bob|2.0", "3|Cy|3.0", "4|Kept|4.0"}));
}

// A memo of any length a road can carry is written whole; a longer one is refused before anything
// changes. A row change carries 65,535 bytes; a statement's literal as much as the driver's 16-bit
// expression code holds. python3-dbfread reads the memos back: "P<n>" is the pattern of n bytes,
// anything else its start.
class ApiLongMemo : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    for (const char* file : {"NOTES.DBF", "NOTES.DBT"}) std::filesystem::remove(folder_ / file);
    hdbc_ = connect();
    end(ZBEXECSQL(hdbc_, "CREATE TABLE NOTES (ID NUMERIC(5), M MEMO)"));
    end(ZBEXECSQL(hdbc_, "INSERT INTO NOTES VALUES (1, 'old')"));
  }
  static void end(int16_t h) {
    EXPECT_NE(h, 0) << ZBERR() << " " << errorText();
    if (h != 0) ZBENDSQL(h);
  }
  // Bytes that no shift or cut of the value leaves unchanged.
  static std::string pattern(size_t n) {
    std::string text(n, ' ');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('A' + (i * 7 + i / 1000) % 26);
    return text;
  }
  std::vector<std::string> memosAfterDisconnect() {
    EXPECT_EQ(ZBDISCONNECT(hdbc_), 0) << errorText();
    hdbc_ = 0;
    const std::string script =
        "import dbfread,sys\n"
        "pat=lambda n:''.join(chr(65+(i*7+i//1000)%26) for i in range(n))\n"
        "for r in dbfread.DBF(sys.argv[1],encoding='latin-1'):\n"
        " m=r['M'] or ''\n"
        " print(str(int(r['ID']))+'|'+('P%d'%len(m) if m and m==pat(len(m)) else m[:20]))\n";
    const std::string command =
        "/usr/bin/python3 -c \"" + script + "\" '" + (folder_ / "NOTES.DBF").string() + "' 2>&1";
    std::vector<std::string> rows;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
      rows.emplace_back(line);
      if (rows.back().back() == '\n') rows.back().pop_back();
    }
    return rows;
  }
  int16_t hdbc_ = 0;
};

TEST_F(ApiLongMemo, LongMemosAreWrittenWholeOrRefusedWithTheOldValueKept) {
  // kBatchUpdate: a put and update inside zbBeginTran, written by zbCommit.
  enum Road { kPutCharUpdate, kPutBinaryUpdate, kBatchUpdate, kNewInsert, kSqlUpdate, kSqlInsert };
  constexpr Road kRoads[] = {kPutCharUpdate, kPutBinaryUpdate, kBatchUpdate, kNewInsert, kSqlUpdate, kSqlInsert};
  // 65,532 bytes: the longest literal, in a statement longer than 65,535 bytes.
  constexpr size_t kSizes[] = {32767, 32768, 65532, 65535, 65536, 100000};
  for (Road road : kRoads) {
    for (size_t size : kSizes) {
      SCOPED_TRACE("road " + std::to_string(road) + ", " + std::to_string(size) + " bytes");
      TearDown();
      SetUp();
      const std::string value = pattern(size);
      const bool sql = road == kSqlUpdate || road == kSqlInsert;
      // The code of a literal is its bytes, an opcode, a terminator and the end mark.
      const bool carried = size <= (sql ? 65535 - 3 : 65535);
      const int16_t expected = carried ? 0 : 4524;
      const std::string p = "P" + std::to_string(size);
      std::vector<std::string> rows{"1|old"};
      if (sql) {
        const std::string text = road == kSqlUpdate ? "UPDATE NOTES SET M = '" + value + "' WHERE ID = 1"
                                                    : "INSERT INTO NOTES VALUES (2, '" + value + "')";
        const int16_t h = ZBEXECSQL(hdbc_, text.c_str());
        EXPECT_EQ(h != 0, carried) << ZBERR() << " " << errorText();
        ZBENDSQL(h);
        if (carried && road == kSqlUpdate) rows = {"1|" + p};
        if (carried && road == kSqlInsert) rows.push_back("2|" + p);
        EXPECT_EQ(memosAfterDisconnect(), rows);
        continue;
      }
      if (road == kBatchUpdate) {
        ASSERT_EQ(ZBBEGINTRAN(hdbc_), 0) << errorText();
      }
      const int16_t h = ZBEXECSQL(hdbc_, "SELECT ID, M FROM NOTES");
      ASSERT_NE(h, 0) << errorText();
      ASSERT_EQ(ZBFETCHNEXT(h), 0) << errorText();
      if (road == kNewInsert) {
        ASSERT_EQ(ZBNEW(h, 2), 0) << errorText();
        EXPECT_EQ(ZBPUTLONG(h, 1, 2), 0);
      }
      const int16_t put = road == kPutCharUpdate ? ZBPUTCHAR(h, 2, "", value.c_str())
                                                 : ZBPUTBINARY(h, 2, value.data(), static_cast<int32_t>(size));
      EXPECT_EQ(put, expected) << errorText();
      if (road == kNewInsert) {
        EXPECT_EQ(ZBINSERT(h, 2), 0) << errorText();
        rows.push_back(carried ? "2|" + p : "2|");
      } else {
        EXPECT_EQ(ZBUPDATE(h), 0) << errorText();
        if (carried) rows = {"1|" + p};
      }
      if (road == kBatchUpdate) {
        EXPECT_EQ(ZBCOMMIT(hdbc_), 0) << errorText();
      }
      EXPECT_EQ(memosAfterDisconnect(), rows);
    }
  }
}

// Every change on the connection since zbBeginTran is undone by zbRollback, statements run with
// zbExecSQL among them, and written by zbCommit; python3-dbfread reads what the file holds.
TEST_F(ApiChange, SqlStatementsBelongToTheTransaction) {
  const std::vector<std::string> before{"1|Ann|1.0", "2|Bob|2.0", "3|Cy|3.0", "4|Di|4.0"};
  const std::vector<std::string> after{"2|Bob|2.0", "3|Cy|3.0", "4|Di|4.0", "5|Ed|5.0"};
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    TearDown();
    SetUp();
    ASSERT_EQ(ZBBEGINTRAN(hdbc_), 0) << errorText();
    for (const char* sql : {"INSERT INTO PEOPLE VALUES (5, 'Ed', 5)", "DELETE FROM PEOPLE WHERE ID = 1"}) {
      const int16_t h = ZBEXECSQL(hdbc_, sql);
      EXPECT_NE(h, 0) << sql << ": " << errorText();
      ZBENDSQL(h);
    }
    // The transaction sees its own changes.
    const int16_t h = ZBEXECSQL(hdbc_, "SELECT ID FROM PEOPLE");
    ASSERT_NE(h, 0) << errorText();
    std::string ids;
    while (ZBFETCHNEXT(h) == 0) ids += std::to_string(ZBVALLONG(h, 1));
    EXPECT_EQ(ids, "2345");
    ZBENDSQL(h);
    EXPECT_EQ(commit ? ZBCOMMIT(hdbc_) : ZBROLLBACK(hdbc_), 0) << errorText();
    EXPECT_EQ(peopleAfterDisconnect(), commit ? after : before);
  }
}

// No count of statements inside one transaction makes a change fail: 1,000 inserts, updates and
// deletes on one table, committed and rolled back.
TEST_F(ApiChange, AThousandStatementsInOneTransaction) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    TearDown();
    SetUp();
    ASSERT_EQ(ZBBEGINTRAN(hdbc_), 0) << errorText();
    // Rows 10..259 are inserted, updated twice and every other one deleted: 1,000 statements.
    for (int i = 0; i < 250; ++i) {
      const int id = 10 + i;
      const std::string sqls[] = {
          "INSERT INTO PEOPLE VALUES (" + std::to_string(id) + ", 'n', 0)",
          "UPDATE PEOPLE SET NAME = 'u' WHERE ID = " + std::to_string(id),
          "UPDATE PEOPLE SET PRICE = " + std::to_string(i) + " WHERE ID = " + std::to_string(id),
          i % 2 == 0 ? "DELETE FROM PEOPLE WHERE ID = " + std::to_string(id) : "UPDATE PEOPLE SET NAME = 'v' WHERE ID = 1",
      };
      for (const std::string& sql : sqls) {
        const int16_t h = ZBEXECSQL(hdbc_, sql.c_str());
        ASSERT_NE(h, 0) << sql << ": " << ZBERR() << " " << errorText();
        ZBENDSQL(h);
      }
    }
    EXPECT_EQ(commit ? ZBCOMMIT(hdbc_) : ZBROLLBACK(hdbc_), 0) << errorText();
    std::vector<std::string> rows{commit ? "1|v|1.0" : "1|Ann|1.0", "2|Bob|2.0", "3|Cy|3.0", "4|Di|4.0"};
    for (int i = 1; commit && i < 250; i += 2) rows.push_back(std::to_string(10 + i) + "|u|" + std::to_string(i) + ".0");
    EXPECT_EQ(peopleAfterDisconnect(), rows);
  }
}

// Changes made through a cursor wait in the transaction's batch until the cursor ends, then go
// into the driver's transaction: 30 statements on one table, each changing a row and ended before
// the next (more than the driver's uses of one table), are all written by the commit, in their
// order, and all undone by the rollback.
TEST_F(ApiChange, ThirtyCursorChangesOnOneTableInOneTransaction) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    const std::string before = freshTransaction();
    // Each row changes several times; the last change of each is the one the file keeps.
    for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(changeRowAndEnd(i, i % 4 + 1));
    endTransaction(commit, before, {"1|n28|28.0", "2|n29|29.0", "3|n26|26.0", "4|n27|27.0"});
  }
}

// Changes queued through a cursor that stays open keep their place: they go to the driver ahead
// of those queued after them by a cursor ending meanwhile, and all are written in their order,
// each cursor's before the next one's (ten cursors change the same record one after another).
TEST_F(ApiChange, AnOpenCursorsChangesKeepTheirPlaceInTheTransaction) {
  ASSERT_EQ(ZBBEGINTRAN(hdbc_), 0) << errorText();
  const int16_t kept = open();
  ASSERT_EQ(ZBFETCHRANDOM(kept, 1), 0);
  ASSERT_EQ(ZBPUTCHAR(kept, 2, "", "first"), 0);
  ASSERT_EQ(ZBUPDATE(kept), 0) << errorText();
  for (int i = 0; i < 10; ++i) {
    const int16_t h = open();
    ASSERT_EQ(ZBFETCHRANDOM(h, 2), 0) << i << ": " << errorText();
    ASSERT_EQ(ZBPUTCHAR(h, 2, "", ("n" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(ZBUPDATE(h), 0) << i << ": " << errorText();
    EXPECT_EQ(ZBENDSQL(h), 0);
  }
  ASSERT_EQ(ZBFETCHRANDOM(kept, 3), 0);
  ASSERT_EQ(ZBPUTCHAR(kept, 2, "", "last"), 0);
  ASSERT_EQ(ZBUPDATE(kept), 0) << errorText();
  EXPECT_EQ(ZBENDSQL(kept), 0);
  EXPECT_EQ(ZBCOMMIT(hdbc_), 0) << errorText();
  EXPECT_EQ(peopleAfterDisconnect(), (std::vector<std::string>{"1|first|1.0", "2|n9|2.0", "3|last|3.0", "4|Di|4.0"}));
}

// Cursors ended inside a transaction do not wait behind one still open: 40 statements on one
// table, each changing a row and ended while the first stays open with a change made and a value
// put but not yet written (more than the driver's uses of one table), commit in their order and
// roll back to the file as it was.
TEST_F(ApiChange, FortyCursorsEndedBehindAnOpenOne) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    const std::string before = freshTransaction();
    const int16_t kept = open();
    ASSERT_EQ(ZBFETCHRANDOM(kept, 1), 0);
    ASSERT_EQ(ZBPUTCHAR(kept, 2, "", "first"), 0);
    ASSERT_EQ(ZBUPDATE(kept), 0) << errorText();
    ASSERT_EQ(ZBFETCHRANDOM(kept, 3), 0);
    ASSERT_EQ(ZBPUTCHAR(kept, 2, "", "last"), 0);
    for (int i = 0; i < 40; ++i) ASSERT_NO_FATAL_FAILURE(changeRowAndEnd(i, i % 2 == 0 ? 2 : 4));
    // The value put before the others ended is still the kept cursor's to write.
    ASSERT_EQ(ZBUPDATE(kept), 0) << ZBERR() << " " << errorText();
    EXPECT_EQ(ZBENDSQL(kept), 0);
    endTransaction(commit, before, {"1|first|1.0", "2|n38|38.0", "3|last|3.0", "4|n39|39.0"});
  }
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// Locks and keys on a database source (the manager's test driver): the keys chosen for the
// statement, or named by the program, find the row; the lock's outcome is a code of its own.
class ApiLock : public ApiTest {
 protected:
  int16_t onRowTwo(bool nameKey) {
    ini("ZBTST", "Info1", "Ingres");
    ini("ZBTST", "Result", "K:1:1:5,V:1:1:8");
    ini("ZBTST", "Rows", "a|one;b|two");
    hdbc_ = connect("LOGN=Test");
    const int16_t h = ZBEXECSQL(hdbc_, "SELECT K, V FROM T");
    EXPECT_EQ(ZBFETCHSETOPTIONS(h, ZB_FETCH_RANDOM), 0);
    EXPECT_EQ(ZBFETCHRANDOM(h, 2), 0);
    if (nameKey) {
      EXPECT_EQ(ZBSETKEY(h, 1), 0);
    }
    return h;
  }
  std::string lastLock() const {
    const std::string journal = readFile(std::filesystem::path(windir()) / "ZBTST.log");
    const size_t at = journal.rfind("DBLOCK ");
    return at == std::string::npos ? "" : journal.substr(at, journal.find('\n', at) - at);
  }
  int16_t hdbc_ = 0;
};

TEST_F(ApiLock, LockCodes) {
  const int16_t h = onRowTwo(true);
  struct Case {
    const char* lockRows;
    const char* failFetch;
    int16_t code;
  };
  const Case cases[] = {{"b|two", "0", 0}, {"b|TWO", "0", -8}, {"b|two;b|two", "0", -7}, {"b|two", "-5", -6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockRows);
    ini("ZBTST", "LockRows", c.lockRows);
    ini("ZBTST", "FailFETCH", c.failFetch);
    EXPECT_EQ(ZBLOCKREC(h), c.code);
    EXPECT_EQ(ZBERR(), c.code);
    EXPECT_EQ(errorText(), "");
  }
  ini("ZBTST", "FailFETCH", nullptr);
  // The key the program named is the only one.
  EXPECT_EQ(lastLock(), "DBLOCK T (K,V) K = ?");
}

// Which columns become keys, by native type, declared length and dialect: column X of each case
// is a key when its name is in the lock's condition beside K (always a key).
TEST_F(ApiLock, KeyChoiceByTypeAndDialect) {
  struct Case {
    uint16_t native;
    int32_t precision;
    const char* dialect;  // the source's DBMS name
    bool key;
  };
  constexpr Case kCases[] = {
      {1, 255, "Ingres", true},       {1, 256, "Ingres", false},      {2, 255, "Ingres", true},
      {2, 256, "Ingres", false},      {3, 100, "Ingres", true},       {3, 15, "Progress", true},
      {3, 16, "Progress", false},     {4, 10, "Ingres", true},        {5, 10, "Progress", true},
      {6, 10, "Ingres", true},        {6, 10, "SQLBase", false},      {7, 10, "SQLBase", false},
      {7, 10, "Tandem", true},        {8, 10, "Ingres", true},        {8, 10, "Tandem", false},
      {8, 10, "SQLBase", true},       {107, 10, "Tandem", true},      {110, 10, "Ingres", true},
      {112, 10, "SQLBase", true},     {115, 10, "Ingres", true},      {116, 10, "Ingres", true},
      {116, 10, "SQL Server", false}, {0, 10, "Ingres", false},       {9, 10, "Ingres", false},
      {106, 10, "Ingres", false},     {113, 10, "Ingres", false},     {114, 10, "Ingres", false},
      {117, 10, "Ingres", false},     {1000, 10, "Ingres", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.native) + " " + std::to_string(c.precision) + " " + c.dialect);
    ini("ZBTST", "Info1", c.dialect);
    ini("ZBTST", "Result", ("K:4:4:5,X:" + std::to_string(c.native) + ":1:8:1:" + std::to_string(c.precision)).c_str());
    ini("ZBTST", "Rows", "1|one;2|two");
    ini("ZBTST", "LockRows", "1|one");
    const int16_t hdbc = connect("LOGN=Test");
    const int16_t h = ZBEXECSQL(hdbc, "SELECT K, X FROM T");
    ASSERT_NE(h, 0) << errorText();
    ASSERT_EQ(ZBFETCHNEXT(h), 0);
    EXPECT_EQ(ZBLOCKREC(h), 0) << errorText();
    const std::string lock = lastLock();
    EXPECT_NE(lock.find("K = ?"), std::string::npos) << lock;
    EXPECT_EQ(lock.find("X = ?") != std::string::npos, c.key) << lock;
    EXPECT_EQ(ZBENDSQL(h), 0);
    EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  }
}

TEST_F(ApiLock, KeysChosenForTheStatement) {
  const int16_t h = onRowTwo(false);
  ini("ZBTST", "LockRows", "b|two");
  EXPECT_EQ(ZBLOCKREC(h), 0) << errorText();
  EXPECT_EQ(lastLock(), "DBLOCK T (K,V) K = ? AND V = ?");
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// An update on a database source finds its record by the key as fetched: the driver is given the
// fetched row's key value, with the row log on or off (a scrolling source keeps no log).
TEST_F(ApiLock, AnUpdateFindsItsRecordByTheKeyAsFetched) {
  for (const char* caps : {"0x3F", "0x01"}) {
    SCOPED_TRACE(caps);
    ini("ZBTST", "Cap9.0", caps);
    const int16_t h = onRowTwo(true);
    ini("ZBTST", "ChangeCount", "1");
    const std::filesystem::path log = std::filesystem::path(windir()) / "ZBTST.log";
    const size_t from = readFile(log).size();
    EXPECT_EQ(ZBPUTCHAR(h, 2, nullptr, "zwei"), 0) << errorText();
    EXPECT_EQ(ZBUPDATE(h), 0) << errorText();
    const std::string journal = readFile(log).substr(from);
    EXPECT_NE(journal.find("DBPREPARE UPDATE T SET V = ? WHERE K = ?\nDBSETPARAM 1 t=1 n=1 'zwei    '\nDBSETPARAM 2 t=1 n=1 'b'\n"),
              std::string::npos)
        << journal;
    ZBENDSQL(h);
    ZBDISCONNECT(hdbc_);
    ini("ZBTST", "ChangeCount", nullptr);
  }
}

}  // namespace
}  // namespace apitest
