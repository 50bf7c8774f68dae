// Packed YUYV, 16-bit RGB and grey production: the post-process library
// (planar 4:2:0 and 24-bit RGB through the YUYV writers, I420 and NV21
// through the 16-bit RGB group and back, I420 turned and into I422, grey
// through the grey group) beside libyuv's I420ToYUY2, ARGBToYUY2 (from
// 24-bit RGB, the byte-order step included), I420ToRGB565, NV12ToRGB565
// (the same work on an interleaved plane), RGB565ToI420, I420Rotate,
// I420ToI422 and a plain plane copy, at 12 megapixels.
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
using pp_bench::Random;

// Runs whole-picture format conversions through the post-process library and through libyuv, one
// conversion per benchmark, all at the size fixed in the shared header. MakeSource fills random
// planes for a pixel format; Mpp builds a converter for a pair of formats, and the libyuv
// functions call their conversion directly on the same kind of source. Buffers and handles are
// made before Timed starts, so its loop covers the conversion alone. The plane pointers refer to
// the heap buffers of the vectors in the same struct: moving it keeps them valid, but a copy would
// still point at the first one's data.
struct Source {
  std::vector<uint8_t> p[3];
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int32_t pitch[3] = {0, 0, 0};
};

// Each layout fills all three plane pointers and pitches, so callers can pass the arrays on
// without knowing the format.
Source MakeSource(uint32_t code) {
  Source s;
  const int32_t cw = (kW + 1) / 2, ch = (kH + 1) / 2;
  if (code == MPAF_OTHERS_NV21) {
    s.p[0] = Random(static_cast<size_t>(kW) * kH);
    // One plane of byte pairs at half height: 4000 * 1500 = 6000000 bytes.
    s.p[1] = Random(static_cast<size_t>(2 * cw) * ch);
    s.pitch[0] = kW;
    s.pitch[1] = s.pitch[2] = 2 * cw;
    s.plane[0] = s.p[0].data();
    // In NV21 the V byte comes first in each pair, so U starts one byte in and V at the start of
    // the same buffer.
    s.plane[1] = s.p[1].data() + 1;
    s.plane[2] = s.p[1].data();
    return s;
  }
  if (code == MPAF_I420) {
    s.p[0] = Random(static_cast<size_t>(kW) * kH);
    s.p[1] = Random(static_cast<size_t>(cw) * ch);
    s.p[2] = Random(static_cast<size_t>(cw) * ch);
    s.pitch[0] = kW;
    s.pitch[1] = s.pitch[2] = cw;
  } else {
    // Bytes per pixel of the packed formats; any code not named here counts as one byte, which
    // suits grey.
    const int32_t bytes = code == MPAF_RGB24_R8G8B8 ? 3 : (code == MPAF_RGB16_R5G6B5 ? 2 : 1);
    s.p[0] = Random(static_cast<size_t>(kW) * kH * bytes);
    s.pitch[0] = s.pitch[1] = s.pitch[2] = kW * bytes;
  }
  // Formats with a single plane get that plane in all three slots instead of a null pointer.
  for (int i = 0; i < 3; ++i) s.plane[i] = s.p[i].empty() ? s.p[0].data() : s.p[i].data();
  return s;
}

void Mpp(benchmark::State& state, uint32_t srcCode, uint32_t dstCode, uint32_t orientation = 0) {
  Source s = MakeSource(srcCode);
  const bool planar = dstCode == MPAF_I420 || dstCode == MPAF_I422H;
  // Size of a luma sample or packed pixel: 1 for grey and planar output, 2 for YUYV and RGB565.
  const int32_t dstBytes = dstCode == MPAF_GRAY8 || planar ? 1 : 2;
  // An odd orientation swaps the sides: 3 turns 4000 x 3000 into 3000 x 4000.
  const int32_t dw = (orientation & 1) ? kH : kW, dh = (orientation & 1) ? kW : kH;
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * dstBytes);
  std::vector<uint8_t> chroma[2];
  // Full-size chroma buffers, more than either planar layout needs, so 4:2:0 and 4:2:2 share this
  // code.
  for (auto& c : chroma) c.resize(static_cast<size_t>(dw) * dh);
  MPP_IMAGEINFO dst = {dstCode, dw, dh, nullptr}, src = {srcCode, kW, kH, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwOrientation = orientation;
  MPP_HANDLE handle = nullptr;
  // The error is reported and the function left before the timed loop; there is no handle to
  // destroy yet.
  if (MPPCreate(&dst, &src, &param, &handle) != MERR_NONE) {
    state.SkipWithError("MPPCreate failed");
    return;
  }
  uint8_t* dstPlanes[3] = {out.data(), planar ? chroma[0].data() : out.data(),
                           planar ? chroma[1].data() : out.data()};
  // Planar chroma rows are half as wide, rounded up: 1500 bytes for the turned picture. Packed
  // output repeats its only pitch.
  const int32_t pitch = dw * dstBytes, chromaPitch = planar ? (dw + 1) / 2 : pitch;
  const int32_t dstPitch[3] = {pitch, chromaPitch, chromaPitch};
  Timed(state, [&] {
    // The source planes are reused unchanged, so each iteration converts the same picture.
    MPProcess(handle, dstPlanes, nullptr, dstPitch, s.plane, s.pitch);
  });
  MPPDestroy(handle);
}

