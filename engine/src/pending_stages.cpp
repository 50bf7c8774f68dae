// Entry points of the stages whose modules are not built yet. Each
// reports MERR_UNSUPPORTED, so a request that reaches one fails with that
// code instead of returning a selection made without it. A stage leaves
// this file when its own implementation lands.
#include "pending_stages.h"

namespace opta_engine {

const void* PendingFaceDetectorVersion() { return nullptr; }

MERR_CODE PendingFaceEngineInit(MMEM_POOL, void** engine, int32_t, int32_t, int32_t) {
  if (engine) *engine = nullptr;
  return MERR_UNSUPPORTED;
}

MERR_CODE PendingFaceEngineUninit(MMEM_POOL, void*) { return MERR_NONE; }

MERR_CODE PendingFaceInfoArray(PreprocessorContext*, QSVL_OFFSCREEN**, int32_t, int32_t) {
  return MERR_UNSUPPORTED;
}

uint32_t PendingHalvexPrivateDataSize(PreprocessorContext*) { return 0; }


}  // namespace opta_engine
