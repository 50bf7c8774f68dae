// The export of a bitmap to Java as an android.graphics.Bitmap: the
// Android bitmap is created through its Java class, then filled row by
// row through the bitmap access interface.
#include "app/bitmap_helpers.h"

#include "app_log.h"
#include "postprocess/mpaf_formats.h"

#include <android/bitmap.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kBitmapClass = "android/graphics/Bitmap";
constexpr const char* kConfigClass = "android/graphics/Bitmap$Config";
constexpr const char* kConfigSignature = "Landroid/graphics/Bitmap$Config;";
constexpr const char* kCreateBitmapSignature = "(IILandroid/graphics/Bitmap$Config;)Landroid/graphics/Bitmap;";
constexpr size_t kArgbGroup = 4;

// The Android configuration a bitmap code exports as, and whether each
// 4-byte group has its bytes 0 and 2 exchanged (A8R8G8B8 keeps blue,
// green, red, alpha in memory; ARGB_8888 keeps red, green, blue, alpha).
struct Export {
  const char* config;
  bool swapRedBlue;
};

bool ExportOf(uint32_t format, Export* e) {
  switch (format) {
    case MPAF_RGB32_A8R8G8B8: *e = {"ARGB_8888", true}; return true;
    case MPAF_RGB32_B8G8R8A8: *e = {"ARGB_8888", false}; return true;
    case MPAF_RGB16_R5G6B5: *e = {"RGB_565", false}; return true;
    case MPAF_GRAY8: *e = {"ALPHA_8", false}; return true;
    default: return false;
  }
}

// A failed JNI call leaves an exception: cleared here, the export's result
// is null.
bool Failed(JNIEnv* env, const void* result) {
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return true;
  }
  return result == nullptr;
}

void CopyRow(uint8_t* to, const uint8_t* from, size_t bytes, bool swapRedBlue) {
  std::memcpy(to, from, bytes);
  if (!swapRedBlue) return;
  for (size_t i = 0; i + kArgbGroup <= bytes; i += kArgbGroup) std::swap(to[i], to[i + 2]);
}

// Copies the rows both images have, each the smaller of the bitmap's pitch
// and the Android bitmap's stride, into the locked pixels.
bool FillPixels(JNIEnv* env, jobject jbitmap, const MBITMAP& bitmap, bool swapRedBlue) {
  AndroidBitmapInfo info{};
  int ret = AndroidBitmap_getInfo(env, jbitmap, &info);
  if (ret != ANDROID_BITMAP_RESULT_SUCCESS) {
    OPTA_LOGI("AndroidBitmap_getInfo nRet:%d", ret);
    return false;
  }
  void* pixels = nullptr;
  ret = AndroidBitmap_lockPixels(env, jbitmap, &pixels);
  if (ret != ANDROID_BITMAP_RESULT_SUCCESS || pixels == nullptr) {
    OPTA_LOGI("AndroidBitmap_lockPixels nRet:%d", ret);
    return false;
  }
  if (!swapRedBlue) OPTA_LOGI("MMemCpy to pAddress");
  const size_t rowBytes = std::min<size_t>(static_cast<size_t>(bitmap.lPitch[0]), info.stride);
  const size_t rows = std::min<size_t>(static_cast<size_t>(bitmap.lHeight), info.height);
  auto* to = static_cast<uint8_t*>(pixels);
  for (size_t y = 0; y < rows; ++y)
    CopyRow(to + y * info.stride, bitmap.pPlane[0] + y * static_cast<size_t>(bitmap.lPitch[0]), rowBytes,
            swapRedBlue);
  AndroidBitmap_unlockPixels(env, jbitmap);
  return true;
}

