/* Exported members of the packed YUYV writers: YUYV (Y0 U Y1 V per pixel
   pair) from planar YUV, 24-bit RGB (blue, green, red in memory, through
   the RGB-to-YUV table), 8-bit grey (chroma 128) and YUYV itself, at 1:1
   or with nearest sampling, per pixel or in 2x2 blocks, in the
   orientations their names give. YUV samples are copied as they are.
   Members take the source before the destination, check nothing, and
   are called by the group's selector with the conversion context of an
   MPP handle; a flip arrives as negative destination pitches. */
#ifndef OPTASNAP_POSTPROCESS_YUYV_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_YUYV_CONVERTERS_H

#include "platform/qdk_geometry.h"

typedef struct MPPConvContext MPPConvContext;

/* Steps are 16.16 source steps (0x10000 at 1:1), startY the 16.16 source
   row one step before the rect's first row; the 1:1 members read neither. */

OPTA_EXTERN_C_BEGIN

/* Per pixel in any orientation, two-row word members, YUYV onto itself;
   I420toYUYVFast does nothing. */
OPTA_API void I420toYUYVFast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420toYUYVFast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24toYUYVFast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void GraytoYUYVFast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420toYUYVFast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24toYUYVFast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420toYUYVFast_RESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24toYUYVFast_RESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void GraytoYUYVFast_RESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420toYUYVFast_RESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUYVtoYUYVFast_NORESAMPLE(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUYVtoYUYVFast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUYVtoYUYVFast_NORESAMPLE_180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUYVtoYUYVFast_NORESAMPLE_270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_NOREAMPLE_ROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_NOREAMPLE_ROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_NOREAMPLE_ROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void GraytoYUYVFast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const MPPConvContext* ctx);

/* 2x2 blocks: none, _SXY transpose, _R270 transpose + flip, _MLR mirror,
   _R180 mirror + flip, _R90 transpose + mirror. */
OPTA_API void I420_To_YUYV_Fast_NORESAMPLE_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_NORESAMPLE_2x2_SXY(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_NORESAMPLE_2x2_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_NORESAMPLE_2x2_MLR(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_NORESAMPLE_2x2_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_NORESAMPLE_2x2_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_2x2_SXY(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_2x2_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_2x2_MLR(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_2x2_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_YUYV_Fast_2x2_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_NORESAMPLE_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_NORESAMPLE_2x2_SXY(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_NORESAMPLE_2x2_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_NORESAMPLE_2x2_MLR(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_NORESAMPLE_2x2_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_NORESAMPLE_2x2_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_2x2_SXY(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_2x2_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_2x2_MLR(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_2x2_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void RGB24_To_YUYV_Fast_2x2_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_NORESAMPLE_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_NORESAMPLE_2x2_SXY(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_NORESAMPLE_2x2_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_NORESAMPLE_2x2_MLR(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_NORESAMPLE_2x2_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_NORESAMPLE_2x2_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_2x2(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_2x2_SXY(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_2x2_R270(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_2x2_MLR(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_2x2_R180(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_YUYV_Fast_2x2_R90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);

OPTA_EXTERN_C_END

#endif
