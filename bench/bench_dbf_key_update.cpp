// Speed of UPDATEs that find their row by a tagged key, inside and outside a transaction: 10,000
// `UPDATE KU SET AMOUNT = AMOUNT + 1 WHERE ID = n` on a table of 100,000 rows with a tag on ID,
// each statement prepared and run as a client does; inside one transaction they and the commit
// are timed. The same updates run in sqlite3 (python3's module, a file on disk, an index on ID)
// beside them, and the closing lines print both figures and the target (inside within 2x of
// outside).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_statement.h"

#include "bench/dbf_bench_support.h"

namespace {

constexpr uint32_t kRows = 100000;
constexpr uint32_t kUpdates = 10000;
const char* const kCities[] = {"BOSTON", "DALLAS", "DENVER", "SEATTLE", "MIAMI", "CHICAGO"};

// Seconds of each case, by the benchmark's argument (0 outside, 1 inside a transaction).
double gSeconds[2] = {-1, -1};

const std::filesystem::path& folder() {
  static const std::filesystem::path f = dbfbench::benchFolder("zbbench_keyupdate");
  return f;
}

// The n-th key updated: every key at most once, spread over the table.
uint32_t keyOf(uint32_t i) { return 1 + static_cast<uint32_t>((uint64_t{i} * 7919) % kRows); }

DbfConnection* tableWithTag() {
  folder();
  dos::SetCurrentDrive('Y' - 'A');
  dos::ChangeDirectory("Y:\\");
  for (const char* name : {"KU.DBF", "KU.MDX"}) std::filesystem::remove(folder() / name);
  dbfbench::createPeopleShape("Y:\\KU.DBF");
  DbfConnection* c = dbfbench::connectDriver("CHARSET=ANSI;LOCKING=NONE");
  DbfStatement* s = dbfNewStatement(c, kStmtSelect);
  DbfTableUse* u = dbfAttachTableUse(s, dbfOpenTable(&c->tables, "Y:\\KU.DBF", {}));
  dbfbench::writePeopleRecords(u, kRows, kCities);
  dbfEndStatement(s);
  dbfbench::runStatement(c, "CREATE INDEX /ID ON KU (ID)");
  return c;
}

void BM_UpdatesByKey(benchmark::State& state) {
  const bool inside = state.range(0) != 0;
  DbfConnection* c = tableWithTag();
  const auto handle = reinterpret_cast<DrvConnHandle>(c);
  if (inside) DBSETOPTION(handle, 0, 0x4032, 1);
  for (auto _ : state) {
    if (inside) DBCONTEXT(handle, nullptr, -1, 0, 1);
    for (uint32_t i = 0; i < kUpdates; ++i) {
      const std::string sql = "UPDATE KU SET AMOUNT = AMOUNT + 1 WHERE ID = " + std::to_string(keyOf(i));
      if (dbfbench::runStatement(c, sql) != 1) state.SkipWithError("UPDATE did not change one row");
    }
    if (inside && DBTRANSACT(handle, 1) != 0) state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * kUpdates);
  DBCLOSE(handle);
}
BENCHMARK(BM_UpdatesByKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Seconds of the same updates in sqlite3, outside and inside one transaction; negative when
// python3 cannot run them.
std::vector<double> sqliteSeconds() {
  const auto db = folder() / "peer.sqlite";
  std::filesystem::remove(db);
  const std::string script =
      "import sqlite3,time\n"
      "c=sqlite3.connect('" + db.string() + "', isolation_level=None)\n"
      "c.execute('CREATE TABLE KU (ID INTEGER, NAME TEXT, CITY TEXT, AMOUNT REAL, BDATE TEXT, FLAG TEXT)')\n"
      "c.execute('BEGIN')\n"
      "for i in range(1," + std::to_string(kRows + 1) + "):\n"
      "  c.execute('INSERT INTO KU VALUES (?, ?, ?, ?, ?, ?)', (i, 'SMITH', 'DENVER', i * 1.5, '19600101', 'T'))\n"
      "c.execute('COMMIT')\n"
      "c.execute('CREATE INDEX KU_ID ON KU (ID)')\n"
      "def run(inside):\n"
      "  s=time.perf_counter()\n"
      "  if inside: c.execute('BEGIN')\n"
      "  for i in range(" + std::to_string(kUpdates) + "):\n"
      "    c.execute('UPDATE KU SET AMOUNT = AMOUNT + 1 WHERE ID = %d' % (1 + (i * 7919) % " +
      std::to_string(kRows) + "))\n"
      "  if inside: c.execute('COMMIT')\n"
      "  return time.perf_counter()-s\n"
      "print(run(False), run(True))\n";
  std::ofstream(folder() / "peer.py") << script;
  std::FILE* pipe = popen(("/usr/bin/python3 " + (folder() / "peer.py").string()).c_str(), "r");
  if (pipe == nullptr) return {-1, -1};
  double outside = -1, inside = -1;
  if (std::fscanf(pipe, "%lf %lf", &outside, &inside) != 2) outside = inside = -1;
  pclose(pipe);
  return {outside, inside};
}

class KeyUpdateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      if (name.starts_with("BM_UpdatesByKey/")) gSeconds[name.starts_with("BM_UpdatesByKey/1") ? 1 : 0] = run.GetAdjustedRealTime() / 1000.0;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  KeyUpdateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const std::vector<double> peer = sqliteSeconds();
  std::printf("\n10,000 UPDATEs by key, %u rows    ours      sqlite3\n", kRows);
  const char* const labels[] = {"outside a transaction", "inside one (with its commit)"};
  for (int k = 0; k < 2; ++k) {
    if (gSeconds[k] < 0) continue;
    std::printf("  %-30s %7.3f s  ", labels[k], gSeconds[k]);
    if (peer[k] >= 0) {
      std::printf("%7.3f s\n", peer[k]);
    } else {
      std::printf("(sqlite3 through python3 not available)\n");
    }
  }
  if (gSeconds[0] > 0 && gSeconds[1] > 0) {
    std::printf("  inside / outside: %.2f (target <= 2)\n", gSeconds[1] / gSeconds[0]);
  }
  std::filesystem::remove_all(folder());
  return 0;
}
