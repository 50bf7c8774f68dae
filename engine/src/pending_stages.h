// Entry points of the stages not built yet (see pending_stages.cpp).
#pragma once

#include "engine_stages.h"

namespace opta_engine {

const void* PendingFaceDetectorVersion();
MERR_CODE PendingFaceEngineInit(MMEM_POOL pool, void** engine, int32_t, int32_t, int32_t);
MERR_CODE PendingFaceEngineUninit(MMEM_POOL pool, void* engine);
MERR_CODE PendingFaceInfoArray(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n, int32_t width);
uint32_t PendingHalvexPrivateDataSize(PreprocessorContext* c);

}  // namespace opta_engine
