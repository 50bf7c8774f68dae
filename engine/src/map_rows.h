// Row loops shared by the difference maps and the binary morphology, with
// their vector twins (platform/simd.h convention). All twins follow the
// formulas below and give the same bytes:
//   LumaDiffRow:  out[i] = |a[i] - b[i]| > t ? 255 : 0
//   ThresholdRow: row[i] = row[i] > t ? 255 : 0   (in place)
//   ColorDiffRow444: same = |Ya - Yb| <= t and |Ua - Ub| <= 5 and
//     |Va - Vb| <= 5; out[i] = same ? 0 : 255; a same pixel whose lumas
//     both lie in 16..244 adds Ya and Yb to the sums and counts one
#pragma once

#include "platform/simd.h"

#include <cstdint>

namespace opta_engine {

constexpr int32_t kRowChromaTolerance = 5;
constexpr int32_t kRowMidToneLow = 16, kRowMidToneHigh = 244;

// The planes of one row of two 4:4:4 frames.
struct Row444 {
  const uint8_t *ya, *ua, *va, *yb, *ub, *vb;
};

// Lumas of the unchanged mid-tone pixels.
struct MidToneSums {
  uint64_t a = 0, b = 0, count = 0;
};

void ColorDiffRow444_Scalar(const Row444& r, uint8_t* out, int32_t n, uint8_t t, MidToneSums* sums);
void LumaDiffRow_Scalar(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t);
void ThresholdRow_Scalar(uint8_t* row, int32_t n, uint8_t t);

#if OPTA_HAVE_NEON
void ColorDiffRow444_Neon(const Row444& r, uint8_t* out, int32_t n, uint8_t t, MidToneSums* sums);
void LumaDiffRow_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t);
void ThresholdRow_Neon(uint8_t* row, int32_t n, uint8_t t);
#elif OPTA_HAVE_SSE41
void ColorDiffRow444_Sse41(const Row444& r, uint8_t* out, int32_t n, uint8_t t, MidToneSums* sums);
void LumaDiffRow_Sse41(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t);
#endif

inline void LumaDiffRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n, uint8_t t) {
#if OPTA_HAVE_NEON
  LumaDiffRow_Neon(a, b, out, n, t);
#elif OPTA_HAVE_SSE41
  LumaDiffRow_Sse41(a, b, out, n, t);
#else
  LumaDiffRow_Scalar(a, b, out, n, t);
#endif
}

inline void ColorDiffRow444(const Row444& r, uint8_t* out, int32_t n, uint8_t t, MidToneSums* sums) {
#if OPTA_HAVE_NEON
  ColorDiffRow444_Neon(r, out, n, t, sums);
#elif OPTA_HAVE_SSE41
  ColorDiffRow444_Sse41(r, out, n, t, sums);
#else
  ColorDiffRow444_Scalar(r, out, n, t, sums);
#endif
}

inline void ThresholdRow(uint8_t* row, int32_t n, uint8_t t) {
#if OPTA_HAVE_NEON
  ThresholdRow_Neon(row, n, t);
#else  // on x86-64 the compiler vectorises the scalar twin as well as a twin would
  ThresholdRow_Scalar(row, n, t);
#endif
}

}  // namespace opta_engine
