// 16-bit RGB to planar YUV, NV12 and YUYV at 1:1: each word widened to
// bytes (low bits zero) and coloured through the RGB-to-YUV table. Chroma
// is written by every pixel, the last in row order staying (for 4:2:0 the
// bottom-right pixel of each 2x2 block, as the block members name it);
// the YUYV word members take U from a pair's left pixel and V from its
// right one.
#include "postprocess/rgb565_converters.h"

#include "yuyv_kernels.h"

using namespace yuyvk;

#define OPTA_565_ARGS                                                                           \
  const MRECT *r, uint8_t *s[3], uint8_t *d[3], const int32_t sp[3], const int32_t dp[3],      \
      int32_t, uint32_t, uint32_t, uint32_t, uint32_t, const MPPConvContext *ctx

#define OPTA_565_PIXELS(name)                                                                   \
  void name(OPTA_565_ARGS) {                                                                    \
    OnePixel(*r, SourcePixels(ctx, s, sp), ctx, d, dp, yuvk::UnitCols(ctx->pass),               \
             yuvk::UnitRows(ctx->pass));                                                        \
  }
#define OPTA_565_PAIRS(name)                                                                    \
  void name(OPTA_565_ARGS) { UnitBlocks(r, s, d, sp, dp, ctx, yuvk::kUpright, kOwnUpright); }

OPTA_565_PIXELS(RGB2YUVFast_NORESAMPLE_R5G6B5)
OPTA_565_PIXELS(RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_2x2)
OPTA_565_PIXELS(RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4)
OPTA_565_PIXELS(RGB2NV12Fast_NORESAMPLE_R5G6B5)
OPTA_565_PIXELS(RGB2NV12Fast_NORESAMPLE_NOROTATE_R5G6B5_4x4)
OPTA_565_PIXELS(RGB2YUYVFast_NORESAMPLE_R5G6B5)
OPTA_565_PIXELS(BGR2YUYVFast_NORESAMPLE_B5G6R5)
OPTA_565_PAIRS(RGB2YUYVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4)
OPTA_565_PAIRS(BGR2YUYVFast_NORESAMPLE_NOROTATE_B5G6R5_4x4)
