/* Band-wise JPEG services of the image utilities: the stepwise loader,
   which decodes a JPEG into an MBITMAP 16 output rows per call (optionally
   through a dithering conversion to 16-bit RGB, with chroma offset
   tables), and the re-encoding of a JPEG at a given size with the highest
   quality whose file fits a byte budget. */
#ifndef OPTASNAP_IMAGEUTILS_MDUTILS_STEPWISE_H
#define OPTASNAP_IMAGEUTILS_MDUTILS_STEPWISE_H

#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

typedef struct _tag_MDBITMAP_LOAD_CONTEXT* MDBITMAP_LOAD_CONTEXT;

OPTA_EXTERN_C_BEGIN

/* Starts a load of the JPEG (fileType 2) into the target, which has its
   size and planes. maxScale 1, 2, 4 or 8 bounds the decoder's reduction of
   the intermediate bitmap; mode 0, 1 or 2 is the resample mode. *steps
   receives the number of MdBitmapLoadDoStep calls. The output is BT.601
   limited range. On failure *context is null. 0, 2, 3, 4 or a decoder
   failure. */
OPTA_API MERR_CODE MdBitmapLoadStart(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                     MBITMAP* target, uint32_t maxScale, uint32_t mode,
                                     MDBITMAP_LOAD_CONTEXT* context, uint32_t* steps);
/* No intermediate bitmap; with dither non-zero a 16-bit RGB target is
   filled through a dithering conversion. */
OPTA_API MERR_CODE MdBitmapLoadStartEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                       MBITMAP* target, uint32_t maxScale, uint32_t mode,
                                       MDBITMAP_LOAD_CONTEXT* context, uint32_t* steps,
                                       int64_t dither);
/* As MdBitmapLoadStartEx; on the dithering path each table (256 i32
   offsets indexed by luma, or null) is added to the U or V samples. */
OPTA_API MERR_CODE MdBitmapLoadStartExWithUVOffsetTable(QMCM_HANDLE manager, MStream* stream,
                                                        uint32_t fileType, MBITMAP* target,
                                                        uint32_t maxScale, uint32_t mode,
                                                        MDBITMAP_LOAD_CONTEXT* context,
                                                        uint32_t* steps, int64_t dither,
                                                        const int32_t* uTable,
                                                        const int32_t* vTable);
/* Decodes the next 16 rows. A failure ends the load: the context is freed
   and must not be used again. A step after the last one returns 2 and
   keeps the context. */
OPTA_API MERR_CODE MdBitmapLoadDoStep(MDBITMAP_LOAD_CONTEXT context);
/* Finishes (an intermediate bitmap reaches the target once every row was
   decoded) and frees the context. Null: 0. */
OPTA_API MERR_CODE MdBitmapLoadEnd(MDBITMAP_LOAD_CONTEXT context);

/* MdBitmapLoad, except that with dither set a JPEG into a 16-bit RGB
   bitmap (with its size and planes) goes through the stepwise loader with
   dithering. */
OPTA_API MERR_CODE MdBitmapLoadEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                  MBITMAP* bitmap, int64_t dither);
OPTA_API MERR_CODE MdBitmapLoadEx2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                                   MBITMAP* bitmap, int64_t dither);

/* Re-encodes the source JPEG at width x height with the highest quality
   (90 down to 40) whose file fits budget bytes; a budget of 0 (or above
   2^31 - 1) encodes once at quality 90. 2 when nothing of quality 40 or
   more fits (nothing written). 0, 2, 4, 3, 0x1001, 0x1008, 0x1005, 0x1006,
   0x1007. */
OPTA_API MERR_CODE MdFileResizeStream(QMCM_HANDLE manager, MStream* source, int32_t width,
                                      int32_t height, uint32_t budget, MStream* destination);
/* Path form: 0x1008 when the source does not open, 0x1007 when the
   destination cannot be written. */
OPTA_API MERR_CODE MdFileResize(QMCM_HANDLE manager, const char* sourcePath, int32_t width,
                                int32_t height, uint32_t budget, const char* destinationPath);

OPTA_EXTERN_C_END

#endif
