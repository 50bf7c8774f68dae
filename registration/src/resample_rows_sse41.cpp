// SSE4.1 twins of the resampling row primitives (resample_rows.cpp): whole
// vectors first, the scalar twin for the tail, the same bytes throughout.
// The pair split, the pair replication and the UYVY copy have none: the
// compiler's own vector code of their scalar twins is as fast.
// The averages fit their lanes (tap sums at most 2295, results at most
// 255), so the saturating packs never clamp.
#include <smmintrin.h>

#include "resample_internal.h"

namespace opta_reg {

namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Bytes of a 16-byte block picked into lanes by _mm_shuffle_epi8 (-1: zero).
inline __m128i Pick(__m128i v, __m128i order) { return _mm_shuffle_epi8(v, order); }

// a[2i] + a[2i+1] + b[2i] + b[2i+1] of 8 pairs, in 16-bit lanes.
inline __m128i PairSums(const uint8_t* a, const uint8_t* b) {
  const __m128i ones = _mm_set1_epi8(1);
  return _mm_add_epi16(_mm_maddubs_epi16(Load16(a), ones), _mm_maddubs_epi16(Load16(b), ones));
}

// a[4i] + a[4i+2] + b[4i] + b[4i+2] of 4 groups, in 32-bit lanes.
inline __m128i EvenTapSums(const uint8_t* a, const uint8_t* b) {
  const __m128i low_bytes = _mm_set1_epi16(0xFF);
  const __m128i even = _mm_add_epi16(_mm_and_si128(Load16(a), low_bytes), _mm_and_si128(Load16(b), low_bytes));
  return _mm_madd_epi16(even, _mm_set1_epi16(1));
}

// Taps 0, 3 and 6 of two 8-byte blocks of a, b and c summed into two
// 32-bit lanes.
inline __m128i Taps036(const uint8_t* a, const uint8_t* b, const uint8_t* c) {
  const __m128i order = _mm_setr_epi8(0, -1, 3, -1, 6, -1, -1, -1, 8, -1, 11, -1, 14, -1, -1, -1);
  const __m128i sum =
      _mm_add_epi16(_mm_add_epi16(Pick(Load16(a), order), Pick(Load16(b), order)), Pick(Load16(c), order));
  const __m128i s = _mm_madd_epi16(sum, _mm_set1_epi16(1));  // t0 + t3, t6, t8 + t11, t14
  return _mm_hadd_epi32(s, s);
}

}  // namespace

void HalveRow_Sse41(const uint8_t* a, const uint8_t* b, uint8_t* out, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i lo = _mm_srli_epi16(PairSums(a + 2 * i, b + 2 * i), 2);
    const __m128i hi = _mm_srli_epi16(PairSums(a + 2 * i + 16, b + 2 * i + 16), 2);
    Store16(out + i, _mm_packus_epi16(lo, hi));
  }
  HalveRow(a + 2 * i, b + 2 * i, out + i, n - i);
}

void DecimateRow4_Sse41(const uint8_t* a, const uint8_t* b, uint8_t* out, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8_t *pa = a + 4 * i, *pb = b + 4 * i;
    const __m128i s0 = _mm_packs_epi32(EvenTapSums(pa, pb), EvenTapSums(pa + 16, pb + 16));
    const __m128i s1 = _mm_packs_epi32(EvenTapSums(pa + 32, pb + 32), EvenTapSums(pa + 48, pb + 48));
    Store16(out + i, _mm_packus_epi16(_mm_srli_epi16(s0, 2), _mm_srli_epi16(s1, 2)));
  }
  DecimateRow4(a + 4 * i, b + 4 * i, out + i, n - i);
}

void DecimateRow8_Sse41(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
  int i = 0;
  const __m128i mul = _mm_set1_epi32(116508);
  auto ninths = [&](int at) {  // Div9 of the sums of outputs at .. at + 3
    const int x = 8 * at;
    const __m128i lo = Taps036(a + x, b + x, c + x), hi = Taps036(a + x + 16, b + x + 16, c + x + 16);
    return _mm_srli_epi32(_mm_mullo_epi32(_mm_unpacklo_epi64(lo, hi), mul), 20);
  };
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_packs_epi32(ninths(i), ninths(i + 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
  }
  DecimateRow8(a + 8 * i, b + 8 * i, c + 8 * i, out + i, n - i);
}

void ReplicateRow_Sse41(const uint8_t* src, uint8_t* out, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i s = Load16(src + i);
    Store16(out + 2 * i, _mm_unpacklo_epi8(s, s));
    Store16(out + 2 * i + 16, _mm_unpackhi_epi8(s, s));
  }
  ReplicateRow(src + i, out + 2 * i, n - i);
}

}  // namespace opta_reg
