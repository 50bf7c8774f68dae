// The ANY_ANY_C_FAST_R8G8B8 group selector, first in the chain: planar
// YUV and NV21 into 24-bit RGB, 24-bit RGB pairs by layout, sampling,
// block unit and orientation, R8G8B8 into planar YUV, and 32-bit RGB32
// into R8G8B8 at 1:1. Pairs with a 24-bit side that it does not name go on
// down the chain.
#include "rgb24_selector.h"

namespace {

using u32 = uint32_t;
using namespace rgbsel;

// Chooses a member for conversions with a 24-bit side and hands the choice to the shared runner.
// RGB24_Select first sorts the pair by kind and class, then YuvTo24, Rgb24To24 or FromRgb narrows
// it by channel order, step, filter, block unit and orientation. The last argument of each pick is
// true for rows reached at 1:1 and false for the scaled ones. Planar YUV here means classes 1025
// to 1028, so V-first, generic and semi-planar layouts do not pass as planar.
bool PlanarYuv(u32 cls) { return cls >= MPP_CLASS_I420 && cls <= MPP_CLASS_I444; }

// The channel order is settled first, then 1:1, so the bilinear flag has no effect on an unscaled
// conversion. A destination with red neither low nor high is refused.
MPPRgbChoice YuvTo24(const MPPConvContext* c, bool one) {
  const bool bl = c->bilinear != 0;
  if (RedLow(c->dstChanShift)) {
    if (one) return OPTA_RGB_PICK(k24RowYuvToB8G8R8Unit, YUV2RGBFast_NORESAMPLE_B8G8R8, true);
    return bl ? OPTA_RGB_PICK(k24RowYuvToB8G8R8Bilinear, YUV2RGBFast_B8G8R8, false)
              : OPTA_RGB_PICK(k24RowYuvToB8G8R8Nearest, YUV2RGBFast_B8G8R8_Nearest, false);
  }
  if (RedHigh(c->dstChanShift)) {
    if (one) return OPTA_RGB_PICK(k24RowYuvToR8G8B8Unit, YUV2RGBFast_NORESAMPLE, true);
    return bl ? OPTA_RGB_PICK(k24RowYuvToR8G8B8Bilinear, YUV2RGBFast, false)
              : OPTA_RGB_PICK(k24RowYuvToR8G8B8Nearest, YUV2RGBFast_R8G8B8_Nearest, false);
  }
  return kNone;
}

MPPRgbChoice Rgb24To24(const MPPConvContext* c, u32 o, bool one) {
  const bool bl = c->bilinear != 0;
  const u32 B = c->blockMode;
  const bool srcRedLow = RedLow(c->srcChanShift), dstRedLow = RedLow(c->dstChanShift);
  if (srcRedLow && RedHigh(c->dstChanShift)) {
    // Exchanging red and blue is served in this direction only, and only for nearest scaling in
    // 4x4 units. The opposite direction falls through to the later test and is refused.
    return !bl && !one && B == kBlock4x4 ? OPTA_RGB_PICK(k24RowSwapNearest4x4, BGR2RGBFast_RGB888_N_RESIZE_4x4, false)
                                         : kNone;
  }
  if (srcRedLow && dstRedLow) {
    // Unlike the R8G8B8 pair below, two B8G8R8 sides are not served at 1:1.
    if (one) return kNone;
    // Despite N_RESIZE in its name this member samples with kTaps, as RGB2RGBFast does, so it
    // belongs to the bilinear case.
    if (bl) return B == kBlock2x2 ? OPTA_RGB_PICK(k24RowB8G8R8Bilinear2x2, RGB2RGBFast_RGB888_N_RESIZE_2x2, false) : kNone;
    return B == kBlock4x4 ? OPTA_RGB_PICK(k24RowB8G8R8Nearest4x4, RGB2RGBFast_RGB888_N_RESIZE_4x4, false)
                          : OPTA_RGB_PICK(k24RowB8G8R8Nearest, RGB2RGBFast_RGB888_N_RESIZE, false);
  }
  if (!RedHigh(c->srcChanShift) || !RedHigh(c->dstChanShift)) return kNone;
  if (one) return OPTA_RGB_PICK(k24RowR8G8B8Unit, RGB2RGBFast_NORESAMPLE, true);
  if (bl)
    return B == kBlock2x2 ? OPTA_RGB_PICK(k24RowR8G8B8Bilinear2x2, RGB2RGBFast_RGB888_N_RESIZE_2x2, false)
                          : OPTA_RGB_PICK(k24RowR8G8B8Bilinear, RGB2RGBFast, false);
  if (B != kBlock4x4) return OPTA_RGB_PICK(k24RowR8G8B8Nearest, RGB2RGBFast_RGB888_N_RESIZE, false);
  // The four unmirrored orientations have members with a fixed direction.
  switch (o) {
    case 0: return OPTA_RGB_PICK(k24RowR8G8B8Nearest4x4Upright, RGB2RGBFast_RGB888_N_RESIZE_4x4_R0, false);
    // This member writes upright like the R0 one, because the flip already lies in the destination
    // pitch.
    case kF: return OPTA_RGB_PICK(k24RowR8G8B8Nearest4x4Flipped, RGB2RGBFast_RGB888_N_RESIZE_4x4_VERTICAL, false);
    case kT: return OPTA_RGB_PICK(k24RowR8G8B8Nearest4x4Transposed, RGB2RGBFast_RGB888_N_RESIZE_4x4_SwapXY, false);
    case kT | kF:
      return OPTA_RGB_PICK(k24RowR8G8B8Nearest4x4TransposedFlipped, RGB2RGBFast_RGB888_N_RESIZE_4x4_R270, false);
    // Mirrored cases share a member that takes its direction from the context.
    default: return OPTA_RGB_PICK(k24RowR8G8B8Nearest4x4Mirrored, RGB2RGBFast_RGB888_N_RESIZE_4x4, false);
  }
}

// R8G8B8 into planar YUV at 1:1 or bilinear; 32-bit RGB32 into R8G8B8 at 1:1.
MPPRgbChoice FromRgb(const MPPConvContext* c, u32 o, bool one) {
  const MPPPlaneLayout& sl = c->pass.srcPlanes;
  const MPPPlaneLayout& dl = c->pass.dstPlanes;
  if (PlanarYuv(dl.cls) && sl.cls == MPP_CLASS_RGB && sl.bits == kRgb24Bits) {
    if (!RedHigh(c->srcChanShift)) return kNone;
    // Only an upright I420 destination in 4x4 units gets the fixed member; other 1:1 cases use the
    // one that follows the context's orientation.
    if (one)
      return o == 0 && c->blockMode == kBlock4x4 && dl.cls == MPP_CLASS_I420
                 ? OPTA_RGB_PICK(k24RowToI420Unit4x4, RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4, true)
                 : OPTA_RGB_PICK(k24RowToYuvUnit, RGB2YUVFast_NORESAMPLE, true);
    // Nearest scaling into planar YUV is refused.
    return c->bilinear ? OPTA_RGB_PICK(k24RowToYuvBilinear, RGB2YUVFast, false) : kNone;
  }
  if (c->kind == MPP_KIND_RGB_RGB) {
    const bool served = sl.cls == MPP_CLASS_RGB && dl.cls == MPP_CLASS_RGB && sl.bits == kRgb32Bits &&
                        RedHigh(c->srcChanShift) && dl.bits == kRgb24Bits && RedHigh(c->dstChanShift) && one;
    return served ? OPTA_RGB_PICK(k24RowFrom32Unit, RGB2RGBFast_RGB32_TO_RGB24_NORESAMPLE, true) : kNone;
  }
  return kNone;
}

}  // namespace

