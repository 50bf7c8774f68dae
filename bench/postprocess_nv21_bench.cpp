// NV21 production from planar YUV: the post-process library (layout only
// through the YUV-to-YUV group, full-range 4:2:0 through the range table,
// full-range 4:2:2 through the generic converter) beside libyuv's layout-only I420ToNV21 / I422ToNV21 on the
// same machine, at thumbnail and 12-megapixel sizes.
#include <benchmark/benchmark.h>

#include <libyuv.h>

#include <random>
#include <vector>

#include "postprocess/mpp_process.h"

namespace {

// Converts planar YUV to NV21 and exchanges the chroma bytes of interleaved YUV, by the
// post-process library and by libyuv, at three picture sizes. MakePlanes supplies the buffers for
// all runs. MppToNv21 and LibyuvToNv21 read y, u and v and use vu as their output, whereas
// SwapPairs reads vu and writes to buffers of its own. The thin BM_ functions only choose a format
// or a side, and each run allocates and creates its converter before the timed loop.
struct Planes {
  int32_t w, h;
  std::vector<uint8_t> y, u, v, vu;
  int32_t chromaH;
};

Planes MakePlanes(int32_t w, int32_t h, bool subsampledRows) {
  Planes p;
  p.w = w;
  p.h = h;
  // 4:2:0 halves the chroma rows, rounding up; 4:2:2 has as many as luma. At 160 x 120 that is 60
  // or 120 rows.
  p.chromaH = subsampledRows ? (h + 1) / 2 : h;
  const int32_t cw = (w + 1) / 2;
  // A fixed seed gives equal planes to every run of the same size and layout.
  std::mt19937 rng(5);
  p.y.resize(static_cast<size_t>(w) * h);
  p.u.resize(static_cast<size_t>(cw) * p.chromaH);
  p.v.resize(p.u.size());
  // Sized for 4:2:0 whatever the source, because NV21 has half-height chroma. The random fill
  // below leaves it out, so it keeps the zeros from resize.
  p.vu.resize(static_cast<size_t>(cw) * 2 * ((h + 1) / 2));
  for (auto* plane : {&p.y, &p.u, &p.v})
    for (auto& b : *plane) b = static_cast<uint8_t>(rng());
  return p;
}

void MppToNv21(benchmark::State& state, uint32_t srcCode) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  // Clears the 0x3000 bits before comparing, so a code that differs from plain MPAF_I420 only
  // there still gets half-height chroma. Without the mask it would be given planes of full height.
  Planes p = MakePlanes(w, h, (srcCode & ~0x3000u) == MPAF_I420);
  std::vector<uint8_t> dy(static_cast<size_t>(w) * h);
  MPP_IMAGEINFO dst = {MPAF_OTHERS_NV21, w, h, nullptr}, src = {srcCode, w, h, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = 255;
  MPP_HANDLE handle = nullptr;
  // Creating the converter stays outside the loop; only MPProcess is measured.
  if (MPPCreate(&dst, &src, &param, &handle) != MERR_NONE) {
    state.SkipWithError("MPPCreate failed");
    return;
  }
  const int32_t cw = (w + 1) / 2;
  // Planes are passed in the order Y, U, V. NV21 stores V first, so U is written from byte 1 and V
  // from byte 0.
  uint8_t* dstPlanes[3] = {dy.data(), p.vu.data() + 1, p.vu.data()};
  // A row of pairs takes twice the rounded-up half width: 160 bytes for w = 160, but 162 for w =
  // 161.
  const int32_t dstPitch[3] = {w, cw * 2, cw * 2};
  uint8_t* srcPlanes[3] = {p.y.data(), p.u.data(), p.v.data()};
  const int32_t srcPitch[3] = {w, cw, cw};
  for (auto _ : state) {
    MPProcess(handle, dstPlanes, nullptr, dstPitch, srcPlanes, srcPitch);
    benchmark::ClobberMemory();
  }
  MPPDestroy(handle);
  // Counts luma pixels, so rates can be compared across sizes.
  state.SetItemsProcessed(state.iterations() * w * h);
}

void LibyuvToNv21(benchmark::State& state, bool is420) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Planes p = MakePlanes(w, h, is420);
  std::vector<uint8_t> dy(static_cast<size_t>(w) * h);
  const int32_t cw = (w + 1) / 2;
  for (auto _ : state) {
    // is420 also chose the chroma height in MakePlanes, so the call and the planes must agree.
    if (is420) {
      libyuv::I420ToNV21(p.y.data(), w, p.u.data(), cw, p.v.data(), cw, dy.data(), w, p.vu.data(),
                         cw * 2, w, h);
    } else {
      libyuv::I422ToNV21(p.y.data(), w, p.u.data(), cw, p.v.data(), cw, dy.data(), w, p.vu.data(),
                         cw * 2, w, h);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}

// Layout only (both sides BT.601 limited): the YUV-to-YUV group.
void BM_Mpp_I420_To_NV21(benchmark::State& s) { MppToNv21(s, MPAF_I420); }
// The source has a chroma row for every luma row, so 3000 rows become 1500 at the largest size.
void BM_Mpp_I422_To_NV21(benchmark::State& s) { MppToNv21(s, MPAF_I422H); }
// NV12 to NV21 (pairs exchanged), beside libyuv's NV21ToNV12 (the same swap).
void SwapPairs(benchmark::State& state, bool ours) {
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Planes p = MakePlanes(w, h, true);
  const int32_t cw = (w + 1) / 2;
  // Separate output buffers, since p.vu is the source here.
  std::vector<uint8_t> y(static_cast<size_t>(w) * h), vu(p.vu.size());
  MPP_IMAGEINFO dst = {MPAF_OTHERS_NV21, w, h, nullptr}, src = {MPAF_OTHERS_NV12, w, h, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = MPP_BLOCK_AUTO;
  MPP_HANDLE handle = nullptr;
  // The test on ours comes first, so the libyuv run creates no converter and handle stays null;
  // the destroy call below has the same condition.
  if (ours && MPPCreate(&dst, &src, &param, &handle) != MERR_NONE) {
    state.SkipWithError("MPPCreate failed");
    return;
  }
  uint8_t* dstPlanes[3] = {y.data(), vu.data() + 1, vu.data()};
  // The source has U at byte 0 and V at byte 1, the reverse of dstPlanes.
  uint8_t* srcPlanes[3] = {p.y.data(), p.vu.data(), p.vu.data() + 1};
  // Both layouts have the same row lengths, so one array serves source and destination.
  const int32_t pitch[3] = {w, cw * 2, cw * 2};
  for (auto _ : state) {
    if (ours) {
      MPProcess(handle, dstPlanes, nullptr, pitch, srcPlanes, pitch);
    } else {
      // Exchanging the bytes of a pair is the same operation in either direction, so the opposite
      // conversion is a fair measure.
      libyuv::NV21ToNV12(p.y.data(), w, p.vu.data(), cw * 2, y.data(), w, vu.data(), cw * 2, w, h);
    }
    benchmark::ClobberMemory();
  }
  if (ours) MPPDestroy(handle);
  state.SetItemsProcessed(state.iterations() * w * h);
}
void BM_Mpp_NV12_To_NV21(benchmark::State& s) { SwapPairs(s, true); }
void BM_Libyuv_NV21_To_NV12(benchmark::State& s) { SwapPairs(s, false); }

// The extra flag marks the source alone, so its range differs from that of the output and samples
// have to be changed as well as moved. The libyuv run beside it only rearranges them.
void BM_Mpp_I420Full_To_NV21(benchmark::State& s) { MppToNv21(s, MPAF_I420 | MPAF_BT601_YCBCR); }
void BM_Libyuv_I420_To_NV21(benchmark::State& s) { LibyuvToNv21(s, true); }
void BM_Mpp_I422Full_To_NV21(benchmark::State& s) { MppToNv21(s, MPAF_I422H | MPAF_BT601_YCBCR); }
void BM_Libyuv_I422_To_NV21(benchmark::State& s) { LibyuvToNv21(s, false); }

// Expands to the calls chained after BENCHMARK(...), so each of the eight benchmarks runs at the
// same three sizes.
#define OPTA_SIZES ->Args({160, 120})->Args({320, 240})->Args({4000, 3000})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Mpp_I420_To_NV21) OPTA_SIZES;
BENCHMARK(BM_Mpp_I422_To_NV21) OPTA_SIZES;
BENCHMARK(BM_Mpp_NV12_To_NV21) OPTA_SIZES;
BENCHMARK(BM_Libyuv_NV21_To_NV12) OPTA_SIZES;
BENCHMARK(BM_Mpp_I420Full_To_NV21) OPTA_SIZES;
BENCHMARK(BM_Libyuv_I420_To_NV21) OPTA_SIZES;
BENCHMARK(BM_Mpp_I422Full_To_NV21) OPTA_SIZES;
BENCHMARK(BM_Libyuv_I422_To_NV21) OPTA_SIZES;

}  // namespace

BENCHMARK_MAIN();
