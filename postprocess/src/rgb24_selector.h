// The 24-bit RGB group's selection: which member serves a conversion
// context and by which row of the selection table.
#ifndef OPTASNAP_POSTPROCESS_RGB24_SELECTOR_H
#define OPTASNAP_POSTPROCESS_RGB24_SELECTOR_H

#include "postprocess/rgb24_converters.h"
#include "rgb_selection.h"

// Rows of the selection table, in the order they are tested.
enum MPPRgb24Row : int {
  k24RowYuvToB8G8R8Unit,
  k24RowYuvToB8G8R8Bilinear,
  k24RowYuvToB8G8R8Nearest,
  k24RowYuvToR8G8B8Unit,
  k24RowYuvToR8G8B8Bilinear,
  k24RowYuvToR8G8B8Nearest,
  k24RowSwapNearest4x4,
  k24RowB8G8R8Bilinear2x2,
  k24RowB8G8R8Nearest4x4,
  k24RowB8G8R8Nearest,
  k24RowR8G8B8Unit,
  k24RowR8G8B8Bilinear2x2,
  k24RowR8G8B8Bilinear,
  k24RowR8G8B8Nearest4x4Upright,
  k24RowR8G8B8Nearest4x4Flipped,
  k24RowR8G8B8Nearest4x4Transposed,
  k24RowR8G8B8Nearest4x4TransposedFlipped,
  k24RowR8G8B8Nearest4x4Mirrored,
  k24RowR8G8B8Nearest,
  k24RowToI420Unit4x4,
  k24RowToYuvUnit,
  k24RowToYuvBilinear,
  k24RowFrom32Unit,
  k24RowNv21Unit,
  k24RowCount
};

MPPRgbChoice RGB24_Select(const MPPConvContext* ctx);

// The group in the chain's calling form: 0 when a member converted the
// band, MERR_UNSUPPORTED when the case is not served.
MERR_CODE ANY_ANY_C_FAST_R8G8B8(const MRECT* band, const int32_t dstPitch[3],
                                const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif
