// Break levels and aggregates against a naive recount: seeded random fetches (forwards, backwards,
// past the end, the current row again), resets of the totals and of the group counts, and row
// changes (updates of N, inserts into the current groups, deletes), over a small result with two
// levels (A outer, B inner) and totals of N per level and over all rows. After every step the
// engine's groups and totals must equal those of a model that takes the same steps.
#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/tests/support/agg_value.h"
#include "zmutl01/tests/testdrv/random_value.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace sql_break_differential_test {

constexpr uint16_t kSum = 0, kMin = 1, kMax = 2, kCount = 3, kAverage = 4;
constexpr uint16_t kColA = 0, kColB = 1, kColN = 2;

struct Row {
  std::optional<int> a;
  std::optional<std::string> b;
  std::optional<int> n;
  uint32_t group[2] = {0, 0};  // labels of its outer and inner group, once a walk grouped it
};

std::vector<Row> makeRows(std::mt19937& rng, size_t count) {
  std::vector<Row> rows;
  int a = 1;
  for (size_t i = 0; i < count; ++i) {
    if (rng() % 3 == 0) a += 1 + static_cast<int>(rng() % 2);
    Row r;
    if (rng() % 9 != 0) r.a = a;
    static const char* const kB[] = {"x", "y", "z", ""};
    if (rng() % 5 != 0) r.b = kB[rng() % 4];
    if (rng() % 6 != 0) r.n = static_cast<int>(rng() % 10) - 2;
    rows.push_back(r);
  }
  return rows;
}

std::string script(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) {
    if (!s.empty()) s += ";";
    s += (r.a ? std::to_string(*r.a) : "~") + "|" + (r.b ? *r.b : "~") + "|" +
         (r.n ? std::to_string(*r.n) : "~");
  }
  return s;
}

struct Totals {
  uint32_t count = 0;
  double sum = 0, min = 0, max = 0;
  // nullCounts: dBASE without ANSI compatibility counts a NULL as 0.
  void add(const std::optional<int>& n, bool nullCounts) {
    if (!n && !nullCounts) return;
    const double v = n ? *n : 0.0;
    min = count == 0 ? v : std::min(min, v);
    max = count == 0 ? v : std::max(max, v);
    sum += v;
    ++count;
  }
};

// The rows as the engine should see them. Groups are explicit labels per row, given by the walk
// (a changed A opens an outer and an inner group, a changed B an inner one) and carried by the
// rows through changes: an inserted row takes the labels of the row it joins, and a deleted
// group leaves its neighbours apart even when their keys are equal.
struct Model {
  std::vector<Row> rows;
  bool nullCounts;
  uint32_t grouped = 0;   // rows 1 to grouped carry labels
  uint32_t totalled = 0;  // rows 1 to totalled are in the totals
  uint32_t labels = 0;

  void walkTo(uint32_t n) {
    for (uint32_t k = grouped + 1; k <= n; ++k) {
      Row& r = rows[k - 1];
      const Row* before = k > 1 ? &rows[k - 2] : nullptr;
      const bool newOuter = before == nullptr || before->a != r.a;
      const bool newInner = newOuter || before->b != r.b;
      r.group[0] = newOuter ? ++labels : before->group[0];
      r.group[1] = newInner ? ++labels : before->group[1];
    }
    grouped = std::max(grouped, n);
  }
  static bool sameGroup(const Row& x, const Row& y, int level) { return x.group[level - 1] == y.group[level - 1]; }
  // Group number of row r (from 1) in a level (1 outer, 2 inner); 0 for row 0.
  uint32_t groupOf(uint32_t r, int level) const {
    uint32_t g = r == 0 ? 0 : 1;
    for (uint32_t i = 2; i <= r; ++i) g += sameGroup(rows[i - 1], rows[i - 2], level) ? 0 : 1;
    return g;
  }
  Totals over(uint32_t first, uint32_t last) const {
    Totals t;
    for (uint32_t r = first; r <= last; ++r) t.add(rows[r - 1].n, nullCounts);
    return t;
  }
  // The totalled rows of the group holding r.
  Totals group(uint32_t r, int level) const {
    Totals t;
    for (uint32_t i = 1; i <= totalled; ++i) {
      if (sameGroup(rows[i - 1], rows[r - 1], level)) t.add(rows[i - 1].n, nullCounts);
    }
    return t;
  }
};

struct Source {
  const char* label;
  const char* caps;
  const char* info;
  uint16_t logMode;
  size_t rows;  // past 96 groups a level's index grows inner nodes
};

