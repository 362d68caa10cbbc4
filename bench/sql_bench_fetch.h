// How the SELECT benchmarks run a query, as a client does: DBPREPARE, DBEXECUTE, then DBFETCH and
// DBGETDATA of every column of each row, on a connection whose folder holds the benchmark's tables.
//
// The tables' folder is that of ZB_BENCH_PEOPLE when set (bench_1m.sh's people.dbf), else
// $TMPDIR/zbbench_sql; each benchmark program says how its tables are made there.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/dos/file.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/statement/dbf_connection.h"

#include "bench/dbf_bench_support.h"

namespace dbfbench {

// Prepares, executes and fetches up to limit rows (0: all), reading every column of each; the rows
// fetched, or -1 on an error.
inline int64_t fetchRows(DbfConnection* connection, const char* sql, int64_t limit) {
  DrvStmtHandle h = 0;
  if (DBPREPARE(reinterpret_cast<DrvConnHandle>(connection), sql, -1, &h) > 1) return -1;
  if (DBEXECUTE(h) > 1) return -1;
  const int16_t columns = DBNUMCOLS(h);
  int64_t rows = 0;
  int32_t fetched = 0;
  uint8_t buffer[600];
  int16_t result = 0;
  while ((limit == 0 || rows < limit) && (result = DBFETCH(h, kFetchNext, 1, 0, &fetched)) == 0) {
    for (uint16_t c = 1; c <= columns; ++c) {
      int32_t length = sizeof buffer;
      DBGETDATA(h, c, buffer, &length);
      benchmark::DoNotOptimize(buffer[0]);
    }
    ++rows;
  }
  DBENDSTMT(h, kEndStmtDrop);
  return result > 1 ? -1 : rows;
}

// The folder of the tables; the first call also starts the driver with a Windows directory of its
// own in $TMPDIR/zbbench_sql.
inline const std::filesystem::path& sqlTableFolder() {
  static const std::filesystem::path folder = [] {
    const auto work = std::filesystem::temp_directory_path() / "zbbench_sql";
    std::filesystem::create_directories(work / "win");
    setenv("ZB_WINDIR", (work / "win").c_str(), 1);
    dbfLibraryStart();
    if (const char* given = std::getenv("ZB_BENCH_PEOPLE")) return std::filesystem::path(given).parent_path();
    return work;
  }();
  return folder;
}

inline DbfConnection* connectSqlDriver() { return connectDriver("CHARSET=ANSI;LOCKING=NONE"); }

// The folder's own name may be too long for a DOS name: a drive of its own, made current.
inline void useAsDriveY(const std::filesystem::path& folder) {
  dos::SetDriveRoot('Y', folder.c_str());
  dos::SetCurrentDrive('Y' - 'A');
  dos::ChangeDirectory("Y:\\");
}

// Makes the tables a benchmark program reads, in folder, where they are missing.
using MakeSqlTables = void (*)(const std::filesystem::path& folder);

// A connection on the tables' folder; the tables are made before the program's first session.
class SqlSession {
 public:
  explicit SqlSession(MakeSqlTables makeTables) {
    static const bool made = (makeTables(sqlTableFolder()), true);
    (void)made;
    useAsDriveY(sqlTableFolder());
    connection_ = connectSqlDriver();
  }
  ~SqlSession() { DBCLOSE(reinterpret_cast<DrvConnHandle>(connection_)); }
  SqlSession(const SqlSession&) = delete;
  SqlSession& operator=(const SqlSession&) = delete;

  int64_t run(const char* sql, int64_t limit) const { return fetchRows(connection_, sql, limit); }

 private:
  DbfConnection* connection_ = nullptr;
};

// Runs sql in every iteration, fetching up to limit rows (0: all), and reports the rows of the
// last; with itemsPerRun set, also that many items processed per iteration.
inline void runSqlQuery(benchmark::State& state, MakeSqlTables makeTables, const char* sql, int64_t limit = 0,
                        int64_t itemsPerRun = 0) {
  SqlSession session(makeTables);
  int64_t rows = 0;
  for (auto _ : state) {
    rows = session.run(sql, limit);
    if (rows < 0) {
      state.SkipWithError("the query failed");
      return;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
  if (itemsPerRun > 0) state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * itemsPerRun);
}

}  // namespace dbfbench
