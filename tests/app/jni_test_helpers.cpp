// Test-only JNI helpers for the Java tests (never part of liboptasnap.so):
// native memory for input mode 2 (NV21 frames with their blur holders and
// records, laid out as the application lays them out), the native heap in
// use, the engine's face-analysis switch, and a capture of the library's
// log lines, which the log stand-in writes to standard error.
#include "platform/qsvl_offscreen.h"
#include "engine/preprocessor.h"

#include <jni.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_savedStderr = -1;
std::FILE* g_capture = nullptr;

}  // namespace

extern "C" {

// One block: n descriptors, n blur holders, n 16-byte blur records, then
// the frames' NV21 bytes (luma and VU back to back, pitch = width). The
// block starts with the descriptors, so its address is the descriptors'
// address. Returns {descriptors, holders}, or null when memory runs out.
JNIEXPORT jlongArray JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_newBurst(JNIEnv* env, jclass, jint n,
                                                                                   jint width, jint height,
                                                                                   jbyteArray nv21,
                                                                                   jintArray sharpness) {
  if (n < 1 || width < 1 || height < 1) return nullptr;
  const size_t frameBytes = static_cast<size_t>(width) * height * 3 / 2;
  const size_t head = static_cast<size_t>(n) * (sizeof(QSVL_OFFSCREEN) + sizeof(PREPROCESSOR_BLUR_DATA) + 16);
  uint8_t* block = static_cast<uint8_t*>(std::calloc(1, head + frameBytes * n));
  if (block == nullptr) return nullptr;
  auto* frames = reinterpret_cast<QSVL_OFFSCREEN*>(block);
  auto* holders = reinterpret_cast<PREPROCESSOR_BLUR_DATA*>(block + n * sizeof(QSVL_OFFSCREEN));
  uint8_t* records = block + n * (sizeof(QSVL_OFFSCREEN) + sizeof(PREPROCESSOR_BLUR_DATA));
  uint8_t* pixels = block + head;
  const jsize given = nv21 != nullptr ? env->GetArrayLength(nv21) : 0;
  if (given > 0) {
    const size_t take = std::min(static_cast<size_t>(given), frameBytes * n);
    env->GetByteArrayRegion(nv21, 0, static_cast<jsize>(take), reinterpret_cast<jbyte*>(pixels));
    if (env->ExceptionCheck()) {
      std::free(block);
      return nullptr;
    }
  } else {
    for (size_t k = 0; k < frameBytes * n; ++k) pixels[k] = static_cast<uint8_t>(16 + (k * 13) % 200);
  }
  std::vector<jint> sharp(n, 10000);
  if (sharpness != nullptr)
    env->GetIntArrayRegion(sharpness, 0, std::min<jsize>(n, env->GetArrayLength(sharpness)), sharp.data());
  if (env->ExceptionCheck()) {
    std::free(block);
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    QSVL_OFFSCREEN& f = frames[i];
    f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
    f.i32Width = width;
    f.i32Height = height;
    f.ppu8Plane[0] = pixels + frameBytes * i;
    f.ppu8Plane[1] = f.ppu8Plane[0] + static_cast<size_t>(width) * height;
    f.pi32Pitch[0] = width;
    f.pi32Pitch[1] = width;
    const uint32_t rec[4] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), QSVL_FORMAT_NV21,
                             static_cast<uint32_t>(sharp[i])};
    std::memcpy(records + 16 * i, rec, 16);
    holders[i].pBuf = records + 16 * i;
    holders[i].size = 16;
  }
  jlongArray out = env->NewLongArray(2);
  if (env->ExceptionCheck() || out == nullptr) {
    std::free(block);
    return nullptr;
  }
  const jlong addrs[2] = {static_cast<jlong>(reinterpret_cast<intptr_t>(frames)),
                          static_cast<jlong>(reinterpret_cast<intptr_t>(holders))};
  env->SetLongArrayRegion(out, 0, 2, addrs);
  return out;
}

// A digest of everything a burst block holds (descriptors, holders,
// records, pixels), to show that the library left it as it was.
JNIEXPORT jlong JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_burstDigest(JNIEnv*, jclass, jlong address,
                                                                                 jint n, jint width, jint height) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
  const size_t bytes = static_cast<size_t>(n) * (sizeof(QSVL_OFFSCREEN) + sizeof(PREPROCESSOR_BLUR_DATA) + 16) +
                       static_cast<size_t>(width) * height * 3 / 2 * n;
  uint64_t h = 1469598103934665603ull;
  for (size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;
  return static_cast<jlong>(h);
}

JNIEXPORT void JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_freeBlock(JNIEnv*, jclass, jlong address) {
  std::free(reinterpret_cast<void*>(static_cast<intptr_t>(address)));
}

// Bytes of the native heap in use, small blocks and mapped ones.
JNIEXPORT jlong JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_nativeHeapInUse(JNIEnv*, jclass) {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<jlong>(mi.uordblks + mi.hblkhd);
}

JNIEXPORT void JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_setFaceAnalysis(JNIEnv*, jclass, jboolean on) {
  PREPROCESSOR_SenEnablePortait(on ? 1u : 0u);
}

// Sends standard error to a temporary file until stopLogCapture.
JNIEXPORT jboolean JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_startLogCapture(JNIEnv*, jclass) {
  if (g_capture != nullptr) return JNI_FALSE;
  std::fflush(stderr);
  g_capture = std::tmpfile();
  if (g_capture == nullptr) return JNI_FALSE;
  g_savedStderr = dup(2);
  dup2(fileno(g_capture), 2);
  return JNI_TRUE;
}

// Restores standard error, copies what was captured to it (so nothing a
// test run prints is lost), and returns the captured lines.
JNIEXPORT jobjectArray JNICALL Java_com_kelvora_optasnap_test_NativeHelpers_stopLogCapture(JNIEnv* env, jclass) {
  if (g_capture == nullptr) return nullptr;
  std::fflush(stderr);
  dup2(g_savedStderr, 2);
  close(g_savedStderr);
  g_savedStderr = -1;
  std::rewind(g_capture);
  std::string all;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, g_capture)) > 0) all.append(buf, got);
  std::fclose(g_capture);
  g_capture = nullptr;
  if (!all.empty() && write(2, all.data(), all.size()) < 0) {
    // Replaying is best effort.
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  jclass stringClass = env->FindClass("java/lang/String");
  if (env->ExceptionCheck() || stringClass == nullptr) return nullptr;
  jobjectArray out = env->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
  if (env->ExceptionCheck() || out == nullptr) return nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    jstring s = env->NewStringUTF(lines[i].c_str());
    if (env->ExceptionCheck() || s == nullptr) return nullptr;
    env->SetObjectArrayElement(out, static_cast<jsize>(i), s);
    if (env->ExceptionCheck()) return nullptr;
    env->DeleteLocalRef(s);
  }
  env->DeleteLocalRef(stringClass);
  return out;
}

}  // extern "C"
