// Members of the 24-bit RGB group, each one line naming its band walk
// (YUV to RGB, RGB to RGB, RGB to planar YUV), its sampling, where its
// chroma lies, its byte order and its orientation: the context's, or the
// fixed one of a member named for a turn (those ignore the sample step's
// sign and write in their own direction; a flip always comes in the pitch).
#include <cstring>

#include "postprocess/rgb24_converters.h"
#include "rgb_kernels.h"

using namespace rgbk;

namespace {

Turn Oriented(const Call& c) { return yuvk::FromContext(c.ctx); }

// Planar YUV or NV21 into 24-bit RGB.
template <Sampling S, ChromaAt CH>
void YuvTo24(const Call& c, Order order, Turn t) {
  YuvToRgbBand<S, CH, false>(c, c.hShift, c.vShift, S == kTaps, DstOf(c, t), Put24{order});
}

// 24-bit RGB into 24-bit RGB, bytes kept or red and blue exchanged.
template <Sampling S>
void Rgb24To24(const Call& c, bool swap, Turn t) {
  const Dst d = DstOf(c, t);
  if (swap) {
    RgbToRgbBand<S, 3>(c, S == kTaps, d, [](uint8_t* o, const uint8_t* s) {
      o[0] = s[2];
      o[1] = s[1];
      o[2] = s[0];
    });
  } else {
    RgbToRgbBand<S, 3>(c, S == kTaps, d, [](uint8_t* o, const uint8_t* s) { std::memcpy(o, s, 3); });
  }
}

// R8G8B8 (blue, green, red in memory) into planar YUV.
template <Sampling S>
void Rgb24ToYuv(const Call& c, Turn t) {
  RgbToYuvBand<S>(c, t, [](const uint8_t* row, i32 col) {
    const uint8_t* s = row + static_cast<intptr_t>(col) * 3;
    return Rgb{s[2], s[1], s[0]};
  });
}

// 1:1 copy: whole rows where the destination runs rightwards.
void Copy24(const Call& c) {
  const Dst d = DstOf(c, Oriented(c));
  const MRECT& r = *c.rect;
  const MPPPass& p = c.ctx->pass;
  if (d.col != 3 || r.right <= r.left) return Rgb24To24<kUnit>(c, false, Oriented(c));
  const i32 sx = r.left - (p.dstOriginX - p.srcOriginX), dy = p.dstOriginY - p.srcOriginY;
  for (i32 y = r.top; y < r.bottom; ++y)
    std::memcpy(d.At(0, y - r.top), c.src[0] + static_cast<intptr_t>(y - dy) * c.srcPitch[0] + sx * 3,
                static_cast<size_t>(r.right - r.left) * 3);
}

}  // namespace

OPTA_RGB_MEMBER(RGB2YUVFast_NORESAMPLE) { Rgb24ToYuv<kUnit>(OPTA_RGB_CALL, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_2x2) { Rgb24ToYuv<kUnit>(OPTA_RGB_CALL, yuvk::kUpright); }
OPTA_RGB_MEMBER(RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4) { Rgb24ToYuv<kUnit>(OPTA_RGB_CALL, yuvk::kUpright); }
OPTA_RGB_MEMBER(RGB2YUVFast) { Rgb24ToYuv<kTaps>(OPTA_RGB_CALL, yuvk::FromContext(ctx)); }

OPTA_RGB_MEMBER(RGB2RGBFast) { Rgb24To24<kTaps>(OPTA_RGB_CALL, false, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4_R0) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::kUpright); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4_VERTICAL) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::kUpright); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4_SwapXY) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::kTransposed); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4_R270) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::kTransposed); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4_R90) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::kTransposedMirrored); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4_R180) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::kMirrored); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_4x4_HORIZONTAL) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::kMirrored); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE) { Rgb24To24<kNearest>(OPTA_RGB_CALL, false, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(BGR2RGBFast_RGB888_N_RESIZE_4x4) { Rgb24To24<kNearest>(OPTA_RGB_CALL, true, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB888_N_RESIZE_2x2) { Rgb24To24<kTaps>(OPTA_RGB_CALL, false, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(RGB2RGBFast_Nearest) { Rgb24To24<kClamped>(OPTA_RGB_CALL, false, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(RGB2RGBFast_NORESAMPLE) { Copy24(OPTA_RGB_CALL); }

OPTA_RGB_MEMBER(YUV2RGBFast) { YuvTo24<kTaps, kFactors>(OPTA_RGB_CALL, kBlueFirst, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(YUV2RGBFast_B8G8R8) { YuvTo24<kTaps, kFactors>(OPTA_RGB_CALL, kRedFirst, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(YUV2RGBFast_NORESAMPLE) { YuvTo24<kUnit, kShiftApart>(OPTA_RGB_CALL, kBlueFirst, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(YUV2RGBFast_NORESAMPLE_B8G8R8) { YuvTo24<kUnit, kShiftApart>(OPTA_RGB_CALL, kRedFirst, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(YUV2RGBFast_R8G8B8_Nearest) { YuvTo24<kClamped, kFactors>(OPTA_RGB_CALL, kBlueFirst, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(YUV2RGBFast_B8G8R8_Nearest) { YuvTo24<kClamped, kFactors>(OPTA_RGB_CALL, kRedFirst, yuvk::FromContext(ctx)); }
OPTA_RGB_MEMBER(NV21_To_RGB888_NoResample_1x1) { YuvTo24<kUnit, kPairs>(OPTA_RGB_CALL, kBlueFirst, yuvk::kUpright); }

// Each 32-bit word's channels, found at the source's own bit positions,
// stored blue, green, red.
OPTA_RGB_MEMBER(RGB2RGBFast_RGB32_TO_RGB24_NORESAMPLE) {
  const u32 sR = ctx->srcChanShift[0], sG = ctx->srcChanShift[1], sB = ctx->srcChanShift[2];
  const Call c = OPTA_RGB_CALL;
  RgbToRgbBand<kUnit, 4>(c, false, DstOf(c, yuvk::FromContext(ctx)), [=](uint8_t* o, const uint8_t* s) {
    const u32 w = Load32(s);
    o[0] = static_cast<uint8_t>(w >> sB);
    o[1] = static_cast<uint8_t>(w >> sG);
    o[2] = static_cast<uint8_t>(w >> sR);
  });
}
