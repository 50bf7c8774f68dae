// The request driver over the real engine: parameter copy, arena and
// engine set-up, the one-photo shortcut, the engine call in input mode 2,
// the callback, the log lines and the release.
#include "app_log.h"
#include "app_test_support.h"
#include "engine_stages.h"
#include "logic_wrapper.h"
#include "output_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using opta_app::CLogicWrapper;
using opta_app::tag_GLOBAL_REFERENCE;
using opta_app::tag_INIT_PARAMETER;
using opta_app_test::Burst;
using opta_app_test::FaceAnalysisOff;
using opta_app_test::LogCapture;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Starting values of -1 tell "no callback yet" from photo index 0, which is a valid best photo.
// The selection is kept as a copy, so a test can read it after the request has returned.
struct CallbackLog {
  int calls = 0;
  void* global = nullptr;
  long msg = -1, best = -1, num = -1;
  std::vector<int> select;
};

// One log serves the whole process, because the callback is a plain function with no fixture to
// write to. It keeps its values between requests until a test assigns a fresh CallbackLog.
CallbackLog& Calls() {
  static CallbackLog log;
  return log;
}

// Requires select to hold at least num entries, since that many are copied. The call count adds up
// while the other fields are overwritten, so after two callbacks the log shows calls = 2 with the
// second one's values.
void RecordCallback(void* global, long msg, long best, long num, int* select) {
  CallbackLog& c = Calls();
  c.calls++;
  c.global = global;
  c.msg = msg;
  c.best = best;
  c.num = num;
  c.select.assign(select, select + num);
}

// Builds an input mode 2 record that carries the raw addresses of the burst's descriptors and blur
// holders, so b has to outlive the requests made with it, and n must not exceed its frame count.
// Zeroing first leaves the path arrays null and the dump and log flags off.
tag_INIT_PARAMETER ModeTwo(Burst& b, int n) {
  tag_INIT_PARAMETER p;
  std::memset(&p, 0, sizeof p);
  p.m_lPhotoCount = n;
  p.mModeSelect = opta_app::kModeFramesInMemory;
  p.mRawImgPtr = b.FramesAddress();
  p.mRawBlurPtr = b.BlurAddress();
  return p;
}

// Turns the library's log switch on for each test, because many checks here read log lines, and
// puts it back to 0 afterwards so the setting does not leak into later tests. The callback log is
// reset here too, which covers tests that make a single request.
class LogicWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    androidshim::SetLogQuiet(true);
    Calls() = CallbackLog{};
    opta_app::g_EnableLog = 1;
  }
  void TearDown() override {
    opta_app::g_EnableLog = 0;
    androidshim::SetLogQuiet(false);
  }
  // Called after a successful Init and before Process. The wrapper is given the address of
  // global_, a fixture member, so it stays valid for the whole test body.
  void Attach(CLogicWrapper& w) {
    w.setGlobalParamter(&global_);
    w.setCallbackInterface(RecordCallback);
  }
  tag_GLOBAL_REFERENCE global_{};
};

// 2 is MERR_INVALID_PARAM. Uninit must also succeed on an instance whose Init was refused.
TEST_F(LogicWrapperTest, NullParametersGiveInvalidParam) {
  CLogicWrapper w;
  EXPECT_EQ(w.Init(nullptr), 2);
  EXPECT_EQ(w.Uninit(), 0);
}

TEST_F(LogicWrapperTest, OnePhotoIsAnsweredWithoutTheEngine) {
  FaceAnalysisOff off;
  Burst b(1, 64, 48);
  // Frame 0's planes are never read: a request for one photo needs none.
  b.frames[0].ppu8Plane[0] = nullptr;
  tag_INIT_PARAMETER p = ModeTwo(b, 1);
  CLogicWrapper w;
  ASSERT_EQ(w.Init(&p), 0);
  Attach(w);
  // The capture starts after Init, so the search below sees the lines of the request alone.
  LogCapture log;
  EXPECT_EQ(w.Process(), 0);
  const auto texts = LogCapture::Texts(log.Stop());
  EXPECT_EQ(Calls().calls, 1);
  EXPECT_EQ(Calls().global, &global_);
  EXPECT_EQ(Calls().msg, 1);
  EXPECT_EQ(Calls().best, 0);
  EXPECT_THAT(Calls().select, ElementsAre(0));
  for (const auto& t : texts) EXPECT_THAT(t, Not(HasSubstr("PREPROCESSOR_GetOptasnapArray")));
  EXPECT_EQ(w.Uninit(), 0);
}

