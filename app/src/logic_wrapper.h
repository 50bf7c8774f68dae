// The request driver of one Java instance: keeps a copy of the init
// parameters, gives the selection engine its arena, turns each request
// into one engine call over the burst's descriptors and blur records, and
// hands the answer to the result callback.
#pragma once

#include "platform/qsvl_offscreen.h"
#include "engine/output_record.h"
#include "engine/preprocessor.h"
#include "init_parameter.h"

#include <cstdint>

namespace opta_app {

// Result callback: (instance record, msg, best index, selection length, selection).
using ResultCallback = void (*)(void* global, long msg, long bestIndex, long selectNum, int* select);

// The engine's arena: one heap block for the life of the instance.
constexpr int64_t kArenaSize = 0x9600000;
// Largest selection the driver asks for.
constexpr int32_t kSelectionSize = 8;

// The request driver's view of the engine's output record, filled by
// DecodePreprocessorData: the engine's own record fields, its lists
// pointing into the bytes read.
using DataHeader = opta_engine::OutputRecordFields;

class CLogicWrapper {
 public:
  CLogicWrapper();
  virtual ~CLogicWrapper();
  CLogicWrapper(const CLogicWrapper&) = delete;
  CLogicWrapper& operator=(const CLogicWrapper&) = delete;

  long Init(const tag_INIT_PARAMETER* param);
  long Process();
  long Uninit();
  void UnInitParams(tag_INIT_PARAMETER* rec);
  void setCallbackInterface(ResultCallback cb) { m_pfnCallback = cb; }
  void setGlobalParamter(tag_GLOBAL_REFERENCE* global) { m_pGlobal = global; }
  // Reads the engine's output record of `size` bytes; returns the bytes up
  // to the end of its last nine words, or 0 when the record is shorter
  // than its own counts say.
  static long DecodePreprocessorData(const void* record, uint64_t size, DataHeader* header);

 private:
  void ResetAll();
  long FailInit(long code);
  // Frees the plane buffers and blur records of the last mode-1 request
  // (also the partial results of a failed one) and clears their pointers.
  void ReleaseDecodedPhotos();

  tag_INIT_PARAMETER* m_pInitParam;
  tag_GLOBAL_REFERENCE* m_pGlobal;
  ResultCallback m_pfnCallback;
  class CPhotoDecode* m_pPhotoDecode;  // input mode 1 only
  QSVL_OFFSCREEN* m_pInputImg;
  PREPROCESSOR_BLUR_DATA* m_pBlurData;
  PREPROCESSOR hPreprocess;
  void* m_pArena;
  PREPROCESSOR_INIT_PARAM m_stArenaDesc;
};

}  // namespace opta_app
