// The I420_To_I422_Fast group selector: planar YUV conversions without
// colour arithmetic (and without a range table): I420 turned or scaled
// into I422V or I422H, same-format copies at 1:1 in any orientation, and
// same-format resampling without orientation by block unit.
#include "planar_resample_selector.h"

#include "yuv2yuv_kernels.h"

namespace {

using u32 = uint32_t;

// Picks the one member that can convert a planar YUV band, then runs it. PlanarResample_Select
// decides from the classes, steps, orientation, filter and block unit in the context, without
// touching pixels. I420_To_I422_Fast calls it, refuses the band if nothing was picked, and
// otherwise passes the planes on through whichever of the two function pointers is set.
constexpr u32 kBlock2x2 = 2, kBlock4x4 = 3;
// Both pointers are null, which is how I420_To_I422_Fast recognises a case that is not served.
constexpr MPPPlanarChoice kNone = {kPlanarRowNone, nullptr, nullptr, nullptr};

// Takes the name from the member itself, so the two cannot drift apart, and leaves the turn
// pointer null.
#define OPTA_PICK(row, member) MPPPlanarChoice{row, #member, member, nullptr}

struct SameFormat {
  u32 cls;
  MPPPlanarRow nearestRow, bilinearRow;
  MPPPlanarChoice nearest, bilinear;
};
// A class without a row is refused even for a 1:1 copy: YV12 to YV12 yields kNone.
const SameFormat kSame[] = {
    {MPP_CLASS_I420, kPlanarRowI420Nearest, kPlanarRowI420Bilinear,
     OPTA_PICK(kPlanarRowI420Nearest, I420_To_I420_REAMPLE_NOROTATE_Fast),
     OPTA_PICK(kPlanarRowI420Bilinear, I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast)},
    {MPP_CLASS_I422H, kPlanarRowI422HNearest, kPlanarRowI422HBilinear,
     OPTA_PICK(kPlanarRowI422HNearest, I422H_To_I422H_REAMPLE_NOROTATE_Fast),
     OPTA_PICK(kPlanarRowI422HBilinear, I422H_To_I422H_REAMPLE_NOROTATE_BILINEAR_Fast)},
    {MPP_CLASS_I422V, kPlanarRowI422VNearest, kPlanarRowI422VBilinear,
     OPTA_PICK(kPlanarRowI422VNearest, I422V_To_I422V_REAMPLE_NOROTATE_Fast),
     OPTA_PICK(kPlanarRowI422VBilinear, I422V_To_I422V_REAMPLE_BILINEAR_NOROTATE_Fast)},
    // The I444 bilinear member is not selected.
    {MPP_CLASS_I444, kPlanarRowI444Nearest, kPlanarRowNone,
     OPTA_PICK(kPlanarRowI444Nearest, I444_To_I444_REAMPLE_NOROTATE_Fast), kNone},
};

}  // namespace

MPPPlanarChoice PlanarResample_Select(const MPPConvContext* c) {
  if (c->kind != MPP_KIND_YUV_YUV || c->rangeAdjust) return kNone;
  const MPPPass& p = c->pass;
  const u32 S = p.srcPlanes.cls, D = p.dstPlanes.cls;
  // Steps are 16.16 fixed point, so 0x10000 is exactly one; a difference on either axis counts as
  // scaling.
  const bool one = p.stepX == 0x10000u && p.stepY == 0x10000u;
  // A quarter turn is accepted with or without a flip, whereas upright demands that no flip is
  // set.
  const bool turned = p.transpose && p.mirror;  // a flip travels in the pitch
  const bool upright = !p.transpose && !p.mirror && !p.flip;
  if (S == MPP_CLASS_I420 && (D == MPP_CLASS_I422V || D == MPP_CLASS_I422H)) {
    // At 1:1 only the turn is served here; an upright I420 to I422 copy is refused.
    if (one)
      return turned ? MPPPlanarChoice{kPlanarRowI420ToI422Turn, "I420_To_I422_Fast_NORESAMPLE_90", nullptr,
                                      I420_To_I422_Fast_NORESAMPLE_90}
                    : kNone;
    if (c->bilinear) return kNone;
    return turned || upright ? OPTA_PICK(kPlanarRowI420ToI422Scaled, I420_To_I422_Fast_90) : kNone;
  }
  if (S != D) return kNone;
  for (const SameFormat& f : kSame) {
    if (f.cls != S) continue;
    // Tested before orientation, filter and block unit, so none of them matters for a 1:1 copy.
    if (one) return OPTA_PICK(kPlanarRowSameUnit, YUV_To_YUV_NOREAMPLE_ROTATE_Fast);
    if (!upright) return kNone;
    // Nearest goes only with the 4x4 unit and bilinear only with 2x2; the crossed pairings are
    // refused.
    if (c->blockMode == kBlock4x4 && !c->bilinear) return f.nearest;
    if (c->blockMode == kBlock2x2 && c->bilinear) return f.bilinear;
    return kNone;
  }
  return kNone;
}

#undef OPTA_PICK

MERR_CODE I420_To_I422_Fast(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                            uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  const MPPPlanarChoice choice = PlanarResample_Select(ctx);
  if (choice.member == nullptr && choice.turn == nullptr) return MERR_UNSUPPORTED;
  const MPPPass& p = ctx->pass;
  const bool one = p.stepX == 0x10000u && p.stepY == 0x10000u;
  // The 1:1 members read without clamping.
  if (one && !yuvk::UnitInsideClip(*band, p)) return MERR_UNSUPPORTED;
  const u32 stepX = one ? 0x10000u : p.stepX;
  const u32 stepY = one ? 0x10000u : p.stepY;
  // Members take the source before the destination.
  if (choice.turn != nullptr) {
    // This signature has no start row, unlike the call below.
    choice.turn(band, srcPlane, dstPlane, srcPitch, dstPitch, ctx->srcHSub, ctx->srcVSub,
                ctx->dstHSub, ctx->dstVSub, stepX, stepY, ctx);
  } else {
    // The start row is worked out from this band's own top, so each band of a split image needs
    // its own value.
    choice.member(band, srcPlane, dstPlane, srcPitch, dstPitch, ctx->srcHSub, ctx->srcVSub,
                  ctx->dstHSub, ctx->dstVSub, yuvk::GroupStartY(p, *band, stepY, ctx->bilinear != 0),
                  stepX, stepY, ctx);
  }
  return MERR_NONE;
}
