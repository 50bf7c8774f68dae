// NV12, NV21 and I444 to 32-bit RGB members of the 32-bit RGB group: 1:1
// or with bilinear luma (chroma at the integer part of the clamped luma
// position), colour from the pass's YUV-to-RGB table, the word packed at
// the destination's positions or in a fixed layout. Each chroma sample is
// the one that covers the source pixel: interleaved pairs two bytes apart
// for NV12 and NV21 (the plane binding orders U and V), full-size planes
// for I444.
#include "postprocess/rgb32_converters.h"

#include "rgb_kernels.h"

using namespace rgbk;

namespace {

// Upright bands only: the selector picks these members for no other.
template <Sampling S, ChromaAt CH>
void YuvTo32(const Call& c, u32 hS, u32 vS, Pack pack) {
  const Dst d = DstOf(c, yuvk::kUpright);
  WithPut32(c.ctx, pack, [&](const auto& put) { YuvToRgbBand<S, CH, false>(c, hS, vS, S == kTaps, d, put); });
}

}  // namespace

// The selector hands hShift = vShift = 1 to the 1:1 NV members.
OPTA_RGB_MEMBER(NV12_TO_RGB32Fast_NORESAMPLE_4x4) { YuvTo32<kUnit, kPairs>(OPTA_RGB_CALL, hShift, vShift, kOwnFields); }
OPTA_RGB_MEMBER(NV21_TO_RGB32Fast_NORESAMPLE_4x4) { YuvTo32<kUnit, kPairs>(OPTA_RGB_CALL, hShift, vShift, kOwnFields); }
OPTA_RGB_MEMBER(NV12_TO_RGB32Fast_NORESAMPLE) { YuvTo32<kUnit, kPairs>(OPTA_RGB_CALL, hShift, vShift, kOwnFields); }
OPTA_RGB_MEMBER(NV21_TO_RGB32Fast_NORESAMPLE) { YuvTo32<kUnit, kPairs>(OPTA_RGB_CALL, hShift, vShift, kOwnFields); }
// Chroma shifts from the U plane's factors; fixed RGB32 words.
OPTA_RGB_MEMBER(NV21toRGB32_Fast_BilNear) {
  YuvTo32<kTaps, kPairs>(OPTA_RGB_CALL, SrcHShift(ctx), SrcVShift(ctx), kRgb32);
}
OPTA_RGB_MEMBER(I444_TO_RGB32Fast_NORESAMPLE) { YuvTo32<kUnit, kFactors>(OPTA_RGB_CALL, 0, 0, kOwnFields); }
OPTA_RGB_MEMBER(I444toBGR32_Fast_BilNear) { YuvTo32<kTaps, kFactors>(OPTA_RGB_CALL, 0, 0, kOwnFields); }
