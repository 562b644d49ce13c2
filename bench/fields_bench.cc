// fixed(x, 6, 2), the field of every temperature, speed and distance in the
// files, against the C library's "%6.2f" on the same values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "text/fields.h"

namespace {

// Values the files carry: temperatures, speeds, distances, steps of either
// sign, spread over the whole six-character range.
const std::vector<float>& sample_values() {
  static const std::vector<float> values = [] {
    std::vector<float> v;
    for (int i = 0; i < 1024; ++i) v.push_back(static_cast<float>(i) * 0.9871f - 90.0f);
    return v;
  }();
  return values;
}

void BM_fixed(benchmark::State& state) {
  const std::vector<float>& values = sample_values();
  for (auto _ : state) {
    for (float x : values) {
      std::string field = vtcollect::fixed(x, 6, 2);
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_fixed);

// The same work as fixed(): the characters end up in a std::string.
void BM_snprintf(benchmark::State& state) {
  const std::vector<float>& values = sample_values();
  for (auto _ : state) {
    for (float x : values) {
      char buf[32];
      const int n = std::snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(x));
      std::string field(buf, static_cast<std::size_t>(n));
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_snprintf);

// snprintf alone, into a stack buffer: the C library at its cheapest.
void BM_snprintf_to_buffer(benchmark::State& state) {
  const std::vector<float>& values = sample_values();
  for (auto _ : state) {
    for (float x : values) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(x));
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_snprintf_to_buffer);

}  // namespace
