// NEON twins of the pyramid and gradient row primitives
// (pyramid_gradients.cpp): 8 or 16 columns at a time in 16-bit lanes,
// scalar code at the row ends, the same bytes as the scalar twins.
#include <arm_neon.h>

#include "pyramid_gradients.h"

namespace opta_reg {

namespace {

inline uint16x8_t Vert8(const uint8_t* up, const uint8_t* mid, const uint8_t* down) {
  return vaddq_u16(vaddl_u8(vld1_u8(up), vld1_u8(down)), vshll_n_u8(vld1_u8(mid), 1));
}

// 1-2-1 vertical sums of 16 columns as two 8-lane halves.
inline uint16x8x2_t Vert16(const uint8_t* up, const uint8_t* mid, const uint8_t* down) {
  return {{Vert8(up, mid, down), Vert8(up + 8, mid + 8, down + 8)}};
}

}  // namespace

void DownSampleRow_Neon(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* out, int32_t n,
                        uint32_t* /*scratch*/) {
  if (n <= 0) return;
  out[0] = DownSampleColumn(up, mid, down, 0);
  int32_t x = 1;
  for (; x + 8 <= n; x += 8) {
    // Columns 2x - 2 .. 2x + 13 and 2x .. 2x + 15 split into even and odd.
    const uint8x8x2_t pu = vld2_u8(up + 2 * x - 2), pm = vld2_u8(mid + 2 * x - 2), pd = vld2_u8(down + 2 * x - 2);
    const uint8x8x2_t cu = vld2_u8(up + 2 * x), cm = vld2_u8(mid + 2 * x), cd = vld2_u8(down + 2 * x);
    const uint16x8_t odd_prev = vaddq_u16(vaddl_u8(pu.val[1], pd.val[1]), vshll_n_u8(pm.val[1], 1));
    const uint16x8_t even = vaddq_u16(vaddl_u8(cu.val[0], cd.val[0]), vshll_n_u8(cm.val[0], 1));
    const uint16x8_t odd = vaddq_u16(vaddl_u8(cu.val[1], cd.val[1]), vshll_n_u8(cm.val[1], 1));
    const uint16x8_t v = vaddq_u16(vaddq_u16(odd_prev, odd), vshlq_n_u16(even, 1));
    vst1_u8(out + x, vshrn_n_u16(v, 4));
  }
  for (; x < n; ++x) out[x] = DownSampleColumn(up, mid, down, x);
}

void DxRow_Neon(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int8_t* out, int32_t width,
                uint32_t* /*scratch*/) {
  if (width <= 0) return;
  const int32_t last = width - 1;
  out[0] = DxColumn(up, mid, down, 0, last);
  int32_t x = 1;
  for (; x + 16 <= last; x += 16) {
    const uint16x8x2_t l = Vert16(up + x - 1, mid + x - 1, down + x - 1);
    const uint16x8x2_t r = Vert16(up + x + 1, mid + x + 1, down + x + 1);
    const int16x8_t d0 = vshrq_n_s16(vreinterpretq_s16_u16(vsubq_u16(r.val[0], l.val[0])), 3);
    const int16x8_t d1 = vshrq_n_s16(vreinterpretq_s16_u16(vsubq_u16(r.val[1], l.val[1])), 3);
    vst1q_s8(out + x, vcombine_s8(vmovn_s16(d0), vmovn_s16(d1)));
  }
  for (; x < width; ++x) out[x] = DxColumn(up, mid, down, x, last);
}

void DyRow_Neon(const uint8_t* above, const uint8_t* below, int8_t* out, int32_t width) {
  if (width <= 0) return;
  const int32_t last = width - 1;
  out[0] = DyColumn(above, below, 0, last);
  int32_t x = 1;
  for (; x + 16 <= last; x += 16) {
    // Horizontal 1-2-1 sums of both rows, as "vertical" sums over the
    // left, centre and right neighbours.
    const uint16x8x2_t hb = Vert16(below + x - 1, below + x, below + x + 1);
    const uint16x8x2_t ha = Vert16(above + x - 1, above + x, above + x + 1);
    const int16x8_t d0 = vshrq_n_s16(vreinterpretq_s16_u16(vsubq_u16(hb.val[0], ha.val[0])), 3);
    const int16x8_t d1 = vshrq_n_s16(vreinterpretq_s16_u16(vsubq_u16(hb.val[1], ha.val[1])), 3);
    vst1q_s8(out + x, vcombine_s8(vmovn_s16(d0), vmovn_s16(d1)));
  }
  for (; x < width; ++x) out[x] = DyColumn(above, below, x, last);
}

}  // namespace opta_reg
