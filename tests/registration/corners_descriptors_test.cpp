// Corners and descriptors: the response against OpenCV's minimum
// eigenvalue, the selection rules, the track object's set-up, the
// descriptor against a model of its box comparisons, and the test-pair
// table against its documented generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "brief_test_pairs.h"
#include "corner_detector.h"
#include "tracking_support.h"

using namespace tracking_test;

namespace {

// The fixed-point response against OpenCV's exact smaller eigenvalue of
// the same 3x3 structure tensor (Sobel scaled by 1 / (12 x 255) there,
// 1 / 8 and floored here: a factor of 382.5^2). The two-piece magnitude
// is within 4 % of the true root, and the flooring of the gradients moves
// the sums by at most about 2 x 9 x |g|.
TEST(Corners, ResponseAgreesWithOpenCvMinEigenvalue) {
  Grey g;
  OPTA_REQUIRE_FRAME(100, g);
  const auto rows = ReadFixture("sobel_mineig_100.txt");
  U8 src = ToImageU8(g);
  S8 dx(ImagePreprocess_CreateImageS8(nullptr, g.w, g.h)), dy(ImagePreprocess_CreateImageS8(nullptr, g.w, g.h));
  std::vector<uint32_t> scratch(3 * g.w);
  ASSERT_EQ(ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), src.get(), dx.get(), dy.get(), nullptr), MERR_NONE);
  std::vector<int32_t> map(size_t(g.w) * g.h), work(12 * size_t(g.w));
  opta_reg::CornerResponseMap(*dx, *dy, map.data(), work.data());
  const double scale = 382.5 * 382.5;
  int compared = 0;
  double worst = 0;
  for (const auto& r : rows) {
    const int x = int(r[0]), y = int(r[1]);
    int32_t sxx = 0, syy = 0;
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i) {
        const int gx = dx->data[(y + j) * dx->pitch + x + i], gy = dy->data[(y + j) * dy->pitch + x + i];
        sxx += gx * gx;
        syy += gy * gy;
      }
    const double want = r[4] * scale;
    const int32_t got = map[size_t(y) * g.w + x];
    const double tol = 0.04 * (sxx + syy) + 40;
    if (got == 0) {
      // Zero only where the floor of 152 applies.
      EXPECT_TRUE(sxx <= 152 || syy <= 152 || want <= 152 + tol) << x << "," << y << " want " << want;
      continue;
    }
    ++compared;
    worst = std::max(worst, std::fabs(got - want) / std::max(1.0, double(sxx + syy)));
    EXPECT_NEAR(got, want, tol) << x << "," << y;
  }
  EXPECT_GT(compared, 50);
  RecordProperty("compared", compared);
  RecordProperty("worst_error_per_trace_permille", int(worst * 1000));
}

TEST(Corners, ResponseFormulaCases) {
  EXPECT_EQ(opta_reg::CornerResponse(152, 0, 5000), 0);   // a diagonal sum at the floor
  EXPECT_EQ(opta_reg::CornerResponse(5000, 0, 152), 0);
  EXPECT_EQ(opta_reg::CornerResponse(1000, 0, 1000), 1000);  // isotropic: both eigenvalues 1000
  // p = 0, q = 2000: magnitude 2000 + (255 >> 8) = 2000; r = (2000 - 2000) >> 1.
  EXPECT_EQ(opta_reg::CornerResponse(1000, 1000, 1000), 0);
  // p = 600, q = 800 (53 M < 128 m): (145*600 + 217*800 + 255) >> 8 = 1018; (3000 - 1018) >> 1 = 991.
  EXPECT_EQ(opta_reg::CornerResponse(1800, 400, 1200), 991);
}

