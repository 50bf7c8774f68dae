// The BT.601 conversions of the post-process library beside libyuv's on a
// real frame: full range (JPEG) for the vector converters, limited range
// for the packed YUYV writers, the 16-bit RGB converters and the 32-bit
// RGB to NV12, NV21 and YUYV writers and YUYV reader. The library's
// vector converters use 6- and 7-bit coefficients, so the results differ
// by rounding; each test states the largest difference it allows and
// prints the one it measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <libyuv.h>
#include <string>
#include <vector>

#include "mpp_test_image.h"
#include "test_data.h"

namespace {

using mpp_test::Image;
using mpp_test::MakeImage;
using mpp_test::Param;

constexpr uint32_t kNv21Full = MPAF_OTHERS_NV21 | MPAF_BT601_YCBCR;
constexpr uint32_t kI420Full = MPAF_I420 | MPAF_BT601_YCBCR;

bool StreetFrame(Image* i420) {
  std::ifstream in(opta_test::DataPath("bursts/street_frames_320x240/frame_000110.jpg"), std::ios::binary);
  const std::vector<uint8_t> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int w = 0, h = 0;
  if (jpeg.empty() || libyuv::MJPGSize(jpeg.data(), jpeg.size(), &w, &h) != 0) return false;
  *i420 = MakeImage(kI420Full, w, h, 8);
  return libyuv::MJPGToI420(jpeg.data(), jpeg.size(), i420->plane[0], i420->pitch[0], i420->plane[1],
                            i420->pitch[1], i420->plane[2], i420->pitch[2], w, h, w, h) == 0;
}

int MaxDiff(const uint8_t* a, int32_t pa, const uint8_t* b, int32_t pb, int32_t bytes, int32_t rows) {
  int m = 0;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < bytes; ++x) m = std::max(m, std::abs(a[y * pa + x] - b[y * pb + x]));
  return m;
}

// The street frames are grey: the frame with smooth chroma ramps laid
// over it, so that the colour conversions see every hue.
void Tint(Image* i420) {
  for (int p = 1; p < 3; ++p)
    for (int32_t y = 0; y < (i420->h + 1) / 2; ++y)
      for (int32_t x = 0; x < (i420->w + 1) / 2; ++x)
        i420->at(p, x, y) = static_cast<uint8_t>(p == 1 ? 16 + (x + y) % 224 : 240 - (2 * y + x / 2) % 224);
}

// The frame as 32-bit pixels whose 2x2 blocks are uniform.
Image UniformBlocks(const Image& i420) {
  const int32_t w = i420.w, h = i420.h;
  Image argb = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0);
  libyuv::I420ToARGB(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2],
                     i420.pitch[2], argb.plane[0], argb.pitch[0], w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int k = 0; k < 4; ++k) argb.at(0, 4 * x + k, y) = argb.at(0, 4 * (x & ~1) + k, y & ~1);
  return argb;
}

