// Blink detector: engine creation and its errors, the argument checks,
// each branch of the eye decision with hand-made open-eye and closed-eye
// cascades on drawn images, the face rectangle under the four upright
// orientation codes, faces at the border and far from square,
// cancellation and the engine's pool use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "detector_fixtures.h"
#include "platform/mmem.h"
#include "pool_fixture.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

using sbtest::Count;
using sbtest::Counter;
using sbtest::Fires;
using sbtest::MakeStage;
using sbtest::MakeTable;
using namespace qsmbd;

struct EyeSetup {
  Fires open = Fires::kAll;        // first stage of the open-eye cascade
  Fires closedLate = Fires::kNone;  // third stage of the closed-eye cascade
  Fires prefilter = Fires::kAll;    // first stage of the closed-eye cascade
  int kind = 0;
  int openStages = 6;
  int openFailAt = 0;    // a stage (1-based) that rejects everything, 0: none
  int closedStages = 8;
  int closedFailAt = 0;
};

void Install(sbtest::InstalledTables& t, const EyeSetup& s) {
  std::vector<smileblink_tools::CascadeStage> open, closed;
  for (int i = 1; i <= s.openStages; ++i)
    open.push_back(MakeStage(19, 12, i == 1 ? s.open : (i == s.openFailAt ? Fires::kNone : Fires::kAll), s.kind));
  for (int i = 1; i <= s.closedStages; ++i) {
    Fires f = i == 1 ? s.prefilter : (i == 3 ? s.closedLate : Fires::kAll);
    if (i == s.closedFailAt) f = Fires::kNone;
    closed.push_back(MakeStage(24, 17, f, s.kind));
  }
  t.Set(kTableEyeOpen, MakeTable(19, 12, open));
  t.Set(kTableEyeClose, MakeTable(24, 17, closed));
}

struct Engine {
  explicit Engine(MMEM_POOL pool = nullptr) { status = QSBD_InitBlinkEngine_ForTarmin(pool, &handle); }
  ~Engine() {
    if (handle) QSBD_UninitBlinkEngine_ForTarmin(handle);
  }
  void* handle = nullptr;
  MERR_CODE status;
};

using sbtest::Call;
using sbtest::Ramp;

Call Detect(void* engine, sbtest::GreyImage& img, MRECT face, uint32_t code,
            QSMBD_CancelCallback cb = nullptr, void* arg = nullptr) {
  return sbtest::DetectOne(QSBD_BlinkDetect_ForTarmin, engine, img, face, code, cb, arg);
}

TEST(BlinkEngine, CreationErrors) {
  sbtest::InstalledTables tables;
  {
    Engine none;  // a source without tables
    EXPECT_EQ(none.status, MERR_NO_MEMORY);
    EXPECT_EQ(none.handle, nullptr);
  }
  Install(tables, {});
  EXPECT_EQ(QSBD_InitBlinkEngine_ForTarmin(nullptr, nullptr), MERR_INVALID_PARAM);
  void* held = reinterpret_cast<void*>(16);
  EXPECT_EQ(QSBD_InitBlinkEngine_ForTarmin(nullptr, &held), MERR_ALREADY_INIT);
  EXPECT_EQ(QSBD_UninitBlinkEngine_ForTarmin(nullptr), MERR_INVALID_PARAM);
  {
    Engine ok;
    EXPECT_EQ(ok.status, MERR_NONE);
  }
  // The closed-eye cascade's first two stages are the pre-filter.
  tables.Set(kTableEyeClose, MakeTable(24, 17, {MakeStage(24, 17, Fires::kAll)}));
  EXPECT_EQ(Engine().status, MERR_NO_MEMORY);
  Install(tables, {});
  tables.Set(kTableEyeOpen, MakeTable(20, 14, {MakeStage(20, 14, Fires::kAll)}));
  EXPECT_EQ(Engine().status, MERR_NO_MEMORY);
}

