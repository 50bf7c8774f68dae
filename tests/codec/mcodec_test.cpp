// MCodec handles and the decoding pipeline over test-only plug-ins:
// candidate order and failures, framework properties, the region path
// into NV21 against one whole-image post-process conversion, reductions,
// the row cache, progress, and probing with a decoder fallback.
#include <gtest/gtest.h>

#include <vector>

#include "codec/mcodec.h"
#include "codec/mimg_info.h"
#include "fake_planar_decoder.h"
#include "mcodec_context.h"
#include "postprocess/mpp_process.h"

namespace {

constexpr uint32_t kDec = MCODEC_CLASS_DECODER;

// Gives each test a new manager and an open stream. Handles are not tracked, so a test has to
// destroy its own before TearDown closes the stream and the manager they were made from.
class MCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake decoders' counters and settings are shared between tests. Without this reset,
    // counts and image sizes would carry over, so a test sets its own values after this point and
    // before it creates a handle.
    fake::Shared() = fake::Stats();
    ASSERT_EQ(QMCM_Create(nullptr, &mgr_), 0u);
    bytes_ = fake::StreamBytes();
    // The bytes are a member, so the memory behind the stream lasts as long as the stream does.
    stream_ = MStreamOpenFromMemoryBlock(bytes_.data(), static_cast<int64_t>(bytes_.size()));
  }
  void TearDown() override {
    MStreamClose(stream_);
    QMCM_Destroy(mgr_);
  }
  // By default the fake poses as the JPEG decoder, whose component ID gets special treatment for
  // the zoom region. A failed ASSERT in here leaves this helper but not the calling test.
  void RegisterPlanar(uint32_t id = MCODEC_COMPID_JPEG_DECODER, uint32_t priority = 3,
                      uint32_t subtype = 2) {
    ASSERT_EQ(QMCM_RegisterEx(mgr_, id, kDec, subtype, priority, fake::CreatePlanar), 0u);
  }
  // The 0 names no component, so the manager's candidates for the stream's type are tried. EXPECT
  // does not stop the test on failure, hence the null checks after the calls.
  MCODEC_HANDLE Create() {
    MCODEC_HANDLE h = nullptr;
    EXPECT_EQ(MCodec_DecodeCreate(mgr_, stream_, 0, &h), 0u);
    return h;
  }
  QMCM_HANDLE mgr_ = nullptr;
  std::vector<uint8_t> bytes_;
  MStream* stream_ = nullptr;
};

TEST_F(MCodecTest, CandidatesInOrderAndFailuresLeakNothing) {
  // Ten refusing candidates: the tenth refusal comes back, all destroyed.
  for (uint32_t i = 0; i < 10; ++i)
    ASSERT_EQ(QMCM_RegisterEx(mgr_, 0x81001100u + i, kDec, 2, 3, fake::CreateRefusing), 0u);
  // A recognisable value that is not null, never used as a handle: a failed creation has to leave
  // the caller's variable as it was.
  MCODEC_HANDLE h = reinterpret_cast<MCODEC_HANDLE>(8);
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(MCodec_DecodeCreate(mgr_, stream_, 0, &h), 0x77u);
    EXPECT_EQ(h, reinterpret_cast<MCODEC_HANDLE>(8));
  }
  // Ten rounds over ten candidates. Equal counts of creations and destructions mean that no
  // refusing plug-in instance is left behind.
  EXPECT_EQ(fake::Shared().creations, 100);
  EXPECT_EQ(fake::Shared().destroys, 100);
  // A stream that is no image: 3, even with a component ID.
  std::vector<uint8_t> junk(32, 'x');
  MStream* s = MStreamOpenFromMemoryBlock(junk.data(), 32);
  // Naming a component does not bypass the check of the stream's type.
  EXPECT_EQ(MCodec_DecodeCreate(mgr_, s, MCODEC_COMPID_JPEG_DECODER, &h), MERR_UNSUPPORTED);
  MStreamClose(s);
}

TEST_F(MCodecTest, LaterOfEqualPrioritiesFirstThenTheOther) {
  // Registered first and with the same priority as the refusing one, so it is reached only if that
  // one is tried first and its failure moves the search on.
  RegisterPlanar(0x81001100u);
  ASSERT_EQ(QMCM_RegisterEx(mgr_, 0x81001101u, kDec, 2, 3, fake::CreateRefusing), 0u);
  MCODEC_HANDLE h = Create();
  ASSERT_NE(h, nullptr);
  // The refusing one (enumerated later) was tried first and destroyed.
  EXPECT_EQ(fake::Shared().creations, 2);
  EXPECT_EQ(fake::Shared().destroys, 1);
  EXPECT_EQ(fake::Shared().opens, 1);
  uint32_t color = 0;
  EXPECT_EQ(MCodec_GetProp(h, MCODEC_PROP_COLOR, &color, 4), 0u);
  EXPECT_EQ(color, 15u);
  EXPECT_EQ(MCodec_Destroy(h), 0u);
  EXPECT_EQ(MCodec_Destroy(nullptr), MERR_INVALID_PARAM);
  // Every candidate excluded: 2.
  const uint32_t excl[2] = {0x81001100u, 0x81001101u};
  // Both registered IDs are excluded, which leaves nothing to try; that gives a different error
  // from a candidate that refuses.
  EXPECT_EQ(MCodec_CreateDecoderEx(mgr_, stream_, 0, 0, excl, 2, &h), MERR_INVALID_PARAM);
}

TEST_F(MCodecTest, FrameworkPropertiesAndForwarding) {
  // 300 entries of 4 bytes are 1,200 bytes, beyond the 1,024 the palette holds. This has to be set
  // before the handle is created.
  fake::Shared().paletteCount = 300;  // more than the palette holds
  RegisterPlanar();
  MCODEC_HANDLE h = Create();
  ASSERT_NE(h, nullptr);
  uint32_t range = 0x1800;
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_YUV_RANGE, &range, 4), MERR_INVALID_PARAM);
  range = 0x3000;
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_YUV_RANGE, &range, 4), 0u);
  std::vector<int32_t> table(256, 1);
  // The table is 256 values of 4 bytes, 1,024 in all, and a size one byte short is refused.
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_CHROMA_TABLE_U, table.data(), 1023), MERR_INVALID_PARAM);
  uint8_t idx = 3;
  // The transparent index is a single byte and the size has to match exactly, so a larger buffer
  // is refused as well.
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_TRANS_INDEX, &idx, 2), MERR_INVALID_PARAM);
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_TRANS_INDEX, &idx, 1), 0u);
  // The palette is clamped to 1,024 bytes both ways.
  std::vector<uint8_t> pal(4096, 0xEE);
  EXPECT_EQ(MCodec_GetProp(h, MCODEC_PROP_PALETTE, pal.data(), 4096), 0u);
  // The last byte within the limit is 255 and the one after it still holds the 0xEE filler, which
  // fixes the clamp at exactly 1,024.
  EXPECT_EQ(pal[1023], 1023 & 0xFF);
  EXPECT_EQ(pal[1024], 0xEE);
  // 0x1007 before 0x100A goes to the plug-in, after it to the framework.
  MCODEC_SIZE sz{40, 24};
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &sz, 8), 0u);
  EXPECT_EQ(fake::Shared().lastOutputSize[0], 40u);
  MCODEC_RECT r{0, 0, 80, 48};
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &r, 16), 0u);
  // For the JPEG component the framework keeps the region to itself, so the plug-in never sees it.
  EXPECT_FALSE(fake::Shared().sawZoomRegion);
  sz = MCODEC_SIZE{80, 48};
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &sz, 8), 0u);
  EXPECT_EQ(fake::Shared().lastOutputSize[0], 40u);  // not forwarded
  // An ID the framework does not handle itself still needs a value pointer and a size other than
  // zero.
  EXPECT_EQ(MCodec_SetProp(h, 0x2101u, &range, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(MCodec_SetProp(h, 0x2101u, nullptr, 4), MERR_INVALID_PARAM);
  MCodec_Destroy(h);
}

TEST_F(MCodecTest, ZoomRegionOnAnotherDecoderIsForwarded) {
  // Both the ID the fake reports and the one it is registered under differ from the JPEG
  // decoder's, so the framework passes the region on instead of handling it.
  fake::Shared().reportedId = 0x81001100u;
  RegisterPlanar(0x81001100u);
  MCODEC_HANDLE h = Create();
  ASSERT_NE(h, nullptr);
  MCODEC_RECT r{0, 0, 80, 48};
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &r, 16), 0u);
  EXPECT_TRUE(fake::Shared().sawZoomRegion);
  MCodec_Destroy(h);
}

