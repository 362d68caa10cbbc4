// The connection manager's costs: a logon and logoff through "ZBX.INI" to the scriptable test
// driver (loading and unloading its library each time), and one call dispatched through a
// connection's entry table. The test driver is loaded from the folder of libzmutl01.so.
#include <benchmark/benchmark.h>

#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace {

// A fresh Windows directory whose "ZBX.INI" names the test driver as source "Test".
class Setup : zbtest::TempWindir {
 public:
  Setup() : TempWindir("zbbench_cmg") {
    ini("SQLCONNECT", "Test", "ZBTST");
    ini("ZBTST", "Journal", "0");
    ini("ZBTST", "Result", "A:1:1,B:4:4");
  }
};

void BM_LogonLogoff(benchmark::State& state) {
  Setup setup;
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  for (auto _ : state) {
    CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
    if (conn == nullptr) {
      state.SkipWithError("logon failed: is the test driver beside ZMUTL01?");
      break;
    }
    CMGLOGOFF(conn);
  }
  CMGTERM(ctx);
}
BENCHMARK(BM_LogonLogoff);

void BM_DispatchedCall(benchmark::State& state) {
  Setup setup;
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  CmgConnection* conn = CMGLOGON(ctx, "Test", nullptr, 0);
  DrvStatement* stmt = nullptr;
  if (conn == nullptr || DBPREPARE(conn->driver, "SELECT A, B FROM T", -1, &stmt) != 0) {
    state.SkipWithError("logon failed: is the test driver beside ZMUTL01?");
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(DBNUMCOLS(stmt));
    DBENDSTMT(stmt, kEndStmtDrop);
  }
  CMGTERM(ctx);
}
BENCHMARK(BM_DispatchedCall);

}  // namespace

BENCHMARK_MAIN();
