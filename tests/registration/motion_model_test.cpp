// Tests of the perspective RANSAC and the displacement grid: known
// homographies applied to real frames with OpenCV are recovered from the
// tracked corners and agree with cv2.findHomography on the same matches;
// the fallbacks, the track-result filter, the sanity check and the
// iteration table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "oracle_support.h"
#include "registration/feature_track.h"
#include "registration/motion_model.h"
#include "tracking_support.h"

namespace {

using oracle_test::H8;
using tracking_test::Grey;

constexpr double kPi = 3.14159265358979323846;

// Similarity about the image centre, then a shift and perspective terms.
H8 Motion(int w, int h, double angleDeg, double scale, double sx, double sy, double p0 = 0, double p1 = 0) {
  const double a = angleDeg * kPi / 180.0, c = std::cos(a) * scale, s = std::sin(a) * scale;
  const double cx = w / 2.0, cy = h / 2.0;
  return H8{c, -s, cx - c * cx + s * cy + sx, s, c, cy - s * cx - c * cy + sy, p0, p1};
}

double CornerError(const H8& a, const H8& b, int w, int h) {
  double worst = 0;
  for (double x : {0.0, double(w)})
    for (double y : {0.0, double(h)}) {
      double u1, v1, u2, v2;
      oracle_test::Map(a, x, y, &u1, &v1);
      oracle_test::Map(b, x, y, &u2, &v2);
      worst = std::max(worst, std::hypot(u1 - u2, v1 - v2));
    }
  return worst;
}

struct Fit {
  int32_t rc;
  double M[4], T[2], P[2];
};

Fit Ransac(int W, int H, const std::vector<float>& x1, const std::vector<float>& y1, const std::vector<float>& x2,
           const std::vector<float>& y2) {
  Fit f{};
  std::vector<uint32_t> scratch(5 * x1.size() + 1);
  f.rc = ImagePreprocess_RansacPerspective(scratch.data(), W, H, x1.data(), y1.data(), x2.data(), y2.data(),
                                           int32_t(x1.size()), f.M, f.T, f.P);
  return f;
}

TEST(PerspectiveRansac, RecoversKnownHomographiesOfRealFramesLikeOpenCv) {
  Grey ref;
  OPTA_REQUIRE_FRAME(100, ref);
  OPTA_REQUIRE_ORACLE();
  const int W = ref.w, H = ref.h;
  const H8 cases[] = {
      Motion(W, H, 0, 1, 3.5, -2.25),             // shift
      Motion(W, H, 1.5, 1, 0, 0),                 // rotation
      Motion(W, H, 0, 1.025, 1, 1),               // zoom
      Motion(W, H, 0, 1, 2, 0, 4e-5, -3e-5),      // perspective
      Motion(W, H, -1, 0.98, -1.5, 2, -3e-5, 5e-5),  // all of them
  };
  QSVL_OFFSCREEN rd = ref.Desc();
  TFeatureTrack* track = ImagePreprocess_CreateTrack(nullptr, &rd, 5, 4, 8, 256, nullptr, nullptr);
  ASSERT_NE(track, nullptr);
  ASSERT_GE(track->pointCount, 40);
  for (const H8& truth : cases) {
    Grey cur = oracle_test::Warp(ref, truth, "warp");
    ASSERT_EQ(cur.w, W);
    QSVL_OFFSCREEN cd = cur.Desc();
    ImagePreprocess_GlobalMatch(track, &cd, nullptr, nullptr, 0);
    std::vector<float> x1, y1, x2, y2;
    std::ostringstream text;
    for (int i = 0; i < track->pointCount; ++i) {
      if (uint32_t(track->curResults[i]) >= 45) continue;
      x1.push_back(track->refX[i]);
      y1.push_back(track->refY[i]);
      x2.push_back(track->curX[i]);
      y2.push_back(track->curY[i]);
      text << x1.back() << " " << y1.back() << " " << x2.back() << " " << y2.back() << "\n";
    }
    const Fit f = Ransac(W, H, x1, y1, x2, y2);
    ASSERT_EQ(f.rc, 0);
    const H8 ours = oracle_test::FromModel(f.M, f.T, f.P);
    EXPECT_LT(CornerError(ours, truth, W, H), 0.5) << "matches " << x1.size();

    const std::string path = oracle_test::TempPath("matches.txt");
    std::ofstream(path) << text.str();
    std::istringstream cv(oracle_test::Run("findh " + path));
    std::remove(path.c_str());
    H8 theirs{};
    double h22 = 0;
    for (double& v : theirs) cv >> v;
    cv >> h22;
    ASSERT_NEAR(h22, 1.0, 1e-9);
    EXPECT_LT(CornerError(ours, theirs, W, H), 0.5);
    std::printf("%zu matches: corners %.3f px from the truth, %.3f px from cv2.findHomography (%.3f px from the truth)\n",
                x1.size(), CornerError(ours, truth, W, H), CornerError(ours, theirs, W, H),
                CornerError(theirs, truth, W, H));

    // The grid is the model's displacement at every node.
    std::vector<float> scratch(9 * x1.size()), dx(4 * 3), dy(4 * 3);
    std::vector<uint32_t> results(x1.size(), 0);
    ASSERT_EQ(ImagePreprocess_CalcPerspectiveGrid(scratch.data(), x1.data(), y1.data(), x2.data(), y2.data(),
                                                  results.data(), int32_t(x1.size()), W, H, 7, dx.data(), dy.data()),
              0);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        double u, v;
        oracle_test::Map(ours, c * 128.0, r * 128.0, &u, &v);
        EXPECT_NEAR(dx[r * 4 + c], c * 128.0 - u, 1e-3);
        EXPECT_NEAR(dy[r * 4 + c], r * 128.0 - v, 1e-3);
      }
  }
  ImagePreprocess__FreeTrack(nullptr, track);
}

