// Conversion pass set-up: decodes both formats, derives sampling steps,
// orientation, block unit, fit/fill windows and the colour table, and
// records everything a converter needs in a read-only context.
#include "conversion_pass.h"

#include <cstring>

#include "bt601_converters.h"
#include "colour_tables.h"
#include "platform/mmem.h"
#include "rect_ops.h"

namespace {

// Largest image extent the 16.16 sampling positions can address.
constexpr int32_t kMaxExtent = 32767;


bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

int32_t Clamp128(int32_t v) { return v < -128 ? -128 : (v > 128 ? 128 : v); }

// The caller's sizes, origins and clip must describe sample positions the
// 16.16 arithmetic can address, inside the images.
bool GeometryValid(const MPP_IMAGEINFO* dst, const MPP_IMAGEINFO* src, const MPP_PARAM* p) {
  if (!InRange(dst->lWidth, 1, kMaxExtent) || !InRange(dst->lHeight, 1, kMaxExtent) ||
      !InRange(src->lWidth, 1, kMaxExtent) || !InRange(src->lHeight, 1, kMaxExtent))
    return false;
  if (!InRange(p->lSrcOriginX, 0, kMaxExtent - src->lWidth + 1) ||
      !InRange(p->lSrcOriginY, 0, kMaxExtent - src->lHeight + 1) ||
      !InRange(p->lDstOriginX, 0, kMaxExtent - dst->lWidth + 1) ||
      !InRange(p->lDstOriginY, 0, kMaxExtent - dst->lHeight + 1))
    return false;
  const MRECT& c = p->rcSrcClip;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) return true;
  return InRange(c.left, 0, kMaxExtent) && InRange(c.top, 0, kMaxExtent) &&
         InRange(c.right, c.left + 1, kMaxExtent + 1) && InRange(c.bottom, c.top + 1, kMaxExtent + 1);
}

uint32_t Step(int32_t from, int32_t to) {
  return static_cast<uint32_t>(65536.0 * static_cast<double>(from) / static_cast<double>(to));
}

bool IsNv(uint32_t cls) { return cls == MPP_CLASS_NV21 || cls == MPP_CLASS_NV12; }

uint32_t BlockRules(const MPPConvContext* c, uint32_t mode) {
  const uint32_t S = c->srcFmt.cls;
  const uint32_t D = c->dstFmt.cls;
  const uint32_t K = c->kind;
  const uint32_t O = c->param.dwOrientation;
  const bool BL = c->bilinear != 0;
  const bool ONE = c->oneToOne != 0;
  const bool R2 = c->param.dwResample == MPP_RESAMPLE_BILINEAR;
  if (S == MPP_CLASS_PLANAR_VFIRST || S == MPP_CLASS_PLANAR || D == MPP_CLASS_PLANAR_VFIRST ||
      D == MPP_CLASS_PLANAR)
    return 1;
  if (S == MPP_CLASS_RGB && c->srcFmt.paletted) return 1;
  if (mode == 4) {
    if (BL && S == MPP_CLASS_I420 && D == MPP_CLASS_I420 && (O == 0 || O == 3 || O == 5)) return 4;
    mode = 3;
  }
  if (mode != 3) return mode;

  bool rule6 = false;
  if (BL && S == D && (S == MPP_CLASS_NV21 || S == MPP_CLASS_GRAY)) return 3;
  if (O != 0) {
    mode = ONE ? 3 : 2;
  } else {
    const bool vectorCandidate =
        (K == MPP_KIND_RGB_YUV && IsNv(D) && c->dstFmt.colorSpace == MPP_CS_601_FULL &&
         c->srcFmt.bitCount == 32) ||
        (K == MPP_KIND_YUV_RGB && S == MPP_CLASS_NV21 && c->srcFmt.colorSpace == MPP_CS_601_FULL &&
         c->dstFmt.bitCount == 32);
    if (vectorCandidate) {
      if (R2 || ONE) return 3;
      rule6 = true;
    } else if (K == MPP_KIND_YUV_YUV && R2 && !ONE &&
               ((S == MPP_CLASS_NV21 && D == MPP_CLASS_I420) ||
                ((S == MPP_CLASS_I420 || S == MPP_CLASS_I422H) && D == MPP_CLASS_NV21)) &&
               c->srcFmt.colorSpace == MPP_CS_601_FULL) {
      return 3;
    } else if (BL) {
      mode = 2;
    } else {
      rule6 = true;
    }
  }
  if (rule6 && (c->pass.srcPlanes.packed || c->pass.dstPlanes.packed) && !ONE) mode = 2;
  if (S == MPP_CLASS_I420 && D == MPP_CLASS_YUYV && !ONE && O == 3) mode = 3;
  return mode;
}

