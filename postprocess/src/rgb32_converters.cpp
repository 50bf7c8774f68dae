// 32-bit and 24-bit RGB pair members of the 32-bit RGB group: each one
// line naming its walk (one pixel from a nearest, clamped-nearest or 1:1
// source position, or a bilinear blend per channel) and what it does with
// the source pixel (copy the word, move the channels to the destination's
// positions with an alpha byte, or cut them to a 24-bit word). The members
// named for a block unit or an orientation share the bodies of their
// per-pixel twins: the addressing of the band gives every orientation.
#include "postprocess/rgb32_converters.h"

#include "rgb32_kernels.h"

using namespace rgb32k;

namespace {

enum Cols { kUnit, kNearest, kClamped };

// The source's channels at the destination's positions, alpha given.
struct MoveChannels {
  Unpack u;
  Pack p;
  u32 operator()(u32 w) const { return p(u.R(w), u.G(w), u.B(w)); }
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

// One pixel per band pixel: the source word at the member's column and
// row, turned into the written word by conv and stored in outBytes bytes.
template <class Conv>
void Pixels(const MRECT* r, uint8_t* const s[3], const int32_t sp[3], const Dst& d, const MPPConvContext* ctx,
            int32_t startY, uint32_t stepX, uint32_t stepY, Cols cols, bool toBottom, int inBytes,
            int outBytes, const Conv& conv) {
  auto run = [&](const auto& col, const auto& row) {
    if (inBytes == 4 && outBytes == 4) {
      EachPixel(*r, s[0], sp[0], 4, d, col, row, [&](uint8_t* o, const uint8_t* i) { Store32(o, conv(Load32(i))); });
    } else if (inBytes == 4) {
      EachPixel(*r, s[0], sp[0], 4, d, col, row, [&](uint8_t* o, const uint8_t* i) { Store24(o, conv(Load32(i))); });
    } else {
      EachPixel(*r, s[0], sp[0], 3, d, col, row, [&](uint8_t* o, const uint8_t* i) { Store32(o, conv(Load24(i))); });
    }
  };
  if (cols == kUnit) return run(UnitColsOf(ctx), UnitRowsOf(ctx));
  run(NearestCols{&ctx->pass, stepX, cols == kClamped}, RowsOf(ctx, startY, stepY, r->top, toBottom));
}

struct Copy {
  u32 operator()(u32 w) const { return w; }
};

void CopyWords(const MRECT* r, uint8_t* s[3], const int32_t sp[3], const Dst& d, const MPPConvContext* ctx,
               int32_t startY, uint32_t stepX, uint32_t stepY, bool toBottom) {
  Pixels(r, s, sp, d, ctx, startY, stepX, stepY, kNearest, toBottom, 4, 4, Copy{});
}

// From 24-bit sources: channels by the source's positions, alpha the
// pass's alpha byte.
MoveChannels From24(const MPPConvContext* ctx) { return {SourcePositions(ctx), ByPositions(ctx, ctx->pass.alpha)}; }

// Bilinear from a 32-bit source into 32-bit words (alpha taken from the
// top-left sample) or 24-bit blue, green, red bytes; from a 24-bit source
// into 32-bit words with the pass's alpha.
void Blend(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3],
           int32_t startY, uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx, int inBytes, int outBytes) {
  const yuvk::BilinearLuma b{&ctx->pass, stepX, stepY, startY, r->top};
  const Dst dst = DstOf(ctx, d[0], dp[0]);
  const Unpack u = SourcePositions(ctx);
  if (outBytes == 3) {
    EachBlend(*r, s[0], sp[0], inBytes, dst, b, u,
              [](uint8_t* o, u32 R, u32 G, u32 B, u32) { Store24(o, B | G << 8 | R << 16); });
    return;
  }
  const Pack p = ByPositions(ctx, inBytes == 4 ? 0 : ctx->pass.alpha);
  const u32 keepAlpha = inBytes == 4 ? 1 : 0;
  EachBlend(*r, s[0], sp[0], inBytes, dst, b, u, [&](uint8_t* o, u32 R, u32 G, u32 B, u32 w00) {
    Store32(o, p(R, G, B) | ((w00 >> 24) * keepAlpha) << p.a);
  });
}

}  // namespace

// 32-bit word copies, nearest.
OPTA_RGB32_DEFINE(RGB2RGBFast_BGR32_N_RESIZE_4x4) {
  CopyWords(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, false);
}
// Upright only: forward 4-byte stores whatever the context's sample step.
OPTA_RGB32_DEFINE(RGB2RGBFast_BGR32_N_RESIZE_4x4_R0) {
  CopyWords(r, s, sp, Dst{d[0], dp[0], 4}, ctx, startY, stepX, stepY, false);
}
OPTA_RGB32_DEFINE(RGB2RGBFast_BGR32_N_RESIZE_1x1) {
  CopyWords(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, false);
}
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB32_N_RESIZE) {
  CopyWords(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, true);
}

// Bilinear 32-bit to 32-bit and to 24-bit.
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1) {
  Blend(r, s, d, sp, dp, startY, stepX, stepY, ctx, 4, 4);
}
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4) {
  Blend(r, s, d, sp, dp, startY, stepX, stepY, ctx, 4, 4);
}
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1) {
  Blend(r, s, d, sp, dp, startY, stepX, stepY, ctx, 4, 3);
}
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2) {
  Blend(r, s, d, sp, dp, startY, stepX, stepY, ctx, 4, 3);
}

// 32-bit to 24-bit, nearest, channels through their masks.
OPTA_RGB32_DEFINE(RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4) {
  Pixels(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, kNearest, false, 4, 3, CutChannels{ctx});
}

// 24-bit to 32-bit.
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial) {
  Pixels(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, kUnit, false, 3, 4, From24(ctx));
}
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB24_TO_RGB32__NoResample) {
  Pixels(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, kUnit, false, 3, 4, From24(ctx));
}
// Byte 0 to red's position, byte 1 to green's, byte 2 to blue's.
OPTA_RGB32_DEFINE(RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4) {
  const MoveChannels m{Unpack{0, 8, 16}, ByPositions(ctx, ctx->pass.alpha)};
  Pixels(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, kNearest, false, 3, 4, m);
}
// Clamped nearest columns, rows from the first-row coordinate handed over.
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2) {
  Pixels(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, kClamped, false, 3, 4, From24(ctx));
}
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1) {
  Blend(r, s, d, sp, dp, startY, stepX, stepY, ctx, 3, 4);
}
// The three bytes kept in their order below the alpha byte.
OPTA_RGB32_DEFINE(RGB2RGBFast_RGB24_TO_RGB32__Nearest_RESIZE_1x1) {
  const MoveChannels m{Unpack{0, 8, 16}, Pack{0, 8, 16, 24, ctx->pass.alpha & 0xFF}};
  Pixels(r, s, sp, DstOf(ctx, d[0], dp[0]), ctx, startY, stepX, stepY, kNearest, false, 3, 4, m);
}
