// Source sampling shared by the converters: the column a destination
// column reads (clamped to the source clip outside the safe rectangle)
// and the 16.16 bilinear blend of four samples.
#ifndef OPTASNAP_POSTPROCESS_SAMPLING_H
#define OPTASNAP_POSTPROCESS_SAMPLING_H

#include "conversion_pass.h"

struct MPPColumn {
  int32_t c0, c1;  // left and right sample columns
  uint32_t fx;     // weight of c1, 16 bits
};

// Column of destination x whose 16.16 source position is pos.
inline MPPColumn MPPSampleColumn(const MPPPass& p, int32_t x, int32_t pos) {
  if (x < p.safeRect.left) return {p.srcClip.left, p.srcClip.left, 0};
  if (x < p.safeRect.right - 1) return {pos >> 16, (pos >> 16) + 1, static_cast<uint32_t>(pos) & 0xFFFFu};
  return {p.srcClip.right - 1, p.srcClip.right - 1, 0};
}

// a, b on the first row, c, d on the second; 32-bit arithmetic modulo
// 2^32 (the true value is never negative), truncating.
inline uint32_t MPPBlend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy) {
  const uint32_t t = (a * 65536u + (b - a) * fx) >> 16;
  const uint32_t u = (c * 65536u + (d - c) * fx) >> 16;
  return ((t * 65536u + (u - t) * fy) >> 16) & 0xFFu;
}

#endif
