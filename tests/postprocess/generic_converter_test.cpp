// The generic converter through the public interface: the layouts no
// group serves, channel reading and writing, alpha, clipping, and colour
// arithmetic against a floating-point model of the BT.601/BT.709 formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "converter_chain.h"
#include "exact_planes.h"
#include "mpp_driver.h"
#include "mpp_test_image.h"

namespace {

using mpp_test::Convert;
using mpp_test::FillRandom;
using mpp_test::Image;
using mpp_test::MakeImage;
using mpp_test::Param;

TEST(GenericConverter, PackedYuv444ToI420) {
  Image src = MakeImage(MPAF_YUV, 9, 7);
  FillRandom(src, 1);
  Image dst = MakeImage(MPAF_I420, 9, 7);
  ASSERT_EQ(Convert(dst, src, Param()), MERR_NONE);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.at(0, x, y), src.at(0, 3 * x, y));
  // Each chroma sample is the last pixel's of its block: the odd column of
  // the odd row (or the last column/row of the image).
  for (int cy = 0; cy < 4; ++cy)
    for (int cx = 0; cx < 5; ++cx) {
      const int sx = std::min(2 * cx + 1, 8), sy = std::min(2 * cy + 1, 6);
      EXPECT_EQ(dst.at(1, cx, cy), src.at(0, 3 * sx + 1, sy));
      EXPECT_EQ(dst.at(2, cx, cy), src.at(0, 3 * sx + 2, sy));
    }
}

TEST(GenericConverter, RgbChannelsAndAlpha) {
  // A 5-bit 31 reads as 248.
  Image r565 = MakeImage(MPAF_RGB16_R5G6B5, 1, 1);
  r565.at(0, 0, 0) = 0x00;
  r565.at(0, 1, 0) = 0xF8;
  Image r24 = MakeImage(MPAF_RGB24_R8G8B8, 1, 1);
  ASSERT_EQ(Convert(r24, r565, Param()), MERR_NONE);
  EXPECT_EQ(r24.at(0, 0, 0), 0);    // blue
  EXPECT_EQ(r24.at(0, 1, 0), 0);    // green
  EXPECT_EQ(r24.at(0, 2, 0), 248);  // red

  // 24-bit to 32-bit is served by the 32-bit RGB group, which fills in the
  // pass's alpha byte (the generic converter's own 0 there is checked
  // beside that group's members); 32-bit to 32-bit copies it.
  Image s24 = MakeImage(MPAF_RGB24_R8G8B8, 1, 1);
  s24.data[0] = {10, 20, 30};
  Image d32 = MakeImage(MPAF_RGB32_R8G8B8, 1, 1);
  d32.data[0] = {9, 9, 9, 9};
  MPP_PARAM p = Param();
  p.dwAlpha = 77;
  ASSERT_EQ(Convert(d32, s24, p), MERR_NONE);
  EXPECT_EQ(d32.data[0], (std::vector<uint8_t>{10, 20, 30, 77}));
  Image s32 = MakeImage(MPAF_RGB32_R8G8B8, 1, 1);
  s32.data[0] = {10, 20, 30, 200};
  Image d32b = MakeImage(MPAF_RGB32_B8G8R8, 1, 1);
  ASSERT_EQ(Convert(d32b, s32, p), MERR_NONE);
  EXPECT_EQ(d32b.data[0], (std::vector<uint8_t>{30, 20, 10, 200}));

  // Grey to 32-bit RGB: U = V = 128, alpha from the parameters; the alpha
  // format converts as its alpha-less twin.
  Image g = MakeImage(MPAF_GRAY8 | MPAF_BT601_YCBCR, 1, 1);
  g.data[0] = {90};
  Image argb = MakeImage(MPAF_RGB32_A8R8G8B8, 1, 1);
  ASSERT_EQ(Convert(argb, g, p), MERR_NONE);
  EXPECT_EQ(argb.data[0], (std::vector<uint8_t>{90, 90, 90, 77}));
}

