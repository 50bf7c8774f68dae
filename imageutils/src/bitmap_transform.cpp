// Crop, quarter-turn, mirror, convert and resample of MBITMAPs through the
// post-process library, the dithering route for 16-bit RGB destinations,
// and the thin operations built on the core.
#include <cstdlib>

#include "codec/mcolor_ids.h"
#include "codec/mdpp_wrapper.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_transform.h"
#include "result_codes.h"

namespace {

// Destinations with alpha come out opaque.
constexpr uint32_t kOpaqueAlpha = 255;

bool IsSemiPlanar(uint32_t code) {
  // Bits 0x1000 and 0x2000 are ignored, so 0x70001002 and 0x70002002 match just as 0x70000002
  // does.
  const uint32_t c = code & ~0x3000u;
  return c == 0x70000002u || c == 0x70000003u;
}

bool IsDitherTarget(uint32_t code) { return code == 0x15000454u || code == 0x15001454u; }

bool IsPlanarYuvSource(uint32_t code) {
  // Bit 0x1000 is dropped before the comparison, so each code listed stands for two: 0x50001811
  // matches through 0x50000811. CropRotFlipDithered relies on this when it picks 0x50001811 for
  // its intermediate bitmap.
  switch (code & ~0x1000u) {
    case 0x50000811u: case 0x50000810u: case 0x50000801u: case 0x50000800u:
    case 0x50000a11u: case 0x50000a01u: case 0x50000a10u: case 0x50000a00u:
      return true;
    default:
      return false;
  }
}

// Plane pointers of a bitmap moved to the rectangle's top-left pixel. An
// interleaved chroma plane moves by whole pairs, so U and V keep their
// bytes whatever the parity of left.
bool CornerPlanes(const MBITMAP* bm, const MRECT* r, uint8_t* planes[3]) {
  struct {
    uint32_t hFactor, vFactor, bits, planes, samples;
  } g{};
  // The factors are divisors further down, so a zero is refused together with a format the lookup
  // does not know.
  if (MdUtilsFormatColorIDEx(bm->dwPixelArrayFormat, &g.hFactor, &g.vFactor, &g.bits, &g.planes,
                             &g.samples) != MERR_NONE ||
      g.hFactor == 0 || g.vFactor == 0)
    return false;
  const int64_t bytes = g.bits / 8;
  // The product with the pitch is widened to 64 bits before it is added. With 24 bits per sample,
  // left 10 moves the pointer by 30 bytes.
  planes[0] = bm->pPlane[0] + r->left * bytes + static_cast<int64_t>(r->top) * bm->lPitch[0];
  planes[1] = bm->pPlane[1];
  planes[2] = bm->pPlane[2];
  // With other plane counts, planes 1 and 2 keep the bitmap's own pointers.
  if (g.planes == 3) {
    // With left 5, a horizontal factor of 2 and 2 samples, the semi-planar form gives 5 / 2 = 2
    // pairs, hence 4 bytes. Multiplying first would give 5 and start in the middle of a pair. The
    // factors are unsigned, so left must not be negative; CheckArguments has made sure of that for
    // both rectangles.
    const int64_t x = IsSemiPlanar(bm->dwPixelArrayFormat)
                          ? (r->left / g.hFactor) * g.samples * bytes
                          : (r->left * g.samples / g.hFactor) * bytes;
    for (int i = 1; i < 3; ++i) {
      planes[i] = bm->pPlane[i] + x + static_cast<int64_t>(r->top / g.vFactor) * bm->lPitch[i];
    }
  }
  return true;
}

// Shared gate of both routes. Null pointers and odd angles give MERR_INVALID_PARAM, bitmaps
// without a positive size MERR_UNSUPPORTED, and rectangles reaching outside their bitmap
// MERR_INVALID_PARAM. The sizes are checked before the rectangles are measured against them. Pixel
// formats are not looked at here.
MERR_CODE CheckArguments(const MBITMAP* src, const MBITMAP* dst, const MRECT* srcRect,
                         const MRECT* dstRect, uint32_t angle) {
  if (src == nullptr || dst == nullptr || srcRect == nullptr || dstRect == nullptr)
    return MERR_INVALID_PARAM;
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return MERR_INVALID_PARAM;
  if (src->lWidth < 1 || src->lHeight < 1 || dst->lWidth < 1 || dst->lHeight < 1)
    return MERR_UNSUPPORTED;
  if (!MdUtilIsRectValid(srcRect, src->lWidth, src->lHeight) ||
      !MdUtilIsRectValid(dstRect, dst->lWidth, dst->lHeight))
    return MERR_INVALID_PARAM;
  return MERR_NONE;
}

// Starts from the mirror bits and combines the turn into them by exclusive or, so a turn can clear
// a bit that the flip has set. Without a flip the angles 0, 90, 180 and 270 give 0, 3, 6 and 5.
// The turns add up under the same operation: 3 ^ 6 = 5, as 90 and 180 degrees make 270. Bits of
// flip other than 1 and 2 are ignored.
uint32_t OrientationWord(uint32_t angle, uint32_t flip) {
  uint32_t o = 0;
  if (flip & 1u) o |= MPP_ORIENT_MIRROR;
  if (flip & 2u) o |= MPP_ORIENT_FLIP;
  if (angle == 90) o ^= 3u;
  if (angle == 180) o ^= 6u;
  if (angle == 270) o ^= 5u;
  return o;
}

// Core of the transforms: one pass of the post-process library from source rectangle to
// destination rectangle. The library is told the rectangles' sizes as image sizes, the plane
// pointers are moved to the rectangles' corners, and the pitches remain those of the whole bitmaps
// so that rows still line up.
MERR_CODE CropRotFlip(QMCM_HANDLE manager, MBITMAP* src, MBITMAP* dst, const MRECT* srcRect, const MRECT* dstRect,
                      uint32_t angle, uint32_t flip, int64_t dither) {
  MERR_CODE res = CheckArguments(src, dst, srcRect, dstRect, angle);
  if (res != MERR_NONE) return res;
  MPP_PARAM param{};
  MPP_IMAGEINFO srcInfo{}, dstInfo{};
  // Fills the two image descriptions and the resample and block modes. The remaining fields of
  // param keep the zeros they start with until they are set below.
  res = MdUtilInitPPPara(src, dst, srcRect, dstRect, &param, &srcInfo, &dstInfo);
  if (res != MERR_NONE) return res;
  param.dwBandRows = 0;
  param.dwAlpha = kOpaqueAlpha;
  param.dwOrientation = OrientationWord(angle, flip);
  // The 64-bit value is cut to 32 bits. Zero leaves the field as initialised, that is, without
  // dithering.
  if (dither != 0) param.dwDither = static_cast<uint32_t>(dither);

  uint8_t* srcPlanes[3];
  uint8_t* dstPlanes[3];
  // Done before the wrapper exists, so returning for an unknown format leaves nothing to destroy.
  if (!CornerPlanes(src, srcRect, srcPlanes) || !CornerPlanes(dst, dstRect, dstPlanes))
    return MERR_UNSUPPORTED;
  MPP_HANDLE handle = nullptr;
  MDPPWRAPPER* wrapper = nullptr;
  // The destination description comes before the source description here, the reverse of the order
  // used for MdUtilInitPPPara.
  res = MdPPWrapperCreateEx(manager, &wrapper, &dstInfo, &srcInfo, &param, &handle);
  if (res == MERR_NONE) {
    res = MPProcess(handle, dstPlanes, nullptr, dst->lPitch, srcPlanes, src->lPitch);
  }
  // Runs after a failed creation too, when wrapper may still be null. The handle is not released
  // separately.
  MdPPWrapperDestroy(wrapper);
  return res;
}

// 16-bit RGB destinations with dithering: sources that the dithering
// converter cannot take as they stand go through a YUV bitmap of the
// destination's size first.
MERR_CODE CropRotFlipDithered(QMCM_HANDLE manager, MBITMAP* src, MBITMAP* dst,
                              const MRECT* srcRect, const MRECT* dstRect, uint32_t angle,
                              uint32_t flip, int64_t dither) {
  // Needed before the next test, which already reads the destination's format.
  MERR_CODE res = CheckArguments(src, dst, srcRect, dstRect, angle);
  if (res != MERR_NONE) return res;
  // For other destinations the dither value is dropped silently: a 0x16000777 bitmap takes the
  // plain route with 0.
  if (dither == 0 || !IsDitherTarget(dst->dwPixelArrayFormat))
    return CropRotFlip(manager, src, dst, srcRect, dstRect, angle, flip, 0);
  const bool planar = IsPlanarYuvSource(src->dwPixelArrayFormat);
  if (planar && srcRect->bottom == dstRect->bottom && angle == 0 && flip == 0)
    return MdBitmapCropRotFlipResampleEx_Dither(manager, src, dst, srcRect, dstRect, angle, flip,
                                                dither);
  MBITMAP temp{};
  // A planar source keeps its format, so the first pass changes geometry and not colour. Other
  // sources, such as RGB, are converted to 0x50001811 in that pass.
  temp.dwPixelArrayFormat = planar ? src->dwPixelArrayFormat : 0x50001811u;
  temp.lWidth = dst->lWidth;
  temp.lHeight = dst->lHeight;
  res = MdBitmapAlloc(&temp);
  // Cropping, scaling, turning and mirroring happen here, undithered. Dithering waits for the
  // second pass, so that its pattern is not scaled or turned afterwards.
  if (res == MERR_NONE) res = CropRotFlip(manager, src, &temp, srcRect, dstRect, angle, flip, 0);
  if (res == MERR_NONE) {
    const MRECT whole{0, 0, dst->lWidth, dst->lHeight};
    // Both rectangles are the same and there is no turn or flip, which leaves the colour
    // conversion and the dithering for this pass.
    res = CropRotFlip(manager, &temp, dst, &whole, &whole, 0, 0, dither);
  }
  // Also reached when the allocation or either pass fails, so the intermediate bitmap does not
  // outlive the call.
  MdBitmapFree(&temp);
  return res;
}

// Reads the bitmap without a check, so the callers below test for null first.
MRECT Whole(const MBITMAP* bm) { return MRECT{0, 0, bm->lWidth, bm->lHeight}; }

}  // namespace

