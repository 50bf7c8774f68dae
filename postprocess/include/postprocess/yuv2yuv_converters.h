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

/* Positional form; steps are 16.16 source steps (0x10000 at 1:1), startY
   the 16.16 source row one step before the rect's first row. */
#define OPTA_YUV2YUV_POSITIONAL(name)                                                          \
  OPTA_API void name(const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],            \
                     const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY,     \
                     uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx)
/* Positional form with the pair order: nv21 1 = V U pairs, 0 = U V pairs. */
#define OPTA_YUV2YUV_PAIRED(name)                                                              \
  OPTA_API void name(const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],            \
                     const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY,     \
                     uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx, uint32_t nv21)
/* Factor form: the chroma factors (1 or 2) of both sides. */
#define OPTA_YUV2YUV_FACTOR(name)                                                              \
  OPTA_API void name(const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],            \
                     const int32_t srcPitch[3], const int32_t dstPitch[3],                     \
                     const uint32_t srcHSub[3], const uint32_t srcVSub[3],                     \
                     const uint32_t dstHSub[3], const uint32_t dstVSub[3], int32_t stepX,      \
                     int32_t stepY, const MPPConvContext* ctx)

OPTA_EXTERN_C_BEGIN

/* Planar to planar at 1:1, and NV21, NV12, YUYV or semi-planar 4:2:2 to I420. */
OPTA_YUV2YUV_FACTOR(YUV_TO_YUV_NORESAMPLE_NO_1x1);
OPTA_YUV2YUV_FACTOR(YUV_TO_YUV_NORESAMPLE_NO_4x4);
OPTA_YUV2YUV_FACTOR(I422_TO_I420_NORESAMPLE_4x4);
OPTA_YUV2YUV_FACTOR(I422_TO_I420_NORESAMPLE);
OPTA_YUV2YUV_POSITIONAL(NV21toI420Fast_NORESAMPLE_R0_4x4);
OPTA_YUV2YUV_POSITIONAL(NV21VtoI420Fast_NORESAMPLE_R270_2x2);
OPTA_YUV2YUV_POSITIONAL(NV21VtoI420Fast_NORESAMPLE_R270_4x4);
OPTA_YUV2YUV_POSITIONAL(YUYVtoI420Fast_NORESAMPLE_R0_4x4);
OPTA_YUV2YUV_POSITIONAL(YUV422toI420Fast_NORESAMPLE_R0_4x4);

/* NV21/NV12 onto themselves or each other at 1:1: copies, mirrors, turns. */
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_NORESAMPLE_R0_1x1);
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_NORESAMPLE_V_Flip_4x4);
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_NORESAMPLE_H_Flip_4x4);
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_NORESAMPLE_R180_4x4);
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_NORESAMPLE_H_Flip_2x2);
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_NORESAMPLE_R90_4x4);
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_NORESAMPLE_R270_4x4);
OPTA_YUV2YUV_FACTOR(NV12_TO_NV12_NORESAMPLE_Rotate);
OPTA_YUV2YUV_FACTOR(NV12_TO_NV12_NORESAMPLE_Rotate180);
OPTA_YUV2YUV_FACTOR(NV12_TO_NV21_NORESAMPLE);
OPTA_YUV2YUV_FACTOR(NV12_TO_NV21_NORESAMPLE_4x4);
OPTA_YUV2YUV_FACTOR(NV12_TO_NV21_NORESAMPLE_R180);
OPTA_YUV2YUV_FACTOR(NV12_TO_NV21_NORESAMPLE_R180_4x4);
OPTA_YUV2YUV_FACTOR(NV12_TO_NV21_NORESAMPLE_Rotate);

/* Resamplers: luma nearest or bilinear, chroma nearest. */
OPTA_YUV2YUV_POSITIONAL(NV21toI420Fast_Nearest_RESAMPLE_R0_1x1);
OPTA_YUV2YUV_POSITIONAL(NV21toI420Fast_Nearest_RESAMPLE_R0_4x4);
OPTA_YUV2YUV_PAIRED(NV21toNV21Fast_N_RESAMPLE_R0_4x4);
OPTA_YUV2YUV_POSITIONAL(NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast);
OPTA_YUV2YUV_POSITIONAL(NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2);
OPTA_YUV2YUV_POSITIONAL(NV12_To_NV12_Fast_R90_2x2);
OPTA_YUV2YUV_POSITIONAL(NV12_To_NV12_Fast_Bilinear_R90_2x2);
OPTA_YUV2YUV_POSITIONAL(YUV422toYUV422Fast_N_RESAMPLE_R0_4x4);
OPTA_YUV2YUV_POSITIONAL(YUYVtoYUYVFast_N_RESAMPLE_R0_4x4);

/* Planar YUV or grey to NV21/NV12 at 1:1 (pair order by nv21). */
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_R0_1x1);
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_R0_4x4);
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_V_Flip_4x4);
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_H_Flip_4x4);
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_R180_4x4);
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_SwapXY_4x4);
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_R90_4x4);
OPTA_YUV2YUV_PAIRED(YUVtoNV21Fast_NORESAMPLE_R270_4x4);

/* Semi-planar 4:2:2 (U V pairs, half width, full height) at 1:1. */
OPTA_YUV2YUV_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4);
OPTA_YUV2YUV_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4);
OPTA_YUV2YUV_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_R180_4x4);
OPTA_YUV2YUV_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_R90_4x4);
OPTA_YUV2YUV_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_R270_4x4);
OPTA_YUV2YUV_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R0_4x4);
OPTA_YUV2YUV_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4);
OPTA_YUV2YUV_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4);
OPTA_YUV2YUV_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R180_4x4);
OPTA_YUV2YUV_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_SwapXY_4x4);
OPTA_YUV2YUV_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R90_4x4);
OPTA_YUV2YUV_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R270_4x4);

OPTA_EXTERN_C_END

#endif
