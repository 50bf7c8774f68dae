// NEON twins of the tracker's window-row sums (optical_flow.cpp): 16
// columns at a time for the integer coarse levels, 8 for the bilinear
// level 0, scalar twins for the tails; the sums are the same integers.
#include <arm_neon.h>

#include "optical_flow_internal.h"

namespace opta_reg {

void CoarseWindowRow_Neon(const uint8_t* ref, const uint8_t* cur, const int8_t* gx, const int8_t* gy, int32_t n,
                          int64_t* sgx, int64_t* sgy) {
  int32_t u = 0;
  int32x4_t ax = vdupq_n_s32(0), ay = vdupq_n_s32(0);
  for (; u + 16 <= n; u += 16) {
    const uint8x16_t i = vld1q_u8(ref + u), j = vld1q_u8(cur + u);
    const int16x8_t e0 = vreinterpretq_s16_u16(vsubl_u8(vget_low_u8(i), vget_low_u8(j)));
    const int16x8_t e1 = vreinterpretq_s16_u16(vsubl_high_u8(i, j));
    const int8x16_t g = vld1q_s8(gx + u), h = vld1q_s8(gy + u);
    const int16x8_t g0 = vmovl_s8(vget_low_s8(g)), g1 = vmovl_high_s8(g);
    const int16x8_t h0 = vmovl_s8(vget_low_s8(h)), h1 = vmovl_high_s8(h);
    ax = vmlal_s16(ax, vget_low_s16(e0), vget_low_s16(g0));
    ax = vmlal_high_s16(ax, e0, g0);
    ax = vmlal_s16(ax, vget_low_s16(e1), vget_low_s16(g1));
    ax = vmlal_high_s16(ax, e1, g1);
    ay = vmlal_s16(ay, vget_low_s16(e0), vget_low_s16(h0));
    ay = vmlal_high_s16(ay, e0, h0);
    ay = vmlal_s16(ay, vget_low_s16(e1), vget_low_s16(h1));
    ay = vmlal_high_s16(ay, e1, h1);
    // Four products of at most 255 x 128 per lane and step: flush each
    // step so the 32-bit lanes cannot overflow on any row length.
    *sgx += vaddlvq_s32(ax);
    *sgy += vaddlvq_s32(ay);
    ax = ay = vdupq_n_s32(0);
  }
  CoarseWindowRow(ref + u, cur + u, gx + u, gy + u, n - u, sgx, sgy);
}

void FineWindowRow_Neon(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, const int8_t* gx,
                        const int8_t* gy, int32_t n, int32_t fx, int32_t fy, int64_t* sgx, int64_t* sgy) {
  int32_t u = 0;
  const int16_t fx16 = int16_t(fx);
  for (; u + 8 <= n; u += 8) {
    const int16x8_t c00 = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(cur0 + u)));
    const int16x8_t c10 = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(cur0 + u + 1)));
    const int16x8_t c01 = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(cur1 + u)));
    const int16x8_t c11 = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(cur1 + u + 1)));
    // 16 c + fx (c' - c) stays within 16-bit range (at most 16 x 255).
    const int16x8_t top = vmlaq_n_s16(vshlq_n_s16(c00, 4), vsubq_s16(c10, c00), fx16);
    const int16x8_t bottom = vmlaq_n_s16(vshlq_n_s16(c01, 4), vsubq_s16(c11, c01), fx16);
    const int16x8_t tb = vsubq_s16(bottom, top);
    const int32x4_t eight = vdupq_n_s32(8);
    const int32x4_t s0 = vshrq_n_s32(vaddq_s32(vmlal_n_s16(vshll_n_s16(vget_low_s16(top), 4), vget_low_s16(tb), int16_t(fy)), eight), 4);
    const int32x4_t s1 = vshrq_n_s32(vaddq_s32(vmlal_high_n_s16(vshll_high_n_s16(top, 4), tb, int16_t(fy)), eight), 4);
    const uint16x8_t r = vmovl_u8(vld1_u8(ref + u));
    const int32x4_t e0 = vsubq_s32(vreinterpretq_s32_u32(vshll_n_u16(vget_low_u16(r), 4)), s0);
    const int32x4_t e1 = vsubq_s32(vreinterpretq_s32_u32(vshll_high_n_u16(r, 4)), s1);
    const int16x8_t g = vmovl_s8(vld1_s8(gx + u)), h = vmovl_s8(vld1_s8(gy + u));
    const int32x4_t px = vaddq_s32(vmulq_s32(e0, vmovl_s16(vget_low_s16(g))), vmulq_s32(e1, vmovl_high_s16(g)));
    const int32x4_t py = vaddq_s32(vmulq_s32(e0, vmovl_s16(vget_low_s16(h))), vmulq_s32(e1, vmovl_high_s16(h)));
    *sgx += vaddlvq_s32(px);
    *sgy += vaddlvq_s32(py);
  }
  FineWindowRow(ref + u, cur0 + u, cur1 + u, gx + u, gy + u, n - u, fx, fy, sgx, sgy);
}

}  // namespace opta_reg
