// Speed of the changing statements through the driver's entries: INSERT statements per second,
// an UPDATE of 10% of the rows of a large table, and the commit of a transaction of 10,000
// changes, and PACK of a large table. Tables are made in the benchmark's setup in a fresh folder
// (drive Y:). An INSERT outside a transaction commits the table to disk, so its time is mostly
// the disk's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "platform/kernel/memory.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "bench/dbf_bench_support.h"

namespace {

std::filesystem::path benchFolder() {
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() / "zbbench_change";
    std::filesystem::remove_all(f);
    std::filesystem::create_directories(f / "win");
    setenv("ZB_WINDIR", (f / "win").c_str(), 1);
    dos::SetDriveRoot('Y', f.c_str());
    dos::SetCurrentDrive('Y' - 'A');
    dbfLibraryStart();
    return f;
  }();
  return folder;
}

DrvConnHandle connectLocking(const char* locking) {
  benchFolder();
  const win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(DrvConnectBlock));
  DBCONNECT(block, 1, (std::string("CHARSET=ANSI LOCKING=") + locking).c_str(), -1, 0, 0, 0, 0);
  auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(block));
  const DrvConnHandle c = b->driverConnection;
  win::GlobalUnlock(block);
  win::GlobalFree(block);
  return c;
}

DrvConnHandle connectDriver() { return connectLocking("NONE"); }

int32_t exec(DrvConnHandle c, const std::string& sql) {
  return dbfbench::runStatement(reinterpret_cast<DbfConnection*>(c), sql);
}

void freshTable(DrvConnHandle c, const char* name) {
  std::filesystem::remove(benchFolder() / (std::string(name) + ".DBF"));
  exec(c, std::string("CREATE TABLE ") + name + " (ID NUMERIC(9), NAME CHAR(20), AMOUNT NUMERIC(12,2), GRP NUMERIC(2))");
}

std::string insertOf(const char* table, int64_t i) {
  return std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(i) + ", 'NAME " +
         std::to_string(i % 997) + "', " + std::to_string(i % 10000) + ".25, " + std::to_string(i % 10) + ")";
}

// Inserts per second with 0, 1 and 5 tags of the production index kept in step.
void BM_Insert(benchmark::State& state) {
  const DrvConnHandle c = connectDriver();
  std::filesystem::remove(benchFolder() / "INS.MDX");
  freshTable(c, "INS");
  const char* const kTags[] = {"CREATE INDEX /BYID ON INS (ID)", "CREATE INDEX /BYNAME ON INS (NAME)",
                               "CREATE INDEX /BYAMT ON INS (AMOUNT)", "CREATE INDEX /BYGRP ON INS (GRP)",
                               "CREATE INDEX /BYBOTH ON INS (NAME + STR(GRP, 2))"};
  for (int64_t t = 0; t < state.range(0); ++t) {
    if (exec(c, kTags[t]) != 0) state.SkipWithError("CREATE INDEX failed");
  }
  int64_t i = 0;
  for (auto _ : state) {
    if (exec(c, insertOf("INS", ++i)) != 1) state.SkipWithError("INSERT failed");
  }
  state.SetItemsProcessed(state.iterations());
  DBCLOSE(c);
}
BENCHMARK(BM_Insert)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

