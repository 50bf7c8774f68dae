// YUV-to-YUV resamplers: nearest NV21/NV12 to I420 and onto themselves,
// bilinear luma for NV21/NV12, the scaled clockwise quarter turn, and the
// nearest semi-planar 4:2:2 and YUYV resamplers. Chroma is always taken
// nearest, one source sample per destination cell.
#include "yuv2yuv_members.h"

using namespace yuvk;

namespace {

// The c0 tap of the bilinear column of x.
struct BilinearCols {
  BilinearLuma b;
  i32 operator()(i32 x) const { return b.ColAt(x).c0; }
};

void Nearest(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3],
             const MPPConvContext* ctx, NearestRows rows, u32 stepX, Turn t, bool clampCols,
             ChromaPick pick) {
  const NearestCols cols{&ctx->pass, stepX, clampCols};
  Luma(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, t), cols, rows);
  Chroma(*r, SrcChroma(ctx, s, sp), DstChroma(ctx, d, dp, t), pick, cols, rows);
}

void Bilinear(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3],
              const int32_t dp[3], const MPPConvContext* ctx, i32 startY, u32 stepX, u32 stepY,
              Turn t, ChromaPick pick) {
  const BilinearLuma b{&ctx->pass, stepX, stepY, startY, r->top};
  LumaBilinear(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, t), b);
  Chroma(*r, SrcChroma(ctx, s, sp), DstChroma(ctx, d, dp, t), pick, BilinearCols{b},
         RowsFromStart(ctx->pass, startY, stepY, r->top));
}

// The scaled quarter turn: first row, second column of each cell.
constexpr ChromaPick kTurnPick = {kLast, kFirst, kFirst, 0};

}  // namespace

void NV21toI420Fast_Nearest_RESAMPLE_R0_1x1(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                            uint32_t stepY, const MPPConvContext* ctx) {
  Nearest(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickLast);
}
void NV21toI420Fast_Nearest_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                            uint32_t stepY, const MPPConvContext* ctx) {
  Nearest(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickFirst);
}
void NV21toNV21Fast_N_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t startY, uint32_t stepX,
                                      uint32_t stepY, const MPPConvContext* ctx, uint32_t) {
  Nearest(r, s, d, sp, dp, ctx, RowsFromStart(ctx->pass, startY, stepY, r->top), stepX, kUpright,
          false, kPickFirst);
}
void NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast(OPTA_UNIT_MEMBER_ARGS, int32_t startY,
                                                 uint32_t stepX, uint32_t stepY,
                                                 const MPPConvContext* ctx) {
  Bilinear(r, s, d, sp, dp, ctx, startY, stepX, stepY, kUpright, kPickLast);
}
void NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2(OPTA_UNIT_MEMBER_ARGS, int32_t startY,
                                                     uint32_t stepX, uint32_t stepY,
                                                     const MPPConvContext* ctx) {
  Bilinear(r, s, d, sp, dp, ctx, startY, stepX, stepY, kUpright, kPickFirst);
}
void NV12_To_NV12_Fast_R90_2x2(OPTA_UNIT_MEMBER_ARGS, int32_t startY, uint32_t stepX,
                               uint32_t stepY, const MPPConvContext* ctx) {
  Nearest(r, s, d, sp, dp, ctx, RowsFromStart(ctx->pass, startY, stepY, r->top), stepX,
          FromContext(ctx), true, kTurnPick);
}
void NV12_To_NV12_Fast_Bilinear_R90_2x2(OPTA_UNIT_MEMBER_ARGS, int32_t startY, uint32_t stepX,
                                        uint32_t stepY, const MPPConvContext* ctx) {
  Bilinear(r, s, d, sp, dp, ctx, startY, stepX, stepY, FromContext(ctx), kTurnPick);
}
void YUV422toYUV422Fast_N_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                          uint32_t stepY, const MPPConvContext* ctx) {
  Nearest(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickFirst);
}
// Each destination pixel pair takes its U and V from the source pixel
// pair under its first pixel, so the result is valid YUYV.
void YUYVtoYUYVFast_N_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                      uint32_t stepY, const MPPConvContext* ctx) {
  Nearest(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickFirst);
}
