/* Difference maps between two frames of one burst, one displaced against
   the other by an integer offset, and brightness measures over them.

   Frames are NV12/NV21 (0x801, 0x802), I420 (0x601), grey (0x701) or
   planar YUV 4:4:4 (0x604, 0x608) descriptors. A displaced pair pairs
   pixel (x, y) of frame A with pixel (x - dx, y - dy) of frame B. Maps are
   written in B's coordinates with the caller's pitch. Rectangles have
   exclusive right and bottom. A call whose frames, rectangle, position or
   map cannot hold the pixels it would touch writes nothing: it returns 0
   (a measure) or MERR_INVALID_PARAM (a status). */
#ifndef OPTASNAP_ENGINE_DIFFERENCE_MAPS_H
#define OPTASNAP_ENGINE_DIFFERENCE_MAPS_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/qdk_geometry.h"

/* The second 4:4:4 code the maps accept beside 0x604. */
#define QSVL_FORMAT_I444_0x608 0x608u

OPTA_EXTERN_C_BEGIN

/* The equally large rectangles of a w x h pair displaced by offset
   (dx, dy): a in A, b in B. 0, or 2 when |dx| > w or |dy| > h. */
OPTA_API MERR_CODE ImagePreprocess_CalOverlap(MRECT* a, MRECT* b, int32_t w, int32_t h, const int32_t offset[2]);

/* Binary change map of the displaced pair (overlap from A's size): 0
   where |Ya - Yb| <= lumaThreshold and both chroma differences are at most
   5, else 255; the rest of the map's B-height rows is cleared. NV12/NV21
   and 4:4:4 (other layouts: the cleared map and 0). Returns mean(Ya) - mean(Yb) over the unchanged pixels whose
   lumas both lie in 16..244 when more than 100 of them exist, else 0. */
OPTA_API int32_t ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(const QSVL_OFFSCREEN* a,
                                                                   const QSVL_OFFSCREEN* b, uint8_t* map,
                                                                   int32_t mapPitch, const int32_t offset[2],
                                                                   uint8_t lumaThreshold);

/* Grey change map of rect of A against the equally large block of B at
   position, after brightening the darker side by the mean luma
   difference: 0 where the compensated lumas are within lumaThreshold and
   every chroma difference is at most 5 (NV12/NV21, I420 with both chroma
   planes, 4:4:4), else the absolute luma difference before compensation,
   at least 1. The map's B-height rows are cleared first. Returns the luma
   offset added to B in the high 32 bits and the one added to A in the
   low 32 bits; other layouts leave the cleared map and return 0. */
OPTA_API uint64_t ImagePreprocess_CalColorDiffMapBW_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b,
                                                        uint8_t* map, uint64_t mapPitch, MRECT rect,
                                                        MPOINT position, uint8_t lumaThreshold);
/* The same over the displaced overlap, both frames taken at B's size; 0
   when the overlap is empty. */
OPTA_API uint64_t ImagePreprocess_CalColorDiffMapBW_Pt_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b,
                                                           uint8_t* map, uint64_t mapPitch, const int32_t offset[2],
                                                           uint8_t lumaThreshold);

/* Luma-only binary map of the block: 255 where |Ya - Yb| > threshold,
   else 0; only the block is written. Luma from plane 0 (0x6xx, 0x7xx,
   0x8xx) or every second byte of packed 4:2:2 (0x501-0x504). 3 for other
   layouts (map untouched). */
OPTA_API MERR_CODE ImagePreprocess_CalDiffMapBW_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                                    uint32_t mapPitch, MRECT rect, MPOINT position,
                                                    uint8_t threshold);
OPTA_API MERR_CODE ImagePreprocess_CalDiffMapBW_Pt_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b,
                                                       uint8_t* map, uint32_t mapPitch, const int32_t offset[2],
                                                       uint8_t threshold);
/* Half-resolution luma map of the block (plane-0 layouts), rect-local with
   pitch (width / 2): a pixel per 2 x 2 block, 255 when the absolute
   difference of the blocks' luma sums, shifted right by 2, is 51 or more. */
OPTA_API MERR_CODE ImagePreprocess_CalDiffMapBWDownSample_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b,
                                                              uint8_t* map, MRECT rect, MPOINT position);
/* Binary colour map: 0 where |Ya - (Yb + delta)| <= threshold and both
   chroma differences are at most 5, else 255; NV12/NV21 and 4:4:4. The
   map's B-height rows are cleared first; 3 for other layouts. */
OPTA_API MERR_CODE ImagePreprocess_CalColorDiffMap_QAP(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, uint8_t* map,
                                                       int64_t mapPitch, MRECT rect, MPOINT position,
                                                       uint8_t threshold, int32_t delta);

/* Adds delta to every luma byte, clamped to 0..255; 0x801, 0x802, 0x601,
   0x701 and 0x604 only (else 2). */
OPTA_API MERR_CODE ImagePreprocess_CompensateBrightness(QSVL_OFFSCREEN* image, int32_t delta);
/* Every non-zero byte of the width x height map (pitch = width) becomes
   255; returns the mean of the former non-zero values, 0 when none. */
OPTA_API int32_t ImagePreprocess_BinalizeDiff(uint8_t* map, int32_t width, int32_t height);
/* Over the pixels where mask and diff are both non-zero: (sum / count) x 2
   / 3 in integer steps; 0 when there are none. */
OPTA_API int32_t ImagePreprocess_GetAvgDiffValue(const uint8_t* diff, const uint8_t* mask, int32_t width,
                                                 int32_t height);
/* A box of boxWidth x boxHeight around (centreX, centreY) in A (mode 0)
   or in B (other modes) and its displaced counterpart, both kept inside
   0..W x 0..H. */
OPTA_API void ImagePreprocess_CreateCompareRect_QAP(int32_t frameWidth, int32_t frameHeight, const int32_t offset[2],
                                                    int32_t centreX, int32_t centreY, int32_t boxWidth,
                                                    int32_t boxHeight, MRECT* a, MRECT* b, int64_t mode);

OPTA_EXTERN_C_END

#endif
