// Register helpers the SSE4.1 transforms share (the inverse transforms in
// idct_sse41.cpp, the forward one in forward_dct_sse41.cpp).
#pragma once

#include <smmintrin.h>

namespace qjl {

// Exchanges an 8x8 block of 16-bit values: r[i] lane j becomes r[j] lane i.
inline void TransposeWords8x8(__m128i* r) {
  __m128i t[8], u[8];
  for (int k = 0; k < 4; ++k) {
    t[2 * k] = _mm_unpacklo_epi16(r[2 * k], r[2 * k + 1]);      // lanes 0..3 of rows 2k, 2k+1
    t[2 * k + 1] = _mm_unpackhi_epi16(r[2 * k], r[2 * k + 1]);  // lanes 4..7
  }
  for (int k = 0; k < 2; ++k) {
    u[4 * k + 0] = _mm_unpacklo_epi32(t[4 * k], t[4 * k + 2]);      // lanes 0, 1 of rows 4k..4k+3
    u[4 * k + 1] = _mm_unpackhi_epi32(t[4 * k], t[4 * k + 2]);      // lanes 2, 3
    u[4 * k + 2] = _mm_unpacklo_epi32(t[4 * k + 1], t[4 * k + 3]);  // lanes 4, 5
    u[4 * k + 3] = _mm_unpackhi_epi32(t[4 * k + 1], t[4 * k + 3]);  // lanes 6, 7
  }
  for (int p = 0; p < 4; ++p) {
    r[2 * p] = _mm_unpacklo_epi64(u[p], u[4 + p]);
    r[2 * p + 1] = _mm_unpackhi_epi64(u[p], u[4 + p]);
  }
}

}  // namespace qjl
