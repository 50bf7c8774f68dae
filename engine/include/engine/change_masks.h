/* Change masks of aligned frames against the background, city-block
   erosion and dilation of binary masks, and the region-mark toolkit (a
   scanline flood-fill labeller with 256 region entries). Masks are grey
   images holding 0 and 255. Rectangles have exclusive right and bottom; a
   null rectangle is the whole image. */
#ifndef OPTASNAP_ENGINE_CHANGE_MASKS_H
#define OPTASNAP_ENGINE_CHANGE_MASKS_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"

typedef struct _tag_TRegionMarkItem {
  int32_t minX, maxX, minY, maxY; /* inclusive */
  int32_t label;
  int32_t area;
  int32_t centreX, centreY;
} TRegionMarkItem;

typedef struct _tag_TSeedStack {
  uint16_t* x;
  uint16_t* y;
  int32_t count;
  int32_t capacity;
} TSeedStack;

typedef struct _tag_TRegionMark {
  uint8_t* image;
  TSeedStack* seeds;
  int32_t pitch, width, height;
  TRegionMarkItem* entries;
  int32_t capacity; /* 256 */
  int32_t count;
  MMEM_POOL pool; /* where the seed stack grows */
} TRegionMark;

OPTA_EXTERN_C_BEGIN

/* 255 where the frame differs from the background beyond the tolerances
   (no match within one pixel), after erosion by 1 and removal of regions
   smaller than 10 pixels or narrower than 3; mask2, when given, gets the
   eroded-then-dilated mask. Returns 0, or MERR_NO_MEMORY (with an empty
   mask) when the labelling has no memory. */
OPTA_API MERR_CODE ImagePreprocess_GetMask_I444(MMEM_POOL pool, const QSVL_OFFSCREEN* background,
                                                const QSVL_OFFSCREEN* frame, QSVL_OFFSCREEN* mask,
                                                QSVL_OFFSCREEN* mask2, void* unused1, void* unused2);
OPTA_API QSVL_OFFSCREEN* ImagePreprocess_CalcChangeMask_I444(const QSVL_OFFSCREEN* reference,
                                                             const QSVL_OFFSCREEN* frame, QSVL_OFFSCREEN* mask,
                                                             int32_t radius);
/* Return the pixels removed (added); 0 and no change for d outside 1..253. */
OPTA_API uint32_t ImagePreprocess_ErodeEx(uint8_t* plane, int32_t pitch, int32_t width, int32_t height, int32_t d,
                                          const MRECT* rect);
OPTA_API uint32_t ImagePreprocess_DilateEx(uint8_t* plane, int32_t pitch, int32_t width, int32_t height, int32_t d,
                                           const MRECT* rect);
OPTA_API int32_t ImagePreprocess_IsImageSame_I444(MMEM_POOL pool, const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b);

OPTA_API TRegionMark* ImagePreprocess_CreateRegionMark(MMEM_POOL pool, int32_t width, int32_t height);
OPTA_API void ImagePreprocess__FreeRegionMark(MMEM_POOL pool, TRegionMark* mark);
OPTA_API void ImagePreprocess_ResetMaskValue(uint8_t* plane, int32_t pitch, int32_t width, int32_t height,
                                             uint8_t from, uint8_t to, const MRECT* rect);
OPTA_API int32_t ImagePreprocess_MarkRegionAll(TRegionMark* mark, uint8_t* plane, int32_t pitch, int32_t width,
                                               int32_t height, uint8_t value, const MRECT* rect,
                                               int32_t connectivity, int32_t minArea);
OPTA_API int32_t ImagePreprocess_ResortRegionByArea(TRegionMark* mark, int32_t n);
OPTA_API int32_t ImagePreprocess_CalcRegionCenter(TRegionMark* mark, int32_t index);
OPTA_API int32_t ImagePreprocess_CalcRegionCenterAll(TRegionMark* mark);

OPTA_EXTERN_C_END

#endif
