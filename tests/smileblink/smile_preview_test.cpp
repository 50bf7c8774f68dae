// Smile preview: the pass schedule of a face over consecutive frames, the
// windows carried from one frame into the next one's grouping, a face that
// loses its result or moves away, the track's room and compaction, the
// argument checks and cancellation; hand-made cascades on a drawn ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "detector_fixtures.h"
#include "face_tracking.h"
#include "smile_engine.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

using sbtest::Call;
using sbtest::Fires;
using sbtest::MakeStage;
using sbtest::MakeTable;
using namespace qsmbd;

constexpr int kW = 20, kH = 14;

void Install(sbtest::InstalledTables& t, Fires smile, Fires kid = Fires::kNone,
             Fires yaw = Fires::kNone) {
  auto table = [](int stages, Fires first) {
    std::vector<smileblink_tools::CascadeStage> s;
    for (int i = 0; i < stages; ++i) s.push_back(MakeStage(kW, kH, i == 0 ? first : Fires::kAll));
    return MakeTable(kW, kH, s);
  };
  for (const char* name : {kTableSmile26, kTableSmile27, kTableSmile28, kTableSmile30})
    t.Set(name, table(8, smile));
  t.Set(kTableKidSmile, table(8, kid));
  t.Set(kTableYawMouth, table(12, yaw));
  t.Set(kTableSmileState, MakeTable(kW, kH, {MakeStage(kW, kH, Fires::kAll, 0, 50000000)}));
}

struct Engine {
  explicit Engine(QSSD_PARAM p = {12, 1, 1}) {
    status = QSSD_InitSmileEngine_ForTarmin(nullptr, &handle, &p);
  }
  ~Engine() {
    if (handle) QSSD_UninitSmileEngine_ForTarmin(handle);
  }
  SmileEngine* get() const { return static_cast<SmileEngine*>(handle); }
  void* handle = nullptr;
  MERR_CODE status;
};

Call Preview(void* engine, sbtest::GreyImage& img, MRECT face, QSMBD_CancelCallback cb = nullptr,
             void* arg = nullptr) {
  return sbtest::DetectOne(QSSD_SmileDetect_ForTarmin, engine, img, face, 1, cb, arg);
}

constexpr MRECT kFace{50, 50, 149, 149};

TEST(SmilePreview, ArgumentChecksLeaveTheResultUntouched) {
  sbtest::InstalledTables tables;
  Install(tables, Fires::kAll);
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::CheckDetectionArguments(QSSD_SmileDetect_ForTarmin, e.handle);
}

// A face that never yields a group: each frame searches the next scales of
// its pass (2-4, then 1, then 0), and after three frames the next pass;
// the children's pass only with its switch on.
TEST(SmilePreview, PassScheduleOfAFaceThatFindsNothing) {
  const std::vector<std::pair<int32_t, int32_t>> withoutKid = {
      {0, 28}, {0, 2}, {0, 1}, {2, 28}, {2, 2}, {2, 1}, {3, 28}, {3, 2}, {3, 1}, {0, 28}};
  std::vector<std::pair<int32_t, int32_t>> withKid = {{0, 28}, {0, 2}, {0, 1}, {1, 28}, {1, 2},
                                                      {1, 1},  {2, 28}, {2, 2}, {2, 1}, {3, 28},
                                                      {3, 2},  {3, 1},  {0, 28}};
  for (uint32_t kid : {0u, 1u}) {
    sbtest::InstalledTables tables;
    Install(tables, Fires::kNone);
    Engine e({12, 1, kid});
    ASSERT_EQ(e.status, MERR_NONE);
    sbtest::GreyImage img = sbtest::Ramp();
    const auto& want = kid ? withKid : withoutKid;
    for (size_t frame = 0; frame < want.size(); ++frame) {
      // The pass and the scales searched in this frame: the pass saved by
      // the frame before (the configuration holds the next one afterwards).
      const int32_t pass = frame == 0 ? kPassSmile : e.get()->track->pass[0];
      const Call call = Preview(e.handle, img, kFace);
      ASSERT_EQ(call.status, MERR_NONE);
      EXPECT_EQ(call.result.i32FoundCount, 0);
      EXPECT_EQ(pass, want[frame].first) << "kid " << kid << " frame " << frame;
      EXPECT_EQ(e.get()->config->scaleMask, want[frame].second) << "kid " << kid << " frame " << frame;
      EXPECT_EQ(e.get()->track->tracked, 1);
    }
  }
}

