// The MPP interface and its driver: creation, the interior/strip split,
// bands, orientation, cropping and scaling, rectangle alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mpp_driver.h"
#include "mpp_test_image.h"

namespace {

using mpp_test::Convert;
using mpp_test::FillRandom;
using mpp_test::Image;
using mpp_test::MakeImage;
using mpp_test::Param;

// Owns one handle and destroys it at the end of the test, also when an ASSERT leaves early. It is
// handed on by pointer, because a copy would destroy the same handle twice. A handle that was not
// created stays null, which MPPDestroy accepts.
struct Handle {
  MPP_HANDLE h = nullptr;
  ~Handle() { MPPDestroy(h); }
  // The opaque handle is the address of the driver's record, so the tests can inspect and alter
  // its passes.
  MPPHandleRecord* rec() const { return static_cast<MPPHandleRecord*>(h); }
};

// Destination comes before source, as in MPPCreate. The two infos live only for the duration of
// this call.
MERR_CODE Create(Handle* out, uint32_t dstCode, int32_t dw, int32_t dh, uint32_t srcCode, int32_t sw,
                 int32_t sh, const MPP_PARAM& p) {
  MPP_IMAGEINFO d = {dstCode, dw, dh, nullptr}, s = {srcCode, sw, sh, nullptr};
  return MPPCreate(&d, &s, &p, &out->h);
}

bool Eq(const MRECT& a, const MRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(MppDriver, AutoBlockingSplit) {
  Handle h;
  ASSERT_EQ(Create(&h, MPAF_I420, 128, 128, MPAF_I420, 128, 128, Param(0, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  // Automatic blocking has to provide the pass at index 2; the plan below refers to passes by this
  // index.
  ASSERT_NE(h.rec()->pPasses[2], nullptr);
  MPPRectPlan plan;
  // 101x99 is cut to 100x96, multiples of four, and the rest goes to strips.
  MPPPlanRect(h.rec(), {0, 0, 101, 99}, true, &plan);
  EXPECT_EQ(plan.interiorPass, 2);
  EXPECT_TRUE(Eq(plan.interior, {0, 0, 100, 96}));
  ASSERT_EQ(plan.stripCount, 2);
  // The bottom strip takes the full width and the right one stops at row 96, so the corner is
  // converted once: 9600 + 303 + 96 = 9999 = 101 * 99.
  EXPECT_TRUE(Eq(plan.strips[0], {0, 96, 101, 99}));
  EXPECT_TRUE(Eq(plan.strips[1], {100, 0, 101, 96}));
  // With the flag false the plan falls back to pass 1 and cuts to multiples of two: 9800 + 101 +
  // 98 is again 9999.
  MPPPlanRect(h.rec(), {0, 0, 101, 99}, false, &plan);
  EXPECT_EQ(plan.interiorPass, 1);
  EXPECT_TRUE(Eq(plan.interior, {0, 0, 100, 98}));
  ASSERT_EQ(plan.stripCount, 2);
  EXPECT_TRUE(Eq(plan.strips[0], {0, 98, 101, 99}));
  EXPECT_TRUE(Eq(plan.strips[1], {100, 0, 101, 98}));
  // Two pixels wide: the interior collapses and the strips cover it all once.
  MPPPlanRect(h.rec(), {5, 3, 7, 50}, true, &plan);
  EXPECT_EQ(plan.interior.left, plan.interior.right);
  int area = 0;
  for (int i = 0; i < plan.stripCount; ++i)
    area += (plan.strips[i].right - plan.strips[i].left) * (plan.strips[i].bottom - plan.strips[i].top);
  // An overlap or a gap would change the sum of 2 * 47 = 94.
  EXPECT_EQ(area, 2 * 47);
  // Vector-pass rules.
  h.rec()->pPasses[2]->vectorPass = 1;
  MPPPlanRect(h.rec(), {0, 0, 640, 480}, true, &plan);
  EXPECT_TRUE(Eq(plan.interior, {0, 0, 640, 480}));
  EXPECT_EQ(plan.stripCount, 0);
  // 0x18000 is one and a half times the 0x10000 put back at the end. With this step the interior
  // keeps 16 columns and 8 rows away from each edge: 640 - 16 = 624 and 480 - 8 = 472.
  h.rec()->pPasses[2]->stepX = 0x18000;
  MPPPlanRect(h.rec(), {0, 0, 640, 480}, true, &plan);
  EXPECT_TRUE(Eq(plan.interior, {16, 8, 624, 472}));
  h.rec()->pPasses[2]->vectorPass = 0;
  h.rec()->pPasses[2]->stepX = 0x10000;
}

TEST(MppDriver, BandHeight) {
  Handle a, b;
  ASSERT_EQ(Create(&a, MPAF_I420, 100, 100, MPAF_I420, 100, 100, Param(0, 1)), MERR_NONE);
  EXPECT_EQ(MPPBandHeight(a.rec()->pPasses[0]), 32);
  MPP_PARAM p = Param(0, 1);
  // The field does not count pixel rows: 4 gives a band of 64, while the default above gives 32.
  p.dwBandRows = 4;
  ASSERT_EQ(Create(&b, MPAF_I420, 100, 100, MPAF_I420, 100, 100, p), MERR_NONE);
  EXPECT_EQ(MPPBandHeight(b.rec()->pPasses[0]), 64);
}

// Every destination pixel of these conversions depends only on where it
// is, so blocks, strips, bands and rectangles must not change the result.
TEST(MppDriver, BlockingBandsAndRectsDoNotChangeTheResult) {
  struct Case {
    uint32_t dst, src;
    int32_t dw, dh, sw, sh;
    uint32_t resample, orientation;
  };
  // The table covers all eight orientations, with and without scaling. Each destination has at
  // least one odd side, so the blocks cannot cover it without strips. Odd orientations swap the
  // sides, as in 75x101 from 101x75.
  const Case cases[] = {
      {MPAF_I420, MPAF_I420, 101, 75, 101, 75, 0, 0},  {MPAF_I420, MPAF_I420, 75, 101, 101, 75, 0, 3},
      {MPAF_I420, MPAF_I420, 75, 101, 101, 75, 0, 5},  {MPAF_I420, MPAF_I420, 101, 75, 101, 75, 0, 6},
      {MPAF_I420, MPAF_I420, 61, 83, 120, 90, 2, 1},   {MPAF_OTHERS_NV21, MPAF_I444, 99, 70, 50, 35, 2, 2},
      {MPAF_YUYV, MPAF_I420, 70, 99, 50, 35, 0, 7},    {MPAF_RGB24_R8G8B8, MPAF_I420, 77, 66, 90, 80, 2, 4},
      {MPAF_GRAY8, MPAF_RGB32_R8G8B8, 66, 77, 80, 90, 0, 3},
  };
  for (const Case& c : cases) {
    Image src = MakeImage(c.src, c.sw, c.sh, 3);
    FillRandom(src, c.dw);
    // Block setting 1 is the reference for the automatic one.
    Image single = MakeImage(c.dst, c.dw, c.dh);
    ASSERT_EQ(Convert(single, src, Param(c.resample, c.orientation, 1)), MERR_NONE);
    Image autoAligned = MakeImage(c.dst, c.dw, c.dh);
    ASSERT_EQ(Convert(autoAligned, src, Param(c.resample, c.orientation, MPP_BLOCK_AUTO)), MERR_NONE);
    EXPECT_TRUE(mpp_test::SameData(single, autoAligned)) << std::hex << c.dst << " o" << c.orientation;
    Image autoOdd = MakeImage(c.dst, c.dw, c.dh, 1);  // odd pitch: the 2x2 interior
    // The reference is made again with the same odd pitch, so that the two images compared have
    // the same memory layout.
    Image singleOdd = MakeImage(c.dst, c.dw, c.dh, 1);
    ASSERT_EQ(Convert(autoOdd, src, Param(c.resample, c.orientation, MPP_BLOCK_AUTO)), MERR_NONE);
    ASSERT_EQ(Convert(singleOdd, src, Param(c.resample, c.orientation, 1)), MERR_NONE);
    EXPECT_TRUE(mpp_test::SameData(singleOdd, autoOdd)) << std::hex << c.dst << " o" << c.orientation;

    // A rectangle writes exactly its own pixels, with the same values.
    if (c.dst != MPAF_I420 && c.dst != MPAF_GRAY8) continue;
    // Right and bottom are exclusive. For the 101x75 case this is {3, 5, 94, 73}, whose odd left
    // and top edges do not fall on block boundaries.
    const MRECT rect = {3, 5, c.dw - 7, c.dh - 2};
    Image part = MakeImage(c.dst, c.dw, c.dh);
    // The filler makes a write outside the rectangle visible, as those bytes must still be 0xEE
    // afterwards.
    for (auto& d : part.data) std::fill(d.begin(), d.end(), 0xEE);
    ASSERT_EQ(Convert(part, src, Param(c.resample, c.orientation, MPP_BLOCK_AUTO), &rect), MERR_NONE);
    // Columns are compared with the rectangle directly, which works because both formats let
    // through hold one byte per pixel in plane 0. Chroma is not compared here.
    for (int32_t y = 0; y < c.dh; ++y)
      for (int32_t x = 0; x < c.dw; ++x) {
        const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
        ASSERT_EQ(part.at(0, x, y), inside ? single.at(0, x, y) : 0xEE) << x << "," << y;
      }
  }
}

TEST(MppDriver, NearestHalvingPicksEvenSamples) {
  Image src = MakeImage(MPAF_GRAY8, 64, 48);
  FillRandom(src, 9);
  Image dst = MakeImage(MPAF_GRAY8, 32, 24);
  ASSERT_EQ(Convert(dst, src, Param(0, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(dst.at(0, x, y), src.at(0, 2 * x, 2 * y));
  // Cropping: the source window starts at the source origin.
  MPP_PARAM p = Param();
  p.lSrcOriginX = 10;
  p.lSrcOriginY = 6;
  Image crop = MakeImage(MPAF_GRAY8, 20, 16);
  // Both windows are 20x16 although the source image is 64x48. The pitch passed to MPProcess is
  // still that of the whole image, and the origin shifts the reading to columns 10 to 29 and rows
  // 6 to 21.
  MPP_IMAGEINFO di = {MPAF_GRAY8, 20, 16, nullptr}, si = {MPAF_GRAY8, 20, 16, nullptr};
  MPP_HANDLE h = nullptr;
  ASSERT_EQ(MPPCreate(&di, &si, &p, &h), MERR_NONE);
  // The null rectangle means the whole destination.
  ASSERT_EQ(MPProcess(h, crop.plane, nullptr, crop.pitch, src.plane, src.pitch), MERR_NONE);
  MPPDestroy(h);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(crop.at(0, x, y), src.at(0, x + 10, y + 6));
}

TEST(MppDriver, BilinearDoublingMatchesCentredModel) {
  Image src = MakeImage(MPAF_GRAY8, 40, 30);
  FillRandom(src, 4);
  Image dst = MakeImage(MPAF_GRAY8, 80, 60);
  ASSERT_EQ(Convert(dst, src, Param(2, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  double worst = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      // Pixel centres are aligned: x = 1 gives 0.25, x = 0 gives -0.25 and is clamped to 0, and x
      // = 79 gives 39.25 and is clamped to 39.
      const double fx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, 39.0);
      const double fy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, 29.0);
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      // At the last column or row both neighbours are the same sample, so the model does not read
      // outside the source.
      const int x1 = std::min(x0 + 1, 39), y1 = std::min(y0 + 1, 29);
      const double ax = fx - x0, ay = fy - y0;
      const double v = (1 - ay) * ((1 - ax) * src.at(0, x0, y0) + ax * src.at(0, x1, y0)) +
                       ay * ((1 - ax) * src.at(0, x0, y1) + ax * src.at(0, x1, y1));
      worst = std::max(worst, std::abs(dst.at(0, x, y) - v));
    }
  // Both interpolation steps truncate, each losing less than one level.
  EXPECT_LT(worst, 2.0);
}

TEST(MppDriver, AlignExamples) {
  Handle nearest, bilinear;
  ASSERT_EQ(Create(&nearest, MPAF_I420, 20, 20, MPAF_I420, 40, 40, Param(0)), MERR_NONE);
  ASSERT_EQ(Create(&bilinear, MPAF_I420, 20, 20, MPAF_I420, 40, 40, Param(2)), MERR_NONE);
  // MPPAlign computes whichever rectangle is empty from the other one, so s starts as zeros.
  MRECT d = {0, 0, 10, 10}, s = {0, 0, 0, 0};
  ASSERT_EQ(MPPAlign(nearest.h, &d, &s), MERR_NONE);
  // The last destination column, 9, reads source column 18, which makes the exclusive end 19 and
  // not 20.
  EXPECT_TRUE(Eq(s, {0, 0, 19, 19}));
  EXPECT_TRUE(Eq(d, {0, 0, 10, 10}));
  // s must be emptied again: with both rectangles filled the call is refused, as checked below.
  s = {0, 0, 0, 0};
  ASSERT_EQ(MPPAlign(bilinear.h, &d, &s), MERR_NONE);
  // Bilinear reads neighbouring samples as well, so its source rectangle reaches two further than
  // the nearest one.
  EXPECT_TRUE(Eq(s, {0, 0, 21, 21}));
  // Clamped to the clip.
  d = {10, 10, 20, 20};
  s = {0, 0, 0, 0};
  ASSERT_EQ(MPPAlign(bilinear.h, &d, &s), MERR_NONE);
  EXPECT_EQ(s.right, 40);
  // The way back covers the destination of the whole source.
  MRECT whole = {0, 0, 40, 40}, back = {0, 0, 0, 0};
  ASSERT_EQ(MPPAlign(nearest.h, &back, &whole), MERR_NONE);
  EXPECT_TRUE(Eq(back, {0, 0, 20, 20}));
  // Both given, or null: 2.
  EXPECT_EQ(MPPAlign(nearest.h, &d, &whole), MERR_INVALID_PARAM);
  EXPECT_EQ(MPPAlign(nearest.h, nullptr, &whole), MERR_INVALID_PARAM);
  EXPECT_EQ(MPPAlign(nullptr, &d, &s), MERR_INVALID_PARAM);
}

TEST(MppDriver, AlignFollowsOrientation) {
  // A quarter turn of a 40x30 source at 1:1: the source's top rows go to
  // the destination's right columns, and the rectangles map both ways.
  Handle h;
  MPP_PARAM p = Param(0, 3);
  p.lDstOriginX = 4;
  p.lDstOriginY = 2;
  ASSERT_EQ(Create(&h, MPAF_GRAY8, 30, 40, MPAF_GRAY8, 40, 30, p), MERR_NONE);
  MRECT src = {0, 0, 40, 5}, dst = {0, 0, 0, 0};
  ASSERT_EQ(MPPAlign(h.h, &dst, &src), MERR_NONE);
  // Source rows 0 to 4 of 30 land in columns 25 to 29, and the origin (4, 2) is added on top,
  // giving 29 to 34 across and 2 to 42 down.
  EXPECT_TRUE(Eq(dst, {4 + 25, 2, 4 + 30, 2 + 40}))
      << dst.left << " " << dst.top << " " << dst.right << " " << dst.bottom;
  MRECT again = {0, 0, 0, 0};
  // The result goes back in as the given rectangle, and the source rows must return without growth
  // or origin offset.
  ASSERT_EQ(MPPAlign(h.h, &dst, &again), MERR_NONE);
  EXPECT_TRUE(Eq(again, {0, 0, 40, 5}))
      << again.left << " " << again.top << " " << again.right << " " << again.bottom;
}

TEST(MppDriver, CreateLeavesTheCallersRecords) {
  MPP_IMAGEINFO d = {MPAF_RGB32_A8R8G8B8, 4, 4, nullptr}, s = {MPAF_I420, 4, 4, nullptr};
  MPP_PARAM p = Param();
  p.dwDither = 1;
  p.dwAlpha = 66;
  MPP_HANDLE h = nullptr;
  ASSERT_EQ(MPPCreate(&d, &s, &p, &h), MERR_NONE);
  EXPECT_EQ(d.dwPixelArrayFormat, MPAF_RGB32_A8R8G8B8);
  EXPECT_EQ(p.dwDither, 1u);
  const MPPPass* pass = static_cast<MPPHandleRecord*>(h)->pPasses[0];
  EXPECT_EQ(pass->ctx->dstFmt.redMask, 0xFF0000u);  // converted as 0x17000777
  // Dithering was requested but is dropped for a 32-bit destination. The change shows in the pass,
  // while p keeps its 1 for the 16-bit handle below.
  EXPECT_EQ(pass->dither, 0u);
  EXPECT_EQ(pass->alpha, 66u);
  MPPDestroy(h);
  MPP_IMAGEINFO d16 = {MPAF_RGB16_R5G6B5, 4, 4, nullptr};
  ASSERT_EQ(MPPCreate(&d16, &s, &p, &h), MERR_NONE);
  EXPECT_EQ(static_cast<MPPHandleRecord*>(h)->pPasses[0]->dither, 1u);
  MPPDestroy(h);
  MPPDestroy(nullptr);
}

TEST(MppDriver, Failures) {
  MPP_IMAGEINFO ok = {MPAF_I420, 8, 8, nullptr}, zero = {MPAF_I420, 0, 8, nullptr};
  MPP_IMAGEINFO bad = {0x42000000u, 8, 8, nullptr};
  MPP_PARAM p = Param(0, 0, MPP_BLOCK_AUTO);
  // A non-null start value shows that a failed MPPCreate clears the handle. It is not a real
  // handle and must not reach MPPDestroy.
  MPP_HANDLE h = reinterpret_cast<MPP_HANDLE>(1);
  EXPECT_EQ(MPPCreate(nullptr, &ok, &p, &h), MERR_INVALID_PARAM);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(MPPCreate(&ok, &ok, &p, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MPPCreate(&zero, &ok, &p, &h), MERR_INVALID_PARAM);
  EXPECT_EQ(MPPCreate(&ok, &bad, &p, &h), MERR_UNSUPPORTED);
  EXPECT_EQ(h, nullptr);

  ASSERT_EQ(MPPCreate(&ok, &ok, &p, &h), MERR_NONE);
  Image a = MakeImage(MPAF_I420, 8, 8), b = MakeImage(MPAF_I420, 8, 8);
  EXPECT_EQ(MPProcess(h, nullptr, nullptr, a.pitch, b.plane, b.pitch), MERR_INVALID_PARAM);
  EXPECT_EQ(MPProcess(h, a.plane, nullptr, nullptr, b.plane, b.pitch), MERR_INVALID_PARAM);
  EXPECT_EQ(MPProcess(nullptr, a.plane, nullptr, a.pitch, b.plane, b.pitch), MERR_INVALID_PARAM);
  // I420 needs all three planes, so missing chroma is refused for the destination and for the
  // source alike.
  uint8_t* noChroma[3] = {a.plane[0], nullptr, nullptr};
  EXPECT_EQ(MPProcess(h, noChroma, nullptr, a.pitch, b.plane, b.pitch), MERR_INVALID_PARAM);
  EXPECT_EQ(MPProcess(h, a.plane, nullptr, a.pitch, noChroma, b.pitch), MERR_INVALID_PARAM);
  // A rectangle outside the window converts nothing and succeeds.
  const MRECT outside = {20, 20, 30, 30};
  EXPECT_EQ(MPProcess(h, a.plane, &outside, a.pitch, b.plane, b.pitch), MERR_NONE);
  MPPDestroy(h);
}

TEST(MppDriver, ProcessExWritesIntoABandBuffer) {
  Image src = MakeImage(MPAF_I420, 48, 40);
  FillRandom(src, 12);
  Image whole = MakeImage(MPAF_OTHERS_NV21, 48, 40);
  ASSERT_EQ(Convert(whole, src, Param(0, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  // Rows 16..31 of the destination into a buffer of their own.
  Image band = MakeImage(MPAF_OTHERS_NV21, 48, 16);
  MPP_IMAGEINFO di = {MPAF_OTHERS_NV21, 48, 40, nullptr}, si = {MPAF_I420, 48, 40, nullptr};
  MPP_PARAM p = Param(0, 0, MPP_BLOCK_AUTO);
  MPP_HANDLE h = nullptr;
  ASSERT_EQ(MPPCreate(&di, &si, &p, &h), MERR_NONE);
  const MPOINT origin = {0, 16};
  // The rectangle is in coordinates of the whole destination, and the origin names the destination
  // pixel that the buffer's first byte stands for. Row 16 is therefore written to row 0 of the
  // band. An even start row keeps each pair of luma rows with its chroma row.
  const MRECT rect = {0, 16, 48, 32};
  ASSERT_EQ(MPProcessEx(h, band.plane, &origin, &rect, band.pitch, src.plane, src.pitch), MERR_NONE);
  MPPDestroy(h);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(band.at(0, x, y), whole.at(0, x, y + 16));
  // Sixteen luma rows have eight chroma rows, starting at 16 / 2 = 8. Each holds 24 pairs, so 48
  // bytes are compared.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(band.at(1, x, y), whole.at(1, x, y + 8));
}

TEST(MppDriver, VersionInfo) {
  // minor starts at 9 so that the expected 0 can only come from the call.
  uint32_t major = 0, minor = 9, build = 0;
  char text[32];
  std::memset(text, 'x', sizeof(text));
  // Eight bytes cannot hold the nine characters and their terminator. The call still succeeds and
  // fills in the numbers, but leaves the text alone.
  EXPECT_EQ(PostProcessGetVersionInfo(&major, &minor, &build, text, 8), MERR_NONE);
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(build, 8u);
  EXPECT_EQ(PostProcessGetVersionInfo(&major, &minor, &build, text, 32), MERR_NONE);
  EXPECT_STREQ(text, "SVN:00000");
  // The text is padded with zeros up to 16 bytes; byte 16 keeps its filler, although the stated
  // size is 32.
  for (int i = 9; i < 16; ++i) EXPECT_EQ(text[i], 0);
  EXPECT_EQ(text[16], 'x');
}

}  // namespace