TEST(Corners, SelectionSuppressesAcrossCellsAndStrongerCandidatesTakeTheSlot) {
  // Two cells side by side, radius 40. Cell 0 has its peak at (18, 10);
  // cell 1 a weaker peak 3 px away at (21, 10): it is dropped and its
  // neighbourhood zeroed, and a far peak of cell 1 is picked next.
  const int w = 40, h = 20;
  std::vector<int32_t> map(w * h, 0);
  auto at = [&](int x, int y) -> int32_t& { return map[y * w + x]; };
  at(18, 10) = 900;
  at(21, 10) = 800;
  at(39, 19) = 500;  // 21.x px from (18, 10): within the radius, weaker: dropped too
  std::vector<uint32_t> px(8), py(8);
  std::vector<int32_t> score(8);
  const int32_t rect[4] = {0, 0, 40, 20};
  EXPECT_EQ(opta_reg::SelectCorners(map.data(), w, rect, 40, 2, 1, 3, 8, px.data(), py.data(), score.data()), 1);
  EXPECT_EQ(px[0], 18u);
  EXPECT_EQ(at(21, 10), 0);
  EXPECT_EQ(at(39, 19), 0);

  // A stronger candidate within the radius replaces the chosen point.
  std::fill(map.begin(), map.end(), 0);
  at(18, 10) = 500;
  at(21, 10) = 800;
  EXPECT_EQ(opta_reg::SelectCorners(map.data(), w, rect, 40, 2, 1, 3, 8, px.data(), py.data(), score.data()), 1);
  EXPECT_EQ(px[0], 21u);
  EXPECT_EQ(score[0], 800);

  // With the maximum reached, a candidate replaces the weakest point only
  // when it is stronger; otherwise its cell is cleared.
  std::fill(map.begin(), map.end(), 0);
  at(2, 2) = 300;
  at(37, 17) = 700;
  EXPECT_EQ(opta_reg::SelectCorners(map.data(), w, rect, 5, 2, 1, 3, 1, px.data(), py.data(), score.data()), 1);
  EXPECT_EQ(px[0], 37u);
}

TEST(Corners, CellsSplitTheRectangleWithTheRemainderFirst) {
  // 11 columns over 3 cells: widths 4, 4, 3. One peak per cell column.
  const int w = 11, h = 1;
  std::vector<int32_t> map(w * h, 0);
  map[3] = 200;   // cell 0 (columns 0-3)
  map[4] = 300;   // cell 1 (columns 4-7)
  map[8] = 400;   // cell 2 (columns 8-10)
  std::vector<uint32_t> px(8), py(8);
  std::vector<int32_t> score(8);
  const int32_t rect[4] = {0, 0, 11, 1};
  ASSERT_EQ(opta_reg::SelectCorners(map.data(), w, rect, 1, 3, 1, 1, 8, px.data(), py.data(), score.data()), 3);
  EXPECT_EQ(px[0], 3u);
  EXPECT_EQ(px[1], 4u);
  EXPECT_EQ(px[2], 8u);
}

