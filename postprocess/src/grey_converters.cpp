// Grey destination members: plane 0 copied, nearest- or bilinear-sampled
// from a grey source or a planar YUV source's luma. The members named for
// whole words (4 or 2 columns, 1 or 2 rows) stop at the band's edge, so a
// band of odd size is never written past.
#include "postprocess/grey_converters.h"

#include "yuv2yuv_kernels.h"

using namespace yuvk;

namespace {

// The bilinear start row of the block members: half a step and half a
// sample before the band's first row, the step halved unsigned.
i32 BlockStartY(const MPPPass& p, i32 top, u32 stepY) {
  return Wrap(int64_t{p.srcOriginY} * 65536 - 0x8000 + int64_t{top - p.dstOriginY} * stepY -
              (stepY >> 1));
}

void Bilinear(const MRECT& r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3],
              const int32_t dp[3], const MPPConvContext* ctx, i32 startY, u32 stepX, u32 stepY,
              Turn t) {
  const BilinearLuma b{&ctx->pass, stepX, stepY, startY, r.top};
  LumaBilinear(r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, t), b);
}

}  // namespace

#define OPTA_GREY_ARGS                                                                          \
  const MRECT *r, uint8_t *s[3], uint8_t *d[3], const int32_t sp[3], const int32_t dp[3]
#define OPTA_GREY_FACTORS const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*

void Gray_To_Gray_BILINEAR_Fast(OPTA_GREY_ARGS, int32_t startY, uint32_t stepX, uint32_t stepY,
                                const MPPConvContext* ctx) {
  Bilinear(*r, s, d, sp, dp, ctx, startY, stepX, stepY, FromContext(ctx));
}

void Gray_To_Gray_Nearest_Fast(OPTA_GREY_ARGS, int32_t startY, uint32_t stepX, uint32_t stepY,
                               const MPPConvContext* ctx) {
  const NearestCols cols{&ctx->pass, stepX, true};
  Luma(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, FromContext(ctx)), cols,
       RowsFromStart(ctx->pass, startY, stepY, r->top));
}

void Gray2Gray_C_NORESAMPLE_FAST(OPTA_GREY_ARGS, OPTA_GREY_FACTORS, uint32_t, uint32_t,
                                 const MPPConvContext* ctx) {
  LumaUnit(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, FromContext(ctx)), ctx->pass);
}

void Gray2Gray_C_NORESAMPLE_FAST_4x4(OPTA_GREY_ARGS, OPTA_GREY_FACTORS, uint32_t, uint32_t,
                                     const MPPConvContext* ctx) {
  LumaUnit(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, kUpright), ctx->pass);
}

// Four columns per word, unclamped; each row from its own nearest row.
void Gray2Gray_C_RESAMPLE_NOROTATE_FAST(OPTA_GREY_ARGS, OPTA_GREY_FACTORS, uint32_t stepX,
                                        uint32_t stepY, const MPPConvContext* ctx) {
  const NearestCols cols{&ctx->pass, stepX, false};
  Luma(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, kUpright), cols,
       NearRows(ctx->pass, stepY));
}

void Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST(OPTA_GREY_ARGS, OPTA_GREY_FACTORS,
                                                 uint32_t stepX, uint32_t stepY,
                                                 const MPPConvContext* ctx) {
  Bilinear(*r, s, d, sp, dp, ctx, BlockStartY(ctx->pass, r->top, stepY), stepX,
           stepY, kUpright);
}

void Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_4X4_FAST(OPTA_GREY_ARGS, OPTA_GREY_FACTORS,
                                                     uint32_t stepX, uint32_t stepY,
                                                     const MPPConvContext* ctx) {
  Bilinear(*r, s, d, sp, dp, ctx, BlockStartY(ctx->pass, r->top, stepY), stepX,
           stepY, kUpright);
}
