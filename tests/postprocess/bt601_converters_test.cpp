// The BT.601 full-range row kernels: their arithmetic on the edge values,
// the vector twins against the scalar twins byte for byte (AArch64 lane),
// and which passes own a vector converter.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bt601_converters.h"
#include "mpp_driver.h"
#include "postprocess/mpaf_formats.h"

namespace {

constexpr MPPRgbBytes kBgra = {2, 1, 0, 3};  // RGB32_R8G8B8: bytes B, G, R, A

TEST(Bt601Rows, EdgeValues) {
  // White, black, pure red, pure blue as B, G, R, A bytes.
  const uint8_t px[16] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  uint8_t y[4], pairs[4];
  Bt601LumaRow(px, y, 4, kBgra);
  EXPECT_EQ(y[0], 255);
  EXPECT_EQ(y[1], 0);
  EXPECT_EQ(y[2], (64 + 38 * 255) >> 7);
  EXPECT_EQ(y[3], (64 + 15 * 255) >> 7);
  Bt601PairsRow(px, pairs, 4, kBgra, true);
  EXPECT_EQ(pairs[0], 128);  // V of white
  EXPECT_EQ(pairs[1], 128);  // U of white
  EXPECT_EQ(pairs[2], 255);  // V of red: (16448 + 16320) held at 32640
  EXPECT_EQ(pairs[3], (16448 - 22 * 255) >> 7);
  Bt601PairsRow(px, pairs, 4, kBgra, false);
  EXPECT_EQ(pairs[2], (16448 - 22 * 255) >> 7);  // U first for NV12
  const uint8_t luma[2] = {128, 128}, vu[2] = {128, 128};
  uint8_t rgb[8];
  Bt601RgbRow(luma, vu, rgb, 2, kBgra, 200);
  EXPECT_EQ(rgb[2], 128);  // R
  EXPECT_EQ(rgb[1], 127);  // G
  EXPECT_EQ(rgb[0], 127);  // B
  EXPECT_EQ(rgb[3], 200);
  // A quarter of the way from 0 to 255 (h = 255 * 32 on the second row).
  const uint16_t h0[1] = {0}, h1[1] = {255 * 128};
  uint8_t out[1];
  Bt601BlendRows(h0, h1, out, 1, 32);
  EXPECT_EQ(out[0], 63);
}

TEST(Bt601Rows, VectorTwinsGiveTheScalarBytes) {
#if OPTA_HAVE_NEON
  std::mt19937 rng(11);
  const MPPRgbBytes layouts[] = {kBgra, {0, 1, 2, 3}, {1, 2, 3, 0}, {3, 2, 1, 0}};
  for (int32_t n : {1, 2, 7, 15, 16, 17, 31, 32, 33, 64, 100}) {
    std::vector<uint8_t> px(4 * n + 64), luma(n + 64), vu(n + 65);
    std::vector<uint16_t> h0(n), h1(n);
    for (auto& b : px) b = static_cast<uint8_t>(rng());
    for (auto& b : luma) b = static_cast<uint8_t>(rng());
    for (auto& b : vu) b = static_cast<uint8_t>(rng());
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t a = rng() & 255, b = rng() & 255, w = rng() & 127;
      h0[i] = static_cast<uint16_t>(a * 128 + (b - a) * w);
      h1[i] = static_cast<uint16_t>(b * 128 + (a - b) * (127 - w));
    }
    for (const MPPRgbBytes& pos : layouts) {
      std::vector<uint8_t> s(n + 2), v(n + 2);
      Bt601LumaRow(px.data(), s.data(), n, pos);
      Bt601LumaRow_Neon(px.data(), v.data(), n, pos);
      EXPECT_EQ(s, v) << "luma " << n;
      for (bool nv21 : {true, false}) {
        std::vector<uint8_t> sp(n + 2), vp(n + 2);
        Bt601PairsRow(px.data(), sp.data(), n, pos, nv21);
        Bt601PairsRow_Neon(px.data(), vp.data(), n, pos, nv21);
        EXPECT_EQ(sp, vp) << "pairs " << n;
      }
      std::vector<uint8_t> sr(4 * n), vr(4 * n);
      Bt601RgbRow(luma.data(), vu.data(), sr.data(), n, pos, 77);
      Bt601RgbRow_Neon(luma.data(), vu.data(), vr.data(), n, pos, 77);
      EXPECT_EQ(sr, vr) << "rgb " << n;
    }
    for (uint32_t wy : {0u, 1u, 64u, 127u}) {
      std::vector<uint8_t> s(n), v(n);
      Bt601BlendRows(h0.data(), h1.data(), s.data(), n, wy);
      Bt601BlendRows_Neon(h0.data(), h1.data(), v.data(), n, wy);
      EXPECT_EQ(s, v) << "blend " << n << " wy " << wy;
    }
  }
#else
  GTEST_SKIP() << "no vector unit in this lane";
#endif
}

