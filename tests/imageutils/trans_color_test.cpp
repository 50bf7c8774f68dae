// The transparency loader: laying 0x37000777 rows over each target code,
// and opaque JPEG loads that match MdBitmapLoad.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "load_internals.h"
#include "road_support.h"
#include "test_data.h"

namespace {

TEST(LayOverRow, AlphaMovesEachChannelByItsName) {
  // Source pixels B, G, R, A: opaque, half, transparent.
  const uint8_t src[12] = {10, 20, 30, 255, 200, 100, 50, 128, 1, 2, 3, 0};
  // A uniform 100 lets one row exercise a positive, a zero and a negative difference between
  // source and target.
  uint8_t bgr[9] = {100, 100, 100, 100, 100, 100, 100, 100, 100};
  ASSERT_EQ(opta_imageutils::LayOverRow(src, bgr, 0x16000777u, 3), 0u);
  // The half pixel gives blue 100 + 50 = 150, green 100 and red 100 - 25 = 75; the transparent one
  // leaves its 100s.
  const uint8_t wantBgr[9] = {10,  20,  30, 100 + ((100 * 128) >> 8), 100, 100 + ((-50 * 128) >> 8),
                              100, 100, 100};
  EXPECT_EQ(std::memcmp(bgr, wantBgr, 9), 0);
  // Over a zero target, alpha 255 has to copy exactly: (30 * 255) >> 8 would give 29, not the 30
  // expected below.
  uint8_t rgb[3] = {0, 0, 0};
  ASSERT_EQ(opta_imageutils::LayOverRow(src, rgb, 0x16001777u, 1), 0u);
  EXPECT_EQ(rgb[0], 30);
  EXPECT_EQ(rgb[2], 10);
  // 16-bit: red into the high field of 0x15000454, blue into that of 0x15001454.
  const uint8_t red[4] = {0, 0, 255, 255};
  uint8_t a565[2] = {0, 0}, b565[2] = {0, 0};
  ASSERT_EQ(opta_imageutils::LayOverRow(red, a565, 0x15000454u, 1), 0u);
  ASSERT_EQ(opta_imageutils::LayOverRow(red, b565, 0x15001454u, 1), 0u);
  // Bytes are joined low first. Red 255 keeps five bits, 31, which is 0xF800 at bit 11 and 0x001F
  // at bit 0.
  EXPECT_EQ(a565[0] | a565[1] << 8, 0xF800);
  EXPECT_EQ(b565[0] | b565[1] << 8, 0x001F);
  uint8_t grey[1] = {0};
  // A target code that cannot be blended is refused with 2.
  EXPECT_EQ(opta_imageutils::LayOverRow(red, grey, 0x64000000u, 1), 2u);
}

using Manager = imageutils_test::JpegManager;

TEST(LoadWithTransColor, OpaqueJpegMatchesThePlainLoad) {
  Manager mgr;
  std::ifstream f(opta_test::SourcePath("tests/codec/fixtures/jpg_baseline.jpg"), std::ios::binary);
  std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(f)), {});
  ASSERT_FALSE(jpeg.empty());
  MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  // Zero size and null planes leave the loader to set the dimensions and supply the pixels, hence
  // the MdBitmapFree calls at the end.
  MBITMAP plain{0x37000777u, 0, 0, {0, 0, 0}, {}}, trans{0x37000777u, 0, 0, {0, 0, 0}, {}};
  ASSERT_EQ(MdBitmapLoad(mgr.h, s, 2, &plain), 0u);
  // The stream is not rewound between loads, so each loader must find the start of the picture
  // itself.
  ASSERT_EQ(MdBitmapLoadWithTransColor(mgr.h, s, 0, &trans), 0u);
  ASSERT_EQ(trans.lWidth, plain.lWidth);
  // Compares whole pitches, so any row padding must match too.
  EXPECT_EQ(std::memcmp(trans.pPlane[0], plain.pPlane[0],
                        static_cast<size_t>(plain.lPitch[0]) * plain.lHeight), 0);
  // 0x37005777 receives the same pixels with bytes 0 and 2 exchanged.
  MBITMAP swapped{0x37005777u, 0, 0, {0, 0, 0}, {}};
  ASSERT_EQ(MdBitmapLoadWithTransColor(mgr.h, s, 2, &swapped), 0u);
  EXPECT_EQ(swapped.dwPixelArrayFormat, 0x37005777u);
  // Checks the first row only.
  for (int x = 0; x < plain.lWidth; ++x) {
    EXPECT_EQ(swapped.pPlane[0][4 * x], plain.pPlane[0][4 * x + 2]);
    EXPECT_EQ(swapped.pPlane[0][4 * x + 2], plain.pPlane[0][4 * x]);
  }
  EXPECT_EQ(MdBitmapLoadWithTransColor2(mgr.h, "/nonexistent.jpg", 2, &swapped), 0x1008u);
  EXPECT_EQ(MdBitmapLoadWithTransColor(mgr.h, nullptr, 2, &swapped), 2u);
  MdBitmapFree(&plain);
  MdBitmapFree(&trans);
  MdBitmapFree(&swapped);
  MStreamClose(s);
}

}  // namespace
