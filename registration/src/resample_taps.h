// Tap sets of the tap-sampled reductions shared by the grey, 4:2:0 and
// 4:2:2 kernels: per factor k, the offsets (the same on both axes) taken
// from each k x k block, and the fixed-point mean of the taps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resample_internal.h"

namespace opta_reg {

struct TapSet {
  int n;       // taps per axis
  int off[4];  // offsets from the block origin
};

constexpr TapSet TapsFor(int k) {
  switch (k) {
    case 1: return {1, {0, 0, 0, 0}};
    case 2: return {2, {0, 1, 0, 0}};
    case 3: case 4: return {2, {0, 2, 0, 0}};
    case 5: case 6: return {3, {0, 2, 4, 0}};
    case 7: case 8: case 9: return {3, {0, 3, 6, 0}};
    case 10: return {3, {0, 4, 8, 0}};
    case 11: case 12: return {4, {0, 3, 6, 9}};
    default: return {4, {0, 4, 8, 12}};
  }
}

// Mean of n x n taps: 1 the sample, 4 a shift by 2, 9 the biased ninth,
// 16 a shift by 4.
template <int N>
inline uint8_t MeanOfTaps(uint32_t sum) {
  static_assert(N >= 1 && N <= 4, "tap count");
  if constexpr (N == 1) return static_cast<uint8_t>(sum);
  else if constexpr (N == 2) return static_cast<uint8_t>(sum >> 2);
  else if constexpr (N == 3) return static_cast<uint8_t>(Div9(sum));
  else return static_cast<uint8_t>(sum >> 4);
}

// One plane sampled at the taps of factor K: src points at the crop
// origin, out_w x out_h outputs.
template <int K>
void ReducePlaneAtTaps(const uint8_t* src, ptrdiff_t src_pitch, uint8_t* dst,
                       ptrdiff_t dst_pitch, int out_w, int out_h) {
  constexpr TapSet T = TapsFor(K);
  for (int j = 0; j < out_h; ++j) {
    const uint8_t* rows[4];
    for (int b = 0; b < T.n; ++b) rows[b] = src + (ptrdiff_t(K) * j + T.off[b]) * src_pitch;
    uint8_t* out = dst + j * dst_pitch;
    for (int i = 0; i < out_w; ++i) {
      const ptrdiff_t x = ptrdiff_t(K) * i;
      uint32_t sum = 0;
      for (int b = 0; b < T.n; ++b)
        for (int a = 0; a < T.n; ++a) sum += rows[b][x + T.off[a]];
      out[i] = MeanOfTaps<T.n>(sum);
    }
  }
}

// One chroma channel under the luma taps of factor K. Chroma sample
// (cx, cy) is at base + cy * pitch + cx * STEP; the chroma row under luma
// row r is r >> VSHIFT (1 for 4:2:0, 0 for 4:2:2); the chroma column under
// crop column x is cx0 + x / 2.
template <int K, int STEP, int VSHIFT>
void ReduceChromaAtTaps(const uint8_t* base, ptrdiff_t pitch, int64_t cx0, int64_t top,
                        uint8_t* dst, ptrdiff_t dst_pitch, int out_w, int out_h) {
  constexpr TapSet T = TapsFor(K);
  const uint8_t* origin = base + cx0 * STEP;
  for (int j = 0; j < out_h; ++j) {
    const uint8_t* rows[4];
    for (int b = 0; b < T.n; ++b)
      rows[b] = origin + ((top + int64_t(K) * j + T.off[b]) >> VSHIFT) * pitch;
    uint8_t* out = dst + j * dst_pitch;
    for (int i = 0; i < out_w; ++i) {
      const ptrdiff_t x = ptrdiff_t(K) * i;
      uint32_t sum = 0;
      for (int b = 0; b < T.n; ++b)
        for (int a = 0; a < T.n; ++a) sum += rows[b][((x + T.off[a]) >> 1) * STEP];
      out[i] = MeanOfTaps<T.n>(sum);
    }
  }
}

}  // namespace opta_reg
