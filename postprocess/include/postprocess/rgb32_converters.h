/* Exported members of the two 32-bit RGB converter groups. The first
   group turns 32-bit RGB into 32-bit RGB (word copies with nearest
   sampling, per-channel bilinear blends), 32-bit into 24-bit RGB, 24-bit
   into 32-bit RGB with the alpha byte filled in, and NV12, NV21 and I444
   into 32-bit RGB. The second turns 32-bit RGB into packed YUYV (upright,
   mirrored and in quarter turns) and into NV12 and NV21, and packed YUYV
   into 32-bit RGB, all at 1:1. Members take the source before the
   destination, check nothing, and are called by their group's selector
   with the conversion context of an MPP handle; a flip arrives as negative
   destination pitches.

   A 32-bit word is little-endian: RGB32 is blue | green << 8 | red << 16 |
   alpha << 24 (bytes B, G, R, A in memory), BGR32 red | green << 8 |
   blue << 16 | alpha << 24 (bytes R, G, B, A). */
#ifndef OPTASNAP_POSTPROCESS_RGB32_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_RGB32_CONVERTERS_H

#include "platform/qdk_geometry.h"

typedef struct MPPConvContext MPPConvContext;

/* Steps are 16.16 source steps (0x10000 at 1:1), startY the 16.16 source
   row one step before the rect's first row (centred for bilinear
   sampling); hShift and vShift the chroma subsampling of the YUV side as
   shifts. Members that need none of them ignore them. */
OPTA_EXTERN_C_BEGIN

/* 32-bit and 24-bit RGB pairs. */
OPTA_API void RGB2RGBFast_BGR32_N_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_BGR32_N_RESIZE_4x4_R0(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_BGR32_N_RESIZE_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB32_N_RESIZE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB24_TO_RGB32__Nearest_RESIZE_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB24_TO_RGB32__NoResample(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

/* NV12, NV21 and I444 to 32-bit RGB. */
OPTA_API void NV12_TO_RGB32Fast_NORESAMPLE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21_TO_RGB32Fast_NORESAMPLE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21toRGB32_Fast_BilNear(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV12_TO_RGB32Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21_TO_RGB32Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I444_TO_RGB32Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I444toBGR32_Fast_BilNear(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

/* 32-bit RGB to and from packed YUYV, 32-bit RGB to NV12 and NV21, 1:1. */
OPTA_API void RGB32toYUYV_Fast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toYUYV_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void BGR32toYUYV_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void BGR32toYUYV_Fast_NORESAMPLE_HFlip(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toYUYV_Fast_NORESAMPLE_270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toYUYV_Fast_NORESAMPLE_180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toNV12_Fast_NORESAMPLE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toNV12_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toNV21_Fast_NORESAMPLE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toNV21_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUYVtoRGB32_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YUYVtoBGR32_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

OPTA_EXTERN_C_END

#endif
