// The LUT Haar offsets that every detector engine binds alike. They depend
// only on the compiled-in tables, the engine's scale count and the row
// length of its verification integral, so the process computes them once,
// the first time an engine is made, and each engine copies them into the
// blocks its own loader allocated in its pool.
#pragma once

#include <cstdint>

#include "qf_cascade.h"

namespace facedetect {

// Scale count the engine loads every cascade with.
constexpr int32_t kEngineScaleCount = 5;
// Side of the engine's verification integrals (its 50 x 50 verification
// image plus the integral's zero row and column).
constexpr int32_t kVerifyIntegralSide = 51;

// Binds the engine's LUT Haar cascade of pose `pose` (0 .. 4), loaded from
// `table`, to the three integral images: the views as fpqf_qfInitialCascade
// sets them, the offsets and descriptors copied from the shared binding
// when the cascade comes from the same compiled-in table with the same
// scale count and the sum view has the shared row length, computed
// otherwise. 1 on success, 0 where fpqf_qfInitialCascade gives 0.
int32_t FDBindEngineHaarCascade(int pose, qfHaarCascade* cascade, const uint8_t* table, const void* sum,
                                const void* sqsum, const void* sum16);

// True when the shared binding of pose `pose` could be made (the build
// embeds its table and the heap had room). For tests.
bool FDSharedHaarBindingReady(int pose);

}  // namespace facedetect
