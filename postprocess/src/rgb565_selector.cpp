// The ANY_ANY_C_FAST_R5G6B5 group selector: YUV, NV21 and NV12 sources to
// 16-bit RGB by layout (red or blue in the high bits), sampling, block
// unit, orientation and dither; 16-bit RGB to YUV (bilinear into planar
// YUV when scaled); 24-bit and 16-bit RGB to 16-bit RGB at 1:1 and scaled.
// Pairs with a 16-bit side that it does not name go on down the chain.
#include "rgb565_selector.h"

namespace {

using u32 = uint32_t;

using namespace rgbsel;

constexpr u32 kWordBits = 16;

// Blue in the high bits: red shift 0, green 5, blue 11.
bool BlueHigh(const uint32_t shift[3]) { return shift[0] == 0 && shift[1] == 5 && shift[2] == 11; }

MPPRgbChoice Planar(const MPPConvContext* c, u32 o, bool one, bool blue) {
  const u32 B = c->blockMode;
  const bool D = c->pass.dither != 0, BL = c->bilinear != 0;
  if (blue) {
    if (!one)
      return BL ? OPTA_RGB_PICK(k565RowPlanarBlueBilinear, YUV2RGBFast_B5G6R5, false)
                : OPTA_RGB_PICK(k565RowPlanarBlueNearest, YUV2RGBFast_B5G6R5_Nearest, false);
    if (B != kBlock4x4) return OPTA_RGB_PICK(k565RowPlanarBlueUnit, YUV2RGBFast_NORESAMPLE_B5G6R5, true);
    return D ? kNone : OPTA_RGB_PICK(k565RowPlanarBlueBlocks, YUV2RGBFast_NORESAMPLE_B5G6R5_4x4, true);
  }
  if (one) {
    if (B != kBlock4x4) return OPTA_RGB_PICK(k565RowPlanarRedUnit, YUV2RGBFast_NORESAMPLE_R5G6B5, true);
    return D ? OPTA_RGB_PICK(k565RowPlanarRedBlocksDither, YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither, true)
             : OPTA_RGB_PICK(k565RowPlanarRedBlocks, YUV2RGBFast_NORESAMPLE_R5G6B5_4x4, true);
  }
  if (!BL) {
    if (D) return kNone;
    return B == kBlock4x4 && o == 0
               ? OPTA_RGB_PICK(k565RowPlanarRedNearestBlocks, YUV2RGBFast_R5G6B5_Nearest_2x2, false)
               : OPTA_RGB_PICK(k565RowPlanarRedNearest, YUV2RGBFast_R5G6B5_Nearest, false);
  }
  if (D) return OPTA_RGB_PICK(k565RowPlanarRedBilinearDither, YUV2RGBFast_R5G6B5, false);
  return B == kBlock2x2 && o == 0
             ? OPTA_RGB_PICK(k565RowPlanarRedBilinearBlocks, YUV2RGBFast_R5G6B5_NODither_2x2, false)
             : OPTA_RGB_PICK(k565RowPlanarRedBilinear, YUV2RGBFast_R5G6B5_NODither, false);
}

MPPRgbChoice Nv21(const MPPConvContext* c, u32 o, bool one) {
  const MPPPass& p = c->pass;
  const u32 B = c->blockMode;
  const bool D = p.dither != 0, BL = c->bilinear != 0;
  if (one) {
    if ((o & (kT | kM)) == 0) {
      if (B == kBlock2x2)
        return D ? OPTA_RGB_PICK(k565RowNv21BlocksDither, NV21_To_RGB565_NoResample_2x2_Dither, true)
                 : OPTA_RGB_PICK(k565RowNv21Blocks, NV21_To_RGB565_NoResample_2x2, true);
      if (!D) return OPTA_RGB_PICK(k565RowNv21Pixels, NV21_To_RGB565_NoResample_1x1, true);
    } else if (o == (kT | kF)) {
      if (B == kBlock4x4 && !D) return OPTA_RGB_PICK(k565RowNv21Turned4x4, NV21_To_RGB565_NoResample_4x4_R270, true);
      if (B == kBlock2x2)
        return D ? OPTA_RGB_PICK(k565RowNv21Turned2x2Dither, NV21_To_RGB565_NoResample_2x2_R270_Dither, true)
                 : OPTA_RGB_PICK(k565RowNv21Turned2x2, NV21_To_RGB565_NoResample_2x2_R270, true);
    } else if (o == (kT | kM | kF) && !D) {
      return OPTA_RGB_PICK(k565RowNv21TurnedMirrored, NV21_To_RGB565_NoResample_1x1_R90AndVertical, true);
    }
  }
  // Equal steps take the nearest member whatever the other flags say.
  const bool served = p.stepX == p.stepY ||
                      (p.stepX != 0x10000u && p.stepY != 0x10000u && (o & (kT | kM)) == 0 && !BL && !D);
  return served ? OPTA_RGB_PICK(k565RowNv21Nearest, NV21_TO_RGBFast_R5G6B5_Nearest, false) : kNone;
}

MPPRgbChoice Nv12(const MPPConvContext* c, u32 o, bool one) {
  if ((o & (kT | kM)) != 0 || c->bilinear || c->pass.dither) return kNone;
  const bool blocks = c->blockMode == kBlock2x2;
  if (one)
    return blocks ? OPTA_RGB_PICK(k565RowNv12UnitBlocks, NV21_TO_RGBFast_R5G6B5_NoResample_2x2, true)
                  : OPTA_RGB_PICK(k565RowNv12Unit, NV21_TO_RGBFast_R5G6B5_NoResample, true);
  return blocks ? OPTA_RGB_PICK(k565RowNv12NearestBlocks, NV21_TO_RGBFast_R5G6B5_Nearest_2x2, false)
                : OPTA_RGB_PICK(k565RowNv12Nearest, NV21_TO_RGBFast_R5G6B5_Nearest, false);
}

// A 16-bit RGB source into YUV: bilinear into planar YUV when scaled,
// the 1:1 members by destination and block unit.
MPPRgbChoice ToYuv(const MPPConvContext* c, u32 o, bool one, bool blue) {
  const u32 D = c->pass.dstPlanes.cls, B = c->blockMode;
  if (D >= MPP_CLASS_I420 && D <= MPP_CLASS_I444) {
    if (blue) return kNone;
    if (!one) return c->bilinear ? OPTA_RGB_PICK(k565RowToPlanarBilinear, RGB2YUVFast_R5G6B5, false) : kNone;
    if (o == 0 && D == MPP_CLASS_I420 && B == kBlock4x4)
      return OPTA_RGB_PICK(k565RowToPlanarBlocks4x4, RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4, true);
    if (o == 0 && D == MPP_CLASS_I420 && B == kBlock2x2)
      return OPTA_RGB_PICK(k565RowToPlanarBlocks2x2, RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_2x2, true);
    return OPTA_RGB_PICK(k565RowToPlanar, RGB2YUVFast_NORESAMPLE_R5G6B5, true);
  }
  if (!one) return kNone;
  if (D == MPP_CLASS_NV12) {
    if (blue || o != 0) return kNone;
    return B == kBlock4x4 ? OPTA_RGB_PICK(k565RowToNv12Blocks, RGB2NV12Fast_NORESAMPLE_NOROTATE_R5G6B5_4x4, true)
                          : OPTA_RGB_PICK(k565RowToNv12, RGB2NV12Fast_NORESAMPLE_R5G6B5, true);
  }
  if (D == MPP_CLASS_YUYV) {
    if (o != 0) return kNone;
    if (B == kBlock4x4)
      return blue ? OPTA_RGB_PICK(k565RowToYuyvPairs, BGR2YUYVFast_NORESAMPLE_NOROTATE_B5G6R5_4x4, true)
                  : OPTA_RGB_PICK(k565RowToYuyvPairs, RGB2YUYVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4, true);
    return blue ? OPTA_RGB_PICK(k565RowToYuyv, BGR2YUYVFast_NORESAMPLE_B5G6R5, true)
                : OPTA_RGB_PICK(k565RowToYuyv, RGB2YUYVFast_NORESAMPLE_R5G6B5, true);
  }
  return kNone;
}

// 16-bit to 16-bit of one layout: 1:1 copies (red high only), bilinear
// in two-column units (or per pixel, red high only), nearest in pairs
// upright or per pixel.
MPPRgbChoice FromWords(const MPPConvContext* c, u32 o, bool one, bool blue) {
  const u32 B = c->blockMode;
  if (one) {
    if (blue) return kNone;
    return o == (kT | kM) && (B == kBlock2x2 || B == kBlock4x4)
               ? OPTA_RGB_PICK(k565RowWordsTurned, RGB2RGBFast_NORESAMPLE_R5G6B5_2x2_R90, true)
               : OPTA_RGB_PICK(k565RowWords, RGB2RGBFast_NORESAMPLE_R5G6B5, true);
  }
  if (c->bilinear) {
    if (B == kBlock2x2) return OPTA_RGB_PICK(k565RowWordsBilinearPairs, RGB2RGBFast_R5G6B5_BILINAR_RESIZE_2x2, false);
    return blue ? kNone : OPTA_RGB_PICK(k565RowWordsBilinear, RGB2RGBFast_R5G6B5, false);
  }
  return B == kBlock4x4 && o == 0 ? OPTA_RGB_PICK(k565RowWordsNearestPairs, RGB2RGBFast_R5G6B5_N_RESIZE_4x4, false)
                                  : OPTA_RGB_PICK(k565RowWordsNearest, RGB2RGBFast_R5G6B5_N_Resize, false);
}

// 24-bit to 16-bit. Red in the low byte (memory order red, green, blue)
// is served scaled only, in block units; packing its bytes as the
// blue-green-red members do gives blue-high words.
MPPRgbChoice From24(const MPPConvContext* c, u32 o, bool one, bool blueDst) {
  const u32 B = c->blockMode;
  const bool BL = c->bilinear != 0;
  const bool redLow = c->srcChanShift[0] == 0 && c->srcChanShift[1] == 8 && c->srcChanShift[2] == 16;
  if (redLow) {
    if (one) return kNone;
    if (!blueDst)
      return !BL && B == kBlock4x4 ? OPTA_RGB_PICK(k565RowFrom24ReversedBlocks, BGR888Fast_R5G6B5_Resample_4x4, false)
                                   : kNone;
    if (BL)
      return B == kBlock2x2 ? OPTA_RGB_PICK(k565RowFrom24AsBlueBilinear, RGB888Fast_R5G6B5_Resample_BILINEAR_2x2, false)
                            : kNone;
    return B == kBlock4x4 ? OPTA_RGB_PICK(k565RowFrom24AsBlueBlocks, RGB888Fast_R5G6B5_Resample_4x4, false) : kNone;
  }
  if (blueDst) return kNone;
  if (one) {
    if (o != 0) return kNone;
    return c->pass.dither ? OPTA_RGB_PICK(k565RowFrom24Dither, RGB888Fast_NORESAMPLE_R5G6B5_Dither, true)
                          : OPTA_RGB_PICK(k565RowFrom24, RGB888Fast_NORESAMPLE_R5G6B5, true);
  }
  if (BL)
    return B == kBlock2x2 ? OPTA_RGB_PICK(k565RowFrom24BilinearPairs, RGB888Fast_R5G6B5_Resample_BILINEAR_2x2, false)
                          : OPTA_RGB_PICK(k565RowFrom24Bilinear, RGB888Fast_R5G6B5_Resample_BILINEAR_1x1, false);
  if (o == 0) return OPTA_RGB_PICK(k565RowFrom24Nearest, RGB888Fast_R5G6B5, false);
  return B == kBlock4x4 ? OPTA_RGB_PICK(k565RowFrom24NearestBlocks, RGB888Fast_R5G6B5_Resample_4x4, false)
                        : OPTA_RGB_PICK(k565RowFrom24Resample, RGB888Fast_R5G6B5_Resample, false);
}

// RGB to 16-bit RGB: both sides 16-bit of one layout, or a 24-bit source.
MPPRgbChoice FromRgb(const MPPConvContext* c, u32 o, bool one) {
  const MPPPlaneLayout& sl = c->pass.srcPlanes;
  const MPPPlaneLayout& dl = c->pass.dstPlanes;
  if (sl.cls != MPP_CLASS_RGB || dl.cls != MPP_CLASS_RGB || dl.bits != kWordBits) return kNone;
  const bool blueDst = BlueHigh(c->dstChanShift);
  if (sl.bits == kWordBits) {
    if (BlueHigh(c->srcChanShift) != blueDst) return kNone;
    return FromWords(c, o, one, blueDst);
  }
  return sl.bits == kRgb24Bits ? From24(c, o, one, blueDst) : kNone;
}

}  // namespace

