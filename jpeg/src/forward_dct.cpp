// Quantiser scale tables and the scalar forward transform with
// quantisation in quality modes 0 (truncating) and 1 (rounding). The
// arithmetic is the one written in forward_dct.h; the vector twins in
// forward_dct_neon.cpp and forward_dct_sse41.cpp give the same
// coefficients.
#include "forward_dct.h"

#include <cstddef>

namespace qjl {

const uint16_t kInvQuantTable[256] = {
    32768, 32768, 16384, 10923, 8192, 6554, 5461, 4681, 4096, 3641, 3277, 2979, 2731, 2521, 2341, 2185,
    2048, 1928, 1820, 1725, 1638, 1560, 1489, 1425, 1365, 1311, 1260, 1214, 1170, 1130, 1092, 1057,
    1024, 993, 964, 936, 910, 886, 862, 840, 819, 799, 780, 762, 745, 728, 712, 697,
    683, 669, 655, 643, 630, 618, 607, 596, 585, 575, 565, 555, 546, 537, 529, 520,
    512, 504, 496, 489, 482, 475, 468, 462, 455, 449, 443, 437, 431, 426, 420, 415,
    410, 405, 400, 395, 390, 386, 381, 377, 372, 368, 364, 360, 356, 352, 349, 345,
    341, 338, 334, 331, 328, 324, 321, 318, 315, 312, 309, 306, 303, 301, 298, 295,
    293, 290, 287, 285, 282, 280, 278, 275, 273, 271, 269, 266, 264, 262, 260, 258,
    256, 254, 252, 250, 248, 246, 245, 243, 241, 239, 237, 236, 234, 232, 231, 229,
    228, 226, 224, 223, 221, 220, 218, 217, 216, 214, 213, 211, 210, 209, 207, 206,
    205, 204, 202, 201, 200, 199, 197, 196, 195, 194, 193, 192, 191, 189, 188, 187,
    186, 185, 184, 183, 182, 181, 180, 179, 178, 177, 176, 175, 174, 173, 172, 172,
    171, 170, 169, 168, 167, 166, 165, 165, 164, 163, 162, 161, 161, 160, 159, 158,
    158, 157, 156, 155, 155, 154, 153, 152, 152, 151, 150, 150, 149, 148, 148, 147,
    146, 146, 145, 144, 144, 143, 142, 142, 141, 141, 140, 139, 139, 138, 138, 137,
    137, 136, 135, 135, 134, 134, 133, 133, 132, 132, 131, 131, 130, 130, 129, 129,
};

const uint16_t kAanScaleTable[64] = {
    4096, 2953, 3135, 3483, 4096, 5213, 7568, 14846,
    2953, 2129, 2260, 2511, 2953, 3759, 5457, 10703,
    3135, 2260, 2399, 2666, 3135, 3990, 5793, 11363,
    3483, 2511, 2666, 2962, 3483, 4433, 6436, 12625,
    4096, 2953, 3135, 3483, 4096, 5213, 7568, 14846,
    5213, 3759, 3990, 4433, 5213, 6635, 9633, 18895,
    7568, 5457, 5793, 6436, 7568, 9633, 13985, 27432,
    14846, 10703, 11363, 12625, 14846, 18895, 27432, 53809,
};

void BuildQuantScale(uint16_t* scale, const uint16_t* q) {
  for (int k = 0; k < 64; ++k) {
    // Values above 255 come only from 16-bit tables of a transcoding
    // source: their reciprocal is computed, not looked up.
    const uint32_t inv = q[k] <= 255 ? kInvQuantTable[q[k]] : (32768u + q[k] / 2u) / q[k];
    scale[k] = static_cast<uint16_t>((inv * kAanScaleTable[k]) >> 15);
    if (q[k] > 1) scale[64 + k] = 16384;
    else if (q[k] == 1) scale[64 + k] = static_cast<uint16_t>(kAanScaleTable[k] >> 1);
  }
}

namespace {

inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// p8 from the high and low halves of the 16 x 16-bit product (the form
// a compiler turns into 16-bit vector multiplies): (x c) >> 8 is
// hi * 256 + (lo >> 8), inside 16 bits exactly when -128 <= hi <= 127.
inline int16_t P8(int16_t x, int16_t c) {
  const int32_t p = int32_t(x) * c;
  const int16_t hi = static_cast<int16_t>(p >> 16);
  const uint16_t lo = static_cast<uint16_t>(p);
  int16_t r = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(hi) << 8) | static_cast<uint16_t>(lo >> 8));
  r = hi > 127 ? int16_t(32767) : r;
  r = hi < -128 ? int16_t(-32768) : r;
  return r;
}

