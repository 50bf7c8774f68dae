// The converter calling convention, the dispatch chain over the converter
// groups, the groups built so far and the generic converter behind them.
#ifndef OPTASNAP_POSTPROCESS_CONVERTER_CHAIN_H
#define OPTASNAP_POSTPROCESS_CONVERTER_CHAIN_H

#include "conversion_pass.h"

// 0 when the band was converted, MERR_UNSUPPORTED when the converter does
// not serve the pair. The band is in source orientation; the destination
// planes point at the band's first destination sample (pitches negated
// when flipping); the source planes address the whole source image.
typedef MERR_CODE (*MPPConverter)(const MRECT* band, const int32_t dstPitch[3],
                                  const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                  uint8_t* srcPlane[3], const MPPConvContext* ctx);

// Offers the band to each group in turn, then to the generic converter.
MERR_CODE ANY_ANY_Bilinear_No_Table(const MRECT* band, const int32_t dstPitch[3],
                                    const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                    uint8_t* srcPlane[3], const MPPConvContext* ctx);

// Converts any accepted pair from the format descriptions: pixel by
// pixel, or for YUV to YUV without blending in runs of columns that give
// the same bytes.
MERR_CODE ANY_ANY_C_SLOW(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                         uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);
// The generic converter's pixel walk for every pair: the result that the
// runs must equal.
MERR_CODE MPPGenericPixelWalk(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                              uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

// Packed YUYV destinations and NV21 from planar 4:2:0.
MERR_CODE YUV_YUV_C_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                         uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

// Eight 16-bit lanes, the scalar twin of a vector register.
struct MPPLanesU16 {
  uint16_t v[8];
};
struct MPPLanesS16 {
  int16_t v[8];
};
// Each lane max(min(x, hi), lo).
MPPLanesU16 Bound_u16(MPPLanesU16 x, MPPLanesU16 lo, MPPLanesU16 hi);
MPPLanesS16 Bound_s16(MPPLanesS16 x, MPPLanesS16 lo, MPPLanesS16 hi);

#endif
