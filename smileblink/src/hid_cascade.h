// Boosted cascades of the smile and blink detectors: the compiled-in table
// format, the loaded cascade bound to an engine's integral images, the
// four window classifiers and the rectangle overlap test.
#pragma once

#include <cstdint>

#include "platform/qdk_geometry.h"
#include "qf_base.h"

namespace qsmbd {

// Table layout (little-endian 32-bit words): header {size word, stages S,
// features F, window W, window H}, then S stage blocks of 60 + 208 n bytes:
// n, kindCount[13], threshold, n bin pairs, n x 48 lookup values, n
// geometry records of 8 bytes. Tables are arrays of u32 (4-byte aligned).
constexpr int32_t kTableHeaderBytes = 20;
constexpr int32_t kStageHeaderBytes = 60;
constexpr int32_t kFeatureBytes = 208;

struct qfBinPair {
  int32_t offset;
  int32_t scale;
};

struct qfHidStage {
  int32_t threshold;
  int32_t count;
  int32_t kindCount[13];
  const qfBinPair* bins;
  const int32_t* luts;
  uint32_t* packed;
  const uint8_t* geometry;
};

struct qfHidCascade {
  int32_t stageCount;  // the smile runners lower it before each run
  int32_t featureCount;
  int32_t scaleCount;
  int32_t normArea;
  int32_t winWidth;
  int32_t winHeight;
  qfHidStage* stages;
  qfImage sum;    // bound 16-bit integral: width = row length in cells (64)
  qfImage sqSum;  // bound 32-bit integral of squares: width = row length in words
  const int32_t* sqCorner[4];  // (1,1), (W-1,1), (1,H-1), (W-1,H-1)
  const uint16_t* sumCorner[4];
};

qfHidCascade* QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(const void* table, int32_t scaleCount,
                                                        MMEM_POOL pool);
void QSMBD_qfOneTimeForSetImages_SaveMem_ResizeImage(qfHidCascade* cascade);
void QSMBD_qfSetImagesForHaarClassifierCascade_SaveMem_ResizeImage(qfHidCascade* cascade);

// Window position {x, y}; travels as one 64-bit value, x in the low half.
struct qfWindowPos {
  int32_t x;
  int32_t y;
};

// Outcome: 0 flat window, k the 1-based failing stage, -1 passed.
int32_t QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(
    const qfHidCascade* cascade, qfWindowPos pos, int64_t* margin, int32_t reuseFactor,
    int32_t* factor);
int32_t QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(
    const qfHidCascade* cascade, qfWindowPos pos, int64_t* margin, int32_t reuseFactor,
    int32_t* factor);
int32_t QSMBD_qfRunHaarClassifierCascade_Frontal_SaveMem_ResizeImage(
    const qfHidCascade* cascade, qfWindowPos pos, int64_t* margin, int32_t stageLimit,
    int32_t* factor);
int32_t QSMBD_qfRunHaarClassifierCascade_Rear_SaveMem_ResizeImage(
    const qfHidCascade* cascade, qfWindowPos pos, int64_t* margin, int32_t firstStage,
    int32_t factor);

// 1 when a and b overlap enough to be one detection; right and bottom are
// inclusive.
int32_t QSMBD_isValidOverlapping(MRECT a, MRECT b);

}  // namespace qsmbd