// An NV21 picture that owns its two buffers. Planes and pitches are not set until Point is called,
// and a copy would keep pointing into the buffers it was copied from.
struct Nv21 {
  // Chroma sides are rounded up: 75 by 45 needs rows of 76 bytes, 23 of them. The 0xAB filler
  // marks samples that were never written.
  int w, h;
  std::vector<uint8_t> y, vu;
  Nv21(int w_, int h_) : w(w_), h(h_), y(static_cast<size_t>(w_ * h_), 0xAB), vu(static_cast<size_t>(((w_ + 1) & ~1) * ((h_ + 1) / 2)), 0xAB) {}
  uint8_t* planes[3];
  int32_t pitches[3];
  void Point(int rowOffset = 0) {
    const int vpitch = (w + 1) & ~1;
    planes[0] = y.data() + rowOffset * w;
    // One chroma row serves two luma rows, so a start at row 40 means chroma row 20, and an odd
    // start such as 41 rounds down to 20 as well.
    planes[2] = vu.data() + (rowOffset / 2) * vpitch;
    // NV21 stores V first and U in the byte after it, so the U pointer is the V pointer plus one.
    planes[1] = planes[2] + 1;
    pitches[0] = w;
    pitches[1] = pitches[2] = vpitch;
  }
};

// The oracle: the synthetic image (reduced by s) converted in one go.
Nv21 Reference(int W, int H, int s, int zw, int zh, uint32_t resample) {
  // The reduced image is sampled directly from the generator at every s-th position, so no decoder
  // takes part in the reference.
  const int rw = W / s, rh = H / s;
  std::vector<uint8_t> Y(static_cast<size_t>(rw * rh)), U(static_cast<size_t>(((rw + 1) / 2) * ((rh + 1) / 2))), V(U.size());
  for (int y = 0; y < rh; ++y)
    for (int x = 0; x < rw; ++x) Y[static_cast<size_t>(y * rw + x)] = fake::Luma(x * s, y * s);
  const int cw = (rw + 1) / 2;
  for (int y = 0; y < (rh + 1) / 2; ++y)
    for (int x = 0; x < cw; ++x) {
      // Chroma is addressed by its own coordinates, with the same factor as the luma.
      U[static_cast<size_t>(y * cw + x)] = fake::ChromaU(x * s, y * s);
      V[static_cast<size_t>(y * cw + x)] = fake::ChromaV(x * s, y * s);
    }
  MPP_IMAGEINFO dst{MPAF_OTHERS_NV21, zw, zh, nullptr}, src{0x50001811u, rw, rh, nullptr};
  MPP_PARAM param{};
  param.dwResample = resample;
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = 255;
  MPP_HANDLE mpp = nullptr;
  Nv21 out(zw, zh);
  EXPECT_EQ(MPPCreate(&dst, &src, &param, &mpp), 0u);
  uint8_t* sp[3] = {Y.data(), U.data(), V.data()};
  int32_t spp[3] = {rw, cw, cw};
  out.Point();
  EXPECT_EQ(MPProcess(mpp, out.planes, nullptr, out.pitches, sp, spp), 0u);
  MPPDestroy(mpp);
  return out;
}

