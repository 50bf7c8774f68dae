// The YUV-to-32-bit RGB group's selection: which member serves a
// conversion context and by which row of the selection table.
#ifndef OPTASNAP_POSTPROCESS_YUV_RGB32_SELECTOR_H
#define OPTASNAP_POSTPROCESS_YUV_RGB32_SELECTOR_H

#include "postprocess/yuv_rgb32_converters.h"
#include "rgb24_selector.h"

// Rows of the selection table, in the order they are tested.
enum MPPYuvRgb32Row : int {
  k32RowBgrUnitBlocks,
  k32RowBgrUnit,
  k32RowBgrBilinear,
  k32RowBgrNearestBlocks,
  k32RowBgrNearest,
  k32RowUnitBlocks,
  k32RowUnitEdgesOff8,
  k32RowUnitPixels,
  k32RowUnitNotI420,
  k32RowUnitTurnedBlocks,
  k32RowUnitTurned,
  k32RowUnitOriented,
  k32RowTurnedNearestBlocks,
  k32RowTurnedNearest,
  k32RowTurnedInterpolated,
  k32RowNearestBlocks,
  k32RowBilinearBlocks,
  k32RowBilinear,
  k32RowNearestPixels,
  k32RowNearestNotI420,
  k32RowOrientedBilinear,
  k32RowOrientedNearest,
  k32RowGrey,
  k32RowNv21Bilinear,
  k32RowYv12Blocks,
  k32RowYv12Pixels,
  k32RowYv12Oriented,
  k32RowI444,
  k32RowWords,
  k32RowCount
};

// The band decides only whether the 1:1 2x2 member may run (all its edges
// multiples of 8).
MPPRgbChoice YUV_RGB32_Select(const MPPConvContext* ctx, const MRECT& band);

MERR_CODE YUV_RGB32_C_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                           uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif
