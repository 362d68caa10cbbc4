// Speed of UPDATE and DELETE under RECORD locking beside the same statements under FILE locking:
// every tenth row of tables of 100,000, 1,000,000 and 10,000,000 rows (10,000, 100,000 and
// 1,000,000 changed rows). RECORD locking read-locks every changed row ahead and holds them all at
// once, so its cost grows with the kernel's list of locks unless the locks of a statement stay few
// kernel regions. After the runs the program prints, per size, both times, their ratio (target:
// RECORD within 2x of FILE at 100,000 rows) and the time per changed row (linear: flat).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/dbf_bench_support.h"

namespace {

// Drive Y: is also the current drive, so that statements name the table alone.
std::filesystem::path lockedChangeFolder() {
  static const std::filesystem::path folder = [] {
    auto f = dbfbench::benchFolder("zbbench_locked_change");
    dos::SetCurrentDrive('Y' - 'A');
    return f;
  }();
  return folder;
}

DbfConnection* connectWith(const char* connectString) {
  lockedChangeFolder();
  return dbfbench::connectDriver(connectString);
}

using dbfbench::runStatement;

// A dBASE III table CHG of `rows` rows ID N9, NAME C20, AMOUNT N12.2, GRP N2 (GRP = ID mod 10),
// written straight into its file as another program would, so that a large table is made in
// seconds.
void writeTable(int64_t rows) {
  static const std::string header = [] {
    DbfConnection* c = connectWith("LOCKING=NONE");
    std::filesystem::remove(lockedChangeFolder() / "CHG.DBF");
    runStatement(c, "CREATE TABLE CHG (ID NUMERIC(9), NAME CHAR(20), AMOUNT NUMERIC(12,2), GRP NUMERIC(2))");
    DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
    std::ifstream in(lockedChangeFolder() / "CHG.DBF", std::ios::binary);
    std::string bytes(161, '\0');  // the header of the four fields; records of 45 bytes
    in.read(bytes.data(), 161);
    return bytes;
  }();
  std::string head = header;
  for (int b = 0; b < 4; ++b) head[4 + b] = static_cast<char>((rows >> (8 * b)) & 0xFF);
  std::FILE* out = std::fopen((lockedChangeFolder() / "CHG.DBF").c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(head.data(), 1, head.size(), out);
  std::string chunk;
  char record[64];
  for (int64_t i = 1; i <= rows; ++i) {
    std::snprintf(record, sizeof record, " %9lld%-20s%10lld.25%2lld", static_cast<long long>(i), "NAME",
                  static_cast<long long>(i % 10000), static_cast<long long>(i % 10));
    chunk.append(record, 45);
    if (chunk.size() >= (1u << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), out);
      chunk.clear();
    }
  }
  chunk.push_back('\x1A');
  std::fwrite(chunk.data(), 1, chunk.size(), out);
  // On disk before the timing starts: the statement's own flush then writes only its changes.
  std::fflush(out);
  fsync(fileno(out));
  std::fclose(out);
}

constexpr const char* kConnectStrings[] = {"LOCKING=FILE", "LOCKING=RECORD"};

// range(0): rows changed (a tenth of the table); range(1): 0 FILE, 1 RECORD; range(2): 0 UPDATE,
// 1 DELETE. The table is written afresh before each run, outside the timing.
void BM_ChangeEveryTenthRow(benchmark::State& state) {
  const int64_t changedRows = state.range(0);
  DbfConnection* c = connectWith(kConnectStrings[state.range(1)]);
  const char* sql = state.range(2) == 0 ? "UPDATE CHG SET AMOUNT = AMOUNT + 1 WHERE GRP = 0"
                                        : "DELETE FROM CHG WHERE GRP = 0";
  int32_t changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    writeTable(changedRows * 10);
    state.ResumeTiming();
    changed = runStatement(c, sql);
  }
  if (changed != changedRows) {
    state.SkipWithError(("changed " + std::to_string(changed) + " rows").c_str());
  }
  state.SetItemsProcessed(state.iterations() * changedRows);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}
BENCHMARK(BM_ChangeEveryTenthRow)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"rows", "record", "delete"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The console report, keeping each run's milliseconds by {statement, rows, locking}.
class LockedChangeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      long long rows = 0, record = 0, remove = 0;
      if (std::sscanf(run.run_name.args.c_str(), "rows:%lld/record:%lld/delete:%lld", &rows, &record, &remove) == 3) {
        times_[{remove, rows}][record] = run.GetAdjustedRealTime();
        cpu_[{remove, rows}][record] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void summary() const {
    std::printf("\n%-8s %10s %10s %11s %8s %13s %10s\n", "", "rows", "FILE ms", "RECORD ms", "ratio",
                "RECORD us/row", "cpu ratio");
    for (const auto& [key, t] : times_) {
      if (t.count(0) == 0 || t.count(1) == 0) continue;
      const auto& cpu = cpu_.at(key);
      std::printf("%-8s %10lld %10.1f %11.1f %8.2f %13.3f %10.2f\n", key.first ? "DELETE" : "UPDATE",
                  static_cast<long long>(key.second), t.at(0), t.at(1), t.at(1) / t.at(0),
                  t.at(1) * 1000.0 / static_cast<double>(key.second), cpu.at(1) / cpu.at(0));
    }
    std::printf("(wall time includes the statement's flush to disk; cpu ratio: processor time, RECORD/FILE)\n");
    std::printf("(target: RECORD within 2x of FILE at 100,000 rows; us/row flat from 10,000 to 1,000,000)\n");
  }

 private:
  std::map<std::pair<long long, long long>, std::map<long long, double>> times_, cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  LockedChangeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.summary();
  std::filesystem::remove_all(lockedChangeFolder());
  return 0;
}
