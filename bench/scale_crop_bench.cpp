// Throughput of the crop-and-downscale kernels on the engine's road: NV21
// thumbnails of 160x120 to 640x480 reduced to the working size (k = 1 up
// to 800x450, k = 2 for 640x480) and other factors, and the working I444
// image halved (k = 2). Reported as source megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "registration/image_resample.h"

namespace {

struct Frame {
  std::vector<uint8_t> planes[3];
  QSVL_OFFSCREEN desc{};
};

Frame MakeFrame(uint32_t format, int w, int h) {
  Frame f;
  std::mt19937 rng(1);
  f.desc.u32PixelArrayFormat = format;
  f.desc.i32Width = w;
  f.desc.i32Height = h;
  const int planes = format == QSVL_FORMAT_NV21 ? 2 : 3;
  for (int p = 0; p < planes; ++p) {
    const int rows = (format == QSVL_FORMAT_NV21 && p == 1) ? h / 2 : h;
    f.desc.pi32Pitch[p] = (w + 3) & ~3;
    f.planes[p].resize(size_t(f.desc.pi32Pitch[p]) * rows);
    for (auto& b : f.planes[p]) b = uint8_t(rng());
    f.desc.ppu8Plane[p] = f.planes[p].data();
  }
  return f;
}

void Run(benchmark::State& state, uint32_t format) {
  const int w = int(state.range(0)), h = int(state.range(1)), k = int(state.range(2));
  Frame src = MakeFrame(format, w, h);
  Frame dst = MakeFrame(QSVL_FORMAT_I444, (w / (2 * k)) * 2, (h / (2 * k)) * 2);
  for (auto _ : state) {
    const MERR_CODE rc = ImagePreprocess_ScaleCropImage(&src.desc, &dst.desc, nullptr, k);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  state.counters["MPix/s"] = benchmark::Counter(double(w) * h * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_Nv21ToI444(benchmark::State& state) { Run(state, QSVL_FORMAT_NV21); }
void BM_I444Halve(benchmark::State& state) { Run(state, QSVL_FORMAT_I444); }

void Nv21Sizes(benchmark::internal::Benchmark* b) {
  for (auto wh : {std::pair{160, 120}, {320, 240}, {640, 480}})
    for (int k : {1, 2, 3, 4, 7, 14})
      if (wh.first >= 2 * k) b->Args({wh.first, wh.second, k});
}

}  // namespace

BENCHMARK(BM_Nv21ToI444)->Apply(Nv21Sizes);
BENCHMARK(BM_I444Halve)->Args({320, 240, 2})->Args({160, 120, 2});
BENCHMARK_MAIN();
