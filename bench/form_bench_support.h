// Timing the load of a form from its text form: each pass builds the form, then unloads it (and
// runs `afterUnload`) outside the timing.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "platform/vbhost/host.h"

namespace formbench {

inline void timeFormLoads(benchmark::State& state, vbhost::Host& host, const std::string& text, int controls,
                          const std::function<void()>& afterUnload = {}) {
  std::string error;
  for (auto _ : state) {
    vbhost::FormRec* form = host.loadForm(text, &error);
    if (!form) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    host.unloadForm(form);
    if (afterUnload) afterUnload();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * controls);
}

}  // namespace formbench
