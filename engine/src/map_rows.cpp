// Scalar row loops of the difference maps and the binary morphology; the
// formulas are in map_rows.h, the vector twins in map_rows_neon.cpp.
#include "map_rows.h"

namespace opta_engine {

namespace {

inline int32_t AbsDiff(int32_t a, int32_t b) { return a > b ? a - b : b - a; }
inline bool MidTone(int32_t v) { return v >= kRowMidToneLow && v <= kRowMidToneHigh; }

}  // namespace

void ColorDiffRow444_Scalar(const Row444& r, uint8_t* out, int32_t n, uint8_t t, MidToneSums* sums) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t ya = r.ya[i], yb = r.yb[i];
    const bool same = AbsDiff(ya, yb) <= t && AbsDiff(r.ua[i], r.ub[i]) <= kRowChromaTolerance &&
                      AbsDiff(r.va[i], r.vb[i]) <= kRowChromaTolerance;
    out[i] = same ? 0 : 255;
    if (same && MidTone(ya) && MidTone(yb)) {
      sums->a += static_cast<uint64_t>(ya);
      sums->b += static_cast<uint64_t>(yb);
      sums->count += 1;
    }
  }
}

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