// Decodes a region of the zoomed image through the framework.
MERR_CODE DecodeZoomed(MCODEC_HANDLE h, int zw, int zh, MCODEC_RECT r, Nv21* out, int rowOffset,
                       uint32_t resample = 0) {
  MCODEC_SIZE z{static_cast<uint32_t>(zw), static_cast<uint32_t>(zh)};
  uint32_t color = 0x70000002u;
  // The region has to come before the output size. Until a region is set, the size is forwarded to
  // the plug-in instead of being taken as the framework's zoom size.
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &r, 16), 0u);
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &z, 8), 0u);
  // Zero means leave the property alone, so on a handle used twice an earlier resampling choice
  // stays in force.
  if (resample != 0) {
    EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_RESAMPLE, &resample, 4), 0u);
  }
  EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_COLOR, &color, 4), 0u);
  out->Point(rowOffset);
  int32_t lines = -1;
  const MERR_CODE res = MCodec_DecodeScanlines(h, out->planes, out->pitches, nullptr, &lines);
  // The row count is checked on success alone, so callers can also use this helper for a decode
  // that is meant to fail.
  if (res == 0) {
    EXPECT_EQ(lines, r.bottom - r.top);
  }
  return res;
}

TEST_F(MCodecTest, WholeImageAtItsOwnSizeAndOtherZooms) {
  struct Case {
    int W, H, zw, zh, s;
    uint32_t resample, mode;
  };
  // s is the reduction expected of the decoder and mode the resampling the reference uses for the
  // rest. For 80 by 48 to 30 by 18 the decoder halves to 40 by 24; 540 of 960 pixels is 56 %,
  // under the 80 % limit, so automatic becomes bilinear. 12 by 10 to 6 by 5 is exactly half but is
  // left to the resampler.
  const Case cases[] = {
      {75, 45, 75, 45, 1, 0, 1},  // the thumbnail road: own size, odd sides
      {160, 120, 160, 120, 1, 0, 1},
      {80, 48, 40, 24, 2, 0, 1},  // exactly half: reduction 1, no resize
      {160, 96, 40, 24, 4, 0, 1},  // a quarter
      {80, 48, 60, 36, 1, 1, 1},  // nearest
      {80, 48, 60, 36, 1, 0, 2},  // bilinear by default
      {80, 48, 30, 18, 2, 8, 2},  // automatic: bilinear below 80 % of the area
      {12, 10, 6, 5, 1, 0, 2},    // below 16 pixels: never reduced by the decoder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.zw << "x" << c.zh);
    fake::Shared().width = c.W;
    fake::Shared().height = c.H;
    // The same component ID is registered in each round, so each starts with an empty manager.
    // TearDown destroys the last one.
    QMCM_Destroy(mgr_);
    ASSERT_EQ(QMCM_Create(nullptr, &mgr_), 0u);
    RegisterPlanar();
    MCODEC_HANDLE h = Create();
    ASSERT_NE(h, nullptr);
    Nv21 out(c.zw, c.zh);
    ASSERT_EQ(DecodeZoomed(h, c.zw, c.zh, MCODEC_RECT{0, 0, c.zw, c.zh}, &out, 0, c.resample), 0u);
    const Nv21 ref = Reference(c.W, c.H, c.s, c.zw, c.zh, c.mode);
    int worst = 0;
    for (size_t i = 0; i < ref.y.size(); ++i) worst = std::max(worst, std::abs(ref.y[i] - out.y[i]));
    for (size_t i = 0; i < ref.vu.size(); ++i) worst = std::max(worst, std::abs(ref.vu[i] - out.vu[i]));
    // Nearest and unresized pictures have to match byte for byte; bilinear results may differ from
    // the one-go conversion by one level.
    EXPECT_LE(worst, c.mode == 1 ? 0 : 1);
    MCodec_Destroy(h);
  }
}

