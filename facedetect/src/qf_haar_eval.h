// LUT Haar cascade evaluation: binding a loaded cascade to the integral
// images (offsets for every scale and rotation class), the window geometry
// of one scale and the evaluation of one window.
#pragma once

#include <cstdint>

#include "qf_cascade.h"

namespace facedetect {

// Scaled class-1 geometry of one feature: its offsets (anchor points and
// step vectors in window pixels) and the rectangles they read.
struct qfHaarGeometry {
  int32_t count;           // number of offsets (3, 4 or 6)
  int32_t xy[6][2];        // each offset as (x, y)
  bool is_point[6];        // anchor point (true) or step vector
  int32_t rect_count;
  int32_t rect[3][4];      // x, y, w, h of the rectangles read
};

// Geometry of a feature of the given kind at factor f (k = trunc(1024 f)),
// from its packed table rectangles. False for an unknown kind.
bool qfHaarScaledGeometry(int kind, const qfHaarFeature& feature, double factor,
                          qfHaarGeometry* geometry);

// A step vector of the window turned into a rotation class (class 2 the
// quarter turn (x, y) -> (y, -x), class 3 (x, y) -> (-y, x), class 4 the half
// turn).
inline void qfMapHaarVector(int32_t rotation_class, int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  switch (rotation_class) {
    case 2: *ox = y; *oy = -x; return;
    case 3: *ox = -y; *oy = x; return;
    case 4: *ox = -x; *oy = -y; return;
    default: *ox = x; *oy = y; return;
  }
}

// Offsets of a scaled feature for a rotation class in an N x N window over
// an integral image of `stride` elements a row (the binding's own step),
// and the packed descriptor when one is asked for; returns their count.
int32_t qfHaarClassOffsets(const qfHaarGeometry& geometry, int32_t rotation_class, int32_t n,
                           int32_t stride, int32_t* out, uint32_t* descriptor);

// Value of a 20 x 20 model's feature (any, not only a bound cascade's) for
// a window at factor f and class c, over a 32-bit integral whose rows have
// `stride` elements, `window` pointing at the window's top-left element:
// what the bound stage sums compute, for a trainer choosing features. Its bin
// is qfFeatureBin(value, norm, 8192 - stored offset, scale).
int32_t qfHaarUnboundFeatureValue(int kind, const qfHaarFeature& feature, double factor,
                                  int32_t rotation_class, const uint32_t* window, int32_t stride);

// Factor of scale index s of a cascade with S scales, as the binding
// computes it (1.2^(S-1), then x 0.8333333333333334 per index).
double qfHaarScaleFactor(int32_t scale_count, int32_t s);

// Binds the cascade to the three integral images (qfImage or qfMat each) and
// fills its offsets and descriptors; 1 on success, 0 when a view cannot be
// made, the sum image is not 32-bit or a feature kind is unknown.
int32_t fpqf_qfInitialCascade(qfHaarCascade* cascade, const void* sum, const void* sqsum,
                              const void* sum16);

// The two steps of the binding: the three views (0 when a view cannot be
// made or the sum image is not 32-bit), then the offsets and descriptors for
// an integral of `stride` elements a row (0 for an unknown feature kind).
int32_t qfBindHaarViews(qfHaarCascade* cascade, const void* sum, const void* sqsum, const void* sum16);
int32_t qfBindHaarOffsets(qfHaarCascade* cascade, int32_t stride);

// The two blocks the binding fills, each one allocation of the loader:
// offsets (four classes of S x O words) and descriptors (four classes of F
// words). Null and 0 for a cascade without stages.
struct qfHaarBoundBlocks {
  int32_t* offsets;
  uint64_t offsetCount;
  uint32_t* descriptors;
  uint64_t descriptorCount;
};
qfHaarBoundBlocks qfHaarBlocks(const qfHaarCascade& cascade);

qfHaarCascade* qfSetImagesForHaarClassifierCascade(qfHaarCascade* cascade, double factor);

// 1 accepted; 0 for a window without variance (score 0) or rejected by stage
// 0; -k rejected by stage k (score untouched).
int32_t qfRunLUTHaarClassifierCascade(qfHaarCascade* cascade, uint64_t point, int32_t rotation_class,
                                      int32_t scale_index, int32_t* score);

// Stage sums of rotation classes 1 .. 4.
int32_t qfComputeStageSum(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                          const uint32_t* window);
int32_t qfComputeStageSum2(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                           const uint32_t* window);
int32_t qfComputeStageSum3(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                           const uint32_t* window);
int32_t qfComputeStageSum4(const qfHaarStage* stage, const int32_t* offsets, uint32_t norm,
                           const uint32_t* window);

// Normalisation factor of the window at (x, y) for scale index s (the
// corners must be set for that scale): 2^28 / isqrt(A_s x sqsum - sum^2);
// false for a window without variance.
bool qfHaarWindowNorm(const qfHaarCascade* cascade, int32_t x, int32_t y, int32_t scale_index,
                      int32_t* norm);

// Bin of feature j (index in the stage's record order) of a stage for the
// window at pointer `window`, class c and scale s: the very arithmetic of
// the stage sums, for the trainer.
int32_t qfHaarFeatureBin(const qfHaarStage* stage, int32_t feature_index, int32_t rotation_class,
                         int32_t scale_index, int32_t norm, const uint32_t* window);

// Variants without a caller in the detector's road: stage sums over the
// packed base-scale descriptors on a 16-bit integral of 256 (_8) or 512 (_9)
// elements a row, each rectangle sum taken modulo 65536; classifiers over
// them from a given first stage with a window descriptor carrying n; and
// the model-size normalisation of such window lists.
struct qfShortWindow {
  uint32_t index;  // element index into the 16-bit image
  uint32_t norm;
};
int32_t qfComputeShortStageSum_8(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t qfComputeShortStageSum2_8(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t qfComputeShortStageSum3_8(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t qfComputeShortStageSum4_8(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t qfComputeShortStageSum_9(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t qfComputeShortStageSum2_9(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t qfComputeShortStageSum3_9(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t qfComputeShortStageSum4_9(const qfHaarStage* stage, const uint32_t* descriptors, uint32_t norm, const uint16_t* window);
int32_t runClassifier_8(const qfHaarCascade* cascade, const qfShortWindow* window, int32_t slot,
                        int32_t rotation_class, int32_t* score, int32_t first_stage);
int32_t runClassifier_9(const qfHaarCascade* cascade, const qfShortWindow* window, int32_t slot,
                        int32_t rotation_class, int32_t* score, int32_t first_stage);
void ComputeInvVar_FT(const qfHaarCascade* cascade, const void* unused, qfShortWindow* windows, uint32_t count);
void ComputeInvVar_FD(const qfHaarCascade* cascade, const void* unused, qfShortWindow* windows, uint32_t count);

inline uint64_t qfPackPoint(int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

}  // namespace facedetect
