// Cost per value of the F10.5 and D20.10 renderers beside the C library and std::to_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "recio/render.h"

namespace {

/// Coordinates and distances as the programs write them: a few angstrom or bohr, either sign.
const std::vector<double>& values() {
  static const std::vector<double> kValues = [] {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> magnitude(-3.0, 3.0);
    std::vector<double> v(4096);
    for (auto& x : v) x = ((random() & 1) ? -1.0 : 1.0) * std::pow(10.0, magnitude(random));
    return v;
  }();
  return kValues;
}

template <typename Render>
void perValue(benchmark::State& state, Render render) {
  const auto& v = values();
  char out[64];
  std::size_t i = 0;
  for (auto _ : state) {
    render(v[i], out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    i = (i + 1) & (v.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void fixedRender(benchmark::State& state) {
  perValue(state, [](double x, char* out) { recio::renderFixed(x, 10, 5, out); });
}
void fixedSnprintf(benchmark::State& state) {
  perValue(state, [](double x, char* out) { std::snprintf(out, 64, "%10.5f", x); });
}
void fixedToChars(benchmark::State& state) {
  perValue(state, [](double x, char* out) {
    std::to_chars(out, out + 64, x, std::chars_format::fixed, 5);
  });
}
void exponentRender(benchmark::State& state) {
  perValue(state, [](double x, char* out) { recio::renderExponent(x, 20, 10, out); });
}
void exponentSnprintf(benchmark::State& state) {
  perValue(state, [](double x, char* out) { std::snprintf(out, 64, "%20.9E", x); });
}
void exponentToChars(benchmark::State& state) {
  perValue(state, [](double x, char* out) {
    std::to_chars(out, out + 64, x, std::chars_format::scientific, 9);
  });
}

}  // namespace

BENCHMARK(fixedRender);
BENCHMARK(fixedSnprintf);
BENCHMARK(fixedToChars);
BENCHMARK(exponentRender);
BENCHMARK(exponentSnprintf);
BENCHMARK(exponentToChars);

BENCHMARK_MAIN();
