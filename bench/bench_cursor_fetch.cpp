// Rows a cursor fetches per second forward, with the row log off (each row only in the column
// buffers) and on (each row also written to the log and entered in the row index), over the
// scriptable test driver, forward-only so that every row comes through the sequential path. The
// test driver is loaded from the folder of libzmutl01.so.
#include <benchmark/benchmark.h>

#include <string>

#include "zmutl01/include/zb_sql.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace {

constexpr int kRows = 20000;

class Setup : zbtest::TempWindir {
 public:
  Setup() : TempWindir("zbbench_fetch") {
    ini("SQLCONNECT", "Test", "ZBTST");
    ini("ZBTST", "Journal", "0");
    ini("ZBTST", "Cap9.0", "0x01");
    ini("ZBTST", "Info1", "Ingres");
    ini("ZBTST", "Result", "A:1:1:20,B:1:1:40,C:1:1:300");
    ini("ZBTST", "ResultRows", std::to_string(kRows).c_str());
  }
};

void fetchForward(benchmark::State& state, uint16_t logMode) {
  Setup setup;
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  if (conn == nullptr) {
    state.SkipWithError("logon failed: is the test driver beside ZMUTL01?");
    CMGTERM(ctx);
    return;
  }
  for (auto _ : state) {
    SqlCursor* c = SQLOPEN(conn, 0, "SELECT a, b, c FROM t", kSqlOpenParse, 24, 12);
    SQLLOGOPTIONS(c, logMode);
    SQLEXECUTE(c);
    for (uint32_t row = 1; row <= kRows; ++row) SQLFETCH(c, row);
    if (c->currentRow != kRows || ctx->errorId != 0) state.SkipWithError("the rows did not all arrive");
    SQLCLOSE(c);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  CMGLOGOFF(conn);
  CMGTERM(ctx);
}

void BM_FetchForwardLogOff(benchmark::State& state) { fetchForward(state, kSqlLogOff); }
BENCHMARK(BM_FetchForwardLogOff)->Unit(benchmark::kMillisecond);

void BM_FetchForwardLogOn(benchmark::State& state) { fetchForward(state, kSqlLogOn); }
BENCHMARK(BM_FetchForwardLogOn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
