// Rows a cursor fetches per second forward, with the row log off (each row only in the column
// buffers) and on (each row also written to the log and entered in the row index), over the
// scriptable test driver, forward-only so that every row comes through the sequential path.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/test_driver_session.h"
#include "zmutl01/include/zb_sql.h"

namespace {

constexpr int kRows = 20000;

void fetchForward(benchmark::State& state, uint16_t logMode) {
  zbbench::TestDriverSession session("zbbench_fetch", "0x01", "A:1:1:20,B:1:1:40,C:1:1:300", kRows, false);
  if (!session.logon(state)) return;
  for (auto _ : state) {
    SqlCursor* c = SQLOPEN(session.conn, 0, "SELECT a, b, c FROM t", kSqlOpenParse, 24, 12);
    SQLLOGOPTIONS(c, logMode);
    SQLEXECUTE(c);
    for (uint32_t row = 1; row <= kRows; ++row) SQLFETCH(c, row);
    if (c->currentRow != kRows || session.ctx->errorId != 0) state.SkipWithError("the rows did not all arrive");
    SQLCLOSE(c);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_FetchForwardLogOff(benchmark::State& state) { fetchForward(state, kSqlLogOff); }
BENCHMARK(BM_FetchForwardLogOff)->Unit(benchmark::kMillisecond);

void BM_FetchForwardLogOn(benchmark::State& state) { fetchForward(state, kSqlLogOn); }
BENCHMARK(BM_FetchForwardLogOn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