MPPPass* ThirdPass(MPP_HANDLE h) { return static_cast<MPPHandleRecord*>(h)->pPasses[2]; }

// Which conversions own a vector converter in their 4x4 pass.
TEST(Bt601Rows, VectorConverterChoice) {
  struct Case {
    uint32_t dst, src;
    int32_t dw, dh;
    uint32_t resample, orientation;
    MPPOwnConverter want;
  };
  const uint32_t nv21Full = MPAF_OTHERS_NV21 | MPAF_BT601_YCBCR;
  const Case cases[] = {
      {nv21Full, MPAF_RGB32_R8G8B8, 64, 48, 0, 0, TZR_BGR32toNVYCbCr601_NoResize},
      {nv21Full, MPAF_RGB32_R8G8B8, 64, 48, 0, 1, nullptr},
      {nv21Full, MPAF_RGB32_R8G8B8, 96, 72, 2, 0, TZR_BGR32toNV21_Fast_BilNear},
      {nv21Full, MPAF_RGB32_R8G8B8, 96, 72, 0, 0, nullptr},
      {MPAF_OTHERS_NV21, MPAF_RGB32_R8G8B8, 64, 48, 0, 0, nullptr},
      {MPAF_RGB32_B8G8R8, nv21Full, 64, 48, 0, 0, TZR_NV21YCbCr601toBGR32_NoResize},
      {MPAF_RGB32_B8G8R8, nv21Full, 96, 72, 2, 0, TZR_NV21toBGR32_Fast_BilNear},
      {MPAF_I420 | MPAF_BT601_YCBCR, nv21Full, 96, 72, 2, 0, TZR_NV21toI420_Fast_BilNear},
      {nv21Full, MPAF_I422H | MPAF_BT601_YCBCR, 96, 72, 2, 0, TZR_I420I422HtoNV21_Fast_BilNear},
      // A range table to apply: the chain's table member serves the pass.
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 96, 72, 2, 0, nullptr},
      {nv21Full, MPAF_I420 | MPAF_BT601_YCBCR, 64, 48, 2, 0, nullptr},
  };
  for (const Case& c : cases) {
    MPP_IMAGEINFO di = {c.dst, c.dw, c.dh, nullptr}, si = {c.src, 64, 48, nullptr};
    MPP_PARAM p = {};
    p.dwResample = c.resample;
    p.dwOrientation = c.orientation;
    p.dwBlockMode = MPP_BLOCK_AUTO;
    if (c.orientation & 1) std::swap(di.lWidth, di.lHeight);
    MPP_HANDLE h = nullptr;
    ASSERT_EQ(MPPCreate(&di, &si, &p, &h), MERR_NONE);
    EXPECT_EQ(ThirdPass(h)->ownConverter, c.want) << std::hex << c.dst << " " << c.src;
    EXPECT_EQ(ThirdPass(h)->vectorPass, c.want != nullptr ? 1u : 0u);
    MPPDestroy(h);
  }
}

}  // namespace
