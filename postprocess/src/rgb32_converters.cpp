// 32-bit and 24-bit RGB pair members of the 32-bit RGB group: each one
// line naming its walk (one pixel from a nearest, clamped-nearest or 1:1
// source position, or a bilinear blend per channel) and what it does with
// the source pixel (copy the word, move the channels to the destination's
// positions with an alpha byte, or cut them to a 24-bit word). The members
// named for a block unit or an orientation share the bodies of their
// per-pixel twins: the addressing of the band gives every orientation.
#include "postprocess/rgb32_converters.h"

#include "rgb_kernels.h"

using namespace rgbk;

namespace {

// The source's channels at the destination's fields, alpha given.
struct MoveChannels {
  Get32 get;
  Put32 put;
  u32 operator()(u32 w) const {
    const Rgb c = get(w);
    return put.Word(c.r, c.g, c.b);
  }
};

// Each channel's bits at the top of a byte, cut to the destination's size
// and put at its position.
struct CutChannels {
  const MPPConvContext* ctx;
  u32 operator()(u32 w) const {
    u32 out = 0;
    for (int c = 0; c < 3; ++c) {
      const u32 bits = ctx->srcChanBits[c];
      const u32 top = bits == 0 ? 0 : ((w >> ctx->srcChanShift[c]) << (32 - bits)) >> 24;
      out |= (top >> (8 - ctx->dstChanBits[c])) << ctx->dstChanShift[c];
    }
    return out;
  }
};

// One pixel per band pixel: the source word (inBytes bytes) at the
// member's column and row, turned into the written word by conv and stored
// in outBytes bytes.
template <Sampling S, int InBytes, int OutBytes, class Conv>
void Pixels(const Call& c, Dst d, const Conv& conv) {
  RgbToRgbBand<S, InBytes>(c, false, d, [conv](uint8_t* o, const uint8_t* i) {
    const u32 w = conv(InBytes == 4 ? Load32(i) : Load24(i));
    OutBytes == 4 ? Store32(o, w) : Store24(o, w);
  });
}

struct Copy {
  u32 operator()(u32 w) const { return w; }
};

Dst Oriented(const Call& c) { return DstOf(c, yuvk::FromContext(c.ctx)); }

void CopyWords(const Call& c, Dst d) { Pixels<kNearestInClip, 4, 4>(c, d, Copy{}); }

// From 24-bit sources: channels by the source's positions, alpha the
// pass's alpha byte.
MoveChannels From24(const MPPConvContext* ctx) { return {SourcePositions(ctx), Put32Fields(ctx, ctx->pass.alpha)}; }

// Bilinear per byte from a 32-bit RGB32 source into RGB32 words (alpha
// taken from the top-left sample) or 24-bit blue, green, red bytes; from a
// 24-bit source into 32-bit words with the pass's alpha.
void Blend32To32(const Call& c) {
  RgbToRgbBand<kTaps, 3>(c, true, Oriented(c), [](uint8_t* o, const uint8_t* px) { Store32(o, Load32(px)); });
}
void Blend32To24(const Call& c) {
  RgbToRgbBand<kTaps, 3>(c, true, Oriented(c), [](uint8_t* o, const uint8_t* px) { Store24(o, Load24(px)); });
}
void Blend24To32(const Call& c) {
  const MoveChannels m = From24(c.ctx);
  RgbToRgbBand<kTaps, 3>(c, true, Oriented(c), [m](uint8_t* o, const uint8_t* px) { Store32(o, m(Load24(px))); });
}

}  // namespace

// 32-bit word copies, nearest.
OPTA_RGB_MEMBER(RGB2RGBFast_BGR32_N_RESIZE_4x4) { CopyWords(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL)); }
// Upright only: forward 4-byte stores whatever the context's sample step.
OPTA_RGB_MEMBER(RGB2RGBFast_BGR32_N_RESIZE_4x4_R0) { CopyWords(OPTA_RGB_CALL, Dst{dstPlane[0], 4, dstPitch[0]}); }
OPTA_RGB_MEMBER(RGB2RGBFast_BGR32_N_RESIZE_1x1) { CopyWords(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL)); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB32_N_RESIZE) { CopyWords(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL)); }

// Bilinear 32-bit to 32-bit and to 24-bit.
OPTA_RGB_MEMBER(RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1) { Blend32To32(OPTA_RGB_CALL); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4) { Blend32To32(OPTA_RGB_CALL); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1) { Blend32To24(OPTA_RGB_CALL); }
OPTA_RGB_MEMBER(RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2) { Blend32To24(OPTA_RGB_CALL); }

// 32-bit to 24-bit, nearest, channels through their masks.
OPTA_RGB_MEMBER(RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4) {
  Pixels<kNearestInClip, 4, 3>(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL), CutChannels{ctx});
}

// 24-bit to 32-bit.
OPTA_RGB_MEMBER(RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial) {
  Pixels<kUnit, 3, 4>(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL), From24(ctx));
}
OPTA_RGB_MEMBER(RGB2RGBFast_RGB24_TO_RGB32__NoResample) {
  Pixels<kUnit, 3, 4>(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL), From24(ctx));
}
// Byte 0 to red's position, byte 1 to green's, byte 2 to blue's.
OPTA_RGB_MEMBER(RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4) {
  const MoveChannels m{kGetBgr32, Put32Fields(ctx, ctx->pass.alpha)};
  Pixels<kNearestInClip, 3, 4>(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL), m);
}
// Clamped nearest columns, rows from the first-row coordinate handed over.
OPTA_RGB_MEMBER(RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2) {
  Pixels<kClamped, 3, 4>(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL), From24(ctx));
}
OPTA_RGB_MEMBER(RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1) { Blend24To32(OPTA_RGB_CALL); }
// The three bytes kept in their order below the alpha byte.
OPTA_RGB_MEMBER(RGB2RGBFast_RGB24_TO_RGB32__Nearest_RESIZE_1x1) {
  const MoveChannels m{kGetBgr32, Put32{0, 8, 16, (ctx->pass.alpha & 0xFFu) << 24}};
  Pixels<kNearestInClip, 3, 4>(OPTA_RGB_CALL, Oriented(OPTA_RGB_CALL), m);
}