TEST_F(MCodecTest, AlphaPropertyReachesTheConversion) {
  fake::Shared().width = 32;
  fake::Shared().height = 16;
  RegisterPlanar();
  // Here 0 stands for not setting the property at all, in which case the alpha is expected to be
  // 255.
  for (uint32_t alpha : {0u, 0x40u}) {
    SCOPED_TRACE(alpha);
    MCODEC_HANDLE h = Create();
    ASSERT_NE(h, nullptr);
    if (alpha != 0) {
      ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_ALPHA, &alpha, 4), 0u);
    }
    MCODEC_RECT r{0, 0, 32, 16};
    MCODEC_SIZE z{32, 16};
    uint32_t color = MCOLOR_BGRA32;
    ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &r, 16), 0u);
    ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &z, 8), 0u);
    ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_COLOR, &color, 4), 0u);
    std::vector<uint8_t> bgra(32 * 16 * 4, 0x11);
    uint8_t* planes[3] = {bgra.data(), nullptr, nullptr};
    int32_t pitches[3] = {32 * 4, 0, 0};
    int32_t lines = 16;
    ASSERT_EQ(MCodec_DecodeScanlines(h, planes, pitches, nullptr, &lines), 0u);
    // The alpha is the fourth byte of each BGRA pixel. The 0x11 filler is neither 255 nor 0x40, so
    // an unwritten pixel fails.
    for (size_t i = 3; i < bgra.size(); i += 4) ASSERT_EQ(bgra[i], alpha != 0 ? alpha : 255u) << i;
    MCodec_Destroy(h);
  }
}

// A region with odd edges into the whole picture's planes pointed at its
// first row and column: its chroma (the samples an odd edge shares with
// the row or column before it included) lands where the whole decode has
// it, and nothing is written before the planes' start.
TEST_F(MCodecTest, OddRegionEdgesKeepTheirChromaInPlace) {
  fake::Shared().width = 80;
  fake::Shared().height = 96;
  RegisterPlanar();
  const Nv21 ref = Reference(80, 96, 1, 80, 96, 1);
  for (const MCODEC_RECT r : {MCODEC_RECT{0, 41, 80, 96}, MCODEC_RECT{21, 1, 75, 66}, MCODEC_RECT{33, 0, 80, 96}}) {
    SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << " " << r.right << "," << r.bottom);
    MCODEC_HANDLE h = Create();
    ASSERT_NE(h, nullptr);
    Nv21 out(80, 96);
    out.Point(r.top);
    out.planes[0] += r.left;
    // Rounds down to the start of a V, U pair: left edge 21 gives byte 20. Starting at an odd byte
    // would swap V and U.
    out.planes[2] += r.left / 2 * 2;
    out.planes[1] = out.planes[2] + 1;
    MCODEC_SIZE z{80, 96};
    uint32_t color = MPAF_OTHERS_NV21, nearest = 1;
    ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, const_cast<MCODEC_RECT*>(&r), 16), 0u);
    ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &z, 8), 0u);
    // Nearest keeps the comparison exact, with no rounding difference to allow for.
    ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_RESAMPLE, &nearest, 4), 0u);
    ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_COLOR, &color, 4), 0u);
    int32_t lines = 0;
    ASSERT_EQ(MCodec_DecodeScanlines(h, out.planes, out.pitches, nullptr, &lines), 0u);
    EXPECT_EQ(lines, r.bottom - r.top);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 80; ++x) {
        const size_t i = static_cast<size_t>(y * 80 + x);
        const bool inside = y >= r.top && y < r.bottom && x >= r.left && x < r.right;
        ASSERT_EQ(out.y[i], inside ? ref.y[i] : 0xAB) << x << "," << y;
      }
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 80; ++x) {
        const size_t i = static_cast<size_t>(y * 80 + x);
        // The region's chroma reaches outwards to whole samples. For 21, 1 to 75, 66 it is rows 0
        // to 32 and bytes 20 to 75; anything outside must still be 0xAB.
        const bool inside = y >= r.top / 2 && y < (r.bottom + 1) / 2 && x >= r.left / 2 * 2 && x < (r.right + 1) / 2 * 2;
        ASSERT_EQ(out.vu[i], inside ? ref.vu[i] : 0xAB) << "chroma " << x << "," << y;
      }
    MCodec_Destroy(h);
  }
}

