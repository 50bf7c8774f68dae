// Area-averaging reduction of 8-bit grey images, whole or a rectangle of
// them: each destination pixel is the mean of the source area it covers,
// partly covered source pixels weighed by the part covered.
#pragma once

#include <cstdint>

#include "platform/mmem.h"
#include "qf_memory.h"

namespace facedetect {

// Resizes src (8-bit, one channel) to dst's size; dst must be no larger
// than src in either direction. Returns 0, 2 for a missing or mismatched
// image, 4 without scratch memory (from pool).
int32_t qfResize_area(const qfImage* src, qfImage* dst, MMEM_POOL pool);

// The same for the w x h rectangle of src at (x, y), which must lie inside
// src.
int32_t qfResize_area_rect(const qfImage* src, int32_t x, int32_t y, int32_t w, int32_t h,
                           qfImage* dst, MMEM_POOL pool);

}  // namespace facedetect
