// Conversion pass set-up: steps, orientation, block rules, fit and fill,
// colour tables and the failure codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "conversion_pass.h"

namespace {

// Creates conversion passes from image records and parameters, then reads the pass and its context
// to check the set-up; no pixels are converted. Param and Create build the common cases, and
// PassPtr frees each pass through MPPFreePass when it goes out of scope. Tests that need a palette
// or an earlier pass to draw on call MPPCreatePass directly. The expected steps are 16.16 fixed
// point, source size over destination size, and the colour tables are compared with formulas
// written out in the tests.
struct PassDeleter {
  void operator()(MPPPass* p) const { MPPFreePass(p); }
};
using PassPtr = std::unique_ptr<MPPPass, PassDeleter>;

// The remaining fields stay zero, so by default there is no bilinear sampling, no turn, no clip
// and no colour adjustment, and block mode 1 is asked for.
MPP_PARAM Param(uint32_t resample = 0, uint32_t orientation = 0, uint32_t block = 1) {
  MPP_PARAM p = {};
  p.dwResample = resample;
  p.dwOrientation = orientation;
  p.dwBlockMode = block;
  return p;
}

// The palette pointers are null here, so a paletted source can be used only to provoke a failure.
// When failure is expected the output pointer must still be null, and the returned PassPtr is
// empty.
PassPtr Create(uint32_t dstCode, int32_t dw, int32_t dh, uint32_t srcCode, int32_t sw, int32_t sh,
               const MPP_PARAM& param, MERR_CODE expect = MERR_NONE) {
  MPP_IMAGEINFO dst = {dstCode, dw, dh, nullptr};
  MPP_IMAGEINFO src = {srcCode, sw, sh, nullptr};
  MPPPass* pass = nullptr;
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and so need a void
  // function.
  EXPECT_EQ(MPPCreatePass(&dst, &src, &param, &pass), expect);
  if (expect != MERR_NONE) {
    EXPECT_EQ(pass, nullptr);
  }
  return PassPtr(pass);
}

TEST(ConversionPass, StepsAndSampling) {
  auto half = Create(MPAF_I420, 320, 240, MPAF_I420, 640, 480, Param());
  // 640 / 320 = 2.0 is 0x20000 in 16.16, and its inverse 0.5 is 0x8000.
  EXPECT_EQ(half->stepX, 0x20000u);
  EXPECT_EQ(half->stepY, 0x20000u);
  EXPECT_EQ(half->invStepX, 0x8000u);
  auto twice = Create(MPAF_I420, 1280, 960, MPAF_I420, 640, 480, Param(2));
  EXPECT_EQ(twice->stepX, 0x8000u);
  EXPECT_EQ(twice->ctx->bilinear, 1u);
  EXPECT_EQ(twice->ctx->bilinear1, 0u);  // YUV chroma is sampled by nearest
  // Bilinear is asked for, but at equal size there is nothing to interpolate, so it is switched
  // off.
  auto same = Create(MPAF_I420, 640, 480, MPAF_I420, 640, 480, Param(2));
  EXPECT_EQ(same->ctx->bilinear, 0u);
  EXPECT_EQ(same->ctx->oneToOne, 1u);
  // The turn exchanges width and height before the steps are worked out: 640 source columns meet
  // 640 destination rows, which makes this one to one.
  auto turned = Create(MPAF_I420, 480, 640, MPAF_I420, 640, 480, Param(0, 1));
  EXPECT_EQ(turned->stepX, 0x10000u);
  EXPECT_EQ(turned->stepY, 0x10000u);
  EXPECT_EQ(turned->ctx->oneToOne, 1u);
  auto rgb = Create(MPAF_RGB24_R8G8B8, 100, 100, MPAF_RGB32_R8G8B8, 50, 50, Param(2));
  EXPECT_EQ(rgb->ctx->bilinear1, 1u);
  EXPECT_EQ(rgb->ctx->bilinear2, 1u);
}

TEST(ConversionPass, ClampsAndAlpha) {
  MPP_PARAM p = Param();
  p.lBrightness = 300;
  p.lContrast = -500;
  p.lSaturation = 7;
  p.dwAlpha = 0x1FF;
  auto pass = Create(MPAF_I420, 64, 64, MPAF_I420, 64, 64, p);
  EXPECT_EQ(pass->ctx->param.lBrightness, 128);
  EXPECT_EQ(pass->ctx->param.lContrast, -128);
  EXPECT_EQ(pass->ctx->param.lSaturation, 7);
  EXPECT_EQ(pass->alpha, 255u);
  EXPECT_EQ(MPPScaleCoef(-128, 0, 65536, false), 0);  // every luma maps to the pivot
  // The contrast scale is not symmetric: the lowest setting gives a factor of 0, the highest a
  // factor of 3.
  EXPECT_EQ(MPPScaleCoef(128, 0, 65536, false), 3 * 65536);
  EXPECT_EQ(MPPScaleCoef(0, 0, 12345, true), 12345);
  // The first factor has 8 fractional bits, so 256 stands for 1.0: 384 is 1.5, and 1.5 * -1000 =
  // -1500.
  EXPECT_EQ(MPPFixMul(-256, 1000), -1000);
  EXPECT_EQ(MPPFixMul(384, -1000), -1500);
}

TEST(ConversionPass, ThumbnailRangeTable) {
  auto pass = Create(MPAF_OTHERS_NV21, 160, 120, MPAF_I420 | MPAF_BT601_YCBCR, 160, 120, Param(0, 0, 3));
  const MPPConvContext* c = pass->ctx;
  EXPECT_EQ(c->kind, MPP_KIND_YUV_YUV);
  EXPECT_EQ(c->rangeAdjust, 1u);
  // 256 luma entries followed by 256 chroma entries, one byte each.
  ASSERT_EQ(c->lutSize, 512u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(c->lut[i], (16 * 65536 + 32768 + i * 56066) >> 16);
    EXPECT_EQ(c->lut[i], 16 + (219 * i + 128) / 256) << i;
    EXPECT_EQ(c->lut[256 + i], (16 * 65536 + 32768 + i * 57344) >> 16);
    EXPECT_EQ(c->lut[256 + i], 16 + (7 * i + 4) / 8) << i;
  }
  // The luma slope is about 219 / 256 and not 219 / 255, so full white lands at 234 instead of
  // 235. Neutral chroma 128 stays exactly 128.
  EXPECT_EQ(c->lut[255], 234);
  EXPECT_EQ(c->lut[256 + 255], 239);
  EXPECT_EQ(c->lut[256 + 128], 128);
  EXPECT_EQ(c->blockMode, 2u);
}

// The full-to-limited range table under every adjustment, extremes
// included, against its formula in 64-bit arithmetic; and a table taken
// from an earlier pass only where that pass has the same adjustments.
TEST(ConversionPass, RangeTablesUnderAdjustmentsAndFromAnEarlierPass) {
  // Reference for one entry: offset plus slope times index, with half a unit added before the
  // shift and the result held to 0..255. With slope 56066, offset 16 * 65536 and index 255 it
  // gives 234.
  auto model = [](int32_t k, int32_t f, int i) {
    const int64_t v = (int64_t{f} + 32768 + int64_t{i} * k) >> 16;
    return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v));
  };
  // Both ends, values next to them and the steps around 0. Three nested loops over nine levels
  // make 729 combinations.
  const int32_t levels[] = {-128, -127, -64, -1, 0, 1, 50, 127, 128};
  // Declared outside the loops so that a pass outlives its round and can be offered to the next
  // one. It is null in the first round.
  std::unique_ptr<MPPPass, PassDeleter> prior;
  for (int32_t b : levels)
    for (int32_t c : levels)
      for (int32_t sat : levels) {
        MPP_PARAM p = Param(0, 0, 3);
        p.lBrightness = b;
        p.lContrast = c;
        p.lSaturation = sat;
        MPP_IMAGEINFO dst = {MPAF_OTHERS_NV21, 16, 16, nullptr};
        MPP_IMAGEINFO src = {MPAF_I420 | MPAF_BT601_YCBCR, 16, 16, nullptr};
        MPPPass* raw = nullptr;
        // Each pass is offered the one before it, whose adjustments differ.
        ASSERT_EQ(MPPCreatePass(&dst, &src, &p, &raw, prior.get()), MERR_NONE);
        PassPtr pass(raw);
        const MPPConvContext* ctx = pass->ctx;
        ASSERT_EQ(ctx->lutSize, 512u);
        // Brightness enters only the luma offset; the chroma slope and offset are computed without
        // it.
        const int32_t kY = MPPScaleCoef(c, sat, 56066, false), fY = MPPScaleOffset(c, sat, (b + 16) * 65536, 0);
        const int32_t kC = MPPScaleCoef(c, sat, 57344, true), fC = MPPScaleOffset(c, sat, 16 * 65536, 57344);
        for (int i = 0; i < 256; ++i) {
          ASSERT_EQ(ctx->lut[i], model(kY, fY, i)) << b << " " << c << " " << sat << " " << i;
          ASSERT_EQ(ctx->lut[256 + i], model(kC, fC, i)) << b << " " << c << " " << sat << " " << i;
        }
        // The same records again take the table from this pass.
        MPPPass* again = nullptr;
        ASSERT_EQ(MPPCreatePass(&dst, &src, &p, &again, pass.get()), MERR_NONE);
        PassPtr second(again);
        ASSERT_EQ(std::memcmp(second->ctx->lut, ctx->lut, 512), 0);
        // A pass that takes over a table must also end up with the colour spaces recorded by the
        // pass that built it.
        EXPECT_EQ(second->ctx->srcFmt.colorSpace, ctx->srcFmt.colorSpace);
        EXPECT_EQ(second->ctx->dstFmt.colorSpace, ctx->dstFmt.colorSpace);
        // This frees the pass of the round before and keeps the current one alive. The second pass
        // is gone by the end of the round, before the pass it was offered.
        prior = std::move(pass);
      }
}

