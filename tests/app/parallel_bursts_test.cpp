// Two instances of the library at once, each in its own thread, over real
// bursts in both input modes, through the JNI bridge on the stand-in VM:
// the whole road of a request (the photo decoder's threads in mode 1, the
// engine's workers in both) runs beside another request. Every outcome
// must equal the one the same request gives alone, and in the
// thread-sanitizer lane the run must give no report.
//
// The bursts: the sample burst, and the real bursts that the fixture
// app.real_bursts.generate cuts from the shared data set (none without it).
#include "fake_jvm.h"
#include "init_parameter.h"
#include "photo_decode.h"
#include "androidshim/log_capture.h"
#include "platform/mmem.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef OPTA_REAL_BURSTS_DIR
#define OPTA_REAL_BURSTS_DIR ""
#endif

namespace {

using opta_test::FakeJvm;

bool IsFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> SortedEntries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One burst's photos, and the same photos as input mode 2 lays them out:
// each EXIF thumbnail decoded to NV21 (by the photo decoder, before any
// request runs) with the blur record of its file.
struct BurstInput {
  std::string name;
  std::vector<std::string> paths;
  std::vector<QSVL_OFFSCREEN> frames;
  std::vector<PREPROCESSOR_BLUR_DATA> blur;

  BurstInput() = default;
  BurstInput(const BurstInput&) = delete;
  BurstInput& operator=(const BurstInput&) = delete;
  ~BurstInput() {
    for (QSVL_OFFSCREEN& f : frames) MMemFree(nullptr, f.ppu8Plane[0]);
    for (PREPROCESSOR_BLUR_DATA& b : blur) MMemFree(nullptr, b.pBuf);
  }

  // False when a photo's thumbnail or blur record cannot be read.
  bool DecodeFrames() {
    std::vector<std::vector<char>> buffers;
    std::vector<char*> inputs;
    for (const std::string& p : paths) {
      buffers.emplace_back(p.begin(), p.end());
      buffers.back().resize(opta_app::kPathSize, '\0');
    }
    for (auto& b : buffers) inputs.push_back(b.data());
    opta_app::tag_INIT_PARAMETER rec{};
    rec.m_lPhotoCount = static_cast<int64_t>(paths.size());
    rec.m_ppInputPath = inputs.data();
    rec.m_ppBinOutPath = inputs.data();
    rec.m_bReadBlurFromJPG = 1;
    rec.mModeSelect = opta_app::kModeJpegPaths;
    opta_app::CPhotoDecode decoder;
    if (decoder.Init(&rec) != MERR_NONE) return false;
    QSVL_OFFSCREEN* images = nullptr;
    PREPROCESSOR_BLUR_DATA* records = nullptr;
    const MERR_CODE rc = decoder.Processing(&images, &records);
    // The planes and records are the caller's, whatever the outcome.
    frames.assign(decoder.Images(), decoder.Images() + paths.size());
    blur.assign(decoder.BlurData(), decoder.BlurData() + paths.size());
    decoder.Uninit();
    return rc == MERR_NONE;
  }
};

std::vector<std::unique_ptr<BurstInput>> LoadBursts() {
  std::vector<std::unique_ptr<BurstInput>> out;
  auto add = [&](const std::string& name, std::vector<std::string> paths) {
    auto b = std::make_unique<BurstInput>();
    b->name = name;
    b->paths = std::move(paths);
    if (!b->DecodeFrames()) {
      ADD_FAILURE() << name << ": its thumbnails or blur records cannot be read";
      return;
    }
    out.push_back(std::move(b));
  };
  const std::string sample = std::string(OPTASNAP_SOURCE_DIR) + "/samples/burst";
  std::vector<std::string> samplePaths;
  for (const std::string& f : SortedEntries(sample))
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".jpg") == 0) samplePaths.push_back(sample + "/" + f);
  add("sample", samplePaths);
  const std::string real = OPTA_REAL_BURSTS_DIR;
  for (const std::string& dir : SortedEntries(real)) {
    const std::string base = real + "/" + dir;
    if (!IsFile(base + "/labels")) continue;
    std::vector<std::string> paths;
    for (int i = 0;; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/photo_%02d.jpg", i);
      if (!IsFile(base + name)) break;
      paths.push_back(base + name);
    }
    add(dir, paths);
  }
  return out;
}

// What one request answers: its code and the callback's selection.
struct Outcome {
  jint code = -1;
  int calls = 0;
  int64_t best = -1;
  std::vector<jint> picks;
  bool operator==(const Outcome& o) const {
    return code == o.code && calls == o.calls && best == o.best && picks == o.picks;
  }
};

// The request whose callback this thread is waiting for: handleMsg runs on
// the thread that called native_Process.
thread_local Outcome* t_current = nullptr;

