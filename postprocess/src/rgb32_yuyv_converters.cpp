// 32-bit RGB to and from packed YUYV, and 32-bit RGB to NV12 and NV21, at
// 1:1: the members of the YUYV_RGB32_FAST group.
//
// The YUYV writers differ only in their fixed direction and in which pixel
// of a pair gives each chroma byte. A pair of band pixels p0, p1 (along a
// band row, or down a band column when transposing) is written as one
// word Y0 | Cb << 8 | Y1 << 16 | Cr << 24: forward, p0 is Y0 and p1 is Y1;
// mirrored, p1 is Y0 and p0 is Y1, the pair starting two bytes before p0.
// Each pixel's slot takes its own chroma, or (the mirrored BGR32 writer)
// its partner's. A pair cut by the band's edge writes its one pixel and
// the chroma byte after it.
//
// The NV writers store Y per pixel and each 2x2 chroma cell's Cb and Cr
// from the cell's last pixel inside the band (its bottom-right one).
#include "postprocess/rgb32_converters.h"

#include "rgb_kernels.h"

using namespace rgbk;

namespace {

// Red's position in the source word: 16 for RGB32 (bytes B, G, R, A), 0
// for BGR32 (bytes R, G, B, A); blue's is the other one. A compile-time
// layout keeps the channel shifts constant in the loops.
template <u32 kRed>
constexpr Get32 kLayout = {kRed, 8, 16 - kRed};
constexpr u32 kRgb32Red = 16, kBgr32Red = 0;
constexpr intptr_t kPairStep = 2;  // bytes per YUYV pixel

struct Writer {
  bool transposed, mirrored, partner;
};

// The writer's direction and pairing fixed at compile time as well.
template <u32 kRed, bool kTransposed, bool kMirrored, bool kPartner>
void ToYuyv(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
            const MPPConvContext* ctx) {
  constexpr Writer k = {kTransposed, kMirrored, kPartner};
  constexpr Get32 get = kLayout<kRed>;
  const ToYuv t = ToYuvOf(ctx);
  const i32 dx = yuvk::UnitCols(ctx->pass).d, dy = yuvk::UnitRows(ctx->pass).d;
  const i32 w = r->right - r->left, h = r->bottom - r->top;
  const i32 nAlong = k.transposed ? h : w, nAcross = k.transposed ? w : h;
  if (nAlong <= 0 || nAcross <= 0) return;
  // Source byte steps along and across the walk.
  const intptr_t pitch = sp[0];
  const intptr_t sAlong = k.transposed ? pitch : 4, sAcross = k.transposed ? 4 : pitch;
  const uint8_t* first = s[0] + static_cast<intptr_t>(r->top - dy) * pitch + 4 * static_cast<intptr_t>(r->left - dx);
  auto Y = [&](u32 px) { return static_cast<u32>(t.Y(get(px))); };
  auto Cb = [&](u32 px) { return static_cast<u32>(t.Cb(get(px))); };
  auto Cr = [&](u32 px) { return static_cast<u32>(t.Cr(get(px))); };
  for (i32 a = 0; a < nAcross; ++a) {
    const uint8_t* in = first + a * sAcross;
    uint8_t* line = d[0] + static_cast<intptr_t>(a) * dp[0];
    i32 i = 0;
    if constexpr (!k.mirrored) {
      for (; i + 1 < nAlong; i += 2) {
        const u32 p0 = Load32(in + i * sAlong), p1 = Load32(in + (i + 1) * sAlong);
        const u32 cb = Cb(k.partner ? p1 : p0), cr = Cr(k.partner ? p0 : p1);
        Store32(line + i * kPairStep, Y(p0) | cb << 8 | Y(p1) << 16 | cr << 24);
      }
    } else {
      for (; i + 1 < nAlong; i += 2) {
        const u32 p0 = Load32(in + i * sAlong), p1 = Load32(in + (i + 1) * sAlong);
        const u32 cb = Cb(k.partner ? p0 : p1), cr = Cr(k.partner ? p1 : p0);
        Store32(line - (i + 1) * kPairStep, Y(p1) | cb << 8 | Y(p0) << 16 | cr << 24);
      }
    }
    if (i < nAlong) {
      const u32 p0 = Load32(in + i * sAlong);
      uint8_t* q = line + (k.mirrored ? -i : i) * kPairStep;
      q[0] = static_cast<uint8_t>(Y(p0));
      q[1] = static_cast<uint8_t>(k.mirrored ? Cr(p0) : Cb(p0));
    }
  }
}

void ToNv(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
          const MPPConvContext* ctx) {
  constexpr Get32 get = kLayout<kBgr32Red>;
  const ToYuv t = ToYuvOf(ctx);
  const i32 dx = yuvk::UnitCols(ctx->pass).d, dy = yuvk::UnitRows(ctx->pass).d;
  const i32 left = r->left, right = r->right;
  if (right <= left) return;
  for (i32 y = r->top; y < r->bottom; ++y) {
    const uint8_t* in = s[0] + static_cast<intptr_t>(y - dy) * sp[0] + 4 * static_cast<intptr_t>(left - dx);
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * dp[0];
    for (i32 i = 0; i < right - left; ++i) {
      const u32 px = Load32(in + 4 * i);
      out[i] = t.Y(get(px));
    }
    // The cells' last row inside the band gives their chroma.
    if ((y & 1) == 0 && y + 1 < r->bottom) continue;
    const intptr_t row = (y >> 1) - (r->top >> 1);
    uint8_t* U = d[1] + row * dp[1];
    uint8_t* V = d[2] + row * dp[2];
    const i32 first = left & ~1;
    for (i32 c = first; c < right; c += 2) {
      const i32 x = c + 1 < right ? c + 1 : right - 1;
      const u32 px = Load32(in + 4 * static_cast<intptr_t>(x - left));
      U[c - first] = t.Cb(get(px));
      V[c - first] = t.Cr(get(px));
    }
  }
}

// Each pixel of a source pair takes the pair's Cb and Cr; a pixel takes
// the chroma of the pair that holds it. The Cb and Cr words are looked up
// once per pair.
template <class PutPixel>
void FromYuyv(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
              const MPPConvContext* ctx, const PutPixel& putAt) {
  const PutPixel put = putAt;  // a local copy, which the stores cannot alias
  const Colour8 colour = Colour8Of(ctx);
  const i32 dx = yuvk::UnitCols(ctx->pass).d, dy = yuvk::UnitRows(ctx->pass).d;
  for (i32 y = r->top; y < r->bottom; ++y) {
    const uint8_t* in = s[0] + static_cast<intptr_t>(y - dy) * sp[0];
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * dp[0];
    i32 x = r->left;
    // A band starting on a pair's second pixel, and its last lone pixel.
    auto one = [&](i32 at) {
      const i32 sx = at - dx;
      const uint8_t* pair = in + 4 * static_cast<intptr_t>(sx >> 1);
      put(out + 4 * static_cast<intptr_t>(at - r->left), colour(pair[2 * (sx & 1)], colour.Chroma(pair[1], pair[3])));
    };
    if (x < r->right && ((x - dx) & 1) != 0) one(x++);
    const uint8_t* pair = in + 2 * static_cast<intptr_t>(x - dx);
    uint8_t* o = out + 4 * static_cast<intptr_t>(x - r->left);
    for (; x + 1 < r->right; x += 2, pair += 4, o += 8) {
      const Colour8::Terms t = colour.Chroma(pair[1], pair[3]);
      put(o, colour(pair[0], t));
      put(o + 4, colour(pair[2], t));
    }
    if (x < r->right) one(x);
  }
}

}  // namespace

