/* In-place morphology of 8-bit binary maps (set pixels 255, others 0) with
   the caller's pitch: 4-neighbour erosions and dilations that keep marker
   values inside a call, spur trimming, re-thresholding, and erosion and
   dilation by a city-block radius through a two-pass distance transform.
   Neighbours outside the map are ignored unless a rule says otherwise.
   Calls return MERR_INVALID_PARAM, leaving the map untouched, for a null
   map, a side below 1 or a pitch below the width. */
#ifndef OPTASNAP_ENGINE_BINARY_MORPHOLOGY_H
#define OPTASNAP_ENGINE_BINARY_MORPHOLOGY_H

#include "platform/merror.h"
#include "platform/qdk_geometry.h"

OPTA_EXTERN_C_BEGIN

/* A 255 pixel with a 4-neighbour equal to 0 is lost (becomes 0). */
OPTA_API MERR_CODE ImagePreprocess_Erode_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height);
/* Like the above, a neighbour counting as set when it is 255 or the marker
   (level - 60) & 255; lost pixels keep the marker, lost corner pixels
   become 0. */
OPTA_API MERR_CODE ImagePreprocess_Erode_QAP2(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                                              uint8_t level);
/* dst := src, then each pixel equal to v whose 4-neighbours in src sum to 0
   becomes 0, to at most v becomes v >> 1. src and dst must differ. */
OPTA_API MERR_CODE ImagePreprocess_Erode_OnePixel_QAP(const uint8_t* src, uint8_t* dst, int32_t pitch, int32_t width,
                                                      int32_t height, uint8_t v);
/* Bytes above t become 255, the others 0. */
OPTA_API MERR_CODE ImagePreprocess_ReThreshold_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                                                   int32_t t);
/* Set pixels farther than K (city-block, the outside counting as unset)
   from every unset pixel stay 255, the others become 0; K over 250 counts
   as 250; 2 for K < 0. */
OPTA_API MERR_CODE ImagePreprocess_ErodeK_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                                              int32_t K);
/* Pixels within K (city-block) of a set pixel become 255, the others 0; K
   over 250 counts as 250; 2 for K < 0. */
OPTA_API MERR_CODE ImagePreprocess_DilateK_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                                               int32_t K);
/* A 0 pixel with a set 4-neighbour becomes 255; the new pixels do not
   spread within the call. */
OPTA_API MERR_CODE ImagePreprocess_Dilate_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height);
/* The same, the new pixels taking value. */
OPTA_API MERR_CODE ImagePreprocess_Dilate_QAP2(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                                               uint8_t value);
/* The same, a new pixel becoming 255 only where ref (same pitch) is 0 and
   1 elsewhere. */
OPTA_API MERR_CODE ImagePreprocess_Dilate_Ref_QAP(uint8_t* map, int32_t pitch, int32_t width, int32_t height,
                                                  const uint8_t* ref);
/* City-block dilation of radius K (1..253) inside rect (exclusive right
   and bottom; null: the whole pitch x height map), kept only where mask
   (same pitch) is non-zero; everything else in the window becomes 0.
   Returns the pixels gained; 0 at once for K outside 1..253 or a rect
   outside the map. */
OPTA_API int32_t ImagePreprocess_dilateInMask(uint8_t* map, const uint8_t* mask, int32_t pitch, int32_t height,
                                              int32_t K, const MRECT* rect);

OPTA_EXTERN_C_END

#endif
