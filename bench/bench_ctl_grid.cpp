// The ZGrid control on big tables: its first paint (the query run, the first page fetched and
// painted), Page Down (the next page fetched and painted) and a thumb jump to the middle of the
// result (the page there fetched and painted). Each runs on a table of 10,000 and one of 1,000,000
// records, so that a time growing with the record number shows.
//
// The million-record table is ZB_BENCH_PEOPLE when set (the people.dbf of
// ../shared/fixtures/peers/bench_1m.sh); otherwise the setup writes one (ID N9, NAME C20, ...) as
// it writes the small one. The grid shows "ID, NAME".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/profile.h"
#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "platform/vbhost/host.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/grid/grid.h"
#include "zblink/include/zblink.h"

namespace {

std::filesystem::path workFolder() {
  static const std::filesystem::path folder = [] {
    const auto f = std::filesystem::temp_directory_path() / "zbbench_grid";
    std::filesystem::create_directories(f / "win");
    setenv("ZB_WINDIR", (f / "win").c_str(), 1);
    return f;
  }();
  return folder;
}

// The table's path for a record count: the given people.dbf for a million when there is one, else
// a table written once into the work folder.
std::filesystem::path tableFor(int64_t records) {
  if (const char* given = std::getenv("ZB_BENCH_PEOPLE"); given != nullptr && records == 1000000) return given;
  const auto path = workFolder() / ("GRID" + std::to_string(records / 1000) + "K.DBF");
  if (!std::filesystem::exists(path)) {
    dbftest::TestTable t{{{"ID", 'N', 9}, {"NAME", 'C', 20}}, {}};
    t.rows.reserve(static_cast<size_t>(records));
    for (int64_t i = 1; i <= records; ++i) t.rows.push_back({std::to_string(i), "NAME" + std::to_string(i * 7919 % 100003)});
    dbftest::writeDbf(path, t);
  }
  return path;
}

// One host for the benchmark's task, and a form with a logged-on grid per table.
class GridBench {
 public:
  static GridBench& instance() {
    static GridBench bench;
    return bench;
  }
  // The grid on the table of that many records (its query run), or 0.
  HCTL grid(int64_t records, win::HWND* window) {
    auto it = grids_.find(records);
    if (it == grids_.end()) it = grids_.emplace(records, open(tableFor(records))).first;
    *window = host_->services()->s11_getControlHwnd(it->second);
    return it->second;
  }

 private:
  GridBench() {
    workFolder();
    win::WritePrivateProfileString("ZBMCONNECT", "dBASEFile", "ZBDBF", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "CharSet", "ANSI", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "Extension", "DBF", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "Locking", "NONE", "ZBX.INI");
    host_ = std::make_unique<vbhost::Host>(0x0200, false);
    VBINITCC(0x0200, 1);
    ZBSETDLLPREFIX("ZB");
  }

  HCTL open(const std::filesystem::path& table) {
    dos::SetDriveRoot('Y', table.parent_path().c_str());
    dos::SetCurrentDrive('Y' - 'A');
    dos::ChangeDirectory("Y:\\");
    const std::string name = table.stem().string();
    std::string error;
    vbhost::FormRec* form = host_->loadForm(
        "Begin Form F" + name + "\n   Width = 9000\n   Height = 7000\n"
        "   Begin Connect Connect1\n      Left = 7500\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n   End\n"
        "   Begin ZGrid Grid1\n      Width = 6000\n      Height = 6000\n      pConnectName = \"Connect1\"\n"
        "      pQueryExpr = \"ID, NAME\"\n      pTables = \"" + name + "\"\n      pColWidth = \"900,900\"\n   End\nEnd\n",
        &error);
    if (form == nullptr || FLOGON(host_->control(form, "Connect1")) != 0) return 0;
    const HCTL grid = host_->control(form, "Grid1");
    return vbcGridRunQuery(grid, host_->services()->s11_getControlHwnd(grid)) == 0 ? grid : 0;
  }

  std::unique_ptr<vbhost::Host> host_;
  std::map<int64_t, HCTL> grids_;
};

void vscroll(win::HWND window, win::UINT code, int thumb = 0) {
  win::SendMessage(window, win::WM_VSCROLL, win::MAKE_WM_SCROLL_WPARAM(code, thumb), 0);
}

void BM_GridFirstPaint(benchmark::State& state) {
  win::HWND window = nullptr;
  const HCTL grid = GridBench::instance().grid(state.range(0), &window);
  if (grid == 0) return state.SkipWithError("the grid's query did not run");
  for (auto _ : state) {
    if (vbcGridRunQuery(grid, window) != 0) return state.SkipWithError("the grid's query failed");
    win::UpdateWindow(window);
  }
}

void BM_GridPageDown(benchmark::State& state) {
  win::HWND window = nullptr;
  const HCTL grid = GridBench::instance().grid(state.range(0), &window);
  if (grid == 0) return state.SkipWithError("the grid's query did not run");
  vscroll(window, win::SB_TOP);
  win::UpdateWindow(window);
  for (auto _ : state) {
    vscroll(window, win::SB_PAGEDOWN);
    win::UpdateWindow(window);
    if (vbcGridDataOf(grid).atEnd()) {
      state.PauseTiming();
      vscroll(window, win::SB_TOP);
      state.ResumeTiming();
    }
  }
}

void BM_GridThumbToMiddle(benchmark::State& state) {
  win::HWND window = nullptr;
  const HCTL grid = GridBench::instance().grid(state.range(0), &window);
  if (grid == 0) return state.SkipWithError("the grid's query did not run");
  vscroll(window, win::SB_BOTTOM);  // the count known, the bar spans the result
  int lo = 0, hi = 0;
  win::GetScrollRange(window, win::SB_VERT, &lo, &hi);
  for (auto _ : state) {
    state.PauseTiming();
    vscroll(window, win::SB_TOP);
    win::UpdateWindow(window);
    state.ResumeTiming();
    vscroll(window, win::SB_THUMBPOSITION, hi / 2);
    win::UpdateWindow(window);
  }
  state.counters["top"] = static_cast<double>(vbcGridDataOf(grid).recNumber());
}

BENCHMARK(BM_GridFirstPaint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPageDown)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridThumbToMiddle)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
