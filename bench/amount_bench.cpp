// Amounts in capital words per call, next to two cheaper formattings of the
// same amount measured in the same run: FormatAmount (the module's own
// normalisation) and snprintf with two decimals (the C library's baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/utility_amount.h"

namespace {

const std::string kAmount = "123456789012.34";

void BM_AmountInWords(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Utility::AmountInWords(kAmount, "10"));
}
BENCHMARK(BM_AmountInWords);

void BM_FormatAmount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Utility::FormatAmount(kAmount));
}
BENCHMARK(BM_FormatAmount);

void BM_SnprintfAmount(benchmark::State& state) {
  volatile double amount = 123456789012.34;
  for (auto _ : state) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    benchmark::DoNotOptimize(std::string(buffer));
  }
}
BENCHMARK(BM_SnprintfAmount);

}  // namespace
