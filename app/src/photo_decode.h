// CPhotoDecode: turns the JPEG paths of input mode 1 into the engine's
// input. Each photo's EXIF thumbnail is decoded at its own size straight
// to NV21 (the full image is never decoded) and its blur record is read
// from the file's "zqbd" block or from its side file. The photos are split
// into contiguous runs over at most five POSIX threads, each with its own
// component manager.
#pragma once

#include "platform/qsvl_offscreen.h"
#include "init_parameter.h"
#include "platform/merror.h"
#include "platform/qmcm.h"

#include <pthread.h>

#include <cstdint>

namespace opta_app {

constexpr int64_t kMaxDecodeThreads = 5;

class CPhotoDecode {
 public:
  CPhotoDecode();
  virtual ~CPhotoDecode();
  CPhotoDecode(const CPhotoDecode&) = delete;
  CPhotoDecode& operator=(const CPhotoDecode&) = delete;

  MERR_CODE Init(tag_INIT_PARAMETER* param);
  // Decodes every photo; 0 and both arrays handed out, 2 for a null
  // argument, else the first failing thread's code (thread order).
  MERR_CODE Processing(QSVL_OFFSCREEN** images, PREPROCESSOR_BLUR_DATA** blur);
  void Uninit();

  // The arrays the threads fill (also after a failed request, whose
  // partial results the driver releases).
  QSVL_OFFSCREEN* Images() const { return m_pImgage; }
  PREPROCESSOR_BLUR_DATA* BlurData() const { return m_pBlurData; }
  int64_t PhotoCount() const { return m_lPhotoCount; }
  int64_t ThreadCount() const { return m_lThreadCount; }
  const int64_t* PiecesPerThread() const { return m_plPieceEachThread; }

  // Decodes thread k's run of photos.
  MERR_CODE Decode(int64_t k);
  MERR_CODE GetBlurDataFromJPG(int64_t i);
  MERR_CODE GetBlurDataFromBin(int64_t i);
  void DecodeFromExifThumbnail() {}

 private:
  static void* _Processing(void* arg);
  void Reset();

  char** m_ppPath;
  int64_t m_lPhotoCount;
  QSVL_OFFSCREEN* m_pImgage;
  tag_INIT_PARAMETER* m_pInitParam;
  pthread_t* m_pScoreThreads;
  int64_t m_lThreadCount;
  int64_t* m_plPieceEachThread;
  PREPROCESSOR_BLUR_DATA* m_pBlurData;
  bool* m_pThreadLive;  // which handles of m_pScoreThreads are still to be joined
};

// A component manager with the JPEG decoder plug-in registered; null when
// it cannot be made.
QMCM_HANDLE createQMCM();
void destroyQMCM(QMCM_HANDLE manager);

}  // namespace opta_app
