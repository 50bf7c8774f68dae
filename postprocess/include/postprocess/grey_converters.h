/* Exported members of the grey converter group: 8-bit grey destinations
   filled from an 8-bit grey source (copies, nearest and bilinear
   resampling, any orientation) or from the luma plane of a planar YUV
   source (bilinear). Only plane 0 of either side is read or written; the
   samples keep their values whatever the colour spaces say. Members take
   the source before the destination, check nothing, and are called by the
   group's selector with the conversion context of an MPP handle. */
#ifndef OPTASNAP_POSTPROCESS_GREY_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_GREY_CONVERTERS_H

#include "platform/qdk_geometry.h"

typedef struct MPPConvContext MPPConvContext;

/* Two argument forms. Positional: steps are 16.16 source steps (0x10000
   at 1:1), startY the 16.16 source row one step before the rect's first
   row. Factor: four one-word luma factors (not read; the member finds its
   own start rows) and the steps. */

OPTA_EXTERN_C_BEGIN

OPTA_API void Gray_To_Gray_BILINEAR_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray_To_Gray_Nearest_Fast(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);

OPTA_API void Gray2Gray_C_NORESAMPLE_FAST(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t* srcHSub,
    const uint32_t* srcVSub, const uint32_t* dstHSub, const uint32_t* dstVSub, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray2Gray_C_NORESAMPLE_FAST_4x4(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t* srcHSub,
    const uint32_t* srcVSub, const uint32_t* dstHSub, const uint32_t* dstVSub, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray2Gray_C_RESAMPLE_NOROTATE_FAST(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t* srcHSub,
    const uint32_t* srcVSub, const uint32_t* dstHSub, const uint32_t* dstVSub, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t* srcHSub,
    const uint32_t* srcVSub, const uint32_t* dstHSub, const uint32_t* dstVSub, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);
OPTA_API void Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_4X4_FAST(
    const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
    const int32_t srcPitch[3], const int32_t dstPitch[3], const uint32_t* srcHSub,
    const uint32_t* srcVSub, const uint32_t* dstHSub, const uint32_t* dstVSub, uint32_t stepX,
    uint32_t stepY, const MPPConvContext* ctx);

OPTA_EXTERN_C_END

#endif
