// Seeking rows by conditions on the scriptable test driver: seeded random seeks checked against a
// naive search over the same small sorted fixture, for each class of driver and log mode and for
// ascending and descending ORDER BY keys; the driver's journal counts the fetches a bisection
// saves; and the errors and edge cases the search must keep.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace sql_seek_test {

// A Row vector serves as both the driver's data and the reference model: configure writes it into
// the driver's Rows setting, while naive walks the same vector, so row numbers (1-based) from both
// sides can be compared directly. A set of Cond values likewise takes two paths, through
// setConditions into SQLSEEK and through matches and holds into the expected answer. The tests
// configure the driver before logon, then run the query, place the cursor with SQLFETCH, set
// conditions and seek. Changing the meaning of an op or a column on one path means changing it on
// the other.
struct Row {
  std::string k;
  int n;
};

// 32 rows sorted by K, with runs of equal keys.
std::vector<Row> fixtureRows() {
  // The standard fixes the raw output of mt19937 for a seed, so these rows are the same on every
  // run; a distribution from the library would not promise that across implementations.
  std::mt19937 random(7);
  const char* letters = "ABC";
  std::vector<Row> rows;
  for (int i = 0; i < 32; ++i) {
    std::string k;
    const int length = 1 + static_cast<int>(random() % 3);
    for (int j = 0; j < length; ++j) k += letters[random() % 3];
    rows.push_back({k, static_cast<int>(random() % 10)});
  }
  // The order among equal keys is left to the sort. That does no harm, because the driver script
  // and the expected row numbers come from this same vector.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.k < b.k; });
  return rows;
}

// The op codes, as holds reads them: 0 less, 1 less or equal, 2 greater, 3 greater or equal, 4
// equal, 5 not equal, 6 like, 7 not like, 8 equal to one of several values.
struct Cond {
  uint16_t column;  // 0 K, 1 N
  uint16_t op;
  std::string value;  // K: text; N: a number
  uint16_t exact;
  uint16_t keyPosition;
};

// Matches recursively, one pattern character at a time: "AB" fits "A%" because A equals A, and
// then "%" may swallow the B and leave an empty text for the empty pattern.
bool like(const std::string& text, const std::string& pattern) {
  if (pattern.empty()) return text.empty();
  if (pattern[0] == '%') {
    // The bound includes text.size(), so that "%" can also take the whole remaining text; without
    // it "A" would not fit "A%".
    for (size_t i = 0; i <= text.size(); ++i)
      if (like(text.substr(i), pattern.substr(1))) return true;
    return false;
  }
  if (text.empty()) return false;
  return (pattern[0] == '_' || pattern[0] == text[0]) && like(text.substr(1), pattern.substr(1));
}

// The naive test of one condition on one row.
bool holds(const Row& row, const Cond& c) {
  // These ops read K whatever the column says, so they must not be used for N. The comparison with
  // op 6 turns the match round for op 7.
  if (c.op == 6 || c.op == 7) return like(row.k, c.value) == (c.op == 6);
  int r = 0;
  if (c.column == 0) {
    std::string v = c.value;
    // Folding the condition value alone is enough, since fixture keys are all upper case: "ab"
    // becomes "AB".
    if (c.exact == 0) std::transform(v.begin(), v.end(), v.begin(), ::toupper);
    r = row.k < v ? -1 : row.k > v ? 1 : 0;
  } else {
    const int v = std::stoi(c.value);
    r = row.n < v ? -1 : row.n > v ? 1 : 0;
  }
  switch (c.op) {
    case 0: return r < 0;
    case 1: return r <= 0;
    case 2: return r > 0;
    case 3: return r >= 0;
    case 4: case 8: return r == 0;
    default: return r != 0;
  }
}

// Ops other than 8 must all hold. The op 8 conditions of one column form a single group of which
// one member must hold: N in (3, 7) accepts n = 7 although it fails the first. The groups of
// different columns are then joined by AND.
bool matches(const Row& row, const std::vector<Cond>& conds) {
  for (uint16_t column = 0; column < 2; ++column) {
    bool anyOf = false, oneOfMet = false;
    for (const Cond& c : conds) {
      if (c.column != column) continue;
      if (c.op == 8) {
        anyOf = true;
        oneOfMet = oneOfMet || holds(row, c);
      } else if (!holds(row, c)) {
        return false;
      }
    }
    if (anyOf && !oneOfMet) return false;
  }
  return true;
}