// With a grouping minimum no single frame reaches (every window of the
// ramp is positive), the first frame finds 331 windows at scale indices 2-4
// and carries its last 16; the second finds 360 at index 1, which reach 370
// only with the carried ones.
TEST(SmilePreview, CarriedWindowsCompleteAGroupInTheNextFrame) {
  constexpr int32_t kGroupMin = 370;
  for (bool carry : {true, false}) {
    sbtest::InstalledTables tables;
    Install(tables, Fires::kAll);
    Engine e({12, 1, 0});
    ASSERT_EQ(e.status, MERR_NONE);
    e.get()->config->smileGroupMin = kGroupMin;
    sbtest::GreyImage img = sbtest::Ramp();
    const Call first = Preview(e.handle, img, kFace);
    ASSERT_EQ(first.status, MERR_NONE);
    EXPECT_EQ(first.result.i32FoundCount, 0);
    ASSERT_EQ(e.get()->track->carriedCount[0], kCarriedRoom);
    const MRECT lastCarried = e.get()->track->carried[0][kCarriedRoom - 1];
    EXPECT_LT(lastCarried.left, lastCarried.right);
    if (!carry) e.get()->track->carriedCount[0] = 0;
    const Call second = Preview(e.handle, img, kFace);
    ASSERT_EQ(second.status, MERR_NONE);
    EXPECT_EQ(second.result.i32FoundCount, carry ? 1 : 0) << "carry " << carry;
    EXPECT_EQ(second.result.pi32Values[0], carry ? 30 : 0);
    // On the last frame of the pass's schedule nothing is carried on.
    if (!carry) {
      e.get()->config->smileGroupMin = 10000;
      ASSERT_EQ(Preview(e.handle, img, kFace).status, MERR_NONE);
      EXPECT_EQ(e.get()->track->carriedCount[0], 0);
    }
  }
}

// A face with a result keeps its pass and scales; once it loses the result
// it starts its pass again with nothing carried.
TEST(SmilePreview, AFaceThatLosesItsResultRestartsItsPass) {
  sbtest::InstalledTables tables;
  Install(tables, Fires::kAll);
  Engine e({12, 1, 0});
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::GreyImage img = sbtest::Ramp();
  for (int frame = 0; frame < 2; ++frame) {
    const Call call = Preview(e.handle, img, kFace);
    ASSERT_EQ(call.status, MERR_NONE);
    EXPECT_EQ(call.result.i32FoundCount, 1);
    EXPECT_EQ(call.result.pi32Values[0], 30);
    EXPECT_EQ(e.get()->track->resultCount[0], 1);
    EXPECT_EQ(e.get()->track->counter[0], 0);
  }
  e.get()->config->smileGroupMin = 10000;  // no group from now on
  ASSERT_EQ(Preview(e.handle, img, kFace).status, MERR_NONE);
  const SmileTrack& t = *e.get()->track;
  EXPECT_EQ(t.resultCount[0], 0);
  EXPECT_EQ(t.carriedCount[0], 0);
  EXPECT_EQ(t.pass[0], kPassSmile);
  EXPECT_EQ(t.counter[0], 0);
  // Without a result before, the same search moves on to the next scales.
  ASSERT_EQ(Preview(e.handle, img, kFace).status, MERR_NONE);
  EXPECT_EQ(e.get()->track->counter[0], 1);
  EXPECT_EQ(e.get()->track->carriedCount[0], kCarriedRoom);
}

// A face that moves beyond the overlap test is a new face: pass 0 at the
// first scales, nothing carried, and the old entry is forgotten.
TEST(SmilePreview, AFaceThatMovesFarStartsAgain) {
  sbtest::InstalledTables tables;
  Install(tables, Fires::kAll);
  Engine e({12, 1, 0});
  ASSERT_EQ(e.status, MERR_NONE);
  e.get()->config->smileGroupMin = 10000;
  sbtest::GreyImage img = sbtest::Ramp(400, 400);
  ASSERT_EQ(Preview(e.handle, img, kFace).status, MERR_NONE);
  ASSERT_EQ(Preview(e.handle, img, kFace).status, MERR_NONE);
  EXPECT_EQ(e.get()->track->counter[0], 2);
  // The overlap must exceed half the face: 40 % of a face away still
  // matches, 60 % does not.
  const MRECT near{90, 50, 189, 149}, far{110, 50, 209, 149};
  EXPECT_EQ(QSMBD_isValidOverlapping(kFace, near), 1);
  EXPECT_EQ(QSMBD_isValidOverlapping(kFace, far), 0);
  ASSERT_EQ(Preview(e.handle, img, far).status, MERR_NONE);
  EXPECT_EQ(e.get()->config->scaleMask, kFirstScaleMask);
  EXPECT_EQ(e.get()->config->pass, kPassSmile);
  const SmileTrack& t = *e.get()->track;
  EXPECT_EQ(t.tracked, 1);
  EXPECT_EQ(t.faces[0].left, far.left);
  EXPECT_EQ(t.counter[0], 1);
}

