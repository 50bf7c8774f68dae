// Vector twins of the BT.601 row kernels of bt601_converters.cpp: 16
// pixels (or 8 samples) per step in 16-bit lanes with the scalar twins'
// coefficients and the scalar twin finishing each row's tail; they give
// the same bytes as the scalar twins.
#include <arm_neon.h>

#include "bt601_converters.h"

namespace {

// Luma of 8 pixels.
uint8x8_t Luma8(uint8x8_t r, uint8x8_t g, uint8x8_t b) {
  // The weights add up to 128, so the sum peaks at 64 + 255 * 128 = 32704 and cannot wrap an
  // unsigned lane.
  uint16x8_t s = vmlal_u8(vdupq_n_u16(64), r, vdup_n_u8(38));
  s = vmlal_u8(s, g, vdup_n_u8(75));
  s = vmlal_u8(s, b, vdup_n_u8(15));
  return vshrn_n_u16(vminq_u16(s, vdupq_n_u16(32640)), 7);
}

// (16448 + 64 p - kq q - kr r) >> 7, held at 32640.
uint8x8_t Chroma8(uint8x8_t p, uint8x8_t q, uint8_t kq, uint8x8_t r, uint8_t kr) {
  // Both callers pass kq + kr = 64, so the sum stays at 128 or above and the unsigned lanes never
  // wrap below zero. With p = 255 and q = r = 0 it reaches 32768; uncapped, that shifts to 256 and
  // narrows to 0 instead of 255.
  uint16x8_t s = vmlal_u8(vdupq_n_u16(16448), p, vdup_n_u8(64));
  s = vmlsl_u8(s, q, vdup_n_u8(kq));
  s = vmlsl_u8(s, r, vdup_n_u8(kr));
  return vshrn_n_u16(vminq_u16(s, vdupq_n_u16(32640)), 7);
}

// A 16-bit result taken as signed, held to 0..16320, then >> 6.
uint8x8_t Narrow6(uint16x8_t v) {
  // The values passed in lie within -14516..30619, so the signed view restores negatives: 54051
  // reads as -11485 and ends as 0.
  const int16x8_t s = vreinterpretq_s16_u16(v);
  return vqshrun_n_s16(vmaxq_s16(vminq_s16(s, vdupq_n_s16(16320)), vdupq_n_s16(0)), 6);
}

}  // namespace

void Bt601LumaRow_Neon(const uint8_t* px, uint8_t* y, int32_t n, MPPRgbBytes pos) {
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // The load splits 64 bytes by their place in the pixel, so pos indexes the four vectors
    // directly.
    const uint8x16x4_t v = vld4q_u8(px + 4 * i);
    const uint8x16_t r = v.val[pos.r], g = v.val[pos.g], b = v.val[pos.b];
    vst1q_u8(y + i, vcombine_u8(Luma8(vget_low_u8(r), vget_low_u8(g), vget_low_u8(b)),
                                Luma8(vget_high_u8(r), vget_high_u8(g), vget_high_u8(b))));
  }
  if (i < n) Bt601LumaRow(px + 4 * i, y + i, n - i, pos);
}

void Bt601PairsRow_Neon(const uint8_t* px, uint8_t* pairs, int32_t n, MPPRgbBytes pos, bool nv21) {
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16x4_t v = vld4q_u8(px + 4 * i);
    // The even pixels of the 16.
    const uint8x8_t r = vget_low_u8(vuzp1q_u8(v.val[pos.r], v.val[pos.r]));
    const uint8x8_t g = vget_low_u8(vuzp1q_u8(v.val[pos.g], v.val[pos.g]));
    const uint8x8_t b = vget_low_u8(vuzp1q_u8(v.val[pos.b], v.val[pos.b]));
    const uint8x8_t u = Chroma8(b, r, 22, g, 42);
    const uint8x8_t w = Chroma8(r, g, 54, b, 10);
    uint8x8x2_t out;
    out.val[0] = nv21 ? w : u;
    out.val[1] = nv21 ? u : w;
    vst2_u8(pairs + i, out);
  }
  // Here i is a multiple of 16, so the tail still starts on an even pixel. An odd n writes a whole
  // last pair, so pairs needs n + 1 bytes.
  if (i < n) Bt601PairsRow(px + 4 * i, pairs + i, n - i, pos, nv21);
}

void Bt601RgbRow_Neon(const uint8_t* y, const uint8_t* vu, uint8_t* px, int32_t n, MPPRgbBytes pos,
                      uint8_t alpha) {
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t luma = vld1q_u8(y + i);
    const uint8x8x2_t c = vld2_u8(vu + i);  // V and U of 8 pairs
    // Zipping a vector with itself doubles each sample (V0 V0 V1 V1), giving both pixels of a pair
    // the same chroma.
    const uint8x8x2_t vv = vzip_u8(c.val[0], c.val[0]);
    const uint8x8x2_t uu = vzip_u8(c.val[1], c.val[1]);
    for (int half = 0; half < 2; ++half) {
      const uint8x8_t l = half == 0 ? vget_low_u8(luma) : vget_high_u8(luma);
      const uint8x8_t V = vv.val[half], U = uu.val[half];
      const uint16x8_t y64 = vshll_n_u8(l, 6);
      // Before the subtraction the sum can reach 16320 + 22950 = 39270, which fits only an
      // unsigned lane.
      const uint16x8_t r = vsubq_u16(vmlal_u8(y64, V, vdup_n_u8(90)), vdupq_n_u16(11485));
      uint16x8_t g = vaddq_u16(y64, vdupq_n_u16(8669));
      g = vmlsl_u8(vmlsl_u8(g, V, vdup_n_u8(46)), U, vdup_n_u8(22));
      const uint16x8_t b = vsubq_u16(vmlal_u8(y64, U, vdup_n_u8(113)), vdupq_n_u16(14516));
      uint8x8x4_t o;
      o.val[pos.r] = Narrow6(r);
      o.val[pos.g] = Narrow6(g);
      o.val[pos.b] = Narrow6(b);
      o.val[pos.a] = vdup_n_u8(alpha);
      vst4_u8(px + 4 * (i + 8 * half), o);
    }
  }
  if (i < n) Bt601RgbRow(y + i, vu + i, px + 4 * i, n - i, pos, alpha);
}

void Bt601BlendRows_Neon(const uint16_t* h0, const uint16_t* h1, uint8_t* out, int32_t n, uint32_t wy) {
  int32_t i = 0;
  const uint16x8_t w = vdupq_n_u16(static_cast<uint16_t>(wy));
  for (; i + 8 <= n; i += 8) {
    const uint16x8_t a = vld1q_u16(h0 + i), b = vld1q_u16(h1 + i);
    // A falling step wraps modulo 65536 and the multiply-add wraps it back: a = 12800, b = 6400, w
    // = 64 gives d = -50, then 9600 >> 7 = 75.
    const uint16x8_t d = vsubq_u16(vshrq_n_u16(b, 7), vshrq_n_u16(a, 7));
    vst1_u8(out + i, vshrn_n_u16(vmlaq_u16(a, d, w), 7));
  }
  if (i < n) Bt601BlendRows(h0 + i, h1 + i, out + i, n - i, wy);
}
