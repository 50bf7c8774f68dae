// Whole-image conversions between named MPAF formats through the
// post-process library.
#include "bitmap_convert.h"

#include "app_log.h"
#include "offscreen_bitmap.h"
#include "platform/mthread.h"
#include "postprocess/mpaf_formats.h"
#include "postprocess/mpp_process.h"

#include <cstring>

namespace opta_app {

namespace {

constexpr uint32_t kNearestResample = 1;
constexpr uint32_t kDefaultBandRows = 5;
constexpr uint32_t kOpaqueAlpha = 255;

// Only the format and size go in here; the planes and pitches are handed over later, in the
// MPProcess call.
MPP_IMAGEINFO ImageInfoOf(const MBITMAP& b) { return MPP_IMAGEINFO{b.dwPixelArrayFormat, b.lWidth, b.lHeight, nullptr}; }

}  // namespace

CPostProcess::CPostProcess()
    : m_dwResample(MPP_RESAMPLE_BILINEAR),
      m_dwAspect(MPP_ASPECT_FILL),
      m_dwBandRows(kDefaultBandRows),
      m_dwBlockMode(MPP_BLOCK_AUTO),
      m_dwDither(0),
      m_dwAlpha(kOpaqueAlpha),
      m_dwOrientation(0) {}

// The tables g_dwSpaceID and g_dwSpaceIDStr are read with the same index, so an entry added to one
// needs its name at the same position in the other. The search ends at the first match, so of two
// equal codes the lower index is logged.
MERR_CODE CPostProcess::checkFormat(uint32_t format) {
  for (int i = 0; i < MPAF_NAME_COUNT; ++i) {
    if (g_dwSpaceID[i] != format) continue;
    OPTA_LOGE("CPostProcess checkFormat dwPixelFormat i= %d", i);
    OPTA_LOGE("CPostProcess checkFormat dwPixelFormat = %s", g_dwSpaceIDStr[i]);
    return MERR_NONE;
  }
  return MERR_UNSUPPORTED;
}

// The other overloads end up here. Both formats are checked before anything is created, so an
// unnamed format returns MERR_UNSUPPORTED with no handle to release.
MERR_CODE CPostProcess::DoPostProcess(MBITMAP* src, MBITMAP* dst) {
  if (src == nullptr || dst == nullptr) return MERR_INVALID_PARAM;
  OPTA_LOGE("CPostProcess DoPostProcess pSrcBitmap->dwPixelArrayFormat: %d", static_cast<int>(src->dwPixelArrayFormat));
  OPTA_LOGE("CPostProcess DoPostProcess pSrcBitmap->lWidth: %d", src->lWidth);
  OPTA_LOGE("CPostProcess DoPostProcess pSrcBitmap->lHeight: %d", src->lHeight);
  MERR_CODE result = checkFormat(src->dwPixelArrayFormat);
  if (result != MERR_NONE) return result;
  OPTA_LOGE("CPostProcess DoPostProcess pDstBitmap->dwPixelArrayFormat: %d", static_cast<int>(dst->dwPixelArrayFormat));
  OPTA_LOGE("CPostProcess DoPostProcess pDstBitmap->lWidth: %d", dst->lWidth);
  OPTA_LOGE("CPostProcess DoPostProcess pDstBitmap->lHeight: %d", dst->lHeight);
  result = checkFormat(dst->dwPixelArrayFormat);
  if (result != MERR_NONE) return result;

  const MPP_IMAGEINFO dstInfo = ImageInfoOf(*dst);
  const MPP_IMAGEINFO srcInfo = ImageInfoOf(*src);
  MPP_PARAM param;
  // Clearing the whole record first gives zero to whatever field the assignments below do not set.
  std::memset(&param, 0, sizeof param);
  // A MPAF_GRAY8 source is resampled with kNearestResample whatever m_dwResample holds; the member
  // itself is left as it is, so the next conversion from another format uses it again.
  param.dwResample = src->dwPixelArrayFormat == MPAF_GRAY8 ? kNearestResample : m_dwResample;
  param.dwAspect = m_dwAspect;
  param.dwBandRows = m_dwBandRows;
  param.dwBlockMode = m_dwBlockMode;
  param.dwDither = m_dwDither;
  param.dwAlpha = m_dwAlpha;
  param.dwOrientation = m_dwOrientation;
  MPP_HANDLE handle = nullptr;
  // The destination description comes before the source, as the planes do in MPProcess; swapping
  // them would convert the wrong way round.
  result = MPPCreate(&dstInfo, &srcInfo, &param, &handle);
  if (result != MERR_NONE) return result;

  const uint32_t start = MGetCurTimeStamp();
  result = MPProcess(handle, dst->pPlane, nullptr, dst->lPitch, src->pPlane, src->lPitch);
  OPTA_LOGE("CPostProcess MPProcess cost time: %d", static_cast<int>(MGetCurTimeStamp() - start));
  // The handle lives for one conversion and is destroyed whether or not MPProcess succeeded; the
  // code returned is still that of MPProcess.
  MPPDestroy(handle);
  return result;
}

MERR_CODE CPostProcess::DoPostProcess(QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst) {
  MBITMAP srcBitmap{}, dstBitmap{};
  MERR_CODE result = BuildMBITMAP(src, &srcBitmap);
  // The destination is described only once the source has been, so the first failure is the one
  // reported.
  if (result == MERR_NONE) result = BuildMBITMAP(dst, &dstBitmap);
  return result != MERR_NONE ? result : DoPostProcess(&srcBitmap, &dstBitmap);
}

MERR_CODE CPostProcess::DoPostProcess(MBITMAP* src, QSVL_OFFSCREEN* dst) {
  MBITMAP dstBitmap{};
  const MERR_CODE result = BuildMBITMAP(dst, &dstBitmap);
  return result != MERR_NONE ? result : DoPostProcess(src, &dstBitmap);
}

MERR_CODE CPostProcess::DoPostProcess(QSVL_OFFSCREEN* src, MBITMAP* dst) {
  MBITMAP srcBitmap{};
  const MERR_CODE result = BuildMBITMAP(src, &srcBitmap);
  return result != MERR_NONE ? result : DoPostProcess(&srcBitmap, dst);
}

MERR_CODE CPostProcess::BuildQSVLOFFSCREEN(const MBITMAP* bitmap, QSVL_OFFSCREEN* offscreen) {
  // The namespace qualifier is needed: without it the name would find this member first, and the
  // function would call itself without end.
  return opta_app::BuildQSVLOFFSCREEN(bitmap, offscreen);
}

MERR_CODE CPostProcess::BuildMBITMAP(const QSVL_OFFSCREEN* offscreen, MBITMAP* bitmap) {
  return opta_app::BuildMBITMAP(offscreen, bitmap);
}

}  // namespace opta_app