const Source kSources[] = {
    {"forward, log on, database", "0x01", "Ingres", kSqlLogOn, 14},
    {"scrolling, log off, database", "0x3F", "Ingres", kSqlLogOff, 14},
    {"scrolling, log on, database", "0x3F", "Ingres", kSqlLogOn, 14},
    {"scrolling, log on, dBASE counting NULL as 0", "0x3F", "DBASE", kSqlLogOn, 14},
    {"forward, log on, dBASE counting NULL as 0", "0x01", "DBASE", kSqlLogOn, 14},
    {"forward, log on, database, many groups", "0x01", "Ingres", kSqlLogOn, 125},
};

class SqlBreakDifferential : public SqlDriverTest {
 protected:
  double number(SqlBreakLevel* level, uint16_t kind, int32_t* length = nullptr) {
    const zbtest::AggValue v = zbtest::aggValue(c_, level, kColN, kind);
    EXPECT_EQ(v.found, 1);
    if (length != nullptr) *length = v.length;
    return v.number;
  }
  uint32_t count(SqlBreakLevel* level) { return zbtest::aggValue(c_, level, kColN, kCount).count; }
  void expectTotals(SqlBreakLevel* level, const Totals& want, bool withAverage) {
    EXPECT_EQ(count(level), want.count);
    int32_t length = 0;
    const double sum = number(level, level == nullptr ? kSum : kMax, &length);
    if (want.count == 0) {
      EXPECT_EQ(length, kSqlLengthNull);
      return;
    }
    EXPECT_DOUBLE_EQ(sum, level == nullptr ? want.sum : want.max);
    EXPECT_DOUBLE_EQ(number(level, kMin), want.min);
    if (withAverage) {
      EXPECT_DOUBLE_EQ(number(level, kAverage), want.sum / want.count);
    }
  }

  // Logs on to a driver serving the rows and opens the cursor with both levels and their totals.
  void open(const Source& s, const std::vector<Row>& rows) {
    ini("ZBTST", "Cap9.0", s.caps);
    ini("ZBTST", "Info1", s.info);
    ini("ZBTST", "Result", "A:4:4:10,B:1:1:5,N:4:4:10");
    ASSERT_LT(script(rows).size(), 1000u);  // the driver reads settings of up to 1023 bytes
    ini("ZBTST", "Rows", script(rows).c_str());
    ASSERT_NE(logon(), nullptr);
    c_ = run("SELECT a, b, n FROM t", s.logMode);
    ASSERT_NE(c_, nullptr);
    declareLevels();
  }

  void declareLevels() {
    SQLBREAK(c_);
    SQLBREAKFIELD(c_, kColA);
    outer_ = c_->breakChain;
    for (uint16_t kind : {kMax, kMin, kCount}) SQLAGGCREATE(c_, outer_, kColN, kind, 0);
    SQLBREAK(c_);
    SQLBREAKFIELD(c_, kColB);
    inner_ = c_->breakChain;
    for (uint16_t kind : {kMax, kMin, kCount}) SQLAGGCREATE(c_, inner_, kColN, kind, 0);
    for (uint16_t kind : {kSum, kMin, kCount, kAverage}) SQLAGGCREATE(c_, nullptr, kColN, kind, 0);
  }

  // Fetches a row and walks the model's groups and totals as far.
  void fetch(Model& m, uint32_t row) {
    SQLFETCH(c_, row);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ(c_->currentRow, std::min(row, static_cast<uint32_t>(m.rows.size())));
    m.walkTo(c_->currentRow);
    m.totalled = std::max(m.totalled, c_->currentRow);
  }

  // The engine's groups and totals against the model's; the current groups only when there is a
  // current row (a delete leaves none).
  void check(const Model& m) {
    ASSERT_EQ(c_->aggRows, m.totalled);
    expectTotals(nullptr, m.over(1, m.totalled), true);
    EXPECT_EQ(inner_->groupedRows, m.grouped);
    EXPECT_EQ(inner_->rowCount, m.groupOf(m.grouped, 2));
    EXPECT_EQ(outer_->groupedRows, inner_->rowCount);
    EXPECT_EQ(outer_->rowCount, m.groupOf(m.grouped, 1));
    const uint32_t cur = c_->currentRow;
    if (cur == 0) return;
    EXPECT_EQ(inner_->currentRow, m.groupOf(cur, 2));
    EXPECT_EQ(outer_->currentRow, m.groupOf(cur, 1));
    expectTotals(inner_, m.group(cur, 2), false);
    expectTotals(outer_, m.group(cur, 1), false);
  }

  std::optional<int> setN(std::mt19937& rng) {
    const std::optional<int> n = zbtest::setRandomNumber(c_, kColN, rng);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    return n;
  }

  void update(std::mt19937& rng, Model& m) {
    m.rows[c_->currentRow - 1].n = setN(rng);
    EXPECT_EQ(SQLUPDATERECORD(c_), 1u) << error(ctx_);
  }

