// NEON twin of the row batch's stages (qf_sparse_rows.cpp): a feature's
// points as 16-byte loads, its value in 16-bit lanes (at most 4 x 255 in
// size, so exact), the bin in 32-bit lanes with the wrapping multiplies and
// arithmetic shifts of qfFeatureBin, and the 48-entry table looked up with
// three-register table look-ups over its low and its high bytes.
#include <arm_neon.h>

#include "qf_cascade_math.h"
#include "qf_sparse_rows.h"

namespace facedetect {

namespace {

// Bins of the four 32-bit lane groups v (values) for the feature's bin pair,
// narrowed to 16 bytes.
inline uint8x16_t Bins(const int32x4_t* v, const uint32x4_t* n, int32_t o, int32_t s) {
  const uint32x4_t vo = vdupq_n_u32(static_cast<uint32_t>(o));
  const uint32x4_t vs = vdupq_n_u32(static_cast<uint32_t>(s));
  const uint32x4_t half = vdupq_n_u32(1u << 20);
  const int32x4_t zero = vdupq_n_s32(0), top = vdupq_n_s32(QF_LUT_BINS - 1);
  int16x4_t b16[4];
  for (int g = 0; g < 4; ++g) {
    const uint32x4_t t = vmlaq_u32(vo, vreinterpretq_u32_s32(v[g]), n[g]);
    const int32x4_t q = vshrq_n_s32(vreinterpretq_s32_u32(t), 14);
    const int32x4_t b = vshrq_n_s32(vreinterpretq_s32_u32(vmlaq_u32(half, vreinterpretq_u32_s32(q), vs)), 21);
    b16[g] = vmovn_s32(vminq_s32(vmaxq_s32(b, zero), top));
  }
  const int16x8_t lo = vcombine_s16(b16[0], b16[1]), hi = vcombine_s16(b16[2], b16[3]);
  return vcombine_u8(vmovn_u16(vreinterpretq_u16_s16(lo)), vmovn_u16(vreinterpretq_u16_s16(hi)));
}

// Adds the entries of the feature's 48 x i16 table at bins idx to sum.
inline void AddEntries(const uint8_t* lut, uint8x16_t idx, int32x4_t* sum) {
  const uint8x16x2_t a = vld2q_u8(lut), b = vld2q_u8(lut + 32), c = vld2q_u8(lut + 64);
  const uint8x16x3_t low = {{a.val[0], b.val[0], c.val[0]}};
  const uint8x16x3_t high = {{a.val[1], b.val[1], c.val[1]}};
  const uint8x16_t l = vqtbl3q_u8(low, idx), h = vqtbl3q_u8(high, idx);
  const int16x8_t e0 = vreinterpretq_s16_u8(vzip1q_u8(l, h));
  const int16x8_t e1 = vreinterpretq_s16_u8(vzip2q_u8(l, h));
  sum[0] = vaddw_s16(sum[0], vget_low_s16(e0));
  sum[1] = vaddw_high_s16(sum[1], e0);
  sum[2] = vaddw_s16(sum[2], vget_low_s16(e1));
  sum[3] = vaddw_high_s16(sum[3], e1);
}

template <int32_t K>
void RowSizeSum_Neon(uint32_t count, const int32_t*& off, const uint8_t*& pair, const uint8_t*& lut,
                     const uint8_t* base, const uint32x4_t* n, int32x4_t* sum) {
  for (uint32_t j = 0; j < count; ++j) {
    int16x8_t lo = vdupq_n_s16(0), hi = vdupq_n_s16(0);
    for (int32_t i = 0; i < K; ++i) {
      const uint8x16_t a = vld1q_u8(base + off[i]);
      const uint8x16_t b = vld1q_u8(base + off[K + i]);
      lo = vaddq_s16(lo, vreinterpretq_s16_u16(vsubl_u8(vget_low_u8(a), vget_low_u8(b))));
      hi = vaddq_s16(hi, vreinterpretq_s16_u16(vsubl_high_u8(a, b)));
    }
    off += 2 * K;
    const int32x4_t v[4] = {vmovl_s16(vget_low_s16(lo)), vmovl_high_s16(lo), vmovl_s16(vget_low_s16(hi)),
                            vmovl_high_s16(hi)};
    AddEntries(lut, Bins(v, n, qfLoadI32(pair), qfLoadI32(pair + 4)), sum);
    pair += 8;
    lut += 2 * QF_LUT_BINS;
  }
}

}  // namespace

void qfSparseRowStages_Neon(const qfSparseCascade* c, uint32_t position, const uint32_t* norms, uint32_t live,
                            int32_t rotation_class, int32_t stages, qfSparseRowResult* out) {
  const uint32x4_t n[4] = {vld1q_u32(norms), vld1q_u32(norms + 4), vld1q_u32(norms + 8), vld1q_u32(norms + 12)};
  qfSparseRowStageLoop(c, position, live, stages, out, [&](const qfSparseStage& st, const uint8_t* base, uint32_t* s) {
    const int32_t* off = st.offsets[rotation_class - 1];
    const uint8_t* pair = st.bins;
    const uint8_t* lut = st.luts;
    int32x4_t sum[4] = {vdupq_n_s32(0), vdupq_n_s32(0), vdupq_n_s32(0), vdupq_n_s32(0)};
    RowSizeSum_Neon<1>(st.n[0], off, pair, lut, base, n, sum);
    RowSizeSum_Neon<2>(st.n[1], off, pair, lut, base, n, sum);
    RowSizeSum_Neon<3>(st.n[2], off, pair, lut, base, n, sum);
    RowSizeSum_Neon<4>(st.n[3], off, pair, lut, base, n, sum);
    for (int g = 0; g < 4; ++g) vst1q_u32(s + 4 * g, vreinterpretq_u32_s32(sum[g]));
  });
}

}  // namespace facedetect
