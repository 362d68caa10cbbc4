// The ZGrid control on big tables: its first paint (the query run, the first page fetched and
// painted), Page Down (the next page fetched and painted) and a thumb jump to the middle of the
// result (the page there fetched and painted). Each runs on a table of 10,000 and one of 1,000,000
// records, so that a time growing with the record number shows.
//
// The million-record table is ZB_BENCH_PEOPLE when set (the people.dbf of
// ../shared/fixtures/peers/bench_1m.sh); otherwise the setup writes one (ID N9, NAME C20, ...) as
// it writes the small one. The grid shows "ID, NAME".
//
// With ZB_BENCH_PEOPLE set, a picture run goes first: a form with a grid on that table is saved as
// build/screenshots/grid_people_{top,page_down,middle,bottom}.png, each with its rows checked
// against the table; a mismatch ends the program with a non-zero status.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bench/dbf_raw_records.h"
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

  // A form with a Connect control logged on to the table's folder and a ZGrid Grid1 on the table
  // (gridBlock: its Begin line and properties, without pConnectName, pTables and End) whose query
  // has run; null when any of that fails.
  vbhost::FormRec* loadForm(const std::filesystem::path& table, const std::string& gridBlock) {
    dos::SetDriveRoot('Y', table.parent_path().c_str());
    dos::SetCurrentDrive('Y' - 'A');
    dos::ChangeDirectory("Y:\\");
    const std::string name = table.stem().string();
    std::string error;
    vbhost::FormRec* form = host_->loadForm(
        "Begin Form F" + name + "\n   Caption = \"" + name + "\"\n   Width = 9600\n   Height = 7200\n"
        "   Begin Connect Connect1\n      Left = 7800\n      Top = 5700\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n   End\n" +
        gridBlock + "      pConnectName = \"Connect1\"\n      pTables = \"" + name + "\"\n   End\nEnd\n",
        &error);
    if (form == nullptr || FLOGON(host_->control(form, "Connect1")) != 0) return nullptr;
    const HCTL grid = host_->control(form, "Grid1");
    return vbcGridRunQuery(grid, host_->services()->s11_getControlHwnd(grid)) == 0 ? form : nullptr;
  }
  vbhost::Host& host() { return *host_; }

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
    vbhost::FormRec* form = loadForm(table, "   Begin ZGrid Grid1\n      Width = 6000\n      Height = 6000\n"
                                            "      pQueryExpr = \"ID, NAME\"\n      pColWidth = \"900,900\"\n");
    return form != nullptr ? host_->control(form, "Grid1") : 0;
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

// The picture run: a form with a grid on the given table goes through the moves a person makes
// (the top, Page Down, a thumb drag to the middle and one to the bottom); after each the form is
// saved as a picture and every row the grid shows is checked against the table read by offset.

// The fields the grid shows, and whether their cells drop the blanks before the value (numbers)
// or keep them to the field's width (characters).
struct ShownField {
  const char* name;
  bool trimmed;
};
constexpr ShownField kShownFields[] = {{"ID", true}, {"NAME", false}, {"CITY", false}, {"AMOUNT", true}};

std::string cellText(VbcGridData d, int row, int col) {
  const GridRow r = d.row(row);
  return r != nullptr && r[col] != nullptr ? r[col] : "";
}

// The first row of the grid that differs from the table, or "" when all agree. Data row r shows
// result record top + r - 1, which for a SELECT without conditions on a table without deleted
// records is record top + r - 1 of the file; rows past its end are empty.
std::string firstMismatch(VbcGridData d, dbfraw::RawTable& table, int* checked) {
  for (int r = 1; r < d.rowCount(); ++r) {
    const int32_t recno = d.recNumber() + r - 1;
    const std::string where = "row " + std::to_string(r) + " (record " + std::to_string(recno) + "): ";
    if (recno > table.records()) {
      if (d.row(r) != nullptr) return where + "shown past the end of the table";
      continue;
    }
    if (d.row(r) == nullptr) return where + "empty";
    if (cellText(d, r, 0) != std::to_string(recno)) return where + "record number shown as " + cellText(d, r, 0);
    for (size_t c = 0; c < std::size(kShownFields); ++c) {
      const ShownField& f = kShownFields[c];
      std::optional<std::string> want = table.field(recno, f.name);
      if (!want) return where + "not a live record of the table";
      if (f.trimmed) want->erase(0, want->find_first_not_of(' '));
      const std::string shown = cellText(d, r, static_cast<int>(c) + 1);
      if (shown != *want) return where + f.name + " shows '" + shown + "', the table holds '" + *want + "'";
    }
    ++*checked;
  }
  return "";
}

