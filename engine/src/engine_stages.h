// The stages the request pipeline calls, as a table of entry points. The
// table holds the real entry points; tests put doubles in their place.
#pragma once

#include "engine_context.h"
#include "facedetect/qfd_face_detector.h"
#include "smileblink/qsmbd_types.h"

namespace opta_engine {

struct ScorerCall {
  QSVL_OFFSCREEN** frames;
  int32_t n;
  uint32_t* ranks;
  int32_t wanted;
  uint32_t* best;
  uint8_t* block;
  uint32_t blockSize;
};

struct EngineStages {
  // Face detector.
  const void* (*faceDetectorVersion)();
  MERR_CODE (*faceEngineInit)(MMEM_POOL pool, void** engine, int32_t orientPriority, int32_t scale,
                              int32_t maxFaces);
  MERR_CODE (*faceEngineUninit)(MMEM_POOL pool, void* engine);
  // Frame stage: faces, smiles and blinks; reference set-up; alignment.
  MERR_CODE (*faceInfoArray)(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n, int32_t width);
  MERR_CODE (*initProcessFrame)(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t width, int32_t height,
                                uint32_t multiThreaded);
  MERR_CODE (*alignScaleImageArray)(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n);
  MERR_CODE (*alignScaleImage)(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t index);
  void (*freeTrack)(MMEM_POOL pool, FeatureTrack* track);
  // Background and change masks.
  MERR_CODE (*backImageBatch)(CodeBook* codebook, QSVL_OFFSCREEN** smallImages, int32_t n,
                              QSVL_OFFSCREEN* background);
  void (*freeCodeBook)(MMEM_POOL pool, CodeBook* codebook);
  MERR_CODE (*getMaskI444)(MMEM_POOL pool, const QSVL_OFFSCREEN* background, const QSVL_OFFSCREEN* frame,
                           QSVL_OFFSCREEN* mask, QSVL_OFFSCREEN* mask2, void* unused1, void* unused2);
  // Action and sequence selection, and the moving-object clean-up's block.
  uint32_t (*actionPrivateDataSize)(PreprocessorContext* c);
  MERR_CODE (*actionSelect)(PreprocessorContext* c, uint8_t* privateData, uint32_t* actions,
                            uint32_t* newPositions, uint32_t* count, MRECT crop, uint32_t* flags,
                            uint32_t* manyMoving);
  uint32_t (*halvexPrivateDataSize)(PreprocessorContext* c);
  // Moving-object info for the scorer, and the scorer run itself.
  MERR_CODE (*setMoveObjectInfo)(PreprocessorContext* c);
  MERR_CODE (*runScorer)(PreprocessorContext* c, const ScorerCall* call);
  // One frame through a face engine.
  MERR_CODE (*detectFaces)(MMEM_POOL pool, void* engine, QSVL_OFFSCREEN* image, QFD_FACERES* result,
                           int32_t* refreshInterval);
  // Blink and smile detectors.
  const QSMBD_VERSION* (*blinkVersion)();
  MERR_CODE (*blinkInit)(MMEM_POOL pool, void** engine);
  MERR_CODE (*blinkDetect)(void* engine, QSVL_OFFSCREEN* frame, QSMBD_FACEINPUT* faces, QSMBD_RESULT* result,
                           QSMBD_CancelCallback cancel, void* arg);
  MERR_CODE (*blinkUninit)(void* engine);
  const QSMBD_VERSION* (*smileVersion)();
  MERR_CODE (*smileInit)(MMEM_POOL pool, void** engine, QSSD_PARAM* param);
  MERR_CODE (*smileDetect)(void* engine, QSVL_OFFSCREEN* frame, QSMBD_FACEINPUT* faces, QSMBD_RESULT* result,
                           QSMBD_CancelCallback cancel, void* arg);
  MERR_CODE (*smileUninit)(void* engine);
};

// The table in force.
const EngineStages& Stages();
// Replaces the table (null restores the real entry points). For tests.
void SetStagesForTesting(const EngineStages* stages);

}  // namespace opta_engine
