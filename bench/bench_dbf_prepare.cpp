// What a statement costs for the folders it names: a literal INSERT into a table in a folder that
// holds 2,000 other files (target: its preparation's CPU under 30 us; its run adds the write and
// the sync that make the row durable), 100,000 literal INSERTs in one transaction beside
// the same in sqlite3 through python3's module (target: within 3x), and preparing an indexed
// lookup anew each time (target: under 50 us). Preparing a statement must not list a folder again
// while the folder has not changed. After the runs the program prints each target with its figure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/dbf_bench_support.h"

namespace {

constexpr int kOtherFiles = 2000;
constexpr int kTransactionRows = 100000;

// Drive Y: holds 2,000 small files beside the tables and is the current drive.
std::filesystem::path prepareFolder() {
  static const std::filesystem::path folder = [] {
    auto f = dbfbench::benchFolder("zbbench_prepare");
    dos::SetCurrentDrive('Y' - 'A');
    for (int i = 0; i < kOtherFiles; ++i) {
      std::ofstream(f / ("other_file_" + std::to_string(i) + ".txt")) << i;
    }
    return f;
  }();
  return folder;
}

DbfConnection* connectHere(const char* connectString) {
  prepareFolder();
  return dbfbench::connectDriver(connectString);
}

void closeConnection(DbfConnection* c) { DBCLOSE(reinterpret_cast<DrvConnHandle>(c)); }

using dbfbench::runStatement;

void freshTable(DbfConnection* c, const char* name) {
  std::filesystem::remove(prepareFolder() / (std::string(name) + ".DBF"));
  std::filesystem::remove(prepareFolder() / (std::string(name) + ".MDX"));
  runStatement(c, std::string("CREATE TABLE ") + name +
                      " (ID NUMERIC(9), NAME CHAR(20), AMOUNT NUMERIC(12,2), GRP NUMERIC(2))");
}

std::string insertOf(const char* table, int64_t i) {
  return std::string("INSERT INTO ") + table + " VALUES (" + std::to_string(i) + ", 'NAME " +
         std::to_string(i % 997) + "', " + std::to_string(i % 10000) + ".25, " + std::to_string(i % 10) + ")";
}

// Each iteration prepares and frees the statement next() gives; a refused prepare ends the run as
// failed.
template <typename NextSql>
void prepareEachIteration(benchmark::State& state, DrvConnHandle handle, NextSql next) {
  for (auto _ : state) {
    DrvStmtHandle s = 0;
    const std::string& sql = next();
    if (DBPREPARE(handle, sql.c_str(), -1, &s) > 1 || s == 0) {
      state.SkipWithError("prepare failed");
      break;
    }
    DBENDSTMT(s, 4);
  }
  state.SetItemsProcessed(state.iterations());
}

double gInsertMicros = 0, gInsertPrepareMicros = 0, gTransactionSeconds = 0, gPrepareMicros = 0;

// One literal INSERT, prepared and run, in the folder of 2,000 other files; range(0) selects the
// locking (0 NONE, 1 RECORD).
void BM_LiteralInsert(benchmark::State& state) {
  DbfConnection* c = connectHere(state.range(0) == 0 ? "LOCKING=NONE" : "LOCKING=RECORD");
  freshTable(c, "INS");
  int64_t i = 0;
  for (auto _ : state) {
    if (runStatement(c, insertOf("INS", ++i)) != 1) state.SkipWithError("INSERT failed");
  }
  state.SetItemsProcessed(state.iterations());
  closeConnection(c);
}
BENCHMARK(BM_LiteralInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Preparing (and freeing) a literal INSERT in the folder of 2,000 other files: the statement's own
// CPU, apart from the write and the sync of its run.
void BM_PrepareLiteralInsert(benchmark::State& state) {
  DbfConnection* c = connectHere("LOCKING=RECORD");
  freshTable(c, "INS");
  const auto handle = reinterpret_cast<DrvConnHandle>(c);
  int64_t i = 0;
  prepareEachIteration(state, handle, [&i] { return insertOf("INS", ++i); });
  closeConnection(c);
}
BENCHMARK(BM_PrepareLiteralInsert)->Unit(benchmark::kMicrosecond);

// 100,000 literal INSERTs in one transaction and its commit.
void BM_InsertsInOneTransaction(benchmark::State& state) {
  DbfConnection* c = connectHere("LOCKING=RECORD");
  const auto handle = reinterpret_cast<DrvConnHandle>(c);
  DBSETOPTION(handle, 0, 0x4032, 1);
  for (auto _ : state) {
    state.PauseTiming();
    freshTable(c, "TXN");
    state.ResumeTiming();
    DBCONTEXT(handle, nullptr, -1, 0, 1);
    for (int64_t i = 1; i <= kTransactionRows; ++i) {
      if (runStatement(c, insertOf("TXN", i)) != 1) {
        state.SkipWithError("INSERT failed");
        break;
      }
    }
    if (DBTRANSACT(handle, 1) != 0) state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * kTransactionRows);
  closeConnection(c);
}
BENCHMARK(BM_InsertsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Preparing (and freeing) a lookup through the production index's tag on ID.
void BM_PrepareIndexedLookup(benchmark::State& state) {
  DbfConnection* c = connectHere("LOCKING=RECORD");
  freshTable(c, "LOOK");
  for (int64_t i = 1; i <= 1000; ++i) runStatement(c, insertOf("LOOK", i));
  runStatement(c, "CREATE INDEX /BYID ON LOOK (ID)");
  const auto handle = reinterpret_cast<DrvConnHandle>(c);
  const std::string lookup = "SELECT * FROM LOOK WHERE ID = 500";
  prepareEachIteration(state, handle, [&lookup]() -> const std::string& { return lookup; });
  closeConnection(c);
}
BENCHMARK(BM_PrepareIndexedLookup)->Unit(benchmark::kMicrosecond);

// Seconds of the same 100,000 INSERTs in one transaction in sqlite3 (python3's module, a file on
// disk), or a negative number when python3 cannot run it.
double sqliteTransactionSeconds() {
  const auto db = prepareFolder() / "peer.sqlite";
  std::filesystem::remove(db);
  const std::string script =
      "import sqlite3,time\n"
      "c=sqlite3.connect('" + db.string() + "')\n"
      "c.execute('CREATE TABLE TXN (ID NUMERIC(9), NAME CHAR(20), AMOUNT NUMERIC(12,2), GRP NUMERIC(2))')\n"
      "c.commit()\n"
      "s=time.perf_counter()\n"
      "for i in range(1," + std::to_string(kTransactionRows + 1) + "):\n"
      "  c.execute(\"INSERT INTO TXN VALUES (%d, 'NAME %d', %d.25, %d)\" % (i, i % 997, i % 10000, i % 10))\n"
      "c.commit()\n"
      "print(time.perf_counter()-s)\n";
  std::ofstream(prepareFolder() / "peer.py") << script;
  std::FILE* pipe = popen(("/usr/bin/python3 " + (prepareFolder() / "peer.py").string()).c_str(), "r");
  if (pipe == nullptr) return -1;
  double seconds = -1;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  pclose(pipe);
  return seconds;
}

// The console report, keeping the figures the targets are about.
class PrepareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const double t = run.GetAdjustedRealTime();
      if (name.starts_with("BM_LiteralInsert/1")) gInsertMicros = t;
      if (name.starts_with("BM_PrepareLiteralInsert")) gInsertPrepareMicros = run.GetAdjustedCPUTime();
      if (name.starts_with("BM_InsertsInOneTransaction")) gTransactionSeconds = t / 1000.0;
      if (name.starts_with("BM_PrepareIndexedLookup")) gPrepareMicros = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PrepareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  if (gInsertMicros > 0) {
    std::printf("literal INSERT (RECORD), 2,000 files beside: %8.1f us   (target < 30 us)\n", gInsertMicros);
  }
  if (gInsertPrepareMicros > 0) {
    std::printf("its preparation's CPU:                       %8.1f us   (target < 30 us)\n", gInsertPrepareMicros);
  }
  if (gTransactionSeconds > 0) {
    const double peer = sqliteTransactionSeconds();
    std::printf("100,000 INSERTs in one transaction:          %8.3f s    ", gTransactionSeconds);
    if (peer > 0) {
      std::printf("sqlite3 %.3f s, ratio %.2f (target <= 3)\n", peer, gTransactionSeconds / peer);
    } else {
      std::printf("(sqlite3 through python3 not available)\n");
    }
  }
  if (gPrepareMicros > 0) {
    std::printf("prepare of an indexed lookup:                %8.1f us   (target < 50 us)\n", gPrepareMicros);
  }
  std::filesystem::remove_all(prepareFolder());
  return 0;
}
