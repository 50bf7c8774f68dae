// The Android stand-ins: log capture of (priority, tag, text) and the
// bitmap registry's lock accounting.
#include <android/bitmap.h>
#include <android/log.h>

#include "androidshim/bitmap_registry.h"
#include "androidshim/log_capture.h"

#include <gtest/gtest.h>

#include <string>

// The three messages are logged between start and stop, so they must come back in call order with
// the printf arguments already expanded into the text.
TEST(AndroidLog, CapturesPriorityTagAndFormattedText) {
  androidshim::SetLogQuiet(true);
  androidshim::StartLogCapture();
  __android_log_print(ANDROID_LOG_DEBUG, "Tag_A", "%s cost time = %dms", "decode", 12);
  __android_log_print(ANDROID_LOG_ERROR, "Tag_B", "code %d", 3);
  // 6000 characters are more than one entry keeps, so the third entry shows where the text is cut:
  // 4095 characters remain.
  std::string longText(6000, 'x');
  __android_log_print(ANDROID_LOG_DEBUG, "Tag_A", "%s", longText.c_str());
  auto entries = androidshim::StopLogCapture();
  androidshim::SetLogQuiet(false);
  ASSERT_EQ(entries.size(), 3u);
  // Priorities are compared as plain numbers: in the NDK, ANDROID_LOG_DEBUG is 3 and
  // ANDROID_LOG_ERROR is 6.
  EXPECT_EQ(entries[0].priority, 3);
  EXPECT_EQ(entries[0].tag, "Tag_A");
  EXPECT_EQ(entries[0].text, "decode cost time = 12ms");
  EXPECT_EQ(entries[1].priority, 6);
  EXPECT_EQ(entries[1].text, "code 3");
  EXPECT_EQ(entries[2].text.size(), 4095u);  // cut, not overrun
  // Logged after the stop, so the second stop must return nothing. This also shows that the first
  // stop emptied the capture.
  __android_log_print(ANDROID_LOG_DEBUG, "Tag_A", "after capture");
  EXPECT_TRUE(androidshim::StopLogCapture().empty());
}

TEST(AndroidBitmap, RegisteredObjectsOnlyAndBalancedLocks) {
  JNIEnv* env = reinterpret_cast<JNIEnv*>(0x10);  // never dereferenced
  jobject bmp = reinterpret_cast<jobject>(0x20);
  AndroidBitmapInfo info{};
  EXPECT_EQ(AndroidBitmap_getInfo(env, nullptr, &info), ANDROID_BITMAP_RESULT_BAD_PARAMETER);
  uint32_t pixels[4] = {};
  // Two RGBA_8888 pixels of 4 bytes give the stride of 8, and two such rows fill the 16 bytes of
  // pixels.
  androidshim::RegisterBitmap(bmp, AndroidBitmapInfo{2, 2, 8, ANDROID_BITMAP_FORMAT_RGBA_8888, 0}, pixels);
  ASSERT_EQ(AndroidBitmap_getInfo(env, bmp, &info), ANDROID_BITMAP_RESULT_SUCCESS);
  EXPECT_EQ(info.stride, 8u);
  void* addr = nullptr;
  EXPECT_EQ(AndroidBitmap_lockPixels(env, bmp, &addr), ANDROID_BITMAP_RESULT_SUCCESS);
  EXPECT_EQ(addr, pixels);
  EXPECT_EQ(androidshim::BitmapLockCount(bmp), 1);
  EXPECT_EQ(AndroidBitmap_unlockPixels(env, bmp), ANDROID_BITMAP_RESULT_SUCCESS);
  // The first unlock took the count from 1 to 0, so this one has no lock to release and is
  // refused.
  EXPECT_EQ(AndroidBitmap_unlockPixels(env, bmp), ANDROID_BITMAP_RESULT_BAD_PARAMETER);
  EXPECT_EQ(AndroidBitmap_getInfo(nullptr, bmp, &info), ANDROID_BITMAP_RESULT_BAD_PARAMETER);
  // The registry holds the address of the local pixels array, as the lock above shows, so the
  // entry must go before the array does.
  androidshim::UnregisterBitmap(bmp);
}