struct Job {
  const BurstInput* burst;
  jint mode;
  std::string Name() const { return burst->name + (mode == opta_app::kModeJpegPaths ? " mode 1" : " mode 2"); }
};

class ParallelBurstsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    androidshim::SetLogQuiet(true);
    ASSERT_EQ(JNI_OnLoad(jvm_.vm(), nullptr), 0x10004);
    jvm_.onHandleMsg = [](jint, int64_t best, const std::vector<jint>& picks) {
      if (t_current == nullptr) return;
      ++t_current->calls;
      t_current->best = best;
      t_current->picks = picks;
    };
  }
  void TearDown() override {
    EXPECT_EQ(jvm_.liveWeakRefs(), 0);
    androidshim::SetLogQuiet(false);
  }

  // One request on a new object: native_Init, native_Process, native_Uninit.
  Outcome Run(const Job& job) {
    const BurstInput& b = *job.burst;
    const int64_t n = static_cast<int64_t>(b.paths.size());
    jobject param = jvm_.NewInitParameter();
    jvm_.SetInt(param, "mModeSelect", job.mode);
    jvm_.SetInt(param, "mInputCount", n);
    if (job.mode == opta_app::kModeJpegPaths) {
      std::vector<std::u16string> paths;
      for (const std::string& p : b.paths) paths.emplace_back(p.begin(), p.end());
      // No side files: each photo's blur record comes from its own file.
      jvm_.SetRef(param, "mInputJPGPath", jvm_.NewStringArray(paths));
    } else {
      jvm_.SetInt(param, "mRawImgPtr", reinterpret_cast<intptr_t>(b.frames.data()));
      jvm_.SetInt(param, "mRawBlurPtr", reinterpret_cast<intptr_t>(b.blur.data()));
    }
    Outcome out;
    jobject thiz = jvm_.NewOptasnap();
    const jint init = jvm_.Init(thiz, param);
    if (init != 0) {
      ADD_FAILURE() << job.Name() << ": native_Init answers " << init;
      return out;
    }
    t_current = &out;
    out.code = jvm_.Process(thiz);
    t_current = nullptr;
    EXPECT_EQ(jvm_.Uninit(thiz), 0) << job.Name();
    return out;
  }

  FakeJvm jvm_;
};

TEST_F(ParallelBurstsTest, TwoInstancesInParallelAnswerAsEachAlone) {
  const auto bursts = LoadBursts();
  ASSERT_FALSE(bursts.empty());
  if (bursts.size() == 1)
    std::printf("no real bursts in %s (the shared data set is missing): the sample burst only\n",
                OPTA_REAL_BURSTS_DIR);
  std::vector<Job> jobs;
  for (const auto& b : bursts) {
    jobs.push_back({b.get(), opta_app::kModeJpegPaths});
    jobs.push_back({b.get(), opta_app::kModeFramesInMemory});
  }

  // Each request alone first, with the shape of its answer.
  std::vector<Outcome> alone;
  int selections = 0;
  for (const Job& job : jobs) {
    alone.push_back(Run(job));
    const Outcome& o = alone.back();
    const int64_t n = static_cast<int64_t>(job.burst->paths.size());
    if (o.code != 0) {
      // A request that fails gives no callback.
      EXPECT_EQ(o.calls, 0) << job.Name() << " answers " << o.code;
      continue;
    }
    ++selections;
    EXPECT_EQ(o.calls, 1) << job.Name();
    EXPECT_EQ(static_cast<int64_t>(o.picks.size()), std::min<int64_t>(n, 8)) << job.Name();
    EXPECT_TRUE(o.best >= 0 && o.best < n) << job.Name();
    std::vector<jint> sorted = o.picks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << job.Name();
    EXPECT_TRUE(sorted.empty() || (sorted.front() >= 0 && sorted.back() < n)) << job.Name();
  }
  EXPECT_GT(selections, 0) << "no request ran to a selection";
  std::printf("%zu bursts, %zu requests, %d of them to a selection\n", bursts.size(), jobs.size(), selections);

  // Then two instances at once: one thread walks the requests forwards,
  // the other backwards, so that each request meets different ones.
  std::vector<Outcome> forwards(jobs.size()), backwards(jobs.size());
  std::thread a([&] {
    for (size_t i = 0; i < jobs.size(); ++i) forwards[i] = Run(jobs[i]);
  });
  std::thread b([&] {
    for (size_t i = jobs.size(); i-- > 0;) backwards[i] = Run(jobs[i]);
  });
  a.join();
  b.join();
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_TRUE(forwards[i] == alone[i]) << jobs[i].Name() << ": forwards thread differs from the request alone";
    EXPECT_TRUE(backwards[i] == alone[i]) << jobs[i].Name() << ": backwards thread differs from the request alone";
  }
}

}  // namespace
