// Integral images of the face detector and the box-mean pyramid planes made
// from them.
#pragma once

#include <cstdint>

#include "qf_memory.h"

namespace facedetect {

struct qfSize {
  int32_t width;
  int32_t height;
};

// 32-bit sum and squared-sum integrals of a small 8-bit image (the 50 x 50
// verification image): both one row and one column larger than the source,
// row 0 and column 0 zero. The squared sums are 32-bit (QF_DEPTH_32S) or
// 64-bit (QF_DEPTH_64S). Nothing is done when the sizes do not match.
void fpqf_qfIntegral_smallrect(const qfImage* src, qfImage* sum, qfImage* sqsum);

// Level k (1..3) of the pyramid: dst(x0 + x, y0 + y) = mean of the 2^k box at
// (x, y) of the image whose 16-bit integral is given (width x height source,
// integral (width + 1) x (height + 1) elements).
void fpqf_ComputeimgpyramidbasedonIntegral(qfImage* dst, const qfImage* integral, int32_t width,
                                           int32_t height, int32_t level, int32_t x0, int32_t y0);

// 16-bit integral (sums modulo 65536) of a width x height source and, when
// sqsum is given, its 32-bit squared-sum integral. The sum buffer holds
// height + 3 rows (rows height + 1 and height + 2 carry 32-bit running column
// sums); the squared-sum buffer height + 2 rows (row height + 1 is scratch).
void iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(const uint8_t* src, uint32_t src_step,
                                                   uint16_t* sum, int32_t sum_step,
                                                   uint32_t* sqsum, int32_t sqsum_step,
                                                   qfSize size);

// The row-sum integrals of the detector's other scans, all of the standard
// definition (the plain integral with its squared sums, as OpenCV's
// integral gives them, kept modulo 2^16 and 2^32): sum and sqsum are
// (width + 1) x (height + 1) with row 0 and column 0 zero; sum(x, y) adds
// the source over columns < x and rows < y. sqsum may be null. Nothing is
// done for a missing buffer, an empty size or rows too short.
void iqfIntegralImage_8u16u_32s_C1R_FD(const uint8_t* src, uint32_t src_step, uint16_t* sum,
                                       int32_t sum_step, uint32_t* sqsum, int32_t sqsum_step,
                                       qfSize size);
void iqfIntegralImage_8u16u_32s_C1R_FT(const uint8_t* src, uint32_t src_step, uint16_t* sum,
                                       int32_t sum_step, uint32_t* sqsum, int32_t sqsum_step,
                                       qfSize size);
void iqfIntegralImage_8u16u_32s_C1R_SPARSE_FT(const uint8_t* src, uint32_t src_step,
                                              uint16_t* sum, int32_t sum_step, uint32_t* sqsum,
                                              int32_t sqsum_step, qfSize size);

}  // namespace facedetect
