// The table of stage entry points that the request pipeline calls.
#include "engine_stages.h"

#include "engine/action_selection.h"
#include "engine/change_masks.h"
#include "pending_stages.h"
#include "face_analysis.h"
#include "scorer_run.h"

namespace opta_engine {

namespace {

uint32_t ActionPrivateDataSize(PreprocessorContext* c) { return PREPROCESSOR_ActionPrivateDataSize(c); }

MERR_CODE ActionSelect(PreprocessorContext* c, uint8_t* priv, uint32_t* actions, uint32_t* newPositions,
                       uint32_t* count, MRECT crop, uint32_t* flags, uint32_t* manyMoving) {
  return PREPROCESSOR_ActionSelect(c, priv, actions, newPositions, count, crop, flags, manyMoving);
}

constexpr EngineStages kRealStages = {
    PendingFaceDetectorVersion,
    PendingFaceEngineInit,
    PendingFaceEngineUninit,
    FaceInfoArray,
    PendingInitProcessFrame,
    PendingAlignScaleImageArray,
    PendingAlignScaleImage,
    PendingFreeTrack,
    PendingBackImageBatch,
    PendingFreeCodeBook,
    ImagePreprocess_GetMask_I444,
    ActionPrivateDataSize,
    ActionSelect,
    PendingHalvexPrivateDataSize,
    SetMoveObjectInfo,
    RunScorer,
    PendingDetectFaces,
    PendingDetectorVersion,
    PendingBlinkInit,
    PendingDetectorCall,
    PendingDetectorUninit,
    PendingDetectorVersion,
    PendingSmileInit,
    PendingDetectorCall,
    PendingDetectorUninit,
};

const EngineStages*& Active() {
  static const EngineStages* active = &kRealStages;
  return active;
}

}  // namespace

const EngineStages& Stages() { return *Active(); }

void SetStagesForTesting(const EngineStages* stages) { Active() = stages ? stages : &kRealStages; }

}  // namespace opta_engine