// The kernel on eight lanes at once: x[i][lane] holds input i of a lane
// and receives output i.
template <bool kLevelShift>
inline void Kernel8(int16_t (*x)[8]) {
  for (int l = 0; l < 8; ++l) {
    int16_t t0 = Wrap16(x[0][l] + x[7][l]), t7 = Wrap16(x[0][l] - x[7][l]);
    int16_t t1 = Wrap16(x[1][l] + x[6][l]), t6 = Wrap16(x[1][l] - x[6][l]);
    int16_t t2 = Wrap16(x[2][l] + x[5][l]), t5 = Wrap16(x[2][l] - x[5][l]);
    int16_t t3 = Wrap16(x[3][l] + x[4][l]), t4 = Wrap16(x[3][l] - x[4][l]);
    if (kLevelShift) {
      t0 = Wrap16(t0 - 256);
      t1 = Wrap16(t1 - 256);
      t2 = Wrap16(t2 - 256);
      t3 = Wrap16(t3 - 256);
    }
    int16_t t10 = Wrap16(t0 + t3), t13 = Wrap16(t0 - t3), t11 = Wrap16(t1 + t2), t12 = Wrap16(t1 - t2);
    int16_t z1 = P8(Wrap16(t12 + t13), 181);
    x[0][l] = Wrap16(t10 + t11);
    x[4][l] = Wrap16(t10 - t11);
    x[2][l] = Wrap16(t13 + z1);
    x[6][l] = Wrap16(t13 - z1);
    int16_t a = Wrap16(t4 + t5), b = Wrap16(t5 + t6), c = Wrap16(t6 + t7);
    int16_t z5 = P8(Wrap16(a - c), 98);
    int16_t z2 = Wrap16(P8(a, 139) + z5), z4 = Wrap16(P8(c, 334) + z5), z3 = P8(b, 181);
    int16_t z11 = Wrap16(t7 + z3), z13 = Wrap16(t7 - z3);
    x[5][l] = Wrap16(z13 + z2);
    x[3][l] = Wrap16(z13 - z2);
    x[1][l] = Wrap16(z11 + z4);
    x[7][l] = Wrap16(z11 - z4);
  }
}

// F[u][v] into t[v][u] (the transposed layout of pass 2's output).
inline void Transform(int16_t (*t)[8], const uint8_t* src, uint32_t step, int32_t pitch) {
  if (step < 1 || step > 4) step = 2;
  alignas(16) int16_t x[8][8];
  if (step == 1) {
    for (int r = 0; r < 8; ++r) {
      const uint8_t* row = src + ptrdiff_t(r) * pitch;
      for (int c = 0; c < 8; ++c) x[r][c] = row[c];
    }
  } else {
    for (int r = 0; r < 8; ++r) {
      const uint8_t* row = src + ptrdiff_t(r) * pitch;
      for (int c = 0; c < 8; ++c) x[r][c] = row[size_t(c) * step];
    }
  }
  Kernel8<true>(x);  // down the columns: x[u][column]
  for (int u = 0; u < 8; ++u)
    for (int c = 0; c < 8; ++c) t[c][u] = x[u][c];
  Kernel8<false>(t);  // along the rows: t[v][u]
}

// |x| = |F| m as the 32-bit product of two 16-bit magnitudes, hi:lo; the
// quotient (|x| + r) >> 15 is then hi * 2 + ((lo + r) >> 15), kept to 16
// bits.
template <bool kRound>
inline void Quantise(int16_t* __restrict out, int16_t (*__restrict t)[8], const uint16_t* __restrict scale) {
  alignas(16) int16_t f[64];
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) f[8 * u + v] = t[v][u];
  for (int k = 0; k < 64; ++k) {
    const int16_t F = f[k];
    const uint16_t mag = static_cast<uint16_t>(F < 0 ? -int32_t(F) : int32_t(F));
    const uint32_t p = uint32_t(mag) * scale[k];
    const uint16_t hi = static_cast<uint16_t>(p >> 16), lo = static_cast<uint16_t>(p);
    uint16_t q = static_cast<uint16_t>(static_cast<uint16_t>(hi << 1) + (lo >> 15));
    if (kRound) q = static_cast<uint16_t>((hi << 1) + ((uint32_t(lo) + scale[64 + k]) >> 15));
    out[k] = static_cast<int16_t>(F < 0 ? static_cast<uint16_t>(0 - q) : q);
  }
}

}  // namespace

void JpgEncFDCTQuant0(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale) {
  alignas(16) int16_t t[8][8];
  Transform(t, src, step, pitch);
  Quantise<false>(out, t, scale);
}

void JpgEncFDCTQuant1(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale) {
  alignas(16) int16_t t[8][8];
  Transform(t, src, step, pitch);
  Quantise<true>(out, t, scale);
}

FdctFn FdctForMode(uint32_t mode) {
  return mode == 1 ? kJpgEncFDCTQuant1 : kJpgEncFDCTQuant0;
}

}  // namespace qjl
