// The 32-bit working-image forms against the 8-bit ones, the row
// primitives of the pyramid, gradients and tracker window sums against
// their definitions, and the build's vector twins (NEON on AArch64,
// SSE4.1 on x86-64) against the scalar twins over every length around the
// vector widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "optical_flow_internal.h"
#include "pyramid_gradients.h"
#include "tracking_support.h"

using namespace tracking_test;

namespace {

// Starts both forms from the same 37 x 29 noise and expects equal gradients and an equal half
// level. Both sides are odd, so 37 >> 1 = 18 and 29 >> 1 = 14 leave a last source column and row
// without a pixel of their own in the half level.
TEST(WorkingImages32, MatchTheEightBitForms) {
  Grey g = Noise(37, 29, 4, 2);
  U8 src = ToImageU8(g), half(ImagePreprocess_CreateImageU8(nullptr, 18, 14));
  S8 dx(ImagePreprocess_CreateImageS8(nullptr, 37, 29)), dy(ImagePreprocess_CreateImageS8(nullptr, 37, 29));
  // The 32-bit images have no owning wrapper here, so they are raw pointers and the last loop of
  // the test frees them.
  ImageS32* s32 = ImagePreprocess_CreateImageS32(nullptr, 37, 29);
  ImageS32* h32 = ImagePreprocess_CreateImageS32(nullptr, 18, 14);
  ImageS32* dx32 = ImagePreprocess_CreateImageS32(nullptr, 37, 29);
  ImageS32* dy32 = ImagePreprocess_CreateImageS32(nullptr, 37, 29);
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 37; ++x) s32->data[y * 37 + x] = g.at(x, y);
  std::vector<uint32_t> scratch(3 * 37);
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), half.get()), MERR_NONE);
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy32(scratch.data(), s32, dx32, dy32, h32), MERR_NONE);
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 37; ++x) {
      // The 32-bit data is unsigned, so a gradient of -5 is held as 0xFFFFFFFB; the cast brings
      // the sign back before the comparison. The 32-bit index uses the width 37 as its row step,
      // while the 8-bit images step by their pitch.
      ASSERT_EQ(int32_t(dx32->data[y * 37 + x]), dx->data[y * dx->pitch + x]);
      ASSERT_EQ(int32_t(dy32->data[y * 37 + x]), dy->data[y * dy->pitch + x]);
    }
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 18; ++x) ASSERT_EQ(h32->data[y * 18 + x], half->data[y * half->pitch + x]);
  // The plain 32-bit step keeps the low 8 bits of the mean.
  for (uint32_t* p = s32->data; p < s32->data + 37 * 29; ++p) *p += 256u * 16u;
  // The weights of the step sum to 16, so adding 256 x 16 = 4096 to every pixel raises each mean
  // by exactly 4096. That is a multiple of 256, so the low 8 bits, and with them the expected half
  // level, stay as they were.
  ASSERT_EQ(ImagePreprocess_CalcDownSample32(scratch.data(), s32, h32), MERR_NONE);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 18; ++x) ASSERT_EQ(h32->data[y * 18 + x], half->data[y * half->pitch + x]);
  // With the arguments swapped, an 18 x 14 source would have to give a 37 x 29 level, which is
  // more than half its size.
  EXPECT_EQ(ImagePreprocess_CalcDownSample32(scratch.data(), h32, s32), MERR_INVALID_PARAM);
  for (ImageS32* i : {s32, h32, dx32, dy32}) ImagePreprocess__FreeImageS32(nullptr, i);
}

// Random input rows for one length: four grey rows and two signed gradient rows. The 20 extra
// elements leave room for reads past n, such as the right neighbour u + 1 of the last pixel in the
// bilinear blend. The generator is passed by reference, so successive rows differ while a fixed
// seed keeps a run repeatable.
struct RowData {
  std::vector<uint8_t> a, b, c, d;
  std::vector<int8_t> gx, gy;
  explicit RowData(std::mt19937& rng, int n) : a(n + 20), b(n + 20), c(n + 20), d(n + 20), gx(n + 20), gy(n + 20) {
    for (auto* v : {&a, &b, &c, &d})
      for (auto& x : *v) x = uint8_t(rng());
    for (auto* v : {&gx, &gy})
      for (auto& x : *v) x = int8_t(rng());
    // Extremes at the ends of the range now and then.
    if (n % 5 == 0) {
      // The test is on the constructor's n, not on the row length under test: the vector test
      // passes 2n + 2, so its length 4 gives 10 and lands here.
      std::fill(a.begin(), a.end(), 255);
      std::fill(gx.begin(), gx.end(), -128);
    }
    // The brightest current rows: the largest bilinear blend.
    if (n % 3 == 0) {
      // With all neighbours at 255 the blend is 16 x 255 = 4080 for any fraction. A length such as
      // 30 takes both branches, so all extremes then meet in one window.
      std::fill(b.begin(), b.end(), 255);
      std::fill(c.begin(), c.end(), 255);
    }
  }
};

