// Speed of record locking under RECORD locking: one use takes the read locks of 10,000 and of
// 100,000 records in order (as UPDATE and DELETE do for the rows they change) and releases them at
// statement end. Near-linear growth means the 100,000 take about ten times the 10,000; the program
// prints both times and their ratio after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/dbf_bench_support.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

constexpr uint32_t kRecords = 100000;

using dbfbench::connectDriver;

// A table of kRecords records of 20 bytes, made once with raw records.
void makeTable() {
  const auto folder = dbfbench::benchFolder("zbbenchlock");
  if (std::filesystem::exists(folder / "LOCKS.DBF")) return;
  DbfConnection* c = connectDriver("LOCKING=NONE");
  DbfNewField fields[1] = {};
  std::strcpy(fields[0].name, "NAME");
  fields[0].type = 'C';
  fields[0].width = 19;
  dbfCreateTable(kFormatDbase3, "Y:\\LOCKS.DBF", false, fields);
  DbfTableUse* u = dbfAddTableUse(dbfNewStatement(c, kStmtSelect), "Y:\\LOCKS.DBF", false);
  // The count first: records are written only inside it.
  u->table->recordCount = kRecords;
  for (uint32_t n = 1; n <= kRecords; ++n) {
    std::snprintf(reinterpret_cast<char*>(u->recordBuffer), 21, " record %-11u", n);
    u->currentRecord = static_cast<int32_t>(n);
    u->stateFlags |= kStateChanged;
    dbfWriteRecord(u, n == kRecords ? 1 : 0);
  }
  dbfWriteCount(u->table);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}

void BM_RecordReadLocks(benchmark::State& state) {
  if (utlCatch(makeTable)) {
    state.SkipWithError(("cannot make the table: " + std::to_string(utlPendingErrorId())).c_str());
    return;
  }
  const auto count = static_cast<int32_t>(state.range(0));
  DbfConnection* c = connectDriver("LOCKING=RECORD");
  DbfTableUse* u = dbfAddTableUse(dbfNewStatement(c, kStmtSelect), "Y:\\LOCKS.DBF", false);
  for (auto _ : state) {
    for (int32_t r = 1; r <= count; ++r) {
      u->currentRecord = r;
      lockRecord(u, kLockRead);
    }
    lockReleaseStatement(u, kLockRead);
  }
  state.SetItemsProcessed(state.iterations() * count);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}
BENCHMARK(BM_RecordReadLocks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, keeping each run's time per pass by its lock count.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[std::stoll(run.run_name.args)] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<int64_t, double>& times() const { return times_; }

 private:
  std::map<int64_t, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& t = reporter.times();
  if (t.count(10000) && t.count(100000)) {
    std::printf("10,000 read locks: %.2f ms; 100,000: %.2f ms; ratio %.1f (linear: 10)\n",
                t.at(10000), t.at(100000), t.at(100000) / t.at(10000));
  }
  return 0;
}
