// 24-bit and 16-bit RGB to 16-bit RGB. At 1:1: three bytes cut to their
// top 5, 6 and 5 bits (blue, green, red in memory; the error-carry dither
// adds each channel's lost bits to the next pixel and saturates), and
// 16-bit words copied in any orientation. Scaled: nearest or bilinear
// sampling of three fields per pixel (the bytes, or a word's fields at the
// top of a byte), each interpolated on its own and cut back to 5:6:5; one
// walk serves every scaled member, which differ only in the packing and
// the column and row clamps.
#include "postprocess/rgb565_converters.h"

#include <cstdint>
#include <utility>

#include "sampling.h"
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

// Three fields of a source pixel at the top of a byte, in the order they
// are packed (high, middle, low): 24-bit bytes 2, 1, 0 (R8G8B8 read as
// red high), the same bytes reversed, or a word's three fields.
enum class Fields : uint8_t { kBytes, kBytesReversed, kWord };
struct Triple {
  u32 hi, mid, lo;
};

template <Fields K>
Triple Read(const uint8_t* row, i32 col) {
  if constexpr (K == Fields::kWord) {
    const uint8_t* q = row + kWordBytes * static_cast<intptr_t>(col);
    const u32 w = q[0] | static_cast<u32>(q[1]) << 8;
    return {(w >> 8) & 0xF8u, ((w >> 5) & 63u) << 2, (w & 31u) << 3};
  } else {
    const uint8_t* q = row + kRgb24Bytes * static_cast<intptr_t>(col);
    if constexpr (K == Fields::kBytes) return {q[2], q[1], q[0]};
    return {q[0], q[1], q[2]};
  }
}

u32 Pack(const Triple& t) { return (t.hi >> 3) << 11 | (t.mid >> 2) << 5 | t.lo >> 3; }

// Scaled sampling: nearest source rows raised to the clip's top (or left
// free), columns clamped through the safe rectangle (or free); bilinear
// rows and columns clamped to the clip with weight 0 at its edges.
enum class Sampling : uint8_t { kNearestClamped, kNearestFree, kBilinear };