TEST(GenericConverter, OneBitPalette) {
  uint32_t palette[2] = {0x00102030u, 0x00A0B0C0u};
  Image src = MakeImage(MPAF_PAL1, 8, 1);
  src.data[0] = {0x80};
  Image dst = MakeImage(MPAF_RGB24_R8G8B8, 8, 1);
  ASSERT_EQ(Convert(dst, src, Param(), nullptr, palette), MERR_NONE);
  EXPECT_EQ(dst.at(0, 0, 0), 0xC0);
  EXPECT_EQ(dst.at(0, 2, 0), 0xA0);
  for (int x = 1; x < 8; ++x) {
    EXPECT_EQ(dst.at(0, 3 * x, 0), 0x30);
    EXPECT_EQ(dst.at(0, 3 * x + 2, 0), 0x10);
  }
}

TEST(GenericConverter, PairExchangedYuyv) {
  Image src = MakeImage(0x50000110u, 4, 1);  // Y1 U Y0 V
  src.data[0] = {11, 100, 22, 200, 33, 101, 44, 201};
  Image grey = MakeImage(MPAF_GRAY8, 4, 1);
  ASSERT_EQ(Convert(grey, src, Param()), MERR_NONE);
  EXPECT_EQ(grey.data[0], (std::vector<uint8_t>{22, 11, 44, 33}));
  // Writing the class back exchanges again.
  Image back = MakeImage(0x50000110u, 4, 1);
  Image yuyv = MakeImage(MPAF_YUYV, 4, 1);
  ASSERT_EQ(Convert(yuyv, src, Param()), MERR_NONE);
  EXPECT_EQ(yuyv.data[0], (std::vector<uint8_t>{22, 100, 11, 200, 44, 101, 33, 201}));
  ASSERT_EQ(Convert(back, yuyv, Param()), MERR_NONE);
  EXPECT_EQ(back.data[0], src.data[0]);
}

// The exchanged luma of a destination pair follows the destination's own
// pairs when the picture is mirrored or turned, at odd widths too.
TEST(GenericConverter, PairExchangedDestinationTurned) {
  const uint8_t a = 10, b = 20, c = 30;
  struct Case {
    int32_t sw, sh;
    uint32_t orientation;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {3, 1, 0, {b, 128, a, 128, 0, 128, c, 128}},
      {3, 1, 2, {b, 128, c, 128, 0, 128, a, 128}},
      {1, 3, 1, {b, 128, a, 128, 0, 128, c, 128}},
      {1, 3, 3, {b, 128, c, 128, 0, 128, a, 128}},
  };
  for (const Case& k : cases) {
    Image src = MakeImage(MPAF_GRAY8, k.sw, k.sh);
    src.data[0] = {a, b, c};
    Image dst = MakeImage(0x50000110u, 3, 1);
    for (uint32_t block : {1u, MPP_BLOCK_AUTO}) {
      std::fill(dst.data[0].begin(), dst.data[0].end(), 0);
      ASSERT_EQ(Convert(dst, src, Param(0, k.orientation, block)), MERR_NONE);
      EXPECT_EQ(dst.data[0], k.want) << "orientation " << k.orientation;
    }
  }
}

TEST(GenericConverter, ClipTopIsTheFirstRowRead) {
  Image src = MakeImage(MPAF_GRAY8, 4, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) src.at(0, x, y) = static_cast<uint8_t>(10 * y + x);
  Image dst = MakeImage(MPAF_GRAY8, 4, 8);
  MPP_PARAM p = Param();
  p.rcSrcClip = {0, 3, 4, 6};
  ASSERT_EQ(Convert(dst, src, p), MERR_NONE);
  for (int y = 0; y < 8; ++y) {
    const int row = std::clamp(y, 3, 5);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.at(0, x, y), 10 * row + x) << x << "," << y;
  }
}

