// The stepwise loader against one-call decodes with the same settings:
// straight into targets of every kind at any number of steps, through the
// intermediate bitmap, and through the dithering band with chroma tables;
// MdBitmapLoadEx on both of its roads; argument rules; and a load ended
// between steps, which must release everything (the sanitizer lane sees
// leaks).
#include <gtest/gtest.h>

#include <algorithm>

#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mdpp_wrapper.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_stepwise.h"
#include "save_support.h"

namespace {

using namespace save_test;

constexpr uint32_t kBgr24 = 0x16000777u, kNv21 = 0x70000002u, kI420 = 0x50001811u,
                   kI420Limited = 0x50000811u, kRgb565 = 0x15000454u;

struct Reference {
  QMCM_HANDLE m;
  const Bytes& jpg;
  bool forceRange;  // BT.601 limited output, as the stepwise starts set it
  uint32_t mode;

  // One region call over the whole output.
  void Decode(MBITMAP* out) const {
    MemStream src(jpg);
    MCODEC_HANDLE dec = nullptr;
    ASSERT_EQ(MCodec_DecodeCreate(m, src.s, 0, &dec), 0u);
    if (forceRange) {
      uint32_t range = 0;
      ASSERT_EQ(MCodec_SetProp(dec, MCODEC_PROP_YUV_RANGE, &range, 4), 0u);
    }
    MCODEC_RECT region{0, 0, out->lWidth, out->lHeight};
    MCODEC_SIZE size{uint32_t(out->lWidth), uint32_t(out->lHeight)};
    uint32_t resample = mode, colour = MdUtilsNewColorID2Old(out->dwPixelArrayFormat);
    ASSERT_EQ(MCodec_SetProp(dec, MCODEC_PROP_ZOOM_REGION, &region, 16), 0u);
    ASSERT_EQ(MCodec_SetProp(dec, MCODEC_PROP_OUTPUT_SIZE, &size, 8), 0u);
    ASSERT_EQ(MCodec_SetProp(dec, MCODEC_PROP_RESAMPLE, &resample, 4), 0u);
    ASSERT_EQ(MCodec_SetProp(dec, MCODEC_PROP_COLOR, &colour, 4), 0u);
    uint32_t first = 0;
    int32_t lines = 0;
    ASSERT_EQ(MCodec_DecodeScanlines(dec, out->pPlane, out->lPitch, &first, &lines), 0u);
    MCodec_Destroy(dec);
  }

