// Engine creation and release, argument handling of the detection call,
// the orientation-code mapping and the output rectangles.
#include <gtest/gtest.h>

#include <cstring>

#include "detector_fixture.h"

namespace {

using namespace detector_test;
using facedetect::FDState;

using InterfaceTest = EngineTest;

TEST_F(InterfaceTest, VersionRecord) {
  const QFD_VERSION* v = Kelvora_Face_Detection_GetVersion();
  ASSERT_NE(v, nullptr);
  // The major number 3 and the build number 12523 occur again inside the version string below, so
  // a version change has to alter the fields and the string together.
  EXPECT_EQ(v->i32Major, 3);
  EXPECT_EQ(v->i32Build, 12523);
  EXPECT_STREQ(v->pcVersion, "Kelvora_FaceDetection_3.0.12523.184");
  EXPECT_STREQ(v->pcDate, "11/17/2015");
}

TEST_F(InterfaceTest, WithoutTrainedTablesCreationReportsATableAndGivesAllBack) {
  // Each table comes back as null with size 0. The "gives all back" half of the test is checked in
  // the fixture's TearDown, which compares the pool's free size with the one taken in SetUp.
  facedetect::FDSetModelTableSource([](facedetect::FDModelTableId) { return facedetect::FDModelTable{nullptr, 0}; });
  // Starts as a non-null value, so the null check below proves that a failed creation overwrites
  // the caller's handle.
  QFD_ENGINE e = reinterpret_cast<QFD_ENGINE>(1);
  EXPECT_EQ(QFD_InitialFaceEngine(pool_, &e, 8, 16, 10), 1u);
  EXPECT_EQ(e, nullptr);
}

TEST_F(InterfaceTest, AMissingLaterTableAlsoGivesAllBack) {
  InstallTables(false);
  // Just this one table is emptied and the rest stay installed. What creation took from the pool
  // before failing must be returned, or TearDown reports an unbalanced pool.
  Tables().t[facedetect::kTableSparseRollNeg].clear();
  QFD_ENGINE e = nullptr;
  EXPECT_EQ(QFD_InitialFaceEngine(pool_, &e, 8, 16, 10), 1u);
  EXPECT_EQ(e, nullptr);
}

TEST_F(InterfaceTest, BadArguments) {
  InstallTables(false);
  QFD_ENGINE e = nullptr;
  EXPECT_EQ(QFD_InitialFaceEngine(pool_, &e, 8, 16, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(QFD_InitialFaceEngine(pool_, nullptr, 8, 16, 10), MERR_INVALID_PARAM);
  ASSERT_EQ(QFD_InitialFaceEngine(pool_, &e, 8, 16, 10), 0u);
  Scene sc(64, 64);
  Faces f;
  int32_t r = 8;
  EXPECT_EQ(QFD_StillImageFaceDetection(pool_, nullptr, &sc.img, &f.res, nullptr, nullptr, 0, &r), MERR_INVALID_PARAM);
  EXPECT_EQ(QFD_StillImageFaceDetection(pool_, e, nullptr, &f.res, nullptr, nullptr, 0, &r), MERR_INVALID_PARAM);
  EXPECT_EQ(QFD_StillImageFaceDetection(pool_, e, &sc.img, nullptr, nullptr, nullptr, 0, &r), MERR_INVALID_PARAM);
  EXPECT_EQ(QFD_UninitialFaceEngine(pool_, nullptr), 0u);
  // This engine is a local, and TearDown releases only engine_, so it has to be released here to
  // keep the pool balanced.
  EXPECT_EQ(QFD_UninitialFaceEngine(pool_, e), 0u);
}

TEST_F(InterfaceTest, PrioritiesAndScaleAtCreation) {
  InstallTables(false);
  struct Case {
    int in, kept;
  };
  // Priorities 1 and 10 are stored as 2, while 2, 5 and 9 are kept as given.
  for (const Case c : {Case{1, 2}, Case{10, 2}, Case{2, 2}, Case{5, 5}, Case{9, 9}}) {
    QFD_ENGINE e = nullptr;
    ASSERT_EQ(QFD_InitialFaceEngine(pool_, &e, c.in, 1, 3), 0u);
    const FDState* s = static_cast<facedetect::FDHandle*>(e)->state;
    EXPECT_EQ(s->priority, c.kept) << c.in;
    EXPECT_EQ(s->D, 40);  // a scale below 2 counts as 2
    // No class is locked before the first detection.
    EXPECT_EQ(s->lockPriority, -1);
    EXPECT_EQ(s->refresh, 5);
    EXPECT_EQ(QFD_UninitialFaceEngine(pool_, e), 0u);
  }
}

TEST_F(InterfaceTest, OutPriorityStoresOnlyKnownValues) {
  Create(2);
  QFD_ENGINE e = engine_;
  FDState* s = static_cast<facedetect::FDHandle*>(e)->state;
  // 5 follows 2 on purpose: if an unknown value were merely ignored, the stored 2 would remain.
  // The setter still returns 0 for such values but stores 0.
  for (const int p : {1, 2, 5, -1, 0}) {
    EXPECT_EQ(QFD_SetFaceOutPriority(e, p), 0u);
    EXPECT_EQ(s->outPriority, (p == 1 || p == 2) ? p : 0);
  }
}

TEST_F(InterfaceTest, DescriptorIsMadeEvenAndExtremeAspectGivesNoFaces) {
  Create(2);
  QFD_ENGINE e = engine_;
  Faces f;
  int32_t r = 8;
  Scene odd(101, 75);
  odd.Refresh();
  // Set by hand after Refresh, so that the odd size surely reaches the call. The call then rounds
  // the caller's own descriptor down in place, 101 to 100 and 75 to 74.
  odd.img.i32Width = 101;
  odd.img.i32Height = 75;
  EXPECT_EQ(QFD_StillImageFaceDetection(pool_, e, &odd.img, &f.res, nullptr, nullptr, 0, &r), 0u);
  EXPECT_EQ(odd.img.i32Width, 100);
  EXPECT_EQ(odd.img.i32Height, 74);
  Scene wide(800, 100);
  // A stale count, which shows that the call writes 0 itself when it turns the 8:1 image away with
  // a success code.
  f.res.i32FaceCount = 5;
  EXPECT_EQ(QFD_StillImageFaceDetection(pool_, e, &wide.img, &f.res, nullptr, nullptr, 0, &r), 0u);
  EXPECT_EQ(f.res.i32FaceCount, 0);
}

TEST_F(InterfaceTest, UnsupportedFormatIsReported) {
  Create(2);
  QFD_ENGINE e = engine_;
  Faces f;
  int32_t r = 8;
  Scene sc(320, 240);
  sc.Plant(100, 60, 60);
  for (const uint32_t fmt : {QSVL_FORMAT_GRAY, QSVL_FORMAT_I444, QSVL_FORMAT_RGB32_0x301}) {
    sc.Refresh();
    sc.img.u32PixelArrayFormat = fmt;
    EXPECT_EQ(QFD_StillImageFaceDetection(pool_, e, &sc.img, &f.res, nullptr, nullptr, 0, &r), MERR_UNSUPPORTED);
    EXPECT_EQ(f.res.i32FaceCount, 0);
  }
}

TEST_F(InterfaceTest, RefreshScheduleRunsFullSearchEveryEighthCall) {
  Create(2);
  const FDState* s = State();
  Scene sc(320, 240);
  sc.Plant(100, 60, 60);
  Faces f;
  // Calls 0, 8 and 16 are the full searches, so 17 calls cover two whole intervals and the start
  // of a third.
  for (int call = 0; call < 17; ++call) {
    ASSERT_EQ(Detect(sc, f, 8), 0u);
    EXPECT_EQ(s->trackingCall, (call % 8) != 0 ? 1 : 0) << call;
  }
  // R = 1 makes every call a full search.
  for (int call = 0; call < 3; ++call) {
    // Under the interval of 8 the next call would have tracked (17 % 8 is 1), so this also shows
    // that a new interval takes effect at once.
    ASSERT_EQ(Detect(sc, f, 1), 0u);
    EXPECT_EQ(s->trackingCall, 0);
  }
}

TEST(OrientCodes, PoseTable) {
  struct Case {
    int pose, code;
  };
  // Poses 15, 31, 47 and 63, that is 16 * class - 1, give the codes 1 to 4. Several poses can
  // share a code, as 19 and 24 do, and 0, 16 and 73 have none and give 0.
  for (const Case c : {Case{15, 1}, Case{31, 2}, Case{47, 3}, Case{63, 4}, Case{19, 5}, Case{24, 5}, Case{36, 6},
                       Case{40, 7}, Case{71, 8}, Case{72, 9}, Case{55, 10}, Case{56, 11}, Case{20, 12},
                       Case{17, 13}, Case{66, 13}, Case{16, 0}, Case{0, 0}, Case{73, 0}})
    EXPECT_EQ(facedetect::FDOrientCodeOfPose(c.pose), c.code) << c.pose;
}

// The output mapping on a hand-made list.
struct MappingFixture {
  FDState state{};
  MRECT rects[4]{};
  int32_t st[4]{}, ver[4]{}, pose[4]{}, score[4]{}, nb[4]{};
  // The list and state.out point into this object's own arrays, so a copy of the fixture would
  // still refer to the original's. There is room for four faces.
  facedetect::FDFaceList list{0, 4, rects, st, ver, pose, score, nb};
  MRECT orects[4]{};
  int32_t oo[4]{}, os[4]{}, on[4]{};
  MappingFixture() {
    state.detW = 320;
    state.detH = 240;
    state.maxFaceNum = 10;
    state.out = QFD_FACERES{orects, 0, oo, os, on};
  }
  // Right and bottom are inclusive: 100 to 139 is 40 pixels wide.
  void Add(MRECT r, int p, int sc, int n) {
    const int i = list.count++;
    rects[i] = r;
    pose[i] = p;
    score[i] = sc;
    nb[i] = n;
    st[i] = 1;
  }
};

TEST(OutputMapping, FrontalMadeSquareRollKeptBorderClampedAfterSquaring) {
  MappingFixture m;
  m.Add({100, 50, 139, 99}, 15, 300, 4);   // 40 x 50 upright frontal
  m.Add({10, 10, 49, 69}, 19, 300, 4);     // roll: kept
  // Inside the image as given, but squaring to side 30 puts the right edge at 290 + 30 = 320, one
  // past the last column. Clamping before squaring would miss that.
  m.Add({290, 200, 319, 239}, 31, 7, 2);   // at the corner, 30 x 40
  m.Add({300, 100, 330, 159}, 17, 5, 3);   // half profile beyond the right edge
  facedetect::fpqf_qfFDExpSmooth(&m.state, &m.list, &m.state.out);
  ASSERT_EQ(m.state.out.i32FaceCount, 4);
  const MRECT& a = m.orects[0];
  // The square takes the shorter side, 40, and its right edge is left + side. The face becomes
  // {100, 55, 140, 95}, which is why the centre is 120 and not 119.
  EXPECT_EQ(a.right - a.left, 40);
  EXPECT_EQ(a.bottom - a.top, 40);
  EXPECT_EQ((a.left + a.right) / 2, 120);
  EXPECT_EQ((a.top + a.bottom) / 2, 75);
  EXPECT_EQ(m.oo[0], 1);
  EXPECT_EQ(m.os[0], 300);
  EXPECT_EQ(m.on[0], 4);
  EXPECT_EQ(m.orects[1].left, 10);
  EXPECT_EQ(m.orects[1].bottom, 69);
  EXPECT_EQ(m.oo[1], 5);
  EXPECT_EQ(m.os[1], 0);
  EXPECT_EQ(m.on[1], 0);
  for (int i = 2; i < 4; ++i) {
    EXPECT_GE(m.orects[i].left, 0);
    EXPECT_GE(m.orects[i].top, 0);
    EXPECT_LE(m.orects[i].right, 319) << i;
    EXPECT_LE(m.orects[i].bottom, 239) << i;
  }
  EXPECT_EQ(m.oo[3], 13);
  EXPECT_EQ(m.os[3], 0);
  // Carried faces become state 2.
  EXPECT_EQ(m.st[0], 2);
}

TEST(OutputMapping, ScalingToTheCallersImage) {
  // Each edge is multiplied on its own, so the right edge is 149 * 2 = 298 and not 299.
  const MRECT r = facedetect::FDScaleToCaller({100, 50, 149, 99}, 2.0f);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 298);
  EXPECT_EQ(r.bottom, 198);
  // 40 x 50 becomes 40 x 40: the surplus 10 rows are split evenly, which moves the top down by 5.
  const MRECT s = facedetect::ResizeRectangle({0, 0, 39, 49}, 1.0f);
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.top, 5);
  EXPECT_EQ(s.right, 40);
  EXPECT_EQ(s.bottom, 45);
}

// The heap form (null pool) balances too; LeakSanitizer checks it in the
// sanitizer lane.
TEST(HeapEngine, CreateDetectRelease) {
  InstallTables(false);
  QFD_ENGINE e = nullptr;
  ASSERT_EQ(QFD_InitialFaceEngine(nullptr, &e, 8, 16, 10), 0u);
  Scene sc(320, 240);
  sc.Plant(100, 60, 60);
  Faces f;
  int32_t r = 8;
  // With an interval of 8 the first call searches fully and the next two track, so the count
  // checked below comes from a tracking call.
  for (int i = 0; i < 3; ++i) {
    sc.Refresh();
    ASSERT_EQ(QFD_StillImageFaceDetection(nullptr, e, &sc.img, &f.res, nullptr, nullptr, 0, &r), 0u);
  }
  EXPECT_EQ(f.res.i32FaceCount, 1);
  EXPECT_EQ(QFD_UninitialFaceEngine(nullptr, e), 0u);
  // There is no fixture here to undo InstallTables, so the test removes the tables itself, after
  // the engine is released as in the fixture's TearDown.
  RemoveTables();
}

}  // namespace