uint32_t RoundUnit(uint32_t blockMode) { return blockMode == 2 ? 2 : (blockMode == 3 ? 4 : 1); }

// Fit shrinks the destination window to the source's aspect; fill crops
// the source window to the destination's. Both leave one step for both
// axes. Works in source orientation: the destination's extents and
// origins are taken exchanged when transposing. False when the window
// left has no pixel: an aspect so far from the other side's that the
// needed extent rounds to nothing and the margins take the whole axis
// (the window's extent would be zero or negative, and a rectangle placed
// by it would reach outside both images).
bool FitAndFill(MPPConvContext* c) {
  MPPPass& p = c->pass;
  const uint32_t u = RoundUnit(c->blockMode);
  const bool t = p.transpose != 0;
  int32_t& dW = t ? c->dstFmt.height : c->dstFmt.width;
  int32_t& dH = t ? c->dstFmt.width : c->dstFmt.height;
  int32_t& dX = t ? c->param.lDstOriginY : c->param.lDstOriginX;
  int32_t& dY = t ? c->param.lDstOriginX : c->param.lDstOriginY;
  int32_t& sW = c->srcFmt.width;
  int32_t& sH = c->srcFmt.height;
  const uint32_t W = static_cast<uint32_t>(dW), H = static_cast<uint32_t>(dH);
  const uint32_t SW = static_cast<uint32_t>(sW), SH = static_cast<uint32_t>(sH);
  auto downToUnit = [u](uint32_t v) { return v / u * u; };
  auto upToUnit = [u](int32_t v) { return (v + static_cast<int32_t>(u) - 1) / static_cast<int32_t>(u) * static_cast<int32_t>(u); };

  // Shrinks one window axis to needed samples, centred, and gives the
  // other axis's step to this one.
  auto shrink = [&](int32_t& extent, int32_t& origin, uint32_t needed, bool marginUp,
                    uint32_t& step, uint32_t& invStep, uint32_t otherStep, uint32_t otherInv) {
    const int32_t half = (extent - static_cast<int32_t>(downToUnit(needed)) + 1) >> 1;
    const int32_t m = marginUp ? upToUnit(half) : static_cast<int32_t>(downToUnit(static_cast<uint32_t>(half)));
    origin += m;
    extent -= 2 * m;
    step = otherStep;
    invStep = otherInv;
  };
  if (c->param.dwAspect & MPP_ASPECT_FIT) {
    if (p.stepX > p.stepY) {
      shrink(dH, dY, SH * W / SW, true, p.stepY, p.invStepY, p.stepX, p.invStepX);
    } else {
      shrink(dW, dX, SW * H / SH, true, p.stepX, p.invStepX, p.stepY, p.invStepY);
    }
    p.dstOriginX = c->param.lDstOriginX;
    p.dstOriginY = c->param.lDstOriginY;
  } else if (c->param.dwAspect & MPP_ASPECT_FILL) {
    if (p.stepX >= p.stepY) {
      shrink(sW, c->param.lSrcOriginX, SH * W / H, false, p.stepX, p.invStepX, p.stepY, p.invStepY);
    } else {
      shrink(sH, c->param.lSrcOriginY, SW * H / W, false, p.stepY, p.invStepY, p.stepX, p.invStepX);
    }
    p.srcOriginX = c->param.lSrcOriginX;
    p.srcOriginY = c->param.lSrcOriginY;
  }
  return dW > 0 && dH > 0 && sW > 0 && sH > 0;
}

