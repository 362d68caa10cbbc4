// Speed of the dBASE driver's storage: sequential record reads on a 1,000,000-record table beside
// the time to read the same file's bytes (cat to /dev/null), and records appended per second by
// one and by four writer processes under RECORD locking.
//
// The table is ZB_BENCH_PEOPLE when set (the people.dbf that ../shared/fixtures/peers/bench_1m.sh
// makes with ogr2ogr); otherwise the setup generates a table of the same shape (ID N9, NAME C20,
// CITY C15, AMOUNT N12.2, BDATE D8, FLAG C1) with a fixed seed.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/dbf_bench_support.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

constexpr uint32_t kRows = 1000000;

using dbfbench::connectDriver;

std::filesystem::path benchFolder() { return dbfbench::benchFolder("zbbench"); }

DbfTableUse* openUse(DbfStatement* s, const std::string& dosName, bool anyPath) {
  DbfConnection* c = s->connection;
  DbfTable* t = anyPath ? dbfOpenTablePath(&c->tables, dosName.c_str(), {})
                        : dbfOpenTable(&c->tables, dosName.c_str(), {});
  return dbfAttachTableUse(s, t);
}

// Writes the generated table with raw records: the shape of the peers' people.dbf.
void generateTable() {
  DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
  dbfbench::createPeopleShape("Y:\\PEOPLE.DBF");
  DbfTableUse* u = openUse(dbfNewStatement(c, kStmtSelect), "Y:\\PEOPLE.DBF", false);
  const char* const cities[] = {"ATLANTA", "BOSTON", "CHICAGO", "DALLAS", "DENVER", "DETROIT"};
  dbfbench::writePeopleRecords(u, kRows, cities);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}

// The table to read: the peers' file when given, else ours (made once).
std::string readTable(bool* anyPath) {
  if (const char* given = std::getenv("ZB_BENCH_PEOPLE")) {
    char dosName[256];
    *anyPath = true;
    if (dos::UnmapPath(given, dosName, sizeof dosName)) return dosName;
  }
  *anyPath = false;
  const auto path = benchFolder() / "PEOPLE.DBF";
  if (!std::filesystem::exists(path)) generateTable();
  return "Y:\\PEOPLE.DBF";
}

void BM_SequentialRecordReads(benchmark::State& state) {
  benchFolder();
  bool anyPath = false;
  const std::string name = readTable(&anyPath);
  DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
  DbfTableUse* u = nullptr;
  if (utlCatch([&] { u = openUse(dbfNewStatement(c, kStmtSelect), name, anyPath); })) {
    state.SkipWithError("cannot open the table");
    return;
  }
  const uint32_t count = u->table->recordCount;
  uint64_t deleted = 0;
  for (auto _ : state) {
    for (uint32_t r = 1; r <= count; ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      deleted += u->stateFlags & kStateDeleted;
    }
  }
  benchmark::DoNotOptimize(deleted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * count * u->table->recordLength);
  state.counters["records"] = count;
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}
BENCHMARK(BM_SequentialRecordReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file's bytes read by cat into /dev/null: the floor for a sequential pass.
void BM_CatFileToDevNull(benchmark::State& state) {
  benchFolder();
  bool anyPath = false;
  std::string name = readTable(&anyPath);
  char linuxPath[512];
  if (!dos::MapPath(name.c_str(), linuxPath, sizeof linuxPath)) {
    state.SkipWithError("cannot map the table");
    return;
  }
  const std::string command = std::string("cat '") + linuxPath + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(linuxPath)));
}
BENCHMARK(BM_CatFileToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writers in separate processes append to one table, each append under the table locks.
void BM_AppendWithWriterProcesses(benchmark::State& state) {
  const auto folder = benchFolder();
  const int writers = static_cast<int>(state.range(0));
  constexpr int kPerWriter = 5000;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(folder / "APPEND.DBF");
    std::filesystem::remove(folder / "APPEND.DBT");
    {
      DbfConnection* c = connectDriver("CHARSET=ANSI");
      c->newFileFormat = kFormatDbase3;
      DbfNewField fields[2] = {};
      std::strcpy(fields[0].name, "ID");
      fields[0].type = 'N';
      fields[0].width = 9;
      std::strcpy(fields[1].name, "NAME");
      fields[1].type = 'C';
      fields[1].width = 20;
      dbfCreateTable(c->newFileFormat, "Y:\\APPEND.DBF", false, fields);
      DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
    }
    state.ResumeTiming();
    std::vector<pid_t> pids;
    for (int w = 0; w < writers; ++w) {
      const pid_t pid = fork();
      if (pid == 0) {
        const bool failed = utlCatch([&] {
          DbfConnection* c = connectDriver("CHARSET=ANSI");
          DbfStatement* s = dbfNewStatement(c, kStmtSelect);
          DbfTableUse* u = openUse(s, "Y:\\APPEND.DBF", false);
          s->columns = static_cast<DbfColumn*>(MEMALLOCZ(s->pool, sizeof(DbfColumn)));
          s->columnCount = 1;
          s->columns[0].tableUse = u;
          s->columns[0].fieldIndex = 1;
          char name[32];
          int32_t length = 20;
          s->columns[0].boundBuffer = name;
          s->columns[0].boundLength = &length;
          for (int m = 0; m < kPerWriter; ++m) {
            std::snprintf(name, sizeof name, "writer %d row %d", w, m);
            lockTableFiles(u);
            dbfAppendRecord(s, nullptr);
            lockReleaseTableFiles(u);
          }
          DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
        });
        _exit(failed ? 1 : 0);
      }
      pids.push_back(pid);
    }
    for (pid_t pid : pids) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("a writer failed");
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * writers * kPerWriter);
}
BENCHMARK(BM_AppendWithWriterProcesses)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