// The row a naive search finds (0: none).
uint32_t naive(const std::vector<Row>& rows, const std::vector<Cond>& conds, uint16_t origin,
               uint16_t direction, uint32_t e) {
  const bool back = (direction & kSqlSeekBackward) != 0, include = (direction & kSqlSeekIncludeCurrent) != 0;
  const auto count = static_cast<int64_t>(rows.size());
  // Going forward from the last row or backward from the first finds nothing, even if that row
  // itself matches and the include flag is set.
  if ((origin == kSqlSeekLast && !back) || (origin == kSqlSeekFirst && back)) return 0;
  // The include flag matters just for a seek from the current row. From e = 1 backward without it
  // the start is 0, so the loop body never runs and the result is 0.
  int64_t start = origin == kSqlSeekFirst ? 1 : origin == kSqlSeekLast ? count : include ? e : back ? e - 1 : e + 1;
  for (int64_t r = start; r >= 1 && r <= count; r += back ? -1 : 1)
    if (matches(rows[static_cast<size_t>(r - 1)], conds)) return static_cast<uint32_t>(r);
  return 0;
}

// Uses the alphabet and lengths of the fixture keys, so that equal values and matching prefixes
// come up often.
std::string randomText(std::mt19937& random) {
  std::string v;
  const int length = 1 + static_cast<int>(random() % 3);
  for (int j = 0; j < length; ++j) v += "ABC"[random() % 3];
  return v;
}

// Makes one or two conditions on K, then for N a plain comparison, a pair of op 8 values or
// nothing.
std::vector<Cond> randomConds(std::mt19937& random) {
  std::vector<Cond> conds;
  const int onK = 1 + static_cast<int>(random() % 2);
  for (int i = 0; i < onK; ++i) {
    // A braced initializer evaluates its parts from left to right, so the op is drawn before the
    // text and the sequence stays repeatable. Key positions run from 1.
    Cond c{0, static_cast<uint16_t>(random() % 8), randomText(random), 1, static_cast<uint16_t>(i + 1)};
    if (c.op == 6 || c.op == 7) c.value += random() % 4 == 0 ? "_" : "%";
    // A leading wildcard leaves no fixed prefix to narrow the sorted keys by, yet the seek must
    // still find the right row.
    if (c.op == 6 && random() % 5 == 0) c.value = "%" + c.value;
    if (c.op == 4 && random() % 4 == 0) {
      c.exact = 0;
      std::transform(c.value.begin(), c.value.end(), c.value.begin(), ::tolower);
    }
    conds.push_back(c);
  }
  switch (random() % 3) {
    case 0: conds.push_back({1, static_cast<uint16_t>(random() % 6), std::to_string(random() % 10), 1, 0}); break;
    case 1:
      conds.push_back({1, 8, std::to_string(random() % 10), 1, 0});
      conds.push_back({1, 8, std::to_string(random() % 10), 1, 0});
      break;
    default: break;
  }
  return conds;
}

// The label goes into failure traces and logMode into the query's run; configure turns the other
// two fields into driver settings.
struct DriverClass {
  const char* label;
  bool scrolls;
  uint16_t logMode;
  bool file;
};

class SqlSeek : public SqlDriverTest {
 protected:
  // Call this before logon, as the tests do. Rows {A, 3} and {AB, 7} become the script "A|3;AB|7",
  // in vector order, which sets the row numbers.
  void configure(const DriverClass& d, const std::vector<Row>& rows) {
    ini("ZBTST", "Cap9.0", d.scrolls ? "0x3F" : "0x01");
    ini("ZBTST", "Info1", d.file ? "DBASE" : "Ingres");
    ini("ZBTST", "Extension", d.file ? "DBF" : nullptr);
    ini("ZBTST", "Result", "K:1:1:5,N:4:4");
    std::string script;
    for (const Row& r : rows) script += (script.empty() ? "" : ";") + r.k + "|" + std::to_string(r.n);
    ini("ZBTST", "Rows", script.c_str());
  }