TEST(FeatureTrack, LevelsGridOrientationAndFlatImages) {
  struct Case {
    int w, h, cols, rows;
    int levels, grid_cols, grid_rows;
  };
  const Case cases[] = {
      {1280, 720, 5, 4, 3, 5, 4}, {1281, 720, 5, 4, 4, 5, 4}, {320, 240, 4, 5, 3, 5, 4},
      {240, 320, 5, 4, 3, 4, 5},  {200, 200, 4, 5, 3, 4, 5},
  };
  for (const Case& c : cases) {
    Grey g;
    g.w = c.w;
    g.h = c.h;
    g.px.assign(size_t(c.w) * c.h, 90);  // flat: no corners, a valid track
    QSVL_OFFSCREEN d = g.Desc();
    TFeatureTrack* t = ImagePreprocess_CreateTrackMT(nullptr, &d, c.cols, c.rows, 8, 256, 2, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->levels, c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(t->gridColumns, c.grid_cols);
    EXPECT_EQ(t->gridRows, c.grid_rows);
    EXPECT_EQ(t->pointCount, 0);
    EXPECT_EQ(ImagePreprocess_GlobalMatchMT(t, &d, nullptr, nullptr, 1, 0), 0);
    ImagePreprocess__FreeTrack(nullptr, t);
  }
}

TEST(FeatureTrack, CreationRefusals) {
  Grey g = Noise(64, 48, 1, 4);
  QSVL_OFFSCREEN d = g.Desc();
  EXPECT_EQ(ImagePreprocess_CreateTrackMT(nullptr, &d, 5, 4, 8, 256, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(ImagePreprocess_CreateTrackMT(nullptr, &d, 5, 4, 8, 256, 9, nullptr, nullptr), nullptr);
  EXPECT_EQ(ImagePreprocess_CreateTrackMT(nullptr, nullptr, 5, 4, 8, 256, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(ImagePreprocess_CreateTrack(nullptr, &d, 0, 4, 8, 256, nullptr, nullptr), nullptr);
  QSVL_OFFSCREEN tiny = d;
  tiny.i32Width = 3;  // level 2 would be empty
  EXPECT_EQ(ImagePreprocess_CreateTrack(nullptr, &tiny, 5, 4, 8, 256, nullptr, nullptr), nullptr);
  // A pool too small for the whole object: null, and what was made is released.
  std::vector<uint8_t> arena(40000);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size());
  const int64_t free_before = GetMaxAllocMemSize(pool);
  EXPECT_EQ(ImagePreprocess_CreateTrack(pool, &d, 5, 4, 8, 256, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetMaxAllocMemSize(pool), free_before);
  MMemMgrDestroy(pool);
}

TEST(FeatureTrack, CornersStayInTheSearchRectangleAndRespectTheLimits) {
  Grey g;
  OPTA_REQUIRE_FRAME(100, g);
  QSVL_OFFSCREEN d = g.Desc();
  std::vector<float> x(256), y(256);
  TFeatureTrack* t = ImagePreprocess_CreateTrackMT(nullptr, &d, 5, 4, 8, 256, 4, x.data(), y.data());
  ASSERT_NE(t, nullptr);
  EXPECT_GT(t->pointCount, 40);
  EXPECT_LE(t->pointCount, 5 * 4 * 8);
  const int radius = (320 / 5) / 4;
  for (int i = 0; i < t->pointCount; ++i) {
    EXPECT_EQ(x[i], t->refX[i]);
    EXPECT_GE(x[i], 10);
    EXPECT_LT(x[i], 310);
    EXPECT_GE(y[i], 10);
    EXPECT_LT(y[i], 230);
    for (int j = 0; j < i; ++j) {
      const float dx = x[i] - x[j], dy = y[i] - y[j];
      // Chosen points of one cell keep the radius; across cells they may
      // come closer only through a cell edge.
      if (dx * dx + dy * dy < radius * radius) {
        const int ci = int(x[i] - 10) / 60, cj = int(x[j] - 10) / 60;
        const int ri = int(y[i] - 10) / 55, rj = int(y[j] - 10) / 55;
        EXPECT_TRUE(ci != cj || ri != rj) << i << " " << j;
      }
    }
  }
  std::vector<float> gx(256), gy(256);
  EXPECT_EQ(ImagePreprocess_GetRefPoints(t, gx.data(), gy.data()), t->pointCount);
  EXPECT_EQ(ImagePreprocess_GetRefPoints(t, nullptr, gy.data()), 0);
  // A maximum below what the grid offers caps the count.
  TFeatureTrack* few = ImagePreprocess_CreateTrack(nullptr, &d, 5, 4, 8, 17, nullptr, nullptr);
  ASSERT_NE(few, nullptr);
  EXPECT_EQ(few->pointCount, 17);
  ImagePreprocess__FreeTrack(nullptr, few);
  ImagePreprocess__FreeTrack(nullptr, t);
}

TEST(FeatureTrack, ResetTakesGivenPointsOrDetectsAgain) {
  Grey a, b;
  OPTA_REQUIRE_FRAME(100, a);
  OPTA_REQUIRE_FRAME(130, b);
  QSVL_OFFSCREEN da = a.Desc(), db = b.Desc();
  TFeatureTrack* t = ImagePreprocess_CreateTrack(nullptr, &da, 5, 4, 8, 256, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  const float px[3] = {50.4f, 100.6f, 200.0f}, py[3] = {60.5f, 70.2f, 80.9f};
  ASSERT_EQ(ImagePreprocess_ResetTrack(nullptr, t, &db, px, py, 3), 3);
  EXPECT_EQ(t->refX[0], 50.0f);
  EXPECT_EQ(t->refX[1], 101.0f);
  EXPECT_EQ(t->refY[2], 81.0f);
  uint8_t want[32];
  ImagePreprocess_ExtractBriefDescriptor(b.px.data(), b.w, b.w, b.h, 101, 70, want);
  EXPECT_EQ(std::memcmp(want, t->refDescriptors[1].bits, 32), 0);
  // Points that are not numbers or far outside are kept in range; more
  // points than the maximum are cut to it.
  std::vector<float> many_x(300, NAN), many_y(300, -1e30f);
  EXPECT_EQ(ImagePreprocess_ResetTrack(nullptr, t, &db, many_x.data(), many_y.data(), 300), t->maxPoints);
  EXPECT_EQ(t->refX[0], 0.0f);
  EXPECT_EQ(t->refY[0], -1e6f);
  EXPECT_GT(ImagePreprocess_ResetTrack(nullptr, t, &db, nullptr, nullptr, 0), 20);
  QSVL_OFFSCREEN small = db;
  small.i32Width = 300;
  EXPECT_EQ(ImagePreprocess_ResetTrack(nullptr, t, &small, nullptr, nullptr, 0), 0);
  ImagePreprocess__FreeTrack(nullptr, t);
}

// Model: bit k is 1 when the 7x7 box around point + (x1, y1) sums higher
// than the one around point + (x2, y2), every coordinate clamped into the
// image.
void DescriptorModel(const Grey& g, int x, int y, uint8_t out[32]) {
  auto px = [&](int c, int r) { return int(g.at(std::clamp(c, 0, g.w - 1), std::clamp(r, 0, g.h - 1))); };
  auto box = [&](int cx, int cy) {
    int s = 0;
    for (int j = -3; j <= 3; ++j)
      for (int i = -3; i <= 3; ++i) s += px(x + cx + i, y + cy + j);
    return s;
  };
  std::memset(out, 0, 32);
  for (int k = 0; k < 256; ++k) {
    const int32_t* p = opta_reg::kBriefTestPairs[k];
    if (box(p[0] - 512, p[1] - 512) > box(p[2] - 512, p[3] - 512)) out[k / 8] |= uint8_t(1 << (k % 8));
  }
}

TEST(Descriptors, MatchTheBoxComparisonModelInsideAndAtTheBorders) {
  Grey g = Noise(100, 100, 5, 4);
  const int points[][2] = {{17, 40}, {18, 40}, {81, 40}, {82, 40}, {40, 17}, {40, 81}, {0, 0}, {99, 99}, {50, 50}, {-5, 120}};
  for (auto& p : points) {
    uint8_t got[32], want[32];
    ASSERT_EQ(ImagePreprocess_ExtractBriefDescriptor(g.px.data(), g.w, g.w, g.h, p[0], p[1], got), got);
    DescriptorModel(g, p[0], p[1], want);
    EXPECT_EQ(std::memcmp(got, want, 32), 0) << p[0] << "," << p[1];
  }
  uint8_t out[32];
  EXPECT_EQ(ImagePreprocess_ExtractBriefDescriptor(nullptr, 100, 100, 100, 5, 5, out), nullptr);
  EXPECT_EQ(ImagePreprocess_ExtractBriefDescriptor(g.px.data(), 100, 100, 100, 5, 5, nullptr), nullptr);
}

TEST(Descriptors, HammingDistance) {
  uint8_t a[32] = {}, b[32] = {};
  EXPECT_EQ(ImagePreprocess_GetHammingDist(a, b), 0);
  EXPECT_EQ(ImagePreprocess_GetHammingDist(a, nullptr), 256);
  EXPECT_EQ(ImagePreprocess_GetHammingDist(nullptr, b), 256);
  b[0] = 0xFF;
  b[31] = 0x81;
  EXPECT_EQ(ImagePreprocess_GetHammingDist(a, b), 10);
  std::memset(b, 0xFF, 32);
  EXPECT_EQ(ImagePreprocess_GetHammingDist(a, b), 256);
  Grey g = Noise(64, 64, 9, 4);
  QSVL_OFFSCREEN d = g.Desc();
  EXPECT_EQ(ImagePreprocess_GetImageBriefDist(&d, &d, 30, 30, 30, 30), 0);
  EXPECT_GT(ImagePreprocess_GetImageBriefDist(&d, &d, 30, 30, 10, 50), 40);
  EXPECT_EQ(ImagePreprocess_GetImageBriefDist(&d, nullptr, 30, 30, 30, 30), 256);
}

TEST(Descriptors, TestPairTableFollowsItsGenerator) {
  const int first[10][4] = {{8, -3, 9, 5},   {4, 2, 7, -12},     {2, -13, 2, 12}, {1, -7, 1, 6},
                            {-11, 9, -8, 2}, {7, -12, 12, -13}, {-2, -10, -2, -4}, {10, 4, 11, 9},
                            {-13, -8, -8, -9}, {-11, 7, -9, 12}};
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(opta_reg::kBriefTestPairs[r][c], first[r][c] + 512);
  const int last[4] = {-1, -6, 0, -11};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(opta_reg::kBriefTestPairs[255][c], last[c] + 512);
  uint32_t state = 0x5EED0121u;
  auto next = [&]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int r = 10; r < 255; ++r) {
    int v[4];
    do {
      for (int& o : v) o = int((next() >> 8) % 26) - 13;
    } while (v[0] == v[2] && v[1] == v[3]);
    for (int c = 0; c < 4; ++c) ASSERT_EQ(opta_reg::kBriefTestPairs[r][c], v[c] + 512) << "row " << r;
  }
}

}  // namespace
