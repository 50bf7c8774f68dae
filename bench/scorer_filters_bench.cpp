// Speed of the scorer's periphery on a 12-megapixel frame: the box blur
// (11 x 11 window) and the bitmap alignment of a shifted pair.
// tools/bench/scorer_filters_vs_opencv.py makes the frames from a real
// photo, passes them in OPTASNAP_BENCH_FRAME_A / _B (raw 4000 x 3000 grey)
// and times OpenCV on the same frames; without them a textured frame is
// made here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "scorer/qopc_alignment.h"
#include "scorer/qopc_filters.h"

namespace {

constexpr int kW = 4000, kH = 3000;

// Returns the file named by the variable when it yields a full frame of 4000 * 3000 = 12000000
// bytes, and otherwise makes one. The shift applies to a made frame only; a loaded pair brings its
// own displacement.
std::vector<uint8_t> LoadOrMake(const char* env, int shift) {
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH);
  const char* path = std::getenv(env);
  if (path != nullptr) {
    FILE* f = std::fopen(path, "rb");
    if (f != nullptr) {
      const size_t n = std::fread(px.data(), 1, px.size(), f);
      std::fclose(f);
      // A short read falls through to the made frame. The gradient below then overwrites every
      // pixel, so nothing of the partial file remains.
      if (n == px.size()) return px;
    }
  }
  // Smooth blobs: a few hundred random discs on a gradient.
  std::mt19937 rng(7);
  // The largest value is (3999 + 2999) / 40 = 174, so the gradient never wraps in a byte.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = static_cast<uint8_t>((x + y) / 40);
  std::vector<uint8_t> out(px.size());
  for (int i = 0; i < 400; ++i) {
    // The fixed seed gives frames A and B the same discs, with radii from 20 to 139, so a made
    // pair differs by the shift alone.
    const int cx = static_cast<int>(rng() % kW), cy = static_cast<int>(rng() % kH), r = 20 + static_cast<int>(rng() % 120);
    const uint8_t v = static_cast<uint8_t>(rng());
    for (int y = std::max(0, cy - r); y < std::min(kH, cy + r); ++y)
      for (int x = std::max(0, cx - r); x < std::min(kW, cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) px[static_cast<size_t>(y) * kW + x] = v;
  }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Samples are taken from (x + shift, y - shift / 2) and clamped at the borders. With a shift
      // of 12 the picture moves 12 pixels left and 6 down; with 0 it is a plain copy.
      const int sx = std::min(kW - 1, std::max(0, x + shift)), sy = std::min(kH - 1, std::max(0, y - shift / 2));
      out[static_cast<size_t>(y) * kW + x] = px[static_cast<size_t>(sy) * kW + sx];
    }
  return out;
}

const std::vector<uint8_t>& FrameA() {
  // Built on first use and kept, so repeated runs of a benchmark don't load or draw the frame
  // again.
  static const std::vector<uint8_t> f = LoadOrMake("OPTASNAP_BENCH_FRAME_A", 0);
  return f;
}
const std::vector<uint8_t>& FrameB() {
  static const std::vector<uint8_t> f = LoadOrMake("OPTASNAP_BENCH_FRAME_B", 12);
  return f;
}

void BM_BoxBlur12Mp(benchmark::State& state) {
  const std::vector<uint8_t>& src = FrameA();
  std::vector<uint8_t> dst(src.size());
  // The radius goes to all four sides, so the argument 5 gives a window of 2 * 5 + 1 = 11 pixels
  // each way.
  const int64_t r = state.range(0);
  for (auto _ : state) {
    if (GB_BoxBlurA(nullptr, src.data(), kW, kH, kW, QSVL_FORMAT_GRAY, dst.data(), r, r, r, r) != MERR_NONE)
      state.SkipWithError("box blur failed");
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_BoxBlur12Mp)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_MtbAlignment12Mp(benchmark::State& state) {
  // Working copies, because the descriptors take writable pointers and the cached frames are
  // shared between benchmarks.
  std::vector<uint8_t> a = FrameA(), b = FrameB();
  QSVL_OFFSCREEN fa{}, fb{};
  for (auto* f : {&fa, &fb}) {
    f->u32PixelArrayFormat = QSVL_FORMAT_NV21;
    f->i32Width = kW;
    f->i32Height = kH;
    // Only the luma plane and its pitch are filled in; the chroma pointers stay null although the
    // format is NV21.
    f->pi32Pitch[0] = kW;
  }
  fa.ppu8Plane[0] = a.data();
  fb.ppu8Plane[0] = b.data();
  QNH_QBDEBLUR* st = nullptr;
  // One alignment state serves all iterations, so its creation and release are not timed.
  Alignment_Init(nullptr, &st);
  QNH_NS_INPUTINFO in{2, {&fa, &fb}};
  int64_t p0[2], p1[2];
  int64_t* pairs[2] = {p0, p1};
  for (auto _ : state) {
    if (Image_Alignment_Video(st, &in, 0, pairs, 1) != MERR_NONE) state.SkipWithError("alignment failed");
    benchmark::DoNotOptimize(p1[0]);
  }
  // Taken from the buffer behind pairs[1] after the last pass, as a check beside the timing: a
  // made pair is displaced by 12 pixels horizontally and 6 vertically.
  state.counters["dx"] = static_cast<double>(p1[0]);
  state.counters["dy"] = static_cast<double>(p1[1]);
  Alignment_Uninit(&st);
}
BENCHMARK(BM_MtbAlignment12Mp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
