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

#include "rgb32_kernels.h"

using namespace rgb32k;

namespace {

// Red's position in the source word: 16 for RGB32 (bytes B, G, R, A), 0
// for BGR32 (bytes R, G, B, A); blue's is the other one. A compile-time
// layout keeps the channel shifts constant in the loops.
template <u32 kRed>
constexpr Unpack kLayout = {kRed, 8, 16 - kRed};
constexpr u32 kRgb32 = 16, kBgr32 = 0;
constexpr intptr_t kPairStep = 2;  // bytes per YUYV pixel

struct Writer {
  bool transposed, mirrored, partner;
};

// The writer's direction and pairing fixed at compile time as well.
template <u32 kRed, bool kTransposed, bool kMirrored, bool kPartner>
void ToYuyv(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
            const MPPConvContext* ctx) {
  constexpr Writer k = {kTransposed, kMirrored, kPartner};
  constexpr Unpack u = kLayout<kRed>;
  const RgbTable t = RgbTableOf(ctx);
  const i32 dx = UnitColsOf(ctx).d, dy = UnitRowsOf(ctx).d;
  const i32 w = r->right - r->left, h = r->bottom - r->top;
  const i32 nAlong = k.transposed ? h : w, nAcross = k.transposed ? w : h;
  if (nAlong <= 0 || nAcross <= 0) return;
  // Source byte steps along and across the walk.
  const intptr_t pitch = sp[0];
  const intptr_t sAlong = k.transposed ? pitch : 4, sAcross = k.transposed ? 4 : pitch;
  const uint8_t* first = s[0] + static_cast<intptr_t>(r->top - dy) * pitch + 4 * static_cast<intptr_t>(r->left - dx);
  auto Y = [&](u32 px) { return static_cast<u32>(t.Y(u.R(px), u.G(px), u.B(px))); };
  auto Cb = [&](u32 px) { return static_cast<u32>(t.Cb(u.R(px), u.G(px), u.B(px))); };
  auto Cr = [&](u32 px) { return static_cast<u32>(t.Cr(u.R(px), u.G(px), u.B(px))); };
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
  constexpr Unpack u = kLayout<kBgr32>;
  const RgbTable t = RgbTableOf(ctx);
  const i32 dx = UnitColsOf(ctx).d, dy = UnitRowsOf(ctx).d;
  const i32 left = r->left, right = r->right;
  if (right <= left) return;
  for (i32 y = r->top; y < r->bottom; ++y) {
    const uint8_t* in = s[0] + static_cast<intptr_t>(y - dy) * sp[0] + 4 * static_cast<intptr_t>(left - dx);
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * dp[0];
    for (i32 i = 0; i < right - left; ++i) {
      const u32 px = Load32(in + 4 * i);
      out[i] = t.Y(u.R(px), u.G(px), u.B(px));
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
      U[c - first] = t.Cb(u.R(px), u.G(px), u.B(px));
      V[c - first] = t.Cr(u.R(px), u.G(px), u.B(px));
    }
  }
}

// Each pixel of a source pair takes the pair's Cb and Cr; a pixel takes
// the chroma of the pair that holds it. The Cb and Cr words are looked up
// once per pair.
template <u32 kRed>
void FromYuyv(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
              const MPPConvContext* ctx) {
  const YuvTable t = YuvTableOf(ctx);
  const u32 alpha = (ctx->pass.alpha & 0xFF) << 24;
  const i32 dx = UnitColsOf(ctx).d, dy = UnitRowsOf(ctx).d;
  auto word = [&](u32 ty, u32 tb, u32 tr, u32 tg) {
    const u32 R = t.clamp[(ty + tr) >> 20], G = t.clamp[(ty + tg) >> 20], B = t.clamp[(ty + tb) >> 20];
    return R << kRed | G << 8 | B << (16 - kRed) | alpha;
  };
  for (i32 y = r->top; y < r->bottom; ++y) {
    const uint8_t* in = s[0] + static_cast<intptr_t>(y - dy) * sp[0];
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * dp[0];
    i32 x = r->left;
    // A band starting on a pair's second pixel, and its last lone pixel.
    auto one = [&](i32 at) {
      const i32 sx = at - dx;
      const uint8_t* pair = in + 4 * static_cast<intptr_t>(sx >> 1);
      const u32 tb = t.u[pair[1]], tr = t.v[pair[3]];
      Store32(out + 4 * static_cast<intptr_t>(at - r->left), word(t.y[pair[2 * (sx & 1)]], tb, tr, (tb + tr) << 16));
    };
    if (x < r->right && ((x - dx) & 1) != 0) one(x++);
    const uint8_t* pair = in + 2 * static_cast<intptr_t>(x - dx);
    uint8_t* o = out + 4 * static_cast<intptr_t>(x - r->left);
    for (; x + 1 < r->right; x += 2, pair += 4, o += 8) {
      const u32 tb = t.u[pair[1]], tr = t.v[pair[3]], tg = (tb + tr) << 16;
      Store32(o, word(t.y[pair[0]], tb, tr, tg));
      Store32(o + 4, word(t.y[pair[2]], tb, tr, tg));
    }
    if (x < r->right) one(x);
  }
}

}  // namespace

OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE) { ToYuyv<kRgb32, false, false, false>(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(BGR32toYUYV_Fast_NORESAMPLE) { ToYuyv<kBgr32, false, false, false>(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE_180) { ToYuyv<kRgb32, false, true, false>(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(BGR32toYUYV_Fast_NORESAMPLE_HFlip) { ToYuyv<kBgr32, false, true, true>(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE_90) { ToYuyv<kRgb32, true, true, false>(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE_270) { ToYuyv<kRgb32, true, false, false>(r, s, sp, d, dp, ctx); }

// BGR32 sources; the plane binding puts Cb first for NV12 and Cr for NV21.
OPTA_RGB32_DEFINE(RGB32toNV12_Fast_NORESAMPLE_4x4) { ToNv(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(RGB32toNV12_Fast_NORESAMPLE) { ToNv(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(RGB32toNV21_Fast_NORESAMPLE_4x4) { ToNv(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(RGB32toNV21_Fast_NORESAMPLE) { ToNv(r, s, sp, d, dp, ctx); }

OPTA_RGB32_DEFINE(YUYVtoRGB32_Fast_NORESAMPLE) { FromYuyv<kRgb32>(r, s, sp, d, dp, ctx); }
OPTA_RGB32_DEFINE(YUYVtoBGR32_Fast_NORESAMPLE) { FromYuyv<kBgr32>(r, s, sp, d, dp, ctx); }
