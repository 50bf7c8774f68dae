/* Exported members of the 24-bit RGB converter group: planar YUV (I420,
   I422V, I422H, I444) and NV21 into 24-bit RGB (R8G8B8, bytes blue, green,
   red in memory, or B8G8R8, red first), 24-bit RGB into 24-bit RGB
   (copied, scaled by nearest or bilinear sampling, turned, red and blue
   exchanged), R8G8B8 into planar YUV, and 32-bit RGB into R8G8B8 at 1:1.
   Members take the source before the destination, check nothing, and are
   called by the group's selector with the conversion context of an MPP
   handle; the destination planes point at the band's first pixel and a
   flip arrives as negative destination pitches. Steps are 16.16 source
   steps (0x10000 at 1:1), startY the 16.16 source row one step before the
   band's first row (centred for bilinear sampling), hShift and vShift the
   chroma subsampling of the YUV side as shifts. Members named for an
   orientation write in that orientation whatever the context says. */
#ifndef OPTASNAP_POSTPROCESS_RGB24_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_RGB24_CONVERTERS_H

#include "platform/qdk_geometry.h"

/* Declares the 24-bit RGB converters with one identical eleven-parameter signature, so a selector
   can hold whichever member fits the formats, scaling and orientation in a single function
   pointer. Pixels run from srcPlane to dstPlane; the rectangle, pitches and 16.16 steps steer the
   walk, and the read-only ctx carries what was set up beforehand. The context struct is only named
   here, so this header passes pointers to it without knowing its layout. Sibling headers repeat
   the typedef, which C++ and C11 accept as long as each copy names the same struct tag. */
typedef struct MPPConvContext MPPConvContext;

/* Under C linkage an exported name carries no parameter types, so a definition or function pointer
   type left behind after a signature change still links and then reads its arguments wrongly.
   Change declarations, definitions and the selector's pointer type together. */
OPTA_EXTERN_C_BEGIN

OPTA_API void RGB2YUVFast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* A chroma sample's position is the pixel's position shifted right by hShift and vShift. With both
   at 1, as in I420, pixel (5, 3) belongs to chroma sample (2, 1), shared by columns 4 and 5 of
   rows 2 and 3; with both at 0, as in I444, each pixel has its own. */
OPTA_API void RGB2YUVFast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* startY is signed because it lies one step ahead of the first row: a walk from row 0 at 1:1 gets
   -0x10000, and adding stepY before the first read gives 0. For nearest sampling at twofold
   enlargement, stepY is 0x8000 and startY -0x8000, so the rows read are 0, 0, 1, 1. */
OPTA_API void RGB2RGBFast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4_R0(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* A quarter turn exchanges width and height: a 640x480 source needs a 480x640 destination, whose
   rows take at least 1440 bytes instead of 1920 at three bytes a pixel. */
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Exchanging x and y reflects the picture across its diagonal, source pixel (5, 2) landing at (2,
   5). A quarter turn is that exchange plus one mirror, so taking one for the other gives a picture
   of the right size that is mirrored. */
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4_SwapXY(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* When a vertical flip comes through the pitch, the plane pointer must already stand on the last
   row in memory: with 480 rows of 1920 bytes it is the base plus 919680, the pitch is -1920, and
   the 480th row written lands on the base. Pitches must stay signed in address arithmetic; on a
   64-bit target, widening one through uint32_t turns the step back into a huge step forward. */
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4_VERTICAL(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_4x4_HORIZONTAL(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* The exchange moves only the outer bytes: 10, 20, 30 becomes 30, 20, 10. It is its own inverse,
   so the same operation serves R8G8B8 to B8G8R8 and the way back. */
OPTA_API void BGR2RGBFast_RGB888_N_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB888_N_RESIZE_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_Nearest(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Differs from the R8G8B8 output in byte order alone: pure red is stored as FF 00 00 here and as
   00 00 FF there, so a wrong choice shows as red and blue exchanged. */
OPTA_API void YUV2RGBFast_NORESAMPLE_B8G8R8(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_B8G8R8(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_B8G8R8_Nearest(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_R8G8B8_Nearest(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB32_TO_RGB24_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* NV21 keeps its chroma in one plane of interleaved pairs, V before U, at half the luma's width
   and height. For pixel column 5 the pair starts at byte 4 of the chroma row, V at 4 and U at 5;
   the column must be rounded down to even before it is used as a byte offset. */
OPTA_API void NV21_To_RGB888_NoResample_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

OPTA_EXTERN_C_END

#endif
