// The one-call decode over the JPEG decoder plug-in: at zoom 1 it equals
// the handle's plain path byte for byte; below 1 it decodes at the
// reduction just above the zoom and resizes; regions and zooms it cannot
// serve give codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg_test_util.h"

namespace {

class OneCallDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = jpeg_test::ReadFile(std::string(OPTASNAP_DATA_DIR) + "/exif/Canon_40D.jpg");
    QMCM_Create(nullptr, &mgr_);
    QMCM_RegisterEx(mgr_, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, MCODEC_SUBTYPE_JPEG,
                    MCODEC_PRIORITY_DEFAULT, MDecoder_QJL2Create);
  }
  void TearDown() override { QMCM_Destroy(mgr_); }
  // A fresh RGB24 decoder handle over the photo; the caller closes *stream.
  MCODEC_HANDLE Open(MStream** stream) {
    *stream = MStreamOpenFromMemoryBlock(bytes_.data(), static_cast<int64_t>(bytes_.size()));
    MCODEC_HANDLE h = nullptr;
    EXPECT_EQ(MCodec_DecodeCreate(mgr_, *stream, 0, &h), MERR_NONE);
    uint32_t rgb = MCOLOR_RGB24_BGR;
    if (h != nullptr) {
      EXPECT_EQ(MCodec_SetProp(h, MCODEC_PROP_COLOR, &rgb, 4), MERR_NONE);
    }
    MCodec_GetProp(h, MCODEC_PROP_IMAGE_SIZE, &size_, 8);
    return h;
  }
  std::vector<uint8_t> bytes_;
  QMCM_HANDLE mgr_ = nullptr;
  MCODEC_SIZE size_{};
};

TEST_F(OneCallDecode, WholeImageAtZoomOneEqualsThePlainPath) {
  if (bytes_.empty()) GTEST_SKIP() << "shared camera photo not present";
  MStream* s = nullptr;
  MCODEC_HANDLE h = Open(&s);
  ASSERT_NE(h, nullptr);
  const uint32_t pitch = (size_.width * 3 + 3) & ~3u;
  std::vector<uint8_t> plain(size_t(pitch) * size_.height, 0);
  uint8_t* planes[3] = {plain.data(), nullptr, nullptr};
  int32_t pitches[3] = {int32_t(pitch), 0, 0};
  int32_t lines = int32_t(size_.height);
  ASSERT_EQ(MCodec_DecodeScanlines(h, planes, pitches, nullptr, &lines), MERR_NONE);
  MCodec_Destroy(h);
  MStreamClose(s);

  h = Open(&s);
  std::vector<uint8_t> once(plain.size(), 0);
  ASSERT_EQ(MCodec_DecodeData(h, nullptr, once.data(), pitch, 1.0), MERR_NONE);
  EXPECT_EQ(once, plain);
  // A region: the same pixels as the whole image's.
  const MCODEC_RECT r{13, 7, 61, 40};
  std::vector<uint8_t> part(size_t(48 * 3) * 33, 0);
  ASSERT_EQ(MCodec_DecodeData(h, &r, part.data(), 48 * 3, 1.0), MERR_NONE);
  int off = 0;
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 48 * 3; ++x)
      off += std::abs(int(part[size_t(y) * 144 + x]) - int(plain[size_t(y + 7) * pitch + 13 * 3 + x])) > 2;
  EXPECT_EQ(off, 0);
  MCodec_Destroy(h);
  MStreamClose(s);
}

TEST_F(OneCallDecode, ReducedZoomsResizeFromTheNextReduction) {
  if (bytes_.empty()) GTEST_SKIP() << "shared camera photo not present";
  MStream* s = nullptr;
  MCODEC_HANDLE h = Open(&s);
  ASSERT_NE(h, nullptr);
  const uint32_t pitch = (size_.width * 3 + 3) & ~3u;
  std::vector<uint8_t> full(size_t(pitch) * size_.height, 0);
  ASSERT_EQ(MCodec_DecodeData(h, nullptr, full.data(), pitch, 1.0), MERR_NONE);
  const MCODEC_RECT regions[] = {{0, 0, int32_t(size_.width), int32_t(size_.height)}, {21, 10, 83, 61}};
  for (const MCODEC_RECT& r : regions) {
    for (double zoom : {0.5, 0.3, 0.125}) {
      // The caller sizes the buffer by the zoomed region.
      int32_t z[4] = {r.left, r.top, r.right, r.bottom};
      MdUtilsCalcZoomRegion(z, zoom);
      const uint32_t zw = uint32_t(z[2] - z[0]), zh = uint32_t(z[3] - z[1]);
      std::vector<uint8_t> small(size_t(zw) * 3 * zh + 64, 0xA5);
      ASSERT_EQ(MCodec_DecodeData(h, &r, small.data(), zw * 3, zoom), MERR_NONE) << zoom;
      // Every zoomed pixel lies within the range of the full-size pixels
      // around the ones it covers (nearest or filtered sampling alike).
      int outside = 0;
      for (uint32_t y = 0; y < zh; ++y)
        for (uint32_t x = 0; x < zw; ++x)
          for (int c = 0; c < 3; ++c) {
            const int32_t x0 = r.left + int32_t(x / zoom) - 1, y0 = r.top + int32_t(y / zoom) - 1;
            const int32_t x1 = r.left + int32_t((x + 1) / zoom) + 1, y1 = r.top + int32_t((y + 1) / zoom) + 1;
            int lo = 255, hi = 0;
            for (int32_t yy = std::max(y0, 0); yy < std::min(y1, int32_t(size_.height)); ++yy)
              for (int32_t xx = std::max(x0, 0); xx < std::min(x1, int32_t(size_.width)); ++xx) {
                const int v = full[size_t(yy) * pitch + size_t(xx) * 3 + c];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
              }
            const int v = small[size_t(y) * zw * 3 + x * 3 + c];
            outside += v < lo - 8 || v > hi + 8;
          }
      EXPECT_LE(outside, int(zw * zh * 3 / 100)) << zoom << " region left " << r.left;
      // Nothing written past the zoomed rows.
      EXPECT_EQ(small[size_t(zw) * 3 * zh], 0xA5) << zoom;
    }
  }
  std::vector<uint8_t> any(64);
  EXPECT_EQ(MCodec_DecodeData(h, nullptr, any.data(), 16, 1.5), MERR_BAD_STATE);
  const MCODEC_RECT outside{int32_t(size_.width), 0, int32_t(size_.width) + 4, 4};
  EXPECT_EQ(MCodec_DecodeData(h, &outside, any.data(), 16, 1.0), MERR_INVALID_PARAM);
  EXPECT_EQ(MCodec_DecodeData(nullptr, nullptr, any.data(), 16, 1.0), MERR_INVALID_PARAM);
  MCodec_Destroy(h);
  MStreamClose(s);
}

}  // namespace