using opta_imageutils::kTransformResults;
using opta_imageutils::Narrow;

MERR_CODE MdBitmapCropRotFlipResample(QMCM_HANDLE manager, MBITMAP* source,
                                      MBITMAP* destination, const MRECT* sourceRect,
                                      const MRECT* destinationRect, uint32_t angle,
                                      uint32_t flip) {
  return Narrow(
      CropRotFlip(manager, source, destination, sourceRect, destinationRect, angle, flip, 0),
      kTransformResults);
}

// Hands the dither value straight to the single-pass core, whatever the destination's format.
// CropRotFlipDithered calls this entry for its direct route, so sending it through that function
// would make the two call each other.
MERR_CODE MdBitmapCropRotFlipResampleEx_Dither(QMCM_HANDLE manager, MBITMAP* source,
                                               MBITMAP* destination, const MRECT* sourceRect,
                                               const MRECT* destinationRect, uint32_t angle,
                                               uint32_t flip, int64_t dither) {
  return Narrow(
      CropRotFlip(manager, source, destination, sourceRect, destinationRect, angle, flip, dither),
      kTransformResults);
}

// Unlike the _Dither entry, this one chooses the route: a plain pass, a direct dithered pass, or
// two passes through an intermediate bitmap.
MERR_CODE MdBitmapCropRotFlipResampleEx(QMCM_HANDLE manager, MBITMAP* source,
                                        MBITMAP* destination, const MRECT* sourceRect,
                                        const MRECT* destinationRect, uint32_t angle,
                                        uint32_t flip, int64_t dither) {
  return Narrow(CropRotFlipDithered(manager, source, destination, sourceRect, destinationRect,
                                    angle, flip, dither),
                kTransformResults);
}

