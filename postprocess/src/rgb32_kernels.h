// Kernels of the 32-bit RGB members: the channel layouts (RGB32 and BGR32
// by their channel positions), the colour arithmetic of the set-up's tables
// (YUV to RGB through the Y, Cb and Cr words and the clamp bytes, RGB to
// YUV through the eight sub-tables), the 32-bit word a member writes, the
// destination address of a band pixel, and the band walks that the members
// are built from: one pixel at a time from a source column and row, and
// bilinear per channel.
//
// Formulas, with W the 32-bit word and s_c, d_c the channel positions:
//   channel c of a source word   (W >> s_c) & 0xFF
//   output word                  R << d_r | G << d_g | B << d_b | A << (48 - d_r - d_g - d_b)
//   YUV to RGB                   Ty = lut[y + Y], Tb = lut[cb + U], Tr = lut[cr + V];
//                                B = clamp[(Ty + Tb) >> 20], R = clamp[(Ty + Tr) >> 20],
//                                G = clamp[(Ty + ((Tb + Tr) << 16)) >> 20]
//   RGB to YUV                   Y = (T0[R] + T1[G] + T2[B]) >> 16, Cb = (T3[R] + T4[G] + T5[B]) >> 16,
//                                Cr = (T5[R] + T6[G] + T7[B]) >> 16, low 8 bits
//   bilinear blend               upper = ((a << 16) + (b - a) fx) >> 16, lower likewise,
//                                ((upper << 16) + (lower - upper) fy) >> 16
#ifndef OPTASNAP_POSTPROCESS_RGB32_KERNELS_H
#define OPTASNAP_POSTPROCESS_RGB32_KERNELS_H

#include <cstdint>
#include <cstring>
#include <utility>

#include "yuv2yuv_kernels.h"

