// Speed of SELECT through the driver's entries, as a client runs it: DBPREPARE, DBEXECUTE, DBFETCH
// and DBGETDATA on a 1,000,000-record table. The three queries of the peers' benchmark frame
// (filter plus count, GROUP BY with COUNT and SUM, ORDER BY of which the first five rows are
// fetched) and a SELECT * whose every row and column is fetched. tools/bench-sql.sh runs each
// beside ogrinfo, sqlite3 and cat on the same table, with peak memory.
//
// The table is ZB_BENCH_PEOPLE when set (the people.dbf that ../shared/fixtures/peers/bench_1m.sh
// makes); otherwise the setup generates one of the same shape (ID N9, NAME C20, CITY C15,
// AMOUNT N12.2, BDATE D8, FLAG C1) with a fixed seed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/memory.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

#include "bench/dbf_bench_support.h"
#include "bench/sql_bench_fetch.h"

namespace {

constexpr uint32_t kRows = 1000000;

// Writes a table of the peers' shape with raw records, once.
void generateTable(const std::filesystem::path& folder) {
  if (std::filesystem::exists(folder / "people.dbf") || std::filesystem::exists(folder / "PEOPLE.DBF")) return;
  DbfConnection* c = dbfbench::connectSqlDriver();
  // Creating takes a DOS name: the folder is drive Y.
  dos::SetDriveRoot('Y', folder.c_str());
  dbfbench::createPeopleShape("Y:\\PEOPLE.DBF");
  DbfStatement* s = dbfNewStatement(c, kStmtSelect);
  DbfTableUse* u = dbfAttachTableUse(s, dbfOpenTable(&c->tables, "Y:\\PEOPLE.DBF", {}));
  const char* const cities[] = {"BOSTON", "DALLAS", "DENVER", "SEATTLE", "MIAMI", "CHICAGO"};
  dbfbench::writePeopleRecords(u, kRows, cities);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}

// The generated table, unless ZB_BENCH_PEOPLE names one.
void makeTables(const std::filesystem::path& folder) {
  if (std::getenv("ZB_BENCH_PEOPLE") == nullptr) generateTable(folder);
}

// Every query reads the whole table.
void runQuery(benchmark::State& state, const char* sql, int64_t limit) {
  dbfbench::runSqlQuery(state, makeTables, sql, limit, kRows);
}

void BM_Q1FilterCount(benchmark::State& state) {
  runQuery(state, "SELECT COUNT(*) FROM people WHERE CITY = 'DENVER' AND AMOUNT > 500000", 0);
}
BENCHMARK(BM_Q1FilterCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scan without a condition: what a count costs on its own.
void BM_CountEveryRow(benchmark::State& state) { runQuery(state, "SELECT COUNT(*) FROM people", 0); }
BENCHMARK(BM_CountEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Q2GroupBy(benchmark::State& state) {
  runQuery(state, "SELECT CITY, COUNT(*), SUM(AMOUNT) FROM people GROUP BY CITY ORDER BY CITY", 0);
}
BENCHMARK(BM_Q2GroupBy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Q3OrderByFirstFive(benchmark::State& state) {
  runQuery(state, "SELECT ID, NAME, AMOUNT FROM people WHERE FLAG = 'T' ORDER BY AMOUNT DESC, ID", 5);
}
BENCHMARK(BM_Q3OrderByFirstFive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Q4EveryRowAndColumn(benchmark::State& state) {
  runQuery(state, "SELECT * FROM people", 0);
}
BENCHMARK(BM_Q4EveryRowAndColumn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
