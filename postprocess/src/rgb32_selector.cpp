// The ANY_ANY_C_FAST_RGB32 group selector: 32-bit RGB to 32-bit RGB (word
// copies by nearest sampling, bilinear blends), 32-bit to 24-bit RGB,
// 24-bit to 32-bit RGB with the alpha byte filled in, and NV12, NV21 and
// I444 into 32-bit RGB, by layout, sampling, block unit and orientation.
// Also the call that every 32-bit RGB group makes of its chosen member.
#include "rgb32_selector.h"

#include "rgb32_kernels.h"

namespace {

using rgb32k::IsBgr32;
using rgb32k::IsRgb32;
using rgb32k::kRgb24Bits;
using rgb32k::kWordBits;
using rgb32k::SameShifts;
using u32 = uint32_t;
using rgb32k::kF;
using rgb32k::kM;
using rgb32k::kT;

constexpr u32 kBlock2x2 = 2, kBlock4x4 = 3;
constexpr MPPRgb32Choice kNone = {-1, nullptr, nullptr, false, 0};

#define OPTA_PICK(row, member, unit, shift) MPPRgb32Choice{row, #member, member, unit, shift}

// Red 16, green 8, blue 0 in either depth is R8G8B8 or RGB32; red 0,
// green 8, blue 16 is B8G8R8 or BGR32.
bool RedHigh(const uint32_t s[3]) { return IsRgb32(s); }
bool RedLow(const uint32_t s[3]) { return IsBgr32(s); }

MPPRgb32Choice Words(const MPPConvContext* c, u32 o, bool one) {
  const u32 sb = c->pass.srcPlanes.bits, db = c->pass.dstPlanes.bits, B = c->blockMode;
  const bool BL = c->bilinear != 0;
  const uint32_t* ss = c->srcChanShift;
  const uint32_t* ds = c->dstChanShift;
  if (sb == kWordBits && db == kWordBits) {
    if (!BL) {
      if (RedLow(ds)) {
        if (!RedLow(ss)) return kNone;
        if (B != kBlock4x4) return OPTA_PICK(kRgb32RowCopyPixels, RGB2RGBFast_BGR32_N_RESIZE_1x1, false, 0);
        return (o & (kF | kT | kM)) == 0
                   ? OPTA_PICK(kRgb32RowCopyUpright, RGB2RGBFast_BGR32_N_RESIZE_4x4_R0, false, 0)
                   : OPTA_PICK(kRgb32RowCopyTurned, RGB2RGBFast_BGR32_N_RESIZE_4x4, false, 0);
      }
      return SameShifts(ss, ds) ? OPTA_PICK(kRgb32RowCopySamePositions, RGB2RGBFast_RGB32_N_RESIZE, false, 0)
                                : kNone;
    }
    if (!RedHigh(ss) || !RedHigh(ds)) return kNone;
    return B == kBlock2x2 || B == kBlock4x4
               ? OPTA_PICK(kRgb32RowBlendBlocks, RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4, false, 0)
               : OPTA_PICK(kRgb32RowBlendPixels, RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1, false, 0);
  }
  if (sb == kWordBits && db == kRgb24Bits) {
    if (!BL)
      return RedLow(ss) && RedLow(ds) && B == kBlock4x4
                 ? OPTA_PICK(kRgb32RowTo24Cut, RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4, false, 0)
                 : kNone;
    if (!RedHigh(ss) || !RedHigh(ds)) return kNone;
    return B == kBlock2x2 || B == kBlock4x4
               ? OPTA_PICK(kRgb32RowTo24BlendBlocks, RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2, false, 0)
               : OPTA_PICK(kRgb32RowTo24BlendPixels, RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1, false, 0);
  }
  if (sb == kRgb24Bits && db == kWordBits) {
    const bool turned = (o & (kT | kM)) == (kT | kM);
    if (one) {
      if (o & kF) return kNone;
      if ((o & (kT | kM)) == 0)
        return OPTA_PICK(kRgb32RowFrom24Upright, RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial, true, 0);
      if (!turned) return kNone;
      return B == kBlock2x2
                 ? OPTA_PICK(kRgb32RowFrom24TurnedBlocks, RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2, true, 0)
                 : OPTA_PICK(kRgb32RowFrom24Turned, RGB2RGBFast_RGB24_TO_RGB32__NoResample, true, 0);
    }
    if (!BL)
      return RedLow(ss) && RedLow(ds) && B == kBlock4x4
                 ? OPTA_PICK(kRgb32RowFrom24Nearest, RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4, false, 0)
                 : kNone;
    return B == kBlock2x2 && (o & kF) == 0 && turned
               ? OPTA_PICK(kRgb32RowFrom24TurnedBlend, RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2, false, 0)
               : OPTA_PICK(kRgb32RowFrom24Blend, RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1, false, 0);
  }
  return kNone;
}

MPPRgb32Choice IntoWords(const MPPConvContext* c, u32 o, bool one) {
  const MPPPass& p = c->pass;
  const u32 S = p.srcPlanes.cls, B = c->blockMode;
  const uint32_t* ds = c->dstChanShift;
  const bool blocks = B == kBlock2x2 || B == kBlock4x4;
  if (S == MPP_CLASS_NV21 || S == MPP_CLASS_NV12) {
    if (one) {
      if (o != 0) return kNone;
      if (RedHigh(ds))
        return blocks ? OPTA_PICK(kRgb32RowNvRgbBlocks, NV12_TO_RGB32Fast_NORESAMPLE_4x4, true, 1)
                      : OPTA_PICK(kRgb32RowNvRgb, NV12_TO_RGB32Fast_NORESAMPLE, true, 1);
      if (RedLow(ds))
        return blocks ? OPTA_PICK(kRgb32RowNvBgrBlocks, NV21_TO_RGB32Fast_NORESAMPLE_4x4, true, 1)
                      : OPTA_PICK(kRgb32RowNvBgr, NV21_TO_RGB32Fast_NORESAMPLE, true, 1);
      return kNone;
    }
    // Uniform scaling is not served here.
    if (p.stepX == p.stepY) return kNone;
    return c->bilinear && o == 0 && RedHigh(ds)
               ? OPTA_PICK(kRgb32RowNvBilinear, NV21toRGB32_Fast_BilNear, false, 1)
               : kNone;
  }
  if (S == MPP_CLASS_I444) {
    if (one) return o == 0 ? OPTA_PICK(kRgb32RowI444Unit, I444_TO_RGB32Fast_NORESAMPLE, true, 1) : kNone;
    return c->bilinear && o == 0 && RedLow(ds)
               ? OPTA_PICK(kRgb32RowI444Bilinear, I444toBGR32_Fast_BilNear, false, 1)
               : kNone;
  }
  return kNone;
}

#undef OPTA_PICK

}  // namespace

