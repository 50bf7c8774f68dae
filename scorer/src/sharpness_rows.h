// Row loops of the sharpness measure for 8-bit luma planes: the cell
// values of one row of 4 x 4 cells, and the sum of absolute differences
// of a cell row against its left neighbours and the row above. The
// scalar twins run everywhere, the NEON or SSE4.1 twins
// (sharpness_rows_neon.cpp, sharpness_rows_sse41.cpp) where the build has
// the vector path; the measure calls the k names.
#pragma once

#include <cstdint>

#include "platform/simd.h"

// cells[c] = (r0[4c] + r0[4c + 2] + r2[4c] + r2[4c + 2] + 2) >> 2, c < qw.
void SharpnessCellsLuma8(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells);
// Sum over 1 <= c < qw of |cur[c] - cur[c-1]| + |cur[c] - prev[c]|.
uint64_t SharpnessRowDiff(const uint8_t* cur, const uint8_t* prev, int64_t qw);

#if OPTA_HAVE_NEON
void SharpnessCellsLuma8_Neon(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells);
uint64_t SharpnessRowDiff_Neon(const uint8_t* cur, const uint8_t* prev, int64_t qw);
// The twins the measure calls: the vector ones where the build has them.
constexpr auto kSharpnessCellsLuma8 = SharpnessCellsLuma8_Neon;
constexpr auto kSharpnessRowDiff = SharpnessRowDiff_Neon;
#elif OPTA_HAVE_SSE41
void SharpnessCellsLuma8_Sse41(const uint8_t* r0, const uint8_t* r2, int64_t qw, uint8_t* cells);
uint64_t SharpnessRowDiff_Sse41(const uint8_t* cur, const uint8_t* prev, int64_t qw);
constexpr auto kSharpnessCellsLuma8 = SharpnessCellsLuma8_Sse41;
constexpr auto kSharpnessRowDiff = SharpnessRowDiff_Sse41;
#else
constexpr auto kSharpnessCellsLuma8 = SharpnessCellsLuma8;
constexpr auto kSharpnessRowDiff = SharpnessRowDiff;
#endif