// Creates the Android bitmap of the bitmap's size in the named
// configuration and fills it; null on failure.
jobject CreateFilled(JNIEnv* env, jclass bitmapClass, jclass configClass, const MBITMAP& bitmap, const Export& e,
                     jobject* config) {
  jfieldID configField = env->GetStaticFieldID(configClass, e.config, kConfigSignature);
  if (Failed(env, configField)) return nullptr;
  *config = env->GetStaticObjectField(configClass, configField);
  if (Failed(env, *config)) return nullptr;
  jmethodID create = env->GetStaticMethodID(bitmapClass, "createBitmap", kCreateBitmapSignature);
  if (Failed(env, create)) return nullptr;
  OPTA_LOGI("_GetBitmapFromMBitmap before createBitmap ");
  jobject jbitmap = env->CallStaticObjectMethod(bitmapClass, create, bitmap.lWidth, bitmap.lHeight, *config);
  OPTA_LOGI("_GetBitmapFromMBitmap after createBitmap");
  if (Failed(env, jbitmap)) {
    OPTA_LOGI("createBitmap faild...");
    return nullptr;
  }
  if (FillPixels(env, jbitmap, bitmap, e.swapRedBlue)) return jbitmap;
  env->DeleteLocalRef(jbitmap);
  return nullptr;
}

}  // namespace

jobject _GetBitmapFromMBitmap(JNIEnv* env, MBITMAP* bitmap) {
  OPTA_LOGI("_GetBitmapFromMBitmap in ");
  if (env == nullptr || bitmap == nullptr || bitmap->pPlane[0] == nullptr || bitmap->lPitch[0] < 1 ||
      bitmap->lWidth < 1 || bitmap->lHeight < 1) {
    OPTA_LOGI("_GetBitmapFromMBitmap in  pMBitmap is null or empty");
    return nullptr;
  }
  jclass bitmapClass = env->FindClass(kBitmapClass);
  if (Failed(env, bitmapClass)) return nullptr;
  jclass configClass = env->FindClass(kConfigClass);
  if (Failed(env, configClass)) {
    env->DeleteLocalRef(bitmapClass);
    return nullptr;
  }
  OPTA_LOGI(" _GetBitmapFromMBitmap MPAF_GRAY8: %d ", static_cast<int>(MPAF_GRAY8));
  OPTA_LOGI(" _GetBitmapFromMBitmap MPAF_RGB16_R5G6B5: %d ", static_cast<int>(MPAF_RGB16_R5G6B5));
  OPTA_LOGI(" _GetBitmapFromMBitmap MPAF_RGB32_A8R8G8B8: %d ", static_cast<int>(MPAF_RGB32_A8R8G8B8));
  OPTA_LOGI(" _GetBitmapFromMBitmap color_format: %d,lWidth: %d,lHeight: %d ",
            static_cast<int>(bitmap->dwPixelArrayFormat), bitmap->lWidth, bitmap->lHeight);
  jobject config = nullptr;
  jobject jbitmap = nullptr;
  Export e{};
  if (ExportOf(bitmap->dwPixelArrayFormat, &e))
    jbitmap = CreateFilled(env, bitmapClass, configClass, *bitmap, e, &config);
  env->DeleteLocalRef(bitmapClass);
  env->DeleteLocalRef(configClass);
  if (config != nullptr) env->DeleteLocalRef(config);
  OPTA_LOGI("return jbitmap: %p", static_cast<void*>(jbitmap));
  return jbitmap;
}

jint ReturnBitmap(JNIEnv* env, jobject obj, MBITMAP& bitmap) {
  OPTA_LOGI("ReturnBitmap in");
  if (env == nullptr || obj == nullptr) return 0;
  jclass cls = env->GetObjectClass(obj);
  jfieldID field = env->GetFieldID(cls, "mBitmap", "Landroid/graphics/Bitmap;");
  if (!Failed(env, field)) {
    jobject jbitmap = _GetBitmapFromMBitmap(env, &bitmap);
    env->SetObjectField(obj, field, jbitmap);
    if (jbitmap != nullptr) env->DeleteLocalRef(jbitmap);
  }
  env->DeleteLocalRef(cls);
  OPTA_LOGI("ReturnBitmap out");
  return 0;
}
