// NEON twins of the row loops in map_rows.cpp: 16 pixels at a time, the
// remainder of each row through the scalar twin; the same bytes.
#include "map_rows.h"

#include <arm_neon.h>

namespace opta_engine {

constexpr int32_t kLanes = 16;

void LumaDiffRow_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t) {
  const uint8x16_t limit = vdupq_n_u8(t);
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const uint8x16_t d = vabdq_u8(vld1q_u8(a + i), vld1q_u8(b + i));
    vst1q_u8(out + i, vcgtq_u8(d, limit));
  }
  LumaDiffRow_Scalar(a + i, b + i, out + i, n - i, t);
}

void ThresholdRow_Neon(uint8_t* row, int32_t n, uint8_t t) {
  const uint8x16_t limit = vdupq_n_u8(t);
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) vst1q_u8(row + i, vcgtq_u8(vld1q_u8(row + i), limit));
  ThresholdRow_Scalar(row + i, n - i, t);
}

}  // namespace opta_engine
