/* The scorer's image functions: the sharpness measure of a region, the
   size of a reduced working image, single-block working images and the
   bilinear resizers. */
#ifndef OPTASNAP_SCORER_QOPC_IMAGE_H
#define OPTASNAP_SCORER_QOPC_IMAGE_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"
#include "platform/platform_types.h"

OPTA_EXTERN_C_BEGIN

/* Mean absolute difference between neighbouring 4 x 4 cells of the
   region's luma, read at quarter resolution. rect (right and bottom
   exclusive) selects the region; null selects the centred box. Plane 0
   only is read. 0; 2 for a bad format, size, parity or rectangle; 4 when
   the row buffers cannot be allocated. */
OPTA_API MERR_CODE imgEvaluateSharpness(MMEM_POOL pool, const QSVL_OFFSCREEN* image,
                                        float* out, const MRECT* rect);

/* Size under a cap on the longer side, each side rounded up to even.
   Returns the width. */
OPTA_API int64_t CalSmallImgSize(int64_t width, int64_t height, int64_t* outW,
                                 int64_t* outH, float* scale, int64_t cap);

/* A working image of format 0x601, 0x603 or 0x802 whose planes lie in one
   block owned by plane 0; pitch = width rounded up to a multiple of 4. */
OPTA_API MERR_CODE imgAlloc(MMEM_POOL pool, QSVL_OFFSCREEN* image, int64_t width,
                            int64_t height, uint32_t format);
/* Releases plane 0's block and zero-fills the descriptor. */
OPTA_API void imgFree(MMEM_POOL pool, QSVL_OFFSCREEN* image);
/* Resizes plane 0 of src into dst (same format); chroma is not written. */
OPTA_API MERR_CODE imgResize(MMEM_POOL pool, const QSVL_OFFSCREEN* src,
                             QSVL_OFFSCREEN* dst);

/* Bilinear resize tables (one block) for a given source and destination
   size; an existing block in *tables is released first. */
OPTA_API MERR_CODE ImageResize_AllocMem_BL(MMEM_POOL pool, int64_t srcW, int64_t srcH,
                                           int64_t channels, int64_t dstW, int64_t dstH,
                                           void** tables);
/* Bilinear resize of interleaved 8-bit channels with tables made for the
   same sizes; equal sizes copy. */
OPTA_API MERR_CODE ImageResize_BL(const uint8_t* src, int64_t srcW, int64_t srcH,
                                  int64_t srcPitch, int64_t channels, uint8_t* dst,
                                  int64_t dstW, int64_t dstH, int64_t dstPitch,
                                  void* tables);
/* Centre-aligned bilinear resize of a 0x601, 0x802, 0x501 or 0x201 image to
   24-bit B, G, R bytes. */
OPTA_API MERR_CODE ImageResize_BL_ToBGR24(MMEM_POOL pool, const QSVL_OFFSCREEN* src,
                                          uint8_t* dst, int64_t dstW, int64_t dstH,
                                          int64_t dstPitch);

OPTA_EXTERN_C_END

#endif
