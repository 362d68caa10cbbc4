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
