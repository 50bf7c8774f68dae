/* Exported members of the YUV-to-32-bit RGB converter group: planar
   4:2:0 and 4:2:2 (I420, I422V, I422H), YV12, I444, NV21 and 8-bit grey
   into 32-bit RGB (RGB32, the word B | G << 8 | R << 16 | A << 24, bytes
   blue, green, red, alpha in memory; BGR32, red in the low byte), at 1:1
   or with nearest or bilinear (luma) sampling, per pixel or in 2x2 blocks;
   and 32-bit RGB words copied with nearest scaling. The alpha byte is the
   context's alpha. Same calling form as the 24-bit RGB members; these
   take the chroma subsampling from the context, not from hShift and
   vShift. */
#ifndef OPTASNAP_POSTPROCESS_YUV_RGB32_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_YUV_RGB32_CONVERTERS_H

#include "platform/qdk_geometry.h"

typedef struct MPPConvContext MPPConvContext;

OPTA_EXTERN_C_BEGIN

OPTA_API void I420toRGB32_Fast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Fast_NORESAMPLE_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YV12toRGB32_Fast_NORESAMPLE_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void YV12toRGB32_Fast_NORESAMPLE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toBGR32_Fast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Fast_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Fast_90_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toBGR32_Fast_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void NV21toBGR32_Fast_BilNear(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Fast_BilNear(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toBGR32_Fast_BilNear(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void GreytoBGR32_Fast_BilNear(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_R0_Fast_BilNear_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Fast_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toRGB32_Any_Fast_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I444toRGB32_Any_Fast_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void I420toBGR32_Any_Fast_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB2RGBFast_RGBA_N_RESIZE_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);
OPTA_API void RGB32toRGB32_Fast_Resample_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx);

OPTA_EXTERN_C_END

#endif
