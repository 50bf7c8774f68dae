/* Labelling of connected regions in 8-bit masks: a 16-bit label map with
   one record per region, and the region operations of the motion analysis
   (size and shape filters, centroids, copies, overlaps, hole filling,
   boundary tracing, conversion back to a mask).

   Region boxes are inclusive: right and bottom are the last column and row
   of the region, and every scan below covers them. */
#ifndef OPTASNAP_ENGINE_REGION_LABEL_H
#define OPTASNAP_ENGINE_REGION_LABEL_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"

typedef struct _tag_TRegionLabelItem {
  int32_t area;
  int32_t index;  /* own position; -1 removed by a filter; ~target while merged */
  int32_t left, top, right, bottom;
  int32_t centroidX, centroidY, centroidValid;
  int32_t compareValue;
  int32_t growRadius;
} TRegionLabelItem;

typedef struct _tag_TRegionLabel {
  TRegionLabelItem* regions;
  int16_t* map;  /* width x height; 0 background, v > 0 region regions[v - 1] */
  int32_t x0, y0;
  int32_t width, height;
  int32_t srcPitch, srcHeight;
  int32_t count;  /* regions, or a negative code after a failed labelling */
  int32_t capacity;
} TRegionLabel;

typedef struct _tag_TRegionPoint {
  int32_t x, y;
} TRegionPoint;

OPTA_EXTERN_C_BEGIN

/* Allocates capacity records (zeroed) and the map (not cleared); returns
   the map, or null when an allocation fails or the sizes cannot be held
   (sides above 65535, capacity outside 1..32767). */
OPTA_API int16_t* ImagePreprocess_TRegionLabel_Init(MMEM_POOL pool, TRegionLabel* lab, int32_t x0, int32_t y0,
                                                    int32_t width, int32_t height, int32_t srcPitch,
                                                    int32_t srcHeight, int32_t capacity);
OPTA_API void ImagePreprocess_TRegionLabel_Clear(MMEM_POOL pool, TRegionLabel* lab);
/* Labels the window of mask: connectivity 4, or 8 for any other value.
   Returns the region count; -1 or -2 when working storage is short. */
OPTA_API int32_t ImagePreprocess_TRegionLabel_RegionLabel(MMEM_POOL pool, TRegionLabel* lab, const uint8_t* mask,
                                                          int32_t connectivity, uint8_t foreground,
                                                          int32_t relabel);
/* Relabels the map in place (non-zero is foreground): 8-connected for 8,
   else 4-connected. */
OPTA_API int32_t ImagePreprocess_TRegionLabel_RegionLabel_Self(MMEM_POOL pool, TRegionLabel* lab,
                                                               int32_t connectivity);
OPTA_API int32_t ImagePreprocess_GetRegionCentroid(TRegionLabel* lab, uint8_t index, TRegionPoint* out);
OPTA_API int32_t ImagePreprocess_IsRegionSimilar(TRegionLabel* a, int32_t indexA, TRegionLabel* b, int32_t indexB,
                                                 int32_t* similar);
OPTA_API int32_t ImagePreprocess_CopyRegion(TRegionLabel* dst, const TRegionLabel* src, int32_t index,
                                            TRegionPoint offset);
OPTA_API int32_t ImagePreprocess_CopyRegionAllItems(TRegionLabel* dst, const TRegionLabel* src);
OPTA_API int32_t ImagePreprocess_ResetRegionLabel(MMEM_POOL pool, TRegionLabel* lab);
OPTA_API int32_t ImagePreprocess_SD_Filter_Size(MMEM_POOL pool, TRegionLabel* lab, int32_t maxArea, int32_t minArea,
                                                int32_t minExtent, int32_t maxExtent, int32_t relabel);
OPTA_API int32_t ImagePreprocess_SD_Filter_Shape(MMEM_POOL pool, TRegionLabel* lab, int32_t unused,
                                                 int32_t relabel);
OPTA_API int32_t ImagePreprocess_GetMaxRegionGrowRadius(TRegionLabel* lab, int32_t index, const TRegionPoint* points,
                                                        int32_t pointCount, int32_t maxRadius, int32_t threshold);
OPTA_API int32_t ImagePreprocess_GetMaxRegionArea(const TRegionLabel* lab);
OPTA_API int32_t ImagePreprocess_TRegionLabel_GetEdgePointList(const TRegionLabel* lab, TRegionPoint* points,
                                                               int32_t maxPoints, int16_t id);
OPTA_API int32_t ImagePreprocess_FillHoleInRegion(const TRegionLabel* lab, uint8_t* mask);
OPTA_API int32_t ImagePreprocess_cvtAllRegionToMask(const TRegionLabel* lab, QSVL_OFFSCREEN* mask);
OPTA_API int32_t ImagePreprocess_AndRegion(const TRegionLabel* a, int32_t indexA, const TRegionLabel* b,
                                           int32_t indexB);
OPTA_API int64_t ImagePreprocess_CountRegionOverlap(const TRegionLabel* a, int32_t index, const TRegionLabel* b);

OPTA_EXTERN_C_END

#endif
