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

}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  if (env == nullptr || jbitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(jbitmap);
  if (it != Registry().end()) {
    if (info != nullptr) *info = it->second.info;
    return ANDROID_BITMAP_RESULT_SUCCESS;
  }
  AndroidBitmapInfo javaInfo{};
  void* pixels = nullptr;
  if (!JavaBitmap(env, jbitmap, &javaInfo, &pixels)) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  if (info != nullptr) *info = javaInfo;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  if (env == nullptr || jbitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(jbitmap);
  if (it != Registry().end()) {
    it->second.locks++;
    if (addrPtr != nullptr) *addrPtr = it->second.pixels;
    return ANDROID_BITMAP_RESULT_SUCCESS;
  }
  AndroidBitmapInfo javaInfo{};
  void* pixels = nullptr;
  if (!JavaBitmap(env, jbitmap, &javaInfo, &pixels)) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  if (addrPtr != nullptr) *addrPtr = pixels;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  if (env == nullptr || jbitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto it = Registry().find(jbitmap);
  if (it == Registry().end()) {
    AndroidBitmapInfo javaInfo{};
    void* pixels = nullptr;
    return JavaBitmap(env, jbitmap, &javaInfo, &pixels) ? ANDROID_BITMAP_RESULT_SUCCESS
                                                        : ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  if (it->second.locks == 0) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  it->second.locks--;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}
