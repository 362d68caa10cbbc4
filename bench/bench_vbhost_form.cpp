// Forms per second read from their text form: a form of 200 controls of the host tests' small
// control library (half of them edit-based with host-kept, checked and self-saved properties),
// parsed, checked and built with every control's messages, then unloaded outside the timing.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/tests/vbhost_test_library.h"
#include "bench/form_bench_support.h"
#include "platform/vbhost/host.h"

namespace {

constexpr int kControls = 200;

std::string formText() {
  std::string text = "Begin Form Big\n   Caption = \"Big\"\n   Width = 12000\n   Height = 9000\n";
  for (int i = 0; i < kControls; ++i) {
    int x = (i % 10) * 1100, y = (i / 10) * 420;
    if (i % 2 == 0) {
      text += "   Begin TstBox Box" + std::to_string(i) + "\n      Left = " + std::to_string(x) + "\n      Top = " +
              std::to_string(y) + "\n      Width = 1000\n      Height = 360\n      Text = \"row " + std::to_string(i) +
              "\"\n      pLabel = \"label\"\n      pCount = " + std::to_string(i) + "\n      pMode = 1\n      pOwn = #03616263\n   End\n";
    } else {
      text += "   Begin TstPlain Plain\n      Index = " + std::to_string(i) + "\n      Left = " + std::to_string(x) +
              "\n      Top = " + std::to_string(y) + "\n      pNote = \"note\"\n   End\n";
    }
  }
  return text + "End\n";
}

void BM_LoadFormOf200Controls(benchmark::State& state) {
  vbhost::Host host(0x0200, false);
  if (!vbtest::registerModels()) {
    state.SkipWithError("models not registered");
    return;
  }
  formbench::timeFormLoads(state, host, formText(), kControls, [] { vbtest::library().log.clear(); });
}
BENCHMARK(BM_LoadFormOf200Controls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
