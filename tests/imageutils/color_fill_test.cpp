// Colour fill of RGB and planar 4:2:0 bitmaps and the one-colour YUV
// conversion behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imageutils/mdutils_bitmap.h"

namespace {

// Owns the planes it allocates. Nothing is painted here, and the tests below expect 0 in pixels
// they did not fill, so they depend on MdBitmapAlloc handing out cleared memory.
struct Bitmap {
  MBITMAP bm{};
  Bitmap(uint32_t code, int32_t w, int32_t h) {
    bm.dwPixelArrayFormat = code;
    bm.lWidth = w;
    bm.lHeight = h;
    EXPECT_EQ(MdBitmapAlloc(&bm), 0u);
  }
  ~Bitmap() { MdBitmapFree(&bm); }
  uint8_t* At(int plane, int x, int y, int bpp = 1) {
    return bm.pPlane[plane] + y * bm.lPitch[plane] + x * bpp;
  }
};

// Colours keep red in the low byte, then green, then blue.
constexpr uint32_t kRed = 0x0000FF;

TEST(FillColor, Opaque565StoresRedInTheNamedField) {
  Bitmap a(0x15000454u, 4, 2), b(0x15001454u, 4, 2);
  const MRECT r{1, 0, 3, 2};
  ASSERT_EQ(MdBitmapFillColor(nullptr, &a.bm, kRed, &r, nullptr, 100), 0u);
  ASSERT_EQ(MdBitmapFillColor(nullptr, &b.bm, kRed, &r, nullptr, 100), 0u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The right edge is exclusive: a rectangle from 1 to 3 paints columns 1 and 2.
      const bool in = x >= 1 && x < 3;
      uint8_t* pa = a.At(0, x, y, 2);
      uint8_t* pb = b.At(0, x, y, 2);
      EXPECT_EQ(pa[0] | pa[1] << 8, in ? 0xF800 : 0) << x << "," << y;
      EXPECT_EQ(pb[0] | pb[1] << 8, in ? 0x001F : 0) << x << "," << y;
    }
  }
}

TEST(FillColor, ByteOrdersAndAlpha) {
  const uint32_t colour = 0x332211;  // red 0x11, green 0x22, blue 0x33
  const struct {
    uint32_t code;
    int bpp;
    uint8_t bytes[3];
  } cases[] = {{0x16000777u, 3, {0x33, 0x22, 0x11}},
               {0x16001777u, 3, {0x11, 0x22, 0x33}},
               {0x37000777u, 4, {0x33, 0x22, 0x11}},
               {0x37001777u, 4, {0x11, 0x22, 0x33}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    Bitmap bm(c.code, 3, 3);
    const MRECT r{-5, -5, 50, 50};  // clipped to the bitmap
    ASSERT_EQ(MdBitmapFillColor(nullptr, &bm.bm, colour, &r, nullptr, 100), 0u);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(std::memcmp(bm.At(0, x, y, c.bpp), c.bytes, 3), 0);
        if (c.bpp == 4) {
          // An opaque fill without a mask also sets the fourth byte to 255. With a mask that byte
          // is kept, as the next test shows.
          EXPECT_EQ(bm.At(0, x, y, 4)[3], 255);
        }
      }
  }
}

TEST(FillColor, OpacityAndMaskWeights) {
  Bitmap bm(0x37000777u, 4, 1);
  for (int x = 0; x < 4; ++x) bm.At(0, x, 0, 4)[3] = 77;
  // The mask works in reverse: 0 lets the colour through and 255 blocks it. Pixels beyond its two
  // columns are painted with the plain opacity.
  Bitmap mask(0x64000000u, 2, 1);  // covers x 0 and 1 only
  mask.At(0, 0, 0)[0] = 0;
  mask.At(0, 1, 0)[0] = 255;
  const MRECT r{0, 0, 4, 1};
  ASSERT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0xFFFFFF, &r, &mask.bm, 50), 0u);
  // Mask 0: weight 255 x 50 x 81 -> (255 x 1032750) >> 21 = 125.
  EXPECT_EQ(bm.At(0, 0, 0, 4)[0], 125);
  EXPECT_EQ(bm.At(0, 1, 0, 4)[0], 0);      // blocked
  // Outside the mask: weight 50 x 20736 -> (255 x 1036800) >> 21 = 126.
  EXPECT_EQ(bm.At(0, 2, 0, 4)[0], 126);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(bm.At(0, x, 0, 4)[3], 77);  // alpha kept with a mask
  // Blending down: c = 200 towards 0 at 50 %.
  Bitmap grey(0x16000777u, 1, 1);
  std::memset(grey.At(0, 0, 0), 200, 3);
  const MRECT one{0, 0, 1, 1};
  ASSERT_EQ(MdBitmapFillColor(nullptr, &grey.bm, 0, &one, nullptr, 50), 0u);
  // The shift rounds a negative product down, to -99, so the result is 101. A division would round
  // towards zero and give 102.
  EXPECT_EQ(grey.At(0, 0, 0)[0], 200 + ((-200 * 1036800) >> 21));
}

TEST(FillColor, OpacityZeroAndAboveHundred) {
  Bitmap bm(0x16000777u, 2, 2);
  const MRECT r{0, 0, 2, 2};
  EXPECT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0xFFFFFF, &r, nullptr, 0), 0u);
  // An opacity of 0 is a success that paints nothing, with or without a mask.
  EXPECT_EQ(bm.At(0, 1, 1)[0], 0);
  Bitmap mask(0x64000000u, 2, 2);
  EXPECT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0xFFFFFF, &r, &mask.bm, 0), 0u);
  EXPECT_EQ(bm.At(0, 1, 1)[0], 0);
  // Above 100 is painted as 100: no overflowing weight.
  EXPECT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0xFFFFFF, &r, &mask.bm, 4000000000u), 0u);
  // The result is 251 and not 255, because the largest masked weight, 255 x 100 x 81 = 2065500,
  // stays below 2 to the power of 21.
  EXPECT_EQ(bm.At(0, 1, 1)[0], (255 * 255 * 100 * 81) >> 21);
}

TEST(FillColor, WholeImageBlackClearsPlaneZero) {
  Bitmap bm(0x16000777u, 3, 2);
  std::memset(bm.bm.pPlane[0], 0x5A, bm.bm.lPitch[0] * 2);
  const MRECT r{0, 0, 3, 2};
  // The top byte of the colour is set to show that it does not stop the colour from counting as
  // black.
  ASSERT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0xFF000000u, &r, nullptr, 100), 0u);
  // The loop runs over the pitch and not the width, so the padding at the end of each row must be
  // cleared as well.
  for (int i = 0; i < bm.bm.lPitch[0] * 2; ++i) EXPECT_EQ(bm.bm.pPlane[0][i], 0) << i;
  MBITMAP empty{0x16000777u, 3, 2, {12, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdBitmapFillColor(nullptr, &empty, 0, &r, nullptr, 100), 2u);
}

TEST(FillColor, Refusals) {
  Bitmap bm(0x16000777u, 2, 2);
  Bitmap wrongMask(0x16000777u, 2, 2);
  const MRECT r{0, 0, 2, 2};
  EXPECT_EQ(MdBitmapFillColor(nullptr, nullptr, 0, &r, nullptr, 100), 2u);
  EXPECT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0, nullptr, nullptr, 100), 2u);
  EXPECT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0, &r, &wrongMask.bm, 100), 2u);
  // This mask has the right format but no width, which is a different refusal from a mask in the
  // wrong format.
  MBITMAP zeroMask{0x64000000u, 0, 2, {16, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0, &r, &zeroMask, 100), 3u);
  Bitmap nv21(0x70000002u, 2, 2);
  EXPECT_EQ(MdBitmapFillColor(nullptr, &nv21.bm, 5, &r, nullptr, 100), 3u);
  MBITMAP flat{0x16000777u, 2, 0, {8, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdBitmapFillColor(nullptr, &flat, 5, &r, nullptr, 100), 3u);
}

// BT.601 limited range from the standard's own coefficients.
void Bt601(int r, int g, int b, bool full, double* y, double* u, double* v) {
  const double ky = full ? 255.0 : 219.0, kc = full ? 255.0 : 224.0, oy = full ? 0 : 16;
  // The divisors below are twice what the luma weights leave over: 2 x (1 - 0.114) = 1.772 and 2 x
  // (1 - 0.299) = 1.402. Pure red in limited range gives y of about 81.5 and v of 240.
  const double yl = 0.299 * r + 0.587 * g + 0.114 * b;
  *y = oy + ky * yl / 255.0;
  *u = 128 + kc * (b - yl) / (1.772 * 255.0);
  *v = 128 + kc * (r - yl) / (1.402 * 255.0);
}

TEST(RGB2YUV, AgreesWithTheStandardWithinOne) {
  const int colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0},
                            {0, 0, 255}, {246, 16, 45}, {12, 200, 99}};
  for (const auto& c : colours) {
    for (int full = 0; full < 2; ++full) {
      SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << " full " << full);
      uint32_t y = 0, u = 0, v = 0;
      const MERR_CODE res = full ? MdUtilRGB2YUV_YCbCr(nullptr, c[0], c[1], c[2], &y, &u, &v)
                                 : MdUtilRGB2YUV(nullptr, c[0], c[1], c[2], &y, &u, &v);
      ASSERT_EQ(res, 0u);
      double ey, eu, ev;
      Bt601(c[0], c[1], c[2], full != 0, &ey, &eu, &ev);
      // The minimum is needed at full range, where chroma reaches 128 + 127.5 = 255.5 for pure
      // blue or red and a byte stops at 255. The tolerance allows one step plus a little
      // floating-point error.
      EXPECT_NEAR(y, std::min(255.0, ey), 1.01);
      EXPECT_NEAR(u, std::min(255.0, eu), 1.01);
      EXPECT_NEAR(v, std::min(255.0, ev), 1.01);
    }
  }
}

TEST(FillColor, I420RoundsToWholeBlocks) {
  Bitmap bm(0x50000811u, 6, 6);
  uint32_t ty, tu, tv;
  ASSERT_EQ(MdUtilRGB2YUV(nullptr, 255, 0, 0, &ty, &tu, &tv), 0u);
  const MRECT r{1, 1, 3, 3};  // becomes {0, 0, 2, 2}
  ASSERT_EQ(MdBitmapFillColor(nullptr, &bm.bm, kRed, &r, nullptr, 100), 0u);
  // At opacity 100 the weight is 100 x 20736 = 2073600, slightly less than 2 to the power of 21,
  // so even a full fill lands a little under its target: a y of 81 would be stored as 80. Chroma
  // below follows the same rule, starting from 0.
  const uint8_t expectY = static_cast<uint8_t>((ty * 2073600) >> 21);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(*bm.At(0, x, y), x < 2 && y < 2 ? expectY : 0) << x << "," << y;
  EXPECT_EQ(*bm.At(1, 0, 0), static_cast<uint8_t>((tu * 2073600) >> 21));
  EXPECT_EQ(*bm.At(2, 0, 0), static_cast<uint8_t>((tv * 2073600) >> 21));
  // The neighbouring chroma sample covers columns 2 and 3, which the rounded rectangle leaves out.
  EXPECT_EQ(*bm.At(1, 1, 0), 0);
  // One column wide after rounding: nothing painted.
  Bitmap thin(0x50000811u, 6, 6);
  const MRECT t{0, 0, 1, 5};
  ASSERT_EQ(MdBitmapFillColor(nullptr, &thin.bm, kRed, &t, nullptr, 100), 0u);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(*thin.At(0, 0, y), 0);
}

TEST(FillColor, I420MaskedColumnsAndRows) {
  Bitmap bm(0x50001811u, 4, 4);
  Bitmap mask(0x64000000u, 2, 2);
  // The mask covers one 2 x 2 block, exactly the area of one chroma sample, so luma and chroma
  // must be blocked together.
  std::memset(mask.bm.pPlane[0], 255, mask.bm.lPitch[0] * 2);  // blocks its 2 x 2 corner
  const MRECT r{0, 0, 4, 4};
  ASSERT_EQ(MdBitmapFillColor(nullptr, &bm.bm, 0xFFFFFF, &r, &mask.bm, 100), 0u);
  EXPECT_EQ(*bm.At(0, 0, 0), 0);
  EXPECT_EQ(*bm.At(0, 1, 1), 0);
  EXPECT_EQ(*bm.At(0, 2, 0), 252);  // (255 x 2073600) >> 21
  // Column 0 lies under the mask only in the first two rows. Row 2 is past its lower edge and is
  // painted in full.
  EXPECT_EQ(*bm.At(0, 0, 2), 252);
  EXPECT_EQ(*bm.At(1, 0, 0), 0);    // chroma of the blocked block untouched
  EXPECT_NE(*bm.At(1, 1, 0), 0);
}

}  // namespace