void thumbDrag(win::HWND window, int to) {
  const int from = win::GetScrollPos(window, win::SB_VERT);
  vscroll(window, win::SB_THUMBTRACK, (from + to) / 2);
  vscroll(window, win::SB_THUMBTRACK, to);
  vscroll(window, win::SB_THUMBPOSITION, to);
  vscroll(window, win::SB_ENDSCROLL);
}

int vertMax(win::HWND window) {
  int lo = 0, hi = 0;
  win::GetScrollRange(window, win::SB_VERT, &lo, &hi);
  return hi;
}

// A move, and the top record it must show on a table of `records` records in a grid of `rows`
// rows (the header row included): exactly, or within 1% of the table for a thumb position (the bar
// has fewer positions than the table records). countFirst: pRecCount is read before the move, so
// that the bar spans the whole result.
struct Move {
  const char* picture;
  bool countFirst;
  void (*act)(win::HWND window);
  int32_t (*top)(int32_t records, int rows);
  bool roughly;
};
const Move kMoves[] = {
    {"grid_people_top", false, [](win::HWND w) { vscroll(w, win::SB_TOP); }, [](int32_t, int) { return 1; }, false},
    {"grid_people_page_down", false, [](win::HWND w) { vscroll(w, win::SB_PAGEDOWN); },
     [](int32_t, int rows) { return rows - 1; }, false},
    {"grid_people_middle", true, [](win::HWND w) { thumbDrag(w, vertMax(w) / 2); }, [](int32_t n, int) { return n / 2; }, true},
    {"grid_people_bottom", false, [](win::HWND w) { thumbDrag(w, vertMax(w)); },
     [](int32_t n, int rows) { return n - (rows - 2); }, false},
};

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs the moves on the table; false (with the reason on stderr) when a picture cannot be saved or
// a grid's rows differ from the table.
bool checkedPictures(const std::filesystem::path& path) {
  dbfraw::RawTable table(path.string());
  if (!table.ok()) {
    std::fprintf(stderr, "%s: not a readable dBASE table\n", path.c_str());
    return false;
  }
  GridBench& bench = GridBench::instance();
  std::string block = "   Begin ZGrid Grid1\n      Left = 150\n      Top = 150\n      Width = 8400\n      Height = 5400\n"
                      "      pColWidth = \"1000,1000,2300,1500,1600\"\n      pQueryExpr = \"";
  for (const ShownField& f : kShownFields) block += std::string(&f == kShownFields ? "" : ", ") + f.name;
  vbhost::FormRec* form = bench.loadForm(path, block + "\"\n");
  if (form == nullptr) {
    std::fprintf(stderr, "%s: the grid's form did not load or its query did not run\n", path.c_str());
    return false;
  }
  const HCTL grid = bench.host().control(form, "Grid1");
  const win::HWND window = bench.host().services()->s11_getControlHwnd(grid);
  std::filesystem::create_directories(ZB_SCREENSHOT_DIR);
  bool ok = true;
  for (const Move& m : kMoves) {
    if (m.countFirst) {
      const auto start = std::chrono::steady_clock::now();
      const std::string count = bench.host().property(grid, "pRecCount");
      std::printf("pRecCount %s (%.1f ms)\n", count.c_str(), millisSince(start));
    }
    const auto start = std::chrono::steady_clock::now();
    m.act(window);
    win::UpdateWindow(window);
    const double ms = millisSince(start);
    const std::string picture = std::string(ZB_SCREENSHOT_DIR) + "/" + m.picture + ".png";
    const VbcGridData d = vbcGridDataOf(grid);
    int checked = 0;
    std::string fault = bench.host().savePng(form, picture.c_str()) ? firstMismatch(d, table, &checked) : "not saved";
    const int32_t want = m.top(table.records(), d.rowCount());
    if (fault.empty() && std::abs(d.recNumber() - want) > (m.roughly ? table.records() / 100 : 0))
      fault = "top record " + std::to_string(d.recNumber()) + ", expected " + std::to_string(want);
    if (fault.empty()) {
      std::printf("%s.png: records %d..%d, %d rows checked (%.2f ms)\n", m.picture, d.recNumber(),
                  d.recNumber() + checked - 1, checked, ms);
    } else {
      std::fprintf(stderr, "%s.png: MISMATCH %s\n", m.picture, fault.c_str());
      ok = false;
    }
  }
  // Ended and logged off first: a form unloaded while logged on warns in a message box.
  if (FENDQUERY(grid) != 0 || FLOGOFF(bench.host().control(form, "Connect1")) != 0) {
    std::fprintf(stderr, "the grid's query did not end or its connection did not log off\n");
    ok = false;
  }
  bench.host().unloadForm(form);
  return ok;
}

}  // namespace

// With ZB_BENCH_PEOPLE set the picture run goes first, and a mismatch fails the program.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (const char* people = std::getenv("ZB_BENCH_PEOPLE"); people != nullptr && !checkedPictures(people)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
