// Smile detector: engine creation and its errors, the argument checks of
// the still-image call, each branch of the smile decision with hand-made
// cascades on drawn images, the mouth mapping under the four upright
// orientation codes, cancellation and the engine's pool use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "detector_fixtures.h"
#include "platform/mmem.h"
#include "pool_fixture.h"
#include "smile_decision.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

using sbtest::Fires;
using sbtest::MakeStage;
using sbtest::MakeTable;
using namespace qsmbd;

constexpr int kW = 20, kH = 14;

std::vector<uint32_t> MouthTable(int stages, Fires first, Fires rest = Fires::kAll, int kind = 0) {
  std::vector<smileblink_tools::CascadeStage> s;
  for (int i = 0; i < stages; ++i) s.push_back(MakeStage(kW, kH, i == 0 ? first : rest, kind));
  return MakeTable(kW, kH, s);
}

struct SmileSetup {
  Fires smile = Fires::kAll;
  Fires kid = Fires::kNone;
  Fires yaw = Fires::kNone;
  int32_t state = 50000000;  // state margin of every positive window
  int kind = 0;
};

void Install(sbtest::InstalledTables& t, const SmileSetup& s) {
  for (const char* name : {kTableSmile26, kTableSmile27, kTableSmile28, kTableSmile30})
    t.Set(name, MouthTable(8, s.smile, Fires::kAll, s.kind));
  t.Set(kTableKidSmile, MouthTable(8, s.kid, Fires::kAll, s.kind));
  t.Set(kTableYawMouth, MouthTable(12, s.yaw, Fires::kAll, s.kind));
  t.Set(kTableSmileState, MakeTable(kW, kH, {MakeStage(kW, kH, Fires::kAll, 0, s.state)}));
}

struct Engine {
  explicit Engine(QSSD_PARAM p = {12, 1, 1}, MMEM_POOL pool = nullptr) {
    status = QSSD_InitSmileEngine_ForTarmin(pool, &handle, &p);
  }
  ~Engine() {
    if (handle) QSSD_UninitSmileEngine_ForTarmin(handle);
  }
  void* handle = nullptr;
  MERR_CODE status;
};

using sbtest::Call;
using sbtest::Ramp;

Call Detect(void* engine, sbtest::GreyImage& img, MRECT face, uint32_t code,
            QSMBD_CancelCallback cb = nullptr, void* arg = nullptr) {
  return sbtest::DetectOne(QSSD_SmileDetect_STATICIMG_ForTarmin, engine, img, face, code, cb, arg);
}