// Both strips use one handle, because the rows kept from the first decode belong to it. Each
// source row must have been decoded once although the strips were asked for separately.
TEST_F(MCodecTest, AdjacentStripsDecodeEachRowOnce) {
  fake::Shared().width = 80;
  fake::Shared().height = 96;
  RegisterPlanar();
  MCODEC_HANDLE h = Create();
  ASSERT_NE(h, nullptr);
  Nv21 out(80, 96);
  ASSERT_EQ(DecodeZoomed(h, 80, 96, MCODEC_RECT{0, 0, 80, 40}, &out, 0), 0u);
  // The region starts at row 40 and the planes are moved down by the same 40 rows, so the two
  // strips make up one whole picture.
  ASSERT_EQ(DecodeZoomed(h, 80, 96, MCODEC_RECT{0, 40, 80, 96}, &out, 40), 0u);
  for (size_t y = 0; y < fake::Shared().rowDecodes.size(); ++y)
    EXPECT_EQ(fake::Shared().rowDecodes[y], 1) << "row " << y;
  const Nv21 ref = Reference(80, 96, 1, 80, 96, 1);
  EXPECT_EQ(out.y, ref.y);
  EXPECT_EQ(out.vu, ref.vu);
  // A strip with other left and right edges drops the cache.
  Nv21 part(40, 96);
  // With other side edges the kept rows do not fit. Here it is the return code that is checked,
  // not the picture.
  ASSERT_EQ(DecodeZoomed(h, 80, 96, MCODEC_RECT{0, 0, 40, 96}, &part, 0), 0u);
  MCodec_Destroy(h);
}

TEST_F(MCodecTest, RegionAwayFromTheOriginLandsAtTheBufferStart) {
  fake::Shared().width = 80;
  fake::Shared().height = 48;
  RegisterPlanar();
  MCODEC_HANDLE h = Create();
  ASSERT_NE(h, nullptr);
  // Zoomed pixel (x, y) of region {18, 8, 80, 48} lands at (x - 18, y - 8),
  // the interleaved VU samples included.
  const MCODEC_RECT r{18, 8, 80, 48};
  // The buffer is just the region's size: 80 - 18 = 62 by 48 - 8 = 40.
  Nv21 out(62, 40);
  ASSERT_EQ(DecodeZoomed(h, 80, 48, r, &out, 0), 0u);
  const Nv21 ref = Reference(80, 48, 1, 80, 48, 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 62; ++x)
      ASSERT_EQ(out.y[size_t(y * 62 + x)], ref.y[size_t((y + 8) * 80 + x + 18)]) << x << "," << y;
  // Region top 8 is chroma row 4. The horizontal offset stays 18 because a V, U pair takes two
  // bytes for two columns.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 62; ++x)
      ASSERT_EQ(out.vu[size_t(y * 62 + x)], ref.vu[size_t((y + 4) * 80 + x + 18)]) << x << "," << y;
  MCodec_Destroy(h);
}

struct ProgressLog {
  std::vector<int> percents;
};

// Returning 0 lets the decode go on.
uint32_t OnProgress(int32_t percent, void* user) {
  static_cast<ProgressLog*>(user)->percents.push_back(percent);
  return 0;
}

// A result other than zero stops the decode and becomes its return value.
uint32_t Cancel(int32_t, void*) { return MERR_USER_CANCEL; }

TEST_F(MCodecTest, FrameworkReportsProgressOverBands) {
  fake::Shared().width = 80;
  fake::Shared().height = 48;
  RegisterPlanar();
  MCODEC_HANDLE h = Create();
  ASSERT_NE(h, nullptr);
  ProgressLog log;
  MCODEC_PROGRESS pr{OnProgress, &log};
  // The 16 is the size of a function pointer and a user pointer on a 64-bit target.
  ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_PROGRESS, &pr, 16), 0u);
  Nv21 out(80, 48);
  ASSERT_EQ(DecodeZoomed(h, 80, 48, MCODEC_RECT{0, 0, 80, 48}, &out, 0), 0u);
  // Three equal bands of the 48 rows, with the fraction cut: 16 * 100 / 48 is 33 and 32 * 100 / 48
  // is 66.
  EXPECT_EQ(log.percents, (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(fake::Shared().progressCalls, 0);  // the plug-in's callback was silent
  MCODEC_PROGRESS back{};
  ASSERT_EQ(MCodec_GetProp(h, MCODEC_PROP_PROGRESS, &back, 16), 0u);
  EXPECT_EQ(back.pUser, &log);  // and is restored
  MCODEC_PROGRESS cancel{Cancel, nullptr};
  ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_PROGRESS, &cancel, 16), 0u);
  EXPECT_EQ(DecodeZoomed(h, 80, 48, MCODEC_RECT{0, 0, 80, 48}, &out, 0), MERR_USER_CANCEL);
  MCodec_Destroy(h);
}

