// Planar YUV resample and rotate members: per-pixel copies in the
// context's orientation (re-picking the chroma between layouts), and
// upright nearest and bilinear (luma) resamplers whose chroma comes from
// the last pixel of each destination cell.
#include "postprocess/planar_resample_converters.h"

#include "yuv2yuv_kernels.h"

using namespace yuvk;

#define OPTA_PLANAR_ARGS                                                                        \
  const MRECT *r, uint8_t *s[3], uint8_t *d[3], const int32_t sp[3], const int32_t dp[3],      \
      const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*

#define OPTA_PLANAR_UNIT(name)                                                                  \
  void name(OPTA_PLANAR_ARGS, int32_t, uint32_t, uint32_t, const MPPConvContext* ctx) {         \
    UnitMember(r, s, d, sp, dp, ctx, FromContext(ctx), kPickLast);                              \
  }
#define OPTA_PLANAR_NEAREST(name, turn, clamp)                                                  \
  void name(OPTA_PLANAR_ARGS, int32_t startY, uint32_t stepX, uint32_t stepY,                   \
            const MPPConvContext* ctx) {                                                        \
    NearestMember(r, s, d, sp, dp, ctx, RowsFromStart(ctx->pass, startY, stepY, r->top), stepX, \
                  turn, clamp, kPickLast);                                                      \
  }
#define OPTA_PLANAR_BILINEAR(name)                                                              \
  void name(OPTA_PLANAR_ARGS, int32_t startY, uint32_t stepX, uint32_t stepY,                   \
            const MPPConvContext* ctx) {                                                        \
    BilinearMember(r, s, d, sp, dp, ctx, startY, stepX, stepY, kUpright, kPickLast);            \
  }

OPTA_PLANAR_UNIT(YUV_To_YUV_NOREAMPLE_ROTATE_Fast)
OPTA_PLANAR_UNIT(YUV_To_YUV_NOREAMPLE_ROTATE_Fast_4x4)
void I420_To_I422_Fast_NORESAMPLE_90(OPTA_PLANAR_ARGS, uint32_t, uint32_t, const MPPConvContext* ctx) {
  UnitMember(r, s, d, sp, dp, ctx, FromContext(ctx), kPickLast);
}
// Turned or upright as the context says, columns clamped.
OPTA_PLANAR_NEAREST(I420_To_I422_Fast_90, FromContext(ctx), true)
// Upright, columns unclamped.
OPTA_PLANAR_NEAREST(I420_To_I420_REAMPLE_NOROTATE_Fast, kUpright, false)
OPTA_PLANAR_NEAREST(I422H_To_I422H_REAMPLE_NOROTATE_Fast, kUpright, false)
OPTA_PLANAR_NEAREST(I422V_To_I422V_REAMPLE_NOROTATE_Fast, kUpright, false)
OPTA_PLANAR_NEAREST(I444_To_I444_REAMPLE_NOROTATE_Fast, kUpright, false)
OPTA_PLANAR_BILINEAR(I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast)
OPTA_PLANAR_BILINEAR(I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_1x1)
OPTA_PLANAR_BILINEAR(I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_4x4)
OPTA_PLANAR_BILINEAR(I422H_To_I422H_REAMPLE_NOROTATE_BILINEAR_Fast)
OPTA_PLANAR_BILINEAR(I422V_To_I422V_REAMPLE_BILINEAR_NOROTATE_Fast)
OPTA_PLANAR_BILINEAR(I444_To_I444_REAMPLE_BILINEAR_NOROTATE_Fast)

// Source pixel (x, y) to dst + (x - left) * pitch - 2 * (y - top): a
// clockwise quarter turn whose first source row lands on the right pixel
// of a pair. Each pixel writes the byte after its luma (V after a pair's
// right pixel, U after its left) from its source 2x2 block, so each pair
// carries the chroma of the block its two pixels come from.
void I420_To_YUYV_Fast_NORESAMPLE_90(const MRECT* r, uint8_t* s[3], uint8_t* d[3],
                                     const int32_t sp[3], const int32_t dp[3]) {
  for (i32 y = r->top; y < r->bottom; ++y)
    for (i32 x = r->left; x < r->right; ++x) {
      uint8_t* o = d[0] + static_cast<intptr_t>(x - r->left) * dp[0] - 2 * static_cast<intptr_t>(y - r->top);
      const intptr_t c = static_cast<intptr_t>(y >> 1) * sp[(y - r->top) & 1 ? 1 : 2] + (x >> 1);
      o[0] = s[0][static_cast<intptr_t>(y) * sp[0] + x];
      o[1] = ((y - r->top) & 1 ? s[1] : s[2])[c];
    }
}

void I420_To_YUYV_Fast_90(void) {}
