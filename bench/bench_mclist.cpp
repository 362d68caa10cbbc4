// The builder's list control with many rows: filling a shown list row by row (each add measured
// and repainted as the owner's calls ask), and scrolling it a page at a time with each page
// painted. The scroll is measured from the top, the middle and the end of the list, so a cost that
// grew with the row number would show.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbqry01/classes/mcl_list.h"

namespace {

const int kBenchMarker = 0;

// A builder run on its own pool with an owner window, for the whole benchmark program.
struct ListHost {
  ListHost() {
    pool = MEMINIT(0);
    bldEnterRun(pool);
    instance = win::ModuleOfAddress(&kBenchMarker);
    owner = win::CreateWindow(win::kStaticClass, "", win::WS_OVERLAPPED | win::WS_VISIBLE, 0, 0, 400, 400, nullptr,
                              nullptr, instance, nullptr);
    font = static_cast<win::HFONT>(win::GetStockObject(win::ANSI_VAR_FONT));
    for (int i = 0; i < 10000; ++i) texts.push_back("CUSTOMER.ACCOUNT_" + std::to_string(i) + " > 0");
  }
  McList* shownList() const {
    const Rect position{10, 10, 310, 330};
    McList* list = mclCreate(instance, owner, font, &position, MCLS_SORT, 7, 80);
    mclShow(list);
    return list;
  }
  // Dispatches the notifications and paints that are queued.
  static void drain() { win::PumpMessages(); }
  MemPool pool = nullptr;
  win::HINSTANCE instance = nullptr;
  win::HWND owner = nullptr;
  win::HFONT font = 0;
  std::vector<std::string> texts;
};

ListHost& host() {
  static ListHost h;
  return h;
}

void BM_FillShownList(benchmark::State& state) {
  const auto rows = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    McList* list = host().shownList();
    for (size_t i = 0; i < rows; ++i) mclAddSortItem(list, host().texts[i].c_str(), kMclAscending);
    win::UpdateWindow(list->rows);
    state.PauseTiming();
    mclDestroy(list);
    ListHost::drain();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_FillShownList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One page down and its painting, from a start row; back to the start when the end is reached.
void BM_ScrollPage(benchmark::State& state) {
  McList* list = host().shownList();
  for (const std::string& text : host().texts) mclAddSortItem(list, text.c_str(), kMclDescending);
  mclSetCurSel(list, 0);
  const int32_t start = static_cast<int32_t>(state.range(0));
  mclSetTopIndex(list, start);
  win::UpdateWindow(list->rows);
  int pages = 0;
  for (auto _ : state) {
    win::SendMessage(list->rows, win::WM_VSCROLL, win::MAKE_WM_SCROLL_WPARAM(win::SB_PAGEDOWN, 0), 0);
    win::UpdateWindow(list->rows);
    ListHost::drain();
    if (++pages == 8) {
      pages = 0;
      mclSetTopIndex(list, start);
    }
  }
  state.counters["top"] = list->top;
  mclDestroy(list);
}
BENCHMARK(BM_ScrollPage)->Arg(0)->Arg(5000)->Arg(9800)->Unit(benchmark::kMicrosecond);

// Scrolling the whole list to its end a page at a time: the time of one walk, and per page.
void BM_ScrollToEnd(benchmark::State& state) {
  McList* list = host().shownList();
  for (const std::string& text : host().texts) mclAddSortItem(list, text.c_str(), kMclAscending);
  int64_t pages = 0;
  for (auto _ : state) {
    mclSetTopIndex(list, 0);
    while (list->top + list->rowsPerPage < mclGetCount(list)) {
      win::SendMessage(list->rows, win::WM_VSCROLL, win::MAKE_WM_SCROLL_WPARAM(win::SB_PAGEDOWN, 0), 0);
      win::UpdateWindow(list->rows);
      ListHost::drain();
      ++pages;
    }
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kAvgIterations);
  state.counters["per_page_us"] = benchmark::Counter(static_cast<double>(pages),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  mclDestroy(list);
}
BENCHMARK(BM_ScrollToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
