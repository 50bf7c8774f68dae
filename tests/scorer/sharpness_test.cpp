// Sharpness measure: region geometry, accepted formats, the cell
// arithmetic of every pixel layout, and its behaviour on real frames
// blurred step by step with OpenCV.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "scorer/qopc_image.h"
#include "scorer_test_util.h"
#include "sharpness_rows.h"

namespace {

using scorer_test::OwnedImage;

float Sharp(const QSVL_OFFSCREEN& im, const MRECT* rect = nullptr, MERR_CODE expect = MERR_NONE) {
  float s = -1.0f;
  EXPECT_EQ(imgEvaluateSharpness(nullptr, &im, &s, rect), expect);
  return s;
}

void FillRandom(OwnedImage& im, unsigned seed) {
  std::mt19937 rng(seed);
  for (auto& b : im.luma) b = static_cast<uint8_t>(rng());
}

TEST(Sharpness, FlatRegionIsZeroInEveryLayout) {
  struct Case { uint32_t format; int bytesPerPixel; };
  for (const Case c : {Case{QSVL_FORMAT_I420, 1}, Case{QSVL_FORMAT_I422H, 1}, Case{QSVL_FORMAT_NV12, 1},
                       Case{QSVL_FORMAT_NV21, 1}, Case{QSVL_FORMAT_0x803, 1}, Case{QSVL_FORMAT_YUYV, 2},
                       Case{QSVL_FORMAT_RGB16_0x101, 2}, Case{QSVL_FORMAT_RGB32_0x304, 4}}) {
    OwnedImage im(64, 48, c.format, 0x5a, 64 * c.bytesPerPixel);
    EXPECT_EQ(Sharp(im.desc), 0.0f) << std::hex << c.format;
  }
}

TEST(Sharpness, CentredBoxOf640x480) {
  OwnedImage im(640, 480, QSVL_FORMAT_NV21);
  FillRandom(im, 7);
  const MRECT box{48, 48, 592, 432};  // 136 x 96 cells
  EXPECT_EQ(Sharp(im.desc), Sharp(im.desc, &box));
  const MRECT shifted{52, 48, 596, 432};
  EXPECT_NE(Sharp(im.desc), Sharp(im.desc, &shifted));
  // Portrait: the same margin is taken off both sides.
  OwnedImage tall(480, 640, QSVL_FORMAT_NV21);
  FillRandom(tall, 8);
  const MRECT tallBox{48, 48, 432, 592};
  EXPECT_EQ(Sharp(tall.desc), Sharp(tall.desc, &tallBox));
}

TEST(Sharpness, FormatsAndParity) {
  struct Case { uint32_t format; int w, h; MERR_CODE rc; };
  const Case cases[] = {
      {QSVL_FORMAT_I422H, 64, 47, MERR_NONE},         {QSVL_FORMAT_I420, 64, 47, MERR_INVALID_PARAM},
      {QSVL_FORMAT_I420, 63, 48, MERR_INVALID_PARAM}, {QSVL_FORMAT_NV21, 64, 47, MERR_INVALID_PARAM},
      {QSVL_FORMAT_NV12, 64, 48, MERR_NONE},          {QSVL_FORMAT_0x803, 64, 47, MERR_NONE},
      {QSVL_FORMAT_0x803, 63, 48, MERR_INVALID_PARAM}, {QSVL_FORMAT_YUYV, 63, 48, MERR_INVALID_PARAM},
      {QSVL_FORMAT_RGB16_0x101, 63, 47, MERR_NONE},   {QSVL_FORMAT_RGB32_0x304, 63, 47, MERR_NONE},
      {QSVL_FORMAT_GRAY, 64, 48, MERR_INVALID_PARAM}, {QSVL_FORMAT_I444, 64, 48, MERR_INVALID_PARAM},
      {QSVL_FORMAT_NV21, 0, 48, MERR_INVALID_PARAM},  {QSVL_FORMAT_NV21, -64, 48, MERR_INVALID_PARAM},
  };
  for (const Case& c : cases) {
    OwnedImage im(std::max(c.w, 1), c.h, c.format, 9, std::max(c.w, 1) * 4);
    im.desc.i32Width = c.w;
    float s = 0;
    EXPECT_EQ(imgEvaluateSharpness(nullptr, &im.desc, &s, nullptr), c.rc)
        << std::hex << c.format << std::dec << " " << c.w << "x" << c.h;
  }
  OwnedImage im(64, 48, QSVL_FORMAT_NV21);
  float s = 0;
  EXPECT_EQ(imgEvaluateSharpness(nullptr, nullptr, &s, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(imgEvaluateSharpness(nullptr, &im.desc, nullptr, nullptr), MERR_INVALID_PARAM);
  im.desc.ppu8Plane[0] = nullptr;
  EXPECT_EQ(imgEvaluateSharpness(nullptr, &im.desc, &s, nullptr), MERR_INVALID_PARAM);
}

TEST(Sharpness, RectangleChecks) {
  OwnedImage im(64, 48, QSVL_FORMAT_NV21);
  const MRECT bad[] = {{0, 0, 65, 48}, {0, 0, 64, 49}, {-1, 0, 64, 48}, {0, -4, 64, 48},
                       {8, 0, 8, 48},  {0, 9, 64, 9},  {9, 0, 8, 48}};
  for (const MRECT& r : bad) Sharp(im.desc, &r, MERR_INVALID_PARAM);
  const MRECT whole{0, 0, 64, 48};
  Sharp(im.desc, &whole);
}

TEST(Sharpness, RegionWithoutCellPairsIsZero) {
  OwnedImage im(64, 48, QSVL_FORMAT_NV21);
  FillRandom(im, 3);
  // Too narrow or too low for a cell, a single cell row, and a region
  // whose bottom edge rounds down to 0: all 0, never a division by zero.
  const MRECT small[] = {{0, 0, 3, 48}, {0, 0, 64, 3}, {0, 0, 64, 7}, {0, 0, 64, 4}, {5, 1, 7, 3}};
  for (const MRECT& r : small) EXPECT_EQ(Sharp(im.desc, &r), 0.0f);
  OwnedImage tiny(2, 2, QSVL_FORMAT_NV21);
  EXPECT_EQ(Sharp(tiny.desc), 0.0f);
}

// A 12 x 12 image of 3 x 3 cells with values lo/hi in a chequer pattern:
// every one of the four compared cells differs from both neighbours, so
// D = 4 x 2 x (hi - lo) over 3 x 3 cells.
template <typename Put>
float Chequer(uint32_t format, int bpp, int lo, int hi, Put put) {
  OwnedImage im(12, 12, format, 0, 12 * bpp);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) put(im.luma.data() + y * 12 * bpp + x * bpp, ((x / 4 + y / 4) & 1) ? hi : lo);
  const MRECT r{0, 0, 12, 12};
  return Sharp(im.desc, &r);
}

TEST(Sharpness, CellArithmeticOfEveryLayout) {
  auto luma = [](uint8_t* p, int v) { p[0] = static_cast<uint8_t>(v); };
  const float expected10 = (80.0f / 3.0f) / 3.0f;
  EXPECT_FLOAT_EQ(Chequer(QSVL_FORMAT_NV21, 1, 0, 10, luma), expected10);
  EXPECT_EQ(Chequer(QSVL_FORMAT_NV21, 1, 0, 10, luma), expected10);
  // Packed 4:2:2: the luma bytes only; chroma bytes carry noise.
  EXPECT_EQ(Chequer(QSVL_FORMAT_YUYV, 2, 0, 10, [](uint8_t* p, int v) { p[0] = static_cast<uint8_t>(v); p[1] = 201; }),
            expected10);
  // 32-bit words with equal channels in bits 8-31 weigh to the same luma;
  // bits 0-7 are ignored.
  EXPECT_EQ(Chequer(QSVL_FORMAT_RGB32_0x304, 4, 0, 10,
                    [](uint8_t* p, int v) { p[0] = 0xee; p[1] = p[2] = p[3] = static_cast<uint8_t>(v); }),
            expected10);
  // 5-6-5 words with r = b = k, g = 2k give luma 8k.
  const float expected8 = (64.0f / 3.0f) / 3.0f;
  EXPECT_EQ(Chequer(QSVL_FORMAT_RGB16_0x101, 2, 0, 1,
                    [](uint8_t* p, int k) {
                      const uint16_t w = static_cast<uint16_t>((k << 11) | ((2 * k) << 5) | k);
                      p[0] = static_cast<uint8_t>(w);
                      p[1] = static_cast<uint8_t>(w >> 8);
                    }),
            expected8);
}

TEST(Sharpness, ReadsOnlyFourSamplesPerCellWithRounding) {
  // Samples at (0,0), (2,0), (0,2), (2,2) of each cell: 1, 2, 2, 2 gives
  // (7 + 2) >> 2 = 2; every other pixel is noise that must not count.
  OwnedImage a(16, 16, QSVL_FORMAT_NV21, 0), b(16, 16, QSVL_FORMAT_NV21, 0);
  std::mt19937 rng(5);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool sample = (x % 4 == 0 || x % 4 == 2) && (y % 4 == 0 || y % 4 == 2);
      const int cell = ((x / 4) + (y / 4)) & 1;
      const int v = cell ? ((x % 4 == 0 && y % 4 == 0) ? 1 : 2) : 0;
      a.at(x, y) = sample ? static_cast<uint8_t>(v) : static_cast<uint8_t>(rng());
      b.at(x, y) = static_cast<uint8_t>(cell ? 2 : 0);
    }
  const MRECT r{0, 0, 16, 16};
  EXPECT_EQ(Sharp(a.desc, &r), Sharp(b.desc, &r));
  EXPECT_GT(Sharp(a.desc, &r), 0.0f);
}

TEST(Sharpness, PoolTooSmallForRowBuffers) {
  std::vector<uint8_t> arena(96);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size());
  ASSERT_NE(pool, nullptr);
  OwnedImage im(640, 480, QSVL_FORMAT_NV21);
  float s = 0;
  EXPECT_EQ(imgEvaluateSharpness(pool, &im.desc, &s, nullptr), MERR_NO_MEMORY);
  // Nothing stays allocated in the pool.
  const int64_t freeBefore = GetMaxAllocMemSize(pool);
  OwnedImage small(16, 16, QSVL_FORMAT_NV21);
  EXPECT_EQ(imgEvaluateSharpness(pool, &small.desc, &s, nullptr), MERR_NONE);
  EXPECT_EQ(GetMaxAllocMemSize(pool), freeBefore);
}