TEST(TrackingRows, WindowSumsFollowTheirDefinition) {
  std::mt19937 rng(17);
  for (int n : {1, 7, 16, 21, 33, 40}) {
    RowData r(rng, n);
    for (int fx = 0; fx < 16; ++fx)
      for (int fy = 0; fy < 16; ++fy) {
        int64_t sx = 3, sy = -4;  // sums are added to what is there
        opta_reg::FineWindowRow(r.a.data(), r.b.data(), r.c.data(), r.gx.data(), r.gy.data(), n, fx, fy, &sx, &sy);
        int64_t wx = 3, wy = -4;
        for (int u = 0; u < n; ++u) {
          // The fractions fx and fy are sixteenths of a pixel. With b = 10, 20, c = 30, 40, fx = 8
          // and fy = 4, top is 240 and bottom 560.
          const double top = 16 * r.b[u] + fx * (r.b[u + 1] - r.b[u]);
          const double bottom = 16 * r.c[u] + fx * (r.c[u + 1] - r.c[u]);
          // Divides by 16 with rounding but keeps four fraction bits. Continuing with top 240,
          // bottom 560 and fy = 4: (3840 + 1280 + 8) / 16 = 320.5, floored to 320, which is grey
          // 20 in sixteenths. Doubles hold these small values exactly, so floor adds no error.
          const int s = int(std::floor((16 * top + fy * (bottom - top) + 8) / 16));
          // The reference pixel is scaled by 16 to match the blend: a grey of 21 against a blend
          // of 320 gives 336 - 320 = 16, one grey level.
          const int e = 16 * r.a[u] - s;
          wx += int64_t(e) * r.gx[u];
          wy += int64_t(e) * r.gy[u];
        }
        EXPECT_EQ(sx, wx);
        EXPECT_EQ(sy, wy);
      }
  }
}

#if OPTA_HAVE_NEON || OPTA_HAVE_SSE41
TEST(TrackingRowsVector, EqualTheScalarTwins) {
  std::mt19937 rng(23);
  for (int n = 0; n <= 70; ++n) {
    // Down-sampling n outputs reads source columns up to 2(n - 1) + 1, so the rows are made for
    // about twice the length.
    RowData r(rng, 2 * n + 2);
    std::vector<uint32_t> scratch(4 * n + 8);
    {
      // Each output has one element more than n, preset to 7 and included in the comparison, so a
      // single twin writing past its end can show up. At n = 0 that element is all there is.
      std::vector<uint8_t> s(n + 1, 7), v(n + 1, 7);
      opta_reg::DownSampleRow(r.a.data(), r.b.data(), r.c.data(), s.data(), n, scratch.data());
      opta_reg::kDownSampleRow(r.a.data(), r.b.data(), r.c.data(), v.data(), n, scratch.data());
      EXPECT_EQ(s, v) << "DownSampleRow n=" << n;
    }
    {
      std::vector<int8_t> s(n + 1, 7), v(n + 1, 7);
      opta_reg::DxRow(r.a.data(), r.b.data(), r.c.data(), s.data(), n, scratch.data());
      opta_reg::kDxRow(r.a.data(), r.b.data(), r.c.data(), v.data(), n, scratch.data());
      EXPECT_EQ(s, v) << "DxRow n=" << n;
      opta_reg::DyRow(r.a.data(), r.c.data(), s.data(), n);
      opta_reg::kDyRow(r.a.data(), r.c.data(), v.data(), n);
      EXPECT_EQ(s, v) << "DyRow n=" << n;
    }
    {
      int64_t sx = 1, sy = 2, vx = 1, vy = 2;
      opta_reg::CoarseWindowRow(r.a.data(), r.b.data(), r.gx.data(), r.gy.data(), n, &sx, &sy);
      opta_reg::kCoarseWindowRow(r.a.data(), r.b.data(), r.gx.data(), r.gy.data(), n, &vx, &vy);
      EXPECT_EQ(sx, vx) << "CoarseWindowRow n=" << n;
      EXPECT_EQ(sy, vy) << "CoarseWindowRow n=" << n;
      // The fractions take in no shift at all, the middle and the largest weight of the neighbour.
      for (int fx : {0, 1, 8, 15})
        for (int fy : {0, 7, 15}) {
          sx = sy = vx = vy = 0;
          opta_reg::FineWindowRow(r.a.data(), r.b.data(), r.c.data(), r.gx.data(), r.gy.data(), n, fx, fy, &sx, &sy);
          opta_reg::kFineWindowRow(r.a.data(), r.b.data(), r.c.data(), r.gx.data(), r.gy.data(), n, fx, fy, &vx, &vy);
          EXPECT_EQ(sx, vx) << "FineWindowRow n=" << n << " fx=" << fx << " fy=" << fy;
          EXPECT_EQ(sy, vy) << "FineWindowRow n=" << n;
        }
    }
  }
}
#endif

}  // namespace
