// Selection in the two 32-bit RGB groups: which member serves a conversion
// context, by which row of its group's selection table, and the groups in
// the chain's calling form.
#ifndef OPTASNAP_POSTPROCESS_RGB32_SELECTOR_H
#define OPTASNAP_POSTPROCESS_RGB32_SELECTOR_H

#include "postprocess/rgb32_converters.h"
#include "rgb_selection.h"

// Rows of ANY_ANY_C_FAST_RGB32's table, in the order they are tested.
enum MPPRgb32Row : int {
  kRgb32RowCopyUpright,       // BGR32 words, 4x4 pass, upright
  kRgb32RowCopyTurned,        // BGR32 words, 4x4 pass, any other orientation
  kRgb32RowCopyPixels,        // BGR32 words, other passes
  kRgb32RowCopySamePositions, // other equal layouts
  kRgb32RowBlendBlocks,       // RGB32 bilinear, 2x2 and 4x4 passes
  kRgb32RowBlendPixels,
  kRgb32RowTo24Cut,           // BGR32 to B8G8R8 nearest, 4x4 pass
  kRgb32RowTo24BlendBlocks,   // RGB32 to R8G8B8 bilinear
  kRgb32RowTo24BlendPixels,
  kRgb32RowFrom24Upright,     // 24 to 32 at 1:1
  kRgb32RowFrom24TurnedBlocks,
  kRgb32RowFrom24Turned,
  kRgb32RowFrom24Nearest,     // B8G8R8 to BGR32 nearest, 4x4 pass
  kRgb32RowFrom24TurnedBlend, // bilinear, 2x2 pass, clockwise turn
  kRgb32RowFrom24Blend,
  kRgb32RowNvRgbBlocks,       // NV12/NV21 at 1:1 into RGB32
  kRgb32RowNvRgb,
  kRgb32RowNvBgrBlocks,       // into BGR32
  kRgb32RowNvBgr,
  kRgb32RowNvBilinear,
  kRgb32RowI444Unit,
  kRgb32RowI444Bilinear,
  kRgb32RowCount
};

// Rows of YUYV_RGB32_FAST's table.
enum MPPYuyvRgb32Row : int {
  kYuyvRgb32RowBgrUpright,
  kYuyvRgb32RowBgrMirrored,
  kYuyvRgb32RowRgbTurnedClockwise,
  kYuyvRgb32RowRgbHalfTurn,
  kYuyvRgb32RowRgbTurnedAnticlockwise,
  kYuyvRgb32RowRgbUpright,
  kYuyvRgb32RowNv12Blocks,
  kYuyvRgb32RowNv12,
  kYuyvRgb32RowNv21Blocks,
  kYuyvRgb32RowNv21,
  kYuyvRgb32RowToBgr32,
  kYuyvRgb32RowToRgb32,
  kYuyvRgb32RowCount
};

MPPRgbChoice RGB32_Select(const MPPConvContext* ctx);
MPPRgbChoice YUYV_RGB32_Select(const MPPConvContext* ctx);

// 0 when a member converted the band, MERR_UNSUPPORTED when the case is
// not served (a 1:1 band reaching past the source clip included).
MERR_CODE ANY_ANY_C_FAST_RGB32(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                               uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);
MERR_CODE YUYV_RGB32_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                          uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif
