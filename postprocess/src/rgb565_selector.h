// The 16-bit RGB group's selection: which member serves a conversion
// context, by which row of the selection table, and how it is called.
#ifndef OPTASNAP_POSTPROCESS_RGB565_SELECTOR_H
#define OPTASNAP_POSTPROCESS_RGB565_SELECTOR_H

#include "postprocess/rgb565_converters.h"
#include "rgb_selection.h"

// Rows of the selection table, in the order they are tested.
enum MPPRgb565Row : int {
  k565RowPlanarBlueBilinear,
  k565RowPlanarBlueNearest,
  k565RowPlanarBlueUnit,
  k565RowPlanarBlueBlocks,
  k565RowPlanarRedUnit,
  k565RowPlanarRedBlocks,
  k565RowPlanarRedBlocksDither,
  k565RowPlanarRedNearestBlocks,
  k565RowPlanarRedNearest,
  k565RowPlanarRedBilinearDither,
  k565RowPlanarRedBilinearBlocks,
  k565RowPlanarRedBilinear,
  k565RowNv21Blocks,
  k565RowNv21BlocksDither,
  k565RowNv21Pixels,
  k565RowNv21Turned4x4,
  k565RowNv21Turned2x2,
  k565RowNv21Turned2x2Dither,
  k565RowNv21TurnedMirrored,
  k565RowNv21Nearest,
  k565RowNv12UnitBlocks,
  k565RowNv12Unit,
  k565RowNv12NearestBlocks,
  k565RowNv12Nearest,
  k565RowToPlanarBilinear,
  k565RowToPlanarBlocks4x4,
  k565RowToPlanarBlocks2x2,
  k565RowToPlanar,
  k565RowToNv12Blocks,
  k565RowToNv12,
  k565RowToYuyvPairs,
  k565RowToYuyv,
  k565RowWordsTurned,
  k565RowWords,
  k565RowWordsBilinearPairs,
  k565RowWordsBilinear,
  k565RowWordsNearestPairs,
  k565RowWordsNearest,
  k565RowFrom24ReversedBlocks,
  k565RowFrom24AsBlueBilinear,
  k565RowFrom24AsBlueBlocks,
  k565RowFrom24Dither,
  k565RowFrom24,
  k565RowFrom24BilinearPairs,
  k565RowFrom24Bilinear,
  k565RowFrom24Nearest,
  k565RowFrom24NearestBlocks,
  k565RowFrom24Resample,
  k565RowCount
};

MPPRgbChoice RGB565_Select(const MPPConvContext* ctx);

// The group in the chain's calling form: 0 when a member converted the
// band, MERR_UNSUPPORTED when the case is not served.
MERR_CODE ANY_ANY_C_FAST_R5G6B5(const MRECT* band, const int32_t dstPitch[3],
                                const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif
