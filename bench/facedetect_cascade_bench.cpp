// Speed of the face detector's cascade evaluation: LUT Haar verification
// windows (all stages run) at each scale and class, sparse scan windows with
// their list normalisation, and the integral builders.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "cascade_tables.h"
#include "qf_cascade.h"
#include "qf_haar_eval.h"
#include "qf_integral.h"
#include "qf_sparse_eval.h"

using namespace facedetect;
using namespace facedetect_tables;

namespace {

HaarRect R(int x, int y, int w, int h) { return HaarRect{uint8_t(x), uint8_t(y), uint8_t(w), uint8_t(h)}; }

// 14 stages of 56 features each over a mix of kinds (the frontal model's
// size), thresholds low enough that every stage runs.
HaarCascadeSpec FrontalShaped() {
  // Rectangles use the x, y, w, h order of R, and all eight specs share the same last numbers, so
  // they differ only in kind and geometry.
  const HaarFeatureSpec kinds[] = {
      {2, R(2, 3, 8, 5), R(2, 3, 4, 5), {}, -10737418, 75200, {}},
      {3, R(5, 1, 6, 10), R(5, 1, 6, 5), {}, -10737418, 75200, {}},
      {4, R(1, 4, 9, 6), R(4, 4, 3, 6), {}, -10737418, 75200, {}},
      {6, R(4, 4, 10, 8), R(4, 4, 5, 4), R(9, 8, 5, 4), -10737418, 75200, {}},
      {7, R(3, 3, 5, 4), R(8, 7, 5, 4), {}, -10737418, 75200, {}},
      {8, R(2, 2, 6, 3), R(8, 5, 3, 6), {}, -10737418, 75200, {}},
      {9, R(2, 5, 12, 4), R(10, 5, 4, 4), {}, -10737418, 75200, {}},
      {12, R(7, 2, 4, 16), R(7, 14, 4, 4), {}, -10737418, 75200, {}},
  };
  HaarCascadeSpec spec;
  for (int s = 0; s < 14; ++s) {
    HaarStageSpec st{-100000000, {}};
    // Offsetting by the stage number starts each stage on a different kind: stage 0 begins with
    // kinds[0], stage 9 with kinds[1]. As 56 is 7 times 8, a stage still holds every kind exactly
    // seven times, so stages differ in order but not in their mix.
    for (int j = 0; j < 56; ++j) st.features.push_back(kinds[(s + j) % 8]);
    spec.stages.push_back(st);
  }
  return spec;
}

// The fixed seed gives the same pixels on every run, which keeps timings comparable. Rows are
// packed without padding, so callers pass w as the pitch.
std::vector<uint8_t> RandomImage(int w, int h) {
  std::mt19937 rng(1);
  std::vector<uint8_t> img(w * h);
  for (auto& p : img) p = static_cast<uint8_t>(rng());
  return img;
}

// The benchmark argument is the scale step: it sets the cascade's scale factor before the loop and
// is passed again with each window, so the two must agree.
void BM_HaarWindow(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  const std::vector<uint8_t> table = WriteHaarTable(FrontalShaped());
  qfHaarCascade* c = fpqf_LoadLUTHidCascade(nullptr, nullptr, table.data(), 5);
  std::vector<uint8_t> img = RandomImage(50, 50);
  // Integral images have one more row and column than the 50 x 50 source, hence 51 x 51. The
  // pitches below are in bytes: 51 * 4 = 204 for the 32-bit planes and 51 * 2 = 102 for the 16-bit
  // one.
  std::vector<int32_t> sum(51 * 51), sq(51 * 51);
  std::vector<int16_t> s16(51 * 51);
  qfImage src{32, 50, 50, QF_DEPTH_8U, 1, 50, img.data()};
  qfImage is{32, 51, 51, QF_DEPTH_32S, 1, 204, reinterpret_cast<uint8_t*>(sum.data())};
  qfImage iq{32, 51, 51, QF_DEPTH_32S, 1, 204, reinterpret_cast<uint8_t*>(sq.data())};
  qfImage i16{32, 51, 51, QF_DEPTH_16S, 1, 102, reinterpret_cast<uint8_t*>(s16.data())};
  fpqf_qfIntegral_smallrect(&src, &is, &iq);
  fpqf_qfInitialCascade(c, &is, &iq, &i16);
  qfSetImagesForHaarClassifierCascade(c, qfHaarScaleFactor(5, s));
  int32_t score = 0;
  int cls = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qfRunLUTHaarClassifierCascade(c, qfPackPoint(2, 3), cls, s, &score));
    // Cycles 1, 2, 3, 4 and back to 1 (4 % 4 + 1), so the reported time is an average over the
    // four classes.
    cls = cls % 4 + 1;
  }
  state.SetItemsProcessed(state.iterations());
  fpqf_ReleaseLUTHidCascade(nullptr, &c);
}
BENCHMARK(BM_HaarWindow)->DenseRange(0, 4);

