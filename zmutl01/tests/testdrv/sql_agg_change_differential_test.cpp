// Grand totals and seeks against a naive recount while rows change: seeded random fetches, updates
// of the totalled column (to numbers and to NULL), inserts before and after the current row,
// deletes and seeks, all through the cursor's exports on the test driver. After every step the
// totals must equal those recounted over the rows they claim to hold (the first aggRows rows of a
// model that takes the same changes); a total the engine cleared must recount on the next fetch.
// A seek must land on the row a search of the model finds, or stay where it began.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/cursor/sql_seek.h"
#include "zmutl01/tests/support/agg_value.h"
#include "zmutl01/tests/testdrv/random_value.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace {

constexpr uint16_t kSum = 0, kMin = 1, kMax = 2, kCount = 3, kAverage = 4;
constexpr uint16_t kColK = 0, kColN = 1;

struct Row {
  std::string key;
  std::optional<int> n;
};

std::vector<Row> makeRows(std::mt19937& rng, size_t count) {
  std::vector<Row> rows;
  for (size_t i = 0; i < count; ++i) {
    Row r{"k" + std::to_string(i + 1), std::nullopt};
    if (rng() % 5 != 0) r.n = static_cast<int>(rng() % 10) - 2;
    rows.push_back(r);
  }
  return rows;
}

std::string script(const std::vector<Row>& rows) {
  std::string s;
  for (const Row& r : rows) s += (s.empty() ? "" : ";") + r.key + "|" + (r.n ? std::to_string(*r.n) : "~");
  return s;
}

struct Totals {
  uint32_t count = 0;
  double sum = 0, min = 0, max = 0;
};

// nullCounts: dBASE without ANSI compatibility counts a NULL as 0.
Totals recount(const std::vector<Row>& rows, uint32_t last, bool nullCounts) {
  Totals t;
  for (uint32_t r = 0; r < last; ++r) {
    if (!rows[r].n && !nullCounts) continue;
    const double v = rows[r].n.value_or(0);
    t.min = t.count == 0 ? v : std::min(t.min, v);
    t.max = t.count == 0 ? v : std::max(t.max, v);
    t.sum += v;
    ++t.count;
  }
  return t;
}

struct Source {
  const char* label;
  const char* caps;
  const char* info;
};

class SqlAggChangeDifferential : public SqlDriverTest {
 protected:
  zbtest::AggValue total(uint16_t kind) { return zbtest::aggValue(c_, nullptr, kColN, kind); }

  void check(const std::vector<Row>& rows, bool nullCounts) {
    ASSERT_LE(c_->aggRows, rows.size());
    const Totals want = recount(rows, c_->aggRows, nullCounts);
    EXPECT_EQ(total(kCount).count, want.count);
    if (want.count == 0) {
      for (uint16_t kind : {kSum, kMin, kMax, kAverage}) EXPECT_TRUE(total(kind).null());
      return;
    }
    EXPECT_DOUBLE_EQ(total(kSum).number, want.sum);
    EXPECT_DOUBLE_EQ(total(kMin).number, want.min);
    EXPECT_DOUBLE_EQ(total(kMax).number, want.max);
    EXPECT_DOUBLE_EQ(total(kAverage).number, want.sum / want.count);
  }

  std::optional<int> setN(std::mt19937& rng) {
    const std::optional<int> n = zbtest::setRandomNumber(c_, kColN, rng);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    return n;
  }

  void update(std::mt19937& rng, std::vector<Row>& rows) {
    const uint32_t cur = c_->currentRow;
    rows[cur - 1].n = setN(rng);
    EXPECT_EQ(SQLUPDATERECORD(c_), 1u) << error(ctx_);
  }

  void insert(std::mt19937& rng, std::vector<Row>& rows, uint16_t placement) {
    const uint32_t cur = c_->currentRow;
    Row r{"i" + std::to_string(++inserted_), std::nullopt};
    SQLOPENSLOT(c_);
    SQLUPDATECOLUMN(c_, kColK, r.key.data(), static_cast<int32_t>(r.key.size()));
    r.n = setN(rng);
    SQLINSERTRECORD(c_, cur, placement);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    rows.insert(rows.begin() + (placement == 1 ? cur - 1 : cur), r);
  }

