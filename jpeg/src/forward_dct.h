// Forward transform with quantisation of one 8x8 block of 8-bit samples,
// in two quality modes, with a scalar twin and a vector twin (NEON on
// AArch64, SSE4.1 on x86-64) giving the same coefficients.
//
// Arithmetic (both twins): samples widen to 16 bits without sign; sums and
// differences wrap at 16 bits; p8(x, c) = (x * c) >> 8 in 32 bits,
// saturated to -32768..32767. Kernel on i0..i7 with level-shift flag L:
//   t0 = i0 + i7, t1 = i1 + i6, t2 = i2 + i5, t3 = i3 + i4,
//   t7 = i0 - i7, t6 = i1 - i6, t5 = i2 - i5, t4 = i3 - i4;
//   L: t0..t3 each less 256;
//   t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
//   o0 = t10 + t11, o4 = t10 - t11, z1 = p8(t12 + t13, 181),
//   o2 = t13 + z1, o6 = t13 - z1;
//   a = t4 + t5, b = t5 + t6, c = t6 + t7, z5 = p8(a - c, 98),
//   z2 = p8(a, 139) + z5, z4 = p8(c, 334) + z5, z3 = p8(b, 181),
//   z11 = t7 + z3, z13 = t7 - z3;
//   o5 = z13 + z2, o3 = z13 - z2, o1 = z11 + z4, o7 = z11 - z4.
// Pass 1 (with L) down each column, pass 2 (without) along each row.
// Quantisation of F at k = 8u + v: x = F * m[k] (signed 32-bit, m
// unsigned); mode 0 q = sign(x) (|x| >> 15), mode 1 q = sign(x)
// ((|x| + r[k]) >> 15); the low 16 bits of q are stored.
#pragma once

#include <cstdint>

#include "platform/simd.h"

namespace qjl {

// (out, src, step, pitch, scale): sample c of row r at src + r * pitch +
// c * step (a step outside 1..4 reads as 2); scale holds the multipliers
// m[0..63] and the rounding terms r[64..127].
using FdctFn = void (*)(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale);

// 32768 / q rounded (entry 0: 32768), and 4096 / (a_u a_v) rounded.
extern const uint16_t kInvQuantTable[256];
extern const uint16_t kAanScaleTable[64];

// The 128-entry quantiser scale table of a quantisation table.
void BuildQuantScale(uint16_t* scale, const uint16_t* q);

void JpgEncFDCTQuant0(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale);
void JpgEncFDCTQuant1(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale);

#if OPTA_HAVE_NEON
void JpgEncFDCTQuant0_Neon(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale);
void JpgEncFDCTQuant1_Neon(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale);
// The transforms the encoder uses: the vector twins where the build has them.
constexpr FdctFn kJpgEncFDCTQuant0 = JpgEncFDCTQuant0_Neon;
constexpr FdctFn kJpgEncFDCTQuant1 = JpgEncFDCTQuant1_Neon;
#elif OPTA_HAVE_SSE41
void JpgEncFDCTQuant0_Sse41(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale);
void JpgEncFDCTQuant1_Sse41(int16_t* out, const uint8_t* src, uint32_t step, int32_t pitch, const uint16_t* scale);
constexpr FdctFn kJpgEncFDCTQuant0 = JpgEncFDCTQuant0_Sse41;
constexpr FdctFn kJpgEncFDCTQuant1 = JpgEncFDCTQuant1_Sse41;
#else
constexpr FdctFn kJpgEncFDCTQuant0 = JpgEncFDCTQuant0;
constexpr FdctFn kJpgEncFDCTQuant1 = JpgEncFDCTQuant1;
#endif

// The transform of a quality mode (the vector twin where built).
FdctFn FdctForMode(uint32_t mode);

}  // namespace qjl
