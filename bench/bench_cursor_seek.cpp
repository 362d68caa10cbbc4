// A seek on 100,000 sorted rows: the time of one SQLSEEK for an equal key, bisecting (keys from
// ORDER BY) and scanning (no keys), and the driver fetches each one costs (counters "fetches",
// read from the test driver's journal). The scriptable test driver generates rows "R<n>C1"; rows
// 100,000 to 199,999 are in key order, and the seeks start from row 99,999 forward, so that they
// search exactly those. The driver scrolls and the row log is off: every row the seek looks at is
// one fetch by position.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/test_driver_session.h"
#include "zmutl01/include/zb_sql.h"

namespace {

constexpr uint32_t kBefore = 99999;   // rows before the sorted ones
constexpr uint32_t kSorted = 100000;
constexpr const char* kTarget = "R187654C1";

void seek(benchmark::State& state, uint32_t keyMode) {
  zbbench::TestDriverSession session("zbbench_seek", "0x3F", "A:1:1:20", kBefore + kSorted, true);
  if (!session.logon(state)) return;
  SqlCursor* c = SQLOPEN(session.conn, 0, "SELECT A FROM T ORDER BY A", kSqlOpenParse, 24, 12);
  SQLLOGOPTIONS(c, kSqlLogOff);
  SQLEXECUTE(c);
  SQLSETCONDITION(c, 0, 4, kTarget, static_cast<int32_t>(std::string(kTarget).size()), 0, 1);
  size_t fetched = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SQLFETCH(c, kBefore);
    const size_t before = session.driverCalls("DBFETCH ");
    state.ResumeTiming();
    uint16_t status = 0;
    SQLSEEK(c, kSqlSeekCurrent, 0, keyMode, &status);
    state.PauseTiming();
    fetched = session.driverCalls("DBFETCH ") - before;
    if (status != kSqlSeekFound || c->currentRow != 187654) state.SkipWithError("the seek missed its row");
    state.ResumeTiming();
  }
  state.counters["fetches"] = static_cast<double>(fetched);
  SQLCLOSE(c);
}

void BM_SeekBisecting(benchmark::State& state) { seek(state, 2); }
BENCHMARK(BM_SeekBisecting)->Unit(benchmark::kMicrosecond);

void BM_SeekScanning(benchmark::State& state) { seek(state, 1); }
BENCHMARK(BM_SeekScanning)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