// Fills a table made by CREATE TABLE with rows written straight into its file (as another program
// would), so that a large table is made in seconds: ID, NAME, AMOUNT, GRP = ID mod 10.
void fillRaw(const char* name, int64_t rows) {
  const auto path = benchFolder() / (std::string(name) + ".DBF");
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  file.resize(161);  // the header of the four fields; records of 45 bytes (AMOUNT is 13 wide)
  auto right = [](std::string text, size_t width) { return std::string(width - text.size(), ' ') + text; };
  for (int64_t i = 1; i <= rows; ++i) {
    file += " " + right(std::to_string(i), 9) + "NAME" + std::string(16, ' ') +
            right(std::to_string(i % 10000) + ".25", 13) + right(std::to_string(i % 10), 2);
  }
  file.push_back('\x1A');
  for (int b = 0; b < 4; ++b) file[4 + b] = static_cast<char>((rows >> (8 * b)) & 0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

// UPDATE of every tenth row of a table of range(0) rows, under the locking of range(1) (0 NONE,
// 1 FILE, 2 RECORD). The same UPDATE runs in sqlite3 on the same rows at the end (see main).
// $ZB_UPD_ITER runs it that many times (for a profile or a count of system calls per statement).
constexpr const char* kUpdateLocking[] = {"NONE", "FILE", "RECORD"};
std::map<int64_t, double> gUpdateSeconds;  // by locking

void BM_UpdateTenth(benchmark::State& state) {
  const DrvConnHandle c = connectLocking(kUpdateLocking[state.range(1)]);
  freshTable(c, "UPD");
  const int64_t rows = state.range(0);
  fillRaw("UPD", rows);
  int32_t changed = 0;
  for (auto _ : state) changed = exec(c, "UPDATE UPD SET AMOUNT = AMOUNT + 1 WHERE GRP = 0");
  if (changed != rows / 10) state.SkipWithError(("UPDATE changed " + std::to_string(changed) + " rows").c_str());
  state.SetItemsProcessed(state.iterations() * (rows / 10));
  DBCLOSE(c);
}
BENCHMARK(BM_UpdateTenth)
    ->ArgsProduct({{1000000}, {0, 1, 2}})
    ->ArgNames({"rows", "locking"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(getenv("ZB_UPD_ITER") ? atoi(getenv("ZB_UPD_ITER")) : 1);

// Seconds of the same UPDATE in sqlite3 (python3's module, a file on disk, its rollback journal,
// outside a transaction) on the rows fillRaw writes; negative when python3 cannot run it.
double sqliteUpdateSeconds(int64_t rows) {
  const auto db = benchFolder() / "peer.sqlite";
  std::filesystem::remove(db);
  const std::string script =
      "import sqlite3,time\n"
      "c=sqlite3.connect('" + db.string() + "', isolation_level=None)\n"
      "c.execute('CREATE TABLE UPD (ID INTEGER, NAME TEXT, AMOUNT REAL, GRP INTEGER)')\n"
      "c.execute('BEGIN')\n"
      "c.executemany('INSERT INTO UPD VALUES (?, ?, ?, ?)', ((i, 'NAME', i % 10000 + 0.25, i % 10) for i in range(1, " +
      std::to_string(rows + 1) + ")))\n"
      "c.execute('COMMIT')\n"
      "s=time.perf_counter()\n"
      "n=c.execute('UPDATE UPD SET AMOUNT = AMOUNT + 1 WHERE GRP = 0').rowcount\n"
      "print(time.perf_counter()-s, n)\n";
  std::ofstream(benchFolder() / "peer.py") << script;
  std::FILE* pipe = popen(("/usr/bin/python3 " + (benchFolder() / "peer.py").string()).c_str(), "r");
  if (pipe == nullptr) return -1;
  double seconds = -1;
  long long n = 0;
  if (std::fscanf(pipe, "%lf %lld", &seconds, &n) != 2 || n != rows / 10) seconds = -1;
  pclose(pipe);
  std::filesystem::remove(db);
  return seconds;
}

// A transaction of 10,000 changes (inserts and updates) and its commit; the commit alone is timed.
void BM_Commit(benchmark::State& state) {
  const DrvConnHandle c = connectDriver();
  DBSETOPTION(c, 0, 0x4032, 1);
  freshTable(c, "TXN");
  for (int64_t i = 1; i <= 5000; ++i) exec(c, insertOf("TXN", i));
  for (auto _ : state) {
    state.PauseTiming();
    DBCONTEXT(c, nullptr, -1, 0, 1);
    for (int64_t i = 1; i <= 5000; ++i) exec(c, insertOf("TXN", i));
    exec(c, "UPDATE TXN SET AMOUNT = AMOUNT + 1 WHERE ID <= 5000");
    state.ResumeTiming();
    if (DBTRANSACT(c, 1) != 0) state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  DBCLOSE(c);
}
BENCHMARK(BM_Commit)->Unit(benchmark::kMillisecond)->Iterations(3);

// PACK of a table of range(0) rows with every tenth row deleted and a two-tag production index
// built again afterwards; the PACK alone is timed.
void BM_Pack(benchmark::State& state) {
  const DrvConnHandle c = connectDriver();
  const int64_t rows = state.range(0);
  int32_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(benchFolder() / "PK.MDX");
    freshTable(c, "PK");
    fillRaw("PK", rows);
    exec(c, "CREATE INDEX /BYID ON PK (ID)");
    exec(c, "CREATE INDEX /BYGRP ON PK (GRP)");
    exec(c, "DELETE FROM PK WHERE GRP = 0");
    state.ResumeTiming();
    kept = exec(c, "PACK PK");
  }
  if (kept != rows - rows / 10) state.SkipWithError(("PACK kept " + std::to_string(kept) + " rows").c_str());
  state.SetItemsProcessed(state.iterations() * rows);
  DBCLOSE(c);
}
BENCHMARK(BM_Pack)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 literal INSERTs in one transaction into a table of a folder reached through the C:
// drive, so that every statement names it by its DOS path (upper case: ZBPERF for zbperf): the
// folder is $ZB_BENCH_DATA_DIR when set (tools/bench-busy-folder.sh puts it below a folder that
// another process keeps changing), else one in the benchmark's folder.
void BM_InsertsInOneTransactionBelowAFolder(benchmark::State& state) {
  const char* given = std::getenv("ZB_BENCH_DATA_DIR");
  const std::filesystem::path data = given != nullptr ? std::filesystem::path(given) : benchFolder() / "below" / "zbperf";
  std::filesystem::create_directories(data);
  std::filesystem::remove(data / "INS.DBF");
  benchFolder();
  // The connection's data folder is the current directory of C: when it is made.
  dos::SetCurrentDrive('C' - 'A');
  if (dos::ChangeDirectory(data.c_str()) != 0) state.SkipWithError("no such folder");
  const DrvConnHandle c = connectDriver();
  DBSETOPTION(c, 0, 0x4032, 1);
  freshTable(c, "INS");
  int64_t rows = 0;
  for (auto _ : state) {
    DBCONTEXT(c, nullptr, -1, 0, 1);
    for (int64_t i = 1; i <= state.range(0); ++i) {
      if (exec(c, insertOf("INS", i)) != 1) state.SkipWithError("INSERT failed");
    }
    if (DBTRANSACT(c, 1) != 0) state.SkipWithError("commit failed");
    rows += state.range(0);
  }
  state.SetItemsProcessed(rows);
  DBCLOSE(c);
  std::filesystem::remove(data / "INS.DBF");
}
BENCHMARK(BM_InsertsInOneTransactionBelowAFolder)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the UPDATE's seconds by locking for the closing lines.
class ChangeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      long long rows = 0, locking = 0;
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.benchmark_name().starts_with("BM_UpdateTenth/") &&
          std::sscanf(run.run_name.args.c_str(), "rows:%lld/locking:%lld", &rows, &locking) == 2) {
        gUpdateSeconds[locking] = run.GetAdjustedRealTime() / 1000.0;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ChangeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (gUpdateSeconds.empty()) return 0;
  const double peer = sqliteUpdateSeconds(1000000);
  std::printf("\nUPDATE of 10%% of 1,000,000 rows outside a transaction     ours     sqlite3\n");
  for (const auto& [locking, seconds] : gUpdateSeconds) {
    std::printf("  LOCKING=%-6s %42.3f s  ", kUpdateLocking[locking], seconds);
    if (peer >= 0) {
      std::printf("%7.3f s  (%.2fx)\n", peer, seconds / peer);
    } else {
      std::printf("(sqlite3 through python3 not available)\n");
    }
  }
  std::printf("(target: no slower than sqlite3)\n");
  return 0;
}