// Several faces keep their own schedules from frame to frame, whatever
// their order in the call; a face whose crop is empty is not stored and
// the track counts only the entries stored.
TEST(SmilePreview, FacesKeepTheirOwnEntries) {
  sbtest::InstalledTables tables;
  Install(tables, Fires::kNone);
  Engine e({12, 1, 0});
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::GreyImage img = sbtest::Ramp(640, 480);
  MRECT faces[3] = {{20, 20, 139, 139}, {300, 200, 419, 319}, {0, 60, 1, 61}};
  uint32_t codes[3] = {1, 1, 1};
  QSVL_OFFSCREEN view = img.View();
  QSMBD_RESULT out{};
  QSMBD_FACEINPUT first{faces, codes, 2};
  ASSERT_EQ(QSSD_SmileDetect_ForTarmin(e.handle, &view, &first, &out, nullptr, nullptr), MERR_NONE);
  // The second face alone advances once more.
  QSMBD_FACEINPUT second{&faces[1], codes, 1};
  ASSERT_EQ(QSSD_SmileDetect_ForTarmin(e.handle, &view, &second, &out, nullptr, nullptr), MERR_NONE);
  EXPECT_EQ(e.get()->track->tracked, 1);
  // Both again, in the other order, with the crop-less face between them.
  MRECT swapped[3] = {faces[2], faces[1], faces[0]};
  QSMBD_FACEINPUT third{swapped, codes, 3};
  ASSERT_EQ(QSSD_SmileDetect_ForTarmin(e.handle, &view, &third, &out, nullptr, nullptr), MERR_NONE);
  const SmileTrack& t = *e.get()->track;
  ASSERT_EQ(t.tracked, 2);
  for (int i = 0; i < 2; ++i) {
    const bool moved = t.faces[i].left == faces[1].left;
    EXPECT_EQ(t.counter[i], moved ? 0 : 1) << i;  // 3 frames: the next pass
    EXPECT_EQ(t.pass[i], moved ? kPassTurnedWide : kPassSmile) << i;
  }
}

TEST(SmileTrackTable, RoomForNewFaces) {
  SmileTrack t{};
  SmileConfig c{};
  const MRECT face{1, 2, 30, 40};
  // 49 faces tracked and flag 48 clear: a new face is not stored.
  t.tracked = kWorkingEntry;
  SaveTrackedFace(&t, c, kNoTrackedFace, face);
  for (int32_t flag : t.matched) EXPECT_EQ(flag, 0);
  // With flag 48 set the search starts at 0.
  t.matched[kWorkingEntry - 1] = 1;
  t.matched[0] = 1;
  SaveTrackedFace(&t, c, kNoTrackedFace, face);
  EXPECT_EQ(t.matched[1], 1);
  EXPECT_EQ(t.faces[1].right, face.right);
  // Otherwise it starts at the tracked count.
  SmileTrack u{};
  u.tracked = 3;
  SaveTrackedFace(&u, c, kNoTrackedFace, face);
  EXPECT_EQ(u.matched[3], 1);
  EXPECT_EQ(u.matched[0], 0);
}

TEST(SmileTrackTable, CompactionKeepsTheStoredEntries) {
  SmileTrack t{};
  for (int32_t i : {2, 5, 48}) {
    t.matched[i] = 1;
    t.faces[i] = {i, i, i + 10, i + 10};
    t.carried[i][15] = {i, 0, i, 0};
    t.carriedCount[i] = i;
  }
  t.tracked = 49;
  CompactTrack(&t);
  EXPECT_EQ(t.tracked, 3);
  std::vector<int32_t> kept;
  for (int i = 0; i < 3; ++i) {
    kept.push_back(t.faces[i].left);
    EXPECT_EQ(t.carriedCount[i], t.faces[i].left);
    EXPECT_EQ(t.carried[i][15].left, t.faces[i].left);
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<int32_t>{2, 5, 48}));
  for (int32_t flag : t.matched) EXPECT_EQ(flag, 0);
}

TEST(SmilePreview, CancelEndsTheCallAndFreesTheFlags) {
  sbtest::InstalledTables tables;
  Install(tables, Fires::kNone);
  Engine e;
  ASSERT_EQ(e.status, MERR_NONE);
  sbtest::GreyImage img = sbtest::Ramp();
  ASSERT_EQ(Preview(e.handle, img, kFace).status, MERR_NONE);
  for (int stopAt : {1, 2, 5}) {
    sbtest::Counter stop{0, stopAt};
    const Call call = Preview(e.handle, img, kFace, sbtest::Count, &stop);
    EXPECT_EQ(call.status, MERR_USER_CANCEL) << stopAt;
    EXPECT_EQ(stop.calls, stopAt);
    for (int32_t flag : e.get()->track->matched) EXPECT_EQ(flag, 0);
    EXPECT_EQ(e.get()->track->tracked, 1);
  }
  // The face is still followed afterwards.
  ASSERT_EQ(Preview(e.handle, img, kFace).status, MERR_NONE);
  EXPECT_EQ(e.get()->track->tracked, 1);
}

}  // namespace
