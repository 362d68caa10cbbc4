// Statements on the real dBASE driver: the fetch state machine and its codes, the calling order
// of options, binding and fetching, bound buffers, counting records, and statements without a
// result.
#include <cstring>

#include "zblink/tests/api_fixture.h"

namespace apitest {
namespace {

class ApiStatement : public ApiTest {
 protected:
  // A SELECT of NUMS (n rows) ordered by ID, with random fetching when asked.
  int16_t select(int n, bool random) {
    numbers(n);
    hdbc_ = connect();
    const int16_t h = ZBEXECSQL(hdbc_, "SELECT ID, NAME FROM NUMS ORDER BY ID");
    EXPECT_NE(h, 0) << ZBERR() << " " << errorText();
    if (random) {
      EXPECT_EQ(ZBFETCHSETOPTIONS(h, ZB_FETCH_RANDOM), 0);
    }
    return h;
  }
  int16_t hdbc_ = 0;
};

enum class Op { kNext, kPrev, kRandom };

struct Step {
  Op op;
  int32_t record;    // for kRandom
  int16_t code;      // the fetch's result
  int32_t current;   // zbCurRecNum afterwards
};

void walk(int16_t h, std::initializer_list<Step> steps) {
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(++n);
    const int16_t code = s.op == Op::kNext   ? ZBFETCHNEXT(h)
                         : s.op == Op::kPrev ? ZBFETCHPREV(h)
                                             : ZBFETCHRANDOM(h, s.record);
    EXPECT_EQ(code, s.code);
    EXPECT_EQ(ZBERR(), s.code);
    EXPECT_EQ(ZBCURRECNUM(h), s.current);
    // The row is the record; after a failed fetch there is none.
    EXPECT_EQ(ZBVALLONG(h, 1), s.code == 0 ? s.current : 0);
    EXPECT_EQ(ZBERR(), s.code == 0 ? 0 : -5);
  }
}

TEST_F(ApiStatement, FetchStateMachineOnTenRows) {
  const int16_t h = select(10, true);
  walk(h, {{Op::kPrev, 0, -5, 0},       {Op::kNext, 0, 0, 1},         {Op::kNext, 0, 0, 2},
           {Op::kPrev, 0, 0, 1},        {Op::kPrev, 0, -5, 1},        {Op::kRandom, 0, -5, 0},
           {Op::kRandom, 1000, -5, 10}, {Op::kNext, 0, -5, 10},       {Op::kRandom, 5, 0, 5},
           {Op::kPrev, 0, 0, 4},        {Op::kRandom, -3, -5, 0},     {Op::kNext, 0, 0, 1},
           {Op::kRandom, 10, 0, 10},    {Op::kNext, 0, -5, 10},       {Op::kPrev, 0, 0, 9}});
}

TEST_F(ApiStatement, OneRowForwards) {
  const int16_t h = select(1, true);
  walk(h, {{Op::kNext, 0, 0, 1}, {Op::kNext, 0, -5, 1}, {Op::kPrev, 0, -5, 1}});
}

TEST_F(ApiStatement, EmptyResult) {
  numbers(3);
  const int16_t hdbc = connect();
  const int16_t h = ZBEXECSQL(hdbc, "SELECT ID FROM NUMS WHERE ID > 100");
  ASSERT_NE(h, 0);
  EXPECT_EQ(ZBFETCHNEXT(h), -5);
  EXPECT_EQ(ZBCURRECNUM(h), 0);
}

// Without random fetching only zbFetchNext moves; counting does not ask the fetch options.
TEST_F(ApiStatement, ForwardOnlyRefusesTheOthers) {
  const int16_t h = select(5, false);
  EXPECT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBFETCHPREV(h), 4125);
  EXPECT_EQ(ZBFETCHRANDOM(h, 2), 4125);
  EXPECT_EQ(ZBERR(), 4125);
  EXPECT_EQ(errorText(),
            "You cannot use zbFetchPrev, zbFetchRandom, or zbFetchNumRecs without first calling "
            "zbFetchSetOptions to enable random fetching.");
  // A refused fetch leaves no current record.
  EXPECT_EQ(ZBVALLONG(h, 1), 0);
  EXPECT_EQ(ZBERR(), -5);
  EXPECT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 2);
  EXPECT_EQ(ZBFETCHGETOPTIONS(h), 0);
}

