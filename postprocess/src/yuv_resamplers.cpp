// YUV-to-YUV resamplers: nearest NV21/NV12 to I420 and onto themselves,
// bilinear luma for NV21/NV12, the scaled clockwise quarter turn, and the
// nearest semi-planar 4:2:2 and YUYV resamplers. Chroma is always taken
// nearest, one source sample per destination cell.
#include "yuv2yuv_members.h"

using namespace yuvk;

namespace {

// The scaled quarter turn: first row, second column of each cell.
constexpr ChromaPick kTurnPick = {kLast, kFirst, kFirst, 0};

}  // namespace

void NV21toI420Fast_Nearest_RESAMPLE_R0_1x1(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                            uint32_t stepY, const MPPConvContext* ctx) {
  NearestMember(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickLast);
}
void NV21toI420Fast_Nearest_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                            uint32_t stepY, const MPPConvContext* ctx) {
  NearestMember(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickFirst);
}
void NV21toNV21Fast_N_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t startY, uint32_t stepX,
                                      uint32_t stepY, const MPPConvContext* ctx, uint32_t) {
  NearestMember(r, s, d, sp, dp, ctx, RowsFromStart(ctx->pass, startY, stepY, r->top), stepX, kUpright,
          false, kPickFirst);
}
void NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast(OPTA_UNIT_MEMBER_ARGS, int32_t startY,
                                                 uint32_t stepX, uint32_t stepY,
                                                 const MPPConvContext* ctx) {
  BilinearMember(r, s, d, sp, dp, ctx, startY, stepX, stepY, kUpright, kPickLast);
}
void NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2(OPTA_UNIT_MEMBER_ARGS, int32_t startY,
                                                     uint32_t stepX, uint32_t stepY,
                                                     const MPPConvContext* ctx) {
  BilinearMember(r, s, d, sp, dp, ctx, startY, stepX, stepY, kUpright, kPickFirst);
}
void NV12_To_NV12_Fast_R90_2x2(OPTA_UNIT_MEMBER_ARGS, int32_t startY, uint32_t stepX,
                               uint32_t stepY, const MPPConvContext* ctx) {
  NearestMember(r, s, d, sp, dp, ctx, RowsFromStart(ctx->pass, startY, stepY, r->top), stepX,
          FromContext(ctx), true, kTurnPick);
}
void NV12_To_NV12_Fast_Bilinear_R90_2x2(OPTA_UNIT_MEMBER_ARGS, int32_t startY, uint32_t stepX,
                                        uint32_t stepY, const MPPConvContext* ctx) {
  BilinearMember(r, s, d, sp, dp, ctx, startY, stepX, stepY, FromContext(ctx), kTurnPick);
}
void YUV422toYUV422Fast_N_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                          uint32_t stepY, const MPPConvContext* ctx) {
  NearestMember(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickFirst);
}
// Each destination pixel pair takes its U and V from the source pixel
// pair under its first pixel, so the result is valid YUYV.
void YUYVtoYUYVFast_N_RESAMPLE_R0_4x4(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t stepX,
                                      uint32_t stepY, const MPPConvContext* ctx) {
  NearestMember(r, s, d, sp, dp, ctx, NearRows(ctx->pass, stepY), stepX, kUpright, false, kPickFirst);
}
