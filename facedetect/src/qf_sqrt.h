// Integer square roots of the face detector: a 256-entry table root with
// about 8 significant bits, and the window root over it and the support
// layer's exact 64-bit root.
#pragma once

#include <cstdint>

#include "facedetect/qf_support.h"

namespace facedetect {

// T[i] = floor(16 sqrt(i)).
extern const uint8_t qfSquareRootTable[256];
int32_t fpqf_qfSqrtLut(int32_t x);

// The window root of both cascade families: the table root below 2^31, the
// exact root from there up.
inline int64_t qfWindowRoot(int64_t v) {
  return v < (int64_t{1} << 31) ? fpqf_qfSqrtLut(static_cast<int32_t>(v))
                                : static_cast<int64_t>(fpqf_qfSqrt64(static_cast<uint64_t>(v)));
}

// Normalisation factor 2^28 / root by signed 32-bit division, 0 for root 0.
inline int32_t qfNormFromRoot(int64_t root) {
  const int32_t r = static_cast<int32_t>(root);
  if (r == 0) return 0;
  if (r == -1) return -(1 << 28);
  return (1 << 28) / r;
}

}  // namespace facedetect