// Counting reads every row, and the statement stays on its record: the values read afterwards
// are the current record's and the next fetch reads the record after it.
TEST_F(ApiStatement, CountingKeepsTheCurrentRecord) {
  const int16_t h = select(25, true);
  EXPECT_EQ(ZBFETCHNUMRECS(h), 25);
  EXPECT_EQ(ZBCURRECNUM(h), 0);
  EXPECT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 1);
  ASSERT_EQ(ZBFETCHRANDOM(h, 3), 0);
  EXPECT_EQ(ZBFETCHNUMRECS(h), 25);
  EXPECT_EQ(ZBCURRECNUM(h), 3);
  EXPECT_EQ(std::string(ZBVALCHAR(h, 2, "", 0)), "name3" + std::string(15, ' '));
  EXPECT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 4);
  // Counting counts as a fetch: binding is over.
  EXPECT_EQ(ZBBINDCOL(h, 1, nullptr, nullptr), 4111);
}

// Counting a forwards-only statement reads to the end; the next zbFetchNext still reads the
// record after the current one.
TEST_F(ApiStatement, CountingWithoutRandomFetching) {
  const int16_t h = select(25, false);
  EXPECT_EQ(ZBFETCHNUMRECS(h), 25);
  EXPECT_EQ(ZBERR(), 0);
  EXPECT_EQ(ZBCURRECNUM(h), 0);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 1);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBFETCHNUMRECS(h), 25);
  EXPECT_EQ(ZBCURRECNUM(h), 2);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 3);
}

// A table whose header names a production index that is not there: the driver warns and the
// statement runs without the index; zbExecSQL gives the handle, and zbErr and zbErrMsg the warning.
TEST_F(ApiStatement, WarningLetsTheStatementRun) {
  dbftest::TestTable t{{{"ID", 'N', 5}, {"NAME", 'C', 20}}, {{"1", "one"}, {"2", "two"}}};
  t.productionIndexFlag = true;
  table("NUMS.DBF", t);
  hdbc_ = connect();
  const int16_t h = ZBEXECSQL(hdbc_, "SELECT ID, NAME FROM NUMS WHERE ID > 0 ORDER BY ID");
  ASSERT_NE(h, 0) << ZBERR() << " " << errorText();
  EXPECT_EQ(ZBERR(), 4);
  EXPECT_EQ(ZBDBERR(), 30040);
  EXPECT_NE(errorText().find("NUMS.MDX"), std::string::npos) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 1);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_EQ(ZBVALLONG(h, 1), 2);
  EXPECT_EQ(ZBFETCHNEXT(h), -5);
  // A failure is still a failure.
  EXPECT_EQ(ZBEXECSQL(hdbc_, "SELECT * FROM NOSUCH"), 0);
  EXPECT_EQ(ZBDBERR(), 30040);
}

TEST_F(ApiStatement, CallingOrder) {
  numbers(3);
  hdbc_ = connect();
  const int16_t h = ZBEXECSQL(hdbc_, "SELECT ID, NAME, ID FROM NUMS");
  int32_t length = 8;
  char buffer[8];
  // Binding column 1, then 3 without 2.
  EXPECT_EQ(ZBBINDCOL(h, 1, buffer, &length), 0);
  EXPECT_EQ(ZBFETCHSETOPTIONS(h, ZB_FETCH_RANDOM), 4123);
  EXPECT_EQ(ZBBINDCOL(h, 4, buffer, &length), 4103);
  EXPECT_EQ(ZBBINDCOL(h, 3, buffer, &length), 4106);
  EXPECT_EQ(errorText(),
            "You must retrieve the values for columns in increasing column number order, e.g. "
            "column 1, then 2, then 3, etc.  You cannot retrieve the value for a column more than "
            "once.");
  EXPECT_EQ(ZBFETCHNEXT(h), 4112);
  EXPECT_EQ(errorText(), "You did not call zbBindCol for every column in the Select statement.");
  // Options after a fetch, and binding after one.
  const int16_t h2 = ZBEXECSQL(hdbc_, "SELECT ID FROM NUMS");
  EXPECT_EQ(ZBFETCHNEXT(h2), 0);
  EXPECT_EQ(ZBFETCHSETOPTIONS(h2, ZB_FETCH_RANDOM), 4123);
  EXPECT_EQ(ZBBINDCOL(h2, 1, buffer, &length), 4111);
}