TEST(SmileEngine, CreationErrors) {
  sbtest::InstalledTables tables;
  Install(tables, {});
  void* held = reinterpret_cast<void*>(16);
  QSSD_PARAM good{12, 1, 1};
  EXPECT_EQ(QSSD_InitSmileEngine_ForTarmin(nullptr, nullptr, &good), MERR_INVALID_PARAM);
  EXPECT_EQ(QSSD_InitSmileEngine_ForTarmin(nullptr, &held, nullptr), MERR_ALREADY_INIT);
  struct Case {
    QSSD_PARAM p;
    MERR_CODE want;
  } cases[] = {{{16, 1, 1}, MERR_PARAM_SIZE}, {{12, 5, 0}, MERR_INVALID_PARAM},
               {{12, 1, 2}, MERR_INVALID_PARAM}, {{12, 0, 1}, MERR_NONE},
               {{12, 4, 1}, MERR_NONE}};
  for (const Case& c : cases) {
    QSSD_PARAM p = c.p;
    void* h = nullptr;
    EXPECT_EQ(QSSD_InitSmileEngine_ForTarmin(nullptr, &h, &p), c.want) << p.u32Size << " " << p.u32Level;
    EXPECT_EQ(h != nullptr, c.want == MERR_NONE);
    if (h) {
      EXPECT_EQ(QSSD_UninitSmileEngine_ForTarmin(h), MERR_NONE);
    }
  }
  void* h = nullptr;
  EXPECT_EQ(QSSD_InitSmileEngine_ForTarmin(nullptr, &h, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QSSD_UninitSmileEngine_ForTarmin(nullptr), MERR_INVALID_PARAM);
}

TEST(SmileEngine, TablesThatDoNotLoadFailCreation) {
  // An absent table (the state table erased from the installed ones), a
  // table of the wrong window and a table cut short: creation fails, no
  // engine.
  const std::function<void(sbtest::InstalledTables&)> breaks[] = {
      [](sbtest::InstalledTables& t) { sbtest::Tables().erase(kTableSmileState); },
      [](sbtest::InstalledTables& t) {  // eye-sized window
        t.Set(kTableYawMouth, MakeTable(19, 12, {MakeStage(19, 12, Fires::kAll)}));
      },
      [](sbtest::InstalledTables& t) {  // cut one byte short
        sbtest::Tables()[kTableKidSmile].back() -= 4;
      },
  };
  for (const auto& brk : breaks) {
    sbtest::InstalledTables t;
    Install(t, {});
    brk(t);
    Engine e;
    EXPECT_EQ(e.status, MERR_NO_MEMORY);
    EXPECT_EQ(e.handle, nullptr);
  }
  // Level 4 runs seven stages of its table: a six-stage table cannot serve.
  sbtest::InstalledTables t;
  Install(t, {});
  t.Set(kTableSmile30, MouthTable(6, Fires::kAll));
  EXPECT_EQ(Engine({12, 4, 0}).status, MERR_NO_MEMORY);
  EXPECT_EQ(Engine({12, 3, 0}).status, MERR_NONE);
}

TEST(SmileEngine, ProbeNeedsOneBlockOf408576Bytes) {
  sbtest::InstalledTables tables;
  Install(tables, {});
  TestPool pool(409600);
  void* hog = MMemAlloc(pool.get(), static_cast<uint64_t>(pool.largest() - 408576 + 8));
  ASSERT_NE(hog, nullptr);
  ASSERT_LT(pool.largest(), 408576);
  Engine small({12, 1, 1}, pool.get());
  EXPECT_EQ(small.status, MERR_NO_MEMORY);
  MMemFree(pool.get(), hog);
  Engine fits({12, 1, 1}, pool.get());
  EXPECT_EQ(fits.status, MERR_NONE);
}

TEST(SmileDetect, ArgumentChecksLeaveTheResultUntouched) {
  sbtest::InstalledTables tables;
  Install(tables, {});
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::CheckDetectionArguments(QSSD_SmileDetect_STATICIMG_ForTarmin, e.handle);
}

// Which runner finds the mouth, and the value it decides.
TEST(SmileDetect, DecisionBranches) {
  struct Case {
    const char* what;
    SmileSetup setup;
    QSSD_PARAM param;
    int32_t found;
    int32_t value;
  };
  const Case cases[] = {
      {"smile, strong state margins", {Fires::kAll, Fires::kNone, Fires::kNone, 50000000}, {12, 1, 1}, 1, 30},
      {"smile, weak state margins", {Fires::kAll, Fires::kNone, Fires::kNone, 20000000}, {12, 1, 0}, 1, 80},
      {"smile, state margins just below 30M", {Fires::kAll, Fires::kNone, Fires::kNone, 29999999}, {12, 1, 0}, 1, 80},
      {"no smile anywhere", {Fires::kNone, Fires::kNone, Fires::kNone}, {12, 1, 1}, 0, 0},
      {"children's smile", {Fires::kNone, Fires::kAll, Fires::kNone, 20000000}, {12, 1, 1}, 1, 80},
      {"children's smile switched off", {Fires::kNone, Fires::kAll, Fires::kNone}, {12, 1, 0}, 0, 0},
      {"children's smile never at level 4", {Fires::kNone, Fires::kAll, Fires::kNone}, {12, 4, 1}, 0, 0},
      // The ramp makes every unmirrored window negative, every mirrored one positive.
      {"turned face, wide crop", {Fires::kNone, Fires::kNone, Fires::kNegative}, {12, 1, 1}, 1, 30},
      {"turned face, mirrored crop", {Fires::kNone, Fires::kNone, Fires::kPositive, 20000000}, {12, 1, 1}, 1, 80},
  };
  for (const Case& c : cases) {
    sbtest::InstalledTables tables;
    Install(tables, c.setup);
    Engine e(c.param);
    ASSERT_EQ(e.status, MERR_NONE) << c.what;
    sbtest::GreyImage img = Ramp();
    const MRECT face{50, 50, 149, 149};
    const Call call = Detect(e.handle, img, face, 1);
    ASSERT_EQ(call.status, MERR_NONE) << c.what;
    EXPECT_EQ(call.result.i32FaceCount, 1) << c.what;
    EXPECT_EQ(call.result.i32FoundCount, c.found) << c.what;
    EXPECT_EQ(call.result.pi32Values[0], c.value) << c.what;
    const MRECT r = call.result.prtResults[0];
    if (c.found) {
      EXPECT_LT(r.left, r.right) << c.what;
      EXPECT_GE(r.left, 0);
      EXPECT_LT(r.right, 200);
      EXPECT_GE(r.top, 0);
      EXPECT_LT(r.bottom, 200);
    } else {
      EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0) << c.what;
    }
  }
}

TEST(SmileDecision, StateMarginBoundaries) {
  struct Case {
    int64_t total;
    int32_t count;
    bool allStrong;
    int32_t value;
  } cases[] = {
      {45000000LL * 2, 2, false, 80},            // average exactly 45M, one margin 29,999,999
      {45000001LL * 2, 2, false, 30},            // average just above
      {30000000LL * 5, 5, true, 30},             // every margin at least 30M
      {45000000LL * 3 + 2, 3, false, 80},        // the average truncates to 45M
  };
  for (const Case& c : cases)
    EXPECT_EQ(SmileValueFromStateMargins(c.total, c.count, c.allStrong), c.value) << c.total;
}