MPPRgb32Choice RGB32_Select(const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  const u32 S = p.srcPlanes.cls, D = p.dstPlanes.cls;
  const u32 o = rgb32k::OrientationBits(p);
  const bool one = rgb32k::UnitSteps(p);
  if (c->kind == MPP_KIND_RGB_RGB) return S == MPP_CLASS_RGB && D == MPP_CLASS_RGB ? Words(c, o, one) : kNone;
  if (c->kind == MPP_KIND_YUV_RGB && D == MPP_CLASS_RGB && p.dstPlanes.bits == kWordBits) return IntoWords(c, o, one);
  return kNone;
}

MERR_CODE MPPRunRgb32Choice(const MPPRgb32Choice& choice, const MRECT* band, const int32_t dstPitch[3],
                            const int32_t srcPitch[3], uint8_t* dstPlane[3], uint8_t* srcPlane[3],
                            const MPPConvContext* ctx) {
  if (choice.member == nullptr) return MERR_UNSUPPORTED;
  const MPPPass& p = ctx->pass;
  // The 1:1 members read without clamping.
  if (choice.unit && !yuvk::UnitInsideClip(*band, p)) return MERR_UNSUPPORTED;
  const u32 stepX = choice.unit ? 0x10000u : p.stepX;
  const u32 stepY = choice.unit ? 0x10000u : p.stepY;
  const int32_t startY = yuvk::GroupStartY(p, *band, stepY, ctx->bilinear != 0);
  u32 hShift = 0, vShift = 0;
  if (choice.shift != 0) {
    hShift = vShift = choice.shift;
  } else if (ctx->kind == MPP_KIND_RGB_YUV) {
    hShift = ctx->dstHSub[1] - 1;
    vShift = ctx->dstVSub[1] - 1;
  } else if (ctx->kind == MPP_KIND_YUV_RGB) {
    hShift = ctx->srcHSub[1] - 1;
    vShift = ctx->srcVSub[1] - 1;
  }
  // Members take the source before the destination.
  choice.member(band, srcPlane, dstPlane, srcPitch, dstPitch, startY, stepX, stepY, hShift, vShift, ctx);
  return MERR_NONE;
}

MERR_CODE ANY_ANY_C_FAST_RGB32(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                               uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  return MPPRunRgb32Choice(RGB32_Select(ctx), band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
}
