// The JNI bridge driven through its registered natives on the stand-in VM,
// so the sanitizer lane sees the instance's life: a second native_Init on
// one object, native_Uninit from another thread while a request runs and
// from inside handleMsg. And the UTF-16 to UTF-8 conversion of Java paths.
#include "engine/preprocessor.h"
#include "fake_jvm.h"
#include "java_string.h"
#include "platform/merror.h"
#include "platform/qsvl_offscreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using opta_test::FakeJvm;

constexpr jint kModeFramesInMemory = 2;
constexpr uint32_t kSharpness = 10000;

// n NV21 frames with their blur holders and 16-byte records, in memory the
// test owns, as an application lays out input mode 2.
struct Burst {
  Burst(int n, int width, int height)
      : frames(n), holders(n), records(static_cast<size_t>(n) * 4),
        pixels(static_cast<size_t>(n) * width * height * 3 / 2) {
    const size_t frameBytes = static_cast<size_t>(width) * height * 3 / 2;
    for (size_t k = 0; k < pixels.size(); ++k) pixels[k] = static_cast<uint8_t>(16 + (k * 13) % 200);
    for (int i = 0; i < n; ++i) {
      QSVL_OFFSCREEN& f = frames[i];
      std::memset(&f, 0, sizeof f);
      f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
      f.i32Width = width;
      f.i32Height = height;
      f.ppu8Plane[0] = pixels.data() + frameBytes * i;
      f.ppu8Plane[1] = f.ppu8Plane[0] + static_cast<size_t>(width) * height;
      f.pi32Pitch[0] = width;
      f.pi32Pitch[1] = width;
      uint32_t* rec = &records[static_cast<size_t>(i) * 4];
      rec[0] = static_cast<uint32_t>(width);
      rec[1] = static_cast<uint32_t>(height);
      rec[2] = QSVL_FORMAT_NV21;
      rec[3] = kSharpness;
      holders[i].pBuf = reinterpret_cast<uint8_t*>(rec);
      holders[i].size = 16;
    }
  }
  std::vector<QSVL_OFFSCREEN> frames;
  std::vector<PREPROCESSOR_BLUR_DATA> holders;
  std::vector<uint32_t> records;
  std::vector<uint8_t> pixels;
};

class JniBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PREPROCESSOR_SenEnablePortait(0);
    ASSERT_EQ(JNI_OnLoad(jvm_.vm(), nullptr), 0x10004);
  }
  void TearDown() override {
    PREPROCESSOR_SenEnablePortait(1);
    // Every weak reference the bridge made was released with its instance.
    EXPECT_EQ(jvm_.liveWeakRefs(), 0);
  }

  jobject ModeTwo(const Burst& b) {
    jobject p = jvm_.NewInitParameter();
    jvm_.SetInt(p, "mModeSelect", kModeFramesInMemory);
    jvm_.SetInt(p, "mInputCount", static_cast<int64_t>(b.frames.size()));
    jvm_.SetInt(p, "mRawImgPtr", reinterpret_cast<intptr_t>(b.frames.data()));
    jvm_.SetInt(p, "mRawBlurPtr", reinterpret_cast<intptr_t>(b.holders.data()));
    return p;
  }

  FakeJvm jvm_;
};

