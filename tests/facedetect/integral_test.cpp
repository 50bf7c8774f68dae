// Integral images against OpenCV's (a committed fixture made with
// cv2.integral2), the 16-bit sparse integral builder and the pyramid levels.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "qf_integral.h"
#include "qf_memory.h"
#include "test_data.h"

using namespace facedetect;

namespace {

// Pixels are packed without row padding, while both tables have one more row and column than the
// image, so entry y * (w + 1) + x totals the pixels above and left of (x, y). An empty img marks a
// failed load.
struct Fixture {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> img;
  std::vector<int32_t> sum;
  std::vector<uint64_t> sq;
};

// The data is two 4-byte sizes, the pixels, the 32-bit sums and the 64-bit squared sums. A file
// that cannot be read or has another length yields an empty fixture, which the tests turn into a
// failure through their check on img.
Fixture LoadFixture() {
  std::ifstream f(opta_test::SourcePath("tests/facedetect/fixtures/integral_fixture.bin"),
                  std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Fixture fx;
  if (bytes.size() < 8) return fx;
  std::memcpy(&fx.w, bytes.data(), 4);
  std::memcpy(&fx.h, bytes.data() + 4, 4);
  // For a 3 by 2 image n is 6 and m is 12, so the file must hold exactly 8 + 6 + 144 = 158 bytes.
  const size_t n = fx.w * fx.h, m = (fx.w + 1) * (fx.h + 1);
  if (bytes.size() != 8 + n + 12 * m) return Fixture{};
  fx.img.assign(bytes.begin() + 8, bytes.begin() + 8 + n);
  fx.sum.resize(m);
  fx.sq.resize(m);
  // The tables begin at byte 8 + n, which need not be aligned for their types, so they are copied
  // bytewise.
  std::memcpy(fx.sum.data(), bytes.data() + 8 + n, 4 * m);
  std::memcpy(fx.sq.data(), bytes.data() + 8 + n + 4 * m, 8 * m);
  return fx;
}

// The header only points at the caller's buffer, which must outlive it; step counts bytes, not
// elements.
qfImage Header(int32_t w, int32_t h, int32_t depth, int32_t step, void* data) {
  return qfImage{32, w, h, depth, 1, step, static_cast<uint8_t*>(data)};
}

TEST(Integral, SmallRectMatchesOpenCV) {
  const Fixture fx = LoadFixture();
  ASSERT_FALSE(fx.img.empty());
  const int32_t w = fx.w, h = fx.h;
  // Rows are padded to a multiple of 4 bytes, so a width of 37 would give a step of 40.
  std::vector<uint8_t> src((w + 3) / 4 * 4 * h);
  const int32_t sstep = (w + 3) / 4 * 4;
  for (int32_t y = 0; y < h; ++y) std::memcpy(&src[y * sstep], &fx.img[y * w], w);
  // Nonzero fill makes a skipped entry show up, including the first row and column, which must be
  // written as zeros.
  std::vector<int32_t> sum((w + 1) * (h + 1), -7);
  std::vector<int32_t> sq32((w + 1) * (h + 1), -7);
  std::vector<uint64_t> sq64((w + 1) * (h + 1), 7);
  qfImage s = Header(w, h, QF_DEPTH_8U, sstep, src.data());
  qfImage i = Header(w + 1, h + 1, QF_DEPTH_32S, 4 * (w + 1), sum.data());
  qfImage q32 = Header(w + 1, h + 1, QF_DEPTH_32S, 4 * (w + 1), sq32.data());
  qfImage q64 = Header(w + 1, h + 1, QF_DEPTH_64S, 8 * (w + 1), sq64.data());
  fpqf_qfIntegral_smallrect(&s, &i, &q32);
  EXPECT_EQ(sum, fx.sum);
  // Widening a negative total would give a huge value and fail, so this also requires the squares
  // to fit in 31 bits.
  for (size_t k = 0; k < sq32.size(); ++k) ASSERT_EQ(static_cast<uint64_t>(sq32[k]), fx.sq[k]) << k;
  fpqf_qfIntegral_smallrect(&s, &i, &q64);
  EXPECT_EQ(sq64, fx.sq);

  // A sum image of the wrong size is left alone.
  std::vector<int32_t> small(w * h, -3);
  // The destination must be one larger than the source each way; a written first entry would be 0,
  // not -3.
  qfImage bad = Header(w, h, QF_DEPTH_32S, 4 * w, small.data());
  fpqf_qfIntegral_smallrect(&s, &bad, nullptr);
  EXPECT_EQ(small[0], -3);
}

TEST(Integral, Sparse16BitBuilderMatchesOpenCV) {
  const Fixture fx = LoadFixture();
  ASSERT_FALSE(fx.img.empty());
  const int32_t w = fx.w, h = fx.h;
  const int32_t row = 1024;  // the engine's row length
  std::vector<uint16_t> sum(row * (h + 3), 0xBEEF);
  std::vector<uint32_t> sq(row * (h + 3), 0xDEADBEEF);
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(fx.img.data(), w, sum.data(), 2 * row, sq.data(),
                                                4 * row, qfSize{w, h});
  for (int32_t y = 0; y <= h; ++y)
    for (int32_t x = 0; x <= w; ++x) {
      const size_t k = y * (w + 1) + x;
      // Sums are kept modulo 65536, so a total of 70000 is stored as 4464.
      ASSERT_EQ(sum[y * row + x], static_cast<uint16_t>(fx.sum[k])) << x << "," << y;
      ASSERT_EQ(sq[y * row + x], static_cast<uint32_t>(fx.sq[k])) << x << "," << y;
    }
  // Without the squared buffer only the sums are made.
  std::vector<uint16_t> sum2(row * (h + 3));
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(fx.img.data(), w, sum2.data(), 2 * row, nullptr,
                                                0, qfSize{w, h});
  // Only the first w + 1 entries are compared, because the padding behind them was filled
  // differently in the two buffers.
  for (int32_t y = 0; y <= h; ++y) ASSERT_EQ(0, std::memcmp(&sum2[y * row], &sum[y * row], 2 * (w + 1)));
}

TEST(Integral, TwoByTwoOfFullWhite) {
  const uint8_t src[4] = {255, 255, 255, 255};
  std::vector<uint16_t> sum(8 * 5);
  std::vector<uint32_t> sq(8 * 5);
  // Steps are in bytes, so 16 and 32 both mean rows of 8 entries, and entry (2, 2) holds the total
  // of all four pixels.
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(src, 2, sum.data(), 16, sq.data(), 32, qfSize{2, 2});
  EXPECT_EQ(sum[2 * 8 + 2], 1020);
  EXPECT_EQ(sq[2 * 8 + 2], 4u * 255 * 255);
}

TEST(Integral, PyramidLevelsAreBoxMeans) {
  std::mt19937 rng(3);
  // The image total can reach 37 * 23 * 255 = 217005 and wrap in 16 bits, yet box sums stay exact:
  // the largest box, 8 by 8, sums to at most 16320.
  const int32_t w = 37, h = 23, row = 1024;
  std::vector<uint8_t> img(w * h);
  for (auto& p : img) p = static_cast<uint8_t>(rng());
  std::vector<uint16_t> sum(row * (h + 3));
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(img.data(), w, sum.data(), 2 * row, nullptr, 0,
                                                qfSize{w, h});
  qfImage integral = Header(w + 1, h + 1, QF_DEPTH_16S, 2 * row, sum.data());
  const int32_t step = 40;
  for (int level = 1; level <= 3; ++level) {
    std::vector<uint8_t> plane(step * (h + 4), 0xCC);
    qfImage dst = Header(w + 2, h + 4, QF_DEPTH_8U, step, plane.data());
    // The last two arguments shift the output by 1 column and 2 rows, which is why the plane is
    // larger than the image.
    fpqf_ComputeimgpyramidbasedonIntegral(&dst, &integral, w, h, level, 1, 2);
    const int b = 1 << level;
    for (int32_t y = 0; y <= h - b; ++y)
      for (int32_t x = 0; x <= w - b; ++x) {
        int s = 0;
        for (int dy = 0; dy < b; ++dy)
          for (int dx = 0; dx < b; ++dx) s += img[(y + dy) * w + x + dx];
        // Each position gets its own mean, without decimation, and the division truncates: a 2 by
        // 2 box summing to 7 gives 1.
        ASSERT_EQ(plane[(y + 2) * step + x + 1], s / (b * b)) << level << " " << x << "," << y;
      }
    EXPECT_EQ(plane[(h - b + 1 + 2) * step + 1], 0xCC);  // rows past the last box untouched
    EXPECT_EQ(plane[0], 0xCC);
  }
  // A source lower than the box writes nothing.
  std::vector<uint8_t> plane(step * 4, 0xCC);
  qfImage dst = Header(w, 4, QF_DEPTH_8U, step, plane.data());
  qfImage flat = Header(w + 1, 4, QF_DEPTH_16S, 2 * row, sum.data());
  // Level 2 needs 4 rows and the source has 3.
  fpqf_ComputeimgpyramidbasedonIntegral(&dst, &flat, w, 3, 2, 0, 0);
  EXPECT_EQ(plane, std::vector<uint8_t>(step * 4, 0xCC));
}

}  // namespace
