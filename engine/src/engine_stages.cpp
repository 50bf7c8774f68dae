// The table of stage entry points that the request pipeline calls.
#include "engine_stages.h"

#include "engine/change_masks.h"
#include "pending_stages.h"

namespace opta_engine {

namespace {

constexpr EngineStages kRealStages = {
    PendingFaceDetectorVersion,
    PendingFaceEngineInit,
    PendingFaceEngineUninit,
    PendingFaceInfoArray,
    PendingInitProcessFrame,
    PendingAlignScaleImageArray,
    PendingAlignScaleImage,
    PendingFreeTrack,
    PendingBackImageBatch,
    PendingFreeCodeBook,
    ImagePreprocess_GetMask_I444,
    PendingActionPrivateDataSize,
    PendingActionSelect,
    PendingHalvexPrivateDataSize,
    PendingSetMoveObjectInfo,
    PendingRunScorer,
};

const EngineStages*& Active() {
  static const EngineStages* active = &kRealStages;
  return active;
}

}  // namespace

const EngineStages& Stages() { return *Active(); }

void SetStagesForTesting(const EngineStages* stages) { Active() = stages ? stages : &kRealStages; }

}  // namespace opta_engine
