// Positioned updates per second through a cursor on the dBASE driver, by each road a change can
// take: a generated UPDATE (a database source), the driver's row options (a file source), and the
// deferred batch, queued and then replayed by one commit. The table has 1,000 rows; each update
// changes one character column of the next row. The driver is loaded from the folder of
// libzmutl01.so.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos/file.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace {

constexpr uint32_t kRows = 1000;
constexpr uint32_t kBatch = 100;

class Setup : zbtest::TempWindir {
 public:
  explicit Setup(bool fileSource) : TempWindir("zbbench_change") {
    ini("SQLCONNECT", "dBASEFile", "ZBDBF");
    ini("ZBDBF", "CharSet", "ANSI");
    ini("ZBDBF", "Locking", "RECORD");
    ini("ZBDBF", "Extension", fileSource ? "DBF" : "");
    std::filesystem::create_directories(folder_ / "data");
    dos::ChangeDirectory((folder_ / "data").c_str());
    ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
    conn = CMGLOGON(ctx, nullptr, "LOGN=dBASEFile", 0);
    if (conn == nullptr) return;
    conn->flags &= ~kConnParamMarkers;
    DBSETOPTION(conn->driver, nullptr, kOptTransactionMode, 1);
    makeTable();
  }
  ~Setup() {
    if (conn != nullptr) {
      while (conn->cursors != nullptr) SQLCLOSE(conn->cursors);
      CMGLOGOFF(conn);
    }
    CMGTERM(ctx);
  }

  // The cursor over the table, key column K with the caller's old-value buffer; null, with the
  // benchmark skipped, when there is none.
  SqlCursor* open(benchmark::State& state, uint16_t logMode) {
    SqlCursor* c = conn != nullptr ? openCursor(logMode) : nullptr;
    if (c == nullptr) state.SkipWithError("no cursor on the dBASE driver");
    return c;
  }

  // Fetches a row, keeps its key as the C API does, and changes V.
  bool update(SqlCursor* c, uint32_t row, const char* value) {
    SQLFETCH(c, row);
    const SqlColumn* k = c->columns[0];
    std::memcpy(old, &k->length, 4);
    if (k->length > 0) std::memcpy(old + 4, k->data, static_cast<size_t>(k->length));
    SQLUPDATECOLUMN(c, 1, value, static_cast<int32_t>(std::strlen(value)));
    return SQLUPDATERECORD(c) == 1;
  }

  CmgContext* ctx = nullptr;
  CmgConnection* conn = nullptr;
  uint8_t old[259] = {};

 private:
  SqlCursor* openCursor(uint16_t logMode) {
    SqlCursor* c = SQLOPEN(conn, 0, "SELECT K, V FROM T", kSqlOpenParse, 24, 12);
    SQLLOGOPTIONS(c, logMode);
    SQLEXECUTE(c);
    if (c->columnCount != 2) return nullptr;
    c->columns[0]->flags |= kSqlColKey;
    c->columns[0]->oldValue = old;
    return c;
  }
  void run(const std::string& sql) {
    DrvStatement* s = nullptr;
    if (DBPREPARE(conn->driver, sql.c_str(), -1, &s) != 0) return;
    DBEXECUTE(s);
    DBENDSTMT(s, 4);
  }
  void makeTable() {
    run("CREATE TABLE T (K CHAR(6), V CHAR(10))");
    DBCONTEXT(conn->driver, nullptr, -1, 0, kCtxBeginTransaction);
    for (uint32_t r = 1; r <= kRows; ++r) run("INSERT INTO T VALUES ('k" + std::to_string(r) + "', 'v')");
    DBTRANSACT(conn->driver, kTransCommit);
  }
};

void updates(benchmark::State& state, bool fileSource, uint16_t logMode) {
  Setup setup(fileSource);
  SqlCursor* c = setup.open(state, logMode);
  if (c == nullptr) return;
  uint32_t n = 0;
  for (auto _ : state) {
    if (!setup.update(c, n % kRows + 1, n % 2 == 0 ? "even" : "odd")) state.SkipWithError("update failed");
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_UpdateGeneratedSql(benchmark::State& state) { updates(state, false, kSqlLogOn); }
BENCHMARK(BM_UpdateGeneratedSql)->Unit(benchmark::kMicrosecond);

void BM_UpdateFileOptions(benchmark::State& state) { updates(state, true, kSqlLogOff); }
BENCHMARK(BM_UpdateFileOptions)->Unit(benchmark::kMicrosecond);

// Each iteration queues kBatch updates and commits them.
void BM_UpdateDeferredBatch(benchmark::State& state) {
  Setup setup(false);
  SqlCursor* c = setup.open(state, kSqlLogOn);
  if (c == nullptr) return;
  uint32_t n = 0;
  for (auto _ : state) {
    CMGSTARTTRANSACTION(setup.conn, kTransAutomatic);
    for (uint32_t i = 0; i < kBatch; ++i, ++n)
      if (!setup.update(c, n % kRows + 1, n % 2 == 0 ? "even" : "odd")) state.SkipWithError("update failed");
    CMGCOMMIT(setup.conn);
    if (setup.ctx->errorId != 0) state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_UpdateDeferredBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
