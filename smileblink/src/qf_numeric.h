// Integral images, grouping of candidate windows and the 64-bit integer
// square root of the smile and blink detectors.
#pragma once

#include <cstdint>

#include "integer_sqrt.h"
#include "qf_base.h"

namespace qsmbd {

struct qfRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct qfScoredCandidate {
  int32_t reserved0;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t reserved1;
  int64_t score;
};
static_assert(sizeof(qfScoredCandidate) == 32, "eye candidate is 32 bytes");

struct qfCandidateGroup {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t count;
  int32_t unused;
  int64_t score;
};
static_assert(sizeof(qfCandidateGroup) == 32, "group record is 32 bytes");

// The eye result element: 20 bytes, the fifth word not written.
struct qfEyeResult {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t unused;
};
static_assert(sizeof(qfEyeResult) == 20, "eye result is 20 bytes");

// Entry v is v * v: the support layer's table of squares.
inline constexpr const uint32_t (&iqmfb_qf8x32fSqrTab)[256] = facedetect::fpqf_qf8x32fSqrTab;

// 16-bit integral (plain: sums mod 2^16; Compress: (sum >> 1) mod 2^16) and
// optionally the 32-bit integral of squares. The 16-bit buffer needs
// height + 3 rows: the two rows after row height hold the exact 32-bit
// column totals.
void QSMBD_IntegralImage_8u16u_32s_C1R(const uint8_t* src, int32_t srcStep, uint16_t* sum,
                                       int32_t sumStep, int32_t* sqSum, int32_t sqSumStep,
                                       qfSize size);
void QSMBD_IntegralImage_8u16u_32s_C1R_Compress(const uint8_t* src, int32_t srcStep,
                                                uint16_t* sum, int32_t sumStep, int32_t* sqSum,
                                                int32_t sqSumStep, qfSize size);
// Full 32-bit integral of an 8-bit matrix (and of its squares).
void QSMBD_qfIntegral(const void* src, void* sum, void* sqSum);

int QSMBD_is_equal(const void* a, const void* b, void* unused);
int QSMBD_is_equal_mini(const void* a, const void* b, void* unused);

MERR_CODE QSMBD_PatternRec_Simple(const qfSeq* rects, qfSeq* out, int32_t ignored, MMEM_POOL pool);
MERR_CODE QSMBD_PatternRec_Mini(const qfSeq* candidates, qfSeq* out, int32_t minNeighbours,
                                MMEM_POOL pool);
MERR_CODE QSMBD_PatternRec(const qfSeq* candidates, qfSeq* groups, qfSeq* result,
                           int32_t minNeighbours, MMEM_POOL pool);


}  // namespace qsmbd
