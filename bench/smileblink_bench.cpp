// Smile and blink building blocks at their working sizes: the patch
// integral, a full window scan of a 48 x 38 mouth patch with a 10-stage
// cascade of about 50 features per stage, the 30-degree crop and the zoom.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "cascade_table_writer.h"
#include "face_crop.h"
#include "hid_cascade.h"
#include "qf_numeric.h"

using namespace qsmbd;

namespace {

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& p : v) p = static_cast<uint8_t>(rng());
  return v;
}

void BM_Integral48x38(benchmark::State& state) {
  const std::vector<uint8_t> px = Noise(48 * 38, 1);
  // Rows are 64 elements wide, more than the patch's 48 pixels. The call takes the strides in
  // bytes: 64 * 2 = 128 for the 16-bit sums and 64 * 4 = 256 for the 32-bit squares.
  std::vector<uint16_t> sum(64 * 41);
  std::vector<int32_t> sq(64 * 39);
  for (auto _ : state) {
    QSMBD_IntegralImage_8u16u_32s_C1R(px.data(), 48, sum.data(), 128, sq.data(), 256, {48, 38});
    benchmark::DoNotOptimize(sum.data());
  }
}
BENCHMARK(BM_Integral48x38);

void BM_SmileWindowScan(benchmark::State& state) {
  std::mt19937 rng(2);
  smileblink_tools::CascadeTable t;
  t.width = 20;
  t.height = 14;
  t.stages.resize(10);
  for (auto& s : t.stages) {
    s.threshold = -(1 << 24);  // every stage passes: the scan's worst case
    // 48 features in each of 10 stages make 480 feature evaluations for a window that runs them
    // all.
    for (int i = 0; i < 48; ++i) {
      smileblink_tools::CascadeFeature f;
      f.kind = static_cast<int>(rng() % 2);
      f.w = 1 + rng() % 8;
      f.h = 1 + rng() % 6;
      // The position is drawn after the size so that twice the width and height still fit the 20 x
      // 14 window. For w = 8, x1 is 0 to 4 and 4 + 16 = 20; for h = 6, y1 is 0 to 2 and 2 + 12 =
      // 14.
      f.x1 = rng() % (21 - 2 * f.w);
      f.y1 = rng() % (15 - 2 * f.h);
      f.offset = 1 << 26;
      f.scale = 6000;
      for (int32_t& v : f.lut) v = static_cast<int32_t>(rng() % 2000) - 1000;
      s.features.push_back(f);
    }
  }
  const std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
  // The serialized table is moved into 32-bit words because the loader is given a word pointer,
  // which a byte vector's type does not provide.
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  const std::vector<uint8_t> px = Noise(48 * 38, 3);
  std::vector<uint16_t> sum(64 * 41);
  std::vector<int32_t> sq(64 * 39);
  QSMBD_IntegralImage_8u16u_32s_C1R(px.data(), 48, sum.data(), 128, sq.data(), 256, {48, 38});
  qfHidCascade* c = QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(words.data(), 5, nullptr);
  // These headers point straight at the local vectors, so both must outlive the scan. Their 64
  // columns and the 128 and 256 byte steps have to match the strides the integral was written
  // with.
  c->sum = {32, 64, 39, kDepth16S, 1, 128, reinterpret_cast<uint8_t*>(sum.data())};
  c->sqSum = {32, 64, 39, kDepth32S, 1, 256, reinterpret_cast<uint8_t*>(sq.data())};
  // Preparation follows a fixed order: the integrals are computed and attached first, then these
  // two calls set the cascade up on them. It is all done before the loop, so only the window runs
  // are timed.
  QSMBD_qfOneTimeForSetImages_SaveMem_ResizeImage(c);
  QSMBD_qfSetImagesForHaarClassifierCascade_SaveMem_ResizeImage(c);
  for (auto _ : state) {
    int passed = 0;
    // Every position where the 20 x 14 window fits the 48 x 38 patch: x runs from 0 to 28 and y
    // from 0 to 24.
    for (int y = 0; y + 14 <= 38; ++y)
      for (int x = 0; x + 20 <= 48; ++x) {
        int64_t margin = 0;
        int32_t factor = 0;
        passed += QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(c, {x, y}, &margin, 0, &factor) == -1;
      }
    benchmark::DoNotOptimize(passed);
  }
  // 29 * 25 = 725 windows per iteration, so the rate reads as windows per second. Change it
  // together with the loop bounds above.
  state.SetItemsProcessed(state.iterations() * 29 * 25);
  QSMBD_qfFree(&c, nullptr);
}
BENCHMARK(BM_SmileWindowScan);

// The luma plane of a 640 x 360 NV21 frame.
QSVL_OFFSCREEN Frame(std::vector<uint8_t>& px) {
  QSVL_OFFSCREEN src{};
  src.u32PixelArrayFormat = 0x802;
  src.i32Width = 640;
  src.i32Height = 360;
  src.ppu8Plane[0] = px.data();
  src.pi32Pitch[0] = 640;
  return src;
}

void BM_RotateCrop60(benchmark::State& state) {
  std::vector<uint8_t> px = Noise(640 * 360, 4);
  const QSVL_OFFSCREEN src = Frame(px);
  qfImage* patch = QSMBD_qfCreateImage({60, 60}, kDepth8U, 1, nullptr);
  int32_t c[4];
  for (auto _ : state) {
    // The point {310, 180} is the centre of the box: 250 + 120 / 2 and 120 + 120 / 2. The 120 x
    // 120 box becomes a 60 x 60 patch, and four values come back through c.
    QSMBD_qfCvtClr_rotate_resize_crop(nullptr, patch, {250, 120}, {120, 120}, &src, 0, 5, {310, 180}, c, c + 1, c + 2, c + 3);
    benchmark::DoNotOptimize(patch->data);
  }
  QSMBD_qfReleaseImage(&patch, nullptr);
}
BENCHMARK(BM_RotateCrop60);

void BM_UprightCrop48x38(benchmark::State& state) {
  std::vector<uint8_t> px = Noise(640 * 360, 5);
  const QSVL_OFFSCREEN src = Frame(px);
  qfImage* patch = QSMBD_qfCreateImage({48, 38}, kDepth8U, 1, nullptr);
  for (auto _ : state) {
    // Both axes shrink by the same factor, 120 / 48 = 95 / 38 = 2.5. The benchmark argument is
    // passed on as the last parameter, so the same crop is timed with 1 and with 2.
    QSMBD_qfCvtSizeColor(patch, {250, 150}, {120, 95}, &src, 0, static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(patch->data);
  }
  QSMBD_qfReleaseImage(&patch, nullptr);
}
BENCHMARK(BM_UprightCrop48x38)->Arg(1)->Arg(2);

void BM_ZoomLadder(benchmark::State& state) {
  const std::vector<uint8_t> px = Noise(48 * 38, 6);
  std::vector<uint8_t> out(48 * 38);
  for (auto _ : state) {
    // Enlarges 42 x 33 to 48 x 38. The output buffer is exactly the target size, 1824 bytes, and
    // the noise buffer is as large, more than the 1386 bytes of the smaller image.
    QSMBD_Zoom_bilinear(out.data(), 48, 1178, 42, px.data(), 42, 33, 48, 38);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ZoomLadder);

}  // namespace

BENCHMARK_MAIN();
