// Dequantisation tables and the four scaled inverse transforms (8x8, 4x4,
// 2x2, 1x1) with their fixed 32-bit arithmetic. The 8x8 and 4x4 transforms
// have a scalar twin and, where the build has the vector path, a NEON twin
// (idct_neon.cpp) writing the same bytes.
#pragma once

#include <cstdint>

#include "platform/simd.h"

namespace qjl {

// (out, block, step, pitch, dq, dup, nz, scratch): sample (y, x) goes to
// out + y * pitch + x * step; dup also writes each row pitch / 2 further.
using IdctFn = void (*)(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                        int32_t nz, void* scratch);

// Scale factors (x 16384) per scale shift 0..3, indexed 8u + v.
extern const int16_t kIdctScaleTable[4][64];

// dq[k] = q[k] * kIdctScaleTable[shift][k].
void BuildDequantTable(int32_t* dq, const uint16_t* q, int shift);

void JpgDQIDCT8(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup, int32_t nz,
                void* scratch);
void JpgDQIDCT4(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup, int32_t nz,
                void* scratch);
void JpgDQIDCT2(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                int32_t nz, void* scratch);
void JpgDQIDCT1(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                int32_t nz, void* scratch);

#if OPTA_HAVE_NEON
void JpgDQIDCT8_Neon(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                     int32_t nz, void* scratch);
void JpgDQIDCT4_Neon(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                     int32_t nz, void* scratch);
// The 8x8 and 4x4 transforms the decoder uses: the vector twins where the
// build has them.
constexpr IdctFn kJpgDQIDCT8 = JpgDQIDCT8_Neon;
constexpr IdctFn kJpgDQIDCT4 = JpgDQIDCT4_Neon;
#else
constexpr IdctFn kJpgDQIDCT8 = JpgDQIDCT8;
constexpr IdctFn kJpgDQIDCT4 = JpgDQIDCT4;
#endif

// The transform for a scale shift (vector twins where built).
IdctFn IdctForShift(int shift);

// Writes an n x n block of samples (row-major, n per row) with the step,
// pitch and row doubling of the transforms.
void PlaceSamples(uint8_t* out, const uint8_t* samples, int n, int32_t step, int32_t pitch, int32_t dup);

// Sets to zero the coefficients with u, v < n (n = 2 or 4), or all 64.
void ClearCorner(int16_t* block, int n);

}  // namespace qjl