void BM_SparseWindows(benchmark::State& state) {
  // 10 stages of 58 features with 2.5 points a side on average.
  SparseCascadeSpec spec;
  std::mt19937 rng(2);
  for (int s = 0; s < 10; ++s) {
    SparseStageSpec st{-100000000, {}};
    for (int j = 0; j < 58; ++j) {
      SparseFeatureSpec f;
      // Gives 1 to 4 points a side. Over 58 features that is 14 full cycles (140 points) plus 1 +
      // 2, so 143 / 58, or about 2.47.
      const int k = 1 + (j % 4);
      for (int p = 0; p < k; ++p) {
        const uint8_t level = static_cast<uint8_t>(rng() % 4);
        // Keeps a point's span of 1 << level inside the 20 x 20 window: at level 3 the span is 8
        // and room is 12, so the largest offset ends at 12 + 8 = 20.
        const int room = 20 - (1 << level);
        f.positive.push_back({uint8_t(rng() % (room + 1)), uint8_t(rng() % (room + 1)), level});
        f.negative.push_back({uint8_t(rng() % (room + 1)), uint8_t(rng() % (room + 1)), level});
      }
      f.bin_offset = 8192;
      f.bin_scale = 250000;
      st.features.push_back(f);
    }
    spec.stages.push_back(st);
  }
  const std::vector<uint8_t> table = WriteSparseTable(spec);
  qfSparseCascade* c = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.data(), 5);
  // The row length, counted in elements, must stay 1 << 10 because the window positions below are
  // packed with a shift of 10.
  const int w = 320, h = 240, row = 1024;
  std::vector<uint8_t> img = RandomImage(w, h);
  std::vector<uint16_t> s16(row * (h + 3));
  std::vector<uint32_t> sq(row * (h + 3));
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(img.data(), w, s16.data(), 2 * row, sq.data(), 4 * row,
                                                qfSize{w, h});
  qfImage i16{32, w + 1, h + 1, QF_DEPTH_16S, 1, 2 * row, reinterpret_cast<uint8_t*>(s16.data())};
  qfImage iq{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * row, reinterpret_cast<uint8_t*>(sq.data())};
  // Four full-size planes in one block. Plane 0 is the image itself; planes 1 to 3 are computed
  // from the 16-bit integral, which must therefore be filled first.
  std::vector<uint8_t> planes(4 * w * h);
  std::copy(img.begin(), img.end(), planes.begin());
  qfImage level[4];
  qfImage* ptrs[4];
  for (int l = 0; l < 4; ++l) {
    level[l] = qfImage{32, w, h, QF_DEPTH_8U, 1, w, planes.data() + l * w * h};
    ptrs[l] = &level[l];
    if (l) fpqf_ComputeimgpyramidbasedonIntegral(&level[l], &i16, w, h, l, 0, 0);
  }
  qfInitialSparseCascade_32shift(c, &iq, &iq, &i16, ptrs);
  qfSetImagesForSparseClassifierCascade(c, nullptr, 1.0);
  std::vector<qfSparseWindow> windows;
  // Packs a position as y * 1024 + x, which is also its element index in the integral rows: x = 4,
  // y = 2 gives 2052. The bounds keep the 20 x 20 window inside the frame, giving 111 rows of 151
  // positions, 16761 windows.
  for (int y = 0; y + 20 <= h; y += 2)
    for (int x = 0; x + 20 <= w; x += 2) windows.push_back({static_cast<uint32_t>((y << 10) | x), 0});
  for (auto _ : state) {
    // Normalises the whole list before the first window is classified, and does so inside the loop
    // so that its cost counts towards the time per window.
    fpqf_ComputeSparseInvVar_32shift(c, 4, windows.data(), windows.size());
    int32_t score = 0;
    for (const qfSparseWindow& win : windows) benchmark::DoNotOptimize(runSparseClassifier_32shift(c, &win, 1, &score, 0));
  }
  state.SetItemsProcessed(state.iterations() * windows.size());
  fpqf_ReleaseSparseCascade(nullptr, &c);
}
BENCHMARK(BM_SparseWindows);

void BM_SparseIntegral(benchmark::State& state) {
  const int w = 320, h = 240, row = 1024;
  std::vector<uint8_t> img = RandomImage(w, h);
  std::vector<uint16_t> s16(row * (h + 3));
  std::vector<uint32_t> sq(row * (h + 3));
  for (auto _ : state) {
    iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(img.data(), w, s16.data(), 2 * row, sq.data(), 4 * row,
                                                  qfSize{w, h});
    // Nothing here reads the integrals, so this makes the compiler treat their memory as observed.
    benchmark::ClobberMemory();
  }
  // Counts input pixels, 76800 bytes a pass, not the larger integral output.
  state.SetBytesProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_SparseIntegral);

}  // namespace

BENCHMARK_MAIN();
