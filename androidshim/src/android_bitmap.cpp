// Bitmap access stand-in: a registry of objects that tests have declared
// to be bitmaps, with lock counting so unbalanced locks can be asserted,
// and the Java objects of the desktop android.graphics.Bitmap class.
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

namespace {

// A JNI call that failed leaves an exception: cleared, the object is then
// no bitmap.
bool Cleared(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

bool IntField(JNIEnv* env, jclass cls, jobject obj, const char* name, jint* out) {
  jfieldID f = env->GetFieldID(cls, name, "I");
  if (Cleared(env) || f == nullptr) return false;
  *out = env->GetIntField(obj, f);
  return true;
}

// The description and pixel memory of a Java bitmap object (see
// android/bitmap.h); false when the object is none or its fields do not
// describe its pixel buffer.
bool JavaBitmap(JNIEnv* env, jobject obj, AndroidBitmapInfo* info, void** pixels) {
  jclass cls = env->FindClass("android/graphics/Bitmap");
  if (Cleared(env) || cls == nullptr) return false;
  bool ok = env->IsInstanceOf(obj, cls) == JNI_TRUE;
  jint width = 0, height = 0, rowBytes = 0, format = 0;
  ok = ok && IntField(env, cls, obj, "mWidth", &width) && IntField(env, cls, obj, "mHeight", &height) &&
       IntField(env, cls, obj, "mRowBytes", &rowBytes) && IntField(env, cls, obj, "mFormat", &format);
  jobject buffer = nullptr;
  if (ok) {
    jfieldID f = env->GetFieldID(cls, "mPixels", "Ljava/nio/ByteBuffer;");
    ok = !Cleared(env) && f != nullptr;
    if (ok) buffer = env->GetObjectField(obj, f);
  }
  env->DeleteLocalRef(cls);
  if (!ok || buffer == nullptr || width < 0 || height < 0 || rowBytes < 0) {
    if (buffer != nullptr) env->DeleteLocalRef(buffer);
    return false;
  }
  void* address = env->GetDirectBufferAddress(buffer);
  const jlong capacity = env->GetDirectBufferCapacity(buffer);
  env->DeleteLocalRef(buffer);
  if (address == nullptr || capacity < static_cast<jlong>(rowBytes) * height) return false;
  *info = AndroidBitmapInfo{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                            static_cast<uint32_t>(rowBytes), format, 0};
  *pixels = address;
  return true;
}

// Describes a bitmap object and hands out its pixels: a registered one,
// its lock count changed by lockStep (an unlock without a lock fails), or
// a Java one, whose locks are not counted.
int Access(JNIEnv* env, jobject jbitmap, int lockStep, AndroidBitmapInfo* info, void** pixels) {
  if (env == nullptr || jbitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  AndroidBitmapInfo found{};
  void* address = nullptr;
  auto it = Registry().find(jbitmap);
  if (it != Registry().end()) {
    if (it->second.locks + lockStep < 0) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
    it->second.locks += lockStep;
    found = it->second.info;
    address = it->second.pixels;
  } else if (!JavaBitmap(env, jbitmap, &found, &address)) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  if (info != nullptr) *info = found;
  if (pixels != nullptr) *pixels = address;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  return Access(env, jbitmap, 0, info, nullptr);
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  return Access(env, jbitmap, 1, nullptr, addrPtr);
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  return Access(env, jbitmap, -1, nullptr, nullptr);
}
