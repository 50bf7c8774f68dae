// Test-only JNI helpers of the Java bitmap-export tests (never part of
// liboptasnap.so): a bitmap over given bytes exported through the
// library, NV21 converted to A8R8G8B8 by the library and exported, and
// libyuv's conversion of the same NV21 as the oracle.
#include "app/bitmap_helpers.h"
#include "postprocess/mpaf_formats.h"
#include "postprocess/mpp_process.h"

#include <jni.h>

#include <cstring>
#include <vector>

#ifdef OPTA_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

constexpr jint kBadArguments = -1;
constexpr size_t kArgbBytes = 4;

bool CopyIn(JNIEnv* env, jbyteArray array, size_t bytes, std::vector<uint8_t>* out) {
  if (array == nullptr || static_cast<size_t>(env->GetArrayLength(array)) < bytes) return false;
  out->resize(bytes);
  env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes), reinterpret_cast<jbyte*>(out->data()));
  return !env->ExceptionCheck();
}

// NV21 into the A8R8G8B8 bitmap with the whole-image converter's
// settings (bilinear, fill, bands of 5 rows, automatic blocks, opaque).
MERR_CODE ConvertNv21(uint8_t* nv21, MBITMAP& argb) {
  const MPP_IMAGEINFO dstInfo{argb.dwPixelArrayFormat, argb.lWidth, argb.lHeight, nullptr};
  const MPP_IMAGEINFO srcInfo{MPAF_OTHERS_NV21, argb.lWidth, argb.lHeight, nullptr};
  MPP_PARAM param;
  std::memset(&param, 0, sizeof param);
  param.dwResample = MPP_RESAMPLE_BILINEAR;
  param.dwAspect = MPP_ASPECT_FILL;
  param.dwBandRows = 5;
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = 255;
  MPP_HANDLE handle = nullptr;
  MERR_CODE result = MPPCreate(&dstInfo, &srcInfo, &param, &handle);
  if (result != MERR_NONE) return result;
  uint8_t* vu = nv21 + static_cast<size_t>(argb.lWidth) * argb.lHeight;
  uint8_t* src[3] = {nv21, vu + 1, vu};
  const int32_t srcPitch[3] = {argb.lWidth, argb.lWidth, argb.lWidth};
  result = MPProcess(handle, argb.pPlane, nullptr, argb.lPitch, src, srcPitch);
  MPPDestroy(handle);
  return result;
}

}  // namespace

extern "C" {

// A bitmap of the format over a copy of pitch x height bytes, exported into
// target.mBitmap: ReturnBitmap's result, or -1 for bad arguments.
JNIEXPORT jint JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_exportBitmap(JNIEnv* env, jclass, jobject target,
                                                                                 jint format, jint width,
                                                                                 jint height, jint pitch,
                                                                                 jbyteArray pixels) {
  std::vector<uint8_t> bytes;
  if (width < 1 || height < 1 || pitch < 1) return kBadArguments;
  if (!CopyIn(env, pixels, static_cast<size_t>(pitch) * height, &bytes)) return kBadArguments;
  MBITMAP b{static_cast<uint32_t>(format), width, height, {pitch, 0, 0}, {bytes.data(), nullptr, nullptr}};
  return ReturnBitmap(env, target, b);
}

// NV21 (width x height, pitch = width) converted to A8R8G8B8 by the
// library and exported into target.mBitmap: the conversion's code, else
// ReturnBitmap's result; -1 for bad arguments.
JNIEXPORT jint JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_exportNv21AsArgb(JNIEnv* env, jclass,
                                                                                     jobject target, jbyteArray nv21,
                                                                                     jint width, jint height) {
  std::vector<uint8_t> bytes;
  if (width < 2 || height < 2 || (width | height) & 1) return kBadArguments;
  if (!CopyIn(env, nv21, static_cast<size_t>(width) * height * 3 / 2, &bytes)) return kBadArguments;
  MBITMAP argb{MPAF_RGB32_A8R8G8B8, width, height, {}, {}};
  MERR_CODE result = MyBitmapAlloc(argb);
  if (result == MERR_NONE) result = ConvertNv21(bytes.data(), argb);
  if (result == MERR_NONE) result = static_cast<MERR_CODE>(ReturnBitmap(env, target, argb));
  MyBitmapFree(argb);
  return static_cast<jint>(result);
}

// libyuv's NV21 to memory red, green, blue, alpha (Android's ARGB_8888),
// width x 4 bytes a row; null without libyuv.
JNIEXPORT jbyteArray JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_libyuvNv21ToRgba(JNIEnv* env, jclass,
                                                                                           jbyteArray nv21, jint width,
                                                                                           jint height) {
#ifdef OPTA_HAVE_LIBYUV
  std::vector<uint8_t> bytes;
  if (width < 2 || height < 2 || (width | height) & 1) return nullptr;
  if (!CopyIn(env, nv21, static_cast<size_t>(width) * height * 3 / 2, &bytes)) return nullptr;
  const int rowBytes = width * static_cast<int>(kArgbBytes);
  std::vector<uint8_t> rgba(static_cast<size_t>(rowBytes) * height);
  // libyuv names formats by the word: its ABGR is memory R, G, B, A.
  if (libyuv::NV21ToABGR(bytes.data(), width, bytes.data() + static_cast<size_t>(width) * height, width, rgba.data(),
                         rowBytes, width, height) != 0)
    return nullptr;
  jbyteArray out = env->NewByteArray(static_cast<jsize>(rgba.size()));
  if (out == nullptr || env->ExceptionCheck()) return nullptr;
  env->SetByteArrayRegion(out, 0, static_cast<jsize>(rgba.size()), reinterpret_cast<const jbyte*>(rgba.data()));
  return out;
#else
  return nullptr;
#endif
}

}  // extern "C"
