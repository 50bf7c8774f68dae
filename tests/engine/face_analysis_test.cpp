// The engine's face analysis over detector doubles: the worker split and
// the skip after a faceless frame, the four engines and their pools, the
// face records with orientation classes, smiles and eye states, and the
// first worker failure.
#include "engine/face_analysis.h"
#include "engine_context.h"
#include "engine_stages.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

using opta_engine::EngineStages;
using opta_engine::PreprocessorContext;

struct Detectors {
  std::mutex mutex;
  std::set<int> examined;                 // frames the face detector saw
  std::vector<MMEM_POOL> enginePools;     // pools engines were made in
  int liveEngines = 0;
  int liveDetectors = 0;
  int blinkCalls = 0, smileCalls = 0;
  MERR_CODE failOnFrame = -1;             // frame whose detection fails with 5
  std::map<int, int> facesOf;             // faces planted per frame
} g;

MERR_CODE FaceInit(MMEM_POOL pool, void** engine, int32_t, int32_t, int32_t) {
  std::lock_guard<std::mutex> lock(g.mutex);
  g.enginePools.push_back(pool);
  g.liveEngines++;
  *engine = MMemAlloc(pool, 256);
  return MERR_NONE;
}

MERR_CODE FaceUninit(MMEM_POOL pool, void* engine) {
  std::lock_guard<std::mutex> lock(g.mutex);
  g.liveEngines--;
  MMemFree(pool, engine);
  return MERR_NONE;
}

const void* FaceVersion() { return nullptr; }

// Frame index travels in the first luma byte.
MERR_CODE Detect(MMEM_POOL, void*, QSVL_OFFSCREEN* image, QFD_FACERES* res, int32_t* refresh) {
  const int f = image->ppu8Plane[0][0];
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    g.examined.insert(f);
  }
  EXPECT_NE(refresh, nullptr);
  if (f == static_cast<int>(g.failOnFrame)) return MERR_BAD_STATE;
  const int n = g.facesOf.count(f) ? g.facesOf[f] : 0;
  const int32_t codes[] = {1, 13, 6, 11};
  for (int j = 0; j < n; ++j) {
    res->prtFaces[j] = MRECT{10 * j, 5, 10 * j + 8, 13};
    res->pi32Orient[j] = codes[j % 4];
    res->pi32Score[j] = 100 + j;
    res->pi32Neighbours[j] = j + 1;
  }
  res->i32FaceCount = n;
  return MERR_NONE;
}

const QSMBD_VERSION* DetectorVersion() { return nullptr; }

MERR_CODE BlinkInit(MMEM_POOL pool, void** engine) {
  *engine = MMemAlloc(pool, 300000);  // must fit the 409,600-byte pool
  g.liveDetectors++;
  return *engine ? MERR_NONE : MERR_NO_MEMORY;
}

MERR_CODE SmileInit(MMEM_POOL pool, void** engine, QSSD_PARAM* p) {
  EXPECT_EQ(p->u32Size, 12u);
  EXPECT_EQ(p->u32Level, 1u);
  return BlinkInit(pool, engine);
}

int32_t g_values[1];
MERR_CODE Blink(void*, QSVL_OFFSCREEN*, QSMBD_FACEINPUT* in, QSMBD_RESULT* r, QSMBD_CancelCallback, void*) {
  g.blinkCalls++;
  EXPECT_EQ(in->u32FaceCount, 1u);
  // Code 6 faces come out undetermined, the others closed.
  g_values[0] = in->pu32Orient[0] == 6 ? -1 : 0;
  r->pi32Values = g_values;
  r->i32FoundCount = 1;
  return MERR_NONE;
}

MERR_CODE Smile(void*, QSVL_OFFSCREEN*, QSMBD_FACEINPUT*, QSMBD_RESULT* r, QSMBD_CancelCallback, void*) {
  g.smileCalls++;
  g_values[0] = 30;
  r->pi32Values = g_values;
  r->i32FoundCount = 1;
  return MERR_NONE;
}

MERR_CODE DetectorUninit(void*) {
  g.liveDetectors--;
  return MERR_NONE;
}

const EngineStages& Doubles() {
  static EngineStages d = [] {
    opta_engine::SetStagesForTesting(nullptr);
    EngineStages t = opta_engine::Stages();
    t.faceDetectorVersion = FaceVersion;
    t.faceEngineInit = FaceInit;
    t.faceEngineUninit = FaceUninit;
    t.detectFaces = Detect;
    t.blinkVersion = t.smileVersion = DetectorVersion;
    t.blinkInit = BlinkInit;
    t.smileInit = SmileInit;
    t.blinkDetect = Blink;
    t.smileDetect = Smile;
    t.blinkUninit = t.smileUninit = DetectorUninit;
    return t;
  }();
  return d;
}

class FaceAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    g.examined.clear();
    g.enginePools.clear();
    g.facesOf.clear();
    g.failOnFrame = -1;
    g.blinkCalls = g.smileCalls = 0;
    opta_engine::SetStagesForTesting(&Doubles());
    arena.resize((uint64_t{0x3d00000} + (40u << 20)) / 8);
    PREPROCESSOR_INIT_PARAM p{arena.data(), static_cast<int64_t>(arena.size() * 8), 0, 0};
    ASSERT_EQ(PREPROCESSOR_Init(&h, &p), MERR_NONE);
    c = static_cast<PreprocessorContext*>(h);
  }
  void TearDown() override {
    PREPROCESSOR_UnInit(&h);
    EXPECT_EQ(g.liveEngines, 0);
    opta_engine::SetStagesForTesting(nullptr);
  }
  void MakeFrames(int n) {
    luma.assign(n, std::vector<uint8_t>(64 * 48));
    frames.assign(n, QSVL_OFFSCREEN{});
    ptrs.clear();
    for (int i = 0; i < n; ++i) {
      luma[i][0] = static_cast<uint8_t>(i);
      frames[i] = QSVL_OFFSCREEN{0x802, 64, 48, {luma[i].data(), luma[i].data(), nullptr, nullptr}, {64, 64, 0, 0}};
      ptrs.push_back(&frames[i]);
    }
  }
  const int32_t* Record(int f) const {
    return reinterpret_cast<const int32_t*>(c->faceRecords->records + f * opta_engine::kFaceRecordBytes);
  }
  std::vector<uint64_t> arena;
  PREPROCESSOR h = nullptr;
  PreprocessorContext* c = nullptr;
  std::vector<std::vector<uint8_t>> luma;
  std::vector<QSVL_OFFSCREEN> frames;
  std::vector<QSVL_OFFSCREEN*> ptrs;
};

TEST_F(FaceAnalysis, FaceRecordsAndSkipsAfterFacelessFrames) {
  MakeFrames(12);  // three frames per worker
  for (int f = 3; f < 12; ++f) g.facesOf[f] = 4;
  ASSERT_EQ(ImagePreprocess_GetFaceInfoArray(h, ptrs.data(), 12, 64), MERR_NONE);
  // Worker 0 found no face on frame 0: frames 1 and 2 are not examined.
  EXPECT_EQ(g.examined.count(0), 1u);
  EXPECT_EQ(g.examined.count(1), 0u);
  EXPECT_EQ(g.examined.count(2), 0u);
  EXPECT_EQ(g.examined.size(), 10u);
  // Engines: 0 (the handle's), 1 in the main pool, 2 in the face pool, and 3
  // on the heap because the face pool holds only two 30 MiB arenas.
  ASSERT_EQ(g.enginePools.size(), 4u);
  EXPECT_EQ(g.enginePools[3], nullptr);
  EXPECT_NE(g.enginePools[1], nullptr);
  EXPECT_EQ(g.liveEngines, 1);  // engine 0 stays for the request
  EXPECT_EQ(g.liveDetectors, 0);

  const int32_t* r0 = Record(0);
  EXPECT_EQ(r0[100], 0);
  EXPECT_EQ(r0[101], 1);
  EXPECT_EQ(r0[102], 1);
  const int32_t* r5 = Record(5);
  EXPECT_EQ(r5[100], 4);
  // Face 0: code 1, examined: class 1, smile 30, closed eyes stay 0.
  EXPECT_EQ(r5[4], 1);
  EXPECT_EQ(r5[5], 30);
  EXPECT_EQ(r5[6], 0);
  EXPECT_EQ(r5[8], 100);
  EXPECT_EQ(r5[9], 1);
  // Face 1: half profile (13), not examined: smile 0, eyes undetermined.
  EXPECT_EQ(r5[10 + 4], 13);
  EXPECT_EQ(r5[10 + 5], 0);
  EXPECT_EQ(r5[10 + 6], -1);
  // Face 2: code 6 folds to class 2, its eyes came out undetermined.
  EXPECT_EQ(r5[20 + 4], 2);
  EXPECT_EQ(r5[20 + 6], -1);
  // Face 3: code 11 folds to class 3.
  EXPECT_EQ(r5[30 + 4], 3);
  EXPECT_EQ(r5[30 + 2], 38);  // right edge kept as the detector gave it
  // Three examined faces per frame with faces, blink then smile.
  EXPECT_EQ(g.blinkCalls, 9 * 3);
  EXPECT_EQ(g.smileCalls, 9 * 3);
}

TEST_F(FaceAnalysis, FirstWorkerFailureIsReportedAfterTheJoin) {
  MakeFrames(8);
  for (int f = 0; f < 8; ++f) g.facesOf[f] = 1;
  g.failOnFrame = 5;
  EXPECT_EQ(ImagePreprocess_GetFaceInfoArray(h, ptrs.data(), 8, 64), MERR_BAD_STATE);
  EXPECT_EQ(g.liveEngines, 1);  // the worker engines were released all the same
}

TEST_F(FaceAnalysis, BurstsShorterThanFourWorkers) {
  MakeFrames(2);
  g.facesOf[1] = 1;
  ASSERT_EQ(ImagePreprocess_GetFaceInfoArray(h, ptrs.data(), 2, 64), MERR_NONE);
  EXPECT_EQ(Record(1)[100], 1);
  EXPECT_EQ(Record(0)[100], 0);
}

TEST(FaceScoring, OrientClassesAndFaceCountScores) {
  const int32_t classes[][2] = {{1, 1}, {5, 1}, {12, 1}, {2, 2}, {6, 2}, {7, 2}, {3, 3}, {10, 3}, {11, 3},
                                {4, 4}, {8, 4}, {9, 4}, {0, 0}, {13, 13}, {-3, -3}};
  for (const auto& c : classes) EXPECT_EQ(ImagePreprocess_GetOrientClass(c[0]), c[1]);

  // Counts 1, 2, 2, 2: ref is 2 (three frames have it); the lone frame with
  // one face is divided by 2.
  int32_t scores[4] = {1000, 1000, 1000, 1000};
  const int32_t hist[64] = {0, 1, 3};
  const int32_t counts[4] = {1, 2, 2, 2};
  PREPROCESSOR_FnumToScore(scores, hist, counts, 4);
  EXPECT_EQ(scores[0], 500);
  EXPECT_EQ(scores[1], 1000);
}

}  // namespace
