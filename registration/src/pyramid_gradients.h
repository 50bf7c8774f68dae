// Row kernels behind the pyramid and gradient functions of the working
// images (no argument checks: the callers have made them). The 8-bit row
// primitives have a scalar twin and, where the build has the vector path,
// a NEON or SSE4.1 twin with the same bytes; the image functions call the
// k names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/simd.h"

namespace opta_reg {

// dst_width x dst_height outputs from the top-left 2x area of src;
// scratch holds 2 x dst_width words.
void DownSample2x(uint32_t* scratch, const uint8_t* src, ptrdiff_t src_pitch, uint8_t* dst,
                  ptrdiff_t dst_pitch, int32_t dst_width, int32_t dst_height);
void DownSample2x32(uint32_t* scratch, const uint32_t* src, ptrdiff_t src_pitch, uint32_t* dst,
                    int32_t dst_width, int32_t dst_height);
// dx and dy share the source's pitch; scratch holds 3 x width words.
void GradientsU8(uint32_t* scratch, const uint8_t* src, ptrdiff_t pitch, int32_t width, int32_t height,
                 int8_t* dx, int8_t* dy);
void Gradients32(uint32_t* scratch, const uint32_t* src, int32_t width, int32_t height, uint32_t* dx,
                 uint32_t* dy);

// Row primitives (up, mid, down: the source rows around the output row,
// already clamped by the caller).
//   DownSampleRow: out[x] = (s(2x-1) + 2 s(2x) + s(2x+1)) >> 4 over the
//                  vertical sums s = up + 2 mid + down, s(-1) = s(0);
//                  scratch: 2 n words (the scalar twin's vertical sums)
//   DxRow:         (s(x+1) - s(x-1)) >> 3, the end columns one-sided
//   DyRow:         (h_below(x) - h_above(x)) >> 3 with h the horizontal
//                  1-2-1 sum, end columns repeated
void DownSampleRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int32_t n,
                   uint32_t* scratch);
void DxRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int8_t* out, int32_t width, uint32_t* scratch);
void DyRow(const uint8_t* above, const uint8_t* below, int8_t* out, int32_t width);
// One output column of each primitive, for the vector twins' row ends.
inline int32_t Vert121(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t c) {
  return up[c] + 2 * mid[c] + down[c];
}
inline uint8_t DownSampleColumn(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t x) {
  if (x == 0) return uint8_t((3 * Vert121(up, mid, down, 0) + Vert121(up, mid, down, 1)) >> 4);
  return uint8_t((Vert121(up, mid, down, 2 * x - 1) + 2 * Vert121(up, mid, down, 2 * x) +
                  Vert121(up, mid, down, 2 * x + 1)) >> 4);
}
inline int8_t DxColumn(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t x, int32_t last) {
  const int32_t r = x < last ? x + 1 : last, l = x > 0 ? x - 1 : 0;
  return int8_t((Vert121(up, mid, down, r) - Vert121(up, mid, down, l)) >> 3);
}
inline int8_t DyColumn(const uint8_t* above, const uint8_t* below, int32_t x, int32_t last) {
  const int32_t l = x > 0 ? x - 1 : 0, r = x < last ? x + 1 : last;
  auto horiz = [&](const uint8_t* row) { return row[l] + 2 * row[x] + row[r]; };
  return int8_t((horiz(below) - horiz(above)) >> 3);
}

#if OPTA_HAVE_NEON
void DownSampleRow_Neon(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int32_t n,
                        uint32_t* scratch);
void DxRow_Neon(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int8_t* out, int32_t width,
                uint32_t* scratch);
void DyRow_Neon(const uint8_t* above, const uint8_t* below, int8_t* out, int32_t width);
// The twins the image functions call: the vector ones where the build has them.
constexpr auto kDownSampleRow = DownSampleRow_Neon;
constexpr auto kDxRow = DxRow_Neon;
constexpr auto kDyRow = DyRow_Neon;
#elif OPTA_HAVE_SSE41
void DownSampleRow_Sse41(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int32_t n,
                         uint32_t* scratch);
void DxRow_Sse41(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int8_t* out, int32_t width,
                 uint32_t* scratch);
void DyRow_Sse41(const uint8_t* above, const uint8_t* below, int8_t* out, int32_t width);
constexpr auto kDownSampleRow = DownSampleRow_Sse41;
constexpr auto kDxRow = DxRow_Sse41;
constexpr auto kDyRow = DyRow_Sse41;
#else
constexpr auto kDownSampleRow = DownSampleRow;
constexpr auto kDxRow = DxRow;
constexpr auto kDyRow = DyRow;
#endif

}  // namespace opta_reg
