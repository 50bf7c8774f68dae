// Speed of the scorer: the sharpness measure of a frame's centred box at
// the photo-thumbnail sizes, and one whole scoring call over a burst of
// eight frames with blur records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "scorer/qopc_image.h"
#include "scorer/qopc_scorer.h"

namespace {

void BM_SharpnessCentredBox(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // NV21 holds a full-size luma plane plus interleaved chroma at half the rows, hence w * h * 3 /
  // 2: 320 x 240 gives 76800 + 38400 = 115200 bytes. Both planes share this one buffer and the
  // pitch w.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3 / 2);
  std::mt19937 rng(1);
  for (auto& p : pixels) p = static_cast<uint8_t>(rng());
  QSVL_OFFSCREEN im{};
  im.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  im.i32Width = w;
  im.i32Height = h;
  im.ppu8Plane[0] = pixels.data();
  im.ppu8Plane[1] = pixels.data() + w * h;
  im.pi32Pitch[0] = im.pi32Pitch[1] = w;
  float s = 0;
  for (auto _ : state) {
    imgEvaluateSharpness(nullptr, &im, &s, nullptr);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharpnessCentredBox)->Args({320, 240})->Args({640, 480})->Args({1920, 1080});

void BM_ScoreBurstOfEight(benchmark::State& state) {
  constexpr int n = 8, W = 640, H = 480;
  // Eight 32-bit header words fill the first 32 bytes and each frame has a 412-byte entry after
  // them, left at zero: 32 + 8 * 412 = 3328 bytes.
  std::vector<uint8_t> block(32 + n * 412, 0);
  const uint32_t header[8] = {1, n, W, H, 0, 0, 7, 1};
  std::memcpy(block.data(), header, sizeof(header));
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = W;
  f.i32Height = H;
  std::vector<QSVL_OFFSCREEN> frames(n, f);
  std::vector<QOPC_BLURINFO> records(n);
  std::vector<PREPROCESSOR_BLUR_DATA> holders(n);
  for (int k = 0; k < n; ++k) {
    // The last field differs for every frame: 0, 1001, 2002, 3, 1004, 2005, 6, 1007. Each holder
    // keeps a pointer into records, so that vector is sized beforehand and must not grow
    // afterwards.
    records[k] = QOPC_BLURINFO{W, H, QSVL_FORMAT_NV21, 1000 * (k % 3) + k};
    holders[k] = PREPROCESSOR_BLUR_DATA{reinterpret_cast<uint8_t*>(&records[k]), 16};
  }
  std::vector<int64_t> indices(256);
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  for (auto _ : state) {
    // Handle creation and release sit inside the timed loop, so their cost is part of the result;
    // r is rebuilt too, so no pass starts from the previous answer.
    QOPC_HANDLE h = nullptr;
    QOPC_Init(nullptr, &h);
    QOPC_RESULT r{8, indices.data(), 0};
    QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, holders.data(), n, &r);
    QOPC_Uninit(&h);
    benchmark::DoNotOptimize(r.best);
  }
}
BENCHMARK(BM_ScoreBurstOfEight);

}  // namespace

BENCHMARK_MAIN();