TEST(ConversionPass, LimitedToFullAndSameRangeTables) {
  // Limited luma 16..235 is stretched to 0..255, and chroma by 255 / 224 around 128. The reference
  // is in floating point while the table is fixed point, hence the tolerance of 1.
  auto up = Create(MPAF_I420 | MPAF_BT601_YCBCR, 16, 16, MPAF_I420, 16, 16, Param());
  for (int i = 0; i < 256; ++i) {
    const double y = std::round((i - 16) * 255.0 / 219.0);
    EXPECT_NEAR(up->ctx->lut[i], std::clamp(y, 0.0, 255.0), 1.0) << i;
    const double cc = std::round((i - 128) * 255.0 / 224.0 + 128);
    EXPECT_NEAR(up->ctx->lut[256 + i], std::clamp(cc, 0.0, 255.0), 1.0) << i;
  }
  // Same range with brightness: identity shifted, colour spaces recorded limited.
  MPP_PARAM p = Param();
  // Both formats have the same range, so only the brightness makes a table necessary. Luma
  // saturates, index 250 giving 255, and chroma passes through.
  p.lBrightness = 10;
  auto same = Create(MPAF_I420 | MPAF_BT709_FULL, 16, 16, MPAF_I420 | MPAF_BT601_YCBCR, 16, 16, p);
  EXPECT_EQ(same->ctx->rangeAdjust, 1u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(same->ctx->lut[i], std::min(255, i + 10));
    EXPECT_EQ(same->ctx->lut[256 + i], i);
  }
  EXPECT_EQ(same->ctx->srcFmt.colorSpace, static_cast<uint32_t>(MPP_CS_601_LIMITED));
  EXPECT_EQ(same->ctx->dstFmt.colorSpace, static_cast<uint32_t>(MPP_CS_709_LIMITED));
  // Same range without adjustments: no table.
  auto plain = Create(MPAF_OTHERS_NV21, 16, 16, MPAF_I420, 16, 16, Param());
  // The table pointer is null in this case, so rangeAdjust has to be looked at before the table is
  // read.
  EXPECT_EQ(plain->ctx->rangeAdjust, 0u);
  EXPECT_EQ(plain->ctx->lut, nullptr);
}

