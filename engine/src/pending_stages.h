// Entry points of the stages not built yet (see pending_stages.cpp).
#pragma once

#include "engine_stages.h"

namespace opta_engine {

const void* PendingFaceDetectorVersion();
MERR_CODE PendingFaceEngineInit(MMEM_POOL pool, void** engine, int32_t, int32_t, int32_t);
MERR_CODE PendingFaceEngineUninit(MMEM_POOL pool, void* engine);
MERR_CODE PendingDetectFaces(MMEM_POOL pool, void* engine, QSVL_OFFSCREEN* image, QFD_FACERES* result,
                             int32_t* refresh);
const QSMBD_VERSION* PendingDetectorVersion();
MERR_CODE PendingBlinkInit(MMEM_POOL pool, void** engine);
MERR_CODE PendingSmileInit(MMEM_POOL pool, void** engine, QSSD_PARAM* param);
MERR_CODE PendingDetectorCall(void* engine, QSVL_OFFSCREEN* frame, QSMBD_FACEINPUT* faces, QSMBD_RESULT* result,
                              QSMBD_CancelCallback cancel, void* arg);
MERR_CODE PendingDetectorUninit(void* engine);
MERR_CODE PendingInitProcessFrame(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t, int32_t, uint32_t);
MERR_CODE PendingAlignScaleImageArray(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n);
MERR_CODE PendingAlignScaleImage(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t index);
void PendingFreeTrack(MMEM_POOL pool, FeatureTrack* track);
MERR_CODE PendingBackImageBatch(CodeBook* cb, QSVL_OFFSCREEN** small, int32_t n, QSVL_OFFSCREEN* bg);
void PendingFreeCodeBook(MMEM_POOL pool, CodeBook* cb);
uint32_t PendingHalvexPrivateDataSize(PreprocessorContext* c);

}  // namespace opta_engine
