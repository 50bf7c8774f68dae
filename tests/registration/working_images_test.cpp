// Working images: creation, the 2x pyramid step against its formula, and
// the gradients against OpenCV's Sobel on a real frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "tracking_support.h"

using namespace tracking_test;

namespace {

// Zero and negative sizes give null instead of an empty image. A row of 13 bytes gets a pitch of
// 16, so code walking an image must step by pitch and not by width.
TEST(WorkingImages, CreateRefusesEmptySizesAndPadsRows) {
  EXPECT_EQ(ImagePreprocess_CreateImageU8(nullptr, 0, 5), nullptr);
  EXPECT_EQ(ImagePreprocess_CreateImageS8(nullptr, 5, -1), nullptr);
  EXPECT_EQ(ImagePreprocess_CreateImageS32(nullptr, 0, 0), nullptr);
  U8 a(ImagePreprocess_CreateImageU8(nullptr, 13, 2));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->pitch, 16);
  ImagePreprocess__FreeImageU8(nullptr, nullptr);  // ignored
  ImageS32* w = ImagePreprocess_CreateImageS32(nullptr, 3, 2);
  ASSERT_NE(w, nullptr);
  ImagePreprocess__FreeImageS32(nullptr, w);
}

// The result has the size of the second image, here 5 x 3, and takes the top left part of the
// larger first one. Its rows are indexed by the width 5, while both inputs step by their pitch.
TEST(WorkingImages, WeightImageIsTheProduct) {
  U8 a(ImagePreprocess_CreateImageU8(nullptr, 6, 4)), b(ImagePreprocess_CreateImageU8(nullptr, 5, 3));
  for (int i = 0; i < a->pitch * 4; ++i) a->data[i] = uint8_t(i * 7);
  for (int i = 0; i < b->pitch * 3; ++i) b->data[i] = uint8_t(i * 3 + 1);
  ImageS32* w = ImagePreprocess_CreateWeightImage32(nullptr, a.get(), b.get());
  ASSERT_NE(w, nullptr);
  // The cast makes the product unsigned 32-bit, matching the output type; the largest possible
  // value is 255 x 255 = 65025.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(w->data[y * 5 + x], uint32_t(a->data[y * a->pitch + x]) * b->data[y * b->pitch + x]);
  ImagePreprocess__FreeImageS32(nullptr, w);
  EXPECT_EQ(ImagePreprocess_CreateWeightImage32(nullptr, b.get(), a.get()), nullptr);  // a smaller than b
}

// dst(x, y) = (1-2-1 x 1-2-1 around source (2x, 2y), top row and left
// column repeated) >> 4.
uint8_t DownModel(const ImageU8& s, int x, int y) {
  // Clamps only at the top and left. The right and bottom need none as long as the target is at
  // most half the source: the last x = dw - 1 reads up to column 2 dw - 1.
  auto at = [&](int c, int r) { return int(s.data[std::max(r, 0) * s.pitch + std::max(c, 0)]); };
  int v = 0;
  const int k[3] = {1, 2, 1};
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) v += k[i + 1] * k[j + 1] * at(2 * x + i, 2 * y + j);
  // The weights sum to 16 and the shift truncates. For a 2 x 2 source 10, 20 / 30, 40 the repeated
  // row and column give weights 9, 3, 3, 1, so the sum is 90 + 60 + 90 + 40 = 280 and 280 >> 4 =
  // 17, not 18.
  return uint8_t(v >> 4);
}

TEST(WorkingImages, DownSampleFollowsTheFormulaAndReadsOnlyItsArea) {
  std::mt19937 rng(3);
  // Takes in odd sources, whose last column and row fall outside the area read, even ones that are
  // used completely, and the 2 x 2 source where the single output touches both repeated borders.
  for (auto [sw, sh, dw, dh] : {std::array{7, 5, 3, 2}, {64, 48, 32, 24}, {33, 17, 16, 8}, {2, 2, 1, 1}}) {
    U8 src(ImagePreprocess_CreateImageU8(nullptr, sw, sh)), dst(ImagePreprocess_CreateImageU8(nullptr, dw, dh));
    // Fills the padding with noise as well, so output that depended on padding would differ from
    // the model.
    for (int i = 0; i < src->pitch * sh; ++i) src->data[i] = uint8_t(rng());
    // The plain step gets two rows of dw words as scratch, while the calls that also make
    // gradients get three rows of the source width.
    std::vector<uint32_t> scratch(2 * dw);
    ASSERT_EQ(ImagePreprocess_CalcDownSample(scratch.data(), src.get(), dst.get()), MERR_NONE);
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) ASSERT_EQ(dst->data[y * dst->pitch + x], DownModel(*src, x, y)) << sw << " " << x << "," << y;
    // Columns from 2 dw and rows from 2 dh on are never read.
    std::vector<uint8_t> before(dst->data, dst->data + dst->pitch * dh);
    // Flipping bits with a non-zero mask changes every byte it touches. For the 7 x 5 source with
    // a 3 x 2 target these are column 6 and row 4; for even sources nothing is flipped and the
    // second call just repeats the first.
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x)
        if (x >= 2 * dw || y >= 2 * dh) src->data[y * src->pitch + x] ^= 0x5A;
    ASSERT_EQ(ImagePreprocess_CalcDownSample(scratch.data(), src.get(), dst.get()), MERR_NONE);
    EXPECT_EQ(std::vector<uint8_t>(dst->data, dst->data + dst->pitch * dh), before);
  }
}

// A target of width 5 would need 10 source columns and the source has 8. The target is preset to
// 0x77 so that the test can see that a refused call writes nothing, padding included.
TEST(WorkingImages, DownSampleRefusals) {
  U8 src(ImagePreprocess_CreateImageU8(nullptr, 8, 8)), wide(ImagePreprocess_CreateImageU8(nullptr, 5, 4));
  std::memset(wide->data, 0x77, size_t(wide->pitch) * 4);
  std::vector<uint32_t> scratch(64);
  EXPECT_EQ(ImagePreprocess_CalcDownSample(scratch.data(), src.get(), wide.get()), MERR_INVALID_PARAM);
  for (int i = 0; i < wide->pitch * 4; ++i) ASSERT_EQ(wide->data[i], 0x77);
  EXPECT_EQ(ImagePreprocess_CalcDownSample(nullptr, src.get(), wide.get()), MERR_INVALID_PARAM);
  EXPECT_EQ(ImagePreprocess_CalcDownSample(scratch.data(), nullptr, wide.get()), MERR_INVALID_PARAM);
  S8 dx(ImagePreprocess_CreateImageS8(nullptr, 8, 8)), dy(ImagePreprocess_CreateImageS8(nullptr, 9, 8));
  EXPECT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), nullptr),
            MERR_INVALID_PARAM);  // dy's pitch differs
  EXPECT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(nullptr, src.get(), dx.get(), dx.get(), nullptr),
            MERR_INVALID_PARAM);
  // A next level larger than half the source, and records whose pitch
  // cannot hold a row, are refused too.
  S8 dx8(ImagePreprocess_CreateImageS8(nullptr, 8, 8)), dy8(ImagePreprocess_CreateImageS8(nullptr, 8, 8));
  EXPECT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx8.get(), dy8.get(), wide.get()),
            MERR_INVALID_PARAM);
  // Copies the record but not the pixels, so only the pitch is wrong: 4 bytes for a row of 8. The
  // copy must not be freed, since src still owns the data.
  ImageU8 bad = *src;
  bad.pitch = 4;
  U8 half(ImagePreprocess_CreateImageU8(nullptr, 4, 4));
  EXPECT_EQ(ImagePreprocess_CalcDownSample(scratch.data(), &bad, half.get()), MERR_INVALID_PARAM);
  uint8_t out[32];
  // This call returns a pointer, so a refusal shows as null and not as an error code.
  EXPECT_EQ(ImagePreprocess_ExtractBriefDescriptor(src->data, 4, 8, 8, 3, 3, out), nullptr);
}