TEST(BlinkEngine, ProbeNeedsOneBlockOf306176Bytes) {
  sbtest::InstalledTables tables;
  Install(tables, {});
  TestPool pool(409600);
  void* hog = MMemAlloc(pool.get(), static_cast<uint64_t>(pool.largest() - 306176 + 8));
  ASSERT_NE(hog, nullptr);
  Engine small(pool.get());
  EXPECT_EQ(small.status, MERR_NO_MEMORY);
  MMemFree(pool.get(), hog);
  Engine fits(pool.get());
  EXPECT_EQ(fits.status, MERR_NONE);
}

TEST(BlinkDetect, ArgumentChecksLeaveTheResultUntouched) {
  sbtest::InstalledTables tables;
  Install(tables, {});
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::CheckDetectionArguments(QSBD_BlinkDetect_ForTarmin, e.handle);
}

// The ramp darkens the left of every unmirrored eye patch (eye 1) and the
// right of every mirrored one (eye 2), so a stage that fires on one sign
// separates the two eyes.
TEST(BlinkDetect, EyeDecisionBranches) {
  enum Rect { kNoRect, kFromEye1, kFromEye2, kBoth };
  struct Case {
    const char* what;
    EyeSetup setup;
    int32_t value;
    Rect rect;
  };
  const Case cases[] = {
      {"eye 1 open", {Fires::kAll, Fires::kNone}, 1, kFromEye1},
      {"eye 1 closed, eye 2 not open", {Fires::kNone, Fires::kAll}, 0, kFromEye1},
      {"eye 1 closed, eye 2 open", {Fires::kPositive, Fires::kNegative}, 1, kBoth},
      {"eye 1 undetermined, eye 2 closed", {Fires::kNone, Fires::kPositive}, 0, kFromEye2},
      {"eye 1 undetermined, eye 2 open", {Fires::kPositive, Fires::kNone}, 1, kFromEye2},
      {"nothing", {Fires::kNone, Fires::kNone}, -1, kNoRect},
      {"pre-filter rejects all", {Fires::kAll, Fires::kAll, Fires::kNone}, -1, kNoRect},
  };
  const MRECT face{50, 50, 149, 149};
  for (const Case& c : cases) {
    sbtest::InstalledTables tables;
    Install(tables, c.setup);
    Engine e;
    ASSERT_EQ(e.status, MERR_NONE);
    sbtest::GreyImage img = Ramp();
    const Call call = Detect(e.handle, img, face, 1);
    ASSERT_EQ(call.status, MERR_NONE) << c.what;
    EXPECT_EQ(call.result.pi32Values[0], c.value) << c.what;
    EXPECT_EQ(call.result.i32FoundCount, c.rect == kNoRect ? 0 : 1) << c.what;
    const MRECT r = call.result.prtResults[0];
    switch (c.rect) {
      case kNoRect:
        EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0) << c.what;
        break;
      case kFromEye1:  // eye 1 on the image's left, mirrored about the centre line
        EXPECT_EQ(r.right, face.left + face.right - r.left) << c.what;
        EXPECT_LT(r.left, 100) << c.what;
        break;
      case kFromEye2:
        EXPECT_EQ(r.left, face.left + face.right - r.right) << c.what;
        EXPECT_GT(r.right, 100) << c.what;
        break;
      case kBoth:
        EXPECT_LT(r.left, 100) << c.what;
        EXPECT_GT(r.right, 100) << c.what;
        break;
    }
    if (c.rect != kNoRect) {
      EXPECT_LT(r.top, r.bottom) << c.what;
      EXPECT_GE(r.top, face.top - 10) << c.what;
      EXPECT_LE(r.bottom, 100) << c.what;  // the eyes lie in the upper half
    }
  }
}

