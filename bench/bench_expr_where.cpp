// Speed of the expression evaluator: the WHERE clause CITY = 'DENVER' AND AMOUNT > 500000,
// compiled once, evaluated against every record of a 1,000,000-record table held in memory (the
// record bytes read in place), in dBASE and in ANSI compatibility; and the same filter over
// records read through the storage, for the cost of a whole filtering scan.
//
// The table is ZB_BENCH_PEOPLE when set (the people.dbf that ../shared/fixtures/peers/bench_1m.sh
// makes with ogr2ogr: 49994 matching rows for its seed 1); otherwise the setup writes a table of
// the same shape (ID N9, NAME C20, CITY C15, AMOUNT N12.2, BDATE D8, FLAG C1) with a fixed seed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_mem.h"

namespace {

constexpr uint32_t kRows = 1000000;
constexpr char kWhere[] = "CITY = 'DENVER' AND AMOUNT > 500000";

// Writes the table's bytes directly: header, six descriptors, fixed-width records.
void writeGeneratedTable(const std::filesystem::path& path) {
  struct Shape {
    const char* name;
    char type;
    uint8_t width, decimals;
  } shape[] = {{"ID", 'N', 9, 0}, {"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0},
               {"AMOUNT", 'N', 12, 2}, {"BDATE", 'D', 8, 0}, {"FLAG", 'C', 1, 0}};
  constexpr uint16_t kHeader = 32 + 6 * 32 + 1, kRecord = 66;
  std::string bytes(kHeader, '\0');
  bytes[0] = 3;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(kRows >> (8 * i));
  bytes[8] = static_cast<char>(kHeader & 0xFF);
  bytes[9] = static_cast<char>(kHeader >> 8);
  bytes[10] = kRecord;
  for (int i = 0; i < 6; ++i) {
    std::strcpy(&bytes[32 + 32 * i], shape[i].name);
    bytes[32 + 32 * i + 11] = shape[i].type;
    bytes[32 + 32 * i + 16] = static_cast<char>(shape[i].width);
    bytes[32 + 32 * i + 17] = static_cast<char>(shape[i].decimals);
  }
  bytes[kHeader - 1] = 0x0D;
  const char* names[] = {"SMITH", "JONES", "GARCIA", "MILLER", "NGUYEN", "TAYLOR"};
  const char* cities[] = {"ATLANTA", "BOSTON", "CHICAGO", "DALLAS", "DENVER", "DETROIT",
                          "MIAMI", "PHOENIX", "PORTLAND", "SEATTLE"};
  std::mt19937 random(1);
  bytes.reserve(kHeader + size_t{kRows} * kRecord + 1);
  for (uint32_t n = 1; n <= kRows; ++n) {
    char record[kRecord + 1];
    const long cents = static_cast<long>(random() % 100000000) - 500000;
    std::snprintf(record, sizeof record, " %9u%-20s%-15s%12.2f%04u%02u%02u%c", n, names[random() % 6],
                  cities[random() % 10], cents / 100.0, 1930 + static_cast<unsigned>(random() % 76),
                  1 + static_cast<unsigned>(random() % 12), 1 + static_cast<unsigned>(random() % 28),
                  random() % 2 ? 'T' : 'F');
    bytes.append(record, kRecord);
  }
  bytes += '\x1A';
  std::ofstream(path, std::ios::binary) << bytes;
}

// The DOS name of the table to read.
std::string tableName() {
  std::string linux;
  if (const char* given = std::getenv("ZB_BENCH_PEOPLE")) {
    linux = given;
  } else {
    const auto folder = std::filesystem::temp_directory_path() / "zbbench-expr";
    std::filesystem::create_directories(folder);
    linux = folder / "PEOPLE.DBF";
    if (!std::filesystem::exists(linux)) writeGeneratedTable(linux);
  }
  char dosName[512];
  return dos::UnmapPath(linux.c_str(), dosName, sizeof dosName) ? dosName : "";
}

// One table use and the few statement fields the engine reads.
struct Statement {
  DbfTableUse* use = nullptr;
  uint16_t flags = 0;
  uint16_t clauseFlags = 0;
  DbfAggregate* aggregates = nullptr;
  uint16_t aggregateCount = 0;
  uint32_t aggregateAreaSize = 0;
  DbfParam* params = nullptr;
  uint16_t paramCount = 0;
  static Statement& of(DbfStatement* s) { return *reinterpret_cast<Statement*>(s); }
};

const ExprStatementOps kOps = {
    .pool = [](DbfStatement*) -> MemPool { return nullptr; },
    .outer = [](DbfStatement*) -> DbfStatement* { return nullptr; },
    .tableUse = [](DbfStatement* s, uint16_t i) { return i == 0 ? Statement::of(s).use : nullptr; },
    .fields = [](DbfStatement* s) {
      Statement& f = Statement::of(s);
      return ExprStatementFields{&f.flags, &f.clauseFlags, &f.aggregates, &f.aggregateCount,
                                 &f.aggregateAreaSize, &f.params, &f.paramCount};
    },
    .columnCount = [](DbfStatement*) -> uint16_t { return 0; },
    .column = [](DbfStatement*, uint16_t) { return ExprColumnInfo{}; },
    .compileSubquery = [](DbfStatement*, const char*) -> uint16_t { return 0; },
    .subquery = [](DbfStatement*, uint16_t) -> DbfStatement* { return nullptr; },
    .freeSubquery = [](DbfStatement*, uint16_t) {},
    .subqueryExists = [](DbfStatement*, uint16_t) { return false; },
    .subqueryCompare = [](DbfStatement*, uint16_t, const ExprValue&, ExprSubqueryMode, uint8_t) {
      return false;
    },
    .subqueryValue = [](DbfStatement*, uint16_t, uint8_t*, char*) -> int16_t { return 0; },
};

// The open table, a use of it, its records in memory, and the compiled WHERE.
struct Fixture {
  DbfTable* tables = nullptr;
  DbfTableUse use{};
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> records;
  std::vector<uint8_t> code;
  Statement statement;
  bool ready = false;

  Fixture() {
    const bool failed = utlCatch([&] {
      DbfTable* table = dbfOpenTablePath(&tables, tableName().c_str(), DbfOpenMode{false, true});
      buffer.assign(table->recordLength + 2u, ' ');
      use.table = table;
      use.recordBuffer = buffer.data();
      use.currentRecord = kRecordBeforeFirst;
      statement.use = &use;
      const uint32_t count = table->recordCount;
      records.resize(size_t{count} * table->recordLength);
      for (uint32_t r = 1; r <= count; ++r) {
        dbfReadRecord(&use, static_cast<int32_t>(r));
        std::memcpy(&records[size_t{r - 1} * table->recordLength], buffer.data(), table->recordLength);
      }
      ExprCodeBuffer compiled;
      const char* text = kWhere;
      char type;
      uint16_t length;
      exprCompile(context(), &text, compiled, &type, &length, kExprSqlDialect, EXF_WHERE);
      code.assign(compiled.data(), compiled.data() + compiled.size());
    });
    ready = !failed;
  }
  ExprContext context() {
    return exprStatementContext(&kOps, reinterpret_cast<DbfStatement*>(&statement));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Evaluations per second on the record bytes in place: the use's buffer points at each record.
void BM_WhereInPlace(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ready) {
    state.SkipWithError("cannot open or read the table");
    return;
  }
  f.statement.flags = state.range(0) ? kExprStmtAnsi : 0;
  const ExprContext context = f.context();
  const uint32_t count = f.use.table->recordCount;
  const uint16_t length = f.use.table->recordLength;
  uint64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    uint8_t* record = f.records.data();
    for (uint32_t r = 1; r <= count; ++r, record += length) {
      f.use.recordBuffer = record;
      f.use.currentRecord = static_cast<int32_t>(r);
      uint8_t out[2];
      matches += exprEvaluate(context, f.code.data(), out, 0) > 0 && out[0];
    }
  }
  f.use.recordBuffer = f.buffer.data();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_WhereInPlace)->ArgName("ansi")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole filter: every record read through the storage, then evaluated.
void BM_WhereOverRecordReads(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ready) {
    state.SkipWithError("cannot open or read the table");
    return;
  }
  f.statement.flags = kExprStmtAnsi;
  const ExprContext context = f.context();
  const uint32_t count = f.use.table->recordCount;
  uint64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (uint32_t r = 1; r <= count; ++r) {
      dbfReadRecord(&f.use, static_cast<int32_t>(r));
      uint8_t out[2];
      matches += exprEvaluate(context, f.code.data(), out, 0) > 0 && out[0];
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_WhereOverRecordReads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
