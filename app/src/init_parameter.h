// The native copy of the Java InitParameter object, and the native
// instance record whose address the Java side keeps in mGlobalPtr.
#pragma once

#include <jni.h>

#include <pthread.h>

#include <cstdint>

namespace opta_app {

constexpr int kPathSize = 256;

// Input modes.
constexpr int32_t kModeJpegPaths = 1;
constexpr int32_t kModeFramesInMemory = 2;

struct tag_INIT_PARAMETER {
  int64_t m_bDump;
  int64_t m_bLog;
  int64_t m_bReadBlurFromJPG;  // 1: blur records from the JPEG files; 0: from the side files
  char m_szDumpPath[kPathSize];
  int64_t m_lPhotoCount;
  char** m_ppInputPath;    // m_lPhotoCount buffers of kPathSize bytes
  char** m_ppBinOutPath;   // m_lPhotoCount buffers of kPathSize bytes
  int32_t mRawWidth;
  int32_t mRawHeight;
  int32_t mModeSelect;
  int64_t mRawImgPtr;   // mode 2: m_lPhotoCount QSVL_OFFSCREEN records
  int64_t mRawBlurPtr;  // mode 2: m_lPhotoCount PREPROCESSOR_BLUR_DATA holders
};

class CLogicWrapper;

struct tag_GLOBAL_REFERENCE {
  CLogicWrapper* p_LogicWrapper;
  JavaVM* pJvm;
  jweak jWeakThiz;
  jmethodID jHandleMsg;
  // Kept by the instance registry under its lock (instance_registry.h).
  tag_GLOBAL_REFERENCE* nextLive;
  bool requestRunning;
  bool releaseAfterRequest;
  pthread_t requestThread;
};

}  // namespace opta_app