TEST_F(JniBridgeTest, SecondInitOnOneObjectIsRefusedAndTheFirstInstanceServes) {
  Burst b(1, 64, 48);
  jobject thiz = jvm_.NewOptasnap();
  ASSERT_EQ(jvm_.Init(thiz, ModeTwo(b)), 0);
  const int64_t first = jvm_.GetInt(thiz, "mGlobalPtr");
  // Without the refusal the first instance and its arena would be lost
  // (the leak checker of this lane reports it at exit).
  EXPECT_EQ(static_cast<MERR_CODE>(jvm_.Init(thiz, ModeTwo(b))), MERR_ALREADY_INIT);
  EXPECT_EQ(jvm_.GetInt(thiz, "mGlobalPtr"), first);
  int calls = 0;
  jvm_.onHandleMsg = [&](jint, int64_t, const std::vector<jint>&) { ++calls; };
  EXPECT_EQ(jvm_.Process(thiz), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(jvm_.Uninit(thiz), 0);
  EXPECT_EQ(jvm_.GetInt(thiz, "mGlobalPtr"), 0);
}

TEST_F(JniBridgeTest, UninitFromAnotherThreadWaitsForTheRunningRequest) {
  Burst b(8, 320, 240);
  jobject thiz = jvm_.NewOptasnap();
  ASSERT_EQ(jvm_.Init(thiz, ModeTwo(b)), 0);
  std::promise<void> inCallback;
  std::atomic<bool> callbackDone{false};
  // The request holds in its callback while the other thread tears the
  // instance down; the driver still frees its selection afterwards.
  jvm_.onHandleMsg = [&](jint, int64_t, const std::vector<jint>&) {
    inCallback.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    callbackDone = true;
  };
  jint processed = -1;
  std::thread worker([&] { processed = jvm_.Process(thiz); });
  inCallback.get_future().wait();
  EXPECT_EQ(jvm_.Uninit(thiz), 0);
  EXPECT_TRUE(callbackDone.load());
  worker.join();
  EXPECT_EQ(processed, 0);
  EXPECT_EQ(jvm_.Process(thiz), static_cast<jint>(MERR_INVALID_PARAM));
}

TEST_F(JniBridgeTest, UninitFromInsideHandleMsgReleasesTheInstanceAfterTheRequest) {
  Burst b(1, 64, 48);
  jobject thiz = jvm_.NewOptasnap();
  ASSERT_EQ(jvm_.Init(thiz, ModeTwo(b)), 0);
  const int64_t address = jvm_.GetInt(thiz, "mGlobalPtr");
  jint closed = -1;
  jvm_.onHandleMsg = [&](jint, int64_t, const std::vector<jint>&) { closed = jvm_.Uninit(thiz); };
  EXPECT_EQ(jvm_.Process(thiz), 0);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(jvm_.GetInt(thiz, "mGlobalPtr"), 0);
  // The stale address is not followed.
  jvm_.SetInt(thiz, "mGlobalPtr", address);
  EXPECT_EQ(jvm_.Process(thiz), static_cast<jint>(MERR_INVALID_PARAM));
  EXPECT_EQ(jvm_.Uninit(thiz), static_cast<jint>(MERR_INVALID_PARAM));
}

TEST(JavaStringToUtf8, SurrogatePairsJoinAndBrokenTextIsRefused) {
  struct Case {
    const char* what;
    std::u16string text;
    size_t room;
    MERR_CODE want;
    std::string bytes;
  } cases[] = {
      {"ascii", u"/p/a.jpg", 256, MERR_NONE, "/p/a.jpg"},
      {"two and three bytes", u"caf\u00E9 \u20AC", 256, MERR_NONE, "caf\xC3\xA9 \xE2\x82\xAC"},
      {"emoji as one four-byte sequence", u"/\U0001F4F7/a", 256, MERR_NONE, "/\xF0\x9F\x93\xB7/a"},
      {"last plane", u"\U0010FFFF", 256, MERR_NONE, "\xF4\x8F\xBF\xBF"},
      {"exactly fills", u"abc", 4, MERR_NONE, "abc"},
      {"one byte too long", u"abcd", 4, MERR_BUFFER_TOO_SMALL, "abc"},
      {"never cuts a character", u"ab\U0001F4F7", 5, MERR_BUFFER_TOO_SMALL, "ab"},
      {"lone high surrogate", std::u16string(u"a") + char16_t(0xD83D) + u"b", 256, MERR_INVALID_PARAM, ""},
      {"high surrogate at the end", std::u16string(u"a") + char16_t(0xD83D), 256, MERR_INVALID_PARAM, ""},
      {"lone low surrogate", std::u16string(u"a") + char16_t(0xDCF7), 256, MERR_INVALID_PARAM, ""},
      {"zero unit", std::u16string(u"a") + char16_t(0) + u"b", 256, MERR_INVALID_PARAM, ""},
      {"empty", u"", 1, MERR_NONE, ""},
  };
  for (const Case& c : cases) {
    std::vector<char> out(c.room, 'x');
    EXPECT_EQ(opta_app::Utf16ToUtf8(reinterpret_cast<const uint16_t*>(c.text.data()), c.text.size(), out.data(),
                                    out.size()),
              c.want)
        << c.what;
    EXPECT_EQ(std::string(out.data()), c.bytes) << c.what;
  }
  char one[1];
  EXPECT_EQ(opta_app::Utf16ToUtf8(nullptr, 0, one, 0), MERR_INVALID_PARAM);
}

}  // namespace