namespace rgb32k {

using yuvk::i32;
using yuvk::u32;

constexpr u32 kRgb32Shift[3] = {16, 8, 0};  // red, green, blue
constexpr u32 kBgr32Shift[3] = {0, 8, 16};
constexpr u32 kWordBits = 32, kRgb24Bits = 24;

// Orientation as bits: 1 transpose, 2 mirror, 4 flip.
enum : u32 { kT = 1, kM = 2, kF = 4 };
inline u32 OrientationBits(const MPPPass& p) {
  return (p.transpose ? kT : 0u) | (p.mirror ? kM : 0u) | (p.flip ? kF : 0u);
}
inline bool UnitSteps(const MPPPass& p) { return p.stepX == 0x10000u && p.stepY == 0x10000u; }

inline bool SameShifts(const uint32_t a[3], const uint32_t b[3]) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
inline bool IsRgb32(const uint32_t s[3]) { return SameShifts(s, kRgb32Shift); }
inline bool IsBgr32(const uint32_t s[3]) { return SameShifts(s, kBgr32Shift); }

inline u32 Load32(const uint8_t* p) {
  u32 w;
  std::memcpy(&w, p, 4);
  return w;
}
inline void Store32(uint8_t* p, u32 w) { std::memcpy(p, &w, 4); }
inline u32 Load24(const uint8_t* p) { return p[0] | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16; }
inline void Store24(uint8_t* p, u32 w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
  p[2] = static_cast<uint8_t>(w >> 16);
}

// Where a member puts red, green, blue and the alpha byte of its word:
// each 8-bit channel cut to its field's size (no cut in the 8-bit layouts)
// and shifted to its position, alpha into the byte above the channels.
struct Pack {
  u32 r, g, b, a;
  u32 alpha;
  u32 cr = 0, cg = 0, cb = 0;  // bits cut from red, green, blue
  u32 operator()(u32 R, u32 G, u32 B) const {
    return (R >> cr) << r | (G >> cg) << g | (B >> cb) << b | alpha << a;
  }
};
inline Pack FixedRgb32(u32 alpha) { return {16, 8, 0, 24, alpha & 0xFF}; }
inline Pack FixedBgr32(u32 alpha) { return {0, 8, 16, 24, alpha & 0xFF}; }
// By the destination's positions and sizes, alpha in the byte at offset
// (48 - the three positions) / 8, the one the three channels leave over.
inline Pack ByPositions(const MPPConvContext* ctx, u32 alpha) {
  const uint32_t* s = ctx->dstChanShift;
  const uint32_t* n = ctx->dstChanBits;
  auto cut = [](u32 bits) { return bits >= 8 ? 0u : 8 - bits; };
  const u32 sum = s[0] + s[1] + s[2];
  const u32 byte = sum <= 48 ? (48 - sum) / 8 : 4;
  Pack p{s[0], s[1], s[2], byte <= 3 ? 8 * byte : 0, byte <= 3 ? alpha & 0xFF : 0};
  p.cr = cut(n[0]);
  p.cg = cut(n[1]);
  p.cb = cut(n[2]);
  return p;
}

// Channel positions of a source word.
struct Unpack {
  u32 r, g, b;
  u32 R(u32 w) const { return (w >> r) & 0xFF; }
  u32 G(u32 w) const { return (w >> g) & 0xFF; }
  u32 B(u32 w) const { return (w >> b) & 0xFF; }
};
inline Unpack SourcePositions(const MPPConvContext* ctx) {
  return {ctx->srcChanShift[0], ctx->srcChanShift[1], ctx->srcChanShift[2]};
}

// The YUV-to-RGB table of the pass: clamp bytes, then Y, Cb and Cr words.
struct YuvTable {
  const uint8_t* clamp;
  const uint32_t* y;
  const uint32_t* u;
  const uint32_t* v;
  u32 operator()(const Pack& p, uint8_t Y, uint8_t U, uint8_t V) const {
    const u32 ty = y[Y], tb = u[U], tr = v[V];
    return p(clamp[(ty + tr) >> 20], clamp[(ty + ((tb + tr) << 16)) >> 20], clamp[(ty + tb) >> 20]);
  }
};
inline YuvTable YuvTableOf(const MPPConvContext* ctx) {
  const uint32_t* words = reinterpret_cast<const uint32_t*>(ctx->lut);
  return {ctx->lut, words + ctx->lutYIndex, words + ctx->lutCbIndex, words + ctx->lutCrIndex};
}

// The RGB-to-YUV table of the pass: T0..T7 of 256 entries each.
struct RgbTable {
  const int32_t* t;
  uint8_t Y(u32 r, u32 g, u32 b) const {
    return static_cast<uint8_t>((t[r] + t[256 + g] + t[512 + b]) >> 16);
  }
  uint8_t Cb(u32 r, u32 g, u32 b) const {
    return static_cast<uint8_t>((t[768 + r] + t[1024 + g] + t[1280 + b]) >> 16);
  }
  uint8_t Cr(u32 r, u32 g, u32 b) const {
    return static_cast<uint8_t>((t[1280 + r] + t[1536 + g] + t[1792 + b]) >> 16);
  }
};
inline RgbTable RgbTableOf(const MPPConvContext* ctx) { return {reinterpret_cast<const int32_t*>(ctx->lut)}; }

// Band pixel (x, y) lies at p + (y - top) * row + (x - left) * col; the
// context's sample step and pitch, exchanged when transposing.
struct Dst {
  uint8_t* p;
  intptr_t row, col;
};
inline Dst DstOf(const MPPConvContext* ctx, uint8_t* plane, int32_t pitch) {
  intptr_t col = ctx->pass.dstPlanes.sampleBytes[0], row = pitch;
  if (ctx->pass.transpose) std::swap(col, row);
  return {plane, row, col};
}

// Source columns and rows of band pixels.
// 1:1: the origin difference.
struct UnitCols {
  i32 d;
  i32 operator()(i32 x) const { return x - d; }
};
// Nearest, optionally clamped to the source clip outside the safe rectangle.
using NearestCols = yuvk::NearestCols;
// Nearest rows from the first-row coordinate, raised to the clip's top;
// optionally lowered to the clip's bottom row.
struct NearestRows {
  yuvk::NearestRows r;
  i32 bottom;  // INT32_MAX when not lowered
  i32 operator()(i32 y) const {
    const i32 v = r(y);
    return v > bottom ? bottom : v;
  }
};
inline NearestRows RowsOf(const MPPConvContext* ctx, i32 startY, u32 stepY, i32 top, bool toBottom) {
  return {yuvk::RowsFromStart(ctx->pass, startY, stepY, top),
          toBottom ? ctx->pass.srcClip.bottom - 1 : INT32_MAX};
}
inline UnitCols UnitColsOf(const MPPConvContext* ctx) { return {ctx->pass.dstOriginX - ctx->pass.srcOriginX}; }
inline UnitCols UnitRowsOf(const MPPConvContext* ctx) { return {ctx->pass.dstOriginY - ctx->pass.srcOriginY}; }

// Calls f(out, in) for every band pixel: out its destination address, in
// the start of its source pixel (bytes per source pixel apart). The rows
// whose destination pixels lie 4 bytes apart go through a loop with the
// step fixed, which the compiler unrolls.
template <class Cols, class Rows, class F>
void EachPixel(const MRECT& r, const uint8_t* src, int32_t srcPitch, int bytes, const Dst& d,
               const Cols& col, const Rows& row, const F& f) {
  const i32 w = r.right - r.left;
  if (w <= 0) return;
  for (i32 y = r.top; y < r.bottom; ++y) {
    const uint8_t* s = src + static_cast<intptr_t>(row(y)) * srcPitch;
    uint8_t* o = d.p + static_cast<intptr_t>(y - r.top) * d.row;
    if (d.col == 4) {
      for (i32 i = 0; i < w; ++i) f(o + 4 * i, s + static_cast<intptr_t>(col(r.left + i)) * bytes);
    } else {
      for (i32 i = 0; i < w; ++i) f(o + i * d.col, s + static_cast<intptr_t>(col(r.left + i)) * bytes);
    }
  }
}

// Bilinear per channel over RGB sources (32-bit words or 24-bit values):
// f(out, R, G, B, w00) with the blended channels and the word at (c0, r0).
template <class F>
void EachBlend(const MRECT& r, const uint8_t* src, int32_t srcPitch, int bytes, const Dst& d,
               const yuvk::BilinearLuma& b, const Unpack& u, const F& f) {
  auto load = [bytes](const uint8_t* p) { return bytes == 4 ? Load32(p) : Load24(p); };
  for (i32 y = r.top; y < r.bottom; ++y) {
    const yuvk::BilinearLuma::Row rw = b.RowAt(y);
    const uint8_t* s0 = src + static_cast<intptr_t>(rw.r0) * srcPitch;
    const uint8_t* s1 = src + static_cast<intptr_t>(rw.r1) * srcPitch;
    uint8_t* o = d.p + static_cast<intptr_t>(y - r.top) * d.row;
    for (i32 x = r.left; x < r.right; ++x) {
      const MPPColumn c = b.ColAt(x);
      const u32 a = load(s0 + c.c0 * bytes), bb = load(s0 + c.c1 * bytes);
      const u32 cc = load(s1 + c.c0 * bytes), dd = load(s1 + c.c1 * bytes);
      auto blend = [&](u32 sh) {
        return MPPBlend((a >> sh) & 0xFF, (bb >> sh) & 0xFF, (cc >> sh) & 0xFF, (dd >> sh) & 0xFF, c.fx, rw.fy);
      };
      f(o + (x - r.left) * d.col, blend(u.r), blend(u.g), blend(u.b), a);
    }
  }
}

}  // namespace rgb32k

// The definition line of a member, its arguments named for the kernels.
#define OPTA_RGB32_DEFINE(name)                                                                 \
  void name(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3], \
            int32_t startY, uint32_t stepX, uint32_t stepY, uint32_t hShift, uint32_t vShift,    \
            const MPPConvContext* ctx)

#endif