  // Clears first because conditions add up on a column: a leftover from the previous round would
  // narrow the next seek, while the model would know nothing of it.
  static void setConditions(SqlCursor* c, const std::vector<Cond>& conds) {
    SQLCLEARCONDITION(c);
    for (const Cond& k : conds) {
      if (k.column == 0) {
        SQLSETCONDITION(c, 0, k.op, k.value.data(), static_cast<int32_t>(k.value.size()), k.keyPosition, k.exact);
      } else {
        // N is passed as a four-byte integer rather than as digits; v lives for this iteration
        // only, before the seek takes place.
        const int32_t v = std::stoi(k.value);
        SQLSETCONDITION(c, 1, k.op, reinterpret_cast<const char*>(&v), 4, k.keyPosition, k.exact);
      }
    }
  }

  // Take from out of journalLines() after placing the cursor, so that the positioning fetch is not
  // counted.
  size_t fetchCount(size_t from) const { return calls("DBFETCH ", from).size(); }
};

std::string describe(const std::vector<Cond>& conds, uint16_t origin, uint16_t direction, uint32_t e,
                     uint32_t mode) {
  std::string out = "origin " + std::to_string(origin) + " direction " + std::to_string(direction) +
                    " from row " + std::to_string(e) + " mode " + std::to_string(mode) + ":";
  for (const Cond& c : conds)
    out += " [" + std::string(c.column == 0 ? "K" : "N") + " op " + std::to_string(c.op) + " '" + c.value +
           "' exact " + std::to_string(c.exact) + "]";
  return out;
}

// The generator restarts from its seed for every pairing of driver class and order, and each
// fixture has 32 rows, so all pairings face the same 150 draws.
TEST_F(SqlSeek, RandomSeeksFindWhatANaiveSearchFinds) {
  const DriverClass classes[] = {
      {"scrolling, log off, database", true, kSqlLogOff, false},
      {"scrolling, log on, file", true, kSqlLogOn, true},
      {"forward, log on, database", false, kSqlLogOn, false},
      {"forward, log on, file", false, kSqlLogOn, true},
  };
  struct Order {
    const char* sql;
    bool descending;
  };
  const Order orders[] = {{"SELECT K, N FROM T ORDER BY K", false},
                          {"SELECT K, N FROM T ORDER BY K DESC", true},
                          {"SELECT K, N FROM T", false}};
  for (const DriverClass& d : classes) {
    for (const Order& o : orders) {
      SCOPED_TRACE(std::string(d.label) + ", " + o.sql);
      std::vector<Row> rows = fixtureRows();
      // Reversed before configure, so that the script and the model both have the greatest key in
      // row 1.
      if (o.descending) std::reverse(rows.begin(), rows.end());
      configure(d, rows);
      ASSERT_NE(logon(), nullptr);
      SqlCursor* c = run(o.sql, d.logMode);
      ASSERT_NE(c, nullptr);
      std::mt19937 random(11);
      for (int i = 0; i < 150; ++i) {
        const std::vector<Cond> conds = randomConds(random);
        const auto origin = static_cast<uint16_t>(1 + random() % 3);
        const auto direction = static_cast<uint16_t>(random() % 4);
        const auto e = static_cast<uint32_t>(1 + random() % rows.size());
        // Without ORDER BY the keys come from the key positions; descending keys say so.
        const uint32_t mode = std::vector<uint32_t>{1, 2, 4, o.descending ? 0x80000003u : 3u}[random() % 4];
        // The cursor is put on e first, because a seek may start from the current row and a failed
        // one must leave it there.
        SQLFETCH(c, e);
        ASSERT_EQ(c->currentRow, e);
        setConditions(c, conds);
        uint16_t status = 0;
        SQLSEEK(c, origin, direction, mode, &status);
        const uint32_t expected = naive(rows, conds, origin, direction, e);
        SCOPED_TRACE(describe(conds, origin, direction, e, mode));
        if (expected == 0) {
          EXPECT_EQ(status, kSqlSeekNotFound);
          EXPECT_EQ(ctx_->errorId, 4521) << error(ctx_);
          EXPECT_EQ(c->currentRow, e);
        } else {
          EXPECT_EQ(status, kSqlSeekFound) << error(ctx_);
          EXPECT_EQ(c->currentRow, expected);
          EXPECT_EQ(value(c, 0), rows[expected - 1].k);
        }
      }
      // Ends the session so that the next pairing logs on with its own settings.
      logoff();
    }
  }
}