MERR_CODE MdBitmapResample(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination) {
  // The null test belongs here as well as in the core, because Whole reads both bitmaps before the
  // core is called.
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  const MRECT s = Whole(source), d = Whole(destination);
  return MdBitmapCropRotFlipResample(manager, source, destination, &s, &d, 0, 0);
}

MERR_CODE MdBitmapResampleEx(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                             int64_t dither) {
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  const MRECT s = Whole(source), d = Whole(destination);
  return MdBitmapCropRotFlipResampleEx(manager, source, destination, &s, &d, 0, 0, dither);
}

MERR_CODE MdBitmapColorConvert(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination) {
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  // Equal sizes turn the resample below into a pure format conversion. A 640x480 source with a
  // 320x240 destination is refused instead of being scaled.
  if (source->lWidth != destination->lWidth || source->lHeight != destination->lHeight)
    return MERR_UNSUPPORTED;
  return MdBitmapResample(manager, source, destination);
}

MERR_CODE MdBitmapColorConvertEx(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                                 int64_t dither) {
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  if (source->lWidth != destination->lWidth || source->lHeight != destination->lHeight)
    return MERR_UNSUPPORTED;
  return MdBitmapResampleEx(manager, source, destination, dither);
}

MERR_CODE MdBitmapCrop(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                       const MRECT* rect) {
  if (source == nullptr || destination == nullptr || rect == nullptr) return MERR_INVALID_PARAM;
  // The destination rectangle has the crop's size, so nothing is scaled, and it starts at the
  // origin. A rect of {10, 20, 110, 70} gives {0, 0, 100, 50}. The destination must be at least
  // that large, or the core's rectangle check refuses it.
  const MRECT d{0, 0, rect->right - rect->left, rect->bottom - rect->top};
  return MdBitmapCropRotFlipResample(manager, source, destination, rect, &d, 0, 0);
}

