// Speed of the dBASE driver's indexes on a 1,000,000-record table: creating an NDX on a character
// field beside a full scan of the same table, bare and evaluating the key for every record
// (target: within 5x, in bounded memory), an equality
// lookup through it (target: under 10 page reads and 100 microseconds), and records appended per
// second with 0, 1 and 5 tags open; and SELECT through index ranges: an indexed equality (same
// targets) and 1% of the rows through an index against the full scan.
//
// The table is ZB_BENCH_PEOPLE when set (the people.dbf of ../shared/fixtures/peers/bench_1m.sh);
// otherwise the setup writes one of the same shape (ID N9, NAME C20, CITY C15, AMOUNT N12.2,
// BDATE D8, FLAG C1) from a fixed seed, once.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/dbf_bench_support.h"
#include "platform/dos/file.h"
#include "platform/kernel/memory.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_search.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

constexpr uint32_t kRows = 1000000;
constexpr int kRecordLength = 66;

std::filesystem::path folder() { return dbfbench::benchFolder("zbindexbench"); }

using dbfbench::connectDriver;

IdxConnectionInfo infoOf(DbfConnection* c) { return {&c->tables, false, false, false, false}; }

using dbfbench::createPeopleShape;

// One record's text: the deletion flag and the six fields.
std::string recordText(uint32_t n, std::mt19937& random) {
  static const char* const kNames[] = {"SMITH", "JONES", "MILLER", "OBRIEN", "NGUYEN", "GARCIA",
                                       "ASTROM", "LEE", "BROWN", "WILSON", "TAYLOR", "DAVIES"};
  static const char* const kCities[] = {"BOSTON", "DALLAS", "DENVER", "SEATTLE", "MIAMI",
                                        "CHICAGO", "PHOENIX", "ATLANTA", "DETROIT", "PORTLAND"};
  char text[160];
  char name[32];
  std::snprintf(name, sizeof name, "%s %u", kNames[random() % 12], static_cast<unsigned>(random() % 100000));
  std::snprintf(text, sizeof text, " %9u%-20s%-15s%12.2f%04u%02u%02u%c", n, name, kCities[random() % 10],
                static_cast<double>(random() % 100000000) / 100 - 5000, 1930 + static_cast<unsigned>(random() % 76),
                1 + static_cast<unsigned>(random() % 12), 1 + static_cast<unsigned>(random() % 28),
                random() % 2 ? 'T' : 'F');
  std::string record(text);
  record.resize(kRecordLength, ' ');
  return record;
}

