// Row loops of the sharpness measure for 8-bit luma planes: the cell
// values of one row of 4 x 4 cells, and the sum of absolute differences
// of a cell row against its left neighbours and the row above. The
// scalar twins run everywhere; the NEON twins on AArch64.
#pragma once

#include <cstdint>

// cells[c] = (r0[4c] + r0[4c + 2] + r2[4c] + r2[4c + 2] + 2) >> 2, c < qw.
void SharpnessCellsLuma8Scalar(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells);
// Sum over 1 <= c < qw of |cur[c] - cur[c-1]| + |cur[c] - prev[c]|.
uint64_t SharpnessRowDiffScalar(const uint8_t* cur, const uint8_t* prev, int64_t qw);

#if defined(__aarch64__)
void SharpnessCellsLuma8Neon(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells);
uint64_t SharpnessRowDiffNeon(const uint8_t* cur, const uint8_t* prev, int64_t qw);
#endif

inline void SharpnessCellsLuma8(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells) {
#if defined(__aarch64__)
  SharpnessCellsLuma8Neon(r0, r2, qw, cells);
#else
  SharpnessCellsLuma8Scalar(r0, r2, qw, cells);
#endif
}

inline uint64_t SharpnessRowDiff(const uint8_t* cur, const uint8_t* prev, int64_t qw) {
#if defined(__aarch64__)
  return SharpnessRowDiffNeon(cur, prev, qw);
#else
  return SharpnessRowDiffScalar(cur, prev, qw);
#endif
}
