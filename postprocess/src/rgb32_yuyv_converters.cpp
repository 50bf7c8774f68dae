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

constexpr Unpack kRgb32 = {16, 8, 0};  // bytes B, G, R, A
constexpr Unpack kBgr32 = {0, 8, 16};  // bytes R, G, B, A
constexpr intptr_t kPairStep = 2;      // bytes per YUYV pixel

struct Writer {
  bool transposed, mirrored, partner;
};

void ToYuyv(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
            const MPPConvContext* ctx, const Unpack& u, const Writer& k) {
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
    if (!k.mirrored) {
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
          const MPPConvContext* ctx, const Unpack& u) {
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
// the chroma of the pair that holds it.
void FromYuyv(const MRECT* r, uint8_t* s[3], const int32_t sp[3], uint8_t* d[3], const int32_t dp[3],
              const MPPConvContext* ctx, const Pack& pack) {
  const YuvTable t = YuvTableOf(ctx);
  const i32 dx = UnitColsOf(ctx).d, dy = UnitRowsOf(ctx).d;
  for (i32 y = r->top; y < r->bottom; ++y) {
    const uint8_t* in = s[0] + static_cast<intptr_t>(y - dy) * sp[0];
    uint8_t* out = d[0] + static_cast<intptr_t>(y - r->top) * dp[0];
    i32 x = r->left;
    for (; x < r->right;) {
      const i32 sx = x - dx;
      const uint8_t* pair = in + 4 * static_cast<intptr_t>(sx >> 1);
      if ((sx & 1) == 0 && x + 1 < r->right) {
        const u32 w = Load32(pair);
        const uint8_t U = static_cast<uint8_t>(w >> 8), V = static_cast<uint8_t>(w >> 24);
        Store32(out + 4 * static_cast<intptr_t>(x - r->left), t(pack, static_cast<uint8_t>(w), U, V));
        Store32(out + 4 * static_cast<intptr_t>(x + 1 - r->left), t(pack, static_cast<uint8_t>(w >> 16), U, V));
        x += 2;
      } else {
        Store32(out + 4 * static_cast<intptr_t>(x - r->left), t(pack, pair[2 * (sx & 1)], pair[1], pair[3]));
        x += 1;
      }
    }
  }
}

}  // namespace

OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE) { ToYuyv(r, s, sp, d, dp, ctx, kRgb32, {false, false, false}); }
OPTA_RGB32_DEFINE(BGR32toYUYV_Fast_NORESAMPLE) { ToYuyv(r, s, sp, d, dp, ctx, kBgr32, {false, false, false}); }
OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE_180) { ToYuyv(r, s, sp, d, dp, ctx, kRgb32, {false, true, false}); }
OPTA_RGB32_DEFINE(BGR32toYUYV_Fast_NORESAMPLE_HFlip) { ToYuyv(r, s, sp, d, dp, ctx, kBgr32, {false, true, true}); }
OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE_90) { ToYuyv(r, s, sp, d, dp, ctx, kRgb32, {true, true, false}); }
OPTA_RGB32_DEFINE(RGB32toYUYV_Fast_NORESAMPLE_270) { ToYuyv(r, s, sp, d, dp, ctx, kRgb32, {true, false, false}); }

// BGR32 sources; the plane binding puts Cb first for NV12 and Cr for NV21.
OPTA_RGB32_DEFINE(RGB32toNV12_Fast_NORESAMPLE_4x4) { ToNv(r, s, sp, d, dp, ctx, kBgr32); }
OPTA_RGB32_DEFINE(RGB32toNV12_Fast_NORESAMPLE) { ToNv(r, s, sp, d, dp, ctx, kBgr32); }
OPTA_RGB32_DEFINE(RGB32toNV21_Fast_NORESAMPLE_4x4) { ToNv(r, s, sp, d, dp, ctx, kBgr32); }
OPTA_RGB32_DEFINE(RGB32toNV21_Fast_NORESAMPLE) { ToNv(r, s, sp, d, dp, ctx, kBgr32); }

OPTA_RGB32_DEFINE(YUYVtoRGB32_Fast_NORESAMPLE) { FromYuyv(r, s, sp, d, dp, ctx, FixedRgb32(ctx->pass.alpha)); }
OPTA_RGB32_DEFINE(YUYVtoBGR32_Fast_NORESAMPLE) { FromYuyv(r, s, sp, d, dp, ctx, FixedBgr32(ctx->pass.alpha)); }
