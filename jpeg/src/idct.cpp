// Dequantisation tables and the scalar inverse transforms at the four
// output scales. Every step is fixed 32-bit arithmetic (idct_arith.h) so
// that the vector twins in idct_neon.cpp write the same bytes.
#include "idct.h"

#include <cstddef>
#include <cstring>

#include "idct_arith.h"
#include "idct_kernels.h"

namespace qjl {

// Outer products of the one-dimensional weights, x 16384, rounded: scale 1
// takes the weights of the Arai-Agui-Nakajima transform; 1/2 and 1/4 the
// box-averaged weights of the reduced transforms; 1/8 only the DC (64).
const int16_t kIdctScaleTable[4][64] = {
    {16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
     17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
     25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
     4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
     8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247},
    {16384, 20995, 15137, 7373, 0, 0, 0, 0, 20995, 26905, 19397, 9448, 0, 0, 0, 0,
     15137, 19397, 13985, 6811, 0, 0, 0, 0, 7373,  9448,  6811,  3318, 0, 0, 0, 0,
     0,     0,     0,     0,    0, 0, 0, 0, 0,     0,     0,     0,    0, 0, 0, 0,
     0,     0,     0,     0,    0, 0, 0, 0, 0,     0,     0,     0,    0, 0, 0, 0},
    {16384, 14846, 0, 0, 0, 0, 0, 0, 14846, 13452, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0,     0,     0, 0, 0, 0, 0, 0, 0,     0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0,     0,     0, 0, 0, 0, 0, 0, 0,     0,     0, 0, 0, 0, 0, 0, 0, 0},
    {64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

void BuildDequantTable(int32_t* dq, const uint16_t* q, int shift) {
  const int16_t* f = kIdctScaleTable[shift & 3];
  for (int k = 0; k < 64; ++k) dq[k] = WMul(q[k], f[k]);
}

void ClearCorner(int16_t* block, int n) {
  if (n >= 8) {
    std::memset(block, 0, 64 * sizeof(int16_t));
    return;
  }
  for (int u = 0; u < n; ++u) std::memset(block + 8 * u, 0, size_t(n) * sizeof(int16_t));
}

namespace {

// Values side by side: one per column in the first pass of the 8x8
// transform and one per row in the second, so that each step of a kernel
// runs over all of them at once (the loops vectorise). A pass runs eight
// (Lanes); the first pass of the reduced classes only the columns that
// can be non-zero.
template <int N>
struct LanesOf {
  int32_t v[N];
};
using Lanes = LanesOf<8>;
using qjl::M8;
using qjl::WAdd;
using qjl::WSub;
template <int N>
inline LanesOf<N> WAdd(const LanesOf<N>& a, const LanesOf<N>& b) {
  LanesOf<N> r;
  for (int i = 0; i < N; ++i) r.v[i] = WAdd(a.v[i], b.v[i]);
  return r;
}
template <int N>
inline LanesOf<N> WSub(const LanesOf<N>& a, const LanesOf<N>& b) {
  LanesOf<N> r;
  for (int i = 0; i < N; ++i) r.v[i] = WSub(a.v[i], b.v[i]);
  return r;
}
template <int N>
inline LanesOf<N> M8(const LanesOf<N>& a, int32_t c) {
  LanesOf<N> r;
  for (int i = 0; i < N; ++i) r.v[i] = M8(a.v[i], c);
  return r;
}
template <int N>
inline LanesOf<N> Negate(const LanesOf<N>& a) {
  return WSub(LanesOf<N>{}, a);
}

// The kernels (idct_kernels.h) run on Lanes in the 8x8 transform.
using namespace idct_kernels;

// Bands of a block the full class reads: rows (u) and columns (v) past
// the band are all zero. 0: only the first, 3: the first four, 7: all.
struct Bands {
  int rows, cols;
};

inline int BandOf(int last) { return last == 0 ? 0 : (last <= 3 ? 3 : 7); }

// The bits of the first of four coefficients read as one 64-bit word.
inline uint64_t FirstOfFour() {
  const int16_t first[4] = {-1, 0, 0, 0};
  uint64_t m;
  std::memcpy(&m, first, 8);
  return m;
}

inline uint64_t Four(const int16_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

Bands BandsOf(const int16_t* block) {
  uint64_t lo = 0, hi = 0;  // columns 0..3 and 4..7 of every row ORed
  int lastRow = 0;
  for (int u = 0; u < 8; ++u) {
    const uint64_t a = Four(block + 8 * u), b = Four(block + 8 * u + 4);
    if ((a | b) != 0) lastRow = u;
    lo |= a;
    hi |= b;
  }
  const int cols = hi != 0 ? 7 : ((lo & ~FirstOfFour()) != 0 ? 3 : 0);
  return Bands{BandOf(lastRow), cols};
}

// Both passes of the 8x8 transform for the class that reads the first
// kCols columns and rows: the columns side by side (their rows u of the
// block are the inputs), then the rows side by side (the first pass's
// outputs exchanged into columns), each sample once per pass.
template <int kCols>
void Idct8Passes(const int16_t* block, const int32_t* dq, uint8_t* s) {
  // Columns past kCols are zero, and so is what the first pass makes of
  // them: it runs on the first kCols only.
  LanesOf<kCols> in[8], w[8];
  for (int u = 0; u < kCols; ++u)
    for (int v = 0; v < kCols; ++v) in[u].v[v] = Dequant(block[8 * u + v], dq[8 * u + v]);
  Kernel<kCols>(in, w);  // w[y].v[v]: row y of column v
  Lanes t[8], o[8];
  for (int v = 0; v < kCols; ++v)
    for (int y = 0; y < 8; ++y) t[v].v[y] = w[y].v[v];
  for (int y = 0; y < 8; ++y) t[0].v[y] = WAdd(t[0].v[y], kLevelShift);
  Kernel<kCols>(t, o);  // o[x].v[y]: sample (y, x)
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) s[8 * y + x] = FinalSample(o[x].v[y]);
}

// The full class with the zero rows and columns left out of the passes:
// a column of the block that is all zero gives a zero column after the
// first pass, so the second pass sees the same zero inputs.
void Idct8Full(const int16_t* block, const int32_t* dq, uint8_t* s) {
  const Bands b = BandsOf(block);
  Lanes in[8], w[8];
  for (int u = 0; u <= b.rows; ++u)
    for (int v = 0; v < 8; ++v) in[u].v[v] = Dequant(block[8 * u + v], dq[8 * u + v]);
  K8Sparse(b.rows, in, w);
  Lanes t[8], o[8];
  for (int v = 0; v <= b.cols; ++v)
    for (int y = 0; y < 8; ++y) t[v].v[y] = w[y].v[v];
  for (int y = 0; y < 8; ++y) t[0].v[y] = WAdd(t[0].v[y], kLevelShift);
  K8Sparse(b.cols, t, o);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) s[8 * y + x] = FinalSample(o[x].v[y]);
}

// The four-input class: where the corner's rows 1..3 (or its columns
// 1..3) are zero, the kernel's outputs in that pass all equal its first
// input, as K4 gives them, and the other pass runs on one lane.
void Idct4Class(const int16_t* block, const int32_t* dq, uint8_t* s) {
  const uint64_t r0 = Four(block), r1 = Four(block + 8), r2 = Four(block + 16), r3 = Four(block + 24);
  const bool rowsZero = (r1 | r2 | r3) == 0;
  const bool colsZero = ((r0 | r1 | r2 | r3) & ~FirstOfFour()) == 0;
  if (!rowsZero && !colsZero) {
    Idct8Passes<4>(block, dq, s);
    return;
  }
  if (rowsZero) {
    // Every row the first pass gives is row 0 as it stands, so every
    // output row is the same: the second pass runs once.
    LanesOf<1> t[4], o[8];
    for (int v = 0; v < 4; ++v) t[v].v[0] = Dequant(block[v], dq[v]);
    t[0].v[0] = WAdd(t[0].v[0], kLevelShift);
    if (colsZero) {
      for (int x = 0; x < 8; ++x) o[x] = t[0];
    } else {
      K4(t, o);
    }
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) s[8 * y + x] = FinalSample(o[x].v[0]);
    return;
  }
  // Only column 0 is non-zero: the first pass runs on it alone, and every
  // output column is the same.
  LanesOf<1> in[4], w[8];
  for (int u = 0; u < 4; ++u) in[u].v[0] = Dequant(block[8 * u], dq[8 * u]);
  K4(in, w);
  for (int y = 0; y < 8; ++y) std::memset(s + 8 * y, FinalSample(WAdd(w[y].v[0], kLevelShift)), 8);
}

}  // namespace

void JpgDQIDCT8(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup, int32_t nz,
                void* scratch) {
  (void)scratch;
  uint8_t s[64];
  if (nz <= 0) {
    std::memset(s, FinalSample(WAdd(Dequant(block[0], dq[0]), kLevelShift)), sizeof(s));
    block[0] = 0;
  } else if (nz <= 2) {
    Idct8Passes<2>(block, dq, s);
    ClearCorner(block, 2);
  } else if (nz <= 9) {
    Idct4Class(block, dq, s);
    ClearCorner(block, 4);
  } else {
    Idct8Full(block, dq, s);
    std::memset(block, 0, 64 * sizeof(int16_t));
  }
  // Steps outside 1..4 write nothing (the coefficients are still consumed).
  if (step >= 1 && step <= 4) PlaceSamples(out, s, 8, step, pitch, dup);
}

void JpgDQIDCT4(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup, int32_t nz,
                void* scratch) {
  (void)scratch;
  int32_t w[4][4];
  for (int v = 0; v < 4; ++v) {
    int32_t in[4], o[4];
    for (int u = 0; u < 4; ++u) in[u] = Dequant(block[8 * u + v], dq[8 * u + v]);
    K4x4(in, o);
    for (int y = 0; y < 4; ++y) w[y][v] = o[y];
  }
  uint8_t s[16];
  for (int y = 0; y < 4; ++y) {
    int32_t in[4] = {WAdd(w[y][0], kLevelShift), w[y][1], w[y][2], w[y][3]}, o[4];
    K4x4(in, o);
    for (int x = 0; x < 4; ++x) s[4 * y + x] = FinalSample(o[x]);
  }
  // The reduced classes give the full result; only what is cleared differs.
  if (nz <= 0) block[0] = 0;
  else ClearCorner(block, nz <= 2 ? 2 : 4);
  PlaceSamples(out, s, 4, step, pitch, dup);
}

void JpgDQIDCT2(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                int32_t nz, void* scratch) {
  (void)scratch;
  uint8_t s[4];
  int32_t a = WAdd(Dequant(block[0], dq[0]), kLevelShift);
  if (nz <= 0) {
    s[0] = s[1] = s[2] = s[3] = Clamp32(a >> 11);
    block[0] = 0;
  } else {
    int32_t b = Dequant(block[8], dq[8]), c = Dequant(block[1], dq[1]), d = Dequant(block[9], dq[9]);
    int32_t ab = WAdd(a, b), amb = WSub(a, b), cd = WAdd(c, d), cmd = WSub(c, d);
    s[0] = Clamp32(WAdd(ab, cd) >> 11);
    s[1] = Clamp32(WSub(ab, cd) >> 11);
    s[2] = Clamp32(WAdd(amb, cmd) >> 11);
    s[3] = Clamp32(WSub(amb, cmd) >> 11);
    ClearCorner(block, 2);
  }
  PlaceSamples(out, s, 2, step, pitch, dup);
}

void JpgDQIDCT1(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                int32_t nz, void* scratch) {
  (void)step; (void)nz; (void)scratch;
  uint8_t v = Clamp32(WAdd(WMul(block[0], dq[0]) >> 9, 128));
  block[0] = 0;
  out[0] = v;
  if (dup) out[pitch / 2] = v;
}

IdctFn IdctForShift(int shift) {
  switch (shift) {
    case 0: return kJpgDQIDCT8;
    case 1: return kJpgDQIDCT4;
    case 2: return JpgDQIDCT2;
    default: return JpgDQIDCT1;
  }
}

}  // namespace qjl
