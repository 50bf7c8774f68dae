// The call of a chosen RGB group member: the arguments of the member form
// from the pass, after the check that lets 1:1 members read unclamped.
#include "rgb_selection.h"

#include "yuv2yuv_kernels.h"

MERR_CODE MPPRunRgbChoice(const MPPRgbChoice& choice, const MRECT* band, const int32_t dstPitch[3],
                          const int32_t srcPitch[3], uint8_t* dstPlane[3], uint8_t* srcPlane[3],
                          const MPPConvContext* ctx) {
  if (choice.member == nullptr) return MERR_UNSUPPORTED;
  const MPPPass& p = ctx->pass;
  if (choice.unit && !yuvk::UnitInsideClip(*band, p)) return MERR_UNSUPPORTED;
  const int32_t startY = yuvk::GroupStartY(p, *band, p.stepY, ctx->bilinear != 0);
  // Chroma shifts of the YUV side; members take the source before the destination.
  const bool fromYuv = ctx->kind == MPP_KIND_YUV_RGB;
  uint32_t hShift = (fromYuv ? ctx->srcHSub[1] : ctx->dstHSub[1]) - 1;
  uint32_t vShift = (fromYuv ? ctx->srcVSub[1] : ctx->dstVSub[1]) - 1;
  if (choice.shift != 0) hShift = vShift = choice.shift;
  choice.member(band, srcPlane, dstPlane, srcPitch, dstPitch, startY, p.stepX, p.stepY, hShift, vShift, ctx);
  return MERR_NONE;
}
