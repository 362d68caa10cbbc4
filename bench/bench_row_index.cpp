// The row log and row index at a million rows: the cost of logging rows as a forward fetch does
// (record written, entry appended to the index), and random absolute lookups through the index
// (position only, and the whole row read back into the buffers), against ascending lookups that
// the path kept in memory serves. Rows are generated from a fixed seed; the log's disk files go to
// a fresh folder under /tmp that is removed afterwards.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/include/zb_sql.h"
#include "zmutl01/include/zb_tmp.h"

namespace {

constexpr uint32_t kRows = 1000000;

// A cursor of three columns (a 4-byte number, texts of up to 20 and 60 bytes) with its log.
class BenchCursor {
 public:
  BenchCursor() {
    std::string made = "/tmp/zbXXXXXX";
    if (mkdtemp(made.data()) == nullptr) std::abort();
    folder_ = made;
    setenv("TMPDIR", folder_.c_str(), 1);
    pool_ = MEMINIT(0);
    c_ = static_cast<SqlCursor*>(MEMALLOCZ(pool_, sizeof(SqlCursor)));
    c_->pool = pool_;
    c_->state = kSqlStateLogOn;
    c_->columnCount = 3;
    c_->columns = static_cast<SqlColumn**>(MEMALLOCZ(pool_, 3 * sizeof(SqlColumn*)));
    const uint16_t widths[3] = {4, 20, 60};
    for (int i = 0; i < 3; ++i) {
      auto* col = static_cast<SqlColumn*>(MEMALLOCZ(pool_, sizeof(SqlColumn)));
      col->width = widths[i];
      col->data = static_cast<char*>(MEMALLOCZ(pool_, widths[i] + 1u));
      c_->columns[i] = col;
    }
    if (TMPOPEN(pool_, &c_->log) != 0) std::abort();
  }
  ~BenchCursor() {
    TMPCLOSE(c_->log);
    MEMTERM(pool_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchCursor(const BenchCursor&) = delete;
  BenchCursor& operator=(const BenchCursor&) = delete;

  SqlCursor* get() const { return c_; }

  // Empties the log and logs `rows` generated rows.
  void logRows(uint32_t rows) {
    sqlLogReset(c_);
    std::mt19937 random(1103);
    for (uint32_t r = 1; r <= rows; ++r) {
      std::memcpy(c_->columns[0]->data, &r, 4);
      c_->columns[0]->length = 4;
      for (int i = 1; i < 3; ++i) {
        SqlColumn* col = c_->columns[i];
        col->length = static_cast<int32_t>(random() % (col->width + 1u));
        std::memset(col->data, 'a' + static_cast<int>(r % 26), static_cast<size_t>(col->length));
      }
      sqlLogAppendRow(c_);
    }
  }

 private:
  std::filesystem::path folder_;
  MemPool pool_ = nullptr;
  SqlCursor* c_ = nullptr;
};

// One logged million shared by the lookup benchmarks, made on first use.
BenchCursor& loggedCursor() {
  static BenchCursor cursor;
  static const bool logged = (cursor.logRows(kRows), true);
  (void)logged;
  return cursor;
}

// Logging a million rows from empty; one item per row.
void BM_LogRows(benchmark::State& state) {
  BenchCursor cursor;
  for (auto _ : state) cursor.logRows(kRows);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
  state.counters["depth"] = cursor.get()->indexDepth;
  state.counters["log_MB"] = cursor.get()->log->endMark / 1e6;
}
BENCHMARK(BM_LogRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// Random rows through the index: their record positions only.
void BM_RandomLookup(benchmark::State& state) {
  SqlCursor* c = loggedCursor().get();
  std::mt19937 random(4104);
  uint32_t position = 0;
  for (auto _ : state) {
    if (sqlRowIndexLookup(c, random() % kRows + 1, &position) != 0) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(position);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RandomLookup);

// Random rows read back into the column buffers (an absolute fetch served by the log).
void BM_RandomRowRead(benchmark::State& state) {
  SqlCursor* c = loggedCursor().get();
  std::mt19937 random(4105);
  for (auto _ : state) {
    if (!sqlReadRowFromLog(c, random() % kRows + 1)) state.SkipWithError("row not logged");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RandomRowRead);

// Rows in ascending order: the leaf on the path serves its neighbours.
void BM_AscendingLookup(benchmark::State& state) {
  SqlCursor* c = loggedCursor().get();
  uint32_t row = 0;
  uint32_t position = 0;
  for (auto _ : state) {
    row = row % kRows + 1;
    if (sqlRowIndexLookup(c, row, &position) != 0) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(position);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_AscendingLookup);

}  // namespace

BENCHMARK_MAIN();
