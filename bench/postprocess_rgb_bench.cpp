// 24- and 32-bit RGB production at 12 megapixels: the post-process library
// (I420 into R8G8B8, B8G8R8 and RGB32, NV21 into RGB32, I420 scaled by half
// into RGB32 and R8G8B8 copied with a mirror) beside libyuv's I420ToRGB24,
// I420ToRAW, I420ToARGB, NV21ToARGB and a plain RGB24 copy.
#include <benchmark/benchmark.h>

#include <libyuv.h>

#include <random>
#include <vector>

#include "postprocess/mpp_process.h"

namespace {

// Measures RGB output from random 4000x3000 pictures, with the post-process library on one side
// and libyuv on the other. Mpp and Libyuv are the two drivers: each fills a Frame, allocates the
// output, runs one conversion per iteration and reports throughput in output pixels. The small
// functions below them just choose formats, sizes and the libyuv call. Allocation, random filling
// and handle creation come before the benchmark loop, which is where the clock starts.
constexpr int32_t kW = 4000, kH = 3000, kCW = kW / 2, kCH = kH / 2;

// Random planes: luma (or RGB bytes) and, for YUV, chroma of 4:2:0.
struct Frame {
  // The order matters: v takes its size from u, so u must be declared first. Each chroma buffer
  // has 2 * 2000 * 1500 = 6,000,000 bytes, twice a 4:2:0 plane, so that u alone can also hold the
  // interleaved chroma of NV21.
  std::vector<uint8_t> y, u, v;
  explicit Frame(size_t lumaBytes) : y(lumaBytes), u(static_cast<size_t>(2) * kCW * kCH), v(u.size()) {
    // The fixed seed gives every benchmark and every run the same bytes.
    std::mt19937 rng(11);
    for (auto* p : {&y, &u, &v})
      for (auto& b : *p) b = static_cast<uint8_t>(rng());
  }
};

// One MPProcess per iteration over the whole picture (automatic blocks).
void Mpp(benchmark::State& state, uint32_t srcCode, uint32_t dstCode, int32_t dw, int32_t dh,
         uint32_t orientation = 0) {
  const bool rgbSource = srcCode == MPAF_RGB24_R8G8B8;
  // An RGB24 source needs 36,000,000 bytes in y, a luma plane 12,000,000.
  Frame f(static_cast<size_t>(kW) * kH * (rgbSource ? 3 : 1));
  const int32_t bytes = dstCode == MPAF_RGB32_A8R8G8B8 ? 4 : 3;
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * bytes);
  uint8_t* src[3] = {f.y.data(), f.u.data(), f.v.data()};
  int32_t srcPitch[3] = {rgbSource ? 3 * kW : kW, kCW, kCW};
  if (srcCode == MPAF_OTHERS_NV21) {  // V U pairs in one plane
    // U is the second byte of each pair. A chroma row is 2000 pairs, or 4000 bytes, hence the
    // pitch of kW; v is not used for this format.
    src[1] = f.u.data() + 1;
    src[2] = f.u.data();
    srcPitch[1] = srcPitch[2] = kW;
  }
  MPP_IMAGEINFO dst = {dstCode, dw, dh, nullptr}, info = {srcCode, kW, kH, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwOrientation = orientation;
  param.dwAlpha = 255;
  MPP_HANDLE handle = nullptr;
  if (MPPCreate(&dst, &info, &param, &handle) != MERR_NONE) {
    // Returning here skips the loop, and there is no handle to destroy.
    state.SkipWithError("MPPCreate failed");
    return;
  }
  uint8_t* dstPlanes[3] = {out.data(), out.data(), out.data()};
  const int32_t dstPitch[3] = {dw * bytes, dw * bytes, dw * bytes};
  for (auto _ : state) {
    MPProcess(handle, dstPlanes, nullptr, dstPitch, src, srcPitch);
    // Makes the compiler treat the output as read, so it cannot drop the writes.
    benchmark::ClobberMemory();
  }
  // Counts output pixels: 12,000,000 an iteration at full size, 3,000,000 when scaled by half. The
  // 64-bit iteration count comes first, which keeps the product from overflowing int32_t.
  state.SetItemsProcessed(state.iterations() * dw * dh);
  MPPDestroy(handle);
}

template <class F>
void Libyuv(benchmark::State& state, int32_t bytes, const F& convert) {
  // Always three bytes a pixel, enough for the RGB24 copy; the YUV converters read just the first
  // third as luma.
  Frame f(static_cast<size_t>(kW) * kH * 3);
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * bytes);
  for (auto _ : state) {
    convert(f, out.data(), kW * bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kW * kH);
}

// libyuv's I420 writers share one form.
using I420Writer = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
void LibyuvI420(benchmark::State& s, I420Writer write, int32_t bytes) {
  // Captures the function pointer by value and supplies the I420 layout: full-width luma and two
  // half-width chroma planes.
  Libyuv(s, bytes, [write](Frame& f, uint8_t* out, int32_t pitch) {
    write(f.y.data(), kW, f.u.data(), kCW, f.v.data(), kCW, out, pitch, kW, kH);
  });
}

void BM_Mpp_I420_To_RGB24(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_RGB24_R8G8B8, kW, kH); }
void BM_Libyuv_I420ToRGB24(benchmark::State& s) { LibyuvI420(s, libyuv::I420ToRGB24, 3); }
void BM_Mpp_I420_To_RAW(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_RGB24_B8G8R8, kW, kH); }
void BM_Libyuv_I420ToRAW(benchmark::State& s) { LibyuvI420(s, libyuv::I420ToRAW, 3); }
void BM_Mpp_I420_To_ARGB(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_RGB32_A8R8G8B8, kW, kH); }
void BM_Libyuv_I420ToARGB(benchmark::State& s) { LibyuvI420(s, libyuv::I420ToARGB, 4); }
void BM_Mpp_NV21_To_ARGB(benchmark::State& s) { Mpp(s, MPAF_OTHERS_NV21, MPAF_RGB32_A8R8G8B8, kW, kH); }
void BM_Libyuv_NV21ToARGB(benchmark::State& s) {
  Libyuv(s, 4, [](Frame& f, uint8_t* out, int32_t pitch) {
    // Reads u as one VU plane, the same bytes that Mpp describes with two offset pointers.
    libyuv::NV21ToARGB(f.y.data(), kW, f.u.data(), kW, out, pitch, kW, kH);
  });
}
void BM_Mpp_I420_Half_To_ARGB(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_RGB32_A8R8G8B8, kCW, kCH); }
void BM_Mpp_RGB24_Mirrored(benchmark::State& s) { Mpp(s, MPAF_RGB24_R8G8B8, MPAF_RGB24_R8G8B8, kW, kH, 2); }
void BM_Libyuv_RGB24Copy(benchmark::State& s) {
  // Treats RGB24 as a single plane of 12,000-byte rows. Nothing is mirrored, so this is the cost
  // of moving the bytes alone.
  Libyuv(s, 3, [](Frame& f, uint8_t* out, int32_t pitch) {
    libyuv::CopyPlane(f.y.data(), 3 * kW, out, pitch, 3 * kW, kH);
  });
}

}  // namespace

BENCHMARK(BM_Mpp_I420_To_RGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_I420ToRGB24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_I420_To_RAW)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_I420ToRAW)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_I420_To_ARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_I420ToARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_NV21_To_ARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_NV21ToARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_I420_Half_To_ARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_RGB24_Mirrored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_RGB24Copy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
