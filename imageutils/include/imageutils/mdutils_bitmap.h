/* Bitmap services of the image utilities: allocation and release of
   MBITMAP planes, the rectangle colour fill (solid, by opacity, through an
   8-bit mask), one-colour RGB to YUV conversion, the narrowing of result
   codes to the list each function may return, and the module's version.
   Nothing here keeps state between calls. */
#ifndef OPTASNAP_IMAGEUTILS_MDUTILS_BITMAP_H
#define OPTASNAP_IMAGEUTILS_MDUTILS_BITMAP_H

#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/qdk_geometry.h"
#include "platform/qmcm.h"

OPTA_EXTERN_C_BEGIN

/* Lays out and allocates the planes of the record's format and size as
   one zeroed heap block owned by pPlane[0]. 0; 3 for a size below 1, an
   unknown code or a layout that does not fit; 4 out of memory (the old
   block stays). An old block is freed after the new one is obtained. */
OPTA_API MERR_CODE MdBitmapAlloc(MBITMAP* bitmap);

/* Frees the pPlane[0] block and clears the record. 2 for null, else 0. */
OPTA_API MERR_CODE MdBitmapFree(MBITMAP* bitmap);

/* Paints colour (red bits 0-7, green 8-15, blue 16-23) into the area
   (right/bottom exclusive) of a 16-, 24- or 32-bit RGB or a planar 4:2:0
   bitmap. opacity is a percentage (values above 100 count as 100); the
   optional mask (8-bit grey, bitmap coordinates) lets the colour through
   where it is 0 and blocks it where it is 255. 0, 2, 4 or 3. */
OPTA_API MERR_CODE MdBitmapFillColor(QMCM_HANDLE manager, MBITMAP* bitmap, uint32_t colour,
                                     const MRECT* area, const MBITMAP* mask, uint32_t opacity);

/* One colour's BT.601 limited-range (MdUtilRGB2YUV) or full-range
   (MdUtilRGB2YUV_YCbCr) Y, U, V as the post-process library converts it.
   Outputs are written only on success. */
OPTA_API MERR_CODE MdUtilRGB2YUV(QMCM_HANDLE manager, uint32_t red, uint32_t green, uint32_t blue,
                                 uint32_t* y, uint32_t* u, uint32_t* v);
OPTA_API MERR_CODE MdUtilRGB2YUV_YCbCr(QMCM_HANDLE manager, uint32_t red, uint32_t green,
                                       uint32_t blue, uint32_t* y, uint32_t* u, uint32_t* v);

/* 0 for 0; code when it is one of list's count entries; else list[0]. */
OPTA_API MERR_CODE MdUtilConvertErrorCode(MERR_CODE code, const int64_t* list, uint32_t count);

/* The old colour ID of a pixel-format code, or the code itself when it
   has none (NV21 stays 0x70000002). */
OPTA_API uint32_t MdUtilPixelFormatNew2Old(uint32_t code);

/* Writes 4, 0, 1 through the non-null pointers and, with a text buffer,
   returns what the version formatting returns. */
OPTA_API MERR_CODE MdUTILS_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build,
                                          char* text, uint32_t size);

/* Marks the module's release; does nothing. */
OPTA_API void Label_mdutils_4_0_48_05122011(void);

OPTA_EXTERN_C_END

#endif