// The down-sampling weights sum to 16, so 16 x 173 >> 4 gives 173 again, at the repeated borders
// too. The gradients are checked on all 9 rows and 10 columns, because a border handled as zero
// instead of repeated would show there first.
TEST(WorkingImages, ConstantImageGivesConstantLevelAndZeroGradients) {
  U8 src(ImagePreprocess_CreateImageU8(nullptr, 10, 9)), dst(ImagePreprocess_CreateImageU8(nullptr, 5, 4));
  S8 dx(ImagePreprocess_CreateImageS8(nullptr, 10, 9)), dy(ImagePreprocess_CreateImageS8(nullptr, 10, 9));
  std::memset(src->data, 173, size_t(src->pitch) * 9);
  std::vector<uint32_t> scratch(30);
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), dst.get()), MERR_NONE);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst->data[y * dst->pitch + x], 173);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(dx->data[y * dx->pitch + x], 0);
      EXPECT_EQ(dy->data[y * dy->pitch + x], 0);
    }
}

// Fixes the sign, scale and rounding of the gradients: right minus left and lower minus upper,
// weighted 1-2-1 across, then shifted by 3 with the floor taken.
TEST(WorkingImages, StepEdgeGradients) {
  // 0 up to column 3, 255 from column 4: dx = (4 x 255) >> 3 = 127 at
  // columns 3 and 4, 0 elsewhere; the same turned for dy.
  U8 src(ImagePreprocess_CreateImageU8(nullptr, 8, 8));
  S8 dx(ImagePreprocess_CreateImageS8(nullptr, 8, 8)), dy(ImagePreprocess_CreateImageS8(nullptr, 8, 8));
  std::vector<uint32_t> scratch(24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src->data[y * src->pitch + x] = x >= 4 ? 255 : 0;
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), nullptr), MERR_NONE);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(dx->data[y * dx->pitch + x], (x == 3 || x == 4) ? 127 : 0) << x << "," << y;
      // All rows are alike here, so the vertical difference is 0 even at the edge columns.
      EXPECT_EQ(dy->data[y * dy->pitch + x], 0);
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src->data[y * src->pitch + x] = y >= 4 ? 0 : 255;  // falling edge
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), nullptr), MERR_NONE);
  // The falling edge gives (4 x -255) >> 3 = -1020 >> 3. The shift floors -127.5 to -128, while
  // the rising edge gives 127, so the two signs are not mirror images and the result still fits a
  // signed byte.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(dy->data[y * dy->pitch + 2], (y == 3 || y == 4) ? -128 : 0) << y;
  // One-sided at the border columns: a ramp x * 10 gives (s(1) - s(0)) >> 3 = 5 at column 0.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src->data[y * src->pitch + x] = uint8_t(10 * x);
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), nullptr), MERR_NONE);
  EXPECT_EQ(dx->data[0], 5);
  // Away from the border the difference spans two columns: 4 x (40 - 20) = 80, and 80 >> 3 = 10.
  // At columns 0 and 7 it spans one, which halves the result.
  EXPECT_EQ(dx->data[3], 10);
  EXPECT_EQ(dx->data[7], 5);
}

// Gradients of a real frame equal OpenCV's 3x3 Sobel divided by 8 and
// floored, at every sampled interior pixel.
TEST(WorkingImages, GradientsEqualOpenCvSobelOverEight) {
  Grey g;
  OPTA_REQUIRE_FRAME(100, g);
  const auto rows = ReadFixture("sobel_mineig_100.txt");
  // A missing fixture reads as no rows, and the loop below would then pass without comparing
  // anything.
  ASSERT_GT(rows.size(), 100u);
  U8 src = ToImageU8(g);
  S8 dx(ImagePreprocess_CreateImageS8(nullptr, g.w, g.h)), dy(ImagePreprocess_CreateImageS8(nullptr, g.w, g.h));
  std::vector<uint32_t> scratch(3 * g.w);
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), nullptr), MERR_NONE);
  // Integer division rounds towards zero, so negative values need their own branch to match the
  // shift: -9 gives -((9 + 7) / 8) = -2, while -8 gives -(15 / 8) = -1.
  auto floor8 = [](int v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); };
  for (const auto& r : rows) {
    // A fixture row starts with x, y and the undivided horizontal and vertical Sobel values.
    const int x = int(r[0]), y = int(r[1]);
    EXPECT_EQ(dx->data[y * dx->pitch + x], floor8(int(r[2]))) << x << "," << y;
    EXPECT_EQ(dy->data[y * dy->pitch + x], floor8(int(r[3]))) << x << "," << y;
  }
}

}  // namespace
