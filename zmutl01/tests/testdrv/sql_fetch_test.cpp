// Fetching through libzmutl01.so on the scriptable test driver: every combination of driver class,
// log mode and source kind walks the same steps, and the driver's journal shows where each row
// came from (no driver call when the row comes from the log). Long values of 300, 1,000 and
// 70,000 bytes are read whole and in pieces with the log on and off.
#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace sql_fetch_test {

struct Source {
  const char* label;
  bool scrolls;
  uint16_t logMode;
  bool file;
};

class SqlFetch : public SqlDriverTest {
 protected:
  void configure(const Source& s) {
    ini("ZBTST", "Cap9.0", s.scrolls ? "0x3F" : "0x01");
    ini("ZBTST", "Info1", s.file ? "DBASE" : "Ingres");
    ini("ZBTST", "Extension", s.file ? "DBF" : nullptr);
  }
  // The fetches the driver saw from line `from` on, as "orientation:row,...".
  std::string fetches(size_t from) const {
    std::string out;
    for (const std::string& line : calls("DBFETCH ", from)) {
      const size_t o = line.find("o="), r = line.find(" row=");
      out += (out.empty() ? "" : ",") + line.substr(o + 2, r - o - 2) + ":" + line.substr(r + 5);
    }
    return out;
  }
};

// One step: the row asked for, then the row reached, its value, the error left and the fetches.
struct Step {
  uint32_t row;
  uint32_t current;
  const char* value;
  int16_t error;
  const char* fetches;
};

struct MatrixCase {
  Source source;
  std::vector<Step> steps;
};

TEST_F(SqlFetch, EveryDriverClassLogModeAndSourceWalksTheSameRows) {
  const char* one = "1:0";
  const char* two = "1:0,1:0";
  const std::vector<Step> forwardOff = {
      {1, 1, "R1C1", 0, one}, {2, 2, "R2C1", 0, one}, {1, 2, "R2C1", 4518, ""},
      {4, 4, "R4C1", 0, two}, {99, 5, "R5C1", 0, two}, {3, 5, "R5C1", 4518, ""}};
  const std::vector<Step> forwardOn = {
      {1, 1, "R1C1", 0, one}, {2, 2, "R2C1", 0, one}, {1, 1, "R1C1", 0, ""},
      {4, 4, "R4C1", 0, two}, {99, 5, "R5C1", 0, two}, {3, 3, "R3C1", 0, ""}};
  // Counted sources (dBASE) know their 5 rows: row 99 is row 5 at once.
  std::vector<Step> forwardOffCounted = forwardOff, forwardOnCounted = forwardOn;
  forwardOffCounted[4].fetches = forwardOnCounted[4].fetches = one;
  // Scrolling drivers are asked by position. A file source's rows are never taken from the log;
  // a database source's log takes the rows read in order (1 and 2, not 4 after the jump).
  const std::vector<Step> scrolling = {
      {1, 1, "R1C1", 0, "5:1"}, {2, 2, "R2C1", 0, "5:2"}, {1, 1, "R1C1", 0, "5:1"},
      {4, 4, "R4C1", 0, "5:4"}, {99, 5, "R5C1", 0, "5:99,5:5"}, {3, 3, "R3C1", 0, "5:3"}};
  std::vector<Step> scrollingCounted = scrolling;
  scrollingCounted[4].fetches = "5:5";
  std::vector<Step> scrollingLogged = scrolling;
  scrollingLogged[2].fetches = "";
  const MatrixCase cases[] = {
      {{"forward, log off, database", false, kSqlLogOff, false}, forwardOff},
      {{"forward, log off, file", false, kSqlLogOff, true}, forwardOffCounted},
      {{"forward, log on, database", false, kSqlLogOn, false}, forwardOn},
      {{"forward, log on, file", false, kSqlLogOn, true}, forwardOnCounted},
      {{"forward, log unless scrolling, file", false, kSqlLogUnlessScrolling, true}, forwardOnCounted},
      {{"scrolling, log off, database", true, kSqlLogOff, false}, scrolling},
      {{"scrolling, log off, file", true, kSqlLogOff, true}, scrollingCounted},
      {{"scrolling, log on, database", true, kSqlLogOn, false}, scrollingLogged},
      {{"scrolling, log on, file", true, kSqlLogOn, true}, scrollingCounted},
      {{"scrolling, log unless scrolling, file", true, kSqlLogUnlessScrolling, true}, scrollingCounted},
  };
  ini("ZBTST", "Result", "C1:1:1:10,C2:1:1:300");
  ini("ZBTST", "ResultRows", "5");
  for (const MatrixCase& m : cases) {
    SCOPED_TRACE(m.source.label);
    configure(m.source);
    ASSERT_NE(logon(), nullptr);
    SqlCursor* c = run("SELECT c1, c2 FROM t", m.source.logMode);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ((c->state & kSqlStateLogOn) != 0, m.source.logMode == kSqlLogOn || (m.source.logMode == kSqlLogUnlessScrolling && !m.source.scrolls));
    for (const Step& s : m.steps) {
      SCOPED_TRACE("fetch " + std::to_string(s.row));
      const size_t from = journalLines();
      SQLFETCH(c, s.row);
      EXPECT_EQ(ctx_->errorId, s.error) << error(ctx_);
      EXPECT_EQ(c->currentRow, s.current);
      EXPECT_EQ(value(c, 0), s.value);
      EXPECT_EQ(value(c, 1), "R" + std::to_string(s.current) + "C2");
      EXPECT_EQ(fetches(from), s.fetches);
    }
    EXPECT_EQ(c->rowCount, 5u);
    // A database source's statement ends with its data when it is read forward.
    const bool ended = !m.source.scrolls && !m.source.file;
    EXPECT_EQ(c->stmt == nullptr, ended);
    logoff();
    clearJournal();
  }
}

