/* Reading side of the JPEG container for the EXIF library: the segment
   list of a JPEG's metadata segments, the EXIF thumbnail, the extern data
   of the APP2 "FPXR" segments, frame information from a SOF, and the
   buffers these hand out. Every buffer comes from the heap and is
   released with MeFreeExifData (or MeFreeThumbnailData). */
#ifndef OPTASNAP_EXIF_MEXIF_JPEG_SEGMENTS_H
#define OPTASNAP_EXIF_MEXIF_JPEG_SEGMENTS_H

#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/platform_types.h"

/* Result when a thumbnail lies outside the data. */
#define MEXIF_ERR_THUMBNAIL_OUTSIDE 12u

OPTA_EXTERN_C_BEGIN

/* The segment list: the complete APP0, APP1, APP2, APP12, APP13, APP14
   and COM segments before the first SOS or EOI, in file order. A null
   list pointer asks only for the size. 0, 3 (not a JPEG, or a segment
   that cannot be walked), 4, 0x1005, 0x1006. */
OPTA_API MERR_CODE MeGetExifData(MStream* stream, uint8_t** list, uint32_t* size);

/* A heap copy of the IFD1 JPEG thumbnail of the EXIF APP1: 0; 3 when
   there is no EXIF APP1, IFD1 or thumbnail offset; 12 when the thumbnail
   reaches outside the APP1; 4; or the error of MeGetExifData. */
OPTA_API MERR_CODE MeGetThumbnailData(MStream* stream, uint8_t** thumbnail, int32_t* size);

/* The extern data of the APP2 "FPXR" segments, concatenated: 0, 3, 4 or
   the error of MeGetExifData. */
OPTA_API MERR_CODE MeGetExternStreamData(MStream* stream, uint8_t** data, uint32_t* size);

/* Frame size, bits per pixel and whether the coding is not progressive
   (baseline 1, 0 for SOF2 and SOF10), from the first SOF after SOI at
   the current position. The checked form reports every stream failure;
   the other ignores failed seeks. */
OPTA_API MERR_CODE MeFindSofInfoChecked(MStream* stream, uint32_t* width, uint32_t* height, uint32_t* bits,
                                        int64_t* baseline);
OPTA_API MERR_CODE MeFindSofInfo(MStream* stream, uint32_t* width, uint32_t* height, uint32_t* bits,
                                 int64_t* baseline);

/* Big-endian u16 at the current position; 0x1006 on a short read. */
OPTA_API uint32_t MeReadU16BE(MStream* stream);

/* Up to three bytes of 7 bits each, while the top bit is set; returns
   the number of bytes read. */
OPTA_API int32_t MeReadMultiByteInt(MStream* stream, uint16_t* value);

OPTA_API void MeFreeThumbnailData(uint8_t* buffer);
OPTA_API void MeFreeExifData(uint8_t* buffer);

/* Tries *size bytes, halving the request until an allocation succeeds or
   it reaches 0; writes the size obtained back. */
OPTA_API uint8_t* MeAllocHalving(uint32_t* size);
OPTA_API void MeFreeWork(uint8_t* buffer);

OPTA_EXTERN_C_END

#endif