TEST(BlinkDetect, FirstEyeOpenSkipsTheSecond) {
  sbtest::InstalledTables tables;
  Install(tables, {Fires::kAll, Fires::kNone});
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::GreyImage img = Ramp();
  // Polls: eye 1's crop, its first resize and integral, the face's. Three
  // open windows in the first row already group.
  Counter calls;
  const Call call = Detect(e.handle, img, {50, 50, 149, 149}, 1, Count, &calls);
  ASSERT_EQ(call.status, MERR_NONE);
  EXPECT_EQ(call.result.pi32Values[0], 1);
  EXPECT_EQ(calls.calls, 4);
}

// Two dark eyes drawn symmetric about the face's centre line, the scene
// turned for codes 2, 3 and 4: each face rectangle is the upright one
// turned the same way.
TEST(BlinkDetect, FaceRectangleFollowsTheOrientation) {
  sbtest::InstalledTables tables;
  EyeSetup s;
  s.open = Fires::kPositive;  // top of the window brighter than its bottom
  s.kind = 1;
  Install(tables, s);
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  constexpr int N = 200;
  sbtest::GreyImage upright(N, N, 180);
  upright.Fill(65, 78, 80, 85, 30);
  upright.Fill(119, 78, 134, 85, 30);
  const MRECT got =
      sbtest::ExpectTurnsFollow(QSBD_BlinkDetect_ForTarmin, e.handle, upright, {50, 50, 149, 149}, 1);
  EXPECT_LT(got.left, 80);  // spans the drawn eyes
  EXPECT_GT(got.right, 119);
  EXPECT_LT(got.top, 85);
  EXPECT_GT(got.bottom, 78);
}

TEST(BlinkDetect, BorderWideAndTurnedFaces) {
  sbtest::InstalledTables tables;
  Install(tables, {Fires::kAll, Fires::kNone});
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  {
    // Centre one pixel from the border: the square box is empty.
    sbtest::GreyImage img = Ramp();
    for (uint32_t code : {1u, 2u, 3u, 4u}) {
      const Call call = Detect(e.handle, img, {0, 0, 2, 2}, code);
      ASSERT_EQ(call.status, MERR_NONE);
      EXPECT_EQ(call.result.pi32Values[0], -1) << code;
      EXPECT_EQ(call.result.i32FoundCount, 0) << code;
    }
  }
  {
    // A face far wider than high near the bottom: the eye regions, sized by
    // the long side, are kept inside the box and the image.
    sbtest::GreyImage img = Ramp(200, 120);
    for (uint32_t code : {1u, 4u, 13u, 5u, 12u}) {
      const Call call = Detect(e.handle, img, {20, 90, 179, 110}, code);
      ASSERT_EQ(call.status, MERR_NONE) << code;
      EXPECT_EQ(call.result.pi32Values[0], 1) << code;
      const MRECT r = call.result.prtResults[0];
      if (code >= 5) continue;  // turned boxes reach past the face by design
      EXPECT_GE(r.top, 80) << code;
      EXPECT_LE(r.bottom, 119) << code;
    }
  }
  {
    sbtest::GreyImage img = Ramp();
    for (uint32_t code = 5; code <= 12; ++code) {
      const Call call = Detect(e.handle, img, {50, 50, 149, 149}, code);
      ASSERT_EQ(call.status, MERR_NONE);
      EXPECT_EQ(call.result.pi32Values[0], 1) << code;
      const MRECT r = call.result.prtResults[0];
      EXPECT_LT(r.left, r.right) << code;
      EXPECT_LT(r.top, r.bottom) << code;
      EXPECT_GT(r.right, 40) << code;
      EXPECT_LT(r.left, 160) << code;
    }
  }
}

TEST(BlinkDetect, CancelIsReportedWherever) {
  sbtest::InstalledTables tables;
  Install(tables, {Fires::kNone, Fires::kNone});  // nothing found: long searches
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::GreyImage img = Ramp();
  for (int stopAt : {1, 2, 3, 5, 12}) {
    Counter c;
    c.stopAt = stopAt;
    const Call call = Detect(e.handle, img, {50, 50, 149, 149}, 1, Count, &c);
    EXPECT_EQ(call.status, MERR_USER_CANCEL) << stopAt;
    EXPECT_EQ(c.calls, stopAt);
    EXPECT_EQ(call.result.pi32Values[0], -1) << stopAt;
  }
  Counter all;
  EXPECT_EQ(Detect(e.handle, img, {50, 50, 149, 149}, 1, Count, &all).status, MERR_NONE);
  EXPECT_GT(all.calls, 12);
}

TEST(BlinkEngine, PoolUseStaysInside409600Bytes) {
  // Near misses on both cascades: every scan records windows and every
  // confirmation re-checks them, and nothing groups.
  sbtest::InstalledTables tables;
  EyeSetup s;
  s.closedLate = Fires::kAll;
  s.openStages = 8;
  s.openFailAt = 7;
  s.closedStages = 10;
  s.closedFailAt = 9;
  Install(tables, s);
  std::vector<uint8_t> buffer(409600);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  Engine e(pool);
  ASSERT_EQ(e.status, MERR_NONE);
  QSMBD_RESULT out{};
  const int64_t leastFree = sbtest::LeastFreeDuringDetection(QSBD_BlinkDetect_ForTarmin, e.handle, pool, &out);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out.pi32Values[i], -1);
  EXPECT_GT(leastFree, 0);
  std::printf("blink engine: least free block during detection %lld bytes\n",
              static_cast<long long>(leastFree));
  ASSERT_EQ(QSBD_UninitBlinkEngine_ForTarmin(e.handle), MERR_NONE);
  e.handle = nullptr;
  MMemMgrDestroy(pool);
}

TEST(DetectorVersions, Records) {
  struct Case {
    const QSMBD_VERSION* v;
    int32_t major, minor, build, revision;
    const char* text;
    const char* date;
  } cases[] = {
      {Kelvora_Smile_Detection_GetVersion_ForTarmin(), 2, 4, 12523, 33,
       "Kelvora_SmileDetection_2.4.12523.33", "12/25/2015"},
      {Kelvora_Blink_Detection_GetVersion_ForTarmin(), 2, 0, 0, 23,
       "Kelvora_BlinkDetection_2.0.0.23", "12/24/2015"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.v, nullptr);
    EXPECT_EQ(c.v->i32Major, c.major);
    EXPECT_EQ(c.v->i32Minor, c.minor);
    EXPECT_EQ(c.v->i32Build, c.build);
    EXPECT_EQ(c.v->i32Revision, c.revision);
    EXPECT_STREQ(c.v->szVersion, c.text);
    EXPECT_STREQ(c.v->szDate, c.date);
    EXPECT_LT(std::strlen(c.v->szNotice), sizeof c.v->szNotice);
  }
}

// Engines of two instances ask for the versions on their own threads; the
// getters hand out one record that no call writes (a ThreadSanitizer run
// of this test reports no race).
TEST(DetectorVersions, ParallelCallersReadOneUnchangingRecord) {
  constexpr int kCalls = 2000;
  const QSMBD_VERSION* smile = Kelvora_Smile_Detection_GetVersion_ForTarmin();
  const QSMBD_VERSION* blink = Kelvora_Blink_Detection_GetVersion_ForTarmin();
  bool same[2] = {true, true};
  auto caller = [&](int k) {
    for (int i = 0; i < kCalls; ++i) {
      const QSMBD_VERSION* s = Kelvora_Smile_Detection_GetVersion_ForTarmin();
      const QSMBD_VERSION* b = Kelvora_Blink_Detection_GetVersion_ForTarmin();
      same[k] = same[k] && s == smile && b == blink && s->i32Build == 12523 && b->i32Revision == 23;
    }
  };
  std::thread first(caller, 0);
  std::thread second(caller, 1);
  first.join();
  second.join();
  EXPECT_TRUE(same[0] && same[1]);
}

}  // namespace
