// The first stages of the sparse classifier for a row of neighbouring
// windows at once: windows at consecutive columns read each point from
// consecutive bytes, so one pass over a stage's features serves them all.
#pragma once

#include <cstdint>

#include "platform/simd.h"
#include "qf_sparse_eval.h"

namespace facedetect {

// Windows of one row batch: the window at the batch's position and the
// ones at the next columns.
constexpr int32_t QF_SPARSE_ROW_LANES = 16;

// Stage results of a row batch.
struct qfSparseRowResult {
  // The stage that rejected the lane's window, or the number of stages run
  // when it passed them all.
  int32_t stage[QF_SPARSE_ROW_LANES];
  // The classifier's running sum of (stage sum - threshold) >> 10 over the
  // stages the window passed.
  int32_t acc[QF_SPARSE_ROW_LANES];
};

// Runs stages 0 .. stages - 1 (at most the cascade's count) for the windows
// at `position` + lane (lane 0 .. 15), each with norms[lane], exactly as
// runSparseClassifier_32shift does for one window. Lanes outside `live`
// (bit per lane) are computed but end the batch no sooner: it stops after
// the stage where every live lane has been rejected. Every one of the 16
// windows must lie inside the bound planes.
void qfSparseRowStages(const qfSparseCascade* cascade, uint32_t position, const uint32_t* norms, uint32_t live,
                       int32_t rotation_class, int32_t stages, qfSparseRowResult* out);
void qfSparseRowStages_Neon(const qfSparseCascade* cascade, uint32_t position, const uint32_t* norms,
                            uint32_t live, int32_t rotation_class, int32_t stages, qfSparseRowResult* out);

// The stage loop of both twins: stage_sum(stage, base, sum) fills the 16
// lanes' uint32 stage sums (base: the window at `position`); a lane whose
// sum minus the threshold is 0 or less is rejected at that stage, the
// others add (sum - threshold) >> 10 to their acc.
template <typename StageSum>
void qfSparseRowStageLoop(const qfSparseCascade* c, uint32_t position, uint32_t live, int32_t stages,
                          qfSparseRowResult* out, StageSum stage_sum) {
  const qfImage* p0 = c->planes[0];
  const uint8_t* base = p0->imageData + static_cast<int64_t>(position >> 10) * p0->widthStep + (position & 0x3FF);
  for (int32_t l = 0; l < QF_SPARSE_ROW_LANES; ++l) out->acc[l] = 0;
  const int32_t last = stages < c->count ? stages : c->count;
  uint32_t open = (1u << QF_SPARSE_ROW_LANES) - 1;  // lanes not yet rejected
  int32_t i = 0;
  for (; i < last && (open & live) != 0; ++i) {
    const qfSparseStage& st = c->stages[i];
    uint32_t sum[QF_SPARSE_ROW_LANES];
    stage_sum(st, base, sum);
    for (int32_t l = 0; l < QF_SPARSE_ROW_LANES; ++l) {
      if (!(open >> l & 1u)) continue;
      const int32_t d = static_cast<int32_t>(sum[l] - static_cast<uint32_t>(st.threshold));
      if (d <= 0) {
        out->stage[l] = i;
        open &= ~(1u << l);
      } else {
        out->acc[l] += d >> 10;
      }
    }
  }
  for (int32_t l = 0; l < QF_SPARSE_ROW_LANES; ++l)
    if (open >> l & 1u) out->stage[l] = i;
}

#if OPTA_HAVE_NEON
constexpr auto kSparseRowStages = qfSparseRowStages_Neon;
#else
constexpr auto kSparseRowStages = qfSparseRowStages;
#endif

}  // namespace facedetect
