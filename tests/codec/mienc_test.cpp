// MIEnc over a test-only encoder plug-in that takes 4:2:0 rows only: the
// caller's rows pass as they are when their colour is accepted, and are
// converted in bands of 32 rows otherwise, equal to one conversion of the
// whole picture; properties and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/mcolor_ids.h"
#include "codec/mienc.h"
#include "postprocess/mpp_process.h"

namespace {

using Bytes = std::vector<uint8_t>;
// An id in the old numbering, which is what the plug-in's SetProp reports as its colour. Callers
// of MIEnc use the new numbering, so the tests pass it through MdUtilsOldColorID2New first.
constexpr uint32_t kI420Id = 15;
constexpr uint32_t kNv21 = 0x70000002u;

struct FakeEncoder {
  // Must stay the first member: Create hands out the address of the whole object as the plug-in,
  // and Self casts that pointer straight back.
  MCODEC_PLUGIN base;
  MCODEC_PLUGIN_VTBL vtbl;
  uint32_t width = 0;
  Bytes y, u, v;
  std::vector<int32_t> calls;  // rows per Process call
  uint32_t quality = 0;
};

// Not an owner: Create points it at the newest plug-in and Destroy clears it, so the tests read
// the recorded rows and calls before they destroy the MIEnc handle.
FakeEncoder* g_last = nullptr;

FakeEncoder* Self(MCODEC_PLUGIN* p) { return reinterpret_cast<FakeEncoder*>(p); }

MERR_CODE Create(QMCM_HANDLE, void** out) {
  FakeEncoder* e = new FakeEncoder{};
  e->vtbl.Open = [](MCODEC_PLUGIN* p, void* info) {
    // Kept because Process is given pitches but no row length.
    Self(p)->width = static_cast<MCODEC_ENCODE_INFO*>(info)->dwWidth;
    return MERR_NONE;
  };
  e->vtbl.Destroy = [](MCODEC_PLUGIN* p) {
    if (g_last == Self(p)) g_last = nullptr;
    delete Self(p);
    return MERR_NONE;
  };
  e->vtbl.GetComponentID = [](MCODEC_PLUGIN*, uint32_t* id) {
    *id = MCODEC_COMPID_JPEG_ENCODER;
    return MERR_NONE;
  };
  e->vtbl.GetVersion = [](MCODEC_PLUGIN*, uint32_t*, uint32_t*, uint32_t*, char*, uint32_t) { return MERR_NONE; };
  // Refuses every id, so a property that MIEnc_GetProp does return in these tests comes from MIEnc
  // itself, not from the plug-in.
  e->vtbl.GetProp = [](MCODEC_PLUGIN*, uint32_t, void*, int32_t) { return MERR_INVALID_PARAM; };
  e->vtbl.SetProp = [](MCODEC_PLUGIN* p, uint32_t id, void* buf, int32_t) {
    const uint32_t accepted = kI420Id;
    // The buffer works both ways here: the caller's colour is overwritten with the one the plug-in
    // accepts. Ids not handled here are ignored and still report success.
    if (id == MCODEC_PROP_ENCODE_COLOR) std::memcpy(buf, &accepted, 4);
    if (id == MCODEC_PROP_JPEG_QUALITY) std::memcpy(&Self(p)->quality, buf, 4);
    return MERR_NONE;
  };
  e->vtbl.Process = [](MCODEC_PLUGIN* p, uint8_t* planes[3], int32_t pitches[3], uint32_t*, int32_t* lines) {
    FakeEncoder* e = Self(p);
    e->calls.push_back(*lines);
    // Rows are appended without their padding, so successive bands join into one tight picture
    // that can be compared with a whole conversion.
    for (int32_t r = 0; r < *lines; ++r)
      e->y.insert(e->y.end(), planes[0] + r * pitches[0], planes[0] + r * pitches[0] + e->width);
    // Halving drops the chroma of an odd last row, so each band needs an even row count. Bands of
    // 32 and 8 rows give 16 + 4 = 20 chroma rows of 12 bytes, the 240 bytes of a 24 x 40 picture.
    for (int32_t r = 0; r < *lines / 2; ++r) {
      e->u.insert(e->u.end(), planes[1] + r * pitches[1], planes[1] + r * pitches[1] + e->width / 2);
      e->v.insert(e->v.end(), planes[2] + r * pitches[2], planes[2] + r * pitches[2] + e->width / 2);
    }
    return MERR_NONE;
  };
  e->base.pVtbl = &e->vtbl;
  g_last = e;
  *out = e;
  return MERR_NONE;
}

class MIEncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QMCM_Create(nullptr, &mgr_), 0u);
    ASSERT_EQ(QMCM_RegisterEx(mgr_, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, MCODEC_SUBTYPE_JPEG,
                              MCODEC_PRIORITY_DEFAULT, Create),
              0u);
    stream_ = MStreamOpenFromMemoryBlock(nullptr, 0);
  }
  void TearDown() override {
    MStreamClose(stream_);
    QMCM_Destroy(mgr_);
  }
  QMCM_HANDLE mgr_ = nullptr;
  MStream* stream_ = nullptr;
};

// The height is no multiple of 32, so the last band is a short one: 40 = 32 + 8.
constexpr int32_t kW = 24, kH = 40;

