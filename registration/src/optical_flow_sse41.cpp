// SSE4.1 twins of the tracker's window-row sums (optical_flow.cpp): 16
// columns at a time in 16-bit lanes, the products summed in pairs into
// 32-bit lanes (pmaddwd); the columns left over are the last 16 of the
// row again with the gradients of those already summed masked to zero, so
// a window row of 17 takes two vector steps. Rows shorter than a vector go
// through scalar code. The sums are the same integers as the scalar
// twins'.
#include <smmintrin.h>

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

// Rows of fewer than 16 columns (at the image borders), inline: a call of
// the scalar twin would cost more than its work.
template <typename Error>
inline void AddColumns(int32_t n, const int8_t* gx, const int8_t* gy, Error error, int64_t* sgx, int64_t* sgy) {
  int32_t sx = 0, sy = 0;
  for (int32_t u = 0; u < n; ++u) {
    const int32_t e = error(u);
    sx += e * gx[u];
    sy += e * gy[u];
  }
  *sgx += sx;
  *sgy += sy;
}

inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// A row of n >= 16 columns: step(u, keep, &ax, &ay) adds the products of
// columns u .. u + 15 whose byte in keep is all ones.
template <typename Step>
inline void SumRow(int32_t n, Step step, int64_t* sgx, int64_t* sgy) {
  alignas(16) static constexpr uint8_t kKeepLast[32] = {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                                        0,   0,   0,   0,   0,   255, 255, 255, 255, 255, 255,
                                                        255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  const __m128i all = _mm_set1_epi8(-1);
  __m128i ax = _mm_setzero_si128(), ay = ax;
  int32_t u = 0;
  for (int32_t run = 0; u + 16 <= n; u += 16) {
    step(u, all, &ax, &ay);
    if (++run == kLaneRun / 16) {
      FlushLanes(ax, ay, sgx, sgy);
      ax = ay = _mm_setzero_si128();
      run = 0;
    }
  }
  if (u < n) step(n - 16, Load16(kKeepLast + (n - u)), &ax, &ay);  // keeps the last n - u columns
  FlushLanes(ax, ay, sgx, sgy);
}

}  // namespace

void CoarseWindowRow_Sse41(const uint8_t* ref, const uint8_t* cur, const int8_t* gx, const int8_t* gy, int32_t n,
                           int64_t* sgx, int64_t* sgy) {
  if (n < 16) return AddColumns(n, gx, gy, [&](int32_t c) { return CoarseError(ref, cur, c); }, sgx, sgy);
  const __m128i zero = _mm_setzero_si128();
  auto step = [&](int32_t u, __m128i keep, __m128i* ax, __m128i* ay) {
    const __m128i i = Load16(ref + u), j = Load16(cur + u);
    const __m128i e0 = _mm_sub_epi16(_mm_cvtepu8_epi16(i), _mm_cvtepu8_epi16(j));
    const __m128i e1 = _mm_sub_epi16(_mm_unpackhi_epi8(i, zero), _mm_unpackhi_epi8(j, zero));
    *ax = MulAddGradients(*ax, e0, e1, _mm_and_si128(Load16(gx + u), keep));
    *ay = MulAddGradients(*ay, e0, e1, _mm_and_si128(Load16(gy + u), keep));
  };
  SumRow(n, step, sgx, sgy);
}

void FineWindowRow_Sse41(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, const int8_t* gx,
                         const int8_t* gy, int32_t n, int32_t fx, int32_t fy, int64_t* sgx, int64_t* sgy) {
  // The scalar twin's non-negative weights (FineError): every step stays
  // within 16 unsigned bits, so 16-bit multiplies give its exact values.
  const FineWeights w(fx, fy);
  if (n < 16) return AddColumns(n, gx, gy, [&](int32_t c) { return FineError(ref, cur0, cur1, c, w); }, sgx, sgy);
  const __m128i zero = _mm_setzero_si128();
  // Horizontal weights as byte pairs for pmaddubsw (x0 c[u] + x1 c[u + 1],
  // at most 16 x 255, no saturation); the vertical blend in 16-bit lanes.
  const __m128i wx = _mm_set1_epi16(int16_t(w.x0 | (w.x1 << 8)));
  const __m128i wy0 = _mm_set1_epi16(int16_t(w.y0)), wy1 = _mm_set1_epi16(int16_t(w.y1));
  const __m128i eight = _mm_set1_epi16(8);
  auto blend = [&](__m128i top, __m128i bottom) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(wy0, top), _mm_mullo_epi16(wy1, bottom)), eight),
                          4);
  };
  auto step = [&](int32_t u, __m128i keep, __m128i* ax, __m128i* ay) {
    // Columns u .. u + 16 of both rows: the last sample reads cur[u + 16],
    // at most cur[n], which the scalar twin reads too.
    const __m128i a0 = Load16(cur0 + u), b0 = Load16(cur0 + u + 1);
    const __m128i a1 = Load16(cur1 + u), b1 = Load16(cur1 + u + 1);
    const __m128i s0 = blend(_mm_maddubs_epi16(_mm_unpacklo_epi8(a0, b0), wx),
                             _mm_maddubs_epi16(_mm_unpacklo_epi8(a1, b1), wx));
    const __m128i s1 = blend(_mm_maddubs_epi16(_mm_unpackhi_epi8(a0, b0), wx),
                             _mm_maddubs_epi16(_mm_unpackhi_epi8(a1, b1), wx));
    const __m128i r = Load16(ref + u);
    // 16 ref - s, within +-4080.
    const __m128i e0 = _mm_sub_epi16(_mm_slli_epi16(_mm_cvtepu8_epi16(r), 4), s0);
    const __m128i e1 = _mm_sub_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(r, zero), 4), s1);
    *ax = MulAddGradients(*ax, e0, e1, _mm_and_si128(Load16(gx + u), keep));
    *ay = MulAddGradients(*ay, e0, e1, _mm_and_si128(Load16(gy + u), keep));
  };
  SumRow(n, step, sgx, sgy);
}

}  // namespace opta_reg