// The expected sizes fit min(n, 8): 2 and 5 photos ask for as many back, 12 photos ask for 8. The
// engine's own result is not fixed here; the test takes either outcome and checks that the
// callback and the log agree with it.
TEST_F(LogicWrapperTest, BurstGoesToTheEngineWithTheSelectionSize) {
  FaceAnalysisOff off;
  struct Case {
    int n;
    int wanted;
  } cases[] = {{2, 2}, {5, 5}, {12, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // The cases share one log, and the repeated request at the end of a successful case adds a
    // second call, so the count has to restart here.
    Calls() = CallbackLog{};
    Burst b(c.n, 64, 48);
    tag_INIT_PARAMETER p = ModeTwo(b, c.n);
    CLogicWrapper w;
    ASSERT_EQ(w.Init(&p), 0);
    Attach(w);
    LogCapture log;
    const long rc = w.Process();
    const auto texts = LogCapture::Texts(log.Stop());
    // Keeps the engine's code in the test report, since a non-zero code does not fail the test by
    // itself.
    RecordProperty("engine_code_n" + std::to_string(c.n), static_cast<int>(rc));
    EXPECT_THAT(texts, Contains("CLogicWrapper::Process m_pInitParam->m_lPhotoCount = " + std::to_string(c.n) +
                                ", i32OptasnapCount = " + std::to_string(c.wanted)));
    EXPECT_THAT(texts, Contains("CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray = " + std::to_string(rc)));
    if (rc == 0) {
      ASSERT_EQ(Calls().calls, 1);
      EXPECT_EQ(Calls().num, c.wanted);
      // Selected entries are positions in the burst, so for 12 photos they run from 0 to 11 even
      // though 8 are chosen.
      for (int s : Calls().select) EXPECT_TRUE(s >= 0 && s < c.n);
      EXPECT_TRUE(Calls().best >= 0 && Calls().best < c.n);
    } else {
      // A failed request makes no callback and logs its code.
      EXPECT_EQ(Calls().calls, 0);
      EXPECT_THAT(texts, Contains("CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray error, ret = " +
                                  std::to_string(rc)));
    }
    // The handle serves the next request of the instance as well.
    EXPECT_EQ(w.Process(), rc);
    EXPECT_EQ(w.Uninit(), 0);
    // The Java side's frames and blur records are untouched.
    EXPECT_EQ(b.blur[0].pBuf, b.blurBytes[0].data());
    EXPECT_EQ(b.frames[c.n - 1].ppu8Plane[0], b.pixels[c.n - 1].data());
  }
}

TEST_F(LogicWrapperTest, DescriptorsAreWholeRecordsAtTheRawAddress) {
  FaceAnalysisOff off;
  // Frame 2 of 3 has another size: the engine sees record 2 as it lies in
  // memory and refuses the burst before any stage runs.
  Burst b(3, 64, 48);
  // The pixel buffer keeps its 64 x 48 size; just the descriptor's width changes.
  b.frames[2].i32Width = 32;
  tag_INIT_PARAMETER p = ModeTwo(b, 3);
  CLogicWrapper w;
  // Init accepts the burst although its frames disagree; the mismatch comes out as a result of
  // Process.
  ASSERT_EQ(w.Init(&p), 0);
  Attach(w);
  EXPECT_EQ(w.Process(), 2);
  EXPECT_EQ(Calls().calls, 0);
}

TEST_F(LogicWrapperTest, ModeOneOverEmptyPathsAndOtherModesHaveNoSource) {
  FaceAnalysisOff off;
  struct Case {
    int mode;
    long expected;
  } cases[] = {
      {1, MERR_FILE_OPEN},  // the photo decoder cannot open an empty path
      {0, 2}, {7, 2}};
  for (const Case& c : cases) {
    tag_INIT_PARAMETER p;
    // Zeroing leaves both path arrays null and both raw addresses 0. Init still succeeds for each
    // of these modes, and the lack of a source is reported by Process.
    std::memset(&p, 0, sizeof p);
    p.m_lPhotoCount = 3;
    p.mModeSelect = c.mode;
    CLogicWrapper w;
    ASSERT_EQ(w.Init(&p), 0);
    Attach(w);
    EXPECT_EQ(w.Process(), c.expected) << c.mode;
    EXPECT_EQ(Calls().calls, 0);
  }
}

// Each path sits in a full kPathSize buffer, so reading that many bytes stays inside it. The
// second side path is empty on purpose: its log line must end right after "outputPath[1] = ".
TEST_F(LogicWrapperTest, InitCopiesThePathsDeeply) {
  FaceAnalysisOff off;
  char in0[opta_app::kPathSize] = "/photos/a.jpg";
  char in1[opta_app::kPathSize] = "/photos/b.jpg";
  char bin0[opta_app::kPathSize] = "/photos/a.bin";
  char bin1[opta_app::kPathSize] = "";
  char* inputs[] = {in0, in1};
  char* bins[] = {bin0, bin1};
  tag_INIT_PARAMETER p;
  std::memset(&p, 0, sizeof p);
  p.m_lPhotoCount = 2;
  p.mModeSelect = 1;
  p.m_ppInputPath = inputs;
  p.m_ppBinOutPath = bins;
  std::strcpy(p.m_szDumpPath, "/sdcard/d/");
  p.m_bLog = 1;
  CLogicWrapper w;
  LogCapture log;
  ASSERT_EQ(w.Init(&p), 0);
  std::strcpy(in0, "changed");
  // A second Init keeps the first copy.
  p.m_lPhotoCount = 1;
  ASSERT_EQ(w.Init(&p), 0);
  const auto texts = LogCapture::Texts(log.Stop());
  EXPECT_THAT(texts, Contains("CLogicWrapper::Init m_bDump = 0, m_bLog = 1, dumpPath = /sdcard/d/, photoCount = 2"));
  EXPECT_THAT(texts, Contains("CLogicWrapper::Init inputPath[0] = /photos/a.jpg, outputPath[0] = /photos/a.bin"));
  EXPECT_THAT(texts, Contains("CLogicWrapper::Init inputPath[1] = /photos/b.jpg, outputPath[1] = "));
  // One version line for each of the two Init calls, so the second call logs it even though it
  // keeps the first copy.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "The preprocessor version = Kelvora_Preprocessor_1.1.0.44"), 2);
  LogCapture release;
  EXPECT_EQ(w.Uninit(), 0);
  const auto steps = LogCapture::Texts(release.Stop());
  EXPECT_THAT(steps, Contains("CLogicWrapper::Uninit step 10"));
  // Two matches the photo count of the first Init, not the 1 that the record held at the second.
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "CLogicWrapper::UnInitParams step 3"), 2);
}