TEST_F(SqlFetch, ReadingToTheEndCountsTheRows) {
  configure({"forward", false, kSqlLogOff, false});
  ini("ZBTST", "Result", "C1:1:1:10");
  ini("ZBTST", "ResultRows", "7");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT c1 FROM t");
  EXPECT_EQ(c->rowCount, kSqlRowUnknown);
  SQLFETCH(c, kSqlRowUnknown);
  EXPECT_EQ(c->rowCount, 7u);
  EXPECT_EQ(c->currentRow, 7u);
  EXPECT_EQ(calls("DBENDSTMT").size(), 1u);
  // Past the end with no rows at all nothing moves.
  ini("ZBTST", "ResultRows", "0");
  SqlCursor* empty = run("SELECT c1 FROM t");
  SQLFETCH(empty, kSqlRowUnknown);
  EXPECT_EQ(empty->rowCount, 0u);
  SQLFETCH(empty, 3);
  EXPECT_EQ(empty->currentRow, 0u);
}

TEST_F(SqlFetch, TheCurrentRowIsReadAgainOnlyOnDbaseSources) {
  ini("ZBTST", "Result", "C1:1:1:10");
  ini("ZBTST", "ResultRows", "3");
  for (bool file : {false, true}) {
    SCOPED_TRACE(file ? "dBASE" : "Ingres");
    configure({"scrolling", true, kSqlLogOff, file});
    ASSERT_NE(logon(), nullptr);
    SqlCursor* c = run("SELECT c1 FROM t");
    SQLFETCH(c, 2);
    const size_t from = journalLines();
    SQLFETCH(c, 2);
    EXPECT_EQ(fetches(from), file ? "5:2" : "");
    EXPECT_EQ(c->currentRow, 2u);
    logoff();
  }
}

TEST_F(SqlFetch, ResettingTheLogStartsItsRowsAgain) {
  configure({"forward", false, kSqlLogOn, false});
  ini("ZBTST", "Result", "C1:1:1:10");
  ini("ZBTST", "ResultRows", "4");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT c1 FROM t", kSqlLogOn);
  SQLFETCH(c, 2);
  EXPECT_EQ(c->loggedRows, 2u);
  SQLLOGINIT(c);
  EXPECT_EQ(c->loggedRows, 0u);
  EXPECT_EQ(c->nextRow, 1u);
  EXPECT_EQ(c->currentRow, 2u);
}

