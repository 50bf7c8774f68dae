// The 32-bit RGB groups at 12 megapixels beside libyuv: limited-range
// BGR32 (bytes R, G, B, A) to NV12 and NV21 against ARGBToNV12 and
// ARGBToNV21, RGB32 (bytes B, G, R, A) to packed YUYV against ARGBToYUY2,
// and YUYV to RGB32 against YUY2ToARGB, each through MPPCreate and
// MPProcess with automatic blocking.
#include <benchmark/benchmark.h>

#include <libyuv.h>

#include <random>
#include <vector>

#include "postprocess/mpp_process.h"
#include "postprocess_bench_util.h"

namespace {

using pp_bench::kH;
using pp_bench::kW;
using pp_bench::Timed;

// Times the same full-picture conversions through MPProcess and through libyuv. Make lays out
// random planes for a pixel format; Mpp builds source and destination with it, creates the handle
// and passes just the MPProcess call to Timed, so set-up and tear-down stay outside the measured
// lambda. The libyuv functions take their buffers from Make as well, so both sides work on equal
// sizes and pitches.
std::vector<uint8_t> Random(size_t n) { return pp_bench::Random(n, 11); }

// One image: its planes as the library takes them.
struct Planes {
  // The plane pointers point into these buffers. Moving a Planes keeps them good, since a moved
  // vector keeps its heap block; a copy would still point into the original.
  std::vector<uint8_t> mem[2];
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int32_t pitch[3] = {0, 0, 0};
};

Planes Make(uint32_t code) {
  Planes p;
  if (code == MPAF_OTHERS_NV12 || code == MPAF_OTHERS_NV21) {
    p.mem[0] = Random(static_cast<size_t>(kW) * kH);
    p.mem[1] = Random(static_cast<size_t>(kW) * kH / 2);
    p.plane[0] = p.mem[0].data();
    // plane[1] is U and plane[2] is V in both formats. NV21 stores V first, so there U starts at
    // byte 1 and V at byte 0.
    p.plane[1] = p.mem[1].data() + (code == MPAF_OTHERS_NV21 ? 1 : 0);
    p.plane[2] = p.mem[1].data() + (code == MPAF_OTHERS_NV21 ? 0 : 1);
    p.pitch[0] = kW;
    p.pitch[1] = p.pitch[2] = kW;
    return p;
  }
  const int32_t bytes = code == MPAF_YUYV ? 2 : 4;
  p.mem[0] = Random(static_cast<size_t>(kW) * kH * bytes);
  // A packed format has one buffer, so all three entries repeat it with the same pitch.
  for (int i = 0; i < 3; ++i) {
    p.plane[i] = p.mem[0].data();
    p.pitch[i] = kW * bytes;
  }
  return p;
}

void Mpp(benchmark::State& state, uint32_t srcCode, uint32_t dstCode) {
  // The destination is filled too, so its memory has been written once before timing starts.
  Planes s = Make(srcCode), d = Make(dstCode);
  MPP_IMAGEINFO dst = {dstCode, kW, kH, nullptr}, src = {srcCode, kW, kH, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = 255;
  MPP_HANDLE handle = nullptr;
  if (MPPCreate(&dst, &src, &param, &handle) != MERR_NONE) {
    state.SkipWithError("MPPCreate failed");
    return;
  }
  Timed(state, [&] { MPProcess(handle, d.plane, nullptr, d.pitch, s.plane, s.pitch); });
  MPPDestroy(handle);
}

void BM_Mpp_BGR32_To_NV12(benchmark::State& s) { Mpp(s, MPAF_RGB32_B8G8R8, MPAF_OTHERS_NV12); }
void BM_Mpp_BGR32_To_NV21(benchmark::State& s) { Mpp(s, MPAF_RGB32_B8G8R8, MPAF_OTHERS_NV21); }
void BM_Mpp_RGB32_To_YUYV(benchmark::State& s) { Mpp(s, MPAF_RGB32_R8G8B8, MPAF_YUYV); }
void BM_Mpp_YUYV_To_RGB32(benchmark::State& s) { Mpp(s, MPAF_YUYV, MPAF_RGB32_R8G8B8); }

void BM_Libyuv_ARGBToNV12(benchmark::State& state) {
  Planes s = Make(MPAF_RGB32_R8G8B8), d = Make(MPAF_OTHERS_NV12);
  Timed(state, [&] { libyuv::ARGBToNV12(s.plane[0], s.pitch[0], d.plane[0], kW, d.mem[1].data(), kW, kW, kH); });
}
void BM_Libyuv_ARGBToNV21(benchmark::State& state) {
  Planes s = Make(MPAF_RGB32_R8G8B8), d = Make(MPAF_OTHERS_NV21);
  // libyuv wants the start of the interleaved chroma; d.plane[1] points at U, which is one byte
  // further on in NV21.
  Timed(state, [&] { libyuv::ARGBToNV21(s.plane[0], s.pitch[0], d.plane[0], kW, d.mem[1].data(), kW, kW, kH); });
}
void BM_Libyuv_ARGBToYUY2(benchmark::State& state) {
  Planes s = Make(MPAF_RGB32_R8G8B8), d = Make(MPAF_YUYV);
  Timed(state, [&] { libyuv::ARGBToYUY2(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], kW, kH); });
}
void BM_Libyuv_YUY2ToARGB(benchmark::State& state) {
  Planes s = Make(MPAF_YUYV), d = Make(MPAF_RGB32_R8G8B8);
  Timed(state, [&] { libyuv::YUY2ToARGB(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], kW, kH); });
}

}  // namespace

// Google Benchmark runs these in the order registered, which prints each library figure next to
// its libyuv counterpart.
BENCHMARK(BM_Mpp_BGR32_To_NV12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_ARGBToNV12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_BGR32_To_NV21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_ARGBToNV21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_RGB32_To_YUYV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_ARGBToYUY2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_YUYV_To_RGB32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_YUY2ToARGB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
