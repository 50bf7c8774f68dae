// Scalar row loops of the sharpness measure (see sharpness_rows.h).
#include "sharpness_rows.h"

// Averages four samples into each cell and totals the differences between neighbouring cells; the
// vector twins pass their leftover cells to these loops.
void SharpnessCellsLuma8(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells) {
  for (int64_t c = 0; c < qw; ++c) {
    const int64_t x = 4 * c;
    cells[c] = static_cast<uint8_t>((r0[x] + r0[x + 2] + r2[x] + r2[x + 2] + 2) >> 2);
  }
}

uint64_t SharpnessRowDiff(const uint8_t* cur, const uint8_t* prev, int64_t qw) {
  uint64_t sum = 0;
  // Cell 0 has no left neighbour, so it serves only as the neighbour of cell 1.
  for (int64_t c = 1; c < qw; ++c) {
    const int v = cur[c];
    const int dl = v - cur[c - 1];
    const int du = v - prev[c];
    sum += static_cast<uint64_t>((dl < 0 ? -dl : dl) + (du < 0 ? -du : du));
  }
  return sum;
}
