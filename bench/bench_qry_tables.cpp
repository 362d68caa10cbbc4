// The query builder's dialogs on large sources: the tables dialog opened on a folder of 2,000
// dBASE tables (its drives, folders and files listed, sorted as they are inserted, and the
// selected tables shown), and the select-list dialog on a table of 250 columns (its field list
// and expression combo filled, the combo's edit subclassed); each closed with Cancel. The builder
// runs once, dialog-only, and the dialog is opened again and again from one of its commands.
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
#include "zbqry01/builder/bld_select.h"
#include "zbqry01/builder/bld_tables.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/include/zbqry01.h"

namespace {

constexpr int kBenchTables = 2000;
constexpr int kBenchColumns = 250;

benchmark::State* gBenchState = nullptr;

int benchOpenTables(QueryBuilder& builder, uint16_t) {
  for (auto _ : *gBenchState) {
    win::PushModalStep(win::StepEnd(0));
    benchmark::DoNotOptimize(bldTablesDialog(builder, kCmdTables));
  }
  return 1;
}

int benchOpenSelect(QueryBuilder& builder, uint16_t) {
  for (auto _ : *gBenchState) {
    win::PushModalStep(win::StepEnd(0));
    benchmark::DoNotOptimize(bldSelectDialog(builder, kCmdFields));
  }
  return 1;
}

// A dialog-only run on a fresh data folder that fill() writes, its WHERE command replaced by
// open, which times the dialog.
template <class Fill>
void benchBuilderRun(benchmark::State& state, Fill fill, const char* sql, BldCommandDialog open) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("zbq_bench_" + std::to_string(::getpid()));
  const std::filesystem::path windir = root / "win";
  const std::filesystem::path data = root / "data";
  std::filesystem::create_directories(windir);
  std::filesystem::create_directories(data);
  ::setenv("ZB_WINDIR", windir.c_str(), 1);
  std::ofstream(windir / "ZBX.INI") << "[SQLCONNECT]\ndBASEFile=ZBDBF\n[ZBDBF]\nCharSet=ANSI\nExtension=DBF\n";
  fill(data);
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
      const BldCommandDialog before = bldSetCommandDialog(kCmdWhere, open);
      uint16_t options = 0;
      char* out = nullptr;
      ZBSQLBLD(conn, pool, nullptr, sql, nullptr, &out, nullptr, 0x2, &options, 5);
      bldSetCommandDialog(kCmdWhere, before);
      CMGLOGOFF(conn);
    }
    win::DestroyTaskWindows();  // the run's leftovers go before the program's statics
    CMGTERM(ctx);
    MEMTERM(pool);
  }
  std::filesystem::remove_all(root);
}

void BM_OpenTablesDialog(benchmark::State& state) {
  benchBuilderRun(state, [](const std::filesystem::path& data) {
    const dbftest::TestTable table{{{"ID", 'N', 4}, {"NAME", 'C', 10}}, {{"   1", "A"}}};
    for (int i = 0; i < kBenchTables; ++i) dbftest::writeDbf(data / ("T" + std::to_string(10000 + i) + ".DBF"), table);
  }, "SELECT ID FROM T10000", &benchOpenTables);
}
BENCHMARK(BM_OpenTablesDialog)->Unit(benchmark::kMillisecond);

void BM_OpenSelectDialog(benchmark::State& state) {
  benchBuilderRun(state, [](const std::filesystem::path& data) {
    dbftest::TestTable table;
    std::vector<std::string> names;
    std::vector<std::string> row;
    for (int i = 1; i <= kBenchColumns; ++i) names.push_back("F" + std::to_string(1000 + i).substr(1));
    for (const std::string& name : names) {
      table.fields.push_back({name.c_str(), 'C', 4});
      row.push_back("x");
    }
    table.rows.push_back(row);
    dbftest::writeDbf(data / "WIDE.DBF", table);
  }, "SELECT F001 FROM WIDE", &benchOpenSelect);
}
BENCHMARK(BM_OpenSelectDialog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
