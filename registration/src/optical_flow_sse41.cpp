// SSE4.1 twins of the tracker's window-row sums (optical_flow.cpp): 16
// columns at a time in 16-bit lanes, the products summed in pairs into
// 32-bit lanes (pmaddwd), the columns left over in scalar code; the sums
// are the same integers as the scalar twins'.
#include <smmintrin.h>

#include <algorithm>

#include "optical_flow_internal.h"

namespace opta_reg {

namespace {

// Columns summed in 32-bit lanes before the lanes go to the 64-bit
// totals: a lane takes at most 4 products of |e g| < 2^19.1 per 16
// columns, so 2048 columns stay far below 2^31.
constexpr int32_t kLaneRun = 2048;

// Adds the four lanes of ax to *sgx and those of ay to *sgy.
inline void FlushLanes(__m128i ax, __m128i ay, int64_t* sgx, int64_t* sgy) {
  const __m128i s = _mm_hadd_epi32(ax, ay);  // x01 x23 y01 y23
  const __m128i t = _mm_hadd_epi32(s, s);    // x y x y
  *sgx += _mm_cvtsi128_si32(t);
  *sgy += _mm_extract_epi32(t, 1);
}

// e0 e1 times the gradients g (16 signed bytes), added pairwise to acc.
inline __m128i MulAddGradients(__m128i acc, __m128i e0, __m128i e1, __m128i g) {
  acc = _mm_add_epi32(acc, _mm_madd_epi16(e0, _mm_cvtepi8_epi16(g)));
  return _mm_add_epi32(acc, _mm_madd_epi16(e1, _mm_cvtepi8_epi16(_mm_srli_si128(g, 8))));
}

inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

}  // namespace

void CoarseWindowRow_Sse41(const uint8_t* ref, const uint8_t* cur, const int8_t* gx, const int8_t* gy, int32_t n,
                           int64_t* sgx, int64_t* sgy) {
  const __m128i zero = _mm_setzero_si128();
  int32_t u = 0;
  for (int32_t from = 0; from + 16 <= n; from = u) {
    const int32_t to = std::min(n, from + kLaneRun);
    __m128i ax = zero, ay = zero;
    for (; u + 16 <= to; u += 16) {
      const __m128i i = Load16(ref + u), j = Load16(cur + u);
      const __m128i e0 = _mm_sub_epi16(_mm_cvtepu8_epi16(i), _mm_cvtepu8_epi16(j));
      const __m128i e1 = _mm_sub_epi16(_mm_unpackhi_epi8(i, zero), _mm_unpackhi_epi8(j, zero));
      ax = MulAddGradients(ax, e0, e1, Load16(gx + u));
      ay = MulAddGradients(ay, e0, e1, Load16(gy + u));
    }
    FlushLanes(ax, ay, sgx, sgy);
  }
  if (u < n) CoarseWindowRow(ref + u, cur + u, gx + u, gy + u, n - u, sgx, sgy);
}

void FineWindowRow_Sse41(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, const int8_t* gx,
                         const int8_t* gy, int32_t n, int32_t fx, int32_t fy, int64_t* sgx, int64_t* sgy) {
  const __m128i zero = _mm_setzero_si128();
  // The scalar twin's non-negative weights: every step below stays within
  // 16 unsigned bits (top and bottom at most 16 x 255, the column blend
  // plus 8 at most 65288), so 16-bit multiplies give its exact values.
  const __m128i wx0 = _mm_set1_epi16(int16_t(16 - fx)), wx1 = _mm_set1_epi16(int16_t(fx));
  const __m128i wy0 = _mm_set1_epi16(int16_t(16 - fy)), wy1 = _mm_set1_epi16(int16_t(fy));
  const __m128i eight = _mm_set1_epi16(8);
  auto sample = [&](__m128i c00, __m128i c10, __m128i c01, __m128i c11) {
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(wx0, c00), _mm_mullo_epi16(wx1, c10));
    const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(wx0, c01), _mm_mullo_epi16(wx1, c11));
    const __m128i blend = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(wy0, top), _mm_mullo_epi16(wy1, bottom)), eight);
    return _mm_srli_epi16(blend, 4);
  };
  int32_t u = 0;
  for (int32_t from = 0; from + 16 <= n; from = u) {
    const int32_t to = std::min(n, from + kLaneRun);
    __m128i ax = zero, ay = zero;
    for (; u + 16 <= to; u += 16) {
      // Columns u .. u + 16 of both rows: the last sample reads cur[u + 16],
      // which the scalar twin reads too (it reads cur[n]).
      const __m128i a0 = Load16(cur0 + u), b0 = Load16(cur0 + u + 1);
      const __m128i a1 = Load16(cur1 + u), b1 = Load16(cur1 + u + 1);
      const __m128i s0 = sample(_mm_cvtepu8_epi16(a0), _mm_cvtepu8_epi16(b0), _mm_cvtepu8_epi16(a1),
                                _mm_cvtepu8_epi16(b1));
      const __m128i s1 = sample(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero),
                                _mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
      const __m128i r = Load16(ref + u);
      // 16 ref - s, within +-4080.
      const __m128i e0 = _mm_sub_epi16(_mm_slli_epi16(_mm_cvtepu8_epi16(r), 4), s0);
      const __m128i e1 = _mm_sub_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(r, zero), 4), s1);
      ax = MulAddGradients(ax, e0, e1, Load16(gx + u));
      ay = MulAddGradients(ay, e0, e1, Load16(gy + u));
    }
    FlushLanes(ax, ay, sgx, sgy);
  }
  if (u < n) FineWindowRow(ref + u, cur0 + u, cur1 + u, gx + u, gy + u, n - u, fx, fy, sgx, sgy);
}

}  // namespace opta_reg
