// Vector twins of the forward transform with quantisation (forward_dct.cpp)
// for the AArch64 vector unit: eight columns or rows per 16-bit vector,
// the same wrapping and saturating arithmetic, so the coefficients are
// the same as the scalar ones for any input.
#include <arm_neon.h>

#include <cstddef>

#include "forward_dct.h"

namespace qjl {

namespace {

// (x * c) >> 8 in 32 bits, saturated to 16 bits.
inline int16x8_t P8v(int16x8_t x, int16_t c) {
  // Only the multiplier 334 exceeds 256, so only there can the narrowing saturate, once x passes
  // 25115: 25116 * 334 >> 8 is 32768, kept as 32767.
  int32x4_t lo = vmull_n_s16(vget_low_s16(x), c);
  int32x4_t hi = vmull_n_s16(vget_high_s16(x), c);
  return vcombine_s16(vqshrn_n_s32(lo, 8), vqshrn_n_s32(hi, 8));
}

// Works in place, one transform per lane: every input is read into t0..t7 before the first output
// overwrites x.
template <bool kLevelShift>
inline void Kernel8v(int16x8_t* x) {
  int16x8_t t0 = vaddq_s16(x[0], x[7]), t7 = vsubq_s16(x[0], x[7]);
  int16x8_t t1 = vaddq_s16(x[1], x[6]), t6 = vsubq_s16(x[1], x[6]);
  int16x8_t t2 = vaddq_s16(x[2], x[5]), t5 = vsubq_s16(x[2], x[5]);
  int16x8_t t3 = vaddq_s16(x[3], x[4]), t4 = vsubq_s16(x[3], x[4]);
  if (kLevelShift) {
    // Each of t0..t3 sums two samples, so 256 takes 128 off both; in the differences the offset
    // cancels.
    const int16x8_t shift = vdupq_n_s16(256);
    t0 = vsubq_s16(t0, shift);
    t1 = vsubq_s16(t1, shift);
    t2 = vsubq_s16(t2, shift);
    t3 = vsubq_s16(t3, shift);
  }
  int16x8_t t10 = vaddq_s16(t0, t3), t13 = vsubq_s16(t0, t3), t11 = vaddq_s16(t1, t2), t12 = vsubq_s16(t1, t2);
  int16x8_t z1 = P8v(vaddq_s16(t12, t13), 181);
  x[0] = vaddq_s16(t10, t11);
  x[4] = vsubq_s16(t10, t11);
  x[2] = vaddq_s16(t13, z1);
  x[6] = vsubq_s16(t13, z1);
  int16x8_t a = vaddq_s16(t4, t5), b = vaddq_s16(t5, t6), c = vaddq_s16(t6, t7);
  int16x8_t z5 = P8v(vsubq_s16(a, c), 98);
  int16x8_t z2 = vaddq_s16(P8v(a, 139), z5), z4 = vaddq_s16(P8v(c, 334), z5), z3 = P8v(b, 181);
  int16x8_t z11 = vaddq_s16(t7, z3), z13 = vsubq_s16(t7, z3);
  x[5] = vaddq_s16(z13, z2);
  x[3] = vsubq_s16(z13, z2);
  x[1] = vaddq_s16(z11, z4);
  x[7] = vsubq_s16(z11, z4);
}

// After the 16-bit and 32-bit exchanges, b0.val[0] holds lane 0 of rows 0..3 in its low half and
// lane 4 in its high half; b2.val[0] holds the same of rows 4..7. Joining the low halves gives
// column 0, the high halves column 4.
inline void Transpose8x8(int16x8_t* x) {
  int16x8x2_t a0 = vtrnq_s16(x[0], x[1]), a1 = vtrnq_s16(x[2], x[3]);
  int16x8x2_t a2 = vtrnq_s16(x[4], x[5]), a3 = vtrnq_s16(x[6], x[7]);
  int32x4x2_t b0 = vtrnq_s32(vreinterpretq_s32_s16(a0.val[0]), vreinterpretq_s32_s16(a1.val[0]));
  int32x4x2_t b1 = vtrnq_s32(vreinterpretq_s32_s16(a0.val[1]), vreinterpretq_s32_s16(a1.val[1]));
  int32x4x2_t b2 = vtrnq_s32(vreinterpretq_s32_s16(a2.val[0]), vreinterpretq_s32_s16(a3.val[0]));
  int32x4x2_t b3 = vtrnq_s32(vreinterpretq_s32_s16(a2.val[1]), vreinterpretq_s32_s16(a3.val[1]));
  auto lo = [](int32x4_t p, int32x4_t q) {
    return vreinterpretq_s16_s64(vcombine_s64(vget_low_s64(vreinterpretq_s64_s32(p)), vget_low_s64(vreinterpretq_s64_s32(q))));
  };
  auto hi = [](int32x4_t p, int32x4_t q) {
    return vreinterpretq_s16_s64(vcombine_s64(vget_high_s64(vreinterpretq_s64_s32(p)), vget_high_s64(vreinterpretq_s64_s32(q))));
  };
  x[0] = lo(b0.val[0], b2.val[0]);
  x[1] = lo(b1.val[0], b3.val[0]);
  x[2] = lo(b0.val[1], b2.val[1]);
  x[3] = lo(b1.val[1], b3.val[1]);
  x[4] = hi(b0.val[0], b2.val[0]);
  x[5] = hi(b1.val[0], b3.val[0]);
  x[6] = hi(b0.val[1], b2.val[1]);
  x[7] = hi(b1.val[1], b3.val[1]);
}

// F[u][v] as rows u (lanes v).
inline void TransformV(int16x8_t* x, const uint8_t* src, uint32_t step, int32_t pitch) {
  if (step < 1 || step > 4) step = 2;
  for (int r = 0; r < 8; ++r) {
    // The pitch is widened before the multiply and keeps its sign, so rows may also run upwards in
    // memory.
    const uint8_t* row = src + ptrdiff_t(r) * pitch;
    uint8x8_t bytes;
    if (step == 1) {
      bytes = vld1_u8(row);
    } else {
      // Gathered one by one: a de-interleaving load would read past the
      // last sample of the row.
      uint8_t g[8];
      for (int c = 0; c < 8; ++c) g[c] = row[size_t(c) * step];
      bytes = vld1_u8(g);
    }
    x[r] = vreinterpretq_s16_u16(vmovl_u8(bytes));
  }
  // The column pass needs no transpose, as each vector is already a row. The second transpose puts
  // row u back in x[u], the order in which QuantiseV pairs it with scale + 8 * u.
  Kernel8v<true>(x);
  Transpose8x8(x);
  Kernel8v<false>(x);
  Transpose8x8(x);
}

template <bool kRound>
inline void QuantiseV(int16_t* out, const int16x8_t* f, const uint16_t* scale) {
  for (int u = 0; u < 8; ++u) {
    const uint16x8_t m = vld1q_u16(scale + 8 * u);
    // The largest magnitude, 32768 * 65535, still fits a signed 32-bit lane.
    int32x4_t x[2] = {vmulq_s32(vmovl_s16(vget_low_s16(f[u])), vreinterpretq_s32_u32(vmovl_u16(vget_low_u16(m)))),
                      vmulq_s32(vmovl_s16(vget_high_s16(f[u])), vreinterpretq_s32_u32(vmovl_u16(vget_high_u16(m))))};
    int16x4_t q[2];
    for (int h = 0; h < 2; ++h) {
      uint32x4_t mag = vreinterpretq_u32_s32(vabsq_s32(x[h]));
      if (kRound) {
        const uint16x4_t r = vld1_u16(scale + 64 + 8 * u + 4 * h);
        // The sum can pass 2^31, hence unsigned lanes and a logical shift below.
        mag = vaddq_u32(mag, vmovl_u16(r));
      }
      const int32x4_t quot = vreinterpretq_s32_u32(vshrq_n_u32(mag, 15));
      // Shifting the magnitude and restoring the sign truncates towards zero: F = -100 with m =
      // 512 gives 51200 >> 15 = 1, so -1, or -2 with a rounding term of 16384.
      const int32x4_t sign = vshrq_n_s32(x[h], 31);
      // Narrows without saturating, as the scalar code does: a quotient of 40000 is stored as
      // -25536.
      q[h] = vmovn_s32(vsubq_s32(veorq_s32(quot, sign), sign));
    }
    vst1q_s16(out + 8 * u, vcombine_s16(q[0], q[1]));
  }
}

}  // namespace

// Reads only the 64 multipliers of scale.
void JpgEncFDCTQuant0_Neon(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale) {
  int16x8_t x[8];
  TransformV(x, src, step, pitch);
  QuantiseV<false>(out, x, scale);
}

// Also reads the rounding terms, so scale must hold all 128 entries.
void JpgEncFDCTQuant1_Neon(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale) {
  int16x8_t x[8];
  TransformV(x, src, step, pitch);
  QuantiseV<true>(out, x, scale);
}

}  // namespace qjl
