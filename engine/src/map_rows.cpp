// Scalar row loops of the difference maps and the binary morphology; the
// formulas are in map_rows.h, the vector twins in map_rows_neon.cpp.
#include "map_rows.h"

namespace opta_engine {

void LumaDiffRow_Scalar(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    out[i] = d > t ? 255 : 0;
  }
}

void ThresholdRow_Scalar(uint8_t* row, int32_t n, uint8_t t) {
  for (int32_t i = 0; i < n; ++i) row[i] = row[i] > t ? 255 : 0;
}

}  // namespace opta_engine