// One upright face with a dark mouth bar drawn under its centre, the same
// scene turned for codes 2, 3 and 4: each code's mouth rectangle is the
// upright one turned the same way (within the rounding of the crops).
TEST(SmileDetect, MouthRectangleFollowsTheOrientation) {
  sbtest::InstalledTables tables;
  SmileSetup s;
  s.smile = Fires::kPositive;  // top of the window brighter than its bottom
  s.kind = 1;
  Install(tables, s);
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  constexpr int N = 200;
  sbtest::GreyImage upright(N, N, 170);
  upright.Fill(75, 128, 124, 140, 30);
  const MRECT got = sbtest::ExpectTurnsFollow(QSSD_SmileDetect_STATICIMG_ForTarmin, e.handle,
                                              upright, {50, 50, 149, 149}, 30);
  // The mouth found overlaps the drawn bar.
  EXPECT_LT(got.top, 140);
  EXPECT_GT(got.bottom, 128);
  EXPECT_LT(got.left, 124);
  EXPECT_GT(got.right, 75);
}

TEST(SmileDetect, TurnedCodesAndSkippedFaces) {
  sbtest::InstalledTables tables;
  Install(tables, {});
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::GreyImage img = Ramp();
  for (uint32_t code = 5; code <= 12; ++code) {
    const Call call = Detect(e.handle, img, {50, 50, 149, 149}, code);
    ASSERT_EQ(call.status, MERR_NONE);
    EXPECT_EQ(call.result.i32FoundCount, 1) << code;
    EXPECT_EQ(call.result.pi32Values[0], 30) << code;
    const MRECT r = call.result.prtResults[0];
    EXPECT_LT(r.left, r.right) << code;
    EXPECT_GT(r.right, 40) << code;
    EXPECT_LT(r.left, 160) << code;
  }
  // Code 13 is skipped; a 2 x 2 face at the left edge has no mouth crop.
  for (auto [face, code] : {std::pair<MRECT, uint32_t>{{50, 50, 149, 149}, 13},
                            {{0, 60, 1, 61}, 1}}) {
    const Call call = Detect(e.handle, img, face, code);
    ASSERT_EQ(call.status, MERR_NONE);
    EXPECT_EQ(call.result.i32FoundCount, 0);
    EXPECT_EQ(call.result.pi32Values[0], 0);
  }
}

using sbtest::Count;
using sbtest::Counter;

TEST(SmileDetect, CancelAndEarlyStop) {
  sbtest::InstalledTables tables;
  Install(tables, {});
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::GreyImage img = Ramp();
  Counter first{0, 1};
  const Call cancelled = Detect(e.handle, img, {50, 50, 149, 149}, 1, Count, &first);
  EXPECT_EQ(cancelled.status, MERR_USER_CANCEL);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(cancelled.result.pi32Values[0], 0);
  // Inside the runner (the poll after the first resize).
  Counter second{0, 2};
  EXPECT_EQ(Detect(e.handle, img, {50, 50, 149, 149}, 1, Count, &second).status, MERR_USER_CANCEL);
  // Five positive windows at the first scale end the search there: the
  // polls are the crop's, the first resize's, the face's and the call's.
  Counter none;
  const Call done = Detect(e.handle, img, {50, 50, 149, 149}, 1, Count, &none);
  EXPECT_EQ(done.status, MERR_NONE);
  EXPECT_EQ(done.result.pi32Values[0], 30);
  EXPECT_EQ(none.calls, 4);
}

TEST(SmileEngine, PoolUseStaysInside409600Bytes) {
  // Nothing is ever found, so every pass runs all five scales.
  sbtest::InstalledTables tables;
  Install(tables, {Fires::kNone, Fires::kNone, Fires::kNone});
  std::vector<uint8_t> buffer(409600);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  Engine e({12, 1, 1}, pool);
  ASSERT_EQ(e.status, MERR_NONE);
  QSMBD_RESULT out{};
  const int64_t leastFree = sbtest::LeastFreeDuringDetection(QSSD_SmileDetect_STATICIMG_ForTarmin, e.handle, pool, &out);
  EXPECT_GT(leastFree, 0);
  RecordProperty("least_free_block_bytes", std::to_string(leastFree));
  std::printf("smile engine: least free block during detection %lld bytes\n",
              static_cast<long long>(leastFree));
  ASSERT_EQ(QSSD_UninitSmileEngine_ForTarmin(e.handle), MERR_NONE);
  e.handle = nullptr;
  MMemMgrDestroy(pool);
}

}  // namespace
