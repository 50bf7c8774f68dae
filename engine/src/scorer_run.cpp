// The hand-over to the best-shot scorer: the moving-object information
// built from the action stage's boxes and the change masks, and one scorer
// run over the analysis block.
#include "scorer_run.h"

#include <cstring>

namespace opta_engine {

MERR_CODE SetMoveObjectInfo(PreprocessorContext* c) {
  const int32_t n = std::min(c->frameCount, kMaxFrames);
  MMemFree(c->mainPool, c->movingObjects.frames);
  c->movingObjects = QOPC_MOVINGOBJECT{};
  if (n < 1 || c->maskA[0] == nullptr) return MERR_INVALID_PARAM;
  auto* frames = static_cast<QOPC_MOVINGFRAME*>(MMemAlloc(c->mainPool, sizeof(QOPC_MOVINGFRAME) * n));
  if (frames == nullptr) return MERR_NO_MEMORY;
  for (int32_t f = 0; f < n; ++f) {
    MRECT b = c->objectBoxes != nullptr ? c->objectBoxes[f][0] : MRECT{};
    // Region boxes end on their last column and row; the scorer's end one past.
    const bool empty = b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0;
    frames[f] = QOPC_MOVINGFRAME{b.left, b.top, empty ? 0 : b.right + 1, empty ? 0 : b.bottom + 1,
                                 c->maskA[f] ? c->maskA[f]->ppu8Plane[0] : nullptr};
  }
  c->movingObjects.maskWidth = c->halfWidth;
  c->movingObjects.maskHeight = c->halfHeight;
  c->movingObjects.maskPitch = c->maskA[0]->pi32Pitch[0];
  c->movingObjects.frames = frames;
  c->movingObjects.count = n;
  return MERR_NONE;
}

MERR_CODE RunScorer(PreprocessorContext* c, const ScorerCall* call) {
  QOPC_HANDLE scorer = nullptr;
  MERR_CODE rc = QOPC_Init(c->facePool, &scorer);
  if (rc != MERR_NONE) return rc;
  QSVL_OFFSCREEN frames[kMaxFrames];
  const int32_t n = std::min(call->n, kMaxFrames);
  for (int32_t i = 0; i < n; ++i) frames[i] = *call->frames[i];
  if (c->actionFlags != 0 && c->movingObjects.frames != nullptr) {
    rc = SetMovingObjectInfo(scorer, &c->movingObjects);
  }
  if (rc == MERR_NONE) {
    int64_t indices[kMaxFrames] = {};
    QOPC_RESULT result{call->wanted, indices, 0};
    const QOPC_BUFFER block{call->block, call->blockSize};
    rc = QOPC_OptasnapWithPreProcessBlur(scorer, frames, &block, c->blurData, n, &result);
    if (rc == MERR_NONE) {
      *call->best = static_cast<uint32_t>(result.best);
      for (int32_t i = 0; i < call->wanted && i < kMaxFrames; ++i) call->ranks[i] = static_cast<uint32_t>(indices[i]);
    }
  }
  QOPC_Uninit(&scorer);
  return rc;
}

}  // namespace opta_engine
