// The Gray2Gray_C_FAST group selector: grey destinations from a grey
// source (copy, nearest, bilinear, any orientation) or from the luma of a
// planar YUV source (bilinear, upright, 2x2 pass only).
#include "grey_selector.h"

#include "converter_chain.h"
#include "yuv2yuv_kernels.h"

namespace {

using yuvk::i32;
using yuvk::u32;

// Exactly one of the two function pointers is set, and Gray2Gray_C_FAST picks the calling
// convention by testing positional for null.
#define OPTA_POS(n) const MPPGreyMember k##n = {#n, n, nullptr};
#define OPTA_FAC(n) const MPPGreyMember k##n = {#n, nullptr, n};

OPTA_POS(Gray_To_Gray_BILINEAR_Fast)
OPTA_POS(Gray_To_Gray_Nearest_Fast)
OPTA_FAC(Gray2Gray_C_NORESAMPLE_FAST)
OPTA_FAC(Gray2Gray_C_RESAMPLE_NOROTATE_FAST)
OPTA_FAC(Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST)
OPTA_FAC(Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_4X4_FAST)

#undef OPTA_POS
#undef OPTA_FAC

constexpr MPPGreyChoice kNone = {kGreyRowNone, nullptr};
constexpr u32 kBlock2x2 = 2, kBlock4x4 = 3;

// Relies on the planar classes being numbered without a gap from MPP_CLASS_I420 to MPP_CLASS_I444.
bool Planar(u32 cls) { return cls >= MPP_CLASS_I420 && cls <= MPP_CLASS_I444; }

}  // namespace

// The order of the tests matters: a grey source at unit step is copied even when bilinear is set,
// and a block member is tried before the general one. A null member means the pair is not served.
MPPGreyChoice Gray2Gray_Select(const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  if (c->kind != MPP_KIND_YUV_YUV || p.dstPlanes.cls != MPP_CLASS_GRAY) return kNone;
  const u32 S = p.srcPlanes.cls;
  // Steps are 16.16 fixed point, so 0x10000 advances one source sample per destination sample.
  const bool one = p.stepX == 0x10000u && p.stepY == 0x10000u;
  const bool upright = !p.transpose && !p.mirror;  // a flip travels in the pitch
  const u32 block = c->blockMode;
  if (S == MPP_CLASS_GRAY) {
    if (one) return {kGreyRowCopy, &kGray2Gray_C_NORESAMPLE_FAST};
    if (c->bilinear) {
      // The block members write with a fixed upright turn, so a transposed or mirrored 4x4 pass
      // must fall through to the positional member, which takes its turn from the context.
      if (upright && block == kBlock4x4)
        return {kGreyRowBilinear4x4, &kGray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_4X4_FAST};
      if (upright && block == kBlock2x2)
        return {kGreyRowBilinear2x2, &kGray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST};
      return {kGreyRowBilinear, &kGray_To_Gray_BILINEAR_Fast};
    }
    if (upright && block == kBlock4x4)
      return {kGreyRowNearest4x4, &kGray2Gray_C_RESAMPLE_NOROTATE_FAST};
    return {kGreyRowNearest, &kGray_To_Gray_Nearest_Fast};
  }
  if (Planar(S) && c->bilinear && upright && block == kBlock2x2)
    return {kGreyRowLumaBilinear, &kGray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST};
  return kNone;
}

MERR_CODE Gray2Gray_C_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                           uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  const MPPGreyChoice choice = Gray2Gray_Select(ctx);
  const MPPGreyMember* m = choice.member;
  if (m == nullptr) return MERR_UNSUPPORTED;
  const MPPPass& p = ctx->pass;
  const bool one = p.stepX == 0x10000u && p.stepY == 0x10000u;
  // Refusing here, before anything is written, lets the chain give the whole band to the generic
  // converter, which clamps its source positions.
  if (one && !yuvk::UnitInsideClip(*band, p)) return MERR_UNSUPPORTED;
  const u32 stepX = one ? 0x10000u : p.stepX;
  const u32 stepY = one ? 0x10000u : p.stepY;
  // Only positional members receive startY; the factor members work out their rows from the pass
  // and the band.
  const i32 startY = yuvk::GroupStartY(p, *band, stepY, ctx->bilinear != 0);
  // Members take the source before the destination.
  if (m->positional != nullptr) {
    m->positional(band, srcPlane, dstPlane, srcPitch, dstPitch, startY, stepX, stepY, ctx);
  } else {
    const u32 sh = ctx->srcHSub[0], sv = ctx->srcVSub[0], dh = ctx->dstHSub[0], dv = ctx->dstVSub[0];
    m->factor(band, srcPlane, dstPlane, srcPitch, dstPitch, &sh, &sv, &dh, &dv, stepX, stepY, ctx);
  }
  return MERR_NONE;
}
