// Forms per second read from their text form: a form of 200 controls of the host tests' small
// control library (half of them edit-based with host-kept, checked and self-saved properties),
// parsed, checked and built with every control's messages, then unloaded outside the timing. And
// forms of 5,000 to 40,000 such controls loaded, and unloaded, once each: both grow linearly with
// the controls (the time per control stays flat).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/tests/vbhost_test_library.h"
#include "bench/form_bench_support.h"
#include "platform/vbhost/host.h"

namespace {

constexpr int kControls = 200;

std::string formText(int controls = kControls) {
  std::string text = "Begin Form Big\n   Caption = \"Big\"\n   Width = 12000\n   Height = 9000\n";
  for (int i = 0; i < controls; ++i) {
    int x = (i % 10) * 1100, y = (i / 10) * 420;
    if (i % 2 == 0) {
      text += "   Begin TstBox Box" + std::to_string(i) + "\n      Left = " + std::to_string(x) + "\n      Top = " +
              std::to_string(y) + "\n      Width = 1000\n      Height = 360\n      Text = \"row " + std::to_string(i) +
              "\"\n      pLabel = \"label\"\n      pCount = " + std::to_string(i) + "\n      pMode = 1\n      pOwn = #03616263\n   End\n";
    } else {
      text += "   Begin TstPlain Plain\n      Index = " + std::to_string(i / 2) + "\n      Left = " + std::to_string(x) +
              "\n      Top = " + std::to_string(y) + "\n      pNote = \"note\"\n   End\n";
    }
  }
  return text + "End\n";
}

// The test library's models registered with the task's host; false, the benchmark skipped, when not.
bool modelsRegistered(benchmark::State& state) {
  if (vbtest::registerModels()) return true;
  state.SkipWithError("models not registered");
  return false;
}

void BM_LoadFormOf200Controls(benchmark::State& state) {
  vbhost::Host host(0x0200, false);
  if (!modelsRegistered(state)) return;
  formbench::timeFormLoads(state, host, formText(), kControls, [] { vbtest::library().log.clear(); });
}
BENCHMARK(BM_LoadFormOf200Controls)->Unit(benchmark::kMillisecond);

// One load of a form of range(0) controls; its unload outside the timing.
void BM_LoadLargeForm(benchmark::State& state) {
  vbhost::Host host(0x0200, false);
  if (!modelsRegistered(state)) return;
  const int controls = static_cast<int>(state.range(0));
  formbench::timeFormLoads(state, host, formText(controls), controls, [] { vbtest::library().log.clear(); });
}
BENCHMARK(BM_LoadLargeForm)->Arg(5000)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One unload of a form of range(0) controls; its load outside the timing.
void BM_UnloadLargeForm(benchmark::State& state) {
  vbhost::Host host(0x0200, false);
  if (!modelsRegistered(state)) return;
  const int controls = static_cast<int>(state.range(0));
  const std::string text = formText(controls);
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    vbhost::FormRec* form = host.loadForm(text, &error);
    vbtest::library().log.clear();
    state.ResumeTiming();
    if (!form) {
      state.SkipWithError(error.c_str());
      break;
    }
    host.unloadForm(form);
  }
  state.SetItemsProcessed(state.iterations() * controls);
}
BENCHMARK(BM_UnloadLargeForm)->Arg(5000)->Arg(20000)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