TEST(LibyuvBt601, Rgb32ToNv21) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  const int32_t w = i420.w, h = i420.h;
  // 32-bit pixels whose 2x2 blocks are uniform, so that libyuv's averaged
  // chroma and the library's picked chroma describe the same pixels.
  Image argb = UniformBlocks(i420);
  Image nv21 = MakeImage(kNv21Full, w, h, 0);
  ASSERT_EQ(mpp_test::Convert(nv21, argb, Param(0, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  Image want = MakeImage(kI420Full, w, h, 0);
  libyuv::ARGBToJ420(argb.plane[0], argb.pitch[0], want.plane[0], want.pitch[0], want.plane[1],
                     want.pitch[1], want.plane[2], want.pitch[2], w, h);
  const int dy = MaxDiff(nv21.plane[0], nv21.pitch[0], want.plane[0], want.pitch[0], w, h);
  int du = 0, dv = 0;
  for (int32_t y = 0; y < h / 2; ++y)
    for (int32_t x = 0; x < w / 2; ++x) {
      du = std::max(du, std::abs(nv21.at(1, 2 * x + 1, y) - want.at(1, x, y)));
      dv = std::max(dv, std::abs(nv21.at(1, 2 * x, y) - want.at(2, x, y)));
    }
  std::printf("RGB32 to NV21 (full) against ARGBToJ420: max |dY| %d, |dU| %d, |dV| %d\n", dy, du, dv);
  EXPECT_LE(dy, 2);
  EXPECT_LE(du, 3);
  EXPECT_LE(dv, 3);
}

TEST(LibyuvBt601, Nv21ToRgb32) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  const int32_t w = i420.w, h = i420.h;
  Image nv21 = MakeImage(kNv21Full, w, h, 0);
  libyuv::I420ToNV21(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2],
                     i420.pitch[2], nv21.plane[0], nv21.pitch[0], nv21.data[1].data(), nv21.pitch[1], w, h);
  Image got = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0), want = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0);
  MPP_PARAM p = Param(0, 0, MPP_BLOCK_AUTO);
  p.dwAlpha = 255;
  ASSERT_EQ(mpp_test::Convert(got, nv21, p), MERR_NONE);
  libyuv::NV21ToARGBMatrix(nv21.plane[0], nv21.pitch[0], nv21.data[1].data(), nv21.pitch[1],
                           want.plane[0], want.pitch[0], &libyuv::kYuvJPEGConstants, w, h);
  const int d = MaxDiff(got.plane[0], got.pitch[0], want.plane[0], want.pitch[0], 4 * w, h);
  std::printf("NV21 (full) to RGB32 against NV21ToARGBMatrix (JPEG): max difference %d\n", d);
  EXPECT_LE(d, 3);
}