TEST(PerspectiveRansac, RejectsOutliersOfAnExactPerspective) {
  const int W = 320, H = 240;
  const H8 truth = Motion(W, H, 0.7, 1.01, -2, 1.5, 2e-5, -4e-5);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> px(5, W - 5), py(5, H - 5), junk(-20, 20);
  std::vector<float> x1, y1, x2, y2;
  for (int i = 0; i < 80; ++i) {
    const float x = px(rng), y = py(rng);
    double u, v;
    oracle_test::Map(truth, x, y, &u, &v);
    const bool outlier = i % 4 == 3;
    x1.push_back(x);
    y1.push_back(y);
    x2.push_back(float(u) + (outlier ? junk(rng) + 5 : 0));
    y2.push_back(float(v) + (outlier ? junk(rng) - 5 : 0));
  }
  const Fit f = Ransac(W, H, x1, y1, x2, y2);
  ASSERT_EQ(f.rc, 0);
  EXPECT_LT(CornerError(oracle_test::FromModel(f.M, f.T, f.P), truth, W, H), 0.01);
}

TEST(AffineRansac, RecoversAnAffineModelAmongOutliersAndFallsBack) {
  const double truth[6] = {1.01, -0.02, 0.015, 0.99, 3.5, -2.0};  // a b c d tx ty
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> px(5, 315), py(5, 235), junk(-15, 15);
  std::vector<float> x1, y1, x2, y2;
  for (int i = 0; i < 60; ++i) {
    const float x = px(rng), y = py(rng);
    const bool outlier = i % 5 == 4;
    x1.push_back(x);
    y1.push_back(y);
    x2.push_back(float(truth[0] * x + truth[1] * y + truth[4]) + (outlier ? junk(rng) + 4 : 0));
    y2.push_back(float(truth[2] * x + truth[3] * y + truth[5]) + (outlier ? junk(rng) - 4 : 0));
  }
  double M[4], T[2];
  ASSERT_EQ(ImagePreprocess_RansacAffineH(nullptr, 320, 240, x1.data(), y1.data(), x2.data(), y2.data(), 60, M, T), 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(M[k], truth[k], 1e-4);
  EXPECT_NEAR(T[0], truth[4], 1e-2);
  EXPECT_NEAR(T[1], truth[5], 1e-2);
  // Three matches: their mean translation, result 2.
  EXPECT_EQ(ImagePreprocess_RansacAffineH(nullptr, 320, 240, x1.data(), y1.data(), x2.data(), y2.data(), 3, M, T), 2);
  EXPECT_EQ(M[0], 1.0);
  EXPECT_NEAR(T[0], ((x2[0] - x1[0]) + (x2[1] - x1[1]) + (x2[2] - x1[2])) / 3.0, 1e-5);
  // Seven matches can never reach the eight inliers it asks for.
  EXPECT_EQ(ImagePreprocess_RansacAffineH(nullptr, 320, 240, x1.data(), y1.data(), x2.data(), y2.data(), 7, M, T), 3);
}

struct GridRun {
  int32_t rc;
  std::vector<float> dx, dy;
};

GridRun Grid(const std::vector<float>& x1, const std::vector<float>& y1, const std::vector<float>& x2,
             const std::vector<float>& y2, const std::vector<uint32_t>& results) {
  GridRun g{0, std::vector<float>(12, 99.f), std::vector<float>(12, 99.f)};
  std::vector<float> scratch(9 * x1.size() + 1);
  g.rc = ImagePreprocess_CalcPerspectiveGrid(scratch.data(), x1.data(), y1.data(), x2.data(), y2.data(),
                                             results.data(), int32_t(x1.size()), 320, 240, 7, g.dx.data(), g.dy.data());
  return g;
}

TEST(PerspectiveGrid, FallbacksAndTheTrackResultFilter) {
  // Four matches: too few, the mean translation, a constant grid.
  {
    GridRun g = Grid({10, 200, 40, 300}, {10, 30, 200, 220}, {12, 203, 41, 304}, {9, 29, 202, 220}, {0, 0, 0, 0});
    EXPECT_EQ(g.rc, -2);
    for (int i = 0; i < 12; ++i) {
      EXPECT_FLOAT_EQ(g.dx[i], -2.5f);
      EXPECT_FLOAT_EQ(g.dy[i], 0.0f);
    }
  }
  // Eight spread matches of (3, -2): all inliers, refit exact.
  {
    std::vector<float> x1{10, 300, 20, 290, 160, 80, 240, 150}, y1{10, 15, 220, 230, 120, 60, 180, 200};
    std::vector<float> x2, y2;
    for (size_t i = 0; i < x1.size(); ++i) x2.push_back(x1[i] + 3), y2.push_back(y1[i] - 2);
    GridRun g = Grid(x1, y1, x2, y2, std::vector<uint32_t>(8, 0));
    EXPECT_EQ(g.rc, 0);
    for (int i = 0; i < 12; ++i) {
      EXPECT_NEAR(g.dx[i], -3.0f, 1e-4);
      EXPECT_NEAR(g.dy[i], 2.0f, 1e-4);
    }
  }
  // A fifth match with result 44 takes part (five matches: RANSAC runs),
  // with 45 (or a lost point, -1) it does not (four: the mean translation).
  std::vector<float> x1{10, 200, 40, 300, 250}, y1{10, 30, 200, 220, 90};
  std::vector<float> x2{12, 202, 42, 302, 257}, y2{10, 30, 200, 220, 90};
  for (uint32_t r : {45u, 0xFFFFFFFFu}) {
    GridRun g = Grid(x1, y1, x2, y2, {0, 0, 0, 0, r});
    EXPECT_EQ(g.rc, -2);
    EXPECT_FLOAT_EQ(g.dx[5], -2.0f);
  }
  EXPECT_NE(Grid(x1, y1, x2, y2, {0, 0, 0, 0, 44}).rc, -2);
  // Unusable arguments: the identity grid.
  std::vector<float> dx(12, 5.f), dy(12, 5.f);
  EXPECT_EQ(ImagePreprocess_CalcPerspectiveGrid(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -3, 320, 240, 7,
                                                dx.data(), dy.data()),
            -2);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dx[i], 0.0f);
  EXPECT_EQ(ImagePreprocess_CalcPerspectiveGridH(nullptr, x1.data(), y1.data(), x2.data(), y2.data(), nullptr, 5, 320,
                                                 240, 7, dx.data(), dy.data()),
            -2);
}

