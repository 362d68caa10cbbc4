// A session on the scriptable test driver for the cursor benchmarks: a Windows directory of its
// own holding the driver's settings (a database source of dialect Ingres), a context, and a
// connection logged on to it; all of it ends with the object. The test driver is loaded from the
// folder of libzmutl01.so.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace zbbench {

class TestDriverSession : zbtest::TempWindir {
 public:
  // orientations: the driver's fetch capability; result and rows: its generated result set;
  // journal: whether the driver writes its call journal (read by driverCalls).
  TestDriverSession(const char* folder, const char* orientations, const char* result, uint32_t rows, bool journal)
      : TempWindir(folder) {
    ini("SQLCONNECT", "Test", "ZBTST");
    ini("ZBTST", "Journal", journal ? "1" : "0");
    ini("ZBTST", "Cap9.0", orientations);
    ini("ZBTST", "Info1", "Ingres");
    ini("ZBTST", "Result", result);
    ini("ZBTST", "ResultRows", std::to_string(rows).c_str());
  }
  ~TestDriverSession() {
    if (conn != nullptr) CMGLOGOFF(conn);
    if (ctx != nullptr) CMGTERM(ctx);
  }

  // Logs on; false, with the benchmark skipped, when that fails.
  bool logon(benchmark::State& state) {
    ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
    conn = CMGLOGON(ctx, "Test", nullptr, 0);
    if (conn == nullptr) state.SkipWithError("logon failed: is the test driver beside ZMUTL01?");
    return conn != nullptr;
  }

  // The driver's calls so far whose journal line starts with prefix.
  size_t driverCalls(const char* prefix) const {
    std::ifstream in(folder_ / "ZBTST.log");
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  CmgContext* ctx = nullptr;
  CmgConnection* conn = nullptr;
};

}  // namespace zbbench
