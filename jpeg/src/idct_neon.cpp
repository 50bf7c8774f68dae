// NEON twins of the 8x8 and 4x4 inverse transforms (JpgDQIDCT8 and
// JpgDQIDCT4 in idct.cpp): four columns or rows per operation in 32-bit
// lanes, the same wrapping arithmetic, so the bytes written are the same.
#include <arm_neon.h>

#include <cstddef>
#include <cstring>

#include "idct.h"
#include "idct_arith.h"

namespace qjl {

namespace {

inline int32x4_t M8v(int32x4_t x, int32_t c) { return vshrq_n_s32(vmulq_n_s32(x, c), 8); }

// Odd part and output butterflies shared by K8v and K4v.
inline void AanFinishV(int32x4_t e10, int32x4_t e11, int32x4_t e12, int32x4_t e13, int32x4_t z10, int32x4_t z11,
                       int32x4_t z12, int32x4_t z13, int32x4_t* o) {
  int32x4_t t0 = vaddq_s32(e10, e13), t3 = vsubq_s32(e10, e13);
  int32x4_t t1 = vaddq_s32(e11, e12), t2 = vsubq_s32(e11, e12);
  int32x4_t t7 = vaddq_s32(z11, z13);
  int32x4_t t11 = M8v(vsubq_s32(z11, z13), 362);
  int32x4_t z5 = M8v(vaddq_s32(z10, z12), 473);
  int32x4_t t10 = vsubq_s32(M8v(z12, 277), z5);
  int32x4_t t12 = vaddq_s32(M8v(z10, -669), z5);
  int32x4_t t6 = vsubq_s32(t12, t7), t5 = vsubq_s32(t11, t6), t4 = vaddq_s32(t10, t5);
  o[0] = vaddq_s32(t0, t7); o[7] = vsubq_s32(t0, t7);
  o[1] = vaddq_s32(t1, t6); o[6] = vsubq_s32(t1, t6);
  o[2] = vaddq_s32(t2, t5); o[5] = vsubq_s32(t2, t5);
  o[4] = vaddq_s32(t3, t4); o[3] = vsubq_s32(t3, t4);
}

inline void K8v(const int32x4_t* i, int32x4_t* o) {
  int32x4_t e13 = vaddq_s32(i[2], i[6]);
  AanFinishV(vaddq_s32(i[0], i[4]), vsubq_s32(i[0], i[4]), vsubq_s32(M8v(vsubq_s32(i[2], i[6]), 362), e13), e13,
             vsubq_s32(i[5], i[3]), vaddq_s32(i[1], i[7]), vsubq_s32(i[1], i[7]), vaddq_s32(i[5], i[3]), o);
}

inline void K4v(const int32x4_t* i, int32x4_t* o) {
  AanFinishV(i[0], i[0], M8v(i[2], 106), i[2], vnegq_s32(i[3]), i[1], i[1], i[3], o);
}

inline void K2v(int32x4_t a, int32x4_t b, int32x4_t* o) {
  int32x4_t p = M8v(b, 217), q = M8v(b, 145), r = M8v(b, -51);
  o[0] = vaddq_s32(a, b); o[1] = vaddq_s32(a, p); o[2] = vaddq_s32(a, q); o[3] = vsubq_s32(a, r);
  o[4] = vaddq_s32(a, r); o[5] = vsubq_s32(a, q); o[6] = vsubq_s32(a, p); o[7] = vsubq_s32(a, b);
}

inline void K4x4v(const int32x4_t* i, int32x4_t* o) {
  int32x4_t e0 = vaddq_s32(i[0], i[2]), e1 = vsubq_s32(i[0], i[2]);
  int32x4_t o0 = vaddq_s32(i[1], i[3]);
  int32x4_t o1 = vsubq_s32(M8v(i[1], 106), M8v(i[3], 618));
  o[0] = vaddq_s32(e0, o0); o[1] = vaddq_s32(e1, o1); o[2] = vsubq_s32(e1, o1); o[3] = vsubq_s32(e0, o0);
}

inline void Kernel(int cols, const int32x4_t* in, int32x4_t* o) {
  if (cols == 2) K2v(in[0], in[1], o);
  else if (cols == 4) K4v(in, o);
  else K8v(in, o);
}

// Four coefficients of a row, dequantised: (block x dq) >> 6.
inline int32x4_t DequantRow(const int16_t* block, const int32_t* dq) {
  return vshrq_n_s32(vmulq_s32(vmovl_s16(vld1_s16(block)), vld1q_s32(dq)), 6);
}

inline void Transpose4(int32x4_t* r) {
  int32x4_t a = vtrn1q_s32(r[0], r[1]), b = vtrn2q_s32(r[0], r[1]);
  int32x4_t c = vtrn1q_s32(r[2], r[3]), d = vtrn2q_s32(r[2], r[3]);
  r[0] = vreinterpretq_s32_s64(vtrn1q_s64(vreinterpretq_s64_s32(a), vreinterpretq_s64_s32(c)));
  r[1] = vreinterpretq_s32_s64(vtrn1q_s64(vreinterpretq_s64_s32(b), vreinterpretq_s64_s32(d)));
  r[2] = vreinterpretq_s32_s64(vtrn2q_s64(vreinterpretq_s64_s32(a), vreinterpretq_s64_s32(c)));
  r[3] = vreinterpretq_s32_s64(vtrn2q_s64(vreinterpretq_s64_s32(b), vreinterpretq_s64_s32(d)));
}

inline void Transpose8x16(int16x8_t* r) {
  int16x8_t p[8];
  for (int k = 0; k < 4; ++k) {
    p[2 * k] = vtrn1q_s16(r[2 * k], r[2 * k + 1]);
    p[2 * k + 1] = vtrn2q_s16(r[2 * k], r[2 * k + 1]);
  }
  int32x4_t q[8];
  for (int k = 0; k < 2; ++k) {
    int32x4_t a0 = vreinterpretq_s32_s16(p[4 * k]), a1 = vreinterpretq_s32_s16(p[4 * k + 1]);
    int32x4_t a2 = vreinterpretq_s32_s16(p[4 * k + 2]), a3 = vreinterpretq_s32_s16(p[4 * k + 3]);
    q[4 * k + 0] = vtrn1q_s32(a0, a2);  // columns 0, 4
    q[4 * k + 2] = vtrn2q_s32(a0, a2);  // columns 2, 6
    q[4 * k + 1] = vtrn1q_s32(a1, a3);  // columns 1, 5
    q[4 * k + 3] = vtrn2q_s32(a1, a3);  // columns 3, 7
  }
  for (int c = 0; c < 4; ++c) {
    int64x2_t lo = vreinterpretq_s64_s32(q[c]), hi = vreinterpretq_s64_s32(q[4 + c]);
    r[c] = vreinterpretq_s16_s64(vtrn1q_s64(lo, hi));
    r[c + 4] = vreinterpretq_s16_s64(vtrn2q_s64(lo, hi));
  }
}

}  // namespace

void JpgDQIDCT8_Neon(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                     int32_t nz, void* scratch) {
  if (nz <= 0) {
    JpgDQIDCT8(out, block, step, pitch, dq, dup, nz, scratch);
    return;
  }
  const int cols = nz <= 2 ? 2 : (nz <= 9 ? 4 : 8);
  const int halves = cols == 8 ? 2 : 1;
  const int32x4_t zero = vdupq_n_s32(0);
  // Pass 1, down the columns: w[h][y] holds columns 4h..4h+3 of row y.
  int32x4_t w[2][8];
  for (int h = 0; h < halves; ++h) {
    int32x4_t in[8];
    for (int u = 0; u < 8; ++u) in[u] = u < cols ? DequantRow(block + 8 * u + 4 * h, dq + 8 * u + 4 * h) : zero;
    Kernel(cols, in, w[h]);
  }
  if (halves == 1)
    for (int y = 0; y < 8; ++y) w[1][y] = zero;
  // Pass 2, along the rows, four rows per lane group.
  int16x8_t col[8];
  int16x4_t narrow[2][8];
  for (int g = 0; g < 2; ++g) {
    int32x4_t in[8];
    for (int h = 0; h < 2; ++h) {
      int32x4_t t[4] = {w[h][4 * g], w[h][4 * g + 1], w[h][4 * g + 2], w[h][4 * g + 3]};
      Transpose4(t);
      for (int c = 0; c < 4; ++c) in[4 * h + c] = t[c];
    }
    in[0] = vaddq_s32(in[0], vdupq_n_s32(kLevelShift));
    int32x4_t o[8];
    Kernel(cols, in, o);
    for (int x = 0; x < 8; ++x) narrow[g][x] = vmovn_s32(vshrq_n_s32(o[x], 11));
  }
  for (int x = 0; x < 8; ++x) col[x] = vcombine_s16(narrow[0][x], narrow[1][x]);
  Transpose8x16(col);
  if (cols == 8) std::memset(block, 0, 64 * sizeof(int16_t));
  else ClearCorner(block, cols);
  if (step < 1 || step > 4) return;
  if (step == 1 && !dup) {
    for (int y = 0; y < 8; ++y) vst1_u8(out + ptrdiff_t(y) * pitch, vqmovun_s16(col[y]));
    return;
  }
  uint8_t s[64];
  for (int y = 0; y < 8; ++y) vst1_u8(s + 8 * y, vqmovun_s16(col[y]));
  PlaceSamples(out, s, 8, step, pitch, dup);
}

void JpgDQIDCT4_Neon(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                     int32_t nz, void* scratch) {
  int32x4_t in[4], w[4];
  for (int u = 0; u < 4; ++u) in[u] = DequantRow(block + 8 * u, dq + 8 * u);
  K4x4v(in, w);
  Transpose4(w);
  w[0] = vaddq_s32(w[0], vdupq_n_s32(kLevelShift));
  int32x4_t o[4];
  K4x4v(w, o);
  // o[x] holds column x of rows 0..3.
  uint8_t t[16];
  vst1_u8(t, vqmovun_s16(vcombine_s16(vmovn_s32(vshrq_n_s32(o[0], 11)), vmovn_s32(vshrq_n_s32(o[1], 11)))));
  vst1_u8(t + 8, vqmovun_s16(vcombine_s16(vmovn_s32(vshrq_n_s32(o[2], 11)), vmovn_s32(vshrq_n_s32(o[3], 11)))));
  uint8_t s[16];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) s[4 * y + x] = t[4 * x + y];
  if (nz <= 0) block[0] = 0;
  else ClearCorner(block, nz <= 2 ? 2 : 4);
  PlaceSamples(out, s, 4, step, pitch, dup);
}

}  // namespace qjl
