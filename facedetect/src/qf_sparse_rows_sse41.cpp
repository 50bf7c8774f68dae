// SSE4.1 twin of the row batch's stages (qf_sparse_rows.cpp), laid out as
// the NEON twin: a feature's points as 16-byte loads, its value in 16-bit
// lanes (at most 4 x 255 in size, so exact), the bin in 32-bit lanes with
// the wrapping multiplies and arithmetic shifts of qfFeatureBin, narrowed to
// bytes by saturating packs and clamped to 0 .. 47 there, and the 48-entry
// table split into its low and high bytes, each looked up with three byte
// shuffles of 16 entries and two selects.
#include <smmintrin.h>

#include "qf_cascade_math.h"
#include "qf_sparse_rows.h"

namespace facedetect {

namespace {

// Bins of the four 32-bit lane groups v (values) for the feature's bin pair,
// narrowed to 16 bytes. The packs saturate (to int16, then to 0 .. 255), so
// a bin below 0 or above 47 stays below 0 or above 47 on the way down and
// the clamp to 0 .. 47 is done once, on the bytes.
inline __m128i Bins(const __m128i* v, const __m128i* n, int32_t o, int32_t s) {
  const __m128i vo = _mm_set1_epi32(o), vs = _mm_set1_epi32(s);
  const __m128i half = _mm_set1_epi32(1 << 20);
  __m128i b[4];
  for (int g = 0; g < 4; ++g) {
    const __m128i t = _mm_add_epi32(_mm_mullo_epi32(v[g], n[g]), vo);
    const __m128i q = _mm_srai_epi32(t, 14);
    b[g] = _mm_srai_epi32(_mm_add_epi32(_mm_mullo_epi32(q, vs), half), 21);
  }
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b[0], b[1]), _mm_packs_epi32(b[2], b[3]));
  return _mm_min_epu8(bytes, _mm_set1_epi8(QF_LUT_BINS - 1));
}

// Bytes idx (0 .. 47) of the 48-byte table t[0..2].
inline __m128i Lookup48(const __m128i* t, __m128i idx, __m128i above15, __m128i above31) {
  const __m128i r = _mm_blendv_epi8(_mm_shuffle_epi8(t[0], idx), _mm_shuffle_epi8(t[1], idx), above15);
  return _mm_blendv_epi8(r, _mm_shuffle_epi8(t[2], idx), above31);
}

// Adds the entries of the feature's 48 x i16 table at bins idx to sum.
inline void AddEntries(const uint8_t* lut, __m128i idx, __m128i* sum) {
  // Each 16-byte block holds 8 entries; gather their low bytes into the
  // block's first half and their high bytes into its second.
  const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  __m128i low[3], high[3];
  for (int i = 0; i < 3; ++i) {
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lut + 32 * i)), split);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lut + 32 * i + 16)), split);
    low[i] = _mm_unpacklo_epi64(a, b);
    high[i] = _mm_unpackhi_epi64(a, b);
  }
  const __m128i above15 = _mm_cmpgt_epi8(idx, _mm_set1_epi8(15));
  const __m128i above31 = _mm_cmpgt_epi8(idx, _mm_set1_epi8(31));
  const __m128i l = Lookup48(low, idx, above15, above31), h = Lookup48(high, idx, above15, above31);
  const __m128i e0 = _mm_unpacklo_epi8(l, h), e1 = _mm_unpackhi_epi8(l, h);
  sum[0] = _mm_add_epi32(sum[0], _mm_cvtepi16_epi32(e0));
  sum[1] = _mm_add_epi32(sum[1], _mm_cvtepi16_epi32(_mm_srli_si128(e0, 8)));
  sum[2] = _mm_add_epi32(sum[2], _mm_cvtepi16_epi32(e1));
  sum[3] = _mm_add_epi32(sum[3], _mm_cvtepi16_epi32(_mm_srli_si128(e1, 8)));
}

