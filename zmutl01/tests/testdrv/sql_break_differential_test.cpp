// Break levels and aggregates against a naive recount: seeded random fetches (forwards, backwards,
// past the end, the current row again), resets of the totals and of the group counts, over a small
// result with two levels (A outer, B inner) and totals of N per level and over all rows. After
// every step the engine's groups and totals must equal those recounted from the rows themselves.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/tests/support/agg_value.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace {

constexpr uint16_t kSum = 0, kMin = 1, kMax = 2, kCount = 3, kAverage = 4;
constexpr uint16_t kColA = 0, kColB = 1, kColN = 2;

struct Row {
  std::optional<int> a;
  std::optional<std::string> b;
  std::optional<int> n;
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

// The naive recount over rows 1 to `reached`.
struct Model {
  const std::vector<Row>& rows;
  bool nullCounts;  // dBASE without ANSI compatibility: a NULL counts as 0

  bool sameKey(size_t i, size_t j, int level) const {
    if (rows[i].a != rows[j].a) return false;
    return level == 1 || rows[i].b == rows[j].b;
  }
  // Group number of row r (from 1) in a level.
  uint32_t groupOf(uint32_t r, int level) const {
    uint32_t g = 1;
    for (uint32_t i = 2; i <= r; ++i) g += sameKey(i - 1, i - 2, level) ? 0 : 1;
    return g;
  }
  struct Totals {
    uint32_t count = 0;
    double sum = 0, min = 0, max = 0;
  };
  Totals over(uint32_t first, uint32_t last) const {
    Totals t;
    for (uint32_t r = first; r <= last; ++r) {
      const std::optional<int>& n = rows[r - 1].n;
      if (!n && !nullCounts) continue;
      const double v = n ? *n : 0.0;
      t.min = t.count == 0 ? v : std::min(t.min, v);
      t.max = t.count == 0 ? v : std::max(t.max, v);
      t.sum += v;
      ++t.count;
    }
    return t;
  }
  // The rows of the group holding r, up to `reached`.
  Totals group(uint32_t r, int level, uint32_t reached) const {
    uint32_t first = r;
    while (first > 1 && sameKey(first - 2, first - 1, level)) --first;
    uint32_t last = r;
    while (last < reached && sameKey(last, last - 1, level)) ++last;
    return over(first, last);
  }
};

struct Source {
  const char* label;
  const char* caps;
  const char* info;
  uint16_t logMode;
  size_t rows;  // past 96 groups a level's index grows inner nodes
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
  void expectTotals(SqlBreakLevel* level, const Model::Totals& want, bool withAverage) {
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

  // totalled: the rows accumulated since the totals were last cleared; grouped: the rows the
  // groups account for since their counts were last emptied.
  void check(const Model& m, uint32_t totalled, uint32_t grouped) {
    const uint32_t cur = c_->currentRow;
    ASSERT_GE(cur, 1u);
    ASSERT_EQ(c_->aggRows, totalled);
    expectTotals(nullptr, m.over(1, totalled), true);
    EXPECT_EQ(inner_->groupedRows, grouped);
    EXPECT_EQ(inner_->rowCount, m.groupOf(grouped, 2));
    EXPECT_EQ(outer_->groupedRows, inner_->rowCount);
    EXPECT_EQ(outer_->rowCount, m.groupOf(grouped, 1));
    EXPECT_EQ(inner_->currentRow, m.groupOf(cur, 2));
    EXPECT_EQ(outer_->currentRow, m.groupOf(cur, 1));
    expectTotals(inner_, m.group(cur, 2, totalled), false);
    expectTotals(outer_, m.group(cur, 1, totalled), false);
  }

  SqlCursor* c_ = nullptr;
  SqlBreakLevel* outer_ = nullptr;
  SqlBreakLevel* inner_ = nullptr;
};

TEST_F(SqlBreakDifferential, RandomFetchesAndResetsMatchANaiveRecount) {
  const Source sources[] = {
      {"forward, log on, database", "0x01", "Ingres", kSqlLogOn, 14},
      {"scrolling, log off, database", "0x3F", "Ingres", kSqlLogOff, 14},
      {"scrolling, log on, dBASE counting NULL as 0", "0x3F", "DBASE", kSqlLogOn, 14},
      {"forward, log on, dBASE counting NULL as 0", "0x01", "DBASE", kSqlLogOn, 14},
      {"forward, log on, database, many groups", "0x01", "Ingres", kSqlLogOn, 125},
  };
  for (const Source& s : sources) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(s.label) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      const std::vector<Row> rows = makeRows(rng, s.rows);
      const Model m{rows, std::string(s.info) == "DBASE"};
      ini("ZBTST", "Cap9.0", s.caps);
      ini("ZBTST", "Info1", s.info);
      ini("ZBTST", "Result", "A:4:4:10,B:1:1:5,N:4:4:10");
      ASSERT_LT(script(rows).size(), 1000u);  // the driver reads settings of up to 1023 bytes
      ini("ZBTST", "Rows", script(rows).c_str());
      ASSERT_NE(logon(), nullptr);
      c_ = run("SELECT a, b, n FROM t", s.logMode);
      declareLevels();
      const auto last = static_cast<uint32_t>(rows.size());
      uint32_t totalled = 0;
      uint32_t grouped = 0;
      for (int step = 0; step < 60 && !HasFatalFailure(); ++step) {
        const uint32_t kind = rng() % 20;
        if (kind == 0) SQLAGGRESET(c_);
        if (kind == 1) SQLBREAKRESETCHILDCOUNTS(c_);  // with level totals, a recount
        if (kind <= 1) totalled = 0;
        if (kind == 1) grouped = 0;
        const uint32_t row = kind == 2 && c_->currentRow != 0 ? c_->currentRow : 1 + rng() % (last + 2);
        SCOPED_TRACE("step " + std::to_string(step) + ": row " + std::to_string(row));
        SQLFETCH(c_, row);
        ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
        EXPECT_EQ(c_->currentRow, std::min(row, last));
        totalled = std::max(totalled, c_->currentRow);
        grouped = std::max(grouped, c_->currentRow);
        check(m, totalled, grouped);
      }
      if (s.rows > 100) {
        SQLFETCH(c_, kSqlRowUnknown);
        EXPECT_GT(inner_->rowCount, 96u);  // more groups than one index node holds
      }
      logoff();
    }
  }
}

}  // namespace