int32_t SafeEdge(int32_t dstOrigin, int32_t clipEdge, int32_t srcOrigin, uint32_t step) {
  const int64_t num = (int64_t{clipEdge} - srcOrigin) * 65536 + step / 2 + 32768;
  return static_cast<int32_t>(dstOrigin + num / static_cast<int64_t>(step));
}

MERR_CODE Fail(MPPConvContext* ctx, MPPPass* pass, MERR_CODE code) {
  if (ctx != nullptr) MMemFree(nullptr, ctx->lut);
  MMemFree(nullptr, ctx);
  MMemFree(nullptr, pass);
  return code;
}

bool ArgumentsValid(const MPP_IMAGEINFO* dstInfo, const MPP_IMAGEINFO* srcInfo, const MPP_PARAM* param,
                    MPPPass** out) {
  if (dstInfo == nullptr || srcInfo == nullptr || param == nullptr || out == nullptr) return false;
  if (dstInfo->lWidth == 0 || dstInfo->lHeight == 0 || srcInfo->lWidth == 0 || srcInfo->lHeight == 0)
    return false;
  return GeometryValid(dstInfo, srcInfo, param);
}

// Orientation bits, and the 16.16 steps between source and destination in
// source orientation.
void SetOrientationAndSteps(MPPConvContext* c, const MPP_IMAGEINFO* dstInfo, const MPP_IMAGEINFO* srcInfo,
                            const MPP_PARAM* param) {
  MPPPass& p = c->pass;
  p.transpose = param->dwOrientation & MPP_ORIENT_TRANSPOSE;
  p.mirror = param->dwOrientation & MPP_ORIENT_MIRROR;
  p.flip = param->dwOrientation & MPP_ORIENT_FLIP;
  c->blockMode = param->dwBlockMode;

  const int32_t W = p.transpose ? dstInfo->lHeight : dstInfo->lWidth;
  const int32_t H = p.transpose ? dstInfo->lWidth : dstInfo->lHeight;
  p.stepX = Step(srcInfo->lWidth, W);
  p.stepY = Step(srcInfo->lHeight, H);
  p.invStepX = Step(W, srcInfo->lWidth);
  p.invStepY = Step(H, srcInfo->lHeight);
}

// Brightness, contrast and saturation clamped; bilinear sampling only where
// the image is resized.
void ChooseAdjustmentsAndResampling(MPPConvContext* c, const MPP_PARAM* param) {
  MPPPass& p = c->pass;
  c->param.lBrightness = Clamp128(param->lBrightness);
  c->param.lContrast = Clamp128(param->lContrast);
  c->param.lSaturation = Clamp128(param->lSaturation);

  const bool unitSteps = p.stepX == 0x10000u && p.stepY == 0x10000u;
  c->bilinear = param->dwResample == MPP_RESAMPLE_BILINEAR && !unitSteps ? 1 : 0;
  if (c->srcFmt.cls == MPP_CLASS_RGB) c->bilinear1 = c->bilinear2 = c->bilinear;
  c->oneToOne = unitSteps ? 1 : 0;
}

