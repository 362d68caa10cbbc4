// The connection manager's costs: a logon and logoff through "ZBX.INI" to the scriptable test
// driver (loading and unloading its library each time), and one call dispatched through a
// connection's entry table. The test driver must sit beside this program's copy of ZMUTL01.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win_profile.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

class Setup {
 public:
  Setup() {
    folder_ = std::filesystem::temp_directory_path() / "zbbench_cmg";
    std::filesystem::create_directories(folder_);
    setenv("ZB_WINDIR", folder_.c_str(), 1);
    win::WritePrivateProfileString("SQLCONNECT", "Test", "ZBTST", "ZBX.INI");
    win::WritePrivateProfileString("ZBTST", "Journal", "0", "ZBX.INI");
    win::WritePrivateProfileString("ZBTST", "Result", "A:1:1,B:4:4", "ZBX.INI");
  }
  ~Setup() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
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
