// Conversions per second on the common paths of value conversion: text read into a packed
// decimal and date text read into a Julian day number through a format mask, and the fixed-size
// conversions behind them (date-time text to day number, day number with fraction to date-time
// text, double to packed decimal). Inputs are generated in the setup from a fixed seed.
// Number to text through a mask is measured in bench_msk_format.cpp.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr int kInputs = 4096;

// A number mask "#,##0.00" for a packed decimal of precision 15 and scale 2.
BcvMask amountMask() {
  BcvMask m{};
  BCVMSKCP(&m, "#,##0.00", kValueDecimal, 15u | (2u << 16), 0, 0, 0);
  return m;
}

// The date mask "MM/DD/YYYY" read into a 32-bit day number.
BcvMask dateMask() {
  BcvMask m{};
  BCVMSKCP(&m, "MM/DD/YYYY", kValueLong, 0, 0, 0, 0);
  return m;
}

std::vector<std::string> amounts() {
  std::mt19937_64 rng(1103);
  std::vector<std::string> v;
  for (int i = 0; i < kInputs; ++i) {
    char b[40];
    const long long cents = static_cast<long long>(rng() % 10000000000ULL) - 5000000000LL;
    std::snprintf(b, sizeof b, "%lld.%02lld", cents / 100, (cents < 0 ? -cents : cents) % 100);
    v.push_back(b);
  }
  return v;
}

std::vector<std::string> dates(bool dateTimeText) {
  std::mt19937 rng(1110);
  std::vector<std::string> v;
  for (int i = 0; i < kInputs; ++i) {
    char b[40];
    const int y = 1900 + static_cast<int>(rng() % 200), m = 1 + static_cast<int>(rng() % 12), d = 1 + static_cast<int>(rng() % 28);
    if (dateTimeText) {
      std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.000000", y, m, d, static_cast<int>(rng() % 24),
                    static_cast<int>(rng() % 60), static_cast<int>(rng() % 60));
    } else {
      std::snprintf(b, sizeof b, "%02d/%02d/%04d", m, d, y);
    }
    v.push_back(b);
  }
  return v;
}

void TextToPackedDecimal(benchmark::State& state) {
  BCVINIT();
  const BcvMask mask = amountMask();
  const std::vector<std::string> in = amounts();
  uint8_t out[16];
  int32_t length = 0;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = in[i++ % in.size()];
    const int16_t rc = BCVCHRTO(out, &length, s.c_str(), static_cast<int32_t>(s.size()), &mask);
    if (rc != 0) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TextToPackedDecimal);

void DateTextToJulianDay(benchmark::State& state) {
  BCVINIT();
  const BcvMask mask = dateMask();
  const std::vector<std::string> in = dates(false);
  int32_t day = 0, length = 0;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = in[i++ % in.size()];
    const int16_t rc = BCVCHRTO(&day, &length, s.c_str(), static_cast<int32_t>(s.size()), &mask);
    if (rc != 0) state.SkipWithError("reading failed");
    benchmark::DoNotOptimize(day);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DateTextToJulianDay);

void DateTimeTextToDayNumber(benchmark::State& state) {
  const std::vector<std::string> in = dates(true);
  double v = 0;
  size_t i = 0;
  for (auto _ : state) {
    BCVTOF64(&v, in[i++ % in.size()].c_str(), 26, kValueDateTime, bcvMakePrecision(25, 0));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DateTimeTextToDayNumber);

void DayNumberToDateTimeText(benchmark::State& state) {
  std::mt19937 rng(12);
  std::vector<double> in;
  for (int i = 0; i < kInputs; ++i) in.push_back(2415021.0 + (rng() % 73000) + (rng() % 86400) / 86400.0);
  char out[27];
  size_t i = 0;
  for (auto _ : state) {
    BCVTODAT(out, &in[i++ % in.size()], 8, kValueDouble, 0);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DayNumberToDateTimeText);

void DoubleToPackedDecimal(benchmark::State& state) {
  std::mt19937_64 rng(3);
  std::vector<double> in;
  for (int i = 0; i < kInputs; ++i) in.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000000000) - 1000000000) / 100.0);
  uint8_t out[16];
  size_t i = 0;
  for (auto _ : state) {
    BCVTODEC(out, bcvMakePrecision(15, 2), &in[i++ % in.size()], 8, kValueDouble, 0);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DoubleToPackedDecimal);

}  // namespace

BENCHMARK_MAIN();