// Plane layouts of both formats and the bit size and position of each RGB
// channel.
void ClassifyFormatsAndChannels(MPPConvContext* c) {
  MPPPass& p = c->pass;
  MPPClassifyFormat(&c->srcFmt, &p.srcPlanes);
  MPPClassifyFormat(&c->dstFmt, &p.dstPlanes);
  const uint32_t dstMasks[3] = {c->dstFmt.redMask, c->dstFmt.greenMask, c->dstFmt.blueMask};
  const uint32_t srcMasks[3] = {c->srcFmt.redMask, c->srcFmt.greenMask, c->srcFmt.blueMask};
  for (int ch = 0; ch < 3; ++ch) {
    if (c->dstFmt.cls == MPP_CLASS_RGB) {
      c->dstChanBits[ch] = MGetMaskSize(dstMasks[ch]);
      c->dstChanShift[ch] = MGetMaskPos(dstMasks[ch]);
    }
    if (c->srcFmt.cls == MPP_CLASS_RGB) {
      c->srcChanBits[ch] = MGetMaskSize(srcMasks[ch]);
      c->srcChanShift[ch] = MGetMaskPos(srcMasks[ch]);
    }
  }
}

// Horizontal and vertical subsampling factors of one side's planes.
MERR_CODE ReadSubsampling(const MPPFormatDesc* fmt, MPPPlaneLayout* planes, uint32_t hSub[3],
                          uint32_t vSub[3]) {
  uint32_t factors[6];
  if (MPPGetPlaneLayout(fmt, planes, factors) != MERR_NONE) return MERR_UNSUPPORTED;
  for (int i = 0; i < 3; ++i) {
    hSub[i] = factors[i];
    vSub[i] = factors[3 + i];
  }
  return MERR_NONE;
}

// Origins, the source clip (the whole source window when none is given)
// and the band fields the driver reads before orientation.
void PlaceWindows(MPPConvContext* c, const MPP_IMAGEINFO* srcInfo, const MPP_PARAM* param) {
  MPPPass& p = c->pass;
  p.dstOriginX = param->lDstOriginX;
  p.dstOriginY = param->lDstOriginY;
  p.srcOriginX = param->lSrcOriginX;
  p.srcOriginY = param->lSrcOriginY;
  const MRECT& clip = param->rcSrcClip;
  if (clip.left == 0 && clip.top == 0 && clip.right == 0 && clip.bottom == 0) {
    p.srcClip = {p.srcOriginX, p.srcOriginY, p.srcOriginX + srcInfo->lWidth,
                 p.srcOriginY + srcInfo->lHeight};
  } else {
    p.srcClip = clip;
  }
  for (int i = 0; i < 3; ++i) {
    p.bandDstBytes[i] = static_cast<uint32_t>(p.dstPlanes.sampleBytes[i]);
    p.bandDstHSub[i] = c->dstHSub[i];
    p.bandDstVSub[i] = c->dstVSub[i];
  }
}

// The conversion kind, the YUV colour spaces reduced to the four known
// ones, and whether a YUV-to-YUV pass must remap its ranges.
void ChooseKindAndColourSpaces(MPPConvContext* c) {
  const bool srcRgb = c->srcFmt.cls == MPP_CLASS_RGB;
  const bool dstRgb = c->dstFmt.cls == MPP_CLASS_RGB;
  c->kind = srcRgb ? (dstRgb ? MPP_KIND_RGB_RGB : MPP_KIND_RGB_YUV)
                   : (dstRgb ? MPP_KIND_YUV_RGB : MPP_KIND_YUV_YUV);

  auto normalise = [](uint32_t* cs) {
    if (*cs != MPP_CS_601_FULL && *cs != MPP_CS_709_LIMITED && *cs != MPP_CS_709_FULL)
      *cs = MPP_CS_601_LIMITED;
  };
  if (!dstRgb) normalise(&c->dstFmt.colorSpace);
  if (!srcRgb) normalise(&c->srcFmt.colorSpace);

  if (c->kind == MPP_KIND_YUV_YUV) {
    c->rangeAdjust = (c->param.lBrightness != 0 || c->param.lContrast != 0 ||
                      c->param.lSaturation != 0 ||
                      (c->srcFmt.colorSpace & 3u) != (c->dstFmt.colorSpace & 3u))
                         ? 1
                         : 0;
  }
}

