// Speed of the value-token conversions against the C library and std::from_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "recio/convert.h"

namespace {

// The C library and from_chars know no D exponent letter: they get the same value with E.
struct RealToken {
  const char* ours;
  const char* common;
};
constexpr RealToken kRealTokens[] = {
    {"1.54", "1.54"},
    {"109.47", "109.47"},
    {"-0.529177D+01", "-0.529177E+01"},
    {"1.2345678901234567890123", "1.2345678901234567890123"},
};
constexpr const char* kIntegerTokens[] = {"6", "94", "-2147483648"};

void realArgs(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(std::size(kRealTokens)); ++i) b->Arg(i);
}
void integerArgs(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(std::size(kIntegerTokens)); ++i) b->Arg(i);
}

void BM_convertReal(benchmark::State& state) {
  // Copied into a string so that the length is not a compile-time constant.
  const std::string token = kRealTokens[state.range(0)].ours;
  state.SetLabel(token);
  for (auto _ : state) {
    benchmark::DoNotOptimize(recio::convertReal(token));
  }
}
BENCHMARK(BM_convertReal)->Apply(realArgs);

void BM_strtod(benchmark::State& state) {
  const std::string token = kRealTokens[state.range(0)].common;
  state.SetLabel(token);
  for (auto _ : state) {
    char* end = nullptr;
    benchmark::DoNotOptimize(std::strtod(token.c_str(), &end));
    benchmark::DoNotOptimize(end);
  }
}
BENCHMARK(BM_strtod)->Apply(realArgs);

void BM_fromCharsDouble(benchmark::State& state) {
  const std::string token = kRealTokens[state.range(0)].common;
  state.SetLabel(token);
  for (auto _ : state) {
    double value = 0;
    benchmark::DoNotOptimize(std::from_chars(token.data(), token.data() + token.size(), value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_fromCharsDouble)->Apply(realArgs);

void BM_convertInteger(benchmark::State& state) {
  const std::string token = kIntegerTokens[state.range(0)];
  state.SetLabel(token);
  for (auto _ : state) {
    benchmark::DoNotOptimize(recio::convertInteger(token));
  }
}
BENCHMARK(BM_convertInteger)->Apply(integerArgs);

void BM_strtol(benchmark::State& state) {
  const std::string token = kIntegerTokens[state.range(0)];
  state.SetLabel(token);
  for (auto _ : state) {
    char* end = nullptr;
    benchmark::DoNotOptimize(std::strtol(token.c_str(), &end, 10));
    benchmark::DoNotOptimize(end);
  }
}
BENCHMARK(BM_strtol)->Apply(integerArgs);

void BM_fromCharsInt(benchmark::State& state) {
  const std::string token = kIntegerTokens[state.range(0)];
  state.SetLabel(token);
  for (auto _ : state) {
    std::int32_t value = 0;
    benchmark::DoNotOptimize(std::from_chars(token.data(), token.data() + token.size(), value));
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_fromCharsInt)->Apply(integerArgs);

}  // namespace

BENCHMARK_MAIN();