// Runs a whole instance life with the switch off and then on. The burst needs two photos, because
// a single one is answered without the engine and would give no engine timing line.
TEST_F(LogicWrapperTest, LogOffLeavesOnlyTheVersionLineAndTimingsFollowTheSwitch) {
  FaceAnalysisOff off;
  for (int on : {0, 1}) {
    opta_app::g_EnableLog = static_cast<uint8_t>(on);
    Burst b(2, 64, 48);
    tag_INIT_PARAMETER p = ModeTwo(b, 2);
    CLogicWrapper w;
    LogCapture log;
    ASSERT_EQ(w.Init(&p), 0);
    Attach(w);
    w.Process();
    w.Uninit();
    const auto entries = log.Stop();
    bool timedInit = false, timedEngine = false;
    for (const auto& e : entries) {
      EXPECT_EQ(e.tag, "Kelvora_Optasnap_JNI");
      // rfind with position 0 is a prefix test; the measured time that follows differs from run to
      // run.
      timedInit |= e.text.rfind("CLogicWrapper::Init PREPROCESSOR_Init cost time = ", 0) == 0;
      timedEngine |= e.text.rfind("CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray cost time = ", 0) == 0;
    }
    if (on) {
      EXPECT_TRUE(timedInit);
      EXPECT_TRUE(timedEngine);
    } else {
      // Init, Process and Uninit together leave this one entry. The assertion stops the test
      // before entries[0] is read from an empty list. Priority 3 is Android's debug level.
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].priority, 3);
      EXPECT_EQ(entries[0].text, "The preprocessor version = Kelvora_Preprocessor_1.1.0.44");
    }
  }
}