// Bound buffers receive every column at each fetch: text cut to the buffer less its terminator
// (length -1), nulls as -2, numbers in their own type; a text buffer of no room receives nothing.
TEST_F(ApiStatement, BoundBuffers) {
  table("PEOPLE.DBF", {{{"ID", 'N', 5}, {"NAME", 'C', 20}, {"CODE", 'C', 4}},
                       {{"1", "Abcdefghijklmnopqrst", "XY"}, {"2", "Bo", ""}}});
  const int16_t hdbc = connect();
  const int16_t h = ZBEXECSQL(hdbc, "SELECT ID, NAME, CODE FROM PEOPLE");
  ASSERT_NE(h, 0) << errorText();
  char id[40];
  char name[10];
  char code[4] = {'#', '#', '#', '#'};
  int32_t idLength = sizeof id;
  int32_t nameLength = sizeof name;
  int32_t codeLength = 0;
  ASSERT_EQ(ZBBINDCOL(h, 1, id, &idLength), 0);
  ASSERT_EQ(ZBBINDCOL(h, 2, name, &nameLength), 0);
  ASSERT_EQ(ZBBINDCOL(h, 3, code, &codeLength), 0);
  EXPECT_EQ(nameLength, 9);  // room kept for the terminator
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_STREQ(name, "Abcdefghi");
  EXPECT_EQ(nameLength, -1);
  EXPECT_EQ(codeLength, -1);
  EXPECT_EQ(std::memcmp(code, "####", 4), 0);
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  EXPECT_STREQ(name, "Bo       ");  // dBASE keeps texts blank-padded
  EXPECT_EQ(nameLength, -1);
  // A number is bound as its value: a packed decimal of five digits is three bytes, 2 and +.
  EXPECT_EQ(ZBCOLTYPE(h, 1), ZB_TYPE_DECIMAL);
  EXPECT_EQ(idLength, 3);
  EXPECT_EQ(std::memcmp(id, "\x00\x00\x2C", 3), 0);
  EXPECT_EQ(std::memcmp(code, "####", 4), 0);
  EXPECT_EQ(ZBFETCHNEXT(h), -5);
}

TEST_F(ApiStatement, StatementsWithoutResult) {
  numbers(4);
  const int16_t hdbc = connect();
  EXPECT_EQ(ZBEXECSQL(hdbc, ""), 0);
  EXPECT_EQ(ZBERR(), 4119);
  EXPECT_EQ(errorText(), "You have not given an SQL statement to be executed.");
  EXPECT_EQ(ZBEXECSQL(hdbc, nullptr), 0);
  EXPECT_EQ(ZBERR(), 4119);
  const int16_t h = ZBEXECSQL(hdbc, "UPDATE NUMS SET NAME = 'x' WHERE ID > 1");
  ASSERT_NE(h, 0) << errorText();
  EXPECT_EQ(ZBNUMMODRECS(h), 3);
  EXPECT_EQ(ZBFETCHNEXT(h), 4127);
  EXPECT_EQ(errorText(), "You can only call this function if the current statement is a Select statement.");
  EXPECT_EQ(ZBENDSQL(h), 0);
  const int16_t s = ZBEXECSQL(hdbc, "SELECT * FROM NUMS");
  EXPECT_EQ(ZBNUMMODRECS(s), 0);
  EXPECT_EQ(ZBNUMCOLS(s), 2);
  // A statement the driver refuses: its error, and no handle.
  EXPECT_EQ(ZBEXECSQL(hdbc, "SELECT * FROM NOSUCH"), 0);
  EXPECT_NE(ZBERR(), 0);
  EXPECT_NE(errorText(), "");
  EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  EXPECT_EQ(peerRows("NUMS.DBF"), (std::vector<std::string>{"1|name1", "2|x", "3|x", "4|x"}));
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// A connection with one result set at a time: a statement that is not a SELECT first reads the
// other statements to their end, each staying on its record; a SELECT (in any case, after blanks)
// does not.
class ApiOneResultSet : public ApiTest {};

TEST_F(ApiOneResultSet, OtherStatementsAreReadToTheirEnd) {
  ini("ZBTST", "Info1", "SQL Server");
  ini("ZBTST", "Result", "A:1:1:10");
  ini("ZBTST", "ResultRows", "4");
  const int16_t hdbc = connect("LOGN=Test");
  const int16_t first = ZBEXECSQL(hdbc, "SELECT A FROM T");
  ASSERT_NE(first, 0) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(first), 0);
  const std::filesystem::path journalPath = std::filesystem::path(windir()) / "ZBTST.log";
  auto fetchesSince = [&](size_t from) {
    const std::string journal = readFile(journalPath).substr(from);
    size_t n = 0;
    for (size_t at = journal.find("DBFETCH"); at != std::string::npos; at = journal.find("DBFETCH", at + 1)) ++n;
    return n;
  };
  size_t from = readFile(journalPath).size();
  const int16_t select = ZBEXECSQL(hdbc, "  select A FROM T");
  ASSERT_NE(select, 0);
  EXPECT_EQ(fetchesSince(from), 0u);
  from = readFile(journalPath).size();
  ASSERT_NE(ZBEXECSQL(hdbc, "UPDATE T SET A = 'x'"), 0) << errorText();
  EXPECT_GE(fetchesSince(from), 3u);
  EXPECT_EQ(ZBCURRECNUM(first), 1);
  ASSERT_EQ(ZBFETCHNEXT(first), 0);
  EXPECT_STREQ(ZBVALCHAR(first, 1, "", 0), "R2C1");
}

}  // namespace
}  // namespace apitest
