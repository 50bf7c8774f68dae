// SSE4.1 twins of the 8x8 and 4x4 inverse transforms (JpgDQIDCT8 and
// JpgDQIDCT4 in idct.cpp): the kernels of idct_kernels.h on four columns
// or rows per register in 32-bit lanes, the same wrapping arithmetic, so
// the bytes written are the same.
#include <smmintrin.h>

#include <cstddef>
#include <cstring>

#include "idct.h"
#include "idct_arith.h"
#include "idct_kernels.h"
#include "idct_sse41_lanes.h"

namespace qjl {

namespace {

// Four 32-bit lanes with the operations the kernels take.
struct V4 {
  __m128i v;
};
inline V4 WAdd(V4 a, V4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline V4 WSub(V4 a, V4 b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline V4 M8(V4 a, int32_t c) { return {_mm_srai_epi32(_mm_mullo_epi32(a.v, _mm_set1_epi32(c)), 8)}; }
inline V4 Negate(V4 a) { return {_mm_sub_epi32(_mm_setzero_si128(), a.v)}; }

using idct_kernels::K2;
using idct_kernels::K4;
using idct_kernels::K4x4;
using idct_kernels::K8;
using idct_kernels::K8Sparse;

// The kernel of a class (2: K2, 4: K4, 8: K8 on inputs zero past index
// last, 0, 3 or 7).
inline void Kernel(int cols, int last, const V4* in, V4* o) {
  if (cols == 2) K2(in[0], in[1], o);
  else if (cols == 4) K4(in, o);
  else K8Sparse(last, in, o);
}

// Where the full class's block is zero: its rows (u) past rows and its
// columns (v) past cols, each 0 (the first only), 3 (the first four) or 7.
struct Bands {
  int rows, cols;
};

inline Bands BandsOf(const int16_t* block) {
  __m128i any = _mm_setzero_si128();
  int lastRow = 0;
  for (int u = 0; u < 8; ++u) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * u));
    if (!_mm_testz_si128(r, r)) lastRow = u;
    any = _mm_or_si128(any, r);
  }
  const __m128i past3 = _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
  const __m128i from1 = _mm_set_epi16(0, 0, 0, 0, -1, -1, -1, 0);
  const int cols = !_mm_testz_si128(any, past3) ? 7 : (!_mm_testz_si128(any, from1) ? 3 : 0);
  return Bands{lastRow == 0 ? 0 : (lastRow <= 3 ? 3 : 7), cols};
}

// Four coefficients of a row, dequantised: (block x dq) >> 6.
inline V4 DequantRow(const int16_t* block, const int32_t* dq) {
  const __m128i c = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block)));
  return {_mm_srai_epi32(_mm_mullo_epi32(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dq))), 6)};
}

inline void Transpose4(V4* r) {
  const __m128i a = _mm_unpacklo_epi32(r[0].v, r[1].v), b = _mm_unpackhi_epi32(r[0].v, r[1].v);
  const __m128i c = _mm_unpacklo_epi32(r[2].v, r[3].v), d = _mm_unpackhi_epi32(r[2].v, r[3].v);
  r[0].v = _mm_unpacklo_epi64(a, c);
  r[1].v = _mm_unpackhi_epi64(a, c);
  r[2].v = _mm_unpacklo_epi64(b, d);
  r[3].v = _mm_unpackhi_epi64(b, d);
}

// Bits 11..26 of each lane as a signed 16-bit value, sign-extended: the
// packs that follow then never saturate, so the result is the truncation
// the scalar FinalSample takes.
inline __m128i Bits11To26(V4 x) { return _mm_srai_epi32(_mm_slli_epi32(x.v, 5), 16); }

// Samples of two groups of four lanes as eight 16-bit values (the clamp
// to 0..255 comes with the packing to bytes).
inline __m128i Narrow(V4 lo, V4 hi) { return _mm_packs_epi32(Bits11To26(lo), Bits11To26(hi)); }

// ClearCorner(block, cols) in stores of whole rows of the corner.
inline void ClearRead(int16_t* block, int cols) {
  const __m128i zero = _mm_setzero_si128();
  if (cols == 8) {
    for (int u = 0; u < 8; ++u) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * u), zero);
  } else if (cols == 4) {
    for (int u = 0; u < 4; ++u) _mm_storel_epi64(reinterpret_cast<__m128i*>(block + 8 * u), zero);
  } else {
    const uint32_t none = 0;
    std::memcpy(block, &none, 4);
    std::memcpy(block + 8, &none, 4);
  }
}

}  // namespace

