/* Exported members of the 16-bit RGB group that turn planar YUV (I420,
   I422V, I422H, I444), NV21 and NV12 into 5:6:5 words, at 1:1 or with
   nearest or bilinear (luma) sampling, per pixel or in 2x2 blocks that
   share their top-left pixel's chroma, some with an error-carry dither
   (colour entirely from the set-up's 16-bit table); and 16-bit RGB into
   planar YUV, NV12 and YUYV through the RGB-to-YUV table (at 1:1, and
   bilinear into planar YUV); and 24-bit and 16-bit RGB into 16-bit RGB
   at 1:1 (cut to the top bits, optionally with the same error-carry
   dither) or scaled with nearest or bilinear sampling. Members take the
   source before the destination, check nothing, and are called by the
   group's selector with the conversion context of an MPP handle; a flip
   arrives as negative destination pitches. */
#ifndef OPTASNAP_POSTPROCESS_RGB565_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_RGB565_CONVERTERS_H

#include "platform/qdk_geometry.h"

/* Declares the converters that write or read 16-bit RGB, sharing one parameter list so that a
   selector can call any of them through the same function pointer type. Three routes meet here:
   YUV to 5:6:5 words, 5:6:5 words to YUV, and RGB to 5:6:5 words. The YUV routes look their
   colours up in tables made at set-up, so the context has to be prepared before a member runs; the
   RGB routes cut, copy or interpolate the colour fields. The context is passed as a pointer to
   const and stays an incomplete type here. */
typedef struct MPPConvContext MPPConvContext;

/* Steps are 16.16 source steps (0x10000 at 1:1), startY the 16.16 source
   row one step before the rect's first row (centred for bilinear
   sampling); hShift and vShift the chroma subsampling of the YUV side as
   shifts (the members take the destination's from the context). */

OPTA_EXTERN_C_BEGIN

OPTA_API void YUV2RGBFast_NORESAMPLE_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* The field order is the whole difference from the R5G6B5 output: pure red is 0x001F in a B5G6R5
   word and 0xF800 in an R5G6B5 word. Green keeps its six middle bits in both, so a mix-up leaves
   greys nearly right and shows only in coloured areas. */
OPTA_API void YUV2RGBFast_NORESAMPLE_B5G6R5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Destination planes are typed as bytes although each pixel is a two-byte word, so column 10
   starts 20 bytes into the row. Code that stores through a uint16_t pointer needs even plane
   addresses and even pitches. */
OPTA_API void YUV2RGBFast_NORESAMPLE_R5G6B5_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_NORESAMPLE_B5G6R5_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* An error-carry dither hands what the cut to five or six bits loses on to a later pixel. Two
   neighbours of value 100 in a five-bit field show the idea: the first becomes 12, standing for
   96, and leaves 4; the second is taken as 104 and becomes 13, so the pair averages 100 again.
   Each result depends on the pixels before it, so changing the order of the walk changes the
   output. */
OPTA_API void YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* NV21 needs two entries of the plane and pitch arrays, luma and interleaved chroma, where planar
   YUV needs three. The arrays decay to pointers, so the size 3 is not enforced by the compiler and
   sizeof on them inside a member gives a pointer's size. */
OPTA_API void NV21_To_RGB565_NoResample_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Sharing one chroma pair across a 2x2 block is exact only while blocks line up with the chroma
   grid. A block starting at column 4 covers columns 4 and 5, both owned by chroma sample 2. One
   starting at column 5 would also give sample 2 to column 6, which belongs to sample 3. */
