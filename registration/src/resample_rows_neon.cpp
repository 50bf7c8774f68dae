// NEON twins of the resampling row primitives (resample_rows.cpp): whole
// vectors first, the scalar twin for the tail, the same bytes throughout.
#include <arm_neon.h>

#include "resample_internal.h"

namespace opta_reg {

// Processes rows in blocks of 16 outputs, pairs or macropixels (8 for the nine-tap average) and
// hands what is left to the scalar function with every pointer moved past the finished part. A row
// shorter than one block is therefore done entirely by the scalar code. The byte averages widen to
// 16 bits before adding, and the ninth goes on to 32 bits for its multiplication.
void HalveRow_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint16x8_t lo = vaddq_u16(vpaddlq_u8(vld1q_u8(a + 2 * i)), vpaddlq_u8(vld1q_u8(b + 2 * i)));
    const uint16x8_t hi =
        vaddq_u16(vpaddlq_u8(vld1q_u8(a + 2 * i + 16)), vpaddlq_u8(vld1q_u8(b + 2 * i + 16)));
    // The narrowing shift truncates as the scalar >> 2 does; a rounding shift would give different
    // bytes.
    vst1q_u8(out + i, vcombine_u8(vshrn_n_u16(lo, 2), vshrn_n_u16(hi, 2)));
  }
  // With n = 37 the loop leaves i at 32, so the last 5 outputs start at source byte 64.
  HalveRow(a + 2 * i, b + 2 * i, out + i, n - i);
}

void DecimateRow4_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    // The load takes whole groups of four, so byte 4 * i + 3 of each group must be readable
    // although val[1] and val[3] go unused.
    const uint8x16x4_t ra = vld4q_u8(a + 4 * i);
    const uint8x16x4_t rb = vld4q_u8(b + 4 * i);
    const uint16x8_t lo = vaddq_u16(vaddl_u8(vget_low_u8(ra.val[0]), vget_low_u8(ra.val[2])),
                                    vaddl_u8(vget_low_u8(rb.val[0]), vget_low_u8(rb.val[2])));
    const uint16x8_t hi = vaddq_u16(vaddl_high_u8(ra.val[0], ra.val[2]),
                                    vaddl_high_u8(rb.val[0], rb.val[2]));
    vst1q_u8(out + i, vcombine_u8(vshrn_n_u16(lo, 2), vshrn_n_u16(hi, 2)));
  }
  DecimateRow4(a + 4 * i, b + 4 * i, out + i, n - i);
}

// An 8-byte block read as four 16-bit words w0..w3 holds tap 0 in the low
// byte of w0, tap 3 in the high byte of w1 and tap 6 in the low byte of w3.
static inline uint16x8_t Taps036(const uint8_t* p) {
  // Each of the eight lanes covers one 8-byte block; w.val[2], bytes 4 and 5, holds no tap.
  const uint16x8x4_t w = vld4q_u16(reinterpret_cast<const uint16_t*>(p));
  const uint16x8_t low = vdupq_n_u16(0xFF);
  return vaddq_u16(vaddq_u16(vandq_u16(w.val[0], low), vshrq_n_u16(w.val[1], 8)),
                   vandq_u16(w.val[3], low));
}

void DecimateRow8_Neon(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
  int i = 0;
  // 116508 is 2^20 / 9 rounded down, so exact multiples of 9 land one lower: 2295 * 116508 >> 20
  // is 254, not 255.
  const uint32x4_t mul = vdupq_n_u32(116508u);
  for (; i + 8 <= n; i += 8) {
    const uint16x8_t sum = vaddq_u16(vaddq_u16(Taps036(a + 8 * i), Taps036(b + 8 * i)),
                                     Taps036(c + 8 * i));
    // The sums fit 16 bits but their products do not, hence the widening before the
    // multiplication.
    const uint32x4_t lo = vshrq_n_u32(vmulq_u32(vmovl_u16(vget_low_u16(sum)), mul), 20);
    const uint32x4_t hi = vshrq_n_u32(vmulq_u32(vmovl_high_u16(sum), mul), 20);
    vst1_u8(out + i, vmovn_u16(vcombine_u16(vmovn_u32(lo), vmovn_u32(hi))));
  }
  DecimateRow8(a + 8 * i, b + 8 * i, c + 8 * i, out + i, n - i);
}

void SplitPairsRow_Neon(const uint8_t* src, uint8_t* even, uint8_t* odd, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16x2_t p = vld2q_u8(src + 2 * i);
    vst1q_u8(even + i, p.val[0]);
    vst1q_u8(odd + i, p.val[1]);
  }
  SplitPairsRow(src + 2 * i, even + i, odd + i, n - i);
}

void ReplicatePairsRow_Neon(const uint8_t* src, uint8_t* even, uint8_t* odd, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16x2_t p = vld2q_u8(src + 2 * i);
    // Interleaving a vector with itself writes every byte twice in a row.
    vst2q_u8(even + 2 * i, (uint8x16x2_t{{p.val[0], p.val[0]}}));
    vst2q_u8(odd + 2 * i, (uint8x16x2_t{{p.val[1], p.val[1]}}));
  }
  ReplicatePairsRow(src + 2 * i, even + 2 * i, odd + 2 * i, n - i);
}

void ReplicateRow_Neon(const uint8_t* src, uint8_t* out, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t s = vld1q_u8(src + i);
    vst2q_u8(out + 2 * i, (uint8x16x2_t{{s, s}}));
  }
  ReplicateRow(src + i, out + 2 * i, n - i);
}

void UyvyCopyRow_Neon(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int n) {
  int w = 0;
  for (; w + 16 <= n; w += 16) {
    const uint8x16x4_t m = vld4q_u8(src + 4 * w);
    // Bytes 1 and 3 of a macropixel are its left and right luma, so interleaving them restores
    // pixel order.
    vst2q_u8(y + 2 * w, (uint8x16x2_t{{m.val[1], m.val[3]}}));
    vst2q_u8(u + 2 * w, (uint8x16x2_t{{m.val[0], m.val[0]}}));
    vst2q_u8(v + 2 * w, (uint8x16x2_t{{m.val[2], m.val[2]}}));
  }
  UyvyCopyRow(src + 4 * w, y + 2 * w, u + 2 * w, v + 2 * w, n - w);
}

}  // namespace opta_reg