// Fills an empty table with count generated records, written in large pieces.
void writeRecords(DbfTable* t, uint32_t count, std::mt19937& random) {
  std::string chunk;
  uint32_t at = t->headerLength;
  for (uint32_t n = 1; n <= count; ++n) {
    chunk += recordText(n, random);
    if (chunk.size() >= 60000 - kRecordLength || n == count) {
      if (n == count) chunk += '\x1A';
      dbf::writeAt(t->dbfHandle, at, std::span(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
      at += static_cast<uint32_t>(chunk.size());
      chunk.clear();
    }
  }
  t->recordCount = count;
  dbfWriteCount(t);
}

// The million-record table: the peers' file when given, else ours.
std::string bigTable(bool* anyPath) {
  if (const char* given = std::getenv("ZB_BENCH_PEOPLE")) {
    char dosName[256];
    *anyPath = true;
    if (dos::UnmapPath(given, dosName, sizeof dosName)) return dosName;
  }
  *anyPath = false;
  const auto path = folder() / "PEOPLE.DBF";
  if (std::filesystem::exists(path)) return "Y:\\PEOPLE.DBF";
  DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
  createPeopleShape("Y:\\PEOPLE.DBF");
  std::mt19937 random(1);
  writeRecords(dbfOpenTable(&c->tables, "Y:\\PEOPLE.DBF", {}), kRows, random);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
  return "Y:\\PEOPLE.DBF";
}

DbfTableUse* openUse(DbfConnection* c, const std::string& name, bool anyPath) {
  DbfTable* t = anyPath ? dbfOpenTablePath(&c->tables, name.c_str(), {}) : dbfOpenTable(&c->tables, name.c_str(), {});
  return dbfAttachTableUse(dbfNewStatement(c, kStmtSelect), t);
}

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The table's text as given to CREATE INDEX: its full name.
std::string tableText(DbfConnection* c, const std::string& name, bool anyPath) {
  DbfTableUse* u = openUse(c, name, anyPath);
  return u->table->fileName;
}

void BM_FullScan(benchmark::State& state) {
  folder();
  bool anyPath = false;
  const std::string name = bigTable(&anyPath);
  DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
  DbfTableUse* u = openUse(c, name, anyPath);
  const uint32_t count = u->table->recordCount;
  for (auto _ : state) {
    for (uint32_t r = 1; r <= count; ++r) dbfReadRecord(u, static_cast<int32_t>(r));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same scan evaluating the key expression of the index for every record: what a query that
// compares the field without an index does per record.
void BM_FullScanEvaluatingKey(benchmark::State& state) {
  folder();
  bool anyPath = false;
  const std::string name = bigTable(&anyPath);
  DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
  DbfTableUse* u = openUse(c, name, anyPath);
  const IdxKeyEngine& engine = idxKeyEngine();
  const IdxCompiledKey key = engine.compile(u, "NAME", u->table->pool);
  const uint32_t count = u->table->recordCount;
  uint8_t value[kIdxKeyValueSize];
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (uint32_t r = 1; r <= count; ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      bytes += engine.evaluate(u, key.code, value);
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}
BENCHMARK(BM_FullScanEvaluatingKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CreateIndex(benchmark::State& state) {
  folder();
  bool anyPath = false;
  const std::string name = bigTable(&anyPath);
  DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
  const std::string table = tableText(c, name, anyPath);
  const long before = peakRssKb();
  for (auto _ : state) {
    if (utlCatch([&] { idxCreate(infoOf(c), nullptr, table.c_str(), "Y:\\BIGNAME.NDX", nullptr, "NAME", 0); })) {
      state.SkipWithError(("CREATE INDEX failed: " + std::to_string(utlPendingErrorId())).c_str());
      utlClearPendingError();
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
  state.counters["peak_rss_growth_mb"] = static_cast<double>(peakRssKb() - before) / 1024;
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}
BENCHMARK(BM_CreateIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Equality lookups of names that the table holds, through the NDX that BM_CreateIndex made.
void BM_EqualityLookup(benchmark::State& state) {
  folder();
  bool anyPath = false;
  const std::string name = bigTable(&anyPath);
  DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
  const std::string table = tableText(c, name, anyPath);
  if (!std::filesystem::exists(folder() / "BIGNAME.NDX")) {
    idxCreate(infoOf(c), nullptr, table.c_str(), "Y:\\BIGNAME.NDX", nullptr, "NAME", 0);
  }
  DbfTableUse* u = openUse(c, name, anyPath);
  IdxFile* f = idxOpen(nullptr, u, "Y:\\BIGNAME.NDX", 0);
  std::vector<std::vector<uint8_t>> keys;
  std::mt19937 random(9);
  for (int i = 0; i < 4096; ++i) {
    dbfReadRecord(u, static_cast<int32_t>(1 + random() % u->table->recordCount));
    keys.emplace_back(u->recordBuffer + 10, u->recordBuffer + 30);
  }
  idxSetControlling(u, f, 0);
  const uint32_t readsBefore = f->pageReads;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    found += idxSeekRecord(u, keys[i++ % keys.size()], 0) != 0;
  }
  state.counters["page_reads_per_lookup"] =
      benchmark::Counter(static_cast<double>(f->pageReads - readsBefore) / static_cast<double>(state.iterations()));
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
}
BENCHMARK(BM_EqualityLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Records appended through the driver to a table of 100,000 records with 0, 1 or 5 tags open.
void BM_AppendWithTags(benchmark::State& state) {
  folder();
  const int tags = static_cast<int>(state.range(0));
  constexpr int kBase = 100000, kAppends = 20000;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* f : {"APPEND.DBF", "APPEND.NDX", "APPEND.MDX"}) std::filesystem::remove(folder() / f);
    DbfConnection* c = connectDriver("CHARSET=ANSI;LOCKING=NONE");
    createPeopleShape("Y:\\APPEND.DBF");
    DbfStatement* s = dbfNewStatement(c, kStmtInsert);
    DbfTableUse* u = dbfAttachTableUse(s, dbfOpenTable(&c->tables, "Y:\\APPEND.DBF", {}));
    std::mt19937 random(2);
    writeRecords(u->table, kBase, random);
    const IdxConnectionInfo info = infoOf(c);
    const char* table = u->table->fileName;
    if (tags >= 1) idxCreate(info, nullptr, table, "Y:\\APPEND.NDX", nullptr, "NAME", 0);
    const char* mdxTags[][2] = {{"BYID", "ID"}, {"BYCITY", "CITY+NAME"}, {"BYAMOUNT", "AMOUNT"}, {"BYDATE", "BDATE"}};
    for (int t = 1; t < tags; ++t) idxCreate(info, nullptr, table, "Y:\\APPEND.MDX", mdxTags[t - 1][0], mdxTags[t - 1][1], 0);
    if (tags >= 1) idxOpen(nullptr, u, "Y:\\APPEND.NDX", 0);
    if (tags > 1) idxOpen(nullptr, u, "Y:\\APPEND.MDX", 0);
    // Two bound columns, NAME and CITY; the other fields stay blank.
    s->columns = static_cast<DbfColumn*>(MEMALLOCZ(s->pool, 2 * sizeof(DbfColumn)));
    s->columnCount = 2;
    char name[20], city[15];
    int32_t lengths[2] = {sizeof name, sizeof city};
    char* buffers[2] = {name, city};
    for (uint16_t k = 0; k < 2; ++k) {
      s->columns[k].tableUse = u;
      s->columns[k].fieldIndex = static_cast<uint16_t>(k + 1);
      s->columns[k].boundBuffer = buffers[k];
      s->columns[k].boundLength = &lengths[k];
    }
    state.ResumeTiming();
    for (int n = 0; n < kAppends; ++n) {
      const std::string text = recordText(static_cast<uint32_t>(kBase + n + 1), random);
      std::memcpy(name, text.data() + 10, 20);
      std::memcpy(city, text.data() + 30, 15);
      dbfAppendRecord(s, nullptr);
    }
    state.PauseTiming();
    DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAppends);
}
BENCHMARK(BM_AppendWithTags)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// --- SELECT through index ranges -------------------------------------------------------------

// A connection whose data folder holds the million-record table; the table's name for SQL.
struct SqlTable {
  DbfConnection* connection;
  std::string name;     // for SQL
  std::string path;     // for the storage
  bool anyPath;
};

// locking: the connection's Locking setting (RECORD takes a reader slot for every range).
SqlTable sqlTable(const char* locking = "NONE") {
  folder();
  bool anyPath = false;
  const std::string name = bigTable(&anyPath);
  std::string base = "PEOPLE";
  if (anyPath) {  // the peers' file: its folder becomes drive X:
    const std::filesystem::path given(std::getenv("ZB_BENCH_PEOPLE"));
    dos::SetDriveRoot('X', given.parent_path().c_str());
    base = given.stem().string();
  }
  dos::SetCurrentDrive(anyPath ? 'X' - 'A' : 'Y' - 'A');
  dos::ChangeDirectory(anyPath ? "X:\\" : "Y:\\");
  DbfConnection* c = connectDriver((std::string("CHARSET=ANSI;LOCKING=") + locking).c_str());
  const std::string table = tableText(c, name, anyPath);
  const std::filesystem::path indexes =
      anyPath ? std::filesystem::path(std::getenv("ZB_BENCH_PEOPLE")).parent_path() : folder();
  for (const auto& [file, key] : {std::pair{"BIGNAME.NDX", "NAME"}, std::pair{"BIGID.NDX", "ID"}}) {
    if (!std::filesystem::exists(indexes / file)) {
      const std::string dosName = (anyPath ? "X:\\" : "Y:\\") + std::string(file);
      idxCreate(infoOf(c), nullptr, table.c_str(), dosName.c_str(), nullptr, key, 0);
    }
  }
  return {c, base, name, anyPath};
}

// Runs a SELECT to its end; answers the rows and adds the record and index page reads.
size_t runSelect(DbfConnection* c, const std::string& sql, uint64_t* records, uint64_t* pages) {
  DrvStmtHandle h = 0;
  if (DBPREPARE(reinterpret_cast<DrvConnHandle>(c), sql.c_str(), -1, &h) > 1 || h == 0) return 0;
  const DbfTable* t = reinterpret_cast<DbfStatement*>(h)->tableUses->table;
  const uint32_t recordsBefore = t->recordReads;
  for (const IdxFile* f = t->indexes; f != nullptr; f = f->next) *pages -= f->pageReads;
  size_t rows = 0;
  int32_t fetched = 0;
  for (int16_t r = 0; (r = DBFETCH(h, kFetchNext, 1, 0, &fetched)) == 0 || r == 1;) ++rows;
  *records += t->recordReads - recordsBefore;
  for (const IdxFile* f = t->indexes; f != nullptr; f = f->next) *pages += f->pageReads;
  DBENDSTMT(h, kEndStmtDrop);
  return rows;
}

// An equality through SELECT on the NAME index: prepare, fetch the matching rows, drop (target:
// under 10 page reads and 100 microseconds), with Locking NONE (arg 0) and RECORD (arg 1). The
// connection keeps the table open (as a client with other statements on it does).
void BM_SelectIndexedEquality(benchmark::State& state) {
  const SqlTable t = sqlTable(state.range(0) != 0 ? "RECORD" : "NONE");
  DbfTableUse* u = openUse(t.connection, t.path, t.anyPath);
  std::vector<std::string> names;
  std::mt19937 random(9);
  for (int i = 0; i < 4096; ++i) {
    dbfReadRecord(u, static_cast<int32_t>(1 + random() % u->table->recordCount));
    std::string n(reinterpret_cast<const char*>(u->recordBuffer) + 10, 20);
    n.erase(n.find_last_not_of(' ') + 1);
    names.push_back("SELECT ID FROM " + t.name + " (BIGNAME.NDX) WHERE NAME = '" + n + "'");
  }
  uint64_t records = 0, pages = 0, rows = 0;
  size_t i = 0;
  for (auto _ : state) rows += runSelect(t.connection, names[i++ % names.size()], &records, &pages);
  const auto n = static_cast<double>(state.iterations());
  state.counters["page_reads_per_lookup"] = static_cast<double>(pages) / n;
  state.counters["record_reads_per_lookup"] = static_cast<double>(records) / n;
  state.counters["rows_per_lookup"] = static_cast<double>(rows) / n;
  DBCLOSE(reinterpret_cast<DrvConnHandle>(t.connection));
}
BENCHMARK(BM_SelectIndexedEquality)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 1% of the rows (10,000 consecutive IDs) through the ID index (arg 1) and by a full scan that
// the same condition cannot narrow (arg 0).
void BM_SelectRangeOnePercent(benchmark::State& state) {
  const SqlTable t = sqlTable();
  const bool ranged = state.range(0) != 0;
  const std::string sql = "SELECT ID FROM " + t.name + (ranged ? " (BIGID.NDX)" : "") +
                          " WHERE (ID >= 500000 AND ID < 510000)" + (ranged ? "" : " OR 1 = 0");
  uint64_t records = 0, pages = 0, rows = 0;
  for (auto _ : state) rows += runSelect(t.connection, sql, &records, &pages);
  const auto n = static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows) / n;
  state.counters["record_reads"] = static_cast<double>(records) / n;
  state.counters["page_reads"] = static_cast<double>(pages) / n;
  DBCLOSE(reinterpret_cast<DrvConnHandle>(t.connection));
}
BENCHMARK(BM_SelectRangeOnePercent)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