// Every accepted pair converts, scaled and turned, inside images of
// exactly their layout's size (the sanitizer lane checks the bounds).
TEST(GenericConverter, EveryPairConverts) {
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x00010101u;
  int converted = 0;
  for (uint32_t dstCode : exact_planes::kCodes) {
    for (uint32_t srcCode : exact_planes::kCodes) {
      for (uint32_t orientation : {0u, 3u, 6u}) {
        const int32_t sw = 7, sh = 5;
        const int32_t dw = (orientation & 1) ? 9 : 11, dh = (orientation & 1) ? 11 : 9;
        exact_planes::Picture src, dst;
        ASSERT_TRUE(exact_planes::Allocate(srcCode, sw, sh, &src));
        ASSERT_TRUE(exact_planes::Allocate(dstCode, dw, dh, &dst));
        MPP_IMAGEINFO di = {dstCode, dw, dh, nullptr}, si = {srcCode, sw, sh, palette};
        MPP_PARAM p = Param(2, orientation, MPP_BLOCK_AUTO);
        MPP_HANDLE h = nullptr;
        ASSERT_EQ(MPPCreate(&di, &si, &p, &h), MERR_NONE) << std::hex << dstCode << " " << srcCode;
        EXPECT_EQ(MPProcess(h, dst.plane, nullptr, dst.pitch, src.plane, src.pitch), MERR_NONE);
        MPPDestroy(h);
        ++converted;
      }
    }
  }
  EXPECT_EQ(converted, 36 * 36 * 3);
}

TEST(GenericConverter, BoundLanes) {
  MPPLanesS16 x = {{-5, 300, 0, 255, 128, -32768, 32767, 1}};
  MPPLanesS16 lo = {{0, 0, 0, 0, 0, 0, 0, 0}}, hi = {{255, 255, 255, 255, 255, 255, 255, 255}};
  const MPPLanesS16 r = Bound_s16(x, lo, hi);
  const int16_t want[8] = {0, 255, 0, 255, 128, 0, 255, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.v[i], want[i]);
  MPPLanesU16 ux = {{0, 5, 300, 65535, 16, 17, 235, 236}};
  MPPLanesU16 ulo = {{16, 16, 16, 16, 16, 16, 16, 16}}, uhi = {{235, 235, 235, 235, 235, 235, 235, 235}};
  const MPPLanesU16 ur = Bound_u16(ux, ulo, uhi);
  const uint16_t uwant[8] = {16, 16, 235, 235, 16, 17, 235, 235};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ur.v[i], uwant[i]);
}

// Reference model of the colour formulas.
struct Standard {
  uint32_t bits;  // bits 12-13 of the code
  double kr, kb;
  bool full;
};
constexpr Standard kStandards[] = {
    {0x0000u, 0.299, 0.114, false},
    {0x1000u, 0.299, 0.114, true},
    {0x2000u, 0.2126, 0.0722, false},
    {0x3000u, 0.2126, 0.0722, true},
};

void YuvToRgbModel(const Standard& s, double Y, double U, double V, double rgb[3]) {
  const double y = s.full ? Y : (Y - 16) * 255.0 / 219.0;
  const double cs = s.full ? 1.0 : 255.0 / 224.0;
  const double u = (U - 128) * cs, v = (V - 128) * cs;
  const double kg = 1 - s.kr - s.kb;
  rgb[0] = y + 2 * (1 - s.kr) * v;
  rgb[2] = y + 2 * (1 - s.kb) * u;
  rgb[1] = y - (2 * (1 - s.kb) * s.kb / kg) * u - (2 * (1 - s.kr) * s.kr / kg) * v;
  for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb[i], 0.0, 255.0);
}

TEST(GenericConverter, YuvToRgbWithinTwoLevels) {
  for (const Standard& s : kStandards) {
    Image src = MakeImage(MPAF_I444 | s.bits, 64, 64);
    FillRandom(src, 7 + s.bits);
    Image dst = MakeImage(MPAF_RGB24_B8G8R8, 64, 64);  // bytes R, G, B
    ASSERT_EQ(Convert(dst, src, Param()), MERR_NONE);
    int worst = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        double rgb[3];
        YuvToRgbModel(s, src.at(0, x, y), src.at(1, x, y), src.at(2, x, y), rgb);
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, static_cast<int>(std::abs(dst.at(0, 3 * x + c, y) - std::lround(rgb[c]))));
      }
    EXPECT_LE(worst, 2) << std::hex << s.bits;
  }
}

