// Dequantisation tables and the four scaled inverse transforms (8x8, 4x4,
// 2x2, 1x1) with their fixed 32-bit arithmetic. The 8x8 and 4x4 transforms
// have a scalar twin and, where the build has the vector path, a NEON twin
// (idct_neon.cpp) or an SSE4.1 twin (idct_sse41.cpp) writing the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
#elif OPTA_HAVE_SSE41
void JpgDQIDCT8_Sse41(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                      int32_t nz, void* scratch);
void JpgDQIDCT4_Sse41(uint8_t* out, int16_t* block, int32_t step, int32_t pitch, const int32_t* dq, int32_t dup,
                      int32_t nz, void* scratch);
constexpr IdctFn kJpgDQIDCT8 = JpgDQIDCT8_Sse41;
constexpr IdctFn kJpgDQIDCT4 = JpgDQIDCT4_Sse41;
#else
constexpr IdctFn kJpgDQIDCT8 = JpgDQIDCT8;
constexpr IdctFn kJpgDQIDCT4 = JpgDQIDCT4;
#endif

// The transform for a scale shift (vector twins where built).
IdctFn IdctForShift(int shift);

// Writes an n x n block of samples (row-major, n per row) with the step,
// pitch and row doubling of the transforms. Inline: every caller passes a
// constant n, so a unit step without doubling becomes one move per row.
inline void PlaceSamples(uint8_t* out, const uint8_t* samples, int n, int32_t step, int32_t pitch, int32_t dup) {
  if (step == 1 && !dup) {  // the common case: one move per row
    for (int y = 0; y < n; ++y) std::memcpy(out + ptrdiff_t(y) * pitch, samples + y * n, size_t(n));
    return;
  }
  const ptrdiff_t copy = pitch / 2;
  for (int y = 0; y < n; ++y) {
    uint8_t* row = out + ptrdiff_t(y) * pitch;
    const uint8_t* src = samples + y * n;
    if (step == 1) {
      std::memcpy(row, src, size_t(n));
      if (dup) std::memcpy(row + copy, src, size_t(n));
    } else {
      for (int x = 0; x < n; ++x) {
        row[ptrdiff_t(x) * step] = src[x];
        if (dup) row[copy + ptrdiff_t(x) * step] = src[x];
      }
    }
  }
}

// Sets to zero the coefficients with u, v < n (n = 2 or 4), or all 64.
void ClearCorner(int16_t* block, int n);

}  // namespace qjl
