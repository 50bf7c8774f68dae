// NEON twins of the row loops in map_rows.cpp: 16 pixels at a time, the
// remainder of each row through the scalar twin; the same bytes.
#include "map_rows.h"

#include <arm_neon.h>

namespace opta_engine {

// Processes rows in blocks of 16 bytes, building comparison masks that are 255 where a test holds
// and 0 elsewhere, which serve directly as output or as selectors for the sums. Each function then
// hands the last 0 to 15 pixels to its scalar twin, so n = 35 runs two blocks and leaves 3.
constexpr int32_t kLanes = 16;

void ColorDiffRow444_Neon(const Row444& r, uint8_t* out, int32_t n, uint8_t t, MidToneSums* sums) {
  const uint8x16_t limit = vdupq_n_u8(t), chroma = vdupq_n_u8(kRowChromaTolerance);
  const uint8x16_t low = vdupq_n_u8(kRowMidToneLow), high = vdupq_n_u8(kRowMidToneHigh);
  // Per-lane sums of one row; each 16 pixels add at most 2 x 255 per lane.
  uint32x4_t sumA = vdupq_n_u32(0), sumB = vdupq_n_u32(0), count = vdupq_n_u32(0);
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const uint8x16_t ya = vld1q_u8(r.ya + i), yb = vld1q_u8(r.yb + i);
    uint8x16_t same = vcleq_u8(vabdq_u8(ya, yb), limit);
    same = vandq_u8(same, vcleq_u8(vabdq_u8(vld1q_u8(r.ua + i), vld1q_u8(r.ub + i)), chroma));
    same = vandq_u8(same, vcleq_u8(vabdq_u8(vld1q_u8(r.va + i), vld1q_u8(r.vb + i)), chroma));
    // The mask marks equal pixels, so it is inverted to write 255 for changed ones.
    vst1q_u8(out + i, vmvnq_u8(same));
    uint8x16_t mid = vandq_u8(same, vandq_u8(vcgeq_u8(ya, low), vcleq_u8(ya, high)));
    mid = vandq_u8(mid, vandq_u8(vcgeq_u8(yb, low), vcleq_u8(yb, high)));
    // Pixels outside the mask become 0 and add nothing. Two widening pairwise adds put four bytes
    // into each 32-bit lane, at most 1020 per block.
    sumA = vpadalq_u16(sumA, vpaddlq_u8(vandq_u8(ya, mid)));
    sumB = vpadalq_u16(sumB, vpaddlq_u8(vandq_u8(yb, mid)));
    // Shifting 255 right by 7 leaves 1, so each selected pixel counts once.
    count = vpadalq_u16(count, vpaddlq_u8(vshrq_n_u8(mid, 7)));
  }
  // Adds to the caller's totals, which therefore accumulate over rows and must be zeroed
  // beforehand.
  sums->a += vaddlvq_u32(sumA);
  sums->b += vaddlvq_u32(sumB);
  sums->count += vaddlvq_u32(count);
  const Row444 rest{r.ya + i, r.ua + i, r.va + i, r.yb + i, r.ub + i, r.vb + i};
  ColorDiffRow444_Scalar(rest, out + i, n - i, t, sums);
}

void LumaDiffRow_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t) {
  const uint8x16_t limit = vdupq_n_u8(t);
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const uint8x16_t d = vabdq_u8(vld1q_u8(a + i), vld1q_u8(b + i));
    // The comparison is strict: a difference equal to t gives 0, and t = 255 never gives 255.
    vst1q_u8(out + i, vcgtq_u8(d, limit));
  }
  LumaDiffRow_Scalar(a + i, b + i, out + i, n - i, t);
}

void ThresholdRow_Neon(uint8_t* row, int32_t n, uint8_t t) {
  const uint8x16_t limit = vdupq_n_u8(t);
  int32_t i = 0;
  // Each block is loaded before it is stored, so working in place is fine.
  for (; i + kLanes <= n; i += kLanes) vst1q_u8(row + i, vcgtq_u8(vld1q_u8(row + i), limit));
  ThresholdRow_Scalar(row + i, n - i, t);
}

}  // namespace opta_engine
