// 24-bit and 16-bit RGB to 16-bit RGB at 1:1: three bytes cut to their
// top 5, 6 and 5 bits (blue, green, red in memory; the error-carry dither
// adds each channel's lost bits to the next pixel and saturates), and
// 16-bit words copied in any orientation.
#include "postprocess/rgb565_converters.h"

#include <utility>

#include "yuv2yuv_kernels.h"

using yuvk::i32;
using yuvk::u32;

namespace {

constexpr int kRgb24Bytes = 3, kWordBytes = 2;
constexpr u32 kByteLimit = 256;

struct Carries {
  u32 r = 3, g = 1, b = 3;
};

// One channel: its top bits, the largest field value past a byte.
u32 Cut(u32 sum, int lost, u32* carry, bool dither) {
  if (!dither) return sum >> lost;
  const u32 t = sum + *carry;
  *carry = t & ((1u << lost) - 1);
  return t < kByteLimit ? t >> lost : (kByteLimit - 1) >> lost;
}

// Pixel (x, y) to dst + (y - top) * pitch + 2 (x - left); a flip is in
// the pitch.
void Rgb888(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3],
            const MPPConvContext* ctx, bool dither) {
  const MPPPass& p = ctx->pass;
  const i32 dx = p.dstOriginX - p.srcOriginX, dy = p.dstOriginY - p.srcOriginY;
  Carries c;
  for (i32 y = r->top; y < r->bottom; ++y) {
    const uint8_t* in = s[0] + static_cast<intptr_t>(y - dy) * sp[0] + kRgb24Bytes * static_cast<intptr_t>(r->left - dx);
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * dp[0];
    for (i32 i = 0; i < r->right - r->left; ++i, in += kRgb24Bytes, out += kWordBytes) {
      const u32 blue = Cut(in[0], 3, &c.b, dither), green = Cut(in[1], 2, &c.g, dither),
                red = Cut(in[2], 3, &c.r, dither);
      const u32 w = red << 11 | green << 5 | blue;
      out[0] = static_cast<uint8_t>(w);
      out[1] = static_cast<uint8_t>(w >> 8);
    }
  }
}

// Word (x - dx, y - dy) to the destination address of (x, y): row pitch
// and sample step exchanged when transposing, the step negative when
// mirroring.
void Words(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3],
           const MPPConvContext* ctx) {
  const MPPPass& p = ctx->pass;
  const i32 dx = p.dstOriginX - p.srcOriginX, dy = p.dstOriginY - p.srcOriginY;
  intptr_t step = p.dstPlanes.sampleBytes[0], pitch = dp[0];
  if (p.transpose) std::swap(step, pitch);
  for (i32 y = r->top; y < r->bottom; ++y) {
    const uint8_t* in = s[0] + static_cast<intptr_t>(y - dy) * sp[0] + kWordBytes * static_cast<intptr_t>(r->left - dx);
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * pitch;
    for (i32 i = 0; i < r->right - r->left; ++i, in += kWordBytes) {
      out[i * step] = in[0];
      out[i * step + 1] = in[1];
    }
  }
}

}  // namespace

#define OPTA_565_ARGS                                                                           \
  const MRECT *r, uint8_t *s[3], uint8_t *d[3], const int32_t sp[3], const int32_t dp[3],      \
      int32_t, uint32_t, uint32_t, uint32_t, uint32_t, const MPPConvContext *ctx

void RGB888Fast_NORESAMPLE_R5G6B5_Dither(OPTA_565_ARGS) { Rgb888(r, s, d, sp, dp, ctx, true); }
void RGB888Fast_NORESAMPLE_R5G6B5(OPTA_565_ARGS) { Rgb888(r, s, d, sp, dp, ctx, false); }
void RGB2RGBFast_NORESAMPLE_R5G6B5(OPTA_565_ARGS) { Words(r, s, d, sp, dp, ctx); }
// The clockwise quarter turn in source 2x2 blocks writes the same words.
void RGB2RGBFast_NORESAMPLE_R5G6B5_2x2_R90(OPTA_565_ARGS) { Words(r, s, d, sp, dp, ctx); }