TEST_F(SqlFetch, NullsAndNumbersComeThroughBoundAndUnboundColumns) {
  configure({"forward", false, kSqlLogOn, false});
  ini("ZBTST", "Result", "N:4:4:10,S:1:1:5,T:1:1:300");
  ini("ZBTST", "Rows", "7|ab|~;~|~|xyz");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT n, s, t FROM t", kSqlLogOn);
  SQLFETCH(c, 1);
  EXPECT_EQ(c->firstUnbound, 2);  // the 300-character column and those after it are read
  EXPECT_EQ(*reinterpret_cast<int32_t*>(c->columns[0]->data), 7);
  EXPECT_EQ(value(c, 1), "ab");
  EXPECT_EQ(value(c, 2), "NULL");
  SQLFETCH(c, 2);
  EXPECT_EQ(value(c, 0), "NULL");
  EXPECT_EQ(value(c, 1), "NULL");
  EXPECT_EQ(value(c, 2), "xyz");
  SQLFETCH(c, 1);  // from the log
  EXPECT_EQ(*reinterpret_cast<int32_t*>(c->columns[0]->data), 7);
  EXPECT_EQ(value(c, 2), "NULL");
  EXPECT_EQ(calls("DBBINDCOL").size(), 2u);
}

// ---- long values -------------------------------------------------------------------------

// The generated values of the test driver: letters cycling from "a".
std::string generated(size_t n) {
  std::string v(n, ' ');
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>('a' + (i % 26));
  return v;
}

// Long texts compared without printing them whole.
::testing::AssertionResult sameText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << got.size() << " bytes, not " << want.size()
                                       << "; first difference at " << at;
}

// A value read in pieces with a buffer of `piece` bytes; the results of each call.
struct Pieces {
  std::string text;
  std::vector<int16_t> results;
};

Pieces readPieces(SqlCursor* c, uint16_t column, uint16_t piece) {
  Pieces out;
  std::string buffer(piece, '\0');
  for (uint32_t offset = 0;; ) {
    uint16_t length = piece;
    const int16_t r = SQLGETSOMEMEMO(c, column, buffer.data(), &length, offset);
    out.results.push_back(r);
    out.text.append(buffer.data(), length);
    offset += length;
    if (r != kSqlMemoMore || out.results.size() > 400) return out;
  }
}

TEST_F(SqlFetch, LongValuesAreReadWholeAndInPiecesWithTheLogOnAndOff) {
  ini("ZBTST", "Result", "ID:4:4:10,MEMO:101:1:65535");
  ini("ZBTST", "Rows", "1|*300;2|*1000;3|*70000;4|~;5|");
  const Source sources[] = {
      {"forward, log off", false, kSqlLogOff, true},
      {"forward, log on", false, kSqlLogOn, true},
      {"scrolling, log off", true, kSqlLogOff, true},
      {"scrolling, log on", true, kSqlLogOn, true},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.label);
    configure(s);
    ASSERT_NE(logon(), nullptr);
    SqlCursor* c = run("SELECT id, memo FROM t", s.logMode);
    ASSERT_NE(c, nullptr);
    const SqlColumn* memo = c->columns[1];
    // Without the log a forward-only driver's value is kept whole up to 65534 bytes.
    const size_t longest = !s.scrolls && s.logMode == kSqlLogOff ? 65534 : 70000;
    const size_t sizes[] = {300, 1000, longest};
    for (uint32_t row = 1; row <= 3; ++row) {
      SCOPED_TRACE(row);
      SQLFETCH(c, row);
      ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
      const std::string expected = generated(sizes[row - 1]);
      EXPECT_EQ(std::string(memo->data, 255), expected.substr(0, 255));
      if (!s.scrolls) {
        EXPECT_EQ(memo->length, static_cast<int32_t>(expected.size()));
      }
      const Pieces p = readPieces(c, 2, 400);
      EXPECT_TRUE(sameText(p.text, expected));
      EXPECT_EQ(p.results.back(), kSqlMemoEnd);
      char* whole = nullptr;
      uint16_t length = 0;
      SQLGETMEMO(c, 2, &whole, &length);
      ASSERT_NE(whole, nullptr);
      EXPECT_TRUE(sameText(std::string(whole, length), expected.substr(0, 65534)));
      MEMFREE(nullptr, whole);
    }
    if (!s.scrolls && s.logMode == kSqlLogOff) {
      SQLFETCH(c, 1);
      EXPECT_EQ(ctx_->errorId, 4518);
    } else {
      // Backwards, and the 1,000-byte value in the documented pieces of 400.
      SQLFETCH(c, 2);
      const Pieces p = readPieces(c, 2, 400);
      EXPECT_EQ(p.results, (std::vector<int16_t>{kSqlMemoMore, kSqlMemoMore, kSqlMemoEnd}));
    }
    SQLFETCH(c, 4);
    char buffer[16] = "x";
    uint16_t length = sizeof buffer;
    EXPECT_EQ(SQLGETSOMEMEMO(c, 2, buffer, &length, 0), kSqlMemoNull);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], '\0');
    SQLFETCH(c, 5);
    length = sizeof buffer;
    EXPECT_EQ(SQLGETSOMEMEMO(c, 2, buffer, &length, 0), kSqlMemoEnd);
    EXPECT_EQ(length, 0);
    logoff();
  }
}

