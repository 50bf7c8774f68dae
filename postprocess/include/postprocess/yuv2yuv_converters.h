/* Exported members of the YUV-to-YUV converter group: copies, re-picks,
   interleaves, mirrors, flips, quarter turns and nearest or bilinear
   resamplers between planar, semi-planar (NV21, NV12, semi-planar 4:2:2)
   and packed YUYV layouts, without colour arithmetic. They take the source
   before the destination, check nothing, and are called by the group's
   selector with the conversion context of an MPP handle. Flip arrives as
   negative destination pitches; a member mirrors and transposes itself. */
#ifndef OPTASNAP_POSTPROCESS_YUV2YUV_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_YUV2YUV_CONVERTERS_H

#include "platform/qdk_geometry.h"

typedef struct MPPConvContext MPPConvContext;

/* Three argument forms. Positional: steps are 16.16 source steps (0x10000
   at 1:1), startY the 16.16 source row one step before the rect's first
   row. Paired: the positional form with the pair order, nv21 1 = V U
   pairs, 0 = U V pairs. Factor: the chroma factors (1 or 2) of both sides. */

OPTA_EXTERN_C_BEGIN

/* Planar to planar at 1:1, and NV21, NV12, YUYV or semi-planar 4:2:2 to I420. */
OPTA_API void YUV_TO_YUV_NORESAMPLE_NO_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV_TO_YUV_NORESAMPLE_NO_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void I422_TO_I420_NORESAMPLE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void I422_TO_I420_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV21toI420Fast_NORESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV21VtoI420Fast_NORESAMPLE_R270_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV21VtoI420Fast_NORESAMPLE_R270_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUYVtoI420Fast_NORESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV422toI420Fast_NORESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);

/* NV21/NV12 onto themselves or each other at 1:1: copies, mirrors, turns. */
OPTA_API void NV21toNV21Fast_NORESAMPLE_R0_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV21toNV21Fast_NORESAMPLE_V_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV21toNV21Fast_NORESAMPLE_H_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV21toNV21Fast_NORESAMPLE_R180_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV21toNV21Fast_NORESAMPLE_H_Flip_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV21toNV21Fast_NORESAMPLE_R90_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV21toNV21Fast_NORESAMPLE_R270_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV12_TO_NV12_NORESAMPLE_Rotate(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_TO_NV12_NORESAMPLE_Rotate180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_TO_NV21_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_TO_NV21_NORESAMPLE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_TO_NV21_NORESAMPLE_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_TO_NV21_NORESAMPLE_R180_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_TO_NV21_NORESAMPLE_Rotate(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t stepX, int32_t stepY, const MPPConvContext* ctx);

/* Resamplers: luma nearest or bilinear, chroma nearest. */
OPTA_API void NV21toI420Fast_Nearest_RESAMPLE_R0_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV21toI420Fast_Nearest_RESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV21toNV21Fast_N_RESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_To_NV12_Fast_R90_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void NV12_To_NV12_Fast_Bilinear_R90_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV422toYUV422Fast_N_RESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUYVtoYUYVFast_N_RESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);

/* Planar YUV or grey to NV21/NV12 at 1:1 (pair order by nv21). */
OPTA_API void YUVtoNV21Fast_NORESAMPLE_R0_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void YUVtoNV21Fast_NORESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void YUVtoNV21Fast_NORESAMPLE_V_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void YUVtoNV21Fast_NORESAMPLE_H_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void YUVtoNV21Fast_NORESAMPLE_R180_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void YUVtoNV21Fast_NORESAMPLE_SwapXY_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void YUVtoNV21Fast_NORESAMPLE_R90_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);
OPTA_API void YUVtoNV21Fast_NORESAMPLE_R270_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21);

/* Semi-planar 4:2:2 (U V pairs, half width, full height) at 1:1. */
OPTA_API void YUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV422toYUV422Fast_NORESAMPLE_R180_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV422toYUV422Fast_NORESAMPLE_R90_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV422toYUV422Fast_NORESAMPLE_R270_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUVtoYUV422Fast_NORESAMPLE_R0_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUVtoYUV422Fast_NORESAMPLE_R180_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUVtoYUV422Fast_NORESAMPLE_SwapXY_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUVtoYUV422Fast_NORESAMPLE_R90_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUVtoYUV422Fast_NORESAMPLE_R270_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);

OPTA_EXTERN_C_END

#endif
