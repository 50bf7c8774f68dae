// SSE4.1 twins of the sharpness row loops (sharpness_rows.cpp): 16 cells
// per step, the tail by the scalar twin, the same bytes and sums.
#include <smmintrin.h>

#include "sharpness_rows.h"

namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// r0[4c] + r0[4c + 2] + r2[4c] + r2[4c + 2] of 8 cells, in 16-bit lanes
// (at most 1020).
inline __m128i CellSums8(const uint8_t* r0, const uint8_t* r2) {
  const __m128i low_bytes = _mm_set1_epi16(0xFF);
  // Word j of a row holds its byte 2j: sum the rows, then the two taps of
  // each cell with a horizontal add.
  const __m128i a = _mm_add_epi16(_mm_and_si128(Load16(r0), low_bytes), _mm_and_si128(Load16(r2), low_bytes));
  const __m128i b =
      _mm_add_epi16(_mm_and_si128(Load16(r0 + 16), low_bytes), _mm_and_si128(Load16(r2 + 16), low_bytes));
  return _mm_hadd_epi16(a, b);
}

}  // namespace

void SharpnessCellsLuma8_Sse41(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells) {
  int64_t c = 0;
  const __m128i two = _mm_set1_epi16(2);
  // 64 bytes per 16 cells; the last full step must stay inside the row,
  // which ends 2 bytes after the last sample of cell qw - 1.
  for (; c + 16 <= qw - 1; c += 16) {
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(CellSums8(r0 + 4 * c, r2 + 4 * c), two), 2);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(CellSums8(r0 + 4 * c + 32, r2 + 4 * c + 32), two), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + c), _mm_packus_epi16(lo, hi));
  }
  SharpnessCellsLuma8(r0 + 4 * c, r2 + 4 * c, qw - c, cells + c);
}

uint64_t SharpnessRowDiff_Sse41(const uint8_t* cur, const uint8_t* prev, int64_t qw) {
  int64_t c = 1;
  // psadbw sums eight absolute differences into each 64-bit lane.
  __m128i acc = _mm_setzero_si128();
  for (; c + 16 <= qw; c += 16) {
    const __m128i v = Load16(cur + c);
    acc = _mm_add_epi64(acc, _mm_sad_epu8(v, Load16(cur + c - 1)));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(v, Load16(prev + c)));
  }
  const uint64_t sum = uint64_t(_mm_cvtsi128_si64(acc)) + uint64_t(_mm_extract_epi64(acc, 1));
  // The scalar twin counts from its second cell: start it one cell back.
  return sum + SharpnessRowDiff(cur + c - 1, prev + c - 1, qw - c + 1);
}