  // The new row joins the groups of the current row: the slot keeps the break fields' values.
  void insert(std::mt19937& rng, Model& m, uint16_t placement) {
    const uint32_t cur = c_->currentRow;
    Row r = m.rows[cur - 1];
    SQLOPENSLOT(c_);
    r.n = setN(rng);
    SQLINSERTRECORD(c_, cur, placement);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    const uint32_t at = placement == 1 ? cur : cur + 1;
    EXPECT_EQ(c_->currentRow, at);
    m.rows.insert(m.rows.begin() + (at - 1), r);
    ++m.grouped;
    if (m.totalled != 0 && at <= m.totalled + 1) ++m.totalled;
  }

  void remove(Model& m) {
    const uint32_t cur = c_->currentRow;
    EXPECT_EQ(SQLDELETERECORD(c_), 1u) << error(ctx_);
    m.rows.erase(m.rows.begin() + (cur - 1));
    --m.grouped;
    if (m.totalled >= cur) --m.totalled;
  }

  // The row the cursor stands on is the model's.
  void expectCurrentRow(const Model& m) {
    const Row& want = m.rows[c_->currentRow - 1];
    for (const auto& [column, value] : {std::pair{kColA, want.a}, std::pair{kColN, want.n}}) {
      const SqlColumn* col = c_->columns[column];
      int32_t v = 0;
      if (col->length != kSqlLengthNull) std::memcpy(&v, col->data, sizeof v);
      EXPECT_EQ(col->length == kSqlLengthNull ? std::nullopt : std::optional<int>(v), value) << "column " << column;
    }
  }

  SqlCursor* c_ = nullptr;
  SqlBreakLevel* outer_ = nullptr;
  SqlBreakLevel* inner_ = nullptr;
  uint8_t old_[259] = {};  // the key column's value before an update
};

TEST_F(SqlBreakDifferential, RandomFetchesAndResetsMatchANaiveRecount) {
  for (const Source& s : kSources) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(s.label) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      Model m{makeRows(rng, s.rows), std::string(s.info) == "DBASE"};
      open(s, m.rows);
      ASSERT_FALSE(HasFatalFailure());
      const auto last = static_cast<uint32_t>(m.rows.size());
      for (int step = 0; step < 60 && !HasFatalFailure(); ++step) {
        const uint32_t kind = rng() % 20;
        if (kind == 0) SQLAGGRESET(c_);
        if (kind == 1) SQLBREAKRESETCHILDCOUNTS(c_);  // with level totals, a recount
        if (kind <= 1) m.totalled = 0;
        if (kind == 1) m.grouped = 0;
        const uint32_t row = kind == 2 && c_->currentRow != 0 ? c_->currentRow : 1 + rng() % (last + 2);
        SCOPED_TRACE("step " + std::to_string(step) + ": row " + std::to_string(row));
        fetch(m, row);
        ASSERT_GE(c_->currentRow, 1u);
        check(m);
      }
      if (s.rows > 100) {
        SQLFETCH(c_, kSqlRowUnknown);
        EXPECT_GT(inner_->rowCount, 96u);  // more groups than one index node holds
      }
      logoff();
    }
  }
}

TEST_F(SqlBreakDifferential, RandomRowChangesKeepGroupsAndTotalsOfTheModel) {
  for (const Source& s : kSources) {
    // The test driver keeps its rows as scripted: with the log off its unchanged rows would come
    // back, so only sources whose log holds the changed rows take part.
    if (s.logMode == kSqlLogOff) continue;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(s.label) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      Model m{makeRows(rng, s.rows), std::string(s.info) == "DBASE"};
      ini("ZBTST", "ChangeCount", "1");
      open(s, m.rows);
      ASSERT_FALSE(HasFatalFailure());
      c_->columns[kColA]->flags |= kSqlColKey;
      c_->columns[kColA]->oldValue = old_;
      for (int step = 0; step < 80 && !HasFatalFailure(); ++step) {
        const uint32_t kind = c_->currentRow == 0 ? 0 : rng() % 10;
        SCOPED_TRACE("step " + std::to_string(step) + ": kind " + std::to_string(kind) + " at row " +
                     std::to_string(c_->currentRow));
        if (kind <= 3) {
          fetch(m, 1 + rng() % static_cast<uint32_t>(m.rows.size() + 2));
        } else if (kind <= 5) {
          update(rng, m);
        } else if (kind <= 7) {
          insert(rng, m, kind == 6 ? 1 : 2);
        } else if (m.rows.size() > 1) {
          remove(m);
        }
        // A change that took an extreme out clears the totals, for the next fetch to count again.
        if (kind > 3 && c_->aggRows == 0) m.totalled = 0;
        if (c_->currentRow != 0) expectCurrentRow(m);
        check(m);
      }
      logoff();
    }
  }
}

}  // namespace