TEST_F(SqlSeek, ABisectionReadsAFewRowsWhereAScanReadsThemAll) {
  const std::vector<Row> rows = fixtureRows();
  configure({"scrolling, log off", true, kSqlLogOff, false}, rows);
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT K, N FROM T ORDER BY K");
  SQLFETCH(c, 1);
  // The first row holding the key of row 28.
  const std::string key = rows[27].k;
  // find_if gives a zero-based distance, hence the added 1. Row 28 may sit inside a run of equal
  // keys, and a seek from the first row must stop at the start of that run.
  const auto first = static_cast<uint32_t>(
      std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.k == key; }) - rows.begin() + 1);
  // Set once, ahead of the loop, so both modes search for the same condition.
  SQLSETCONDITION(c, 0, 4, key.data(), static_cast<int32_t>(key.size()), 0, 1);
  struct Case {
    uint32_t mode;
    size_t atMost;
    size_t atLeast;
  };
  // log2(32) probes, the move to the last row and the scan's first rows; a scan reads every row
  // up to the match.
  for (const Case& k : {Case{2, 9, 1}, Case{1, 99, first}}) {
    SQLFETCH(c, 1);
    // Read after the fetch of row 1, which would otherwise count towards the limits.
    const size_t from = journalLines();
    uint16_t status = 0;
    SQLSEEK(c, kSqlSeekFirst, 0, k.mode, &status);
    EXPECT_EQ(status, kSqlSeekFound);
    EXPECT_EQ(c->currentRow, first);
    EXPECT_LE(fetchCount(from), k.atMost) << "mode " << k.mode;
    EXPECT_GE(fetchCount(from), k.atLeast) << "mode " << k.mode;
  }
}

TEST_F(SqlSeek, ConditionsAreCheckedAsTheyAreSet) {
  configure({"scrolling, log off", true, kSqlLogOff, false}, fixtureRows());
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT K, N FROM T ORDER BY K");
  SQLFETCH(c, 1);
  struct Case {
    uint16_t column;
    uint16_t exact;
    int16_t error;
  };
  const int32_t number = 3;
  // The query has columns 0 and 1, so 2 is refused, as is inexact matching on the numeric N. The
  // accepted case comes last, so its 0 also shows that the earlier errors do not linger.
  for (const Case& k : {Case{2, 1, 4522}, Case{1, 0, 4523}, Case{0, 0, 0}}) {
    SQLSETCONDITION(c, k.column, 4, reinterpret_cast<const char*>(&number), 4, 0, k.exact);
    EXPECT_EQ(ctx_->errorId, k.error) << "column " << k.column;
  }
  // Only the accepted condition was kept.
  EXPECT_EQ(c->columns[0]->seekCount, 1);
  EXPECT_EQ(c->columns[1]->seekCount, 0);
  SQLCLEARCONDITION(c);
  EXPECT_EQ(c->columns[0]->seekCount, 0);
  EXPECT_EQ(c->columns[0]->seekConds, nullptr);
}

TEST_F(SqlSeek, NullsCompareBelowEveryValue) {
  configure({"scrolling, log off", true, kSqlLogOff, false}, {});
  // Replaces the empty script from configure before logon; "~" makes N of row 1 NULL.
  ini("ZBTST", "Rows", "A|~;B|2;C|5");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT K, N FROM T");
  SQLFETCH(c, 3);
  const int32_t two = 2;
  struct Case {
    uint16_t op;
    int32_t length;  // -1: a NULL condition value
    uint32_t found;  // 0: none
  };
  // NULL ranks below 2, so "less than 2" and "not equal to 2" both stop at row 1. Against a NULL
  // condition value, "equal" finds row 1 and "greater" passes it for row 2. The cursor begins on
  // row 3, so a seek that failed to move it would show.
  for (const Case& k : {Case{0, 4, 1}, Case{5, 4, 1}, Case{4, 4, 2}, Case{4, -1, 1}, Case{2, -1, 2}}) {
    SQLCLEARCONDITION(c);
    SQLSETCONDITION(c, 1, k.op, k.length < 0 ? nullptr : reinterpret_cast<const char*>(&two), k.length, 0, 1);
    uint16_t status = 0;
    SQLSEEK(c, kSqlSeekFirst, 0, 1, &status);
    EXPECT_EQ(c->currentRow, k.found) << "op " << k.op << " length " << k.length;
  }
}

}  // namespace
