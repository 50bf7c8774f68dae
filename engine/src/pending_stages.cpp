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

MERR_CODE PendingDetectFaces(MMEM_POOL, void*, QSVL_OFFSCREEN*, QFD_FACERES* result, int32_t*) {
  if (result) result->i32FaceCount = 0;
  return MERR_UNSUPPORTED;
}

const QSMBD_VERSION* PendingDetectorVersion() { return nullptr; }

MERR_CODE PendingBlinkInit(MMEM_POOL, void** engine) {
  if (engine) *engine = nullptr;
  return MERR_UNSUPPORTED;
}

MERR_CODE PendingSmileInit(MMEM_POOL, void** engine, QSSD_PARAM*) {
  if (engine) *engine = nullptr;
  return MERR_UNSUPPORTED;
}

MERR_CODE PendingDetectorCall(void*, QSVL_OFFSCREEN*, QSMBD_FACEINPUT*, QSMBD_RESULT*, QSMBD_CancelCallback, void*) {
  return MERR_UNSUPPORTED;
}

MERR_CODE PendingDetectorUninit(void*) { return MERR_NONE; }

MERR_CODE PendingInitProcessFrame(PreprocessorContext*, QSVL_OFFSCREEN*, int32_t, int32_t, uint32_t) {
  return MERR_UNSUPPORTED;
}

MERR_CODE PendingAlignScaleImageArray(PreprocessorContext*, QSVL_OFFSCREEN**, int32_t) { return MERR_UNSUPPORTED; }

MERR_CODE PendingAlignScaleImage(PreprocessorContext*, QSVL_OFFSCREEN*, int32_t) { return MERR_UNSUPPORTED; }

void PendingFreeTrack(MMEM_POOL, FeatureTrack*) {}

MERR_CODE PendingBackImageBatch(CodeBook*, QSVL_OFFSCREEN**, int32_t, QSVL_OFFSCREEN*) { return MERR_UNSUPPORTED; }

void PendingFreeCodeBook(MMEM_POOL, CodeBook*) {}

uint32_t PendingHalvexPrivateDataSize(PreprocessorContext*) { return 0; }


}  // namespace opta_engine