// The result is an exponent: 160 by 120 for 20 by 15 gives 3, a division by 8. It is the largest
// step, up to 3, whose size still covers the target on both sides: 30 by 20 stops at 2, since 8
// would leave 20 columns. Sizes round up, 161 to 81, and an image side of 15 rules out any
// reduction.
TEST(ReductionChoice, Table) {
  struct Case {
    uint32_t iw, ih, sw, sh, dw, dh, s, ow, oh;
  };
  const Case cases[] = {
      {160, 120, 160, 120, 160, 120, 0, 160, 120}, {160, 120, 160, 120, 80, 60, 1, 80, 60},
      {160, 120, 160, 120, 20, 15, 3, 20, 15},     {160, 120, 160, 120, 10, 7, 3, 20, 15},
      {160, 120, 160, 120, 30, 20, 2, 40, 30},     {160, 120, 161, 121, 60, 50, 1, 81, 61},
      {15, 120, 15, 120, 3, 30, 0, 15, 120},       {160, 120, 160, 120, 100, 10, 0, 160, 120},
  };
  for (const Case& c : cases) {
    MCODEC_SIZE out;
    EXPECT_EQ(opta_codec::ChooseJpegScale(MCODEC_SIZE{c.iw, c.ih}, MCODEC_SIZE{c.sw, c.sh},
                                              MCODEC_SIZE{c.dw, c.dh}, &out),
              c.s)
        << c.dw << "x" << c.dh;
    EXPECT_EQ(out.width, c.ow);
    EXPECT_EQ(out.height, c.oh);
  }
}

TEST_F(MCodecTest, FileInfoFallsBackToADecoder) {
  fake::Shared().acceptAnything = true;
  // Subtype 0 is what a stream of no recognised type is looked up under, so this plug-in is what
  // the probe falls back on.
  RegisterPlanar(0x81001100u, 3, 0);  // a decoder for unknown types
  // A WBMP header: two zero bytes, then width 10 and height 20. It has no signature to recognise
  // it by, so the file name decides.
  std::vector<uint8_t> wbmp = {0, 0, 10, 20, 0, 0};
  MStream* s = MStreamOpenFromMemoryBlock(wbmp.data(), 6);
  uint32_t type = 0, extra = 0, bits = 0;
  int32_t size[2] = {};
  // Without a manager there is no decoder to fall back on, so the probe fails and the type stays
  // 0.
  EXPECT_EQ(MImgGetFileInfoWithFileName(nullptr, s, "x.bmp", &type, size, &extra, &bits), MERR_UNSUPPORTED);
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(MImgGetFileInfoWithFileName(mgr_, s, "x.bmp", &type, size, &extra, &bits), 0u);
  EXPECT_EQ(type, MD_FILETYPE_DECODER);
  // The 80 is the fake decoder's own width, not the 10 in the stream, which shows that the answer
  // came from the plug-in.
  EXPECT_EQ(size[0], 80);
  EXPECT_EQ(extra, 1u);
  EXPECT_EQ(bits, 8u);
  // The extension is matched without regard to case, and the size now comes from the header bytes.
  EXPECT_EQ(MImgGetFileInfoWithFileName(mgr_, s, "x.WBMP", &type, size, &extra, &bits), 0u);
  EXPECT_EQ(type, MD_FILETYPE_WBMP);
  EXPECT_EQ(size[0], 10);
  MStreamClose(s);
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, ',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 0, ';'};
  std::vector<uint8_t> g = gif;
  s = MStreamOpenFromMemoryBlock(g.data(), static_cast<int64_t>(g.size()));
  EXPECT_EQ(MImgGetFileInfo(mgr_, s, &type, size, &extra, &bits), 0u);
  // The registered plug-in would accept this stream too, so the GIF type shows that the signature
  // is tried before the fallback.
  EXPECT_EQ(type, MD_FILETYPE_GIF);
  EXPECT_EQ(extra, 2u);
  MStreamClose(s);
}

}  // namespace