TEST_F(LogicWrapperTest, EngineInitFailureIsReturnedAndReleasesTheCopy) {
  // The engine's set-up code comes back as it is: the face detector's
  // engine is made to fail (4) as it would without its tables.
  opta_engine::EngineStages failing = opta_engine::Stages();
  // The other stages stay as copied from Stages(), so a code of 4 can be traced to this step.
  failing.faceEngineInit = [](MMEM_POOL, void**, int32_t, int32_t, int32_t) -> MERR_CODE { return 4; };
  opta_engine::SetStagesForTesting(&failing);
  Burst b(2, 64, 48);
  tag_INIT_PARAMETER p = ModeTwo(b, 2);
  CLogicWrapper w;
  LogCapture log;
  const long rc = w.Init(&p);
  const auto texts = LogCapture::Texts(log.Stop());
  // The override is removed before the checks, and nothing between setting and removing it can
  // leave the test early. failing is a local, so its address must not stay registered after the
  // test ends.
  opta_engine::SetStagesForTesting(nullptr);
  EXPECT_EQ(rc, 4);
  EXPECT_THAT(texts, Contains("CLogicWrapper::Init PREPROCESSOR_Init error, ret = 4"));
  // Nothing is left to request with; a request reports the missing set-up.
  EXPECT_EQ(w.Process(), 5);
  EXPECT_EQ(w.Uninit(), 0);
}

TEST(DecodePreprocessorData, ReadsTheListsAndRefusesShortRecords) {
  // type 13, size, total, L = 2, K; list A; best, S = 1, ranks; C = 1, list C;
  // D = 2, second length, list D; E = 1, actions, new positions; F = 1,
  // sequence; middle and the eight header words.
  std::vector<uint32_t> r = {13, 0, 0, 2, 12, 7, 9, 0, 1, 4, 1, 3, 2, 77, 5, 6, 1, 8, 10, 1, 11};
  // Brings the record to 21 + 9 = 30 words, or 120 bytes: 100 is the middle word and 101 to 108
  // are the header words, hence header[7] = 108.
  for (uint32_t k = 0; k < 9; ++k) r.push_back(100 + k);
  opta_app::DataHeader h;
  // The result is the number of bytes walked, 120, even though the record's own size word is 0.
  EXPECT_EQ(CLogicWrapper::DecodePreprocessorData(r.data(), r.size() * 4, &h), static_cast<long>(r.size() * 4));
  EXPECT_EQ(h.listALength, 2u);
  EXPECT_EQ(h.keptCount, 12u);
  EXPECT_EQ(h.listA[1], 9u);
  EXPECT_EQ(h.ranks[0], 4u);
  EXPECT_EQ(h.listC[0], 3u);
  // The second length of list D is stored but does not move the reader: with 77 here, list D still
  // has two entries and the actions follow directly.
  EXPECT_EQ(h.listDSecondLength, 77u);
  EXPECT_EQ(h.listD[1], 6u);
  EXPECT_EQ(h.actions[0], 8u);
  EXPECT_EQ(h.newPositions[0], 10u);
  EXPECT_EQ(h.sequence[0], 11u);
  EXPECT_EQ(h.middle, 100u);
  EXPECT_EQ(h.header[7], 108u);
  // One word less, 116 bytes, cuts off the last header word, and the record is refused as a whole
  // with 0.
  EXPECT_EQ(CLogicWrapper::DecodePreprocessorData(r.data(), r.size() * 4 - 4, &h), 0);
  r[3] = 0xFFFFFFF0u;  // a list length beyond the record
  EXPECT_EQ(CLogicWrapper::DecodePreprocessorData(r.data(), r.size() * 4, &h), 0);
}