// Pixel (x, y) of the band goes to dst + (y - top) * pitch + (x - left) *
// step, the two exchanged when transposing and the step negative when
// mirroring; words are stored low byte first.
template <Fields K, Sampling S>
void Scaled(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3],
            int32_t startY, u32 stepX, u32 stepY, const MPPConvContext* ctx) {
  const MPPPass& p = ctx->pass;
  if (r->right <= r->left || r->bottom <= r->top) return;
  intptr_t step = p.dstPlanes.sampleBytes[0], pitch = dp[0];
  if (p.transpose) std::swap(step, pitch);
  const intptr_t srcPitch = sp[0];
  // 16.16 column position one step before the band's first column:
  // centred for bilinear sampling when the context samples bilinearly.
  const bool centred = S == Sampling::kBilinear && ctx->bilinear != 0;
  const u32 colBase = static_cast<u32>(yuvk::Wrap(int64_t{p.srcOriginX} * 65536 +
                                                  int64_t{r->left - p.dstOriginX - 1} * stepX)) +
                      (centred ? ((stepX + 1) >> 1) - 0x8000u : 0u);
  // The free-row members start their rows from the nearest rule
  // themselves, whatever start the group passes.
  if (S == Sampling::kNearestFree)
    startY = yuvk::Wrap(int64_t{p.srcOriginY} * 65536 + int64_t{r->top - p.dstOriginY - 1} * stepY);
  const yuvk::NearestRows nearRows = {yuvk::Wrap(int64_t{startY} + stepY), r->top, stepY,
                                      S == Sampling::kNearestFree ? INT32_MIN : p.srcClip.top};
  const yuvk::BilinearLuma bil{&p, stepX, stepY, startY, r->top};
  for (i32 y = r->top; y < r->bottom; ++y) {
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * pitch;
    u32 pos = colBase;
    if constexpr (S == Sampling::kBilinear) {
      const yuvk::BilinearLuma::Row row = bil.RowAt(y);
      const uint8_t* s0 = s[0] + static_cast<intptr_t>(row.r0) * srcPitch;
      const uint8_t* s1 = s[0] + static_cast<intptr_t>(row.r1) * srcPitch;
      for (i32 x = r->left; x < r->right; ++x, out += step) {
        pos += stepX;
        const MPPColumn c = MPPSampleColumn(p, x, static_cast<i32>(pos));
        const Triple a = Read<K>(s0, c.c0), b = Read<K>(s0, c.c1);
        const Triple e = Read<K>(s1, c.c0), f = Read<K>(s1, c.c1);
        const Triple v = {MPPBlend(a.hi, b.hi, e.hi, f.hi, c.fx, row.fy),
                          MPPBlend(a.mid, b.mid, e.mid, f.mid, c.fx, row.fy),
                          MPPBlend(a.lo, b.lo, e.lo, f.lo, c.fx, row.fy)};
        const u32 w = Pack(v);
        out[0] = static_cast<uint8_t>(w);
        out[1] = static_cast<uint8_t>(w >> 8);
      }
    } else {
      const uint8_t* in = s[0] + static_cast<intptr_t>(nearRows(y)) * srcPitch;
      for (i32 x = r->left; x < r->right; ++x, out += step) {
        pos += stepX;
        i32 col = static_cast<i32>(pos) >> 16;
        if constexpr (S == Sampling::kNearestClamped) {
          if (x < p.safeRect.left) {
            col = p.srcClip.left;
          } else if (x >= p.safeRect.right - 1) {
            col = p.srcClip.right - 1;
          }
        }
        if constexpr (K == Fields::kWord) {
          const uint8_t* q = in + kWordBytes * static_cast<intptr_t>(col);
          out[0] = q[0];
          out[1] = q[1];
        } else {
          const u32 w = Pack(Read<K>(in, col));
          out[0] = static_cast<uint8_t>(w);
          out[1] = static_cast<uint8_t>(w >> 8);
        }
      }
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

#define OPTA_565_SCALED_ARGS                                                                    \
  const MRECT *r, uint8_t *s[3], uint8_t *d[3], const int32_t sp[3], const int32_t dp[3],      \
      int32_t startY, uint32_t stepX, uint32_t stepY, uint32_t, uint32_t, const MPPConvContext *ctx
#define OPTA_565_SCALED(name, fields, sampling)                                                 \
  void name(OPTA_565_SCALED_ARGS) {                                                             \
    Scaled<Fields::fields, Sampling::sampling>(r, s, d, sp, dp, startY, stepX, stepY, ctx);     \
  }

// Members in 2x2 or two-column units write what the per-pixel walk writes
// (no member here carries state from pixel to pixel).
OPTA_565_SCALED(RGB888Fast_R5G6B5, kBytes, kNearestClamped)
OPTA_565_SCALED(RGB888Fast_R5G6B5_Resample, kBytes, kNearestClamped)
OPTA_565_SCALED(RGB888Fast_R5G6B5_Resample_4x4, kBytes, kNearestClamped)
OPTA_565_SCALED(BGR888Fast_R5G6B5_Resample_4x4, kBytesReversed, kNearestClamped)
OPTA_565_SCALED(RGB888Fast_R5G6B5_Resample_BILINEAR_1x1, kBytes, kBilinear)
OPTA_565_SCALED(RGB888Fast_R5G6B5_Resample_BILINEAR_2x2, kBytes, kBilinear)
OPTA_565_SCALED(RGB2RGBFast_R5G6B5, kWord, kBilinear)
OPTA_565_SCALED(RGB2RGBFast_R5G6B5_BILINAR_RESIZE_2x2, kWord, kBilinear)
OPTA_565_SCALED(RGB2RGBFast_R5G6B5_N_Resize, kWord, kNearestFree)
OPTA_565_SCALED(RGB2RGBFast_R5G6B5_N_RESIZE_4x4, kWord, kNearestFree)
OPTA_565_SCALED(RGB2RGBFast_R5G6B5_Nearest, kWord, kNearestClamped)