TEST(ConversionPass, RgbToYuvTableIsTheMatrix) {
  auto pass = Create(MPAF_I420, 16, 16, MPAF_RGB24_R8G8B8, 16, 16, Param());
  // Eight tables of 256 four-byte entries. Eight are enough for nine matrix terms because blue in
  // Cb and red in Cr share the factor 28672.
  ASSERT_EQ(pass->ctx->lutSize, 8192u);
  const int32_t* t = reinterpret_cast<const int32_t*>(pass->ctx->lut);
  // A stride of 17 still reaches both ends, since 255 = 15 * 17.
  for (int v = 0; v < 256; v += 17) {
    // The offset of 16 is folded into the red table, so the sum of the three luma look-ups already
    // contains it. The table at 1280 does the same with the chroma offset of 128.
    EXPECT_EQ(t[v], v * 16763 + 16 * 65536);
    EXPECT_EQ(t[256 + v], v * 32910);
    EXPECT_EQ(t[512 + v], v * 6391);
    EXPECT_EQ(t[768 + v], -v * 9676);
    EXPECT_EQ(t[1024 + v], -v * 18999);
    EXPECT_EQ(t[1280 + v], 128 * 65536 + v * 28672);
    EXPECT_EQ(t[1536 + v], -v * 24012);
    EXPECT_EQ(t[1792 + v], -v * 4663);
  }
  auto full = Create(MPAF_OTHERS_NV21 | MPAF_BT601_YCBCR, 16, 16, MPAF_RGB24_R8G8B8, 16, 16, Param());
  const int32_t* f = reinterpret_cast<const int32_t*>(full->ctx->lut);
  EXPECT_EQ(f[255], 255 * 19595);
}

