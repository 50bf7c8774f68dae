// Sparse cascade evaluation: binding (byte offsets of every point in the
// four rotation classes), window geometry, per-window normalisation of a
// window list and the stage classifier of one window.
#pragma once

#include <cstdint>

#include "qf_cascade.h"

namespace facedetect {

// Row length of the engine's 16-bit and squared-sum integrals; also the
// factor of y in a window position.
constexpr int32_t QF_SPARSE_ROW = 1024;

struct qfSparseWindow {
  uint32_t position;  // (y << 10) | x
  uint32_t norm;      // normalisation factor n
};

// Decoded point word.
struct qfSparsePoint {
  int32_t x, y, level;
};
inline qfSparsePoint qfDecodeSparsePoint(uint16_t word) {
  return {word & 31, (word >> 5) & 31, word >> 10};
}

// Byte offset of a point for a rotation class from the window's top-left in
// plane 0 (plane_bytes = row step x height of plane 0).
int32_t qfSparsePointOffset(qfSparsePoint p, int32_t rotation_class, int32_t model_width,
                            int32_t plane_bytes, int32_t level_step);

// 1 on success; 0 when a view cannot be made, a plane is missing or a point
// names a level above 3.
int32_t qfInitialSparseCascade_32shift(qfSparseCascade* cascade, const void* sum,
                                       const void* sqsum, const void* sum16,
                                       qfImage* const planes[4]);

void qfSetImagesForSparseClassifierCascade(qfSparseCascade* cascade, const void* unused,
                                           double factor);

void fpqf_ComputeSparseInvVar_32shift(qfSparseCascade* cascade, int32_t scale_index,
                                      qfSparseWindow* windows, uint32_t count);

// 1 accepted or minus the rejecting stage; the score is written in both cases.
int32_t runSparseClassifier_32shift(const qfSparseCascade* cascade, const qfSparseWindow* window,
                                    int32_t rotation_class, int32_t* score, int32_t first_stage);

// The classifier's stages from `from_stage` on, with `acc` summed over the
// stages before it and the score divided by `run` (above 0): what
// runSparseClassifier_32shift does after those stages. The arguments are
// the caller's to check.
int32_t qfSparseClassifierFrom(const qfSparseCascade* cascade, const qfSparseWindow* window,
                               int32_t rotation_class, int32_t from_stage, int32_t acc, int32_t run,
                               int32_t* score);

// Sum of a stage's responses through packed offsets: each u32 holds two
// 16-bit byte offsets from `window` (first point in the low half), the
// features' points in the stage's order (k positive, then k negative).
int32_t fpqf_qfSparseLutSum(const qfSparseStage* stage, const uint32_t* packed_offsets, int32_t inv_norm,
                            const uint8_t* window);

// Variants without a caller in the detector's road.
// Binding with 16-bit offsets, two points to a u32 (first point low), into
// both offset sets: the first from planes, the second from planes2.
int32_t fpqf_InitialSparseCascade(qfSparseCascade* cascade, const void* sum, const void* sqsum,
                                  const void* sum16, qfImage* const planes[4],
                                  qfImage* const planes2[4]);
// Classifier over the first packed set; position x in bits 0-7, y from bit 8;
// the score divides by the full stage count.
int32_t fpqf_runSparseClassifier(const qfSparseCascade* cascade, const qfSparseWindow* window,
                                 int32_t rotation_class, int32_t* score, int32_t first_stage);
// Whole-window classifiers at (x low, y high) over the second packed set and
// plane set, computing n themselves from the first view (a 16-bit integral)
// and the squared sums; the score is written on rejection too.
int32_t fpqf_qfRunLUTSparseClassifierCascade(const qfSparseCascade* cascade, uint64_t point,
                                             int32_t rotation_class, int32_t* score);
int32_t fpqf_qfRunLUTSparseClassifierCascade_32shift(const qfSparseCascade* cascade, uint64_t point,
                                                     int32_t rotation_class, int32_t* score);
// fpqf_ComputeSparseInvVar_32shift for images of 256-element rows.
void fpqf_ComputeSparseInvVar(qfSparseCascade* cascade, int32_t scale_index, qfSparseWindow* windows,
                              uint32_t count);

// Bin of feature j (in the stage's size order) for a window, for the trainer.
int32_t qfSparseFeatureBin(const qfSparseCascade* cascade, int32_t stage_index,
                           int32_t feature_index, const qfSparseWindow* window,
                           int32_t rotation_class);

}  // namespace facedetect
