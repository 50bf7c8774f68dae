// What the post-process benchmarks at 12 megapixels share: the picture
// size, random planes and the timed loop that counts pixels.
#ifndef OPTASNAP_BENCH_POSTPROCESS_BENCH_UTIL_H
#define OPTASNAP_BENCH_POSTPROCESS_BENCH_UTIL_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace pp_bench {

constexpr int32_t kW = 4000, kH = 3000;

inline std::vector<uint8_t> Random(size_t n, uint32_t seed = 7) {
  std::vector<uint8_t> v(n);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// The loop of every benchmark: f once per iteration, pixels counted.
template <class F>
void Timed(benchmark::State& state, const F& f) {
  for (auto _ : state) {
    f();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

}  // namespace pp_bench

#endif