TEST(ConversionPass, YuvToRgbTableLayout) {
  auto rgb32 = Create(MPAF_RGB32_R8G8B8, 16, 16, MPAF_I420, 16, 16, Param());
  // 1280 bytes of clamp table plus three tables of 256 four-byte entries: 1280 + 3072 = 4352. The
  // indexes count four-byte units, so 320 is byte 1280, and each next table starts 256 further on.
  EXPECT_EQ(rgb32->ctx->lutSize, 4352u);
  EXPECT_EQ(rgb32->ctx->lutYIndex, 320u);
  EXPECT_EQ(rgb32->ctx->lutCbIndex, 576u);
  EXPECT_EQ(rgb32->ctx->lutCrIndex, 832u);
  EXPECT_EQ(rgb32->ctx->lut[0], 0);
  // The clamp table has its zero point at byte 512, which leaves room for sums below 0 and above
  // 255 without a compare.
  EXPECT_EQ(rgb32->ctx->lut[512 + 200], 200);
  EXPECT_EQ(rgb32->ctx->lut[1279], 255);
  auto rgb16 = Create(MPAF_RGB16_R5G6B5, 16, 16, MPAF_I420, 16, 16, Param());
  // Here the clamp part takes 480 bytes: 160 for five-bit results with the zero point at 64, then
  // 320 for six-bit results with the zero point at 288. 480 + 3072 = 3552.
  EXPECT_EQ(rgb16->ctx->lutSize, 3552u);
  EXPECT_EQ(rgb16->ctx->lut[64 + 31], 31);
  EXPECT_EQ(rgb16->ctx->lut[159], 31);
  EXPECT_EQ(rgb16->ctx->lut[288 + 63], 63);
  EXPECT_EQ(rgb16->ctx->lut[287], 0);
}

TEST(ConversionPass, BlockRules) {
  struct Case {
    uint32_t dst, src;
    int32_t dw, dh;
    // block is the mode asked for, expect the mode the pass settles on.
    uint32_t resample, orientation, block, expect;
  };
  const Case cases[] = {
      {MPAF_I420, 0x50000830u, 64, 64, 0, 0, 3, 1},         // generic planar source
      {MPAF_I420, MPAF_I420, 32, 32, 2, 0, 4, 4},           // bilinear I420 case
      {MPAF_I420, MPAF_I420, 32, 32, 2, 1, 4, 2},           // transpose alone: not 0/3/5
      {MPAF_OTHERS_NV21, MPAF_OTHERS_NV21, 32, 32, 2, 0, 3, 3},
      {MPAF_I420, MPAF_I420, 32, 32, 0, 3, 3, 2},           // turned and scaled
      {MPAF_I420, MPAF_I420, 64, 64, 0, 3, 3, 3},           // turned 1:1
      {MPAF_YUYV, MPAF_I420, 32, 32, 0, 0, 3, 2},           // packed and scaled
      {MPAF_YUYV, MPAF_I420, 32, 32, 0, 3, 3, 3},           // I420 to YUYV turned
      {MPAF_I420, MPAF_I420, 32, 32, 2, 0, 3, 2},           // bilinear
      {MPAF_I420, MPAF_I420, 64, 64, 0, 0, 7, 1},           // unknown mode
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 32, 32, 2, 0, 3, 3},
  };
  for (const Case& c : cases) {
    // The source is fixed at 64x64, so a 32x32 destination means scaling and a 64x64 one does not.
    // Square images let the turned rows use the same sizes.
    auto pass = Create(c.dst, c.dw, c.dh, c.src, 64, 64, Param(c.resample, c.orientation, c.block));
    EXPECT_EQ(pass->ctx->blockMode, c.expect)
        << std::hex << c.dst << " " << c.src << std::dec << " o" << c.orientation;
  }
  uint32_t palette[2] = {0, 0xFFFFFF};
  MPP_IMAGEINFO dst = {MPAF_RGB24_R8G8B8, 8, 8, nullptr}, src = {MPAF_PAL1, 8, 8, palette};
  MPP_PARAM p = Param(0, 0, 3);
  MPPPass* raw = nullptr;
  ASSERT_EQ(MPPCreatePass(&dst, &src, &p, &raw), MERR_NONE);
  PassPtr pal(raw);
  EXPECT_EQ(pal->ctx->blockMode, 1u);
}

