// NEON twins of the 8x8 and 4x4 inverse transforms (JpgDQIDCT8 and
// JpgDQIDCT4 in idct.cpp): the kernels of idct_kernels.h on four columns
// or rows per operation in 32-bit lanes, the same wrapping arithmetic, so
// the bytes written are the same.
#include <arm_neon.h>

#include <cstddef>
#include <cstring>

#include "idct.h"
#include "idct_arith.h"
#include "idct_kernels.h"

namespace qjl {

namespace {

// Four 32-bit lanes with the operations the kernels of idct_kernels.h take.
struct V4 {
  // The wrapper gives the lanes a type of this namespace, so the templates in idct_kernels.h,
  // defined before these overloads, still find them by argument-dependent lookup.
  int32x4_t v;
};
inline V4 WAdd(V4 a, V4 b) { return {vaddq_s32(a.v, b.v)}; }
inline V4 WSub(V4 a, V4 b) { return {vsubq_s32(a.v, b.v)}; }
// Keeps the low 32 bits of the product, then shifts arithmetically, which rounds down as the
// scalar M8 does: -1 by 106 gives -106 >> 8 = -1, not 0.
inline V4 M8(V4 a, int32_t c) { return {vshrq_n_s32(vmulq_n_s32(a.v, c), 8)}; }
inline V4 Negate(V4 a) { return {vnegq_s32(a.v)}; }

inline void Kernel(int cols, const int32x4_t* in, int32x4_t* out) {
  V4 i[8], o[8];
  // All eight inputs are copied whatever cols is, so the caller must set even those the chosen
  // kernel ignores.
  for (int k = 0; k < 8; ++k) i[k] = {in[k]};
  if (cols == 2) idct_kernels::K2(i[0], i[1], o);
  else if (cols == 4) idct_kernels::K4(i, o);
  else idct_kernels::K8(i, o);
  for (int k = 0; k < 8; ++k) out[k] = o[k].v;
}

inline void K4x4v(const int32x4_t* in, int32x4_t* out) {
  V4 i[4], o[4];
  for (int k = 0; k < 4; ++k) i[k] = {in[k]};
  idct_kernels::K4x4(i, o);
  for (int k = 0; k < 4; ++k) out[k] = o[k].v;
}

// Four coefficients of a row, dequantised: (block x dq) >> 6.
inline int32x4_t DequantRow(const int16_t* block, const int32_t* dq) {
  // Coefficients are sign-extended before the multiply; the product wraps to 32 bits like WMul.
  return vshrq_n_s32(vmulq_s32(vmovl_s16(vld1_s16(block)), vld1q_s32(dq)), 6);
}

inline void Transpose4(int32x4_t* r) {
  // Pairs lanes of neighbouring rows: a holds columns 0 and 2 of rows 0 and 1, b columns 1 and 3.
  // The 64-bit steps then join them with rows 2 and 3.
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
  // q[c] has columns c and c + 4 of rows 0..3, q[4 + c] the same of rows 4..7; joining halves
  // completes both columns.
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
  // The class limits must equal those of JpgDQIDCT8, because K2 rounds differently from K8: for a
  // = 0, b = 1, output 2 is 0 from K2 but 1 from K8. In zigzag order indices 0..2 lie in the 2x2
  // corner and 0..9 in the 4x4 corner.
  const int cols = nz <= 2 ? 2 : (nz <= 9 ? 4 : 8);
  const int halves = cols == 8 ? 2 : 1;
  const int32x4_t zero = vdupq_n_s32(0);
  // Pass 1, down the columns: w[h][y] holds columns 4h..4h+3 of row y.
  int32x4_t w[2][8];
  for (int h = 0; h < halves; ++h) {
    int32x4_t in[8];
    // With cols 2 this also loads columns 2 and 3, which is harmless: they become inputs 2 and 3
    // of pass 2, and K2 reads neither.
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
      // Turns four rows of four columns into one vector per column, so in[4h + c] holds column 4h
      // + c for rows 4g..4g+3.
      Transpose4(t);
      for (int c = 0; c < 4; ++c) in[4 * h + c] = t[c];
    }
    // Input 0 reaches every output with weight one, so this single addition raises all samples by
    // 128 after the shift by 11.
    in[0] = vaddq_s32(in[0], vdupq_n_s32(kLevelShift));
    int32x4_t o[8];
    Kernel(cols, in, o);
    // The narrowing must truncate, not saturate, to match FinalSample: a shifted value of 65536
    // becomes 0 here, whereas saturation would end as 255. The clamp to 0..255 comes later, in
    // vqmovun_s16.
    for (int x = 0; x < 8; ++x) narrow[g][x] = vmovn_s32(vshrq_n_s32(o[x], 11));
  }
  for (int x = 0; x < 8; ++x) col[x] = vcombine_s16(narrow[0][x], narrow[1][x]);
  // Before this call col[x] is column x of the samples; afterwards col[y] is row y, ready to
  // store.
  Transpose8x16(col);
  // Clearing comes before the step check, so the coefficients are consumed even when nothing is
  // written.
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
  // All sixteen corner coefficients are read whatever nz is; nz only decides how much is cleared
  // below.
  for (int u = 0; u < 4; ++u) in[u] = DequantRow(block + 8 * u, dq + 8 * u);
  K4x4v(in, w);
  // After the transpose w[v] holds column v with one row per lane, so the second pass handles all
  // four rows at once.
  Transpose4(w);
  w[0] = vaddq_s32(w[0], vdupq_n_s32(kLevelShift));
  int32x4_t o[4];
  K4x4v(w, o);
  // o[x] holds column x of rows 0..3.
  uint8_t t[16];
  vst1_u8(t, vqmovun_s16(vcombine_s16(vmovn_s32(vshrq_n_s32(o[0], 11)), vmovn_s32(vshrq_n_s32(o[1], 11)))));
  vst1_u8(t + 8, vqmovun_s16(vcombine_s16(vmovn_s32(vshrq_n_s32(o[2], 11)), vmovn_s32(vshrq_n_s32(o[3], 11)))));
  uint8_t s[16];
  // t is stored column by column, so sample (y, x) sits at 4x + y: row 1, column 2 comes from t[9]
  // and goes to s[6].
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) s[4 * y + x] = t[4 * x + y];
  if (nz <= 0) block[0] = 0;
  else ClearCorner(block, nz <= 2 ? 2 : 4);
  PlaceSamples(out, s, 4, step, pitch, dup);
}

}  // namespace qjl