OPTA_RGB_MEMBER(RGB32toYUYV_Fast_NORESAMPLE) { ToYuyv<kRgb32Red, false, false, false>(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(BGR32toYUYV_Fast_NORESAMPLE) { ToYuyv<kBgr32Red, false, false, false>(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(RGB32toYUYV_Fast_NORESAMPLE_180) { ToYuyv<kRgb32Red, false, true, false>(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(BGR32toYUYV_Fast_NORESAMPLE_HFlip) { ToYuyv<kBgr32Red, false, true, true>(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(RGB32toYUYV_Fast_NORESAMPLE_90) { ToYuyv<kRgb32Red, true, true, false>(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(RGB32toYUYV_Fast_NORESAMPLE_270) { ToYuyv<kRgb32Red, true, false, false>(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }

// BGR32 sources; the plane binding puts Cb first for NV12 and Cr for NV21.
OPTA_RGB_MEMBER(RGB32toNV12_Fast_NORESAMPLE_4x4) { ToNv(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(RGB32toNV12_Fast_NORESAMPLE) { ToNv(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(RGB32toNV21_Fast_NORESAMPLE_4x4) { ToNv(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }
OPTA_RGB_MEMBER(RGB32toNV21_Fast_NORESAMPLE) { ToNv(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx); }

OPTA_RGB_MEMBER(YUYVtoRGB32_Fast_NORESAMPLE) {
  FromYuyv(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx, PutRgb32{(ctx->pass.alpha & 0xFFu) << 24});
}
OPTA_RGB_MEMBER(YUYVtoBGR32_Fast_NORESAMPLE) {
  FromYuyv(rect, srcPlane, srcPitch, dstPlane, dstPitch, ctx, PutBgr32{(ctx->pass.alpha & 0xFFu) << 24});
}