TEST(GenericConverter, RgbToYuvWithinTwoLevels) {
  for (const Standard& s : kStandards) {
    Image src = MakeImage(MPAF_RGB24_R8G8B8, 64, 64);  // bytes B, G, R
    FillRandom(src, 11 + s.bits);
    Image dst = MakeImage(MPAF_I444 | s.bits, 64, 64);
    ASSERT_EQ(Convert(dst, src, Param()), MERR_NONE);
    int worst = 0;
    const double kg = 1 - s.kr - s.kb;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const double B = src.at(0, 3 * x, y), G = src.at(0, 3 * x + 1, y), R = src.at(0, 3 * x + 2, y);
        const double luma = s.kr * R + kg * G + s.kb * B;
        const double cb = (B - luma) / (2 * (1 - s.kb)), cr = (R - luma) / (2 * (1 - s.kr));
        const double want[3] = {s.full ? luma : 16 + luma * 219 / 255,
                                128 + (s.full ? cb : cb * 224 / 255),
                                128 + (s.full ? cr : cr * 224 / 255)};
        for (int p = 0; p < 3; ++p)
          worst = std::max(worst, static_cast<int>(std::abs(dst.at(p, x, y) - std::lround(std::clamp(want[p], 0.0, 255.0)))));
      }
    EXPECT_LE(worst, 2) << std::hex << s.bits;
  }
}

TEST(GenericConverter, YuvTo565RoundsDownWithoutDither) {
  Image src = MakeImage(MPAF_I444 | MPAF_BT601_YCBCR, 32, 2);
  FillRandom(src, 3);
  Image ref = MakeImage(MPAF_RGB24_R8G8B8, 32, 2);
  ASSERT_EQ(Convert(ref, src, Param()), MERR_NONE);
  Image dst = MakeImage(MPAF_RGB16_R5G6B5, 32, 2);
  ASSERT_EQ(Convert(dst, src, Param()), MERR_NONE);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x) {
      const int word = dst.at(0, 2 * x, y) | dst.at(0, 2 * x + 1, y) << 8;
      EXPECT_NEAR(word >> 11, ref.at(0, 3 * x + 2, y) >> 3, 1);
      EXPECT_NEAR((word >> 5) & 63, ref.at(0, 3 * x + 1, y) >> 2, 1);
      EXPECT_NEAR(word & 31, ref.at(0, 3 * x, y) >> 3, 1);
    }
  // With dither a flat mid grey averages to its true level.
  Image flat = MakeImage(MPAF_I444 | MPAF_BT601_YCBCR, 64, 1);
  std::fill(flat.data[0].begin(), flat.data[0].end(), 101);
  std::fill(flat.data[1].begin(), flat.data[1].end(), 128);
  std::fill(flat.data[2].begin(), flat.data[2].end(), 128);
  Image dith = MakeImage(MPAF_RGB16_R5G6B5, 64, 1);
  MPP_PARAM p = Param();
  p.dwDither = 1;
  ASSERT_EQ(Convert(dith, flat, p), MERR_NONE);
  double sum = 0;
  for (int x = 0; x < 64; ++x) sum += (dith.at(0, 2 * x + 1, 0) >> 3) * 8.0;
  EXPECT_NEAR(sum / 64, 101, 1.0);
}

// Brightness, contrast and saturation at their limits push the table
// indices far outside the clamp bytes; the converter must still read only
// inside each channel's part of the table (ASan lane).
TEST(GenericConverter, ExtremeGainsStayInsideTheClampBytes) {
  Image src = MakeImage(MPAF_I444, 256, 4);
  FillRandom(src, 5);
  for (int x = 0; x < 256; ++x) {
    src.at(0, x, 0) = 255;
    src.at(1, x, 0) = 0;
    src.at(2, x, 0) = 255;
  }
  for (uint32_t code : {MPAF_RGB24_R8G8B8, MPAF_RGB16_R5G6B5}) {
    for (int32_t level : {-128, 128}) {
      Image dst = MakeImage(code, 256, 4);
      MPP_PARAM p = Param();
      p.lContrast = level;
      p.lSaturation = level;
      p.lBrightness = level;
      ASSERT_EQ(Convert(dst, src, p), MERR_NONE);
    }
  }
}

}  // namespace

