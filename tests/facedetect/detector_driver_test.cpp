// Multi-view search and tracking on planted patterns, with tables that
// accept the pattern in place of the embedded ones.
#include <gtest/gtest.h>

#include <cstdlib>

#include "detector_fixture.h"

namespace {

using namespace detector_test;

using DriverTest = EngineTest;

// The face whose centre is nearest (cx, cy), or -1.
int Nearest(const Faces& f, int cx, int cy) {
  int best = -1, bd = 1 << 30;
  for (int i = 0; i < f.res.i32FaceCount; ++i) {
    const MRECT& r = f.rects[i];
    const int d = std::abs((r.left + r.right) / 2 - cx) + std::abs((r.top + r.bottom) / 2 - cy);
    if (d < bd) best = i, bd = d;
  }
  return best;
}

void ExpectFaceAt(const Faces& f, int x0, int y0, int side, int orient) {
  const int i = Nearest(f, x0 + side / 2, y0 + side / 2);
  ASSERT_GE(i, 0) << "no face near (" << x0 << ", " << y0 << ")";
  const MRECT& r = f.rects[i];
  EXPECT_NEAR((r.left + r.right) / 2, x0 + side / 2, side / 5);
  EXPECT_NEAR((r.top + r.bottom) / 2, y0 + side / 2, side / 5);
  // The pattern tables also accept windows one or two ladder steps (x 1.2)
  // larger than the planted one, and the face is their mean.
  EXPECT_GE(r.right - r.left + 1, side * 4 / 5);
  EXPECT_LE(r.right - r.left + 1, side * 3 / 2);
  EXPECT_EQ(f.orient[i], orient);
}

TEST_F(DriverTest, FindsPlantedUprightPattern) {
  Create(2);
  Scene sc(320, 240);
  sc.Plant(100, 60, 60);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  ExpectFaceAt(f, 100, 60, 60, 1);
  EXPECT_GT(f.score[0], 0);
  EXPECT_GE(f.neighbours[0], 2);
}

}  // namespace

