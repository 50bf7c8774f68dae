/* Bitmap transforms of the image utilities: a rectangle of one bitmap
   mapped onto a rectangle of another with conversion, scaling, quarter
   turns and mirroring (through the post-process library), the thin
   operations built on it, rectangle and stream helpers, the two-colour
   mask builder and the stamp. Each call creates and destroys its own
   conversion. Rectangles are right/bottom exclusive. */
#ifndef OPTASNAP_IMAGEUTILS_MDUTILS_TRANSFORM_H
#define OPTASNAP_IMAGEUTILS_MDUTILS_TRANSFORM_H

#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/qdk_geometry.h"
#include "platform/qmcm.h"
#include "postprocess/mpp_process.h"

OPTA_EXTERN_C_BEGIN

/* angle 0, 90, 180 or 270; flip bit 0 mirrors, bit 1 flips. 0, 2, 4, 3. */
OPTA_API MERR_CODE MdBitmapCropRotFlipResample(QMCM_HANDLE manager, MBITMAP* source,
                                               MBITMAP* destination, const MRECT* sourceRect,
                                               const MRECT* destinationRect, uint32_t angle,
                                               uint32_t flip);
/* As the core, with the dither word set to dither when it is non-zero. */
OPTA_API MERR_CODE MdBitmapCropRotFlipResampleEx_Dither(QMCM_HANDLE manager, MBITMAP* source,
                                                        MBITMAP* destination,
                                                        const MRECT* sourceRect,
                                                        const MRECT* destinationRect,
                                                        uint32_t angle, uint32_t flip,
                                                        int64_t dither);
/* As the core; 16-bit RGB destinations with dithering go through a YUV
   intermediate where needed. */
OPTA_API MERR_CODE MdBitmapCropRotFlipResampleEx(QMCM_HANDLE manager, MBITMAP* source,
                                                 MBITMAP* destination, const MRECT* sourceRect,
                                                 const MRECT* destinationRect, uint32_t angle,
                                                 uint32_t flip, int64_t dither);

OPTA_API MERR_CODE MdBitmapResample(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination);
OPTA_API MERR_CODE MdBitmapResampleEx(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                                      int64_t dither);
/* As the resamples, but 3 when the sizes differ. */
OPTA_API MERR_CODE MdBitmapColorConvert(QMCM_HANDLE manager, MBITMAP* source,
                                        MBITMAP* destination);
OPTA_API MERR_CODE MdBitmapColorConvertEx(QMCM_HANDLE manager, MBITMAP* source,
                                          MBITMAP* destination, int64_t dither);
/* The rectangle of the source onto the top-left corner of the destination. */
OPTA_API MERR_CODE MdBitmapCrop(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                                const MRECT* rect);
OPTA_API MERR_CODE MdBitmapRotate(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                                  uint32_t angle);
OPTA_API MERR_CODE MdBitmapFlip(QMCM_HANDLE manager, MBITMAP* source, MBITMAP* destination,
                                uint32_t flip);
OPTA_API MERR_CODE MdBitmapCropResample(QMCM_HANDLE manager, MBITMAP* source,
                                        MBITMAP* destination, const MRECT* sourceRect,
                                        const MRECT* destinationRect);

/* Describes bitmaps A and B (rectangle sizes when given) and sets bilinear
   resampling and automatic block mode. 0, or 2 for zero heights or heights
   of different signs. */
OPTA_API MERR_CODE MdUtilInitPPPara(const MBITMAP* a, const MBITMAP* b, const MRECT* rectA,
                                    const MRECT* rectB, MPP_PARAM* param, MPP_IMAGEINFO* infoA,
                                    MPP_IMAGEINFO* infoB);
/* 1 when the rectangle is non-empty and inside width x height, else 0. */
OPTA_API int32_t MdUtilIsRectValid(const MRECT* rect, int32_t width, int32_t height);
/* Mirrors the rectangle top to bottom within height, in place; returns
   it (null stays null). */
OPTA_API MRECT* MdUtilFlipUpDownRect(int32_t height, MRECT* rect);
/* Copies the whole source stream to the destination's current position
   (null destination: reads only). 0; 4 when the buffer cannot be
   allocated; 0x1006 or 0x1007 when a read or write stops short. */
OPTA_API MERR_CODE MdUtilCopyStream(MStream* source, MStream* destination);

/* Joins a JPEG stream and its tail into destination: not provided, 3. */
OPTA_API MERR_CODE MdUtilsJpgAttachStream(MStream* destination, MStream* main, MStream* tail);

/* 8-bit matte from an image rendered over colour A (mask 0) and over
   colour B (mask 255). Source 0x16000777, mask 0x64000000 of the same
   size. 0, 2 or 3. */
OPTA_API MERR_CODE MdGetMaskBuffer(const MBITMAP* source, uint32_t colourA, uint32_t colourB,
                                   MBITMAP* mask);

/* Draws the 60 x 18 stamp at (x, y), moved inside the bitmap. 0 or 2. */
OPTA_API MERR_CODE MdUtilsAddLogo(MBITMAP* bitmap, int32_t x, int32_t y);
/* The stamp's box: 62 x 20. */
OPTA_API MERR_CODE MdUtilsGetLogoSize(uint32_t* width, uint32_t* height);
OPTA_API MERR_CODE MdUtilAddLogoEx(MBITMAP* bitmap);

OPTA_EXTERN_C_END

#endif