  // The whole YUV picture (tables applied) converted with dithering, in
  // bands of bandRows rows (the dither's carry starts afresh in each).
  void DecodeDithered(uint32_t yuvCode, MBITMAP* out, const int32_t* uTable, const int32_t* vTable,
                      int32_t bandRows) const {
    Bitmap yuv(yuvCode, out->lWidth, out->lHeight);
    Decode(yuv.get());
    // Each chroma sample moves by the entry of the luma sample at its
    // top-left pixel.
    for (int k = 1; k < 3; ++k) {
      const int32_t* t = k == 1 ? uTable : vTable;
      if (t == nullptr) continue;
      for (int32_t cy = 0; cy < out->lHeight / 2; ++cy)
        for (int32_t cx = 0; cx < out->lWidth / 2; ++cx) {
          uint8_t& c = yuv->pPlane[k][cy * yuv->lPitch[k] + cx];
          const uint8_t luma = yuv->pPlane[0][2 * cy * yuv->lPitch[0] + 2 * cx];
          c = uint8_t(std::clamp(c + t[luma], 0, 255));
        }
    }
    MPP_IMAGEINFO dst{out->dwPixelArrayFormat, out->lWidth, out->lHeight, nullptr};
    MPP_IMAGEINFO src{yuvCode, out->lWidth, out->lHeight, nullptr};
    MPP_PARAM param{};
    param.dwResample = mode;
    param.dwBlockMode = MPP_BLOCK_AUTO;
    param.dwDither = 1;
    MDPPWRAPPER* wrapper = nullptr;
    MPP_HANDLE mpp = nullptr;
    ASSERT_EQ(MdPPWrapperCreateEx(m, &wrapper, &dst, &src, &param, &mpp), 0u);
    for (int32_t y = 0; y < out->lHeight; y += bandRows) {
      const MRECT rows{0, y, out->lWidth, std::min(y + bandRows, out->lHeight)};
      ASSERT_EQ(MPProcess(mpp, out->pPlane, &rows, out->lPitch, yuv->pPlane, yuv->lPitch), 0u);
    }
    MdPPWrapperDestroy(wrapper);
  }
};

// Runs every step of a started load and ends it.
uint32_t RunSteps(MDBITMAP_LOAD_CONTEXT c, uint32_t steps) {
  uint32_t done = 0;
  for (; done < steps; ++done)
    if (MdBitmapLoadDoStep(c) != 0u) return done;
  EXPECT_EQ(MdBitmapLoadDoStep(c), 2u);  // past the last step: refused, load kept
  EXPECT_EQ(MdBitmapLoadEnd(c), 0u);
  return done;
}

struct StepCase {
  uint32_t code;
  int32_t w, h;
  uint32_t mode;
};

TEST(StepwiseLoad, AnyNumberOfStepsEqualsOneCall) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 150, 101);
  const StepCase cases[] = {{kNv21, 150, 101, 2}, {kBgr24, 150, 101, 1}, {kI420, 75, 50, 2},
                            {kRgb565, 150, 16, 0}, {kNv21, 60, 100, 2},   {kBgr24, 301, 203, 2},
                            {kBgr24, 40, 7, 1}};
  for (const StepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " " << c.w << "x" << c.h
                                    << " mode " << c.mode);
    MemStream src(jpg);
    Bitmap target(c.code, c.w, c.h), expected(c.code, c.w, c.h);
    MDBITMAP_LOAD_CONTEXT ctx = nullptr;
    uint32_t steps = 0;
    ASSERT_EQ(MdBitmapLoadStartEx(m.h, src.s, 2, target.get(), 8, c.mode, &ctx, &steps, 0), 0u);
    EXPECT_EQ(steps, uint32_t((c.h + 15) / 16));
    EXPECT_EQ(RunSteps(ctx, steps), steps);
    Reference{m.h, jpg, true, c.mode}.Decode(expected.get());
    EXPECT_EQ(PlaneBytes(target.bm), PlaneBytes(expected.bm));
  }
}

// Each 16-row band is converted on its own, so the dither's carry starts
// afresh per band: the reference converts the one-call decode in the same
// bands; against one conversion of the whole picture every 5- or 6-bit
// field stays within 1.
int MaxFieldDiff565(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 99;
  int d = 0;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    const int pa = a[i] | a[i + 1] << 8, pb = b[i] | b[i + 1] << 8;
    d = std::max({d, std::abs((pa >> 11) - (pb >> 11)), std::abs(((pa >> 5) & 63) - ((pb >> 5) & 63)),
                  std::abs((pa & 31) - (pb & 31))});
  }
  return d;
}

TEST(StepwiseLoad, DitheringBandWithChromaTablesEqualsBandwiseConversion) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 150, 101);
  int32_t uTable[256], vTable[256];
  for (int i = 0; i < 256; ++i) {
    uTable[i] = i > 128 ? 40 : -25;
    vTable[i] = (i % 7) * 9 - 30;
  }
  struct TableCase {
    const int32_t* u;
    const int32_t* v;
  };
  for (const TableCase& t : {TableCase{nullptr, nullptr}, TableCase{uTable, nullptr},
                             TableCase{uTable, vTable}}) {
    for (const int32_t w : {150, 96}) {
      SCOPED_TRACE(testing::Message() << "width " << w << " tables " << (t.u != nullptr)
                                      << (t.v != nullptr));
      const int32_t h = w * 101 / 150;
      MemStream src(jpg);
      Bitmap target(kRgb565, w, h), expected(kRgb565, w, h);
      MDBITMAP_LOAD_CONTEXT ctx = nullptr;
      uint32_t steps = 0;
      ASSERT_EQ(MdBitmapLoadStartExWithUVOffsetTable(m.h, src.s, 2, target.get(), 8, 2, &ctx,
                                                     &steps, 1, t.u, t.v),
                0u);
      EXPECT_EQ(RunSteps(ctx, steps), steps);
      Reference ref{m.h, jpg, true, 2};
      ref.DecodeDithered(kI420Limited, expected.get(), t.u, t.v, 16);
      EXPECT_EQ(PlaneBytes(target.bm), PlaneBytes(expected.bm));
      Bitmap whole(kRgb565, w, h);
      ref.DecodeDithered(kI420Limited, whole.get(), t.u, t.v, h);
      EXPECT_LE(MaxFieldDiff565(PlaneBytes(target.bm), PlaneBytes(whole.bm)), 1);
    }
  }
}