MPPRgbChoice RGB565_Select(const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  const MPPPlaneLayout& sl = p.srcPlanes;
  const MPPPlaneLayout& dl = p.dstPlanes;
  if (sl.bits != kWordBits && dl.bits != kWordBits) return kNone;
  const u32 o = Orientation(p);
  const bool one = OneToOne(p);
  if (c->kind != MPP_KIND_YUV_RGB || dl.cls != MPP_CLASS_RGB || dl.bits != kWordBits) {
    if (c->kind == MPP_KIND_RGB_RGB) return FromRgb(c, o, one);
    if (sl.cls == MPP_CLASS_RGB && sl.bits == kWordBits) return ToYuv(c, o, one, BlueHigh(c->srcChanShift));
    return kNone;
  }
  const bool blue = BlueHigh(c->dstChanShift);
  if (sl.cls >= MPP_CLASS_I420 && sl.cls <= MPP_CLASS_I444) return Planar(c, o, one, blue);
  if (blue) return kNone;
  if (sl.cls == MPP_CLASS_NV21) return Nv21(c, o, one);
  if (sl.cls == MPP_CLASS_NV12) return Nv12(c, o, one);
  return kNone;
}

MERR_CODE ANY_ANY_C_FAST_R5G6B5(const MRECT* band, const int32_t dstPitch[3],
                                const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  // Every member of this group keeps to the source clip at 1:1 only.
  MPPRgbChoice choice = RGB565_Select(ctx);
  choice.unit = OneToOne(ctx->pass);
  return MPPRunRgbChoice(choice, band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
}
