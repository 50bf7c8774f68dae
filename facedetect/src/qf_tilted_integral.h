// The face detector's full integral: plain, squared and 45-degree tilted
// sums of an 8-bit image, the tilted sums as OpenCV's integral3 defines
// them (its third output).
#pragma once

#include <cstdint>

#include "platform/mmem.h"

namespace facedetect {

// src: an 8-bit one-channel qfImage or qfMat of W x H. sum: 32-bit, sqsum:
// 64-bit, tilted: 32-bit, each (W + 1) x (H + 1); sqsum and tilted may be
// null. With X, Y from 0:
//   sum(X, Y)    = sum of src(x, y) over x < X, y < Y;
//   sqsum(X, Y)  = the same of src(x, y)^2;
//   tilted(X, Y) = sum of src(x, y) over y < Y, |x - X + 1| <= Y - 1 - y
// (the triangle whose apex is the pixel above-left of (X, Y), widening
// upward; pixels outside the image count 0). Returns 0, 2 for a missing or
// mismatched image, 4 without scratch memory.
int32_t fpqf_qfIntegral(const void* src, void* sum, void* sqsum, void* tilted, MMEM_POOL pool);

}  // namespace facedetect
