/* The post-process library: converts, scales, crops, rotates and mirrors
   images between YUV, RGB and grey layouts.
   MPPCreate describes one conversion, MPProcess/MPProcessEx convert whole
   pictures or bands of them, MPPAlign matches source and destination
   rectangles, MPPDestroy releases the handle. A handle is used by one
   thread at a time. */
#ifndef OPTASNAP_POSTPROCESS_MPP_PROCESS_H
#define OPTASNAP_POSTPROCESS_MPP_PROCESS_H

#include "platform/merror.h"
#include "platform/qdk_geometry.h"
#include "postprocess/mpaf_formats.h"

/* One image: its MPAF code, its size, and for palette codes its palette
   of 4-byte entries (blue in bits 0-7, green 8-15, red 16-23). */
typedef struct _tag_MPP_IMAGEINFO {
  uint32_t dwPixelArrayFormat;
  int32_t lWidth;
  int32_t lHeight;
  uint32_t* pPalette;
} MPP_IMAGEINFO;

/* Orientation bits of dwOrientation. */
#define MPP_ORIENT_TRANSPOSE 1u
#define MPP_ORIENT_MIRROR    2u
#define MPP_ORIENT_FLIP      4u

#define MPP_RESAMPLE_BILINEAR 2u
#define MPP_BLOCK_AUTO        256u
#define MPP_ASPECT_FIT        1u
#define MPP_ASPECT_FILL       2u

/* The conversion options: eighteen 32-bit words. */
typedef struct _tag_MPP_PARAM {
  uint32_t dwResample;    /* 2 bilinear, anything else nearest */
  uint32_t dwOrientation; /* 1 transpose, 2 mirror, 4 flip */
  uint32_t dwBandRows;    /* 4: transposing conversions in bands of 64 rows */
  uint32_t dwBlockMode;   /* 1, 2, 3 (1x1, 2x2, 4x4), 4, or 256 automatic */
  uint32_t dwAspect;      /* bit 0 fit, bit 1 fill */
  uint32_t dwDither;      /* kept only for 16-bit RGB destinations */
  int32_t lBrightness;    /* -128..128 */
  int32_t lContrast;      /* -128..128 */
  int32_t lSaturation;    /* -128..128 */
  int32_t lSrcOriginX;
  int32_t lSrcOriginY;
  int32_t lDstOriginX;
  int32_t lDstOriginY;
  MRECT rcSrcClip;        /* right/bottom exclusive; all zero: the source window */
  uint32_t dwAlpha;       /* alpha byte of destinations with alpha; above 255 is 255 */
} MPP_PARAM;

typedef void* MPP_HANDLE;

#ifdef __cplusplus
static_assert(sizeof(MPP_PARAM) == 18 * 4, "MPP_PARAM is eighteen 32-bit words");
#endif

OPTA_EXTERN_C_BEGIN

/* Destination first. 0; 2 for a null pointer or a bad size, origin or
   clip; 3 for a refused pixel format; 4 out of memory. The handle is null
   after a failure; the caller's records are never written. */
OPTA_API MERR_CODE MPPCreate(const MPP_IMAGEINFO* pDst, const MPP_IMAGEINFO* pSrc,
                             const MPP_PARAM* pParam, MPP_HANDLE* phHandle);

/* Converts the source window into dstRect (destination-image coordinates,
   right/bottom exclusive; null: the whole destination window). Plane
   pointers address the top-left sample of each plane of the whole image;
   NV21 passes the luma plane, the VU plane + 1 and the VU plane. */
OPTA_API MERR_CODE MPProcess(MPP_HANDLE hHandle, uint8_t* dstPlane[3], const MRECT* dstRect,
                             const int32_t dstPitch[3], uint8_t* srcPlane[3],
                             const int32_t srcPitch[3]);

/* As MPProcess for a destination buffer that starts at image point
   origin (a band of the destination image). */
OPTA_API MERR_CODE MPProcessEx(MPP_HANDLE hHandle, uint8_t* dstPlane[3], const MPOINT* origin,
                               const MRECT* dstRect, const int32_t dstPitch[3],
                               uint8_t* srcPlane[3], const int32_t srcPitch[3]);

/* Exactly one rectangle is given, the other all zero and filled: the
   source rectangle that dstRect reads, or the destination rectangle that
   srcRect covers. */
OPTA_API MERR_CODE MPPAlign(MPP_HANDLE hHandle, MRECT* dstRect, MRECT* srcRect);

OPTA_API void MPPDestroy(MPP_HANDLE hHandle);

OPTA_API MERR_CODE PostProcessGetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build,
                                             char* text, uint32_t size);

OPTA_EXTERN_C_END

#endif