void JpgDQIDCT8_Sse41(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                      int32_t nz, void* scratch) {
  if (nz <= 0) {
    JpgDQIDCT8(out, block, step, pitch, dq, dup, nz, scratch);
    return;
  }
  const int cols = nz <= 2 ? 2 : (nz <= 9 ? 4 : 8);
  // The full class leaves out the rows and columns that are zero: a zero
  // column of the block stays zero through the first pass, and the sparse
  // kernel gives what K8 gives on the zero inputs.
  const Bands b = cols == 8 ? BandsOf(block) : Bands{cols - 1, cols - 1};
  const int halves = b.cols == 7 ? 2 : 1;
  const V4 zero = {_mm_setzero_si128()};
  // Pass 1, down the columns: w[h][y] holds columns 4h..4h+3 of row y.
  V4 w[2][8];
  for (int h = 0; h < halves; ++h) {
    V4 in[8];
    for (int u = 0; u < 8; ++u) in[u] = u <= b.rows ? DequantRow(block + 8 * u + 4 * h, dq + 8 * u + 4 * h) : zero;
    Kernel(cols, b.rows, in, w[h]);
  }
  // Pass 2, along the rows, four rows per register; the columns past the
  // band are zero.
  V4 o[2][8];
  for (int g = 0; g < 2; ++g) {
    V4 in[8];
    for (int h = 0; h < 2; ++h) {
      if (h >= halves) {
        for (int c = 0; c < 4; ++c) in[4 * h + c] = zero;
        continue;
      }
      for (int c = 0; c < 4; ++c) in[4 * h + c] = w[h][4 * g + c];
      Transpose4(in + 4 * h);
    }
    in[0] = WAdd(in[0], V4{_mm_set1_epi32(kLevelShift)});
    Kernel(cols, b.cols, in, o[g]);
  }
  __m128i col[8];  // column x of rows 0..7, 16-bit
  for (int x = 0; x < 8; ++x) col[x] = Narrow(o[0][x], o[1][x]);
  TransposeWords8x8(col);  // now row y of columns 0..7
  ClearRead(block, cols);
  if (step < 1 || step > 4) return;
  __m128i rows[4];  // rows 2p and 2p + 1, held to 0..255
  for (int p = 0; p < 4; ++p) rows[p] = _mm_packus_epi16(col[2 * p], col[2 * p + 1]);
  if (step == 1 && !dup) {
    for (int p = 0; p < 4; ++p) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + ptrdiff_t(2 * p) * pitch), rows[p]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + ptrdiff_t(2 * p + 1) * pitch), _mm_unpackhi_epi64(rows[p], rows[p]));
    }
    return;
  }
  alignas(16) uint8_t s[64];
  for (int p = 0; p < 4; ++p) _mm_store_si128(reinterpret_cast<__m128i*>(s + 16 * p), rows[p]);
  PlaceSamples(out, s, 8, step, pitch, dup);
}

void JpgDQIDCT4_Sse41(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                      int32_t nz, void* scratch) {
  (void)scratch;
  V4 in[4], w[4];
  for (int u = 0; u < 4; ++u) in[u] = DequantRow(block + 8 * u, dq + 8 * u);
  K4x4(in, w);
  Transpose4(w);
  w[0] = WAdd(w[0], V4{_mm_set1_epi32(kLevelShift)});
  V4 o[4];
  K4x4(w, o);
  // o[x] holds column x of rows 0..3: narrow, then exchange into rows.
  __m128i c01 = Narrow(o[0], o[1]), c23 = Narrow(o[2], o[3]);
  const __m128i a = _mm_unpacklo_epi16(c01, c23);  // (0,0) (0,2) (1,0) (1,2) (2,0) (2,2) (3,0) (3,2)
  const __m128i b = _mm_unpackhi_epi16(c01, c23);  // the same of columns 1 and 3
  const __m128i lo = _mm_unpacklo_epi16(a, b), hi = _mm_unpackhi_epi16(a, b);  // rows 0, 1 and rows 2, 3
  alignas(16) uint8_t s[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(s), _mm_packus_epi16(lo, hi));
  if (nz <= 0) block[0] = 0;
  else ClearRead(block, nz <= 2 ? 2 : 4);
  PlaceSamples(out, s, 4, step, pitch, dup);
}

}  // namespace qjl
