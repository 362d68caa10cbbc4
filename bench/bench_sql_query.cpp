// Speed of the SELECT executor's harder work, through the driver's entries as a client runs it:
// joins of the 1,000,000-record table with a 1,000-record table on ID in both FROM orders, with
// and without a tag on the big table's ID, and of three tables (the big one, 10,000 and 1,000
// records); ORDER BY of every row fetched, and of the first rows
// beside the filtered scan it sorts; the filter and count and a 1% filter; a correlated subquery
// holding an uncorrelated EXISTS over two tables of 190 records. tools/bench-sql.sh runs each
// beside sqlite3 and DuckDB on the same rows.
//
// The big table is ZB_BENCH_PEOPLE when set (bench_1m.sh's people.dbf), else one generated in
// $TMPDIR/zbbench_sql; the small tables (SMALL, MID, SUB1, SUB2) and a copy of the big one with a tag
// on ID (PEOPLEX) are made beside it once.
#include <benchmark/benchmark.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"

#include "bench/dbf_bench_support.h"
#include "bench/sql_bench_fetch.h"

namespace {

const char* const kCities[] = {"BOSTON", "DALLAS", "DENVER", "SEATTLE", "MIAMI", "CHICAGO"};

bool exists(const std::filesystem::path& folder, const std::string& upper) {
  std::string lower = upper;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::filesystem::exists(folder / upper) || std::filesystem::exists(folder / lower);
}

// A table of the people shape with rows from the seeded generator, under drive Y.
void peopleTable(DbfConnection* c, const std::string& name, uint32_t rows) {
  const std::string path = "Y:\\" + name;
  dbfbench::createPeopleShape(path.c_str());
  DbfStatement* s = dbfNewStatement(c, kStmtSelect);
  DbfTableUse* u = dbfAttachTableUse(s, dbfOpenTable(&c->tables, path.c_str(), {}));
  dbfbench::writePeopleRecords(u, rows, kCities);
  dbfEndStatement(s);
}

int16_t runSql(DbfConnection* c, const char* sql) {
  DrvStmtHandle h = 0;
  int16_t result = DBPREPARE(reinterpret_cast<DrvConnHandle>(c), sql, -1, &h);
  if (result <= 1) result = DBEXECUTE(h);
  if (h != 0) DBENDSTMT(h, kEndStmtDrop);
  return result;
}

void makeTables(const std::filesystem::path& folder) {
  dbfbench::useAsDriveY(folder);
  DbfConnection* c = dbfbench::connectSqlDriver();
  if (!exists(folder, "PEOPLE.DBF")) peopleTable(c, "PEOPLE.DBF", 1000000);
  // SMALL: every 1000th ID of the big table (IDs 1000, 2000, ... 1000000).
  if (!exists(folder, "SMALL.DBF")) {
    peopleTable(c, "SMALL.DBF", 1000);
    runSql(c, "UPDATE SMALL SET ID = ID * 1000");
  }
  // MID: every 100th ID (100, 200, ... 1000000), for the join of three tables.
  if (!exists(folder, "MID.DBF")) {
    peopleTable(c, "MID.DBF", 10000);
    runSql(c, "UPDATE MID SET ID = ID * 100");
  }
  if (!exists(folder, "SUB1.DBF")) peopleTable(c, "SUB1.DBF", 190);
  if (!exists(folder, "SUB2.DBF")) peopleTable(c, "SUB2.DBF", 190);
  if (!exists(folder, "PEOPLEX.DBF")) {
    const std::filesystem::path from = exists(folder, "people.dbf") && std::filesystem::exists(folder / "people.dbf")
                                           ? folder / "people.dbf"
                                           : folder / "PEOPLE.DBF";
    std::filesystem::copy_file(from, folder / "PEOPLEX.DBF");
    runSql(c, "CREATE INDEX /ID ON PEOPLEX (ID)");
  }
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}

#define ZB_QUERY_BENCH(name, ...)                                                           \
  void name(benchmark::State& state) { dbfbench::runSqlQuery(state, makeTables, __VA_ARGS__); } \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()

ZB_QUERY_BENCH(BM_JoinBigThenSmall, "SELECT P.ID, P.NAME, S.CITY FROM people P, SMALL S WHERE S.ID = P.ID");
ZB_QUERY_BENCH(BM_JoinSmallThenBig, "SELECT P.ID, P.NAME, S.CITY FROM SMALL S, people P WHERE P.ID = S.ID");
ZB_QUERY_BENCH(BM_JoinTaggedBigThenSmall, "SELECT P.ID, P.NAME, S.CITY FROM PEOPLEX P, SMALL S WHERE S.ID = P.ID");
ZB_QUERY_BENCH(BM_JoinSmallThenTaggedBig, "SELECT P.ID, P.NAME, S.CITY FROM SMALL S, PEOPLEX P WHERE P.ID = S.ID");
ZB_QUERY_BENCH(BM_JoinThreeTables,
               "SELECT P.ID, P.NAME, M.CITY, S.CITY FROM people P, MID M, SMALL S WHERE M.ID = P.ID AND S.ID = M.ID");
ZB_QUERY_BENCH(BM_OrderByNameEveryRow, "SELECT * FROM people ORDER BY NAME");
ZB_QUERY_BENCH(BM_OrderByFirstFive, "SELECT ID, NAME, AMOUNT FROM people WHERE FLAG = 'T' ORDER BY AMOUNT DESC, ID", 5);
ZB_QUERY_BENCH(BM_FilteredScanOfTheSort, "SELECT COUNT(*) FROM people WHERE FLAG = 'T'");
ZB_QUERY_BENCH(BM_FilterCount, "SELECT COUNT(*) FROM people WHERE CITY = 'DENVER' AND AMOUNT > 500000");
ZB_QUERY_BENCH(BM_FilterOnePercent, "SELECT ID, NAME, AMOUNT FROM people WHERE AMOUNT < 5050");
ZB_QUERY_BENCH(BM_GroupBy, "SELECT CITY, COUNT(*), SUM(AMOUNT) FROM people GROUP BY CITY ORDER BY CITY");
ZB_QUERY_BENCH(BM_SubqueryExistsInCorrelated,
               "SELECT A.ID FROM SUB1 A WHERE A.ID IN (SELECT B.ID FROM SUB2 B WHERE B.CITY = A.CITY AND "
               "EXISTS (SELECT C.ID FROM SUB1 C WHERE C.AMOUNT > 99999999))");

#undef ZB_QUERY_BENCH

}  // namespace

BENCHMARK_MAIN();