OPTA_API void NV21_To_RGB565_NoResample_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21_To_RGB565_NoResample_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21_To_RGB565_NoResample_2x2_Dither(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* A 2x2 block remains a 2x2 block under a quarter turn, so its pixels can still share one chroma
   pair; only the four luma samples change places. Destination width and height are the source's
   exchanged. */
OPTA_API void NV21_To_RGB565_NoResample_2x2_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21_To_RGB565_NoResample_4x4_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Turning and dithering do not commute in general: the carried error follows the order in which
   pixels are visited, so dithering upright and turning afterwards can give different words from
   doing both in one pass. */
OPTA_API void NV21_To_RGB565_NoResample_2x2_R270_Dither(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* A quarter turn joined with a mirror is a reflection across a diagonal, not another turn. It
   still exchanges width and height, so the destination is sized as for a plain quarter turn. */
OPTA_API void NV21_To_RGB565_NoResample_1x1_R90AndVertical(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21_TO_RGBFast_R5G6B5_NoResample(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21_TO_RGBFast_R5G6B5_NoResample_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Nearest sampling uses the whole part of the 16.16 position and drops the fraction. With stepX
   0x18000, a reduction by one and a half, destination columns 0, 1, 2, 3 stand at 0, 1.5, 3 and
   4.5 and read source columns 0, 1, 3 and 4. */
OPTA_API void NV21_TO_RGBFast_R5G6B5_Nearest(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* With scaling, pixels of one block can come from different chroma samples and still share the
   top-left one. At stepX 0x20000 the block's two columns read luma from source columns 0 and 2,
   whose own chroma samples are 0 and 1 when hShift is 1, yet both are coloured by sample 0. This
   trades colour detail for fewer chroma reads. */
OPTA_API void NV21_TO_RGBFast_R5G6B5_Nearest_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_R5G6B5_Nearest(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_R5G6B5_Nearest_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_B5G6R5_Nearest(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Only luma is interpolated in the bilinear YUV members; chroma is taken without blending. The
   fraction is the weight of the farther sample: a position of 7.25 between luma 100 in column 7
   and 200 in column 8 gives 125. */
OPTA_API void YUV2RGBFast_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_R5G6B5_NODither(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_R5G6B5_NODither_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUV2RGBFast_B5G6R5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

/* 16-bit RGB to YUV at 1:1, and (RGB2YUVFast_R5G6B5) with bilinear
   sampling into planar YUV. */
OPTA_API void RGB2YUVFast_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Because the destination's chroma shifts come from the context, passing other hShift and vShift
   arguments does not change the layout written. The context must therefore already describe the
   YUV format that the destination planes were allocated for. */
OPTA_API void RGB2YUVFast_NORESAMPLE_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* NV12 stores U before V, the reverse of NV21. For pixel column 5 the chroma pair starts at byte
   4, with U at 4 and V at 5; exchanging the two formats keeps all sizes and brightness right and
   only the colours wrong. */
OPTA_API void RGB2NV12Fast_NORESAMPLE_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2NV12Fast_NORESAMPLE_NOROTATE_R5G6B5_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* YUYV packs two pixels into four bytes, Y0 U Y1 V, so both pixels of a pair share one U and one
   V. That is two bytes a pixel, as in the 5:6:5 source: 640 pixels take 1280 bytes on either side.
   An odd width would end in half a pair. */
OPTA_API void RGB2YUYVFast_NORESAMPLE_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* The output layout is the same YUYV; only the reading of the source word differs. 0xF800 is full
   blue in B5G6R5 but full red in R5G6B5, and the two have different luma as well as different
   chroma, so the wrong member changes brightness too. */
OPTA_API void BGR2YUYVFast_NORESAMPLE_B5G6R5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2YUYVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void BGR2YUYVFast_NORESAMPLE_NOROTATE_B5G6R5_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

/* 24-bit and 16-bit RGB to 16-bit RGB at 1:1. */
OPTA_API void RGB888Fast_NORESAMPLE_R5G6B5_Dither(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Source bytes 50, 100, 200 are cut to 6, 25 and 25 by dropping three, two and three low bits.
   With the third byte high they form 25 << 11 | 25 << 5 | 6, which is 0xCB26. */
OPTA_API void RGB888Fast_NORESAMPLE_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_NORESAMPLE_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* The turned destination needs two bytes for each source row in every one of its rows: a 640x480
   source gives rows of at least 960 bytes, 640 of them. */
OPTA_API void RGB2RGBFast_NORESAMPLE_R5G6B5_2x2_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

/* 24-bit and 16-bit RGB to 16-bit RGB, scaled: nearest (columns clamped
   through the safe rectangle, or free in the N_Resize pair) or bilinear,
   each field interpolated on its own. BGR888Fast_R5G6B5_Resample_4x4 packs
   the first byte high; every other 24-bit member packs the third byte
   high. */
OPTA_API void RGB888Fast_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB888Fast_R5G6B5_Resample(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB888Fast_R5G6B5_Resample_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* With the first byte high, source bytes 50, 100, 200 become 6 << 11 | 25 << 5 | 25, which is
   0x3339, where the members that put the third byte high give 0xCB26. */
OPTA_API void BGR888Fast_R5G6B5_Resample_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* The start position is centred for bilinear sampling, so it is not interchangeable with the one
   computed for a nearest member, even at equal steps. A selector that switches between the two
   kinds has to have startY computed to match. */
OPTA_API void RGB888Fast_R5G6B5_Resample_BILINEAR_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* A blend uses the sample at the whole part of the position and the one after it, in both
   directions. Position 479.5 in a source of 480 rows would ask for row 480, one past the end, so
   edge positions matter here in a way they do not for nearest sampling. */
OPTA_API void RGB888Fast_R5G6B5_Resample_BILINEAR_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_R5G6B5(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Fields have to be separated before blending because a fraction of one field would spill into the
   next. Half of 0x0800, the smallest red step in R5G6B5, is 0x0400, which is the top bit of green:
   a barely red pixel would turn strongly green. */
OPTA_API void RGB2RGBFast_R5G6B5_BILINAR_RESIZE_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* With columns left free, the caller must choose rect and stepX so that the last position still
   falls inside the source. For 100 columns from position 0 at stepX 0x18000, the last one stands
   at 148.5, so the source needs at least 149 columns. */
OPTA_API void RGB2RGBFast_R5G6B5_N_Resize(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_R5G6B5_N_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
/* Clamping makes positions beyond the safe rectangle repeat its edge column instead of reading
   outside it. The N_Resize members omit that step, so they can replace this one only where every
   column is known to fall inside. */
OPTA_API void RGB2RGBFast_R5G6B5_Nearest(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

/* A new member belongs above this line with the same parameter list, unused parameters included,
   since a differing one could not be called through the shared function pointer type. */
OPTA_EXTERN_C_END

#endif
