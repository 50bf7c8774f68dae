/* Exported members of the planar YUV resample and rotate group: same-format
   copies in any orientation, I420 turned (or scaled) into I422V or I422H
   with the chroma re-picked, and same-format nearest or bilinear (luma)
   resamplers of I420, I422H, I422V and I444 without orientation. Members
   take the source before the destination, check nothing, and are called
   by the group's selector with the conversion context of an MPP handle; a
   flip arrives as negative destination pitches. */
#ifndef OPTASNAP_POSTPROCESS_PLANAR_RESAMPLE_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_PLANAR_RESAMPLE_CONVERTERS_H

#include "platform/qdk_geometry.h"

typedef struct MPPConvContext MPPConvContext;

/* The factor arrays are copies of the context's; startY is the 16.16
   source row one step before the rect's first row (centred for bilinear
   sampling), steps 16.16 (0x10000 at 1:1). */

OPTA_EXTERN_C_BEGIN

OPTA_API void YUV_To_YUV_NOREAMPLE_ROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void YUV_To_YUV_NOREAMPLE_ROTATE_Fast_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_I422_Fast_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_I420_REAMPLE_NOROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_1x1(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I422H_To_I422H_REAMPLE_NOROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I422H_To_I422H_REAMPLE_NOROTATE_BILINEAR_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I422V_To_I422V_REAMPLE_NOROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I422V_To_I422V_REAMPLE_BILINEAR_NOROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I444_To_I444_REAMPLE_NOROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I444_To_I444_REAMPLE_BILINEAR_NOROTATE_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void I420_To_I422_Fast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t srcHSub[3],
    const uint32_t srcVSub[3], const uint32_t dstHSub[3], const uint32_t dstVSub[3],
    uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx);
/* Luma of I420 turned a quarter into YUYV, each destination pair given
   the chroma of its source 2x2 block; and an operation that does nothing. */
OPTA_API void I420_To_YUYV_Fast_NORESAMPLE_90(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3]);
OPTA_API void I420_To_YUYV_Fast_90(void);

OPTA_EXTERN_C_END

#endif
