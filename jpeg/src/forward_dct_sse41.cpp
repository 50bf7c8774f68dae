// SSE4.1 twins of the forward transform with quantisation (forward_dct.cpp):
// eight columns or rows per 16-bit register, the same wrapping and
// saturating arithmetic, so the coefficients are the same as the scalar
// ones for any input.
#include <smmintrin.h>

#include <cstddef>

#include "forward_dct.h"
#include "idct_sse41_lanes.h"

namespace qjl {

namespace {

// (x * c) >> 8 in 32 bits, saturated to 16 bits.
inline __m128i P8v(__m128i x, int16_t c) {
  const __m128i k = _mm_set1_epi16(c);
  const __m128i lo = _mm_mullo_epi16(x, k), hi = _mm_mulhi_epi16(x, k);
  return _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 8), _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 8));
}

template <bool kLevelShift>
inline void Kernel8v(__m128i* x) {
  __m128i t0 = _mm_add_epi16(x[0], x[7]), t7 = _mm_sub_epi16(x[0], x[7]);
  __m128i t1 = _mm_add_epi16(x[1], x[6]), t6 = _mm_sub_epi16(x[1], x[6]);
  __m128i t2 = _mm_add_epi16(x[2], x[5]), t5 = _mm_sub_epi16(x[2], x[5]);
  __m128i t3 = _mm_add_epi16(x[3], x[4]), t4 = _mm_sub_epi16(x[3], x[4]);
  if (kLevelShift) {
    const __m128i shift = _mm_set1_epi16(256);
    t0 = _mm_sub_epi16(t0, shift);
    t1 = _mm_sub_epi16(t1, shift);
    t2 = _mm_sub_epi16(t2, shift);
    t3 = _mm_sub_epi16(t3, shift);
  }
  __m128i t10 = _mm_add_epi16(t0, t3), t13 = _mm_sub_epi16(t0, t3);
  __m128i t11 = _mm_add_epi16(t1, t2), t12 = _mm_sub_epi16(t1, t2);
  __m128i z1 = P8v(_mm_add_epi16(t12, t13), 181);
  x[0] = _mm_add_epi16(t10, t11);
  x[4] = _mm_sub_epi16(t10, t11);
  x[2] = _mm_add_epi16(t13, z1);
  x[6] = _mm_sub_epi16(t13, z1);
  __m128i a = _mm_add_epi16(t4, t5), b = _mm_add_epi16(t5, t6), c = _mm_add_epi16(t6, t7);
  __m128i z5 = P8v(_mm_sub_epi16(a, c), 98);
  __m128i z2 = _mm_add_epi16(P8v(a, 139), z5), z4 = _mm_add_epi16(P8v(c, 334), z5), z3 = P8v(b, 181);
  __m128i z11 = _mm_add_epi16(t7, z3), z13 = _mm_sub_epi16(t7, z3);
  x[5] = _mm_add_epi16(z13, z2);
  x[3] = _mm_sub_epi16(z13, z2);
  x[1] = _mm_add_epi16(z11, z4);
  x[7] = _mm_sub_epi16(z11, z4);
}

// F[u][v] as rows u (lanes v).
inline void TransformV(__m128i* x, const uint8_t* src, uint32_t step, int32_t pitch) {
  if (step < 1 || step > 4) step = 2;
  for (int r = 0; r < 8; ++r) {
    const uint8_t* row = src + ptrdiff_t(r) * pitch;
    __m128i bytes;
    if (step == 1) {
      bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
    } else {
      // Gathered one by one: a wider load would read past the last sample
      // of the row.
      alignas(8) uint8_t g[8];
      for (int c = 0; c < 8; ++c) g[c] = row[size_t(c) * step];
      bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g));
    }
    x[r] = _mm_cvtepu8_epi16(bytes);
  }
  Kernel8v<true>(x);
  TransposeWords8x8(x);
  Kernel8v<false>(x);
  TransposeWords8x8(x);
}

// sign(x) ((|x| (+ r)) >> 15) of x = F m, its low 16 bits kept.
template <bool kRound>
inline __m128i Quotients(__m128i f, __m128i m, const uint16_t* r) {
  const __m128i x = _mm_mullo_epi32(_mm_cvtepi16_epi32(f), _mm_cvtepu16_epi32(m));
  __m128i mag = _mm_abs_epi32(x);
  if (kRound) mag = _mm_add_epi32(mag, _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r))));
  const __m128i quot = _mm_srli_epi32(mag, 15), sign = _mm_srai_epi32(x, 31);
  return _mm_and_si128(_mm_sub_epi32(_mm_xor_si128(quot, sign), sign), _mm_set1_epi32(0xFFFF));
}

template <bool kRound>
inline void QuantiseV(int16_t* out, const __m128i* f, const uint16_t* scale) {
  for (int u = 0; u < 8; ++u) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scale + 8 * u));
    const __m128i lo = Quotients<kRound>(f[u], m, scale + 64 + 8 * u);
    const __m128i hi = Quotients<kRound>(_mm_unpackhi_epi64(f[u], f[u]), _mm_unpackhi_epi64(m, m), scale + 68 + 8 * u);
    // Both halves hold 0..65535: the packing keeps them as they are.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * u), _mm_packus_epi32(lo, hi));
  }
}

}  // namespace

void JpgEncFDCTQuant0_Sse41(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale) {
  __m128i x[8];
  TransformV(x, src, step, pitch);
  QuantiseV<false>(out, x, scale);
}

void JpgEncFDCTQuant1_Sse41(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale) {
  __m128i x[8];
  TransformV(x, src, step, pitch);
  QuantiseV<true>(out, x, scale);
}

}  // namespace qjl