// Writer and reader are checked against each other, so a change of the record layout has to be
// made in both.
TEST(DecodePreprocessorData, ReadsBackWhatTheEngineWrites) {
  const uint32_t listA[3] = {0, 2, 5}, ranks[2] = {1, 0}, listC[5] = {21, 22, 23, 24, 25};
  const uint32_t listD[5] = {31, 32, 33, 34, 35}, actions[2] = {0x10000u, 0x20001u};
  const uint32_t newPositions[2] = {0x1u, 0x10000u}, sequence[2] = {1, 2};
  opta_engine::OutputRecordFields w{};
  w.type = 13;
  w.totalSize = 5000;
  w.listALength = 3;
  w.keptCount = 3;
  w.listA = listA;
  w.best = 2;
  w.rankCount = 2;
  w.ranks = ranks;
  w.listCLength = 5;
  w.listC = listC;
  w.listDLength = 5;
  w.listDSecondLength = 5;
  w.listD = listD;
  w.actionCount = 2;
  w.actions = actions;
  w.newPositions = newPositions;
  w.sequenceCount = 2;
  w.sequence = sequence;
  w.middle = 2;
  for (uint32_t k = 0; k < 8; ++k) w.header[k] = 40 + k;
  // Computed last, because the size depends on the list lengths set above. With the layout of the
  // previous test these lists give 42 words, 168 bytes.
  w.recordSize = opta_engine::OutputRecordSize(w);
  // The 16 extra bytes of 0xEE show that the reader stops at the record's end: it must return
  // recordSize, not the size of the buffer.
  std::vector<uint8_t> bytes(w.recordSize + 16, 0xEE);
  ASSERT_EQ(opta_engine::WriteOutputRecord(w, bytes.data()), w.recordSize);

  opta_app::DataHeader h;
  ASSERT_EQ(CLogicWrapper::DecodePreprocessorData(bytes.data(), bytes.size(), &h), static_cast<long>(w.recordSize));
  auto same = [](const uint32_t* a, const uint32_t* b, uint32_t n) { return std::equal(a, a + n, b); };
  EXPECT_EQ(h.type, w.type);
  EXPECT_EQ(h.recordSize, w.recordSize);
  EXPECT_EQ(h.totalSize, w.totalSize);
  EXPECT_EQ(h.keptCount, w.keptCount);
  EXPECT_EQ(h.best, w.best);
  EXPECT_EQ(h.middle, w.middle);
  EXPECT_TRUE(same(h.header, w.header, 8));
  // Lengths are asserted before the contents, so a short decoded list ends the test instead of
  // being read past its end.
  ASSERT_EQ(h.listALength, w.listALength);
  EXPECT_TRUE(same(h.listA, listA, 3));
  ASSERT_EQ(h.rankCount, w.rankCount);
  EXPECT_TRUE(same(h.ranks, ranks, 2));
  ASSERT_EQ(h.listCLength, 5u);
  EXPECT_TRUE(same(h.listC, listC, 5));
  ASSERT_EQ(h.listDLength, 5u);
  EXPECT_EQ(h.listDSecondLength, 5u);
  EXPECT_TRUE(same(h.listD, listD, 5));
  ASSERT_EQ(h.actionCount, 2u);
  EXPECT_TRUE(same(h.actions, actions, 2));
  EXPECT_TRUE(same(h.newPositions, newPositions, 2));
  ASSERT_EQ(h.sequenceCount, 2u);
  EXPECT_TRUE(same(h.sequence, sequence, 2));
}

}  // namespace