namespace {

// Rotation classes come from turning the features: a pattern turned by a
// quarter or a half turn is found with its class's orientation code.
struct RotationCase {
  int priority;
  int cls;
  int orient;
};

class DriverRotationTest : public DriverTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(DriverRotationTest, FindsTurnedPatternWithItsCode) {
  const RotationCase c = GetParam();
  Create(c.priority);
  Scene sc(320, 240);
  sc.Plant(150, 80, 64, c.cls);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  ExpectFaceAt(f, 150, 80, 64, c.orient);
  // A multi-class priority locks the engine to the class found first.
  if (c.priority == 2 || c.priority == 8) {
    EXPECT_EQ(State()->lockPriority, c.cls + 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, DriverRotationTest,
                         ::testing::Values(RotationCase{2, 1, 1}, RotationCase{2, 2, 2}, RotationCase{2, 3, 3},
                                           RotationCase{8, 4, 4}, RotationCase{6, 4, 4}, RotationCase{4, 2, 2}));

TEST_F(DriverTest, SingleClassPrioritiesSearchOnlyTheirClass) {
  Create(3);  // class 1 alone
  Scene sc(320, 240);
  sc.Plant(150, 80, 64, 2);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  EXPECT_EQ(f.res.i32FaceCount, 0);
}

TEST_F(DriverTest, PriorityTwoDoesNotSearchUpsideDown) {
  Create(2);
  Scene sc(320, 240);
  sc.Plant(150, 80, 64, 4);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  EXPECT_EQ(f.res.i32FaceCount, 0);
}

TEST_F(DriverTest, RollPatternGetsTheTiltCode) {
  Create(2, /*roll=*/true);
  Scene sc(320, 240);
  sc.Plant(60, 50, 70);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  ExpectFaceAt(f, 60, 50, 70, 5);
  // Score and neighbours are passed on only for codes 1 to 4.
  EXPECT_EQ(f.score[0], 0);
  EXPECT_EQ(f.neighbours[0], 0);
}

TEST_F(DriverTest, TwoPatternsGiveTwoFacesWithoutDuplicates) {
  Create(2);
  Scene sc(320, 240);
  sc.Plant(30, 40, 56);
  sc.Plant(200, 100, 80);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 2);
  ExpectFaceAt(f, 30, 40, 56, 1);
  ExpectFaceAt(f, 200, 100, 80, 1);
}

TEST_F(DriverTest, NoSkinNoFaces) {
  Create(2);
  Scene sc(320, 240);
  sc.Plant(100, 60, 60);
  std::fill(sc.u.begin(), sc.u.end(), 128);
  std::fill(sc.v.begin(), sc.v.end(), 128);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  EXPECT_EQ(f.res.i32FaceCount, 0);
}

TEST_F(DriverTest, CallerCoordinatesAtZoomTwo) {
  Create(2);
  Scene sc(640, 480);
  sc.Plant(200, 120, 128);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  EXPECT_FLOAT_EQ(State()->zoom, 2.0f);
  EXPECT_EQ(State()->detW, 320);
  EXPECT_EQ(State()->detH, 240);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  ExpectFaceAt(f, 200, 120, 128, 1);
}

TEST_F(DriverTest, TracksFaceFromCallToCall) {
  Create(2);
  Faces f;
  int x = 100;
  for (int call = 0; call < 10; ++call, x += 4) {
    Scene sc(320, 240);
    sc.Plant(x, 60, 60);
    ASSERT_EQ(Detect(sc, f), 0u) << call;
    const bool full = call == 0 || call == 8;
    EXPECT_EQ(State()->trackingCall, full ? 0 : 1) << call;
    ASSERT_EQ(f.res.i32FaceCount, 1) << call;
    ExpectFaceAt(f, x, 60, 60, 1);
  }
}

TEST_F(DriverTest, TrackingLosesAFaceThatLeftAndFindsItAgainAtTheNextFullSearch) {
  Create(2);
  Faces f;
  Scene with(320, 240);
  with.Plant(100, 60, 60);
  Scene without(320, 240);
  ASSERT_EQ(Detect(with, f), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  ASSERT_EQ(Detect(without, f), 0u);
  EXPECT_EQ(f.res.i32FaceCount, 0);
  // After a miss the call still tracks, with a widened mask.
  ASSERT_EQ(Detect(without, f), 0u);
  EXPECT_EQ(State()->trackingCall, 1);
  EXPECT_EQ(static_cast<facedetect::FDHandle*>(engine_)->previous->state[0], 2);
}

TEST_F(DriverTest, SizeChangeForcesFullSearchAndNullIntervalKeepsMode) {
  Create(2);
  Faces f;
  Scene a(320, 240), b(318, 240);
  a.Plant(100, 60, 60);
  b.Plant(100, 60, 60);
  ASSERT_EQ(Detect(a, f), 0u);
  ASSERT_EQ(Detect(a, f), 0u);
  EXPECT_EQ(State()->trackingCall, 1);
  ASSERT_EQ(Detect(b, f), 0u);
  EXPECT_EQ(State()->trackingCall, 0);
  EXPECT_EQ(State()->frameCounter, 1);
  // A null interval leaves the mode as the last call left it.
  b.Refresh();
  ASSERT_EQ(QFD_StillImageFaceDetection(pool_, engine_, &b.img, &f.res, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(State()->trackingCall, 0);
  EXPECT_EQ(State()->frameCounter, 2);
  EXPECT_EQ(f.res.i32FaceCount, 1);
}

TEST_F(DriverTest, CallbackGetsFacesInCallerPixels) {
  Create(2);
  Scene sc(640, 480);
  sc.Plant(200, 120, 128);
  sc.Refresh();
  struct Seen {
    int calls = 0;
    MRECT last{};
  } seen;
  auto cb = [](QFD_FACERES* faces, void* user) -> int32_t {
    Seen* s = static_cast<Seen*>(user);
    ++s->calls;
    if (faces->i32FaceCount > 0) s->last = faces->prtFaces[0];
    return 0;
  };
  Faces f;
  int32_t r = 8;
  ASSERT_EQ(QFD_StillImageFaceDetection(pool_, engine_, &sc.img, &f.res, cb, &seen, 0, &r), 0u);
  EXPECT_GT(seen.calls, 0);
  EXPECT_NEAR((seen.last.left + seen.last.right) / 2, 264, 30);
}

}  // namespace

namespace {

TEST(SameFace, CentreDistanceAndWidthRatio) {
  using facedetect::FDDetection;
  // Centres 6 apart (x), widths 24 and 30: same face; 20 and 30: not.
  FDDetection a{0, 0, 100, 100, 24, 24, 1}, b{0, 0, 103, 100, 30, 30, 1};
  EXPECT_EQ(facedetect::FDIsSameFace(&a, &b), 1);
  FDDetection c{0, 0, 100, 100, 20, 20, 1}, d{0, 0, 101, 96, 30, 30, 1};
  EXPECT_EQ(facedetect::FDIsSameFace(&c, &d), 0);
  FDDetection e{0, 0, 100, 100, 30, 30, 1}, g{0, 0, 108, 100, 30, 30, 1};  // 8 > 30 >> 2
  EXPECT_EQ(facedetect::FDIsSameFace(&e, &g), 0);
}

TEST_F(DriverTest, LockUnderPriorityEightKeepsTheFirstClass) {
  Create(8);
  Faces f;
  Scene up(320, 240);
  up.Plant(100, 60, 60);
  ASSERT_EQ(Detect(up, f, 1), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  EXPECT_EQ(State()->lockPriority, 3);
  // Later full searches scan class 1 only: a turned pattern is not found.
  Scene turned(320, 240);
  turned.Plant(100, 60, 60, 2);
  ASSERT_EQ(Detect(turned, f, 1), 0u);
  EXPECT_EQ(f.res.i32FaceCount, 0);
  ASSERT_EQ(Detect(up, f, 1), 0u);
  EXPECT_EQ(f.res.i32FaceCount, 1);
}

TEST_F(DriverTest, SmallImageSearchedOnFramedLevels) {
  Create(2);
  Scene sc(48, 48);
  sc.Plant(2, 2, 44);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  EXPECT_EQ(f.orient[0], 1);
  EXPECT_GE(f.rects[0].left, 0);
  EXPECT_LE(f.rects[0].right, 47);
}

}  // namespace

#include <set>
#include <utility>

#include "fd_search.h"
#include "qf_integral.h"
#include "qf_sparse_eval.h"

namespace {

// A search record over fresh sequences of a call's storage, for driving
// single steps of the search on an engine.
class SearchStepTest : public DriverTest {
 protected:
  void MakeSearch() {
    storage_ = facedetect::fpqf_qfCreateMemStorage(0, pool_);
    ASSERT_NE(storage_, nullptr);
    q_.pool = pool_;
    q_.engine = static_cast<facedetect::FDHandle*>(engine_);
    q_.state = State();
    q_.list = q_.engine->current;
    q_.list->count = 0;
    ASSERT_TRUE(facedetect::FDCreateSearchSequences(&q_, storage_));
  }
  void TearDown() override {
    if (storage_) facedetect::fpqf_qfReleaseMemStorage(&storage_, pool_);
    DriverTest::TearDown();
  }
  facedetect::qfMemStorage* storage_ = nullptr;
  facedetect::FDSearch q_{};
};

// The refinement of a passing window tests one neighbour: the next column,
// or the next column one row down when the next column is the following
// candidate (which the scan tests and refines on its own).
class RefineNeighbourTest : public SearchStepTest {
 protected:
  static constexpr int kW = 100, kH = 60, kX0 = 40, kY0 = 20;

  // A level at scale 1 holding the upright pattern at (kX0, kY0), bound to
  // the sparse cascades, and a search record over fresh sequences.
  void SetUp() override {
    SearchStepTest::SetUp();
    Create(2);
    s_ = State();
    MakeSearch();
    s_->scale = 1.0;
    s_->s1024 = 1024;
    s_->framed = 0;
    s_->toggle = 0;
    s_->curClass = 1;
    s_->levelW = kW;
    s_->levelH = kH;
    facedetect::qfImage* level = s_->planes[0];
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool in = x >= kX0 && x < kX0 + 20 && y >= kY0 && y < kY0 + 20;
        level->imageData[y * level->widthStep + x] =
            static_cast<uint8_t>(in ? detector_test::PatternValue(x - kX0, y - kY0) : 90);
      }
    iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(
        level->imageData, static_cast<uint32_t>(level->widthStep), reinterpret_cast<uint16_t*>(s_->sum16->imageData),
        s_->sum16->widthStep, reinterpret_cast<uint32_t*>(s_->sq32->imageData), s_->sq32->widthStep,
        facedetect::qfSize{kW, kH});
    for (int l = 1; l <= 3; ++l)
      facedetect::fpqf_ComputeimgpyramidbasedonIntegral(s_->planes[l], s_->sum16, kW, kH, l, 0, 0);
    facedetect::FDBindSparseLevel(s_);
  }
  static uint32_t Pos(int x, int y) { return static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 10; }
  facedetect::qfSparseWindow Window(int x, int y) {
    facedetect::qfSparseWindow w{Pos(x, y), 0};
    facedetect::fpqf_ComputeSparseInvVar_32shift(s_->sparse[0], s_->sparse[0]->scaleCount - 1, &w, 1);
    return w;
  }
  bool Passes(int x, int y) {
    facedetect::qfSparseWindow w = Window(x, y);
    int32_t score = 0;
    return facedetect::runSparseClassifier_32shift(s_->sparse[0], &w, 1, &score, 0) > 0;
  }
  // The raw windows (x, y) with their multiplicity after a tracked scan of
  // `cand` with the frontal cascade.
  std::multiset<std::pair<int, int>> Scan(std::vector<facedetect::qfSparseWindow> cand) {
    facedetect::fpqf_qfClearSeq(q_.raw[0]);
    facedetect::FDScanSparseCascadeTracked(&q_, s_->sparse[0], cand.data(), 1, static_cast<int32_t>(cand.size()),
                                           q_.raw[0], 0);
    std::multiset<std::pair<int, int>> out;
    for (int32_t i = 0; i < q_.raw[0]->total; ++i) {
      const facedetect::FDDetection* d = facedetect::FDAt(q_.raw[0], i);
      EXPECT_EQ(d->width, 20);
      EXPECT_EQ(d->pose, 16);
      out.insert({d->x, d->y});
    }
    return out;
  }
  facedetect::FDState* s_ = nullptr;
};

TEST_F(RefineNeighbourTest, TestsTheRowBelowWhenTheNextColumnIsTheNextCandidate) {
  // Pick a passing window whose right, right-hand-and-down and second-right
  // neighbours pass too, so that every neighbour test shows in the output.
  int px = -1, py = -1;
  for (int y = kY0 - 3; y <= kY0 + 3 && px < 0; ++y)
    for (int x = kX0 - 3; x <= kX0 + 3 && px < 0; ++x)
      if (Passes(x, y) && Passes(x + 1, y) && Passes(x + 1, y + 1) && Passes(x + 2, y)) px = x, py = y;
  ASSERT_GE(px, 0) << "the pattern cascade accepts no 2 x 2 block of positions";
  ASSERT_FALSE(Passes(kX0 + 30, kY0));  // background is rejected

  // A lone candidate: its right-hand neighbour is tested.
  using P = std::pair<int, int>;
  EXPECT_EQ(Scan({Window(px, py)}), (std::multiset<P>{{px, py}, {px + 1, py}}));
  // The right-hand neighbour is the next candidate: the row below is tested
  // instead, and the next candidate is not pushed twice.
  EXPECT_EQ(Scan({Window(px, py), Window(px + 1, py)}),
            (std::multiset<P>{{px, py}, {px + 1, py + 1}, {px + 1, py}, {px + 2, py}}));
  // A candidate two columns on is not the neighbour: the right-hand one is tested.
  const auto gap = Scan({Window(px, py), Window(px + 2, py)});
  EXPECT_EQ(gap.count({px + 1, py}), 1u);
  EXPECT_EQ(gap.count({px + 1, py + 1}), 0u);
  EXPECT_EQ(gap.count({px + 2, py}), 1u);
}

TEST_F(RefineNeighbourTest, NeighbourBeyondTheLevelIsNotTested) {
  // A level that ends with the last row a window at kY0 fits and one column
  // after kX0 + 1: neither the row below kX0 nor the column after kX0 + 1
  // holds a whole window, so no neighbour is tested.
  s_->levelW = kX0 + 21;
  s_->levelH = kY0 + 20;
  ASSERT_TRUE(Passes(kX0, kY0));
  ASSERT_TRUE(Passes(kX0 + 1, kY0));
  using P = std::pair<int, int>;
  EXPECT_EQ(Scan({Window(kX0, kY0), Window(kX0 + 1, kY0)}), (std::multiset<P>{{kX0, kY0}, {kX0 + 1, kY0}}));
}

}  // namespace

namespace {

// A face that the LUT verification drops uses up none of the raw windows
// inside it: the best of them takes its place through the fill-up when its
// score is at least 101.
class DroppedFaceTest : public SearchStepTest, public ::testing::WithParamInterface<int> {};

TEST_P(DroppedFaceTest, BestWindowInsideTakesItsPlaceOnlyThroughFillUp) {
  const int score = GetParam();
  // Class 1 alone, with a frontal LUT cascade that confirms nothing.
  detector_test::InstallTables(false);
  detector_test::Tables().t[facedetect::kTableLutFrontal] =
      detector_test::WriteHaarTable(detector_test::RejectingHaar());
  ASSERT_EQ(QFD_InitialFaceEngine(pool_, &engine_, 3, 16, 10), 0u);
  Scene sc(320, 240);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);  // sets up the call's sizes
  MakeSearch();
  facedetect::FDState* s = State();
  s->curClass = 1;
  s->lockState = 0;
  // Two frontal windows that group into a face of 2 neighbours (which the
  // verification must confirm), and inside it a smaller window that does
  // not group with them.
  const facedetect::FDDetection a{300, 16, 100, 60, 40, 40, 1}, b{300, 16, 102, 60, 40, 40, 1},
      c{score, 16, 110, 70, 20, 20, 1};
  for (const auto& d : {a, b, c}) ASSERT_NE(facedetect::fpqf_qfSeqPush(q_.raw[0], &d, pool_), nullptr);
  ASSERT_EQ(facedetect::FDFinishSearch(&q_), 0u);
  // The pair's face is dropped in every case (with a score of 100 the list
  // ends empty); the window inside stays free for the fill-up.
  facedetect::FDFaceList* list = q_.list;
  if (score < 101) {
    EXPECT_EQ(list->count, 0);
    return;
  }
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(list->rects[0].left, 110);
  EXPECT_EQ(list->rects[0].top, 70);
  EXPECT_EQ(list->rects[0].right, 129);
  EXPECT_EQ(list->rects[0].bottom, 89);
  EXPECT_EQ(list->score[0], score);
  EXPECT_EQ(list->state[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Scores, DroppedFaceTest, ::testing::Values(100, 101, 250));

}  // namespace