// Scaled bilinear NV21 to I420 and I420 to NV21 (both full range) beside
// libyuv's bilinear scaling: luma within the 7-bit weights' rounding.
// Shrinking, where libyuv centres its positions as the library does (it
// maps edge to edge when it enlarges).
TEST(LibyuvBt601, ScaledNv21AndI420) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  const int32_t w = i420.w, h = i420.h, dw = w * 2 / 3, dh = h * 2 / 3;
  Image nv21 = MakeImage(kNv21Full, w, h, 0);
  libyuv::I420ToNV21(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2],
                     i420.pitch[2], nv21.plane[0], nv21.pitch[0], nv21.data[1].data(), nv21.pitch[1], w, h);
  Image scaled = MakeImage(kI420Full, dw, dh, 0);
  libyuv::I420Scale(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2],
                    i420.pitch[2], w, h, scaled.plane[0], scaled.pitch[0], scaled.plane[1],
                    scaled.pitch[1], scaled.plane[2], scaled.pitch[2], dw, dh, libyuv::kFilterBilinear);
  Image toI420 = MakeImage(kI420Full, dw, dh, 0);
  ASSERT_EQ(mpp_test::Convert(toI420, nv21, Param(MPP_RESAMPLE_BILINEAR, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  Image toNv21 = MakeImage(kNv21Full, dw, dh, 0);
  ASSERT_EQ(mpp_test::Convert(toNv21, i420, Param(MPP_RESAMPLE_BILINEAR, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  // The vector converters' interior (16 columns and 8 rows in from each
  // edge; the chain converts the strips around it).
  auto inner = [&](const uint8_t* a, int32_t pa) {
    return MaxDiff(a + 16 * pa + 16, pa, scaled.plane[0] + 16 * scaled.pitch[0] + 16, scaled.pitch[0],
                   dw - 32, dh - 32);
  };
  const int d1 = inner(toI420.plane[0], toI420.pitch[0]);
  const int d2 = inner(toNv21.plane[0], toNv21.pitch[0]);
  std::printf("bilinear x2/3 luma against I420Scale: NV21 to I420 max %d, I420 to NV21 max %d\n", d1, d2);
  EXPECT_LE(d1, 3);
  EXPECT_LE(d2, 3);
}

}  // namespace

namespace {

// The bilinear 32-bit RGB members, shrinking by 2/3: RGB to NV21 luma
// against libyuv's bilinear ARGB scaling then ARGBToJ400; NV21 to RGB
// against libyuv's RGB of the bilinearly scaled NV21 luma (the library
// takes the chroma pairs nearest, so a uniform chroma plane is used).
TEST(LibyuvBt601, ScaledRgb32) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  const int32_t w = i420.w, h = i420.h, dw = w * 2 / 3, dh = h * 2 / 3;
  Image argb = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0);
  libyuv::I420ToARGB(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2],
                     i420.pitch[2], argb.plane[0], argb.pitch[0], w, h);
  Image nv21 = MakeImage(kNv21Full, dw, dh, 0);
  ASSERT_EQ(mpp_test::Convert(nv21, argb, Param(MPP_RESAMPLE_BILINEAR, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  Image scaled = MakeImage(MPAF_RGB32_R8G8B8, dw, dh, 0);
  libyuv::ARGBScale(argb.plane[0], argb.pitch[0], w, h, scaled.plane[0], scaled.pitch[0], dw, dh,
                    libyuv::kFilterBilinear);
  std::vector<uint8_t> luma(static_cast<size_t>(dw) * dh);
  libyuv::ARGBToJ400(scaled.plane[0], scaled.pitch[0], luma.data(), dw, dw, dh);
  const int dy = MaxDiff(nv21.plane[0] + 16 * nv21.pitch[0] + 16, nv21.pitch[0], luma.data() + 16 * dw + 16, dw,
                         dw - 32, dh - 32);

  Image flat = MakeImage(kNv21Full, w, h, 0);
  flat.data[0] = std::vector<uint8_t>(i420.data[0].begin(), i420.data[0].end());
  flat.pitch[0] = i420.pitch[0];
  flat.plane[0] = flat.data[0].data();
  for (size_t k = 0; k < flat.data[1].size(); k += 2) {
    flat.data[1][k] = 150;      // V
    flat.data[1][k + 1] = 100;  // U
  }
  Image got = MakeImage(MPAF_RGB32_R8G8B8, dw, dh, 0);
  MPP_PARAM p = Param(MPP_RESAMPLE_BILINEAR, 0, MPP_BLOCK_AUTO);
  p.dwAlpha = 255;
  ASSERT_EQ(mpp_test::Convert(got, flat, p), MERR_NONE);
  std::vector<uint8_t> y2(static_cast<size_t>(dw) * dh);
  libyuv::ScalePlane(flat.plane[0], flat.pitch[0], w, h, y2.data(), dw, dw, dh, libyuv::kFilterBilinear);
  std::vector<uint8_t> vu2(static_cast<size_t>((dw + 1) / 2 * 2) * ((dh + 1) / 2));
  for (size_t k = 0; k < vu2.size(); k += 2) {
    vu2[k] = 150;
    vu2[k + 1] = 100;
  }
  Image want = MakeImage(MPAF_RGB32_R8G8B8, dw, dh, 0);
  libyuv::NV21ToARGBMatrix(y2.data(), dw, vu2.data(), (dw + 1) / 2 * 2, want.plane[0], want.pitch[0],
                           &libyuv::kYuvJPEGConstants, dw, dh);
  const int drgb = MaxDiff(got.plane[0] + 16 * got.pitch[0] + 64, got.pitch[0],
                           want.plane[0] + 16 * want.pitch[0] + 64, want.pitch[0], 4 * (dw - 32), dh - 32);
  std::printf("bilinear x2/3: RGB32 to NV21 luma max %d, NV21 to RGB32 max %d\n", dy, drgb);
  EXPECT_LE(dy, 3);
  EXPECT_LE(drgb, 4);
}

// 24-bit RGB to YUYV (limited range) beside libyuv's ARGBToYUY2. The
// pixel pairs are made uniform, so that libyuv's averaged pair chroma and
// the library's picked chroma describe the same pixels; the library
// truncates its 16-bit sums where libyuv rounds 8-bit ones.
TEST(LibyuvBt601, Rgb24ToYuyv) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  Tint(&i420);
  const int32_t w = i420.w, h = i420.h;
  Image argb = UniformBlocks(i420);
  Image rgb = MakeImage(MPAF_RGB24_R8G8B8, w, h, 4);
  libyuv::ARGBToRGB24(argb.plane[0], argb.pitch[0], rgb.plane[0], rgb.pitch[0], w, h);
  Image want = MakeImage(MPAF_YUYV, w, h, 0);
  libyuv::ARGBToYUY2(argb.plane[0], argb.pitch[0], want.plane[0], want.pitch[0], w, h);
  for (uint32_t block : {1u, 2u, 3u, MPP_BLOCK_AUTO}) {
    Image got = MakeImage(MPAF_YUYV, w, h, 0);
    ASSERT_EQ(mpp_test::Convert(got, rgb, Param(0, 0, block)), MERR_NONE);
    const int d = MaxDiff(got.plane[0], got.pitch[0], want.plane[0], want.pitch[0], 2 * w, h);
    std::printf("RGB24 to YUYV block %u: largest difference %d\n", block, d);
    EXPECT_LE(d, 2) << block;
  }
}

// The tinted frame's bytes read as limited-range I420, and as NV21; false
// when the frame cannot be read.
bool LimitedFrames(Image* i420, Image* nv21) {
  Image full;
  if (!StreetFrame(&full)) return false;
  Tint(&full);
  *i420 = MakeImage(MPAF_I420, full.w, full.h, 8);
  for (int p = 0; p < 3; ++p) i420->data[p] = full.data[p];
  *nv21 = MakeImage(MPAF_OTHERS_NV21, full.w, full.h, 4);
  EXPECT_EQ(mpp_test::Convert(*nv21, *i420, Param(0, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  return true;
}

// Limited-range I420 and NV21 to R5G6B5 beside libyuv's I420ToRGB565 on
// the frame: each 5- or 6-bit channel within 1 of libyuv's.
TEST(LibyuvBt601, YuvToRgb565) {
  Image i420, nv21;
  if (!LimitedFrames(&i420, &nv21)) GTEST_SKIP() << "street frames not readable";
  const int32_t w = i420.w, h = i420.h;
  Image want = MakeImage(MPAF_RGB16_R5G6B5, w, h, 0);
  libyuv::I420ToRGB565(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2],
                       i420.pitch[2], want.plane[0], want.pitch[0], w, h);
  for (const Image* src : {&i420, &nv21})
    for (uint32_t block : {1u, 2u, 3u, MPP_BLOCK_AUTO}) {
      Image got = MakeImage(MPAF_RGB16_R5G6B5, w, h, 0);
      ASSERT_EQ(mpp_test::Convert(got, const_cast<Image&>(*src), Param(0, 0, block)), MERR_NONE);
      int d = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const int a = got.at(0, 2 * x, y) | got.at(0, 2 * x + 1, y) << 8;
          const int b = want.at(0, 2 * x, y) | want.at(0, 2 * x + 1, y) << 8;
          d = std::max({d, std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                        std::abs((a & 31) - (b & 31))});
        }
      std::printf("%s to R5G6B5 block %u: largest channel difference %d\n",
                  src == &i420 ? "I420" : "NV21", block, d);
      EXPECT_LE(d, 1) << block;
    }
}

// Limited-range I420 and NV21 into 24- and 32-bit RGB beside libyuv's
// I420ToRGB24 (bytes blue, green, red), I420ToRAW (red first),
// I420ToARGB and NV21ToARGB (bytes blue, green, red, alpha) on the tinted
// frame, in every block mode: the library's truncating 16.16 tables
// against libyuv's 6-bit fixed point differ by up to 3 levels (the same
// as the generic converter, which serves NV21 at 1:1 here).
TEST(LibyuvBt601, YuvToRgb24And32) {
  Image i420, nv21;
  if (!LimitedFrames(&i420, &nv21)) GTEST_SKIP() << "street frames not readable";
  const int32_t w = i420.w, h = i420.h;
  struct Pair {
    const char* name;
    Image* src;
    uint32_t dst;
    int bytes;
  };
  const Pair pairs[] = {{"I420ToRGB24", &i420, MPAF_RGB24_R8G8B8, 3},
                        {"I420ToRAW", &i420, MPAF_RGB24_B8G8R8, 3},
                        {"I420ToARGB", &i420, MPAF_RGB32_A8R8G8B8, 4},
                        {"NV21ToARGB", &nv21, MPAF_RGB32_A8R8G8B8, 4}};
  for (const Pair& k : pairs) {
    Image want = MakeImage(k.dst, w, h, 0);
    const Image& s = *k.src;
    if (k.src == &nv21) {
      libyuv::NV21ToARGB(s.plane[0], s.pitch[0], s.data[1].data(), s.pitch[1], want.plane[0], want.pitch[0], w, h);
    } else if (k.dst == MPAF_RGB24_R8G8B8) {
      libyuv::I420ToRGB24(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2], want.plane[0],
                          want.pitch[0], w, h);
    } else if (k.dst == MPAF_RGB24_B8G8R8) {
      libyuv::I420ToRAW(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2], want.plane[0],
                        want.pitch[0], w, h);
    } else {
      libyuv::I420ToARGB(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2], want.plane[0],
                         want.pitch[0], w, h);
    }
    for (uint32_t block : {1u, 2u, 3u, MPP_BLOCK_AUTO}) {
      Image got = MakeImage(k.dst, w, h, 0);
      MPP_PARAM p = Param(0, 0, block);
      p.dwAlpha = 255;
      ASSERT_EQ(mpp_test::Convert(got, *k.src, p), MERR_NONE);
      const int d = MaxDiff(got.plane[0], got.pitch[0], want.plane[0], want.pitch[0], k.bytes * w, h);
      std::printf("%s block %u: largest channel difference %d\n", k.name, block, d);
      EXPECT_LE(d, 3) << k.name << " block " << block;
    }
  }
}

// R5G6B5 to limited-range I420 beside libyuv's RGB565ToI420, on the frame
// with uniform 2x2 blocks (libyuv averages a block's chroma, the library
// takes its last pixel's). libyuv widens the fields by repeating their top
// bits where the library leaves the low bits zero (up to 7, 3 and 7 lower:
// about 4 levels of luma, 2 of chroma), and rounds 8-bit sums where the
// library truncates 16-bit ones (1 more, and 1 of libyuv's coefficients).
TEST(LibyuvBt601, Rgb565ToI420) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  Tint(&i420);
  const int32_t w = i420.w, h = i420.h;
  Image argb = UniformBlocks(i420);
  Image rgb565 = MakeImage(MPAF_RGB16_R5G6B5, w, h, 4);
  libyuv::ARGBToRGB565(argb.plane[0], argb.pitch[0], rgb565.plane[0], rgb565.pitch[0], w, h);
  Image want = MakeImage(MPAF_I420, w, h, 0);
  libyuv::RGB565ToI420(rgb565.plane[0], rgb565.pitch[0], want.plane[0], want.pitch[0], want.plane[1],
                       want.pitch[1], want.plane[2], want.pitch[2], w, h);
  for (uint32_t block : {1u, 2u, 3u, MPP_BLOCK_AUTO}) {
    Image got = MakeImage(MPAF_I420, w, h, 0);
    ASSERT_EQ(mpp_test::Convert(got, rgb565, Param(0, 0, block)), MERR_NONE);
    const int dy = MaxDiff(got.plane[0], got.pitch[0], want.plane[0], want.pitch[0], w, h);
    const int du = MaxDiff(got.plane[1], got.pitch[1], want.plane[1], want.pitch[1], w / 2, h / 2);
    const int dv = MaxDiff(got.plane[2], got.pitch[2], want.plane[2], want.pitch[2], w / 2, h / 2);
    std::printf("R5G6B5 to I420 block %u: largest difference Y %d U %d V %d\n", block, dy, du, dv);
    EXPECT_LE(dy, 6) << block;
    EXPECT_LE(std::max(du, dv), 3) << block;
  }
}

// Limited-range 32-bit RGB to NV12, NV21 and YUYV beside libyuv's
// ARGBToNV12, ARGBToNV21 and ARGBToYUY2 on the frame with uniform 2x2
// blocks (libyuv averages a block's or a pair's chroma, the library takes
// one pixel's). libyuv's ARGB is the library's RGB32 (bytes B, G, R, A);
// the NV writers take BGR32 (bytes R, G, B, A), the same pixels with red
// and blue exchanged. The library truncates 16.16 table sums where libyuv
// rounds sums of 8-bit coefficients: luma within 2, chroma within 1.
TEST(LibyuvBt601, Rgb32ToNv12Nv21AndYuyv) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  Tint(&i420);
  const int32_t w = i420.w, h = i420.h;
  Image argb = UniformBlocks(i420);
  Image bgr32 = MakeImage(MPAF_RGB32_B8G8R8, w, h, 4);
  libyuv::ARGBToABGR(argb.plane[0], argb.pitch[0], bgr32.plane[0], bgr32.pitch[0], w, h);
  Image nv12 = MakeImage(MPAF_OTHERS_NV12, w, h, 0), nv21 = MakeImage(MPAF_OTHERS_NV21, w, h, 0);
  libyuv::ARGBToNV12(argb.plane[0], argb.pitch[0], nv12.plane[0], nv12.pitch[0], nv12.data[1].data(),
                     nv12.pitch[1], w, h);
  libyuv::ARGBToNV21(argb.plane[0], argb.pitch[0], nv21.plane[0], nv21.pitch[0], nv21.data[1].data(),
                     nv21.pitch[1], w, h);
  Image yuy2 = MakeImage(MPAF_YUYV, w, h, 0);
  libyuv::ARGBToYUY2(argb.plane[0], argb.pitch[0], yuy2.plane[0], yuy2.pitch[0], w, h);
  for (uint32_t block : {1u, MPP_BLOCK_AUTO}) {
    for (const Image* want : {&nv12, &nv21}) {
      Image got = MakeImage(want->code, w, h, 0);
      ASSERT_EQ(mpp_test::Convert(got, bgr32, Param(0, 0, block)), MERR_NONE);
      const int dy = MaxDiff(got.plane[0], got.pitch[0], want->plane[0], want->pitch[0], w, h);
      const int dc = MaxDiff(got.data[1].data(), got.pitch[1], want->data[1].data(), want->pitch[1], w, h / 2);
      std::printf("BGR32 to %s block %u against ARGBTo%s: max |dY| %d, |dUV| %d\n",
                  want == &nv12 ? "NV12" : "NV21", block, want == &nv12 ? "NV12" : "NV21", dy, dc);
      EXPECT_LE(dy, 2) << block;
      EXPECT_LE(dc, 1) << block;
    }
    Image got = MakeImage(MPAF_YUYV, w, h, 0);
    ASSERT_EQ(mpp_test::Convert(got, argb, Param(0, 0, block)), MERR_NONE);
    const int d = MaxDiff(got.plane[0], got.pitch[0], yuy2.plane[0], yuy2.pitch[0], 2 * w, h);
    std::printf("RGB32 to YUYV block %u against ARGBToYUY2: largest difference %d\n", block, d);
    EXPECT_LE(d, 2) << block;
  }
}

// Limited-range YUYV to RGB32 and BGR32 beside libyuv's YUY2ToARGB: each
// channel within 3 (the library's 12-bit table sums against libyuv's
// 6-bit coefficients); the alpha byte, the pass's 255, equal.
TEST(LibyuvBt601, YuyvToRgb32) {
  Image i420;
  if (!StreetFrame(&i420)) GTEST_SKIP() << "street frames not readable";
  Tint(&i420);
  const int32_t w = i420.w, h = i420.h;
  Image yuyv = MakeImage(MPAF_YUYV, w, h, 4);
  libyuv::I420ToYUY2(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2],
                     i420.pitch[2], yuyv.plane[0], yuyv.pitch[0], w, h);
  Image argb = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0), abgr = MakeImage(MPAF_RGB32_B8G8R8, w, h, 0);
  libyuv::YUY2ToARGB(yuyv.plane[0], yuyv.pitch[0], argb.plane[0], argb.pitch[0], w, h);
  libyuv::ARGBToABGR(argb.plane[0], argb.pitch[0], abgr.plane[0], abgr.pitch[0], w, h);
  for (uint32_t block : {1u, MPP_BLOCK_AUTO})
    for (const Image* want : {&argb, &abgr}) {
      Image got = MakeImage(want->code, w, h, 0);
      MPP_PARAM param = Param(0, 0, block);
      param.dwAlpha = 255;
      ASSERT_EQ(mpp_test::Convert(got, yuyv, param), MERR_NONE);
      const int d = MaxDiff(got.plane[0], got.pitch[0], want->plane[0], want->pitch[0], 4 * w, h);
      std::printf("YUYV to %s block %u against YUY2ToARGB: largest difference %d\n",
                  want == &argb ? "RGB32" : "BGR32", block, d);
      EXPECT_LE(d, 3) << block;
    }
}

}  // namespace