MERR_CODE MdBitmapRotate(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                         uint32_t angle) {
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  // The whole source is fitted to the whole destination. To keep the scale at 90 or 270 degrees
  // the caller has to swap the sides: 640x480 needs a 480x640 destination.
  const MRECT s = Whole(source), d = Whole(destination);
  return MdBitmapCropRotFlipResample(manager, source, destination, &s, &d, angle, 0);
}

MERR_CODE MdBitmapFlip(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                       uint32_t flip) {
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  const MRECT s = Whole(source), d = Whole(destination);
  // Flip 1 sets the mirror bit, 2 the flip bit and 3 both. With 0 this is a plain resample.
  return MdBitmapCropRotFlipResample(manager, source, destination, &s, &d, 0, flip);
}

MERR_CODE MdBitmapCropResample(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                               const MRECT* sourceRect, const MRECT* destinationRect) {
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  // Null rectangles are passed on and refused by CheckArguments.
  return MdBitmapCropRotFlipResample(manager, source, destination, sourceRect, destinationRect,
                                     0, 0);
}

MERR_CODE MdUtilInitPPPara(const MBITMAP* a, const MBITMAP* b, const MRECT* rectA,
                           const MRECT* rectB, MPP_PARAM* param, MPP_IMAGEINFO* infoA,
                           MPP_IMAGEINFO* infoB) {
  // The rectangles are left out of this test on purpose of the call: a null one stands for the
  // whole bitmap.
  if (a == nullptr || b == nullptr || param == nullptr || infoA == nullptr || infoB == nullptr)
    return MERR_INVALID_PARAM;
  // Negative heights are accepted if both bitmaps have them. A pair such as 480 and -480 is
  // refused.
  if (a->lHeight == 0 || b->lHeight == 0 || ((a->lHeight < 0) != (b->lHeight < 0)))
    return MERR_INVALID_PARAM;
  auto describe = [](const MBITMAP* bm, const MRECT* r, MPP_IMAGEINFO* info) {
    info->dwPixelArrayFormat = bm->dwPixelArrayFormat;
    info->lWidth = r != nullptr ? r->right - r->left : bm->lWidth;
    // Without a rectangle a height of -480 is described as 480. A rectangle's own difference is
    // used as it is.
    info->lHeight = r != nullptr ? r->bottom - r->top : std::abs(bm->lHeight);
  };
  describe(a, rectA, infoA);
  describe(b, rectB, infoB);
  // These are the two fields of param set here. The caller has to initialise the rest, as
  // CropRotFlip does with its zeroed structure.
  param->dwResample = MPP_RESAMPLE_BILINEAR;
  param->dwBlockMode = MPP_BLOCK_AUTO;
  return MERR_NONE;
}

int32_t MdUtilIsRectValid(const MRECT* rect, int32_t width, int32_t height) {
  if (rect == nullptr) return 0;
  // Computed in 64 bits because the rectangle is unchecked so far: right 2147483647 minus left -1
  // would overflow 32 bits.
  const int64_t w = static_cast<int64_t>(rect->right) - rect->left;
  const int64_t h = static_cast<int64_t>(rect->bottom) - rect->top;
  // Right and bottom are exclusive, so {0, 0, 640, 480} is valid in a 640x480 bitmap, while an
  // empty or reversed rectangle is not.
  return w >= 1 && h >= 1 && rect->left >= 0 && rect->top >= 0 && rect->right <= width &&
                 rect->bottom <= height
             ? 1
             : 0;
}

MRECT* MdUtilFlipUpDownRect(int32_t height, MRECT* rect) {
  if (rect == nullptr) return nullptr;
  // The old top is kept because the next line overwrites it. With height 100, rows 10 to 30 become
  // 70 to 90; a second call restores them.
  const int32_t top = rect->top;
  rect->top = height - rect->bottom;
  rect->bottom = height - top;
  return rect;
}