void BM_Mpp_I420_To_YUYV(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_YUYV); }
void BM_Mpp_RGB24_To_YUYV(benchmark::State& s) { Mpp(s, MPAF_RGB24_R8G8B8, MPAF_YUYV); }
void BM_Mpp_Gray_To_Gray(benchmark::State& s) { Mpp(s, MPAF_GRAY8, MPAF_GRAY8); }

void BM_Libyuv_I420ToYUY2(benchmark::State& state) {
  Source s = MakeSource(MPAF_I420);
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 2);
  Timed(state, [&] {
    libyuv::I420ToYUY2(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                       out.data(), 2 * kW, kW, kH);
  });
}

void BM_Libyuv_RGB24ToARGB_ARGBToYUY2(benchmark::State& state) {
  Source s = MakeSource(MPAF_RGB24_R8G8B8);
  // The route goes through a four-byte ARGB picture of 48000000 bytes. Its memory is allocated
  // here, but filling it is part of the timed work.
  std::vector<uint8_t> argb(static_cast<size_t>(kW) * kH * 4), out(static_cast<size_t>(kW) * kH * 2);
  Timed(state, [&] {
    libyuv::RGB24ToARGB(s.plane[0], s.pitch[0], argb.data(), 4 * kW, kW, kH);
    libyuv::ARGBToYUY2(argb.data(), 4 * kW, out.data(), 2 * kW, kW, kH);
  });
}

void BM_Mpp_I420_To_RGB565(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_RGB16_R5G6B5); }
void BM_Mpp_NV21_To_RGB565(benchmark::State& s) { Mpp(s, MPAF_OTHERS_NV21, MPAF_RGB16_R5G6B5); }

void BM_Libyuv_I420ToRGB565(benchmark::State& state) {
  Source s = MakeSource(MPAF_I420);
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 2);
  Timed(state, [&] {
    libyuv::I420ToRGB565(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                         out.data(), 2 * kW, kW, kH);
  });
}

void BM_Libyuv_NV12ToRGB565(benchmark::State& state) {
  Source s = MakeSource(MPAF_OTHERS_NV21);
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 2);
  Timed(state, [&] {
    // plane[2] is the start of the interleaved buffer. The data is laid out as NV21, so libyuv
    // takes V for U; the colours differ but the amount of work is the same.
    libyuv::NV12ToRGB565(s.plane[0], s.pitch[0], s.plane[2], s.pitch[1], out.data(), 2 * kW, kW, kH);
  });
}

void BM_Mpp_RGB565_To_I420(benchmark::State& s) { Mpp(s, MPAF_RGB16_R5G6B5, MPAF_I420); }
// The only library benchmark with an orientation; its output has width and height exchanged, as
// the 90 degree libyuv rotation below has.
void BM_Mpp_I420_Turned(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_I420, 3); }
void BM_Mpp_I420_To_I422(benchmark::State& s) { Mpp(s, MPAF_I420, MPAF_I422H); }

void BM_Libyuv_RGB565ToI420(benchmark::State& state) {
  Source s = MakeSource(MPAF_RGB16_R5G6B5);
  // A quarter of the luma size is exact only because both sides are even: 2000 * 1500 = 3000000.
  std::vector<uint8_t> y(static_cast<size_t>(kW) * kH), u(y.size() / 4), v(y.size() / 4);
  Timed(state, [&] {
    libyuv::RGB565ToI420(s.plane[0], s.pitch[0], y.data(), kW, u.data(), kW / 2, v.data(), kW / 2, kW, kH);
  });
}

void BM_Libyuv_I420Rotate90(benchmark::State& state) {
  Source s = MakeSource(MPAF_I420);
  std::vector<uint8_t> y(static_cast<size_t>(kW) * kH), u(y.size() / 4), v(y.size() / 4);
  Timed(state, [&] {
    // The output pitches are kH and kH / 2 because the turned rows are 3000 pixels long, while the
    // last two sizes are those of the source.
    libyuv::I420Rotate(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2], y.data(), kH,
                       u.data(), kH / 2, v.data(), kH / 2, kW, kH, libyuv::kRotate90);
  });
}

void BM_Libyuv_I420ToI422(benchmark::State& state) {
  Source s = MakeSource(MPAF_I420);
  // 4:2:2 keeps every chroma row, so each plane is half the luma size, 2000 x 3000.
  std::vector<uint8_t> y(static_cast<size_t>(kW) * kH), u(y.size() / 2), v(y.size() / 2);
  Timed(state, [&] {
    libyuv::I420ToI422(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2], y.data(), kW,
                       u.data(), kW / 2, v.data(), kW / 2, kW, kH);
  });
}

void BM_Libyuv_CopyPlane(benchmark::State& state) {
  // A plain copy of the luma-sized plane, the reference for the grey to grey conversion.
  Source s = MakeSource(MPAF_GRAY8);
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH);
  Timed(state, [&] {
    libyuv::CopyPlane(s.plane[0], s.pitch[0], out.data(), kW, kW, kH);
  });
}

}  // namespace

// Each library benchmark is registered directly before its libyuv counterpart, so the pairs stand
// together in the results.
BENCHMARK(BM_Mpp_I420_To_YUYV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_I420ToYUY2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_RGB24_To_YUYV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_RGB24ToARGB_ARGBToYUY2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_I420_To_RGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_I420ToRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_NV21_To_RGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_NV12ToRGB565)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_RGB565_To_I420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_RGB565ToI420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_I420_Turned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_I420Rotate90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_I420_To_I422)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_I420ToI422)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mpp_Gray_To_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libyuv_CopyPlane)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
