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

// Applies one stage's sums to the lanes still open (bit per lane): a lane
// whose sum minus the threshold is 0 or less is closed with `stage` as its
// rejecting stage, the others add (sum - threshold) >> 10 to their acc.
void qfSparseRowVerdicts(const uint32_t* sum, int32_t threshold, int32_t stage, uint32_t* open,
                         qfSparseRowResult* out);

#if OPTA_HAVE_NEON
constexpr auto kSparseRowStages = qfSparseRowStages_Neon;
#else
constexpr auto kSparseRowStages = qfSparseRowStages;
#endif

}  // namespace facedetect
