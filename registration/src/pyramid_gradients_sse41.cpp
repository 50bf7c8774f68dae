// SSE4.1 twins of the pyramid and gradient row primitives
// (pyramid_gradients.cpp): 8 or 16 columns at a time in 16-bit lanes, the
// row ends through the scalar formulas, the same bytes as the scalar twins.
// Every value fits its lanes exactly (1-2-1 sums at most 1020, the
// down-sampled sums at most 4080, the gradients within -128 .. 127), so the
// saturating packs never clamp.
#include <smmintrin.h>

#include "pyramid_gradients.h"

namespace opta_reg {

namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 1-2-1 sums a + 2 b + c of 16 columns as two 8-lane halves.
struct Sums16 {
  __m128i lo, hi;
};
inline Sums16 Weigh121(const uint8_t* a, const uint8_t* b, const uint8_t* c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i va = Load16(a), vb = Load16(b), vc = Load16(c);
  const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_cvtepu8_epi16(va), _mm_cvtepu8_epi16(vc)),
                                   _mm_slli_epi16(_mm_cvtepu8_epi16(vb), 1));
  const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vc, zero)),
                                   _mm_slli_epi16(_mm_unpackhi_epi8(vb, zero), 1));
  return {lo, hi};
}

// (r - l) >> 3 of 16 columns, stored as signed bytes.
inline void StoreDiff8(const Sums16& r, const Sums16& l, int8_t* out) {
  const __m128i d0 = _mm_srai_epi16(_mm_sub_epi16(r.lo, l.lo), 3);
  const __m128i d1 = _mm_srai_epi16(_mm_sub_epi16(r.hi, l.hi), 3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi16(d0, d1));
}

}  // namespace

void DownSampleRow_Sse41(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int32_t n,
                         uint32_t* /*scratch*/) {
  if (n <= 0) return;
  out[0] = DownSampleColumn(up, mid, down, 0);
  const __m128i low_words = _mm_set1_epi32(0xFFFF);
  // Lane 7 holds the vertical sum of column 2x - 1, the last odd column of
  // the previous step.
  __m128i odd_before = _mm_set1_epi16(int16_t(Vert121(up, mid, down, 1)));
  int32_t x = 1;
  for (; x + 8 <= n; x += 8) {
    // Columns 2x .. 2x + 15 split into even and odd columns.
    const Sums16 v = Weigh121(up + 2 * x, mid + 2 * x, down + 2 * x);
    const __m128i even = _mm_packus_epi32(_mm_and_si128(v.lo, low_words), _mm_and_si128(v.hi, low_words));
    const __m128i odd = _mm_packus_epi32(_mm_srli_epi32(v.lo, 16), _mm_srli_epi32(v.hi, 16));
    const __m128i odd_prev = _mm_alignr_epi8(odd, odd_before, 14);  // columns 2x - 1 .. 2x + 13
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(odd_prev, odd), _mm_slli_epi16(even, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(_mm_srli_epi16(sum, 4), sum));
    odd_before = odd;
  }
  for (; x < n; ++x) out[x] = DownSampleColumn(up, mid, down, x);
}

void DxRow_Sse41(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int8_t* out, int32_t width,
                 uint32_t* /*scratch*/) {
  if (width <= 0) return;
  const int32_t last = width - 1;
  out[0] = DxColumn(up, mid, down, 0, last);
  int32_t x = 1;
  for (; x + 16 <= last; x += 16)
    StoreDiff8(Weigh121(up + x + 1, mid + x + 1, down + x + 1), Weigh121(up + x - 1, mid + x - 1, down + x - 1),
               out + x);
  for (; x < width; ++x) out[x] = DxColumn(up, mid, down, x, last);
}

void DyRow_Sse41(const uint8_t* above, const uint8_t* below, int8_t* out, int32_t width) {
  if (width <= 0) return;
  const int32_t last = width - 1;
  out[0] = DyColumn(above, below, 0, last);
  int32_t x = 1;
  // Horizontal 1-2-1 sums of both rows, as "vertical" sums over the left,
  // centre and right neighbours.
  for (; x + 16 <= last; x += 16)
    StoreDiff8(Weigh121(below + x - 1, below + x, below + x + 1), Weigh121(above + x - 1, above + x, above + x + 1),
               out + x);
  for (; x < width; ++x) out[x] = DyColumn(above, below, x, last);
}

}  // namespace opta_reg
