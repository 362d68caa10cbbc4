// Conversions per second through format masks: numbers of the common types to text (BCVTOCHR with
// a compiled "#,##0.00", the national currency form and the general form), date-times to text,
// and the compiling of a mask. Inputs are generated in the setup from a fixed seed.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr int kInputs = 4096;

BcvMask compiled(const char* text, uint16_t type, uint32_t precision) {
  BcvMask mask{};
  BCVMSKCP(&mask, text, type, precision, 0, 0, 0);
  return mask;
}

std::vector<double> doubles() {
  std::mt19937_64 random(20240615);
  std::uniform_real_distribution<double> amount(-1e7, 1e7);
  std::vector<double> values(kInputs);
  for (double& v : values) v = amount(random);
  return values;
}

// Formats every input in turn through the mask; one item per value.
template <class Value>
void formatAll(benchmark::State& state, const BcvMask& mask, const std::vector<Value>& values, int32_t length) {
  char out[256];
  int32_t n = 0;
  size_t i = 0;
  for (auto _ : state) {
    const int16_t r = BCVTOCHR(out, &n, &values[i], length, &mask);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out);
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DoubleThroughAmountMask(benchmark::State& state) {
  formatAll(state, compiled("#,##0.00;(#,##0.00)", kValueDouble, 0), doubles(), 8);
}
BENCHMARK(BM_DoubleThroughAmountMask);

void BM_DoubleThroughCurrencyForm(benchmark::State& state) {
  formatAll(state, compiled("GC", kValueDouble, 0), doubles(), 8);
}
BENCHMARK(BM_DoubleThroughCurrencyForm);

void BM_DoubleThroughGeneralForm(benchmark::State& state) {
  formatAll(state, compiled("G", kValueDouble, 0), doubles(), 8);
}
BENCHMARK(BM_DoubleThroughGeneralForm);

void BM_LongThroughAmountMask(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<int32_t> values(kInputs);
  for (int32_t& v : values) v = static_cast<int32_t>(random());
  formatAll(state, compiled("#,##0", kValueLong, 0), values, 4);
}
BENCHMARK(BM_LongThroughAmountMask);

// Packed decimals of precision 15 and scale 2, stored in 8-byte slots.
void BM_PackedThroughAmountMask(benchmark::State& state) {
  const uint32_t precision = bcvMakePrecision(15, 2);
  std::vector<std::array<uint8_t, 8>> values(kInputs);
  const std::vector<double> source = doubles();
  for (size_t i = 0; i < values.size(); ++i) BCVTODEC(values[i].data(), precision, &source[i], 8, kValueDouble, 0);
  formatAll(state, compiled("#,##0.00", kValueDecimal, precision), values, 8);
}
BENCHMARK(BM_PackedThroughAmountMask);

void BM_DateTimeThroughLongDate(benchmark::State& state) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> day(kJulianDayOfYearOne, 5373484);
  std::vector<std::array<char, 27>> values(kInputs);
  for (auto& v : values) {
    const double when = day(random) + 0.5;
    BCVTODAT(v.data(), &when, 8, kValueDouble, 0);
  }
  formatAll(state, compiled("Dddd, Mmmm d, yyyy hh:ii:ss AM/PM", kValueDateTime, 25), values, 26);
}
BENCHMARK(BM_DateTimeThroughLongDate);

void BM_CompileMask(benchmark::State& state) {
  BcvMask mask;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BCVMSKCP(&mask, "#,##0.00;(#,##0.00);\"zero\"", kValueDouble, 0, 0, 0, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompileMask);

}  // namespace

BENCHMARK_MAIN();
