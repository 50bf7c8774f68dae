/* Exported NV21 converters: planar YUV 4:2:0 (and grey for the 4x4 copy)
   into NV21, optionally through the conversion's range table. They take
   the source before the destination, check nothing and are called by the
   converter chain with a conversion context of an MPP handle. */
#ifndef OPTASNAP_POSTPROCESS_NV21_CONVERTERS_H
#define OPTASNAP_POSTPROCESS_NV21_CONVERTERS_H

#include "platform/qdk_geometry.h"

typedef struct MPPConvContext MPPConvContext;

OPTA_EXTERN_C_BEGIN

OPTA_API void YUV2NV21_LookupTable_R0(const MRECT* band, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
                                      const int32_t srcPitch[3], const int32_t dstPitch[3],
                                      int32_t startY, uint32_t stepX, uint32_t stepY,
                                      const MPPConvContext* ctx);
OPTA_API void YUV2NV21_LookupTable_Nearest_RESAMPLE_R0_1x1(
    const MRECT* band, uint8_t* srcPlane[3], uint8_t* dstPlane[3], const int32_t srcPitch[3],
    const int32_t dstPitch[3], int32_t startY, uint32_t stepX, uint32_t stepY,
    const MPPConvContext* ctx);
OPTA_API void YUV2NV21_LookupTable_BILINEAR_NOROTATE_Fast(
    const MRECT* band, uint8_t* srcPlane[3], uint8_t* dstPlane[3], const int32_t srcPitch[3],
    const int32_t dstPitch[3], int32_t startY, uint32_t stepX, uint32_t stepY,
    const MPPConvContext* ctx);
OPTA_API void I420_To_NV21_Fast(const MRECT* band, uint8_t* srcPlane[3], uint8_t* dstPlane[3],
                                const int32_t srcPitch[3], const int32_t dstPitch[3],
                                int32_t startY, uint32_t stepX, uint32_t stepY,
                                const MPPConvContext* ctx);
/* nv21Order 1: V U byte order, anything else U V (NV12). */
OPTA_API void YUV2NV21_LookupTable_R0_4x4(const MRECT* band, uint8_t* srcPlane[3],
                                          uint8_t* dstPlane[3], const int32_t srcPitch[3],
                                          const int32_t dstPitch[3], int32_t startY,
                                          uint32_t stepX, uint32_t stepY,
                                          const MPPConvContext* ctx, uint32_t nv21Order);

OPTA_EXTERN_C_END

#endif
