// 16-bit RGB to planar YUV, NV12 and YUYV at 1:1, and to planar YUV with
// bilinear sampling: each word widened to bytes (low bits zero; sampled,
// each field interpolated on its own) and coloured through the RGB-to-YUV
// table. Chroma
// is written by every pixel, the last in row order staying (for 4:2:0 the
// bottom-right pixel of each 2x2 block, as the block members name it);
// the YUYV word members take U from a pair's left pixel and V from its
// right one.
#include "postprocess/rgb565_converters.h"

#include "sampling.h"
#include "yuyv_kernels.h"

using namespace yuyvk;

namespace {

// The colour of band pixel (x, y) from the bilinear blend of its four
// source words: the widened fields blended one by one, then summed
// through the table. Columns start centred when the context samples
// bilinearly and from the nearest positions when it does not.
struct BilinearWords {
  Pixels px;
  yuvk::BilinearLuma b;
  bool centred;

  template <Source K>
  uint8_t Colour(i32 x, i32 y, int c) const {
    const MPPPass& p = *b.p;
    const i32 pos = yuvk::Wrap(int64_t{p.srcOriginX} * 65536 + int64_t{x - p.dstOriginX} * b.stepX +
                               (centred ? int64_t{(b.stepX + 1) >> 1} - 0x8000 : 0));
    const MPPColumn col = MPPSampleColumn(p, x, pos);
    const yuvk::BilinearLuma::Row row = b.RowAt(y);
    u32 f[4][3];
    const i32 cols[2] = {col.c0, col.c1}, rows[2] = {row.r0, row.r1};
    for (int k = 0; k < 4; ++k) {
      const uint8_t* q = px.Row(0, rows[k >> 1]) + kRgb16Bytes * static_cast<intptr_t>(cols[k & 1]);
      const u32 w = q[0] | static_cast<u32>(q[1]) << 8;
      f[k][0] = (w >> 8) & 0xF8u;
      f[k][1] = ((w >> 5) & 63u) << 2;
      f[k][2] = (w & 31u) << 3;
    }
    uint8_t v[3];
    for (int i = 0; i < 3; ++i)
      v[i] = static_cast<uint8_t>(MPPBlend(f[0][i], f[1][i], f[2][i], f[3][i], col.fx, row.fy));
    return K == kBgr565 ? px.Sums(v[2], v[1], v[0], c) : px.Sums(v[0], v[1], v[2], c);
  }
  template <Source K>
  uint8_t Y(i32 x, i32 y) const {
    return Colour<K>(x, y, 0);
  }
  template <Source K>
  uint8_t C(Channel ch, i32 x, i32 y) const {
    return Colour<K>(x, y, ch);
  }
};

// The band's own coordinates: the bilinear reader samples them itself.
struct Same {
  i32 operator()(i32 v) const { return v; }
};

}  // namespace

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

void RGB2YUVFast_R5G6B5(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3],
                        const int32_t dp[3], int32_t startY, uint32_t stepX, uint32_t stepY, uint32_t,
                        uint32_t, const MPPConvContext* ctx) {
  const BilinearWords src{SourcePixels(ctx, s, sp), {&ctx->pass, stepX, stepY, startY, r->top},
                          ctx->bilinear != 0};
  if (src.px.kind == kBgr565) {
    OnePixelOf<kBgr565>(*r, src, ctx, d, dp, Same{}, Same{});
  } else {
    OnePixelOf<kRgb565>(*r, src, ctx, d, dp, Same{}, Same{});
  }
}
