/* The scorer's filters over 8-bit images: box and Gaussian blur, a
   plane-wise image copy, the bounding box of a mask, and grey-level
   erosion, dilation, opening and closing with a square window. */
#ifndef OPTASNAP_SCORER_QOPC_FILTERS_H
#define OPTASNAP_SCORER_QOPC_FILTERS_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"
#include "platform/platform_types.h"

OPTA_EXTERN_C_BEGIN

/* Mean over the window x - left .. x + right, y - top .. y + bottom, cut to
   the image, truncated. Format 0x201 filters three interleaved channels,
   any other format one. src and dst (same pitch) may be the same buffer.
   0; 2 for a null buffer, a size or pitch that cannot hold the image, a
   negative extent or an axis with no extent; 4 when the work memory
   cannot be taken from the pool. */
OPTA_API MERR_CODE GB_BoxBlurA(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                               int64_t pitch, int64_t format, uint8_t* dst, int64_t left,
                               int64_t top, int64_t right, int64_t bottom);

/* Three box passes of radius size / 2 (two when pitch differs from width).
   size < 2 copies height x pitch bytes; a radius with 2r >= width leaves dst
   untouched. 0; 2; or the box blur's error. */
OPTA_API MERR_CODE GB_GaussianBlurA(MMEM_POOL pool, const uint8_t* src, int64_t width,
                                    int64_t height, int64_t pitch, int64_t format, uint8_t* dst,
                                    int64_t size);

/* Copies every plane of src into dst, each with its own pitches. 0; 2 for
   null descriptors or planes, differing sizes or formats, or pitches too
   small; 3 for a format other than 0x501, 0x503, 0x601, 0x603, 0x801,
   0x802, 0x803. */
OPTA_API MERR_CODE CopyImageData(QSVL_OFFSCREEN* dst, const QSVL_OFFSCREEN* src);

/* Bounding box (right and bottom exclusive) of the non-zero bytes of plane
   0; all zero when there is none or the image is empty. 0; 2 for a null
   argument, a null plane or a pitch below the width. */
OPTA_API MERR_CODE FindMaskBBox(const QSVL_OFFSCREEN* mask, MRECT* out);

/* Per-channel minimum (erosion) or maximum (dilation) over the
   (2 radius + 1) square centred on each sample, edges replicated; 1 to 4
   interleaved channels. src and dst (same pitch) may be the same buffer; a
   height below 1 writes nothing. 0; 2 for a null buffer, a radius below 1
   or not below 2^31 - 1, a width below 1, a channel count outside 1..4 or
   a pitch below width x channels; 4 when the work memory cannot be
   taken. */
OPTA_API MERR_CODE sbrErode(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                            int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius);
OPTA_API MERR_CODE sbrDilate(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                             int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius);
/* Erosion src -> dst, then dilation dst -> dst. */
OPTA_API MERR_CODE sbrOpen(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                           int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius);
/* Dilation src -> dst, then erosion dst -> dst. */
OPTA_API MERR_CODE sbrClose(MMEM_POOL pool, const uint8_t* src, int64_t width, int64_t height,
                            int64_t pitch, int64_t channels, uint8_t* dst, int64_t radius);

OPTA_EXTERN_C_END

#endif