  // A scan (no keys) from the current row, forwards or backwards, for N equal to a number.
  void seek(std::mt19937& rng, const std::vector<Row>& rows) {
    const auto v = static_cast<int32_t>(1 + rng() % 8);
    const bool backward = rng() % 2 == 0;
    const uint32_t start = c_->currentRow;
    SCOPED_TRACE("seek N = " + std::to_string(v) + (backward ? " backwards" : " forwards"));
    uint32_t want = 0;
    for (uint32_t r = backward ? start - 1 : start + 1; r >= 1 && r <= rows.size(); r += backward ? -1 : 1) {
      if (rows[r - 1].n == v) {
        want = r;
        break;
      }
    }
    SQLCLEARCONDITION(c_);
    SQLSETCONDITION(c_, kColN, kSeekEqual, reinterpret_cast<const char*>(&v), 4, 0, 1);
    uint16_t status = 0;
    SQLSEEK(c_, kSqlSeekCurrent, backward ? kSqlSeekBackward : 0, 0, &status);
    EXPECT_EQ(status, want != 0 ? kSqlSeekFound : kSqlSeekNotFound) << error(ctx_);
    EXPECT_EQ(c_->currentRow, want != 0 ? want : start);
    expectRow(rows);
  }

  // The current row's key is the model's.
  void expectRow(const std::vector<Row>& rows) {
    ASSERT_GE(c_->currentRow, 1u);
    ASSERT_LE(c_->currentRow, rows.size());
    EXPECT_EQ(value(c_, kColK), rows[c_->currentRow - 1].key);
  }

  void remove(std::vector<Row>& rows) {
    const uint32_t cur = c_->currentRow;
    EXPECT_EQ(SQLDELETERECORD(c_), 1u) << error(ctx_);
    rows.erase(rows.begin() + (cur - 1));
  }

  SqlCursor* c_ = nullptr;
  uint8_t old_[259] = {};
  int inserted_ = 0;
};

TEST_F(SqlAggChangeDifferential, RandomChangesKeepTheTotalsOfARecount) {
  const Source sources[] = {
      {"forward, database", "0x01", "Ingres"},
      {"forward, dBASE counting NULL as 0", "0x01", "DBASE"},
      {"scrolling, database", "0x3F", "Ingres"},
      {"scrolling, dBASE dialect", "0x3F", "DBASE"},
  };
  for (const Source& s : sources) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(s.label) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      std::vector<Row> rows = makeRows(rng, 12);
      const bool nullCounts = std::string(s.info) == "DBASE";
      ini("ZBTST", "Cap9.0", s.caps);
      ini("ZBTST", "Info1", s.info);
      ini("ZBTST", "ChangeCount", "1");
      ini("ZBTST", "Result", "K:1:2:20,N:4:4:10");
      ini("ZBTST", "Rows", script(rows).c_str());
      ASSERT_NE(logon(), nullptr);
      c_ = run("SELECT K, N FROM T", kSqlLogOn);
      ASSERT_NE(c_, nullptr);
      c_->columns[kColK]->flags |= kSqlColKey;
      c_->columns[kColK]->oldValue = old_;
      for (uint16_t kind : {kSum, kMin, kMax, kCount, kAverage}) SQLAGGCREATE(c_, nullptr, kColN, kind, 0);
      for (int step = 0; step < 80 && !HasFatalFailure(); ++step) {
        const uint32_t kind = c_->currentRow == 0 ? 0 : rng() % 11;
        SCOPED_TRACE("step " + std::to_string(step) + ": kind " + std::to_string(kind) + " at row " +
                     std::to_string(c_->currentRow));
        if (kind <= 3) {
          const auto last = static_cast<uint32_t>(rows.size());
          const uint32_t row = 1 + rng() % (last + 1);
          SQLFETCH(c_, row);
          ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
          EXPECT_EQ(c_->currentRow, std::min(row, last));
          // The row itself, wherever it came from (log, driver, or driver past the log's changes).
          expectRow(rows);
          EXPECT_GE(c_->aggRows, c_->currentRow);  // a fetch totals every row up to its own
        } else if (kind <= 5) {
          update(rng, rows);
        } else if (kind <= 7) {
          insert(rng, rows, kind == 6 ? 1 : 2);
        } else if (kind <= 9) {
          remove(rows);
        } else {
          seek(rng, rows);
        }
        check(rows, nullCounts);
      }
      logoff();
    }
  }
}

}  // namespace