TEST(PerspectiveModel, SanityCheckAndIterationTable) {
  const double T[2] = {0, 0}, P[2] = {0, 0};
  const double zoom104[4] = {1.04, 0, 0, 1.04}, zoom106[4] = {1.06, 0, 0, 1.06};
  const double rot3[4] = {std::cos(0.052), -std::sin(0.052), std::sin(0.052), std::cos(0.052)};
  const double rot5[4] = {std::cos(0.087), -std::sin(0.087), std::sin(0.087), std::cos(0.087)};
  EXPECT_EQ(ImagePreprocess_IsPerspectiveValid(320, 240, zoom104, T, P), 1);
  EXPECT_EQ(ImagePreprocess_IsPerspectiveValid(320, 240, zoom106, T, P), 0);
  EXPECT_EQ(ImagePreprocess_IsPerspectiveValid(320, 240, rot3, T, P), 1);
  EXPECT_EQ(ImagePreprocess_IsPerspectiveValid(320, 240, rot5, T, P), 0);
  const double I[4] = {1, 0, 0, 1}, nearPole[2] = {1.0 / 330, 0};
  EXPECT_EQ(ImagePreprocess_IsPerspectiveValid(320, 240, I, T, nearPole), 0);

  EXPECT_EQ(ImagePreprocess_RansacIterationsFromRatio(0.25), 4713);
  EXPECT_EQ(ImagePreprocess_RansacIterationsFromRatio(0.2), 4713);
  EXPECT_EQ(ImagePreprocess_RansacIterationsFromRatio(0.5), 145);
  EXPECT_EQ(ImagePreprocess_RansacIterationsFromRatio(1.0), 0);
}