// A pass without resizing takes the larger block unit its pair allows.
void ApplyOneToOne(MPPConvContext* c) {
  const MPPPass& p = c->pass;
  if (p.stepX == 0x10000u && p.stepY == 0x10000u) {
    c->oneToOne = 1;
    if (c->blockMode == 4) c->blockMode = 3;
    if (c->blockMode == 3 && c->rangeAdjust) c->blockMode = 2;
  }
}

// Mirroring walks destination samples backwards; transposing exchanges the
// destination's factors and origins.
void OrientDestination(MPPConvContext* c) {
  MPPPass& p = c->pass;
  if (p.mirror) {
    for (int i = 0; i < 3; ++i) p.dstPlanes.sampleBytes[i] = -p.dstPlanes.sampleBytes[i];
  }
  if (p.transpose) {
    for (int i = 0; i < 3; ++i) {
      const uint32_t h = c->dstHSub[i];
      c->dstHSub[i] = c->dstVSub[i];
      c->dstVSub[i] = h;
    }
    const int32_t o = p.dstOriginX;
    p.dstOriginX = p.dstOriginY;
    p.dstOriginY = o;
  }
}

void ComputeSafeRect(MPPPass& p) {
  p.safeRect.left = SafeEdge(p.dstOriginX, p.srcClip.left, p.srcOriginX, p.stepX);
  p.safeRect.top = SafeEdge(p.dstOriginY, p.srcClip.top, p.srcOriginY, p.stepY);
  p.safeRect.right = SafeEdge(p.dstOriginX, p.srcClip.right - 1, p.srcOriginX, p.stepX) + 1;
  p.safeRect.bottom = SafeEdge(p.dstOriginY, p.srcClip.bottom - 1, p.srcOriginY, p.stepY) + 1;
}

// The context's pass part copied into the pass record, with the windows in
// destination orientation.
void PublishPass(MPPConvContext* c, const MPP_PARAM* param, MPPPass* pass) {
  MPPPass& p = c->pass;
  p.ctx = c;
  *pass = p;
  pass->srcWinX = c->param.lSrcOriginX;
  pass->srcWinY = c->param.lSrcOriginY;
  pass->dstWinX = c->param.lDstOriginX;
  pass->dstWinY = c->param.lDstOriginY;
  pass->bandRows = param->dwBandRows;
  pass->srcWinW = c->srcFmt.width;
  pass->srcWinH = c->srcFmt.height;
  pass->dstWinW = c->dstFmt.width;
  pass->dstWinH = c->dstFmt.height;
  pass->orientation = param->dwOrientation;
  pass->resample = param->dwResample;
}

}  // namespace

MPPOwnConverter MPPSelectVectorConverter(const MPPConvContext* c) {
  const uint32_t S = c->pass.srcPlanes.cls, D = c->pass.dstPlanes.cls;
  const bool one = c->oneToOne != 0;
  const bool bilinear = c->param.dwResample == MPP_RESAMPLE_BILINEAR && !one;
  if (c->kind == MPP_KIND_RGB_YUV && IsNv(D) && c->dstFmt.colorSpace == MPP_CS_601_FULL &&
      c->srcFmt.bitCount == 32) {
    if (one) return TZR_BGR32toNVYCbCr601_NoResize;
    return bilinear ? TZR_BGR32toNV21_Fast_BilNear : nullptr;
  }
  if (c->kind == MPP_KIND_YUV_RGB && S == MPP_CLASS_NV21 && c->srcFmt.colorSpace == MPP_CS_601_FULL &&
      c->dstFmt.bitCount == 32) {
    if (one) return TZR_NV21YCbCr601toBGR32_NoResize;
    return bilinear ? TZR_NV21toBGR32_Fast_BilNear : nullptr;
  }
  // The YUV-to-YUV members apply no range table: with one to apply, the
  // chain's converters that do serve the pass.
  if (c->kind != MPP_KIND_YUV_YUV || c->rangeAdjust || !bilinear ||
      c->srcFmt.colorSpace != MPP_CS_601_FULL)
    return nullptr;
  if (S == MPP_CLASS_NV21 && D == MPP_CLASS_I420) return TZR_NV21toI420_Fast_BilNear;
  if ((S == MPP_CLASS_I420 || S == MPP_CLASS_I422H) && D == MPP_CLASS_NV21)
    return TZR_I420I422HtoNV21_Fast_BilNear;
  return nullptr;
}