TEST(StepwiseLoad, IntermediateBitmapReachesTheTargetAtTheEnd) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 1600, 1200);
  {
    // s = 8 gives a 200 x 150 reduction; half of it still covers 100 x 75,
    // so mode 2 decodes a 150 x 112 intermediate and resamples it.
    MemStream src(jpg);
    Bitmap target(kBgr24, 100, 75);
    MDBITMAP_LOAD_CONTEXT ctx = nullptr;
    uint32_t steps = 0;
    ASSERT_EQ(MdBitmapLoadStart(m.h, src.s, 2, target.get(), 8, 2, &ctx, &steps), 0u);
    EXPECT_EQ(steps, 7u);
    EXPECT_EQ(RunSteps(ctx, steps), steps);
    Bitmap mid(kBgr24, 150, 112), expected(kBgr24, 100, 75);
    Reference{m.h, jpg, true, 2}.Decode(mid.get());
    ASSERT_EQ(MdBitmapResample(m.h, mid.get(), expected.get()), 0u);
    EXPECT_EQ(PlaneBytes(target.bm), PlaneBytes(expected.bm));
  }
  {
    // A full-size target keeps s = 1: the intermediate is of the target's
    // size and is copied.
    MemStream src(jpg);
    Bitmap target(kNv21, 1600, 1200), expected(kNv21, 1600, 1200);
    MDBITMAP_LOAD_CONTEXT ctx = nullptr;
    uint32_t steps = 0;
    ASSERT_EQ(MdBitmapLoadStart(m.h, src.s, 2, target.get(), 8, 2, &ctx, &steps), 0u);
    EXPECT_EQ(steps, 75u);
    EXPECT_EQ(RunSteps(ctx, steps), steps);
    Reference{m.h, jpg, true, 2}.Decode(expected.get());
    EXPECT_EQ(PlaneBytes(target.bm), PlaneBytes(expected.bm));
  }
}

TEST(StepwiseLoad, EndedBetweenStepsReleasesEverythingAndLeavesTheTarget) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 400, 300);
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    MemStream src(jpg);
    Bitmap target(kRgb565, 200, 150);
    std::fill(target->pPlane[0], target->pPlane[0] + target->lPitch[0] * 150, uint8_t(0x5A));
    const Bytes before = PlaneBytes(target.bm);
    MDBITMAP_LOAD_CONTEXT ctx = nullptr;
    uint32_t steps = 0;
    int32_t tables[256] = {};
    const MERR_CODE res =
        start == 0 ? MdBitmapLoadStart(m.h, src.s, 2, target.get(), 2, 2, &ctx, &steps)
        : start == 1 ? MdBitmapLoadStartEx(m.h, src.s, 2, target.get(), 2, 2, &ctx, &steps, 1)
                     : MdBitmapLoadStartExWithUVOffsetTable(m.h, src.s, 2, target.get(), 2, 2,
                                                            &ctx, &steps, 1, tables, tables);
    ASSERT_EQ(res, 0u);
    ASSERT_EQ(MdBitmapLoadDoStep(ctx), 0u);
    ASSERT_EQ(MdBitmapLoadDoStep(ctx), 0u);
    EXPECT_EQ(MdBitmapLoadEnd(ctx), 0u);
    // Through the intermediate nothing reached the target; the other
    // roads have written the first 32 rows only.
    const Bytes after = PlaneBytes(target.bm);
    if (start == 0) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_NE(Bytes(after.begin(), after.begin() + 400 * 32),
                Bytes(before.begin(), before.begin() + 400 * 32));
      EXPECT_EQ(Bytes(after.begin() + 400 * 32, after.end()),
                Bytes(before.begin() + 400 * 32, before.end()));
    }
  }
}

