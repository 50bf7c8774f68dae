// Speed of the image utilities' bitmap operations at a 640 x 480 size:
// solid and blended colour fills, a 4:2:0 fill, and a quarter turn and a
// downscale of a thumbnail-sized NV21 bitmap through the post-process
// library.
#include <benchmark/benchmark.h>

#include <random>

#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_transform.h"

namespace {

MBITMAP Make(uint32_t code, int32_t w, int32_t h) {
  MBITMAP bm{};
  bm.dwPixelArrayFormat = code;
  bm.lWidth = w;
  bm.lHeight = h;
  MdBitmapAlloc(&bm);
  return bm;
}

void BM_Fill(benchmark::State& state) {
  const uint32_t code = static_cast<uint32_t>(state.range(0));
  const uint32_t opacity = static_cast<uint32_t>(state.range(1));
  MBITMAP bm = Make(code, 640, 480);
  const MRECT r{0, 0, 640, 480};
  for (auto _ : state) {
    MdBitmapFillColor(nullptr, &bm, 0x336699, &r, nullptr, opacity);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
  MdBitmapFree(&bm);
}
BENCHMARK(BM_Fill)
    ->Args({0x16000777, 100})
    ->Args({0x16000777, 50})
    ->Args({0x15000454, 50})
    ->Args({0x50000811, 50});

void BM_Nv21Transform(benchmark::State& state) {
  const int angle = static_cast<int>(state.range(0));
  MBITMAP src = Make(0x70000002u, 320, 240);
  std::mt19937 rng(1);
  for (int i = 0; i < src.lPitch[0] * 240 * 3 / 2; ++i) src.pPlane[0][i] = static_cast<uint8_t>(rng());
  MBITMAP dst = angle == 0 ? Make(0x70000002u, 160, 120) : Make(0x70000002u, 240, 320);
  for (auto _ : state) {
    if (angle == 0) {
      MdBitmapResample(nullptr, &src, &dst);
    } else {
      MdBitmapRotate(nullptr, &src, &dst, static_cast<uint32_t>(angle));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 320 * 240);
  MdBitmapFree(&src);
  MdBitmapFree(&dst);
}
BENCHMARK(BM_Nv21Transform)->Arg(0)->Arg(90);

}  // namespace

BENCHMARK_MAIN();
