// Tests of the motion estimators and the displacement grid: known
// homographies applied to real frames with OpenCV are recovered from the
// tracked corners and agree with cv2.findHomography (perspective) and
// cv2.estimateAffinePartial2D (similarity with perspective) on the same
// matches; the 3-D affine estimator agrees with cv2.estimateAffine3D; the
// fallbacks, the track-result filter, the sanity check and the iteration
// tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "oracle_support.h"
#include "registration/feature_track.h"
#include "motion_model_internal.h"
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

// The reference moved by truth with cv2.warpPerspective and tracked: the
// matches whose result is below 45, and their text for the oracle.
struct Tracked {
  std::vector<float> x1, y1, x2, y2;
  std::string text;
};

Tracked WarpAndTrack(TFeatureTrack* track, const Grey& ref, const H8& truth) {
  Grey cur = oracle_test::Warp(ref, truth, "warp");
  Tracked t;
  if (cur.w != ref.w || cur.h != ref.h) return t;
  QSVL_OFFSCREEN cd = cur.Desc();
  ImagePreprocess_GlobalMatch(track, &cd, nullptr, nullptr, 0);
  std::ostringstream text;
  for (int i = 0; i < track->pointCount; ++i) {
    if (uint32_t(track->curResults[i]) >= 45) continue;
    t.x1.push_back(track->refX[i]);
    t.y1.push_back(track->refY[i]);
    t.x2.push_back(track->curX[i]);
    t.y2.push_back(track->curY[i]);
    text << t.x1.back() << " " << t.y1.back() << " " << t.x2.back() << " " << t.y2.back() << "\n";
  }
  t.text = text.str();
  return t;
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
    const Tracked t = WarpAndTrack(track, ref, truth);
    ASSERT_GE(t.x1.size(), 20u);
    const std::vector<float>&x1 = t.x1, &y1 = t.y1, &x2 = t.x2, &y2 = t.y2;
    const Fit f = Ransac(W, H, x1, y1, x2, y2);
    ASSERT_EQ(f.rc, 0);
    const H8 ours = oracle_test::FromModel(f.M, f.T, f.P);
    EXPECT_LT(CornerError(ours, truth, W, H), 0.5) << "matches " << x1.size();

    std::istringstream cv(oracle_test::RunOnMatches("findh", t.text));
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

struct Planted {
  std::vector<float> x1, y1, x2, y2;
};

// n matches of random points of a W x H image mapped by truth; the last
// `outliers` of every `period` matches are moved by up to 20 px plus
// (bias, -bias).
Planted PlantedMatches(const H8& truth, int W, int H, int n, int period, int outliers, float bias, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> px(5, W - 5), py(5, H - 5), junk(-20, 20);
  Planted m;
  for (int i = 0; i < n; ++i) {
    const float x = px(rng), y = py(rng);
    double u, v;
    oracle_test::Map(truth, x, y, &u, &v);
    const bool outlier = i % period >= period - outliers;
    m.x1.push_back(x);
    m.y1.push_back(y);
    m.x2.push_back(float(u) + (outlier ? junk(rng) + bias : 0));
    m.y2.push_back(float(v) + (outlier ? junk(rng) - bias : 0));
  }
  return m;
}

TEST(PerspectiveRansac, RejectsOutliersOfAnExactPerspective) {
  const int W = 320, H = 240;
  const H8 truth = Motion(W, H, 0.7, 1.01, -2, 1.5, 2e-5, -4e-5);
  const Planted m = PlantedMatches(truth, W, H, 80, 4, 1, 5, 7);
  const Fit f = Ransac(W, H, m.x1, m.y1, m.x2, m.y2);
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

// ---- Similarity with perspective ----

// The homography of a similarity-with-perspective model:
// x' = (x - s y + tx) / E, y' = (s x + y + ty) / E, E = M[0] x + M[1] y + M[2].
H8 FromSimilar(const double M[4], const double T[2]) {
  const double e = M[2];
  return H8{1 / e, -M[3] / e, T[0] / e, M[3] / e, 1 / e, T[1] / e, M[0] / e, M[1] / e};
}

Fit SimilarRansac(int W, int H, const std::vector<float>& x1, const std::vector<float>& y1,
                  const std::vector<float>& x2, const std::vector<float>& y2) {
  Fit f{};
  std::vector<uint32_t> scratch(5 * x1.size() + 1);
  f.rc = ImagePreprocess_RansacSimilarPerspective(scratch.data(), W, H, x1.data(), y1.data(), x2.data(), y2.data(),
                                                  int32_t(x1.size()), f.M, f.T, f.P);
  return f;
}

TEST(SimilarPerspectiveRansac, RecoversAnExactModelAmongOutliers) {
  const int W = 320, H = 240;
  const double M[4] = {3e-5, -2e-5, 0.985, 0.02}, T[2] = {-4.5, 2.25};
  const H8 truth = FromSimilar(M, T);
  const Planted m = PlantedMatches(truth, W, H, 100, 10, 3, 6, 11);
  const Fit f = SimilarRansac(W, H, m.x1, m.y1, m.x2, m.y2);
  ASSERT_EQ(f.rc, 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(f.M[k], M[k], 1e-6) << k;
  EXPECT_NEAR(f.T[0], T[0], 1e-3);
  EXPECT_NEAR(f.T[1], T[1], 1e-3);
  EXPECT_EQ(f.P[0], f.M[0]);
  EXPECT_EQ(f.P[1], f.M[1]);
  EXPECT_LT(CornerError(FromSimilar(f.M, f.T), truth, W, H), 0.01);
}

TEST(SimilarPerspectiveRansac, RecoversSimilaritiesOfRealFramesLikeOpenCv) {
  Grey ref;
  OPTA_REQUIRE_FRAME(100, ref);
  OPTA_REQUIRE_ORACLE();
  const int W = ref.w, H = ref.h;
  const H8 cases[] = {
      Motion(W, H, 0, 1, -2.75, 1.5),   // shift
      Motion(W, H, -1.2, 1, 1, 0),      // rotation
      Motion(W, H, 0.8, 1.02, -1, -2),  // rotation and zoom
  };
  QSVL_OFFSCREEN rd = ref.Desc();
  TFeatureTrack* track = ImagePreprocess_CreateTrack(nullptr, &rd, 5, 4, 8, 256, nullptr, nullptr);
  ASSERT_NE(track, nullptr);
  for (const H8& truth : cases) {
    const Tracked t = WarpAndTrack(track, ref, truth);
    ASSERT_GE(t.x1.size(), 20u);
    const Fit f = SimilarRansac(W, H, t.x1, t.y1, t.x2, t.y2);
    ASSERT_EQ(f.rc, 0);
    const H8 ours = FromSimilar(f.M, f.T);
    // cv2.estimateAffinePartial2D on the same matches: [a -b tx; b a ty].
    std::istringstream cv(oracle_test::RunOnMatches("partial", t.text));
    double A[6] = {};
    for (double& v : A) cv >> v;
    ASSERT_TRUE(bool(cv));
    const H8 theirs{A[0], A[1], A[2], A[3], A[4], A[5], 0, 0};
    EXPECT_LT(CornerError(ours, truth, W, H), 0.5);
    EXPECT_LT(CornerError(ours, theirs, W, H), 0.5);
    std::printf("%zu matches: corners %.3f px from the truth, %.3f px from cv2.estimateAffinePartial2D "
                "(%.3f px from the truth)\n",
                t.x1.size(), CornerError(ours, truth, W, H), CornerError(ours, theirs, W, H),
                CornerError(theirs, truth, W, H));
  }
  ImagePreprocess__FreeTrack(nullptr, track);
}

TEST(SimilarPerspectiveRansac, FallbacksAndAShortSampleAfterAModel) {
  // Three matches: the identity (M = (0, 0, 1, 0)) with their mean translation.
  std::vector<float> x1{10, 200, 40}, y1{10, 30, 200}, x2{12, 203, 41}, y2{9, 29, 202};
  Fit f = SimilarRansac(320, 240, x1, y1, x2, y2);
  EXPECT_EQ(f.rc, -2);
  EXPECT_EQ(f.M[0], 0.0);
  EXPECT_EQ(f.M[1], 0.0);
  EXPECT_EQ(f.M[2], 1.0);
  EXPECT_EQ(f.M[3], 0.0);
  EXPECT_DOUBLE_EQ(f.T[0], 2.0);
  EXPECT_DOUBLE_EQ(f.T[1], 0.0);
  // No matches through the allocating form: its allocation is for one match.
  EXPECT_EQ(ImagePreprocess_RansacSimilarPerspectiveH(nullptr, 320, 240, nullptr, nullptr, nullptr, nullptr, 0, f.M,
                                                      f.T, f.P),
            -2);
  EXPECT_EQ(f.M[2], 1.0);
  EXPECT_EQ(f.T[0], 0.0);
  // Six matches at one place: no second point is far enough, no sample.
  f = SimilarRansac(320, 240, std::vector<float>(6, 50), std::vector<float>(6, 60), std::vector<float>(6, 53),
                    std::vector<float>(6, 58));
  EXPECT_EQ(f.rc, -2);
  EXPECT_EQ(f.M[2], 1.0);
  // Four corners shifted by (3, -2) and their centre displaced. The first
  // sample is the corners (four inliers of five); the second cannot get
  // past the centre, which is collinear with both diagonals. That short
  // sample ends the search and the corners' model is refitted.
  x1 = {50, 250, 150, 250, 50};
  y1 = {50, 50, 125, 200, 200};
  x2.clear(), y2.clear();
  for (size_t i = 0; i < x1.size(); ++i) x2.push_back(x1[i] + 3), y2.push_back(y1[i] - 2);
  x2[2] += 9, y2[2] += 7;
  f = SimilarRansac(320, 240, x1, y1, x2, y2);
  EXPECT_EQ(f.rc, 0);
  EXPECT_LT(CornerError(FromSimilar(f.M, f.T), H8{1, 0, 3, 0, 1, -2, 0, 0}, 320, 240), 1e-3);
}

TEST(SimilarPerspectiveModel, LeastSquaresFitAndItsDegenerateCases) {
  double M[4] = {}, T[2] = {}, P[2] = {};
  const double tm[4] = {-4e-5, 6e-5, 1.03, -0.015}, tt[2] = {2.5, -1.25};
  const H8 truth = FromSimilar(tm, tt);
  std::vector<float> x1{0, 320, 0, 320, 100, 250}, y1{0, 0, 240, 240, 70, 160}, x2, y2;
  for (size_t i = 0; i < x1.size(); ++i) {
    double u, v;
    oracle_test::Map(truth, x1[i], y1[i], &u, &v);
    x2.push_back(float(u));
    y2.push_back(float(v));
  }
  ASSERT_EQ(ImagePreprocess_FitSimilarPerspectiveLSQ(x1.data(), y1.data(), x2.data(), y2.data(), 6, M, T, P), 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(M[k], tm[k], 1e-7) << k;
  EXPECT_NEAR(T[0], tt[0], 1e-4);
  EXPECT_NEAR(T[1], tt[1], 1e-4);
  EXPECT_EQ(ImagePreprocess_FitSimilarPerspectiveLSQ(x1.data(), y1.data(), x2.data(), y2.data(), 3, M, T, P), -2);
  EXPECT_NEAR(M[0], tm[0], 1e-7);  // untouched
  // All reference points at one place: the identity with the mean translation.
  std::vector<float> px(4, 7), py(4, 9), pu{8, 9, 10, 11}, pv{9, 9, 9, 13};
  EXPECT_EQ(ImagePreprocess_FitSimilarPerspectiveLSQ(px.data(), py.data(), pu.data(), pv.data(), 4, M, T, P), -3);
  EXPECT_EQ(M[2], 1.0);
  EXPECT_EQ(M[0], 0.0);
  EXPECT_EQ(P[1], 0.0);
  EXPECT_DOUBLE_EQ(T[0], 2.5);
  EXPECT_DOUBLE_EQ(T[1], 1.0);
  // Reference points on the line y = 0 cannot fix the perspective terms:
  // they keep the values the outputs held and the rest is fitted exactly.
  const double lm[4] = {5e-5, 0, 0.99, 0.01}, lt[2] = {1.5, 3};
  const H8 line = FromSimilar(lm, lt);
  std::vector<float> lx{0, 60, 130, 200, 310}, ly(5, 0), lu, lv;
  for (float x : lx) {
    double u, v;
    oracle_test::Map(line, x, 0, &u, &v);
    lu.push_back(float(u));
    lv.push_back(float(v));
  }
  M[0] = 5e-5, M[1] = 7e-4;
  ASSERT_EQ(ImagePreprocess_FitSimilarPerspectiveLSQ(lx.data(), ly.data(), lu.data(), lv.data(), 5, M, T, P), 0);
  EXPECT_EQ(M[0], 5e-5);
  EXPECT_EQ(M[1], 7e-4);
  EXPECT_EQ(P[0], 5e-5);
  EXPECT_EQ(P[1], 7e-4);
  EXPECT_NEAR(M[2], lm[2], 1e-6);
  EXPECT_NEAR(M[3], lm[3], 1e-6);
  EXPECT_NEAR(T[0], lt[0], 1e-3);
  EXPECT_NEAR(T[1], lt[1], 1e-3);
}

TEST(SimilarPerspectiveModel, FourPointIterationTable) {
  EXPECT_EQ(opta_reg::FourPointIterationsFromRatio(0.175), 4907);
  EXPECT_EQ(opta_reg::FourPointIterationsFromRatio(0.18), 4384);
  EXPECT_EQ(opta_reg::FourPointIterationsFromRatio(0.185), 3929);
  EXPECT_EQ(opta_reg::FourPointIterationsFromRatio(0.1), 4907);  // below the table: entry 0
  EXPECT_EQ(opta_reg::FourPointIterationsFromRatio(0.8), 8);
  EXPECT_EQ(opta_reg::FourPointIterationsFromRatio(1.0), 0);
}

// ---- 3-D affine ----

struct Matches3 {
  std::vector<float> c[6];  // x1 y1 z1 x2 y2 z2
  std::vector<uint8_t> outlier;
  int32_t n() const { return int32_t(c[0].size()); }
  std::string Text() const {
    std::ostringstream t;
    t.precision(9);
    for (int i = 0; i < n(); ++i)
      t << c[0][i] << " " << c[1][i] << " " << c[2][i] << " " << c[3][i] << " " << c[4][i] << " " << c[5][i] << "\n";
    return t.str();
  }
};

// n random points in a 200-unit box mapped by A (3 x 4, row-major), with
// Gaussian noise and every `every`-th match moved away by 5 to 25 units.
Matches3 Affine3Matches(const double A[12], int n, double noise, int every, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> p(-100, 100), far(5, 25), sign(-1, 1);
  std::normal_distribution<float> jitter(0, float(noise));
  Matches3 m;
  for (int i = 0; i < n; ++i) {
    const float s[3] = {p(rng), p(rng), p(rng)};
    const bool out = every > 0 && i % every == every - 1;
    for (int k = 0; k < 3; ++k) m.c[k].push_back(s[k]);
    for (int k = 0; k < 3; ++k) {
      double t = A[4 * k + 3];
      for (int j = 0; j < 3; ++j) t += A[4 * k + j] * s[j];
      t += noise > 0 ? jitter(rng) : 0;
      if (out && k == i % 3) t += (sign(rng) < 0 ? -1 : 1) * far(rng);
      m.c[3 + k].push_back(float(t));
    }
    m.outlier.push_back(out ? 1 : 0);
  }
  return m;
}

int32_t Affine3D(const Matches3& m, std::vector<uint8_t>* flags, int32_t n = -1) {
  flags->assign(m.n(), 7);
  return ImagePreprocess_RansacAffine3D(m.c[0].data(), m.c[1].data(), m.c[2].data(), m.c[3].data(), m.c[4].data(),
                                        m.c[5].data(), n < 0 ? m.n() : n, flags->data());
}

constexpr double kRotZoom3[12] = {0.99, -0.05, 0.02, 4.0, 0.05, 1.01, -0.03, -2.5, -0.02, 0.03, 0.98, 7.0};

TEST(Affine3DRansac, FindsTheInliersOfAnExactModel) {
  for (int n : {12, 40, 256}) {
    const Matches3 m = Affine3Matches(kRotZoom3, n, 0, 4, 5 + n);
    std::vector<uint8_t> flags;
    ASSERT_EQ(Affine3D(m, &flags), 0) << n;
    for (int i = 0; i < n; ++i) EXPECT_EQ(flags[i], 1 - m.outlier[i]) << n << " " << i;
  }
}

TEST(Affine3DRansac, AgreesWithOpenCvOnNoisyMatches) {
  OPTA_REQUIRE_ORACLE();
  const Matches3 m = Affine3Matches(kRotZoom3, 200, 0.3, 3, 21);
  std::vector<uint8_t> flags;
  ASSERT_EQ(Affine3D(m, &flags), 0);
  std::istringstream cv(oracle_test::RunOnMatches("affine3d", m.Text()));
  double A[12];
  for (double& v : A) cv >> v;
  std::vector<int> mask(200, -1);
  for (int& v : mask) cv >> v;
  ASSERT_TRUE(bool(cv));
  int agree = 0, truthAgree = 0, ours = 0;
  for (int i = 0; i < 200; ++i) {
    agree += (flags[i] != 0) == (mask[i] != 0);
    truthAgree += (flags[i] != 0) == (m.outlier[i] == 0);
    ours += flags[i];
  }
  // Every planted outlier is rejected by both; the noise (0.3 per
  // coordinate against a 1.5 threshold) costs at most a few inliers.
  EXPECT_GE(agree, 196);
  EXPECT_GE(truthAgree, 196);
  for (int i = 0; i < 200; ++i) {
    if (m.outlier[i]) {
      EXPECT_EQ(flags[i], 0) << i;
    }
  }
  std::printf("3-D affine, 200 matches, 66 outliers: %d inliers, flags agree with cv2.estimateAffine3D on %d, "
              "with the truth on %d\n",
              ours, agree, truthAgree);
}

TEST(Affine3DRansac, CountLimitsDegenerateSourcesAndTooFewInliers) {
  const Matches3 m = Affine3Matches(kRotZoom3, 260, 0, 0, 3);
  std::vector<uint8_t> flags;
  // Outside 4..256: 2, flags untouched.
  for (int n : {-1000, 0, 3, 257}) {
    EXPECT_EQ(Affine3D(m, &flags, n < 0 ? 0 : n), 2) << n;
    EXPECT_EQ(flags[0], 7);
  }
  EXPECT_EQ(ImagePreprocess_RansacAffine3D(m.c[0].data(), m.c[1].data(), m.c[2].data(), m.c[3].data(), m.c[4].data(),
                                           m.c[5].data(), 10, nullptr),
            2);
  // Seven exact matches all fit but stay below the eight inliers asked for.
  EXPECT_EQ(Affine3D(m, &flags, 7), 3);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(flags[i], 1);
  // Source points on the plane z = 0 are collinear in the (y, z) plane:
  // no sample can be drawn, every flag is 0.
  Matches3 flat = Affine3Matches(kRotZoom3, 20, 0, 0, 4);
  std::fill(flat.c[2].begin(), flat.c[2].end(), 0.0f);
  EXPECT_EQ(Affine3D(flat, &flags), 2);
  for (uint8_t f : flags) EXPECT_EQ(f, 0);
  // Half the matches are outliers of 40: the best model has 20 inliers,
  // above max(40 / 5, 8).
  const Matches3 half = Affine3Matches(kRotZoom3, 40, 0, 2, 8);
  EXPECT_EQ(Affine3D(half, &flags), 0);
  int count = 0;
  for (uint8_t f : flags) count += f;
  EXPECT_EQ(count, 20);
}

}  // namespace