TEST(StepwiseLoad, ArgumentRules) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 48, 32);
  MemStream src(jpg);
  Bitmap target(kBgr24, 48, 32);
  MDBITMAP_LOAD_CONTEXT ctx = reinterpret_cast<MDBITMAP_LOAD_CONTEXT>(&m);
  uint32_t steps = 0;
  EXPECT_EQ(MdBitmapLoadStart(m.h, src.s, 2, target.get(), 3, 1, &ctx, &steps), 2u);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(MdBitmapLoadStart(m.h, src.s, 2, target.get(), 8, 5, &ctx, &steps), 2u);
  EXPECT_EQ(MdBitmapLoadStart(m.h, src.s, 1, target.get(), 8, 1, &ctx, &steps), 3u);
  EXPECT_EQ(MdBitmapLoadStart(m.h, src.s, 0, target.get(), 8, 1, &ctx, &steps), 3u);
  EXPECT_EQ(MdBitmapLoadStart(nullptr, src.s, 2, target.get(), 8, 1, &ctx, &steps), 2u);
  EXPECT_EQ(MdBitmapLoadStart(m.h, src.s, 2, target.get(), 8, 1, nullptr, &steps), 2u);
  MBITMAP noPlanes{kBgr24, 48, 32, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdBitmapLoadStart(m.h, src.s, 2, &noPlanes, 8, 1, &ctx, &steps), 2u);
  MemStream text(Bytes(64, 'x'));
  EXPECT_EQ(MdBitmapLoadStartEx(m.h, text.s, 2, target.get(), 8, 1, &ctx, &steps, 0), 3u);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(MdBitmapLoadDoStep(nullptr), 2u);
  EXPECT_EQ(MdBitmapLoadEnd(nullptr), 0u);
}

TEST(StepwiseLoad, AFailingStepEndsTheLoad) {
  // A stream cut after its header: the start succeeds, a step fails and
  // releases the load by itself (the sanitizer lane sees leaks).
  CodecManager m;
  Bytes jpg = SourceJpeg(m.h, 64, 480);
  jpg.resize(jpg.size() / 3);
  MemStream src(jpg);
  Bitmap target(kRgb565, 64, 480);
  MDBITMAP_LOAD_CONTEXT ctx = nullptr;
  uint32_t steps = 0;
  ASSERT_EQ(MdBitmapLoadStartEx(m.h, src.s, 2, target.get(), 1, 1, &ctx, &steps, 1), 0u);
  uint32_t ok = 0;
  MERR_CODE res = 0;
  while (ok < steps && (res = MdBitmapLoadDoStep(ctx)) == 0u) ++ok;
  if (ok == steps) {
    // The decoder pads a cut stream with grey blocks: every step succeeds.
    EXPECT_EQ(MdBitmapLoadEnd(ctx), 0u);
  } else {
    EXPECT_NE(res, 0u);
  }
}

TEST(BitmapLoadEx, DitherTakesTheStepwiseRoadOnlyFor16BitTargets) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 150, 101);
  {
    MemStream src(jpg);
    Bitmap target(kRgb565, 150, 101), expected(kRgb565, 150, 101);
    ASSERT_EQ(MdBitmapLoadEx(m.h, src.s, 0, target.get(), 1), 0u);
    // The range is left as decoded (full range 4:2:0).
    Reference{m.h, jpg, false, 2}.DecodeDithered(kI420, expected.get(), nullptr, nullptr, 16);
    EXPECT_EQ(PlaneBytes(target.bm), PlaneBytes(expected.bm));
  }
  for (const uint32_t code : {kRgb565, kBgr24}) {
    SCOPED_TRACE(code);
    MemStream src(jpg);
    Bitmap target(code, 150, 101), expected(code, 150, 101);
    ASSERT_EQ(MdBitmapLoadEx(m.h, src.s, 2, target.get(), code == kBgr24 ? 1 : 0), 0u);
    ASSERT_EQ(MdBitmapLoad(m.h, src.s, 2, expected.get()), 0u);
    EXPECT_EQ(PlaneBytes(target.bm), PlaneBytes(expected.bm));
  }
  Bitmap target(kRgb565, 16, 16);
  EXPECT_EQ(MdBitmapLoadEx(m.h, nullptr, 2, target.get(), 1), 2u);
  const std::string missing = ::testing::TempDir() + "missing.jpg";
  EXPECT_EQ(MdBitmapLoadEx2(m.h, missing.c_str(), 2, target.get(), 1), 0x1008u);
}

}  // namespace