TEST(PerspectiveModel, LeastSquaresFitIsExactAndRefusesCollinearPoints) {
  const H8 truth = Motion(320, 240, 2, 0.97, 4, -3, 6e-5, 2e-5);
  std::vector<float> x1{0, 320, 0, 320, 100, 250}, y1{0, 0, 240, 240, 70, 160}, x2, y2;
  for (size_t i = 0; i < x1.size(); ++i) {
    double u, v;
    oracle_test::Map(truth, x1[i], y1[i], &u, &v);
    x2.push_back(float(u));
    y2.push_back(float(v));
  }
  double M[4], T[2], P[2];
  ASSERT_EQ(ImagePreprocess_FitPerspectiveLSQ(x1.data(), y1.data(), x2.data(), y2.data(), 6, M, T, P), 0);
  EXPECT_LT(CornerError(oracle_test::FromModel(M, T, P), truth, 320, 240), 0.01);
  EXPECT_EQ(ImagePreprocess_FitPerspectiveLSQ(x1.data(), y1.data(), x2.data(), y2.data(), 3, M, T, P), -2);
  std::vector<float> lx{0, 10, 20, 30}, ly{5, 5, 5, 5}, lu{1, 11, 21, 31}, lv{7, 7, 7, 7};
  EXPECT_EQ(ImagePreprocess_FitPerspectiveLSQ(lx.data(), ly.data(), lu.data(), lv.data(), 4, M, T, P), -3);
  EXPECT_EQ(M[0], 1.0);
  EXPECT_EQ(P[0], 0.0);
  EXPECT_DOUBLE_EQ(T[0], 1.0);
  EXPECT_DOUBLE_EQ(T[1], 2.0);
}

}  // namespace
