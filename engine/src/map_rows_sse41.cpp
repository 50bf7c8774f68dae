// SSE4.1 twins of the row loops in map_rows.cpp: 16 pixels at a time, the
// remainder of each row through the scalar twin; the same bytes and sums.
// The threshold has none: the compiler's own vector code of its scalar
// twin is as fast.
#include "map_rows.h"

#include <smmintrin.h>

namespace opta_engine {

namespace {

constexpr int32_t kLanes = 16;

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Unsigned byte tests, all ones where they hold.
inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
inline __m128i AtMost(__m128i v, __m128i limit) { return _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v); }
inline __m128i Within(__m128i v, __m128i low, __m128i high) {
  return _mm_cmpeq_epi8(_mm_min_epu8(_mm_max_epu8(v, low), high), v);
}
// 255 where v > limit, else 0.
inline __m128i Above(__m128i v, __m128i limit) { return _mm_xor_si128(AtMost(v, limit), _mm_set1_epi8(-1)); }

}  // namespace

void ColorDiffRow444_Sse41(const Row444& r, uint8_t* out, int32_t n, uint8_t t, MidToneSums* sums) {
  const __m128i limit = _mm_set1_epi8(char(t)), chroma = _mm_set1_epi8(kRowChromaTolerance);
  const __m128i low = _mm_set1_epi8(kRowMidToneLow), high = _mm_set1_epi8(char(kRowMidToneHigh));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  // Two 64-bit lanes per sum (psadbw adds eight bytes at a time).
  __m128i sum_a = zero, sum_b = zero, count = zero;
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    const __m128i ya = Load16(r.ya + i), yb = Load16(r.yb + i);
    __m128i same = AtMost(AbsDiff(ya, yb), limit);
    same = _mm_and_si128(same, AtMost(AbsDiff(Load16(r.ua + i), Load16(r.ub + i)), chroma));
    same = _mm_and_si128(same, AtMost(AbsDiff(Load16(r.va + i), Load16(r.vb + i)), chroma));
    Store16(out + i, _mm_xor_si128(same, _mm_set1_epi8(-1)));
    const __m128i mid = _mm_and_si128(same, _mm_and_si128(Within(ya, low, high), Within(yb, low, high)));
    sum_a = _mm_add_epi64(sum_a, _mm_sad_epu8(_mm_and_si128(ya, mid), zero));
    sum_b = _mm_add_epi64(sum_b, _mm_sad_epu8(_mm_and_si128(yb, mid), zero));
    count = _mm_add_epi64(count, _mm_sad_epu8(_mm_and_si128(one, mid), zero));
  }
  auto total = [](__m128i v) { return uint64_t(_mm_cvtsi128_si64(v)) + uint64_t(_mm_extract_epi64(v, 1)); };
  sums->a += total(sum_a);
  sums->b += total(sum_b);
  sums->count += total(count);
  const Row444 rest{r.ya + i, r.ua + i, r.va + i, r.yb + i, r.ub + i, r.vb + i};
  ColorDiffRow444_Scalar(rest, out + i, n - i, t, sums);
}

void LumaDiffRow_Sse41(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t) {
  const __m128i limit = _mm_set1_epi8(char(t));
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) Store16(out + i, Above(AbsDiff(Load16(a + i), Load16(b + i)), limit));
  LumaDiffRow_Scalar(a + i, b + i, out + i, n - i, t);
}

}  // namespace opta_engine