TEST(ConversionPass, FitAndFill) {
  MPP_PARAM p = Param(0, 0, 3);
  p.dwAspect = MPP_ASPECT_FIT;
  auto fit = Create(MPAF_I420, 200, 200, MPAF_I420, 400, 300, p);
  EXPECT_EQ(fit->dstWinX, 0);
  // The window loses 28 rows at the top and at the bottom: 200 - 2 * 28 = 144, a little less than
  // the exact height of 150.
  EXPECT_EQ(fit->dstWinY, 28);
  EXPECT_EQ(fit->dstWinW, 200);
  EXPECT_EQ(fit->dstWinH, 144);
  EXPECT_EQ(fit->stepX, 0x20000u);
  // The step stays at the true scale of 2.0 and is not derived from the rounded window, where 300
  // / 144 would distort the picture.
  EXPECT_EQ(fit->stepY, 0x20000u);
  p.dwAspect = MPP_ASPECT_FILL;
  auto fill = Create(MPAF_I420, 200, 200, MPAF_I420, 400, 300, p);
  // needed width 300 (a multiple of 4), margin 50 rounded down to 48.
  EXPECT_EQ(fill->srcWinX, 48);
  // 400 - 2 * 48 = 304, while the step remains 300 / 200 = 1.5 on both axes.
  EXPECT_EQ(fill->srcWinW, 304);
  EXPECT_EQ(fill->srcWinH, 300);
  EXPECT_EQ(fill->stepX, 0x18000u);
  EXPECT_EQ(fill->stepY, 0x18000u);
  EXPECT_EQ(fill->dstWinW, 200);
}

// A fit or fill whose needed extent rounds to nothing would leave a window
// of zero or negative extent (the fuzzer's find: a 4x9 source fitted into
// 9x1 gave a window of width -3, and its rectangles read before the
// source's first pixel). Such passes are refused.
TEST(ConversionPass, FitOrFillLeavingNoPixelIsRefused) {
  struct Case {
    uint32_t aspect, block;
    int32_t dw, dh, sw, sh;
  } cases[] = {
      {MPP_ASPECT_FIT, 2, 9, 1, 4, 9},    // needed 0, margin 6 of 9
      {MPP_ASPECT_FIT, 1, 1, 9, 9, 1},    // needed 0, margin 5 of 9
      {MPP_ASPECT_FILL, 1, 1, 2, 2, 1},   // cropped source width 0
  };
  // In the second row the needed height is 1 * 1 / 9, which rounds to 0, and margins of 5 on each
  // side would leave 9 - 10 = -1 rows.
  for (const Case& c : cases) {
    MPP_PARAM p = Param(0, 0, c.block);
    p.dwAspect = c.aspect;
    MPP_IMAGEINFO dst = {MPAF_RGB16_R5G6B5, c.dw, c.dh, nullptr}, src = {MPAF_RGB16_R5G6B5, c.sw, c.sh, nullptr};
    MPPPass* raw = nullptr;
    EXPECT_EQ(MPPCreatePass(&dst, &src, &p, &raw), MERR_INVALID_PARAM) << c.dw << "x" << c.dh;
    EXPECT_EQ(raw, nullptr);
  }
  // A thin but real fit still passes.
  MPP_PARAM p = Param(0, 0, 1);
  p.dwAspect = MPP_ASPECT_FIT;
  // The needed width is 4 * 2 / 8 = 1, the smallest that still leaves a pixel.
  auto thin = Create(MPAF_RGB16_R5G6B5, 9, 2, MPAF_RGB16_R5G6B5, 4, 8, p);
  EXPECT_GT(thin->dstWinW, 0);
}

