// NV12, NV21 and I444 to 32-bit RGB members of the 32-bit RGB group: 1:1
// or with bilinear luma (chroma at the integer part of the clamped luma
// position), colour from the pass's YUV-to-RGB table, the word packed at
// the destination's positions or in a fixed layout. Each chroma sample is
// the one that covers the source pixel: interleaved pairs two bytes apart
// for NV12 and NV21 (the plane binding orders U and V), full-size planes
// for I444.
#include "postprocess/rgb32_converters.h"

#include "rgb32_kernels.h"
#include "rgb565_kernels.h"

using namespace rgb32k;

namespace {

// Chroma of a source position: planar planes with their shifts, or the
// U and V pointers of an interleaved plane, pairs two bytes apart.
using Chroma = rgb565k::ChromaPlanes;

Chroma ChromaOf(uint8_t* const s[3], const int32_t sp[3], u32 hS, u32 vS, bool interleaved) {
  return {s[1], s[2], sp[1], sp[2], hS, vS, interleaved};
}

// Stores the band row's words, the step fixed to 4 where it is.
template <class F>
void Row(uint8_t* o, intptr_t col, i32 left, i32 right, const F& word) {
  if (col == 4) {
    for (i32 x = left; x < right; ++x) Store32(o + 4 * (x - left), word(x));
  } else {
    for (i32 x = left; x < right; ++x) Store32(o + (x - left) * col, word(x));
  }
}

void Unit(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
          const MPPConvContext* ctx, const Chroma& c, const Pack& pack) {
  const YuvTable t = YuvTableOf(ctx);
  const Dst dst = DstOf(ctx, d[0], dp[0]);
  const i32 dx = UnitColsOf(ctx).d, dy = UnitRowsOf(ctx).d;
  for (i32 y = r->top; y < r->bottom; ++y) {
    const i32 sy = y - dy;
    const uint8_t* Y = s[0] + static_cast<intptr_t>(sy) * sp[0];
    Row(dst.p + (y - r->top) * dst.row, dst.col, r->left, r->right, [&](i32 x) {
      const i32 sx = x - dx;
      uint8_t U, V;
      c.At(sx, sy, &U, &V);
      return t(pack, Y[sx], U, V);
    });
  }
}

void BilinearLuma(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
                  const MPPConvContext* ctx, int32_t startY, uint32_t stepX, uint32_t stepY, const Chroma& c,
                  const Pack& pack) {
  const YuvTable t = YuvTableOf(ctx);
  const Dst dst = DstOf(ctx, d[0], dp[0]);
  const yuvk::BilinearLuma b{&ctx->pass, stepX, stepY, startY, r->top};
  for (i32 y = r->top; y < r->bottom; ++y) {
    const yuvk::BilinearLuma::Row rw = b.RowAt(y);
    const uint8_t* y0 = s[0] + static_cast<intptr_t>(rw.r0) * sp[0];
    const uint8_t* y1 = s[0] + static_cast<intptr_t>(rw.r1) * sp[0];
    Row(dst.p + (y - r->top) * dst.row, dst.col, r->left, r->right, [&](i32 x) {
      const MPPColumn cl = b.ColAt(x);
      const uint8_t Yv = static_cast<uint8_t>(MPPBlend(y0[cl.c0], y0[cl.c1], y1[cl.c0], y1[cl.c1], cl.fx, rw.fy));
      uint8_t U, V;
      c.At(cl.c0, rw.r0, &U, &V);
      return t(pack, Yv, U, V);
    });
  }
}

}  // namespace

OPTA_RGB32_DEFINE(NV12_TO_RGB32Fast_NORESAMPLE_4x4) {
  Unit(r, s, sp, d, dp, ctx, ChromaOf(s, sp, hShift, vShift, true), ByPositions(ctx, ctx->pass.alpha));
}
OPTA_RGB32_DEFINE(NV21_TO_RGB32Fast_NORESAMPLE_4x4) {
  Unit(r, s, sp, d, dp, ctx, ChromaOf(s, sp, hShift, vShift, true), ByPositions(ctx, ctx->pass.alpha));
}
OPTA_RGB32_DEFINE(NV12_TO_RGB32Fast_NORESAMPLE) {
  Unit(r, s, sp, d, dp, ctx, ChromaOf(s, sp, hShift, vShift, true), ByPositions(ctx, ctx->pass.alpha));
}
OPTA_RGB32_DEFINE(NV21_TO_RGB32Fast_NORESAMPLE) {
  Unit(r, s, sp, d, dp, ctx, ChromaOf(s, sp, hShift, vShift, true), ByPositions(ctx, ctx->pass.alpha));
}
// Chroma shifts from the U plane's factors; fixed RGB32 words.
OPTA_RGB32_DEFINE(NV21toRGB32_Fast_BilNear) {
  BilinearLuma(r, s, sp, d, dp, ctx, startY, stepX, stepY,
               ChromaOf(s, sp, ctx->srcHSub[1] - 1, ctx->srcVSub[1] - 1, true), FixedRgb32(ctx->pass.alpha));
}
OPTA_RGB32_DEFINE(I444_TO_RGB32Fast_NORESAMPLE) {
  Unit(r, s, sp, d, dp, ctx, ChromaOf(s, sp, 0, 0, false), ByPositions(ctx, ctx->pass.alpha));
}
OPTA_RGB32_DEFINE(I444toBGR32_Fast_BilNear) {
  BilinearLuma(r, s, sp, d, dp, ctx, startY, stepX, stepY, ChromaOf(s, sp, 0, 0, false),
               ByPositions(ctx, ctx->pass.alpha));
}
