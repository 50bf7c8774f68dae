// The ANY_ANY_C_FAST_RGB32 group selector: 32-bit RGB to 32-bit RGB (word
// copies by nearest sampling, bilinear blends), 32-bit to 24-bit RGB,
// 24-bit to 32-bit RGB with the alpha byte filled in, and NV12, NV21 and
// I444 into 32-bit RGB, by layout, sampling, block unit and orientation.
#include "rgb32_selector.h"

namespace {

using u32 = uint32_t;
using namespace rgbsel;

constexpr u32 kWordBits = kRgb32Bits;

// Tests the bit depths first, then sampling, layout and block mode; the first match returns. Only
// the 24-to-32 branch looks at one, so a 1:1 copy between 32-bit words still takes a nearest row,
// or a blend row when bilinear is set.
MPPRgbChoice Words(const MPPConvContext* c, u32 o, bool one) {
  const u32 sb = c->pass.srcPlanes.bits, db = c->pass.dstPlanes.bits, B = c->blockMode;
  const bool BL = c->bilinear != 0;
  const uint32_t* ss = c->srcChanShift;
  const uint32_t* ds = c->dstChanShift;
  if (sb == kWordBits && db == kWordBits) {
    if (!BL) {
      if (RedLow(ds)) {
        // The copy members move the word unchanged, so a source with another channel order cannot
        // be served by them.
        if (!RedLow(ss)) return kNone;
        if (B != kBlock4x4) return OPTA_RGB_PICK(kRgb32RowCopyPixels, RGB2RGBFast_BGR32_N_RESIZE_1x1, false);
        // The R0 member steps 4 bytes per pixel and one pitch per row whatever the orientation, so
        // a single transpose, mirror or flip bit must send the pass to the other member.
        return (o & (kF | kT | kM)) == 0
                   ? OPTA_RGB_PICK(kRgb32RowCopyUpright, RGB2RGBFast_BGR32_N_RESIZE_4x4_R0, false)
                   : OPTA_RGB_PICK(kRgb32RowCopyTurned, RGB2RGBFast_BGR32_N_RESIZE_4x4, false);
      }
      return SameShifts(ss, ds) ? OPTA_RGB_PICK(kRgb32RowCopySamePositions, RGB2RGBFast_RGB32_N_RESIZE, false)
                                : kNone;
    }
    if (!RedHigh(ss) || !RedHigh(ds)) return kNone;
    // Both members run the same blend, so the block mode changes the row and member picked but not
    // the pixels.
    return B == kBlock2x2 || B == kBlock4x4
               ? OPTA_RGB_PICK(kRgb32RowBlendBlocks, RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4, false)
               : OPTA_RGB_PICK(kRgb32RowBlendPixels, RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1, false);
  }
  if (sb == kWordBits && db == kRgb24Bits) {
    if (!BL)
      return RedLow(ss) && RedLow(ds) && B == kBlock4x4
                 ? OPTA_RGB_PICK(kRgb32RowTo24Cut, RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4, false)
                 : kNone;
    // The blend stores the low three bytes of the word in their source order, so both layouts must
    // agree; the fourth byte is dropped.
    if (!RedHigh(ss) || !RedHigh(ds)) return kNone;
    return B == kBlock2x2 || B == kBlock4x4
               ? OPTA_RGB_PICK(kRgb32RowTo24BlendBlocks, RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2, false)
               : OPTA_RGB_PICK(kRgb32RowTo24BlendPixels, RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1, false);
  }
  if (sb == kRgb24Bits && db == kWordBits) {
    // Needs transpose and mirror together; either one alone gives false. Flip is left out of the
    // mask and tested separately below.
    const bool turned = (o & (kT | kM)) == (kT | kM);
    // Comes before the bilinear test, so a 1:1 pass with bilinear set is converted without
    // blending, and an orientation refused here does not fall through to the scaled rows.
    if (one) {
      if (o & kF) return kNone;
      if ((o & (kT | kM)) == 0)
        return OPTA_RGB_PICK(kRgb32RowFrom24Upright, RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial, true);
      if (!turned) return kNone;
      return B == kBlock2x2
                 ? OPTA_RGB_PICK(kRgb32RowFrom24TurnedBlocks, RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2, true)
                 : OPTA_RGB_PICK(kRgb32RowFrom24Turned, RGB2RGBFast_RGB24_TO_RGB32__NoResample, true);
    }
    if (!BL)
      return RedLow(ss) && RedLow(ds) && B == kBlock4x4
                 ? OPTA_RGB_PICK(kRgb32RowFrom24Nearest, RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4, false)
                 : kNone;
    // No layout test is needed, since these members move channels by the context's positions. The
    // turned 2x2 case takes one clamped source pixel per output pixel; the other member blends
    // four.
    return B == kBlock2x2 && (o & kF) == 0 && turned
               ? OPTA_RGB_PICK(kRgb32RowFrom24TurnedBlend, RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2, false)
               : OPTA_RGB_PICK(kRgb32RowFrom24Blend, RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1, false);
  }
  return kNone;
}

MPPRgbChoice IntoWords(const MPPConvContext* c, u32 o, bool one) {
  const MPPPass& p = c->pass;
  const u32 S = p.srcPlanes.cls, B = c->blockMode;
  const uint32_t* ds = c->dstChanShift;
  const bool blocks = B == kBlock2x2 || B == kBlock4x4;
  // The two classes share their rows and the destination's red position picks the member: an NV21
  // source into RGB32 words gets NV12_TO_RGB32Fast_NORESAMPLE.
  if (S == MPP_CLASS_NV21 || S == MPP_CLASS_NV12) {
    if (one) {
      if (o != 0) return kNone;
      if (RedHigh(ds))
        return blocks ? OPTA_RGB_PICK_SHIFT(kRgb32RowNvRgbBlocks, NV12_TO_RGB32Fast_NORESAMPLE_4x4, true, 1)
                      : OPTA_RGB_PICK_SHIFT(kRgb32RowNvRgb, NV12_TO_RGB32Fast_NORESAMPLE, true, 1);
      if (RedLow(ds))
        return blocks ? OPTA_RGB_PICK_SHIFT(kRgb32RowNvBgrBlocks, NV21_TO_RGB32Fast_NORESAMPLE_4x4, true, 1)
                      : OPTA_RGB_PICK_SHIFT(kRgb32RowNvBgr, NV21_TO_RGB32Fast_NORESAMPLE, true, 1);
      return kNone;
    }
    // Uniform scaling is not served here.
    if (p.stepX == p.stepY) return kNone;
    // Reached only with unequal steps, for example 0x18000 across and 0x20000 down.
    return c->bilinear && o == 0 && RedHigh(ds)
               ? OPTA_RGB_PICK_SHIFT(kRgb32RowNvBilinear, NV21toRGB32_Fast_BilNear, false, 1)
               : kNone;
  }
  if (S == MPP_CLASS_I444) {
    // Upright passes only, and a scaled one must also be bilinear.
    if (one) return o == 0 ? OPTA_RGB_PICK_SHIFT(kRgb32RowI444Unit, I444_TO_RGB32Fast_NORESAMPLE, true, 1) : kNone;
    return c->bilinear && o == 0 && RedLow(ds)
               ? OPTA_RGB_PICK_SHIFT(kRgb32RowI444Bilinear, I444toBGR32_Fast_BilNear, false, 1)
               : kNone;
  }
  return kNone;
}

}  // namespace

MPPRgbChoice RGB32_Select(const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  const u32 S = p.srcPlanes.cls, D = p.dstPlanes.cls;
  const u32 o = Orientation(p);
  const bool one = OneToOne(p);
  if (c->kind == MPP_KIND_RGB_RGB) return S == MPP_CLASS_RGB && D == MPP_CLASS_RGB ? Words(c, o, one) : kNone;
  // A 24-bit RGB destination fails the bits test and ends at kNone.
  if (c->kind == MPP_KIND_YUV_RGB && D == MPP_CLASS_RGB && p.dstPlanes.bits == kWordBits) return IntoWords(c, o, one);
  return kNone;
}

MERR_CODE ANY_ANY_C_FAST_RGB32(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                               uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  // The choice depends on the context alone, so bands sharing an unchanged context get the same
  // member.
  return MPPRunRgbChoice(RGB32_Select(ctx), band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
}
