// A Query's record window over the 1,000,000-record table of ../shared/fixtures/peers/bench_1m.sh
// (ZB_BENCH_PEOPLE names its people.dbf; without it the benchmarks skip): fDoQuery filling a
// 20-row window of DB_Text controls, fNext through the first 10,000 records, and fRandom to
// record 999,990 and back to 10. A move fetches only the records that enter the window, so its
// cost must not grow with the record number: the per-move times at the start and at the end of
// each run are reported as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/profile.h"
#include "platform/vbhost/host.h"
#include "zblink/controls/ctl_action.h"   // FLOGON, FDOQUERY, FNEXT, FRANDOM, FENDQUERY, FLOGOFF
#include "zblink/controls/ctl_library.h"  // VBINITCC, VBTERMCC
#include "zblink/include/zblink.h"

namespace {

constexpr int kWindowRows = 20;
constexpr int kMoves = 10000;
constexpr int kSample = 100;

std::string formText() {
  std::string text =
      "Begin Form People\n"
      "   Begin Connect Connect1\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n      pErrorOption = 2\n"
      "   End\n"
      "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"PEOPLE\"\n      pErrorOption = 2\n"
      "   End\n";
  for (int i = 0; i < kWindowRows; ++i)
    text += "   Begin DB_Text NAME\n      Index = " + std::to_string(i) +
            "\n      pQueryName = \"Query1\"\n      pQueryExpr = \"NAME\"\n   End\n";
  return text + "End\n";
}

// The table's folder is drive Y:, and the Windows directory holds a "ZBX.INI" whose source
// "dBASEFile" is the driver. False without a table.
bool prepare() {
  static const bool ready = [] {
    const char* given = std::getenv("ZB_BENCH_PEOPLE");
    if (!given) return false;
    const auto work = std::filesystem::temp_directory_path() / "zbbench_ctlquery";
    std::filesystem::create_directories(work / "win");
    setenv("ZB_WINDIR", (work / "win").c_str(), 1);
    win::WritePrivateProfileString("ZBMCONNECT", "dBASEFile", "ZBDBF", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "CharSet", "ANSI", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "Extension", "DBF", "ZBX.INI");
    win::WritePrivateProfileString("ZBDBF", "Locking", "NONE", "ZBX.INI");
    dos::SetDriveRoot('Y', std::filesystem::path(given).parent_path().c_str());
    dos::SetCurrentDrive('Y' - 'A');
    dos::ChangeDirectory("Y:\\");
    return true;
  }();
  return ready;
}

// The form logged on, for one benchmark run.
struct PeopleForm {
  std::unique_ptr<vbhost::Host> host;
  vbhost::FormRec* form = nullptr;
  uint32_t query = 0;
  std::string error;

  PeopleForm() {
    host = std::make_unique<vbhost::Host>(0x0200, false);
    if (VBINITCC(0x0200, 1) == 0) {
      error = "the control library did not start";
      return;
    }
    ZBSETDLLPREFIX("ZB");
    form = host->loadForm(formText(), &error);
    if (!form) return;
    query = host->control(form, "Query1");
    if (FLOGON(host->control(form, "Connect1")) != 0) error = "logon failed";
  }
  ~PeopleForm() {
    if (form) {
      FENDQUERY(query);
      FLOGOFF(host->control(form, "Connect1"));
      host->unloadForm(form);
    }
    VBTERMCC();
  }
};

double microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void BM_DoQueryFirstWindow(benchmark::State& state) {
  if (!prepare()) return state.SkipWithError("ZB_BENCH_PEOPLE is not set");
  PeopleForm f;
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  for (auto _ : state)
    if (FDOQUERY(f.query) != 0) return state.SkipWithError("fDoQuery failed");
}
BENCHMARK(BM_DoQueryFirstWindow)->Unit(benchmark::kMillisecond);

// fNext through the first 10,000 records; the mean move of the first and of the last 100.
void BM_NextThroughTenThousand(benchmark::State& state) {
  if (!prepare()) return state.SkipWithError("ZB_BENCH_PEOPLE is not set");
  PeopleForm f;
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  double first = 0, last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (FDOQUERY(f.query) != 0) return state.SkipWithError("fDoQuery failed");
    state.ResumeTiming();
    for (int i = 0; i < kMoves; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (FNEXT(f.query) != 0) return state.SkipWithError("fNext failed");
      const double us = microseconds(std::chrono::steady_clock::now() - start);
      if (i < kSample) first += us;
      if (i >= kMoves - kSample) last += us;
    }
  }
  const double runs = static_cast<double>(state.iterations()) * kSample;
  state.counters["us_per_move_start"] = first / runs;
  state.counters["us_per_move_end"] = last / runs;
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_NextThroughTenThousand)->Unit(benchmark::kMillisecond);

// fRandom to record 999,990 and back to 10: each jump replaces the whole window.
void BM_RandomFarAndBack(benchmark::State& state) {
  if (!prepare()) return state.SkipWithError("ZB_BENCH_PEOPLE is not set");
  PeopleForm f;
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  if (FDOQUERY(f.query) != 0) return state.SkipWithError("fDoQuery failed");
  double far = 0, back = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (FRANDOM(f.query, 999990) != 0) return state.SkipWithError("fRandom to 999990 failed");
    far += microseconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    if (FRANDOM(f.query, 10) != 0) return state.SkipWithError("fRandom to 10 failed");
    back += microseconds(std::chrono::steady_clock::now() - start);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["us_to_999990"] = far / runs;
  state.counters["us_back_to_10"] = back / runs;
}
BENCHMARK(BM_RandomFarAndBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