template <int32_t K>
void RowSizeSum_Sse41(uint32_t count, const int32_t*& off, const uint8_t*& pair, const uint8_t*& lut,
                      const uint8_t* base, const __m128i* n, __m128i* sum) {
  // a - b of byte pairs (a, b) as one multiply-add with weights (1, -1).
  const __m128i plus_minus = _mm_set1_epi16(static_cast<int16_t>(0xFF01));
  for (uint32_t j = 0; j < count; ++j) {
    __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
    for (int32_t i = 0; i < K; ++i) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + off[i]));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + off[K + i]));
      lo = _mm_add_epi16(lo, _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), plus_minus));
      hi = _mm_add_epi16(hi, _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), plus_minus));
    }
    off += 2 * K;
    const __m128i v[4] = {_mm_cvtepi16_epi32(lo), _mm_cvtepi16_epi32(_mm_srli_si128(lo, 8)), _mm_cvtepi16_epi32(hi),
                          _mm_cvtepi16_epi32(_mm_srli_si128(hi, 8))};
    AddEntries(lut, Bins(v, n, qfLoadI32(pair), qfLoadI32(pair + 4)), sum);
    pair += 8;
    lut += 2 * QF_LUT_BINS;
  }
}

}  // namespace

// The stage loop of qfSparseRowStageLoop with the lanes' compares, rejections
// and running sums as vector selects (the lanes' outcomes are data, not
// branches): the same stages, sums and stopping point.
void qfSparseRowStages_Sse41(const qfSparseCascade* c, uint32_t position, const uint32_t* norms, uint32_t live,
                             int32_t rotation_class, int32_t stages, qfSparseRowResult* out) {
  const __m128i* np = reinterpret_cast<const __m128i*>(norms);
  const __m128i n[4] = {_mm_loadu_si128(np), _mm_loadu_si128(np + 1), _mm_loadu_si128(np + 2),
                        _mm_loadu_si128(np + 3)};
  const qfImage* p0 = c->planes[0];
  const uint8_t* base = p0->imageData + static_cast<int64_t>(position >> 10) * p0->widthStep + (position & 0x3FF);
  const int32_t last = stages < c->count ? stages : c->count;
  const __m128i zero = _mm_setzero_si128();
  __m128i open[4], stage[4], acc[4];
  for (int g = 0; g < 4; ++g) {
    open[g] = _mm_cmpeq_epi32(zero, zero);
    stage[g] = zero;
    acc[g] = zero;
  }
  uint32_t open_bits = (1u << QF_SPARSE_ROW_LANES) - 1;
  int32_t i = 0;
  for (; i < last && (open_bits & live) != 0; ++i) {
    const qfSparseStage& st = c->stages[i];
    const int32_t* off = st.offsets[rotation_class - 1];
    const uint8_t* pair = st.bins;
    const uint8_t* lut = st.luts;
    __m128i sum[4] = {zero, zero, zero, zero};
    RowSizeSum_Sse41<1>(st.n[0], off, pair, lut, base, n, sum);
    RowSizeSum_Sse41<2>(st.n[1], off, pair, lut, base, n, sum);
    RowSizeSum_Sse41<3>(st.n[2], off, pair, lut, base, n, sum);
    RowSizeSum_Sse41<4>(st.n[3], off, pair, lut, base, n, sum);
    const __m128i threshold = _mm_set1_epi32(st.threshold), here = _mm_set1_epi32(i);
    for (int g = 0; g < 4; ++g) {
      const __m128i d = _mm_sub_epi32(sum[g], threshold);
      const __m128i pass = _mm_cmpgt_epi32(d, zero);
      stage[g] = _mm_blendv_epi8(stage[g], here, _mm_andnot_si128(pass, open[g]));
      open[g] = _mm_and_si128(open[g], pass);
      acc[g] = _mm_add_epi32(acc[g], _mm_and_si128(_mm_srai_epi32(d, 10), open[g]));
    }
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(open[0], open[1]), _mm_packs_epi32(open[2], open[3]));
    open_bits = static_cast<uint32_t>(_mm_movemask_epi8(bytes));
  }
  const __m128i ran = _mm_set1_epi32(i);
  for (int g = 0; g < 4; ++g) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->stage + 4 * g), _mm_blendv_epi8(stage[g], ran, open[g]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out->acc + 4 * g), acc[g]);
  }
}

}  // namespace facedetect