TEST(ConversionPass, SafeRectAndOrientation) {
  MPP_PARAM p = Param(0, 3, 1);
  p.lDstOriginX = 10;
  p.lDstOriginY = 20;
  auto pass = Create(MPAF_I420, 48, 64, MPAF_I420, 64, 48, p);
  EXPECT_EQ(pass->transpose, 1u);
  EXPECT_EQ(pass->mirror, 2u);
  EXPECT_EQ(pass->dstOriginX, 20);  // exchanged into source orientation
  EXPECT_EQ(pass->dstOriginY, 10);
  // The mirrored direction is written backwards, so the sample step is negative while the byte
  // count for the band stays positive.
  EXPECT_EQ(pass->dstPlanes.sampleBytes[0], -1);
  EXPECT_EQ(pass->bandDstBytes[0], 1u);
  // Mirroring moves the rectangle by one pixel: the left edge is 20 + 1 and the right edge 20 + 64
  // + 1.
  EXPECT_EQ(pass->safeRect.left, 21);
  EXPECT_EQ(pass->safeRect.right, 20 + 64 + 1);
  // Unlike the origin above, the window keeps the destination's own orientation, so its X is still
  // 10.
  EXPECT_EQ(pass->dstWinX, 10);
}

TEST(ConversionPass, Failures) {
  MPP_IMAGEINFO ok = {MPAF_I420, 16, 16, nullptr};
  MPP_PARAM p = Param();
  MPPPass* pass = nullptr;
  EXPECT_EQ(MPPCreatePass(nullptr, &ok, &p, &pass), MERR_INVALID_PARAM);
  EXPECT_EQ(MPPCreatePass(&ok, nullptr, &p, &pass), MERR_INVALID_PARAM);
  EXPECT_EQ(MPPCreatePass(&ok, &ok, nullptr, &pass), MERR_INVALID_PARAM);
  Create(MPAF_I420, 0, 16, MPAF_I420, 16, 16, p, MERR_INVALID_PARAM);
  Create(MPAF_I420, 16, 16, MPAF_I420, 16, 0, p, MERR_INVALID_PARAM);
  Create(0x42000000u, 16, 16, MPAF_I420, 16, 16, p, MERR_UNSUPPORTED);
  Create(MPAF_I420, 16, 16, 0x70000006u, 16, 16, p, MERR_UNSUPPORTED);
  // Sizes, origins and clips the 16.16 sampling cannot address or that lie
  // outside the images.
  Create(MPAF_I420, -16, 16, MPAF_I420, 16, 16, p, MERR_INVALID_PARAM);
  // 40000 in 16.16 is 2,621,440,000, more than a signed 32-bit value holds.
  Create(MPAF_I420, 16, 16, MPAF_I420, 40000, 16, p, MERR_INVALID_PARAM);
  MPP_PARAM neg = p;
  neg.lSrcOriginX = -1;
  Create(MPAF_I420, 16, 16, MPAF_I420, 16, 16, neg, MERR_INVALID_PARAM);
  // Starting again from p keeps a single field wrong in each case, so the refusal can only come
  // from that field.
  neg = p;
  neg.lDstOriginY = -4;
  Create(MPAF_I420, 16, 16, MPAF_I420, 16, 16, neg, MERR_INVALID_PARAM);
  neg = p;
  // The clip has zero width and so contains no pixel.
  neg.rcSrcClip = {4, 4, 4, 10};
  Create(MPAF_I420, 16, 16, MPAF_I420, 16, 16, neg, MERR_INVALID_PARAM);
  // A palette code without its palette.
  Create(MPAF_RGB24_R8G8B8, 16, 16, MPAF_PAL8, 16, 16, p, MERR_INVALID_PARAM);
}

}  // namespace
