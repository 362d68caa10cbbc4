// The query builder's tables dialog opened on a folder of 2,000 dBASE tables: the dialog made,
// its drives, folders and files listed (sorted as they are inserted) and the selected tables
// shown, then closed with Cancel. The builder runs once, dialog-only, and the dialog is opened
// again and again from one of its commands.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/task.h"
#include "platform/user/user.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zbqry01/builder/bld_tables.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/include/zbqry01.h"

namespace {

constexpr int kBenchTables = 2000;

benchmark::State* gBenchState = nullptr;

// The windows the run left (the task's own), destroyed before the program's statics go.
void benchDestroyWindows() {
  std::vector<win::HWND> windows;
  win::EnumTaskWindows(win::GetCurrentTask(), [](win::HWND w, win::LPARAM list) {
    reinterpret_cast<std::vector<win::HWND>*>(list)->push_back(w);
    return win::BOOL{1};
  }, reinterpret_cast<win::LPARAM>(&windows));
  for (win::HWND w : windows)
    if (win::IsWindow(w)) win::DestroyWindow(w);
  win::MSG m;
  while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
  }
}

int benchOpenTables(QueryBuilder& builder, uint16_t) {
  for (auto _ : *gBenchState) {
    win::PushModalStep(win::StepEnd(0));
    benchmark::DoNotOptimize(bldTablesDialog(builder, kCmdTables));
  }
  return 1;
}

void BM_OpenTablesDialog(benchmark::State& state) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zbq_bench_" + std::to_string(::getpid()));
  const std::filesystem::path windir = root / "win";
  const std::filesystem::path data = root / "data";
  std::filesystem::create_directories(windir);
  std::filesystem::create_directories(data);
  ::setenv("ZB_WINDIR", windir.c_str(), 1);
  std::ofstream(windir / "ZBX.INI") << "[SQLCONNECT]\ndBASEFile=ZBDBF\n[ZBDBF]\nCharSet=ANSI\nExtension=DBF\n";
  const dbftest::TestTable table{{{"ID", 'N', 4}, {"NAME", 'C', 10}}, {{"   1", "A"}}};
  for (int i = 0; i < kBenchTables; ++i) dbftest::writeDbf(data / ("T" + std::to_string(10000 + i) + ".DBF"), table);
  {
    dbftest::InFolder inData(data.c_str());
    MemPool pool = MEMINIT(0);
    CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
    CmgConnection* conn = CMGLOGON(ctx, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    if (conn == nullptr) {
      state.SkipWithError("no dBASE connection");
    } else {
      gBenchState = &state;
      win::SetScriptFailureHandler([](const std::string&) {});
      bldSetCommandDialog(kCmdWhere, &benchOpenTables);
      uint16_t options = 0;
      char* sql = nullptr;
      ZBSQLBLD(conn, pool, nullptr, "SELECT ID FROM T10000", nullptr, &sql, nullptr, 0x2, &options, 5);
      CMGLOGOFF(conn);
    }
    benchDestroyWindows();
    CMGTERM(ctx);
    MEMTERM(pool);
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_OpenTablesDialog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
