// Row loops shared by the difference maps and the binary morphology, with
// their vector twins (platform/simd.h convention). Both twins follow the
// formulas below and give the same bytes:
//   LumaDiffRow:  out[i] = |a[i] - b[i]| > t ? 255 : 0
//   ThresholdRow: row[i] = row[i] > t ? 255 : 0   (in place)
#pragma once

#include "platform/simd.h"

#include <cstdint>

namespace opta_engine {

void LumaDiffRow_Scalar(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t);
void ThresholdRow_Scalar(uint8_t* row, int32_t n, uint8_t t);

#if OPTA_HAVE_NEON
void LumaDiffRow_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t);
void ThresholdRow_Neon(uint8_t* row, int32_t n, uint8_t t);
#endif

inline void LumaDiffRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t) {
#if OPTA_HAVE_NEON
  LumaDiffRow_Neon(a, b, out, n, t);
#else
  LumaDiffRow_Scalar(a, b, out, n, t);
#endif
}

inline void ThresholdRow(uint8_t* row, int32_t n, uint8_t t) {
#if OPTA_HAVE_NEON
  ThresholdRow_Neon(row, n, t);
#else
  ThresholdRow_Scalar(row, n, t);
#endif
}

}  // namespace opta_engine