MPPRgbChoice RGB24_Select(const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  const MPPPlaneLayout& sl = p.srcPlanes;
  const MPPPlaneLayout& dl = p.dstPlanes;
  // Either side may carry the 24 bits, so this only rules out pairs that cannot belong to the
  // group.
  if (sl.bits != kRgb24Bits && dl.bits != kRgb24Bits) return kNone;
  const u32 o = Orientation(p);
  const bool one = OneToOne(p);
  // The class is tested as well because packed 4:4:4 YUV, classes 576 to 579, also has 24 bits in
  // its layout.
  const bool dst24 = dl.cls == MPP_CLASS_RGB && dl.bits == kRgb24Bits;
  if (c->kind == MPP_KIND_YUV_RGB && sl.planar && dst24 && PlanarYuv(sl.cls)) return YuvTo24(c, one);
  if (c->kind == MPP_KIND_RGB_RGB && sl.bits == kRgb24Bits && dst24 && sl.cls == MPP_CLASS_RGB)
    return Rgb24To24(c, o, one);
  // Whatever passes this line is a YUV to RGB conversion that the planar branch did not take,
  // which leaves NV21 to be tested.
  if (c->kind != MPP_KIND_YUV_RGB || PlanarYuv(dl.cls)) return FromRgb(c, o, one);
  // The member is fixed upright, so transpose and mirror are excluded, while a flip may stay
  // because it travels in the pitch. Scaling or a dither request also rules it out.
  const bool nv21 = sl.cls == MPP_CLASS_NV21 && dst24 && RedHigh(c->dstChanShift) && one &&
                    (o & (kT | kM)) == 0 && c->param.dwDither == 0;
  return nv21 ? OPTA_RGB_PICK(k24RowNv21Unit, NV21_To_RGB888_NoResample_1x1, true) : kNone;
}

MERR_CODE ANY_ANY_C_FAST_R8G8B8(const MRECT* band, const int32_t dstPitch[3],
                                const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  // An unserved case is passed on as kNone too, so the runner's result is the group's answer.
  return MPPRunRgbChoice(RGB24_Select(ctx), band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
}
