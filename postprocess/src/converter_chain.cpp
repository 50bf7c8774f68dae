// The dispatch chain: each converter group in a fixed order gets the band
// and converts it or passes it on; the generic converter takes the rest.
#include "converter_chain.h"

#include "grey_selector.h"
#include "planar_resample_selector.h"
#include "rgb24_selector.h"
#include "rgb32_selector.h"
#include "rgb565_selector.h"
#include "yuv2yuv_selector.h"
#include "yuv_rgb32_selector.h"

namespace {

// Group slots in chain order. A slot without a group passes the band on.
//  1 24-bit RGB pairs          2 YUV to YUV without range table
//  3 16-bit RGB pairs          4 planar YUV resample and rotate
//  5 YUYV and NV21 range table 6 YUV and grey to 32-bit RGB
//  7 32-bit RGB and YUYV/NV    8 32-bit RGB pairs
//  9 grey destinations
constexpr MPPConverter kGroups[9] = {
    ANY_ANY_C_FAST_R8G8B8, YUV2YUV_Fast,    ANY_ANY_C_FAST_R5G6B5, I420_To_I422_Fast, YUV_YUV_C_FAST,
    YUV_RGB32_C_FAST,      YUYV_RGB32_FAST, ANY_ANY_C_FAST_RGB32,  Gray2Gray_C_FAST,
};

}  // namespace

MERR_CODE ANY_ANY_Bilinear_No_Table(const MRECT* band, const int32_t dstPitch[3],
                                    const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                    uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  for (MPPConverter group : kGroups) {
    if (group != nullptr && group(band, dstPitch, srcPitch, dstPlane, srcPlane, ctx) == MERR_NONE)
      return MERR_NONE;
  }
  ANY_ANY_C_SLOW(band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
  return MERR_NONE;
}

namespace {

template <typename Lanes>
Lanes Bound(Lanes x, Lanes lo, Lanes hi) {
  Lanes r;
  for (int i = 0; i < 8; ++i) {
    const auto m = x.v[i] < hi.v[i] ? x.v[i] : hi.v[i];
    r.v[i] = m > lo.v[i] ? m : lo.v[i];
  }
  return r;
}

}  // namespace

MPPLanesU16 Bound_u16(MPPLanesU16 x, MPPLanesU16 lo, MPPLanesU16 hi) { return Bound(x, lo, hi); }
MPPLanesS16 Bound_s16(MPPLanesS16 x, MPPLanesS16 lo, MPPLanesS16 hi) { return Bound(x, lo, hi); }