namespace {

// Which converter each pass of a run calls: the generic converter as the
// chain reaches it, or its pixel walk.
MPPConverter g_generic = ANY_ANY_C_SLOW;
MERR_CODE Generic(const MRECT* b, const int32_t dp[3], const int32_t sp[3], uint8_t* dst[3], uint8_t* src[3],
                  MPPPass* pass) {
  return g_generic(b, dp, sp, dst, src, pass->ctx);
}

bool RunGeneric(MPPConverter converter, uint32_t dstCode, int32_t dw, int32_t dh, uint32_t srcCode,
                exact_planes::Picture& src, int32_t sw, int32_t sh, const MPP_PARAM& param,
                const MRECT* rect, exact_planes::Picture* out) {
  MPP_IMAGEINFO di = {dstCode, dw, dh, nullptr}, si = {srcCode, sw, sh, nullptr};
  MPP_HANDLE h = nullptr;
  if (MPPCreate(&di, &si, &param, &h) != MERR_NONE) return false;
  for (MPPPass* pass : static_cast<MPPHandleRecord*>(h)->pPasses) {
    if (pass == nullptr) continue;
    pass->useOwnConverter = 1;
    pass->ownConverter = Generic;
  }
  g_generic = converter;
  EXPECT_TRUE(exact_planes::Allocate(dstCode, dw, dh, out));
  std::mt19937 rng(dstCode ^ static_cast<uint32_t>(dw));
  for (auto& m : out->mem)
    for (auto& b : m) b = static_cast<uint8_t>(rng());
  EXPECT_EQ(MPProcess(h, out->plane, rect, out->pitch, src.plane, src.pitch), MERR_NONE);
  MPPDestroy(h);
  return true;
}

}  // namespace

// YUV to YUV without blending goes through runs of columns: the same bytes
// as the pixel walk for every YUV and grey pair, with and without a range
// table, in every orientation, at 1:1 and scaled, in every block pass, over
// crops and over bands wider than one run.
TEST(GenericConverter, RunsGiveThePixelWalksBytes) {
  std::vector<uint32_t> codes;
  for (uint32_t c : exact_planes::kCodes)
    if ((c >> 28) >= 5) codes.push_back(c);
  struct Size {
    int32_t sw, sh, dw, dh;
  };
  const Size sizes[] = {{7, 5, 7, 5}, {10, 6, 10, 6}, {7, 5, 11, 9}, {12, 9, 5, 4}, {601, 3, 601, 3}, {300, 3, 599, 5}};
  int compared = 0;
  for (uint32_t srcCode : codes)
    for (const Size& z : sizes) {
      exact_planes::Picture src;
      if (!exact_planes::Allocate(srcCode, z.sw, z.sh, &src)) continue;
      std::mt19937 rng(srcCode + static_cast<uint32_t>(z.sw));
      for (auto& m : src.mem)
        for (auto& b : m) b = static_cast<uint8_t>(rng());
      const bool wide = z.sw > 100;
      for (uint32_t dstCode : codes)
        for (uint32_t orientation = 0; orientation < 8; ++orientation)
          for (uint32_t resample : {0u, 2u})
            for (uint32_t block : {1u, MPP_BLOCK_AUTO})
              for (bool crop : {false, true}) {
                if (wide && (resample != 0 || block != MPP_BLOCK_AUTO || (orientation & 1) != 0)) continue;
                const bool t = (orientation & 1) != 0;
                const int32_t dw = t ? z.dh : z.dw, dh = t ? z.dw : z.dh;
                const MRECT rect = {1, 1, dw - 1, dh - 1};
                MPP_PARAM param = Param(resample, orientation, block);
                exact_planes::Picture runs, walk;
                if (!RunGeneric(ANY_ANY_C_SLOW, dstCode, dw, dh, srcCode, src, z.sw, z.sh, param,
                                crop ? &rect : nullptr, &runs))
                  continue;
                RunGeneric(MPPGenericPixelWalk, dstCode, dw, dh, srcCode, src, z.sw, z.sh, param,
                           crop ? &rect : nullptr, &walk);
                for (int p = 0; p < 3; ++p)
                  EXPECT_EQ(runs.mem[p], walk.mem[p])
                      << std::hex << srcCode << " -> " << dstCode << std::dec << " " << z.sw << "x" << z.sh << " to "
                      << dw << "x" << dh << " o" << orientation << " r" << resample << " b" << block
                      << (crop ? " crop" : "") << " plane " << p;
                ++compared;
              }
    }
  EXPECT_GT(compared, 10000);
  std::printf("compared %d YUV conversions\n", compared);
}
