/* Image file information and loading of the image utilities: what an
   image stream is (type, size, depth, one more fact) and its decoding
   into an MBITMAP of the caller's pixel format and size through the codec
   framework. A caller's stream is never closed and its position is
   restored; path variants open the file for reading and close it. */
#ifndef OPTASNAP_IMAGEUTILS_MDUTILS_LOAD_H
#define OPTASNAP_IMAGEUTILS_MDUTILS_LOAD_H

#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

typedef struct _tag_MD_IMGFILE_INFO {
  uint32_t dwFileType;  /* 1 BMP, 2 JPEG, 4 GIF, 8 PNG, 32 WBMP, 128 SWF, 256 SVG, 1024 TIFF, 2048 ICO */
  uint32_t dwExtra;     /* JPEG 4 baseline, 5 progressive, 1 other; GIF 2 one frame, 3 several, 1 unknown */
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint32_t dwBitCount;
} MD_IMGFILE_INFO;

OPTA_EXTERN_C_BEGIN

/* 0, 2, 4, 3, 0x1005 or 0x1006; the record is all zero after a failure
   to read the header. */
OPTA_API MERR_CODE MdGetImgFileInfo(QMCM_HANDLE manager, MStream* stream, MD_IMGFILE_INFO* info);
/* 0, 2 (also for an unknown type), 4, 0x1005 or 0x1006. */
OPTA_API MERR_CODE MdGetImgFileFormat(QMCM_HANDLE manager, MStream* stream, uint32_t* fileType);
/* The codec framework's file facts, unchanged. size is {width, height}. */
OPTA_API MERR_CODE MdUtilsImgGetFileInfo(QMCM_HANDLE manager, MStream* stream, uint32_t* fileType,
                                         int32_t* size, uint32_t* extra, uint32_t* bits);
/* *transparent non-zero for images with an alpha channel or a transparent
   colour. */
OPTA_API MERR_CODE MdUtilsImgIsTransparent(QMCM_HANDLE manager, MStream* stream,
                                           uint64_t* transparent);
/* True for the types the loaders decode: 1, 2, 4, 8, 32, 1024, 2048. */
OPTA_API int32_t MdUtils_bSupportedFileFormat(uint32_t fileType);

/* Decodes the image into the bitmap (fileType 0: detected). A bitmap
   without a positive size takes the image's; one without planes gets them
   allocated (and released again, with the record cleared, on failure).
   0, 2, 4, 3, 0x1005, 0x1006 or 0x1008. */
OPTA_API MERR_CODE MdBitmapLoad(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                MBITMAP* bitmap);
OPTA_API MERR_CODE MdBitmapLoadWithAlphaTrans(QMCM_HANDLE manager, MStream* stream,
                                              uint32_t fileType, MBITMAP* bitmap, uint32_t alpha);
OPTA_API MERR_CODE MdBitmapLoad2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                                 MBITMAP* bitmap);
/* alpha 0 or 255 only. */
OPTA_API MERR_CODE MdBitmapLoad2WithAlphaTrans(QMCM_HANDLE manager, const char* path,
                                               uint32_t fileType, MBITMAP* bitmap, uint32_t alpha);

/* As MdBitmapLoad, but an image with transparency (GIF and PNG with a
   transparent colour, ICO) is laid over the bitmap's pixels by its alpha;
   targets 0x16000777, 0x16001777, 0x15000454, 0x15001454 (others: 2),
   and the 32-bit alpha codes, which receive the image itself. */
OPTA_API MERR_CODE MdBitmapLoadWithTransColor(QMCM_HANDLE manager, MStream* stream,
                                              uint32_t fileType, MBITMAP* bitmap);
OPTA_API MERR_CODE MdBitmapLoadWithTransColor2(QMCM_HANDLE manager, const char* path,
                                               uint32_t fileType, MBITMAP* bitmap);

OPTA_EXTERN_C_END

#endif
