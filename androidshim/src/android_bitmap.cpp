// Bitmap access stand-in: a registry of objects that tests have declared
// to be bitmaps, with lock counting so unbalanced locks can be asserted.
#include <android/bitmap.h>

#include "androidshim/bitmap_registry.h"

#include <map>
#include <mutex>

namespace androidshim {
namespace {

struct Entry {
  AndroidBitmapInfo info;
  void* pixels;
  int locks;
};

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<jobject, Entry>& Registry() {
  static std::map<jobject, Entry> r;
  return r;
}

}  // namespace

void RegisterBitmap(jobject bitmap, const AndroidBitmapInfo& info, void* pixels) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry()[bitmap] = Entry{info, pixels, 0};
}

void UnregisterBitmap(jobject bitmap) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(bitmap);
}

int BitmapLockCount(jobject bitmap) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(bitmap);
  return it == Registry().end() ? 0 : it->second.locks;
}

}  // namespace androidshim

using androidshim::Registry;
using androidshim::RegistryMutex;

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  if (env == nullptr || jbitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(jbitmap);
  if (it == Registry().end()) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  if (info != nullptr) *info = it->second.info;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  if (env == nullptr || jbitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(jbitmap);
  if (it == Registry().end()) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  it->second.locks++;
  if (addrPtr != nullptr) *addrPtr = it->second.pixels;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  if (env == nullptr || jbitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(jbitmap);
  if (it == Registry().end() || it->second.locks == 0) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  it->second.locks--;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}