TEST_F(SqlFetch, ALogSwitchedOnLateLeavesTheCursorUnlogged) {
  configure({"forward", false, kSqlLogOff, true});
  ini("ZBTST", "Result", "ID:4:4:10,MEMO:101:1:65535");
  ini("ZBTST", "Rows", "1|*300;2|*1000;3|*1000");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT id, memo FROM t");
  SQLFETCH(c, 2);
  SQLLOGOPTIONS(c, kSqlLogOn);
  SQLFETCH(c, 3);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_EQ(c->loggedRows, 0u);
  EXPECT_TRUE(sameText(readPieces(c, 2, 300).text, generated(1000)));
  SQLFETCH(c, 1);
  EXPECT_EQ(ctx_->errorId, 4518);
  EXPECT_EQ(c->currentRow, 3u);
}

TEST_F(SqlFetch, ShortValuesAreCopiedNoFurtherThanTheCallersBuffer) {
  configure({"forward", false, kSqlLogOn, true});
  ini("ZBTST", "Result", "MEMO:101:1:65535");
  ini("ZBTST", "Rows", "*200");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT memo FROM t", kSqlLogOn);
  SQLFETCH(c, 1);
  char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  uint16_t length = 10;
  EXPECT_EQ(SQLGETSOMEMEMO(c, 1, buffer, &length, 0), kSqlMemoMore);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(std::string(buffer, 10), generated(10));
  EXPECT_EQ(buffer[10], '#');
  const Pieces p = readPieces(c, 1, 64);
  EXPECT_TRUE(sameText(p.text, generated(200)));
  length = 10;
  EXPECT_EQ(SQLGETSOMEMEMO(c, 2, buffer, &length, 0), kSqlMemoEnd);
  EXPECT_EQ(ctx_->errorId, kDrvBadColumn);
  EXPECT_EQ(length, 0);
}

TEST_F(SqlFetch, AnAbortedFetchIsReportedAsAborted) {
  ini("ZBTST", "Result", "C1:1:1:10");
  ini("ZBTST", "ResultRows", "5");
  ini("ZBTST", "FailAt", "5");  // prepare, execute, bind, row 1, then the fetch of row 2
  ini("ZBTST", "FailAtResult", "2");
  for (bool scrolls : {false, true}) {
    SCOPED_TRACE(scrolls ? "scrolling" : "forward");
    configure({"", scrolls, kSqlLogOff, false});
    ASSERT_NE(logon(), nullptr);
    SqlCursor* c = run("SELECT c1 FROM t");
    SQLFETCH(c, 1);
    SQLFETCH(c, 2);
    EXPECT_EQ(ctx_->errorId, 4507);
    EXPECT_EQ(error(ctx_), "Operation aborted!");
    // A scrolling driver's abort leaves no current row.
    EXPECT_EQ(c->currentRow, scrolls ? 0u : 1u);
    logoff();
  }
}

TEST_F(SqlFetch, AFailingFetchLeavesTheCountersItReached) {
  configure({"forward", false, kSqlLogOn, false});
  ini("ZBTST", "Result", "C1:1:1:10");
  ini("ZBTST", "ResultRows", "5");
  // Counted calls: prepare 1, execute 2, bind 3, then each row one fetch: row 3's is call 6.
  ini("ZBTST", "FailAt", "6");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT c1 FROM t", kSqlLogOn);
  SQLFETCH(c, 5);
  EXPECT_EQ(ctx_->errorId, 9000);
  EXPECT_EQ(c->currentRow, 2u);
  EXPECT_EQ(c->loggedRows, 2u);
  SQLFETCH(c, 1);
  EXPECT_EQ(ctx_->errorId, 0);
  EXPECT_EQ(value(c, 0), "R1C1");
  SQLFETCH(c, 4);
  EXPECT_EQ(c->currentRow, 4u);
  EXPECT_EQ(value(c, 0), "R4C1");
}

}  // namespace