TEST_F(MIEncTest, Nv21RowsAreConvertedInBandsLikeOneConversion) {
  Bytes y(kW * kH), vu(kW * kH / 2);
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < vu.size(); ++i) vu[i] = static_cast<uint8_t>(i * 13 + 5);
  MIENC_HANDLE h = nullptr;
  ASSERT_EQ(MIEnc_Create(mgr_, stream_, 2, MCODEC_SIZE{kW, kH}, kNv21, &h), 0u);
  // NV21 stores V before U, so the U pointer starts one byte into the shared plane and both
  // pointers use the full pitch.
  uint8_t* planes[3] = {y.data(), vu.data() + 1, vu.data()};
  int32_t pitches[3] = {kW, kW, kW};
  int32_t lines = kH;
  ASSERT_EQ(MIEnc_Scanlines(h, planes, pitches, &lines), 0u);
  ASSERT_NE(g_last, nullptr);
  EXPECT_EQ(g_last->calls, (std::vector<int32_t>{32, 8}));

  // The reference: the same source planes converted in one call at the full height, so a fault at
  // the seam between rows 31 and 32 would show as a difference.
  MPP_IMAGEINFO dst{MdUtilsOldColorID2New(kI420Id), kW, kH, nullptr}, src{kNv21, kW, kH, nullptr};
  MPP_PARAM param{};
  param.dwBlockMode = 2;
  param.dwAlpha = 255;
  MPP_HANDLE mpp = nullptr;
  ASSERT_EQ(MPPCreate(&dst, &src, &param, &mpp), 0u);
  Bytes wy(kW * kH), wu(kW * kH / 4), wv(kW * kH / 4);
  uint8_t* out[3] = {wy.data(), wu.data(), wv.data()};
  int32_t outPitches[3] = {kW, kW / 2, kW / 2};
  ASSERT_EQ(MPProcess(mpp, out, nullptr, outPitches, planes, pitches), 0u);
  MPPDestroy(mpp);
  EXPECT_EQ(g_last->y, wy);
  EXPECT_EQ(g_last->u, wu);
  EXPECT_EQ(g_last->v, wv);
  EXPECT_EQ(MIEnc_Destroy(h), 0u);
}

TEST_F(MIEncTest, AcceptedColourPassesUnconvertedAndProperties) {
  Bytes y(kW * kH, 9), u(kW * kH / 4, 3), v(kW * kH / 4, 4);
  MIENC_HANDLE h = nullptr;
  ASSERT_EQ(MIEnc_Create(mgr_, stream_, 2, MCODEC_SIZE{kW, kH}, MdUtilsOldColorID2New(kI420Id), &h), 0u);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  int32_t pitches[3] = {kW, kW / 2, kW / 2};
  int32_t lines = kH;
  ASSERT_EQ(MIEnc_Scanlines(h, planes, pitches, &lines), 0u);
  EXPECT_EQ(g_last->calls, std::vector<int32_t>{kH});  // one call, no bands
  EXPECT_EQ(g_last->y, y);

  uint32_t q = 0;
  ASSERT_EQ(MIEnc_GetProp(h, MCODEC_PROP_JPEG_QUALITY, &q, 4), 0u);
  EXPECT_EQ(q, MIENC_DEFAULT_QUALITY);
  q = 65;
  ASSERT_EQ(MIEnc_SetProp(h, MCODEC_PROP_JPEG_QUALITY, &q, 4), 0u);
  EXPECT_EQ(g_last->quality, 65u);
  uint32_t colour = kNv21;
  ASSERT_EQ(MIEnc_SetProp(h, MCODEC_PROP_COLOR, &colour, 4), 0u);
  EXPECT_EQ(colour, MdUtilsOldColorID2New(kI420Id));  // the accepted colour comes back
  uint32_t range = 0x1234;
  EXPECT_EQ(MIEnc_SetProp(h, MCODEC_PROP_YUV_RANGE, &range, 4), MERR_INVALID_PARAM);
  uint32_t wh[2] = {};
  ASSERT_EQ(MIEnc_GetProp(h, MCODEC_PROP_IMAGE_SIZE, wh, 8), 0u);
  // Checks both values at once: 24 x 40 becomes 24040.
  EXPECT_EQ(wh[0] * 1000 + wh[1], static_cast<uint32_t>(kW * 1000 + kH));
  EXPECT_EQ(MIEnc_Destroy(h), 0u);

  // MIEnc_Create takes this same NV21 picture in the test above, while MIEnc_CreateEx with these
  // arguments refuses it.
  EXPECT_EQ(MIEnc_CreateEx(mgr_, stream_, 2, MCODEC_SIZE{kW, kH}, kNv21, 0, &h), MERR_UNSUPPORTED);
  EXPECT_EQ(MIEnc_Destroy(nullptr), MERR_INVALID_PARAM);
  EXPECT_NE(MIEnc_Create(mgr_, stream_, 8, MCODEC_SIZE{kW, kH}, kNv21, &h), 0u);  // no PNG encoder
  // The variable earlier held the handle destroyed above, so null shows that a refused creation
  // does not leave the stale value behind.
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(MIEnc_Create(mgr_, stream_, 2, MCODEC_SIZE{0, kH}, kNv21, &h), MERR_INVALID_PARAM);
}

}  // namespace
