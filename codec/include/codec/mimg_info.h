/* File-type detection and header facts of image streams: the type from
   the first bytes, size, depth and one more fact from the headers (without
   decoding), the same facts of a JPEG file's EXIF thumbnail, the type of a
   file name's extension, a BMP writer for diagnostic dumps, and the zoom
   and fit size calculators. Nothing here keeps state. */
#ifndef OPTASNAP_CODEC_MIMG_INFO_H
#define OPTASNAP_CODEC_MIMG_INFO_H

#include "platform/merror.h"
#include "platform/mstream.h"

/* File-type flags (MdFileType). */
#define MD_FILETYPE_UNKNOWN  0u
#define MD_FILETYPE_BMP      1u
#define MD_FILETYPE_JPEG     2u
#define MD_FILETYPE_GIF      4u
#define MD_FILETYPE_PNG      8u
#define MD_FILETYPE_WBMP     32u
#define MD_FILETYPE_SWF      128u
#define MD_FILETYPE_SVG      256u
#define MD_FILETYPE_TIFF     1024u
#define MD_FILETYPE_ICO      2048u
#define MD_FILETYPE_MBITMAP  4096u
#define MD_FILETYPE_DECODER  0xFFFFFFFFu /* unknown to the sniffer, accepted by a decoder */

/* Extra value of JPEG files: the kind of the first frame. */
#define MD_JPEG_FRAME_OTHER       1u
#define MD_JPEG_FRAME_BASELINE    4u
#define MD_JPEG_FRAME_PROGRESSIVE 5u

OPTA_EXTERN_C_BEGIN

/* Type, size {width, height}, extra value and bits per pixel of an image
   stream; any out-pointer may be null. The stream position is restored. */
OPTA_API MERR_CODE MdUtilsGetImgInfoEx(MStream* stream, uint32_t* fileType, int32_t* size,
                                       uint32_t* extra, uint32_t* bits);
/* The same facts of the JPEG thumbnail in the file's EXIF APP1 segment
   (the type reported is the file's own); 2 when there is none. */
OPTA_API MERR_CODE MdUtilsGetThumbImgInfoEx(MStream* stream, uint32_t* fileType, int32_t* size,
                                            uint32_t* extra, uint32_t* bits);
OPTA_API MERR_CODE MdUtilsGetImgInfo(MStream* stream, uint32_t* fileType, int32_t* size,
                                     uint32_t* bits);
/* File type named by the extension of a file name; 0 when unknown. */
OPTA_API uint32_t MdUtilsGetFileType(const char* fileName);
/* Writes pixel rows (padded, in file order) as a BMP file: 1 written, 0
   when the file cannot be opened or a write falls short. */
OPTA_API int32_t MdUtilsSaveAsBmp(const char* path, const uint8_t* pixels, uint32_t width,
                                  uint32_t height, uint32_t bitsPerPixel);
/* Scale each value v to (i32)(v x scale + 0.5). */
OPTA_API int32_t* MdUtilsCalcZoomRegion(int32_t rect[4], double scale);
OPTA_API void MdUtilsCalcZoomSize(int32_t* width, int32_t* height, double scale);
/* Fit a size inside (or around) a box, keeping the aspect; scale may be null. */
OPTA_API void MdUtilsCalcFitinSize(int32_t boxWidth, int32_t boxHeight, int32_t* width,
                                   int32_t* height, double* scale);
OPTA_API void MdUtilsCalcFitoutSize(int32_t boxWidth, int32_t boxHeight, int32_t* width,
                                    int32_t* height, double* scale);

OPTA_EXTERN_C_END

#endif
