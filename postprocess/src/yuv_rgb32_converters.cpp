// Members of the YUV-to-32-bit RGB group, each one line naming its
// sampling, where its chroma lies (by the source's factors, interleaved
// pairs, neutral for grey; per pixel or one pair per 2x2 block), how its
// word is packed and its orientation (the context's, or the fixed one of
// a member named for a turn or for no orientation). The chroma shifts come
// from the context's source factors.
#include "postprocess/yuv_rgb32_converters.h"
#include "rgb_kernels.h"

using namespace rgbk;

namespace {

template <Sampling S, ChromaAt CH, bool Block>
void YuvTo32(const Call& c, Pack pack, Turn t) {
  const MPPConvContext* ctx = c.ctx;
  // Interpolating members take centred columns only when the pass is
  // bilinear; on a nearest pass they interpolate at the nearest positions.
  const bool centred = S == kTaps && ctx->bilinear != 0;
  const Dst d = DstOf(c, t);
  WithPut32(ctx, pack, [&](const auto& put) {
    YuvToRgbBand<S, CH, Block>(c, SrcHShift(ctx), SrcVShift(ctx), centred, d, put);
  });
}

void CopyWords(const Call& c) {
  RgbToRgbBand<kNearest, 4>(c, false, DstOf(c, yuvk::FromContext(c.ctx)),
                            [](uint8_t* o, const uint8_t* s) { Store32(o, Load32(s)); });
}

constexpr Turn kUp = yuvk::kUpright;
constexpr Turn kTurned = yuvk::kTransposedMirrored;

}  // namespace

#define OPTA_CTX_TURN yuvk::FromContext(ctx)

OPTA_RGB_MEMBER(I420toRGB32_Fast_NORESAMPLE_90) { YuvTo32<kUnit, kFactors, true>(OPTA_RGB_CALL, kRgb32, kTurned); }
OPTA_RGB_MEMBER(I420toRGB32_Fast_NORESAMPLE) { YuvTo32<kUnit, kFactors, true>(OPTA_RGB_CALL, kOwnPositions, kUp); }
OPTA_RGB_MEMBER(I420toRGB32_Fast_NORESAMPLE_1x1) { YuvTo32<kUnit, kFactors, false>(OPTA_RGB_CALL, kOwnPositions, kUp); }
OPTA_RGB_MEMBER(YV12toRGB32_Fast_NORESAMPLE_1x1) { YuvTo32<kUnit, kFactors, false>(OPTA_RGB_CALL, kOwnPositions, kUp); }
OPTA_RGB_MEMBER(YV12toRGB32_Fast_NORESAMPLE_4x4) { YuvTo32<kUnit, kFactors, true>(OPTA_RGB_CALL, kOwnPositions, kUp); }
OPTA_RGB_MEMBER(I420toBGR32_Fast_NORESAMPLE) { YuvTo32<kUnit, kFactors, true>(OPTA_RGB_CALL, kBgr32, kUp); }
OPTA_RGB_MEMBER(I420toRGB32_Fast_90) { YuvTo32<kNearest, kFactors, false>(OPTA_RGB_CALL, kRgb32, kTurned); }
OPTA_RGB_MEMBER(I420toRGB32_Fast_90_1x1) { YuvTo32<kNearest, kFactors, false>(OPTA_RGB_CALL, kRgb32, OPTA_CTX_TURN); }
OPTA_RGB_MEMBER(I420toRGB32_Fast) { YuvTo32<kNearest, kFactors, false>(OPTA_RGB_CALL, kRgb32, kUp); }
OPTA_RGB_MEMBER(I420toBGR32_Fast_4x4) { YuvTo32<kNearest, kFactors, false>(OPTA_RGB_CALL, kBgr32, kUp); }
OPTA_RGB_MEMBER(I420toRGB32_Fast_1x1) { YuvTo32<kNearest, kFactors, false>(OPTA_RGB_CALL, kRgb32, kUp); }
OPTA_RGB_MEMBER(NV21toBGR32_Fast_BilNear) { YuvTo32<kTaps, kPairs, false>(OPTA_RGB_CALL, kBgr32, OPTA_CTX_TURN); }
OPTA_RGB_MEMBER(I420toRGB32_Fast_BilNear) { YuvTo32<kTaps, kFactors, false>(OPTA_RGB_CALL, kRgb32, OPTA_CTX_TURN); }
OPTA_RGB_MEMBER(I420toBGR32_Fast_BilNear) { YuvTo32<kTaps, kFactors, false>(OPTA_RGB_CALL, kOwnPositions, OPTA_CTX_TURN); }
OPTA_RGB_MEMBER(GreytoBGR32_Fast_BilNear) { YuvTo32<kTaps, kNeutral, false>(OPTA_RGB_CALL, kOwnPositions, OPTA_CTX_TURN); }
OPTA_RGB_MEMBER(I420toRGB32_R0_Fast_BilNear_4x4) { YuvTo32<kTaps, kFactors, true>(OPTA_RGB_CALL, kRgb32, kUp); }
OPTA_RGB_MEMBER(I420toRGB32_Any_Fast_1x1) { YuvTo32<kClamped, kFactors, false>(OPTA_RGB_CALL, kRgb32, OPTA_CTX_TURN); }
OPTA_RGB_MEMBER(I444toRGB32_Any_Fast_1x1) { YuvTo32<kClamped, kFactors, false>(OPTA_RGB_CALL, kOwnPositions, OPTA_CTX_TURN); }
OPTA_RGB_MEMBER(I420toBGR32_Any_Fast_1x1) { YuvTo32<kClamped, kFactors, false>(OPTA_RGB_CALL, kOwnPositions, OPTA_CTX_TURN); }

// 32-bit words copied unchanged from their nearest source pixel.
OPTA_RGB_MEMBER(RGB2RGBFast_RGBA_N_RESIZE_4x4) { CopyWords(OPTA_RGB_CALL); }
OPTA_RGB_MEMBER(RGB32toRGB32_Fast_Resample_4x4) { CopyWords(OPTA_RGB_CALL); }

#undef OPTA_CTX_TURN
