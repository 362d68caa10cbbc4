// Forms per second read from their text form by the data-bound controls: a form of 200 controls of
// the library's own models (one Connect control, Query controls naming it, and DB_Text controls
// naming the queries, half of them members of a control array), each created, registered and
// given its saved properties, then unloaded outside the timing. The library is started for the
// benchmark's task as a host in run mode starts it; no control logs on.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/form_bench_support.h"
#include "platform/vbhost/host.h"
#include "zblink/controls/ctl_library.h"  // VBINITCC, VBTERMCC
#include "zblink/include/zblink.h"

namespace {

constexpr int kFormControls = 200;
constexpr int kQueryEvery = 5;

std::string place(int i) {
  return "      Left = " + std::to_string((i % 10) * 1100) + "\n      Top = " + std::to_string((i / 10) * 420) +
         "\n      Width = 1000\n      Height = 360\n";
}

std::string formText() {
  std::string text = "Begin Form Big\n   Caption = \"Big\"\n   Width = 12000\n   Height = 9000\n";
  text += "   Begin Connect Connect1\n" + place(0) + "      pSource = \"dBASEFile\"\n      pAutoLogon = False\n   End\n";
  for (int i = 1; i < kFormControls; ++i) {
    const std::string n = std::to_string(i);
    if (i % kQueryEvery == 1) {
      text += "   Begin Query Query" + n + "\n" + place(i) + "      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n" +
              "      pWhere = \"ID > " + n + "\"\n   End\n";
    } else {
      const std::string query = "Query" + std::to_string(i - (i - 1) % kQueryEvery);
      text += i % 2 == 0 ? "   Begin DB_Text Text" + n + "\n" : "   Begin DB_Text Field\n      Index = " + n + "\n";
      text += place(i) + "      pQueryName = \"" + query + "\"\n      pQueryExpr = \"NAME\"\n   End\n";
    }
  }
  return text + "End\n";
}

void BM_LoadDataFormOf200Controls(benchmark::State& state) {
  vbhost::Host host(0x0200, false);
  if (VBINITCC(0x0200, 1) == 0) {
    state.SkipWithError("the control library did not start");
    return;
  }
  formbench::timeFormLoads(state, host, formText(), kFormControls);
  VBTERMCC();
}
BENCHMARK(BM_LoadDataFormOf200Controls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
