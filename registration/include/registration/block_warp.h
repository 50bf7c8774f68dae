/* Resampling of a frame onto the reference geometry through its
   displacement grid: each grid cell is warped with the displacement
   blended bilinearly from its four corner nodes, each pixel a bilinear
   sample at 1/16 pixel. Also the rectangle that the warp covers, the
   filler of the uncovered edge, and a direct perspective warp of NV21. */
#ifndef OPTASNAP_REGISTRATION_BLOCK_WARP_H
#define OPTASNAP_REGISTRATION_BLOCK_WARP_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/platform_types.h"
#include "platform/qdk_geometry.h"

OPTA_EXTERN_C_BEGIN

/* Warps source into destination (same size and format: 0x604, 0x601,
   0x801, 0x802, 0x503, 0x504). Only the drawn pixels of destination are
   written. area {left, top, right, bottom} limits the cells drawn (null:
   all); valid (right and bottom exclusive) receives the rectangle holding
   warped content. 2 for a null image or grid, differing sizes, an image
   below 2 x 2, L outside 1..8, or a grid value that is not finite or
   lies beyond 2^(25 - 2L) pixels; 3 for differing or unsupported
   formats. */
OPTA_API MERR_CODE ImagePreprocess_AlignImageWithBlock(const QSVL_OFFSCREEN* source, QSVL_OFFSCREEN* destination,
                                                       const float* dx, const float* dy, int32_t L,
                                                       const int32_t* area, int32_t* valid);
/* The rectangle the warp of a whole W x H image would report; stored
   through valid when given. {0, 0, 0, 0} for unusable arguments. */
OPTA_API MRECT ImagePreprocess_GetAlignImageCropRect(int32_t W, int32_t H, const float* dx, const float* dy,
                                                     int32_t L, int32_t* valid);
/* Copies every source pixel outside rect (right and bottom exclusive) to
   destination: 0, 2 for bad images or rectangle, 3 for other formats. */
OPTA_API MERR_CODE ImagePreprocess_FillAlignedImageEdge(const QSVL_OFFSCREEN* source, QSVL_OFFSCREEN* destination,
                                                        const int32_t rect[4]);
/* Samples source at the model's image of each destination pixel
   (bilinear luma, nearest chroma pair); 1 always, rect := the whole
   image. */
OPTA_API int32_t ImagePreprocess_AlignWithRefImage_Perspective_NV21(const QSVL_OFFSCREEN* source,
                                                                    QSVL_OFFSCREEN* destination, const double M[4],
                                                                    const double T[2], const double P[2],
                                                                    int32_t* rect);

OPTA_EXTERN_C_END

#endif