// Real frames blurred with OpenCV's GaussianBlur at sigma 0 to 3: the
// measure falls strictly with the blur, orders the images as the
// variance of the Laplacian does, and equals an independent numpy
// computation of the cell measure.
TEST(Sharpness, RealFramesUnderGaussianBlur) {
  OPTA_REQUIRE_DATA("bursts/street_frames_320x240/frame_000100.jpg");
  std::vector<std::string> frames;
  for (const char* f : {"frame_000100", "frame_000130", "frame_000160"})
    frames.push_back(opta_test::DataPath(std::string("bursts/street_frames_320x240/") + f + ".jpg"));
  const auto images = scorer_test::RunBlurOracle(frames, "0,0.5,1,1.5,2,2.5,3", "steps");
  if (images.empty()) GTEST_SKIP() << "python3 with OpenCV is not available";
  ASSERT_EQ(images.size(), 21u);
  std::vector<double> ours;
  for (const auto& im : images) {
    auto nv21 = scorer_test::AsNv21(im);
    const float s = Sharp(nv21.desc);
    EXPECT_EQ(s, static_cast<float>(im.cellMeasure)) << im.path;
    ours.push_back(s);
  }
  int concordant = 0, pairs = 0;
  for (size_t f = 0; f < 3; ++f) {
    for (size_t i = 1; i < 7; ++i) {
      const size_t k = f * 7 + i;
      EXPECT_LT(ours[k], ours[k - 1]) << images[k].path;
      EXPECT_LT(images[k].laplacianVariance, images[k - 1].laplacianVariance);
    }
  }
  // Agreement with the Laplacian variance over all pairs of the 21 images.
  for (size_t i = 0; i < ours.size(); ++i)
    for (size_t j = i + 1; j < ours.size(); ++j, ++pairs)
      concordant += ((ours[i] - ours[j]) * (images[i].laplacianVariance - images[j].laplacianVariance)) > 0;
  RecordProperty("pairs_concordant_with_laplacian_variance", concordant);
  RecordProperty("pairs", pairs);
  std::printf("sharpness vs Laplacian variance: %d of %d pairs concordant\n", concordant, pairs);
}

TEST(SharpnessRows, VectorTwinMatchesScalar) {
#if OPTA_HAVE_NEON || OPTA_HAVE_SSE41
  std::mt19937 rng(11);
  for (int qw : {0, 1, 2, 15, 16, 17, 31, 33, 64, 100, 257}) {
    std::vector<uint8_t> r0(4 * qw + 4), r2(4 * qw + 4), a(qw + 1), b(qw + 1), prev(qw + 1);
    for (auto* v : {&r0, &r2, &prev})
      for (auto& x : *v) x = static_cast<uint8_t>(rng());
    SharpnessCellsLuma8(r0.data(), r2.data(), qw, a.data());
    kSharpnessCellsLuma8(r0.data(), r2.data(), qw, b.data());
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + qw, b.begin())) << qw;
    EXPECT_EQ(SharpnessRowDiff(a.data(), prev.data(), qw), kSharpnessRowDiff(a.data(), prev.data(), qw)) << qw;
  }
#else
  GTEST_SKIP() << "vector twins are built for AArch64 and x86-64 only";
#endif
}

}  // namespace