MERR_CODE MPPCreatePass(const MPP_IMAGEINFO* dstInfo, const MPP_IMAGEINFO* srcInfo,
                        const MPP_PARAM* param, MPPPass** out, const MPPPass* prior) {
  if (!ArgumentsValid(dstInfo, srcInfo, param, out)) return MERR_INVALID_PARAM;

  MPPPass* pass = static_cast<MPPPass*>(MMemAlloc(nullptr, sizeof(MPPPass)));
  MPPConvContext* c = static_cast<MPPConvContext*>(MMemAlloc(nullptr, sizeof(MPPConvContext)));
  if (pass == nullptr || c == nullptr) return Fail(c, pass, MERR_NO_MEMORY);
  std::memset(pass, 0, sizeof(*pass));
  std::memset(c, 0, sizeof(*c));
  MPPPass& p = c->pass;
  c->param = *param;
  p.dither = param->dwDither;
  p.alpha = param->dwAlpha > 255 ? 255 : param->dwAlpha;

  if (MPPParsePixelFormat(&c->dstFmt, dstInfo) != MERR_NONE ||
      MPPParsePixelFormat(&c->srcFmt, srcInfo) != MERR_NONE)
    return Fail(c, pass, MERR_UNSUPPORTED);
  // A palette code cannot be read without its palette.
  if (c->srcFmt.paletted && c->srcFmt.palette == nullptr) return Fail(c, pass, MERR_INVALID_PARAM);

  SetOrientationAndSteps(c, dstInfo, srcInfo, param);
  ChooseAdjustmentsAndResampling(c, param);
  ClassifyFormatsAndChannels(c);
  if (ReadSubsampling(&c->srcFmt, &p.srcPlanes, c->srcHSub, c->srcVSub) != MERR_NONE ||
      ReadSubsampling(&c->dstFmt, &p.dstPlanes, c->dstHSub, c->dstVSub) != MERR_NONE)
    return Fail(c, pass, MERR_UNSUPPORTED);
  PlaceWindows(c, srcInfo, param);
  ChooseKindAndColourSpaces(c);

  if (c->blockMode != 2 && c->blockMode != 3 && c->blockMode != 4) c->blockMode = 1;
  c->blockMode = BlockRules(c, c->blockMode);

  if (p.stepX != p.stepY && !FitAndFill(c)) return Fail(c, pass, MERR_INVALID_PARAM);

  const MERR_CODE tableResult = MPPBuildColourTable(c, prior != nullptr ? prior->ctx : nullptr);
  if (tableResult != MERR_NONE) return Fail(c, pass, tableResult);

  ApplyOneToOne(c);
  OrientDestination(c);

  if (p.stepX == 0 || p.stepY == 0) return Fail(c, pass, MERR_INVALID_PARAM);
  ComputeSafeRect(p);

  if (c->blockMode == 3 && param->dwOrientation == 0) {
    p.ownConverter = MPPSelectVectorConverter(c);
    if (p.ownConverter != nullptr) {
      p.useOwnConverter = 1;
      p.vectorPass = 1;
    }
  }

  PublishPass(c, param, pass);
  *out = pass;
  return MERR_NONE;
}

void MPPFreePass(MPPPass* pass) {
  if (pass == nullptr) return;
  if (pass->ctx != nullptr) {
    MMemFree(nullptr, pass->ctx->lut);
    MMemFree(nullptr, pass->ctx);
  }
  MMemFree(nullptr, pass);
}
