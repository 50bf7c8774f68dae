/* Registration of a burst to its first frame: the working scale, the
   reference set-up (working images, feature track, grid tables, half-size
   images, background model) and the per-frame alignment (scale, track,
   fit and smooth the displacement grid, warp, halve) on four workers. */
#ifndef OPTASNAP_ENGINE_ALIGNMENT_DRIVER_H
#define OPTASNAP_ENGINE_ALIGNMENT_DRIVER_H

#include "platform/qsvl_offscreen.h"
#include "engine/preprocessor.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/platform_types.h"

OPTA_EXTERN_C_BEGIN

/* Reference set-up on frame 0: 0, 2 for a null handle or frame (or a
   frame the scaler refuses), 4 when an allocation or the track fails. */
OPTA_API MERR_CODE ImagePreprocess_initProcessFrame(PREPROCESSOR handle, const QSVL_OFFSCREEN* frame,
                                                    int32_t width, int32_t height, uint32_t multiThreaded);
/* Aligns frames 1..n-1 (n at most 256) on four workers: 0, 2, 4, or
   MERR_THREAD_CREATE. */
OPTA_API MERR_CODE ImagePreprocess_AlignScaleImageArray(PREPROCESSOR handle, QSVL_OFFSCREEN* const* frames,
                                                        int32_t n);
/* Aligns one streamed frame as frame `index` (1..255) on the calling
   thread and adds it to the background model. */
OPTA_API MERR_CODE ImagePreprocess_AlignScaleImage(PREPROCESSOR handle, QSVL_OFFSCREEN* frame, int32_t index);
/* Replaces the values by their least-squares line over their index. */
OPTA_API void ImagePreprocess_FitGridRowLine(float* values, int32_t count);
/* 512 rows of m 32-bit values after 4,096 bytes of row pointers, zeroed;
   null for m < 1 or no memory. */
OPTA_API uint8_t* ImagePreprocess_CreateFrameTable(MMEM_POOL pool, int32_t m);

OPTA_EXTERN_C_END

#endif
