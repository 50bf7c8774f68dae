/* Reading side of the JPEG container for the EXIF library: the segment
   list of a JPEG's metadata segments, the EXIF thumbnail, the extern data
   of the APP2 "FPXR" segments, frame information from a SOF, and the
   buffers these hand out. Every buffer comes from the heap and is
   released with MeFreeExifData (or MeFreeThumbnailData). */
#ifndef OPTASNAP_EXIF_MEXIF_JPEG_SEGMENTS_H
#define OPTASNAP_EXIF_MEXIF_JPEG_SEGMENTS_H

#include "platform/merror.h"
#include "platform/platform_types.h"

/* Result when a thumbnail lies outside the data. */
#define MEXIF_ERR_THUMBNAIL_OUTSIDE 12u

OPTA_EXTERN_C_BEGIN

OPTA_API void MeFreeThumbnailData(uint8_t* buffer);
OPTA_API void MeFreeExifData(uint8_t* buffer);

/* Tries *size bytes, halving the request until an allocation succeeds or
   it reaches 0; writes the size obtained back. */
OPTA_API uint8_t* MeAllocHalving(uint32_t* size);
OPTA_API void MeFreeWork(uint8_t* buffer);

OPTA_EXTERN_C_END

#endif
