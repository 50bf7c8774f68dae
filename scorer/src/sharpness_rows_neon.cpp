// NEON twins of the sharpness row loops (sharpness_rows.cpp): 16 cells
// per step, the tail by the scalar twin, the same bytes and sums.
#include <arm_neon.h>

#include "sharpness_rows.h"

void SharpnessCellsLuma8_Neon(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells) {
  int64_t c = 0;
  // A 64-byte load covers 16 cells; the last full load must stay inside
  // the row, which ends 2 bytes after the last sample of cell qw - 1.
  for (; c + 16 <= qw - 1; c += 16) {
    const uint8x16x4_t a = vld4q_u8(r0 + 4 * c);
    const uint8x16x4_t b = vld4q_u8(r2 + 4 * c);
    uint16x8_t lo = vaddl_u8(vget_low_u8(a.val[0]), vget_low_u8(a.val[2]));
    uint16x8_t hi = vaddl_u8(vget_high_u8(a.val[0]), vget_high_u8(a.val[2]));
    lo = vaddw_u8(vaddw_u8(lo, vget_low_u8(b.val[0])), vget_low_u8(b.val[2]));
    hi = vaddw_u8(vaddw_u8(hi, vget_high_u8(b.val[0])), vget_high_u8(b.val[2]));
    vst1q_u8(cells + c, vcombine_u8(vrshrn_n_u16(lo, 2), vrshrn_n_u16(hi, 2)));
  }
  SharpnessCellsLuma8(r0 + 4 * c, r2 + 4 * c, qw - c, cells + c);
}

uint64_t SharpnessRowDiff_Neon(const uint8_t* cur, const uint8_t* prev, int64_t qw) {
  uint64_t sum = 0;
  int64_t c = 1;
  uint32x4_t acc = vdupq_n_u32(0);
  int64_t steps = 0;
  for (; c + 16 <= qw; c += 16) {
    const uint8x16_t v = vld1q_u8(cur + c);
    const uint8x16_t l = vld1q_u8(cur + c - 1);
    const uint8x16_t u = vld1q_u8(prev + c);
    uint16x8_t d = vabdl_u8(vget_low_u8(v), vget_low_u8(l));
    d = vabal_u8(d, vget_high_u8(v), vget_high_u8(l));
    d = vabal_u8(d, vget_low_u8(v), vget_low_u8(u));
    d = vabal_u8(d, vget_high_u8(v), vget_high_u8(u));
    acc = vpadalq_u16(acc, d);  // at most 4 x 255 per lane and step
    if (++steps == 1 << 20) {
      sum += vaddlvq_u32(acc);
      acc = vdupq_n_u32(0);
      steps = 0;
    }
  }
  sum += vaddlvq_u32(acc);
  // The scalar twin counts from its second cell: start it one cell back.
  return sum + SharpnessRowDiff(cur + c - 1, prev + c - 1, qw - c + 1);
}
