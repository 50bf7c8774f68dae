// Kernels shared by the members of every 24-bit and 32-bit RGB converter
// group: the 8-bit colour of a YUV sample from the set-up's table, RGB to
// YUV through the eight share tables, source channels by their positions
// and 24- and 32-bit pixel writers (fixed layouts, or the destination's
// positions and field sizes), the 16.16 column and row walks (1:1,
// nearest, clamped nearest, nearest within the clip, interpolation taps),
// the destination addressing that lets one member body serve every
// orientation, and one band walk per shape (YUV to RGB, RGB to RGB, RGB to
// planar YUV). Every member is one call of these with its own parameters.
//
// Row formulas (x, y destination band coordinates, all 32-bit signed):
//   nearest  X(x) = (srcOriginX << 16) + (x - dstOriginX) * stepX
//   centred  X(x) = nearest + ((stepX + 1) >> 1) - 0x8000
//   rows     Y(y) = startY + (y - top + 1) * stepY  (startY from the selector)
//   colour   blue = clamp[(Ty + Tb) >> 20], red = clamp[(Ty + Tr) >> 20],
//            green = clamp[(Ty + ((Tb + Tr) << 16)) >> 20]
//   to YUV   Y = (T0[R] + T1[G] + T2[B]) >> 16, Cb = (T3[R] + T4[G] + T5[B]) >> 16,
//            Cr = (T5[R] + T6[G] + T7[B]) >> 16, low 8 bits kept
#ifndef OPTASNAP_POSTPROCESS_RGB_KERNELS_H
#define OPTASNAP_POSTPROCESS_RGB_KERNELS_H

#include <cstring>
#include <utility>

#include "yuv2yuv_kernels.h"

// The member form shared by the 24- and 32-bit RGB groups.
#define OPTA_RGB_MEMBER(name)                                                                   \
  void name(const MRECT* rect, uint8_t* srcPlane[3], uint8_t* dstPlane[3],                      \
            const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY, uint32_t stepX, \
            uint32_t stepY, uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx)
#define OPTA_RGB_CALL \
  rgbk::Call { rect, srcPlane, dstPlane, srcPitch, dstPitch, startY, stepX, stepY, hShift, vShift, ctx }

namespace rgbk {

using yuvk::i32;
using yuvk::u32;
using yuvk::Turn;
using yuvk::Wrap;

// A member's arguments as one record.
struct Call {
  const MRECT* rect;
  uint8_t* const* src;
  uint8_t* const* dst;
  const int32_t* srcPitch;
  const int32_t* dstPitch;
  int32_t startY;
  u32 stepX, stepY, hShift, vShift;
  const MPPConvContext* ctx;
};

struct Rgb {
  uint8_t r, g, b;
};

// ---- Colour arithmetic ----------------------------------------------------

// The 8-bit clamp bytes at the start of every YUV-to-RGB table hold entry
// k = k - 512 clamped to 0..255 for k < 1280. Indexed by the whole unsigned
// sum >> 20, this table gives the same bytes there, 255 above them and 0
// for the sums that are negative as signed numbers, so that brightness and
// contrast at their limits saturate instead of reading the word tables
// behind the clamp bytes, without a comparison per channel.
struct ClampTable {
  uint8_t v[4096];
};
constexpr ClampTable MakeClampTable() {
  ClampTable t{};
  for (int k = 0; k < 4096; ++k) t.v[k] = static_cast<uint8_t>(k >= 2048 || k < 512 ? 0 : (k > 767 ? 255 : k - 512));
  return t;
}
inline constexpr ClampTable kClamp8 = MakeClampTable();

inline uint8_t Clamp8(u32 sum) { return kClamp8.v[sum >> 20]; }

struct Colour8 {
  const u32* y;
  const u32* cb;
  const u32* cr;

  // The chroma words of one sample pair, shared by the pixels that use it.
  struct Terms {
    u32 tb, tr, g;
  };
  Terms Chroma(uint8_t U, uint8_t V) const {
    const u32 tb = cb[U], tr = cr[V];
    return {tb, tr, (tb + tr) << 16};
  }
  Rgb operator()(uint8_t Y, const Terms& c) const {
    const u32 ty = y[Y];
    return {Clamp8(ty + c.tr), Clamp8(ty + c.g), Clamp8(ty + c.tb)};
  }
};

inline Colour8 Colour8Of(const MPPConvContext* ctx) {
  const u32* words = reinterpret_cast<const u32*>(ctx->lut);
  return {words + ctx->lutYIndex, words + ctx->lutCbIndex, words + ctx->lutCrIndex};
}

struct ToYuv {
  const i32* t;  // T0..T7, 256 entries each
  uint8_t Y(Rgb c) const { return static_cast<uint8_t>((t[c.r] + t[256 + c.g] + t[512 + c.b]) >> 16); }
  uint8_t Cb(Rgb c) const { return static_cast<uint8_t>((t[768 + c.r] + t[1024 + c.g] + t[1280 + c.b]) >> 16); }
  uint8_t Cr(Rgb c) const { return static_cast<uint8_t>((t[1280 + c.r] + t[1536 + c.g] + t[1792 + c.b]) >> 16); }
};

inline ToYuv ToYuvOf(const MPPConvContext* ctx) { return {reinterpret_cast<const i32*>(ctx->lut)}; }

// Truncating interpolation of four 8-bit samples (a, b first row).
inline uint8_t Blend(u32 a, u32 b, u32 c, u32 d, u32 fx, u32 fy) {
  return static_cast<uint8_t>(MPPBlend(a, b, c, d, fx, fy));
}

// ---- Source positions -------------------------------------------------------

// How a member finds its source column: 1:1 and nearest as X >> 16,
// clamped nearest with the clip's edge outside the safe rectangle, taps
// as clamped nearest plus the right tap and its weight. The right tap is
// kept inside the clip, which the safe rectangle alone does not ensure
// when an interpolating member runs on nearest coordinates. Rows alike:
// clamped and tapped rows stay between the clip's top and bottom rows, and
// so do the rows of nearest-in-clip, whose columns are nearest.
enum Sampling : uint8_t { kUnit, kNearest, kClamped, kTaps, kNearestInClip };

struct Cols {
  u32 pos0;  // 16.16 position of column 0 (wrapping)
  u32 step;
  i32 safeL, safeR1;  // safeRect.left, safeRect.right - 1
  i32 clipL, clipR1;  // srcClip.left, srcClip.right - 1
  u32 Pos(i32 x) const { return pos0 + static_cast<u32>(x) * step; }
};

inline Cols ColsOf(const MPPConvContext* ctx, u32 stepX, bool centred) {
  const MPPPass& p = ctx->pass;
  const int64_t base = int64_t{p.srcOriginX} * 65536 - int64_t{p.dstOriginX} * stepX +
                       (centred ? int64_t{(stepX + 1) >> 1} - 0x8000 : 0);
  return {static_cast<u32>(base), stepX, p.safeRect.left, p.safeRect.right - 1, p.srcClip.left,
          p.srcClip.right - 1};
}

// f(x, c0, c1, fx) for x = left .. right - 1, the clamped spans apart.
// Always inlined, so that f's captures live in registers across the row.
template <Sampling S, class F>
__attribute__((always_inline)) inline void ForCols(const Cols& c, i32 left, i32 right, const F& f) {
  if (S == kUnit || S == kNearest || S == kNearestInClip) {
    u32 pos = c.Pos(left);
    for (i32 x = left; x < right; ++x, pos += c.step) {
      i32 c0 = static_cast<i32>(pos) >> 16;
      // Nearest columns may lie outside the clip, never left of the plane
      // (band columns before the destination origin map there).
      if (S != kUnit && c0 < 0) c0 = 0;
      f(x, c0, c0, 0u);
    }
    return;
  }
  const i32 a = left > c.safeL ? left : (right < c.safeL ? right : c.safeL);
  const i32 b = right < c.safeR1 ? right : (a > c.safeR1 ? a : c.safeR1);
  i32 x = left;
  for (; x < a; ++x) f(x, c.clipL, c.clipL, 0u);
  u32 pos = c.Pos(x);
  for (; x < b; ++x, pos += c.step) {
    const i32 c0 = static_cast<i32>(pos) >> 16;
    if (S == kTaps) {
      const i32 c1 = c0 < c.clipR1 ? c0 + 1 : c0;
      f(x, c0, c1, pos & 0xFFFFu);
    } else {
      f(x, c0, c0, 0u);
    }
  }
  for (; x < right; ++x) f(x, c.clipR1, c.clipR1, 0u);
}

struct Rows {
  i32 startY;  // 16.16 position one step before row top
  u32 step;
  i32 top;
  i32 clipTop, clipBottom;
  struct Taps {
    i32 r0, r1;
    u32 fy;
  };
  i32 Pos(i32 y) const { return Wrap(int64_t{startY} + int64_t{y - top + 1} * step); }
  template <Sampling S>
  Taps At(i32 y) const {
    const i32 pos = Pos(y);
    i32 r0 = pos >> 16;
    if (S == kUnit) return {r0, r0, 0};
    // Nearest rows may lie outside the clip, never above the plane: on a
    // bilinear pass the centred first row of an enlargement is above it.
    if (S == kNearest) return {r0 < 0 ? 0 : r0, r0 < 0 ? 0 : r0, 0};
    u32 fy = static_cast<u32>(pos) & 0xFFFFu;
    if (r0 < clipTop) {
      r0 = clipTop;
      fy = 0;
    }
    // At or below the clip's bottom row: that row alone.
    if (r0 >= clipBottom - 1) return {clipBottom - 1, clipBottom - 1, 0};
    if (S != kTaps) return {r0, r0, 0};
    return {r0, r0 + 1, fy};
  }
};

inline Rows RowsOf(const Call& c) {
  const MPPPass& p = c.ctx->pass;
  return {c.startY, c.stepY, c.rect->top, p.srcClip.top, p.srcClip.bottom};
}

// ---- Destination -------------------------------------------------------------

// Band pixel (i, j) from its first pixel: columns and rows exchanged when
// transposing; leftwards when the turn mirrors; a flip is in the pitch.
struct Dst {
  uint8_t* p;
  intptr_t col, row;
  uint8_t* At(i32 i, i32 j) const { return p + static_cast<intptr_t>(j) * row + static_cast<intptr_t>(i) * col; }
};

inline Dst DstOf(const Call& c, Turn t) {
  intptr_t col = yuvk::Signed(c.ctx->pass.dstPlanes.sampleBytes[0], t.mirror), row = c.dstPitch[0];
  if (t.transpose) std::swap(col, row);
  return {c.dst[0], col, row};
}

inline void Store32(uint8_t* d, u32 w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  std::memcpy(d, &w, 4);
}
inline u32 Load32(const uint8_t* s) {
  u32 w;
  std::memcpy(&w, s, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  return w;
}

inline u32 Load24(const uint8_t* s) { return s[0] | static_cast<u32>(s[1]) << 8 | static_cast<u32>(s[2]) << 16; }
inline void Store24(uint8_t* d, u32 w) {
  d[0] = static_cast<uint8_t>(w);
  d[1] = static_cast<uint8_t>(w >> 8);
  d[2] = static_cast<uint8_t>(w >> 16);
}

// The channels of a source word (or 24-bit value) at their bit positions.
struct Get32 {
  u32 r, g, b;
  Rgb operator()(u32 w) const {
    return {static_cast<uint8_t>(w >> r), static_cast<uint8_t>(w >> g), static_cast<uint8_t>(w >> b)};
  }
};
constexpr Get32 kGetRgb32 = {16, 8, 0};  // B, G, R, A in memory; R8G8B8 likewise
constexpr Get32 kGetBgr32 = {0, 8, 16};
inline Get32 SourcePositions(const MPPConvContext* ctx) {
  return {ctx->srcChanShift[0], ctx->srcChanShift[1], ctx->srcChanShift[2]};
}

// 24-bit pixels: R8G8B8 is blue, green, red in memory; B8G8R8 red first.
enum Order : uint8_t { kBlueFirst, kRedFirst };
struct Put24 {
  Order order;
  void operator()(uint8_t* d, Rgb c) const {
    d[0] = order == kBlueFirst ? c.b : c.r;
    d[1] = c.g;
    d[2] = order == kBlueFirst ? c.r : c.b;
  }
};

// 32-bit pixels as one little-endian word: each channel at its bit
// position and the alpha byte in the one byte left over; the two common
// layouts with their positions fixed at compile time.
template <u32 R, u32 G, u32 B>
struct Put32Fixed {
  u32 a;  // the alpha byte already at its position
  void operator()(uint8_t* d, Rgb c) const {
    Store32(d, static_cast<u32>(c.r) << R | static_cast<u32>(c.g) << G | static_cast<u32>(c.b) << B | a);
  }
};
using PutRgb32 = Put32Fixed<16, 8, 0>;
using PutBgr32 = Put32Fixed<0, 8, 16>;
// Any other layout: each channel cut to its field's size (no cut for
// 8-bit fields) and put at its position.
struct Put32 {
  u32 sR, sG, sB, a;  // a: the alpha byte already at its position
  u32 cR = 0, cG = 0, cB = 0;  // bits cut from red, green, blue
  u32 Word(u32 r, u32 g, u32 b) const { return (r >> cR) << sR | (g >> cG) << sG | (b >> cB) << sB | a; }
  void operator()(uint8_t* d, Rgb c) const { Store32(d, Word(c.r, c.g, c.b)); }
};
// Alpha in the 8 bits left over above 48 - the three positions.
inline Put32 Put32At(u32 sR, u32 sG, u32 sB, u32 alpha) {
  const u32 sum = sR + sG + sB;
  const u32 aShift = 48 - sum;
  return {sR, sG, sB, sum <= 48 && aShift <= 24 ? (alpha & 0xFFu) << aShift : 0u};
}
// The destination's positions and sizes; alpha in the byte at offset
// (48 - the three positions) / 8, the one the three channels leave over.
inline Put32 Put32Fields(const MPPConvContext* ctx, u32 alpha) {
  const uint32_t* s = ctx->dstChanShift;
  const uint32_t* n = ctx->dstChanBits;
  auto cut = [](u32 bits) { return bits >= 8 ? 0u : 8 - bits; };
  const u32 sum = s[0] + s[1] + s[2];
  const u32 byte = sum <= 48 ? (48 - sum) / 8 : 4;
  return {s[0], s[1], s[2], byte <= 3 ? (alpha & 0xFFu) << (8 * byte) : 0u, cut(n[0]), cut(n[1]), cut(n[2])};
}
// Word B | G << 8 | R << 16 | A << 24 (RGB32), R | G << 8 | B << 16 | A << 24
// (BGR32), at the destination's own channel positions, or at its own
// fields (positions and sizes). f(put) is called with the writer of the
// pack, a fixed one where the positions are those of RGB32 or BGR32.
enum Pack : uint8_t { kRgb32, kBgr32, kOwnPositions, kOwnFields };
template <class F>
void WithPut32(const MPPConvContext* ctx, Pack p, const F& f) {
  const u32 alpha = (ctx->pass.alpha & 0xFFu) << 24;
  const u32* s = ctx->dstChanShift;
  const u32* n = ctx->dstChanBits;
  const bool own = p == kOwnPositions || (p == kOwnFields && n[0] >= 8 && n[1] >= 8 && n[2] >= 8);
  if (p == kRgb32 || (own && s[0] == 16 && s[1] == 8 && s[2] == 0)) return f(PutRgb32{alpha});
  if (p == kBgr32 || (own && s[0] == 0 && s[1] == 8 && s[2] == 16)) return f(PutBgr32{alpha});
  if (p == kOwnFields) return f(Put32Fields(ctx, ctx->pass.alpha));
  f(Put32At(s[0], s[1], s[2], ctx->pass.alpha));
}

// ---- YUV to RGB ------------------------------------------------------------

// Where a pixel's chroma sample lies: at its luma position shifted by the
// factors; interleaved pairs (the column rounded down to its pair's first
// byte); the shifts taken apart ((x >> h) - (offX >> h) at 1:1); neutral
// (grey sources).
enum ChromaAt : uint8_t { kFactors, kPairs, kShiftApart, kNeutral };

// One 1:1 row of n pixels: luma from y, chroma samples cs bytes apart
// from u and v; with a shift of 1 each sample serves a pair of pixels,
// the first pixel alone when phase is 1.
template <class PutPixel>
void UnitRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, intptr_t cs, i32 n, u32 hS, i32 phase,
             const Colour8& table, uint8_t* d, intptr_t step, const PutPixel& putAt) {
  // Local copies: the byte stores below could alias the callers' records,
  // which would make every pixel reload the table pointers.
  const Colour8 colour = table;
  const PutPixel put = putAt;
  if (hS == 0) {
    for (i32 i = 0; i < n; ++i, d += step) put(d, colour(y[i], colour.Chroma(u[i * cs], v[i * cs])));
    return;
  }
  i32 i = 0;
  if (phase != 0 && n > 0) {
    put(d, colour(y[0], colour.Chroma(*u, *v)));
    d += step;
    u += cs;
    v += cs;
    i = 1;
  }
  for (; i + 1 < n; i += 2, u += cs, v += cs) {
    const Colour8::Terms t = colour.Chroma(*u, *v);
    put(d, colour(y[i], t));
    put(d + step, colour(y[i + 1], t));
    d += 2 * step;
  }
  if (i < n) put(d, colour(y[i], colour.Chroma(*u, *v)));
}

template <Sampling S, ChromaAt CH, bool Block, class PutPixel>
void YuvToRgbBand(const Call& c, u32 hS, u32 vS, bool centred, Dst dst, const PutPixel& putAt) {
  const PutPixel put = putAt;  // a local copy, which the stores cannot alias
  const MRECT& r = *c.rect;
  if (r.right <= r.left || r.bottom <= r.top) return;
  const MPPPass& p = c.ctx->pass;
  const Colour8 colour = Colour8Of(c.ctx);
  const Cols cols = ColsOf(c.ctx, c.stepX, centred);
  const Rows rows = RowsOf(c);
  const uint8_t* yPlane = c.src[0];
  const intptr_t yPitch = c.srcPitch[0];
  const i32 offX = p.dstOriginX - p.srcOriginX, offY = p.dstOriginY - p.srcOriginY;
  // Chroma of the pixel at luma (r0, c0), destination (x, y).
  auto chromaRow = [&](i32 y, i32 r0) { return CH == kShiftApart ? (y >> vS) - (offY >> vS) : r0 >> vS; };
  auto chromaCol = [&](i32 x, i32 c0) -> intptr_t {
    if (CH == kShiftApart) return (x >> hS) - (offX >> hS);
    if (CH == kPairs) return static_cast<intptr_t>((c0 >> hS) << hS);
    return c0 >> hS;
  };
  const Colour8::Terms neutral = colour.Chroma(128, 128);
  for (i32 y = r.top; y < r.bottom; ++y) {
    const Rows::Taps ry = rows.At<S>(y);
    const uint8_t* y0 = yPlane + static_cast<intptr_t>(ry.r0) * yPitch;
    const uint8_t* y1 = yPlane + static_cast<intptr_t>(ry.r1) * yPitch;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    if (CH != kNeutral) {
      const i32 yc = Block ? r.top + ((y - r.top) & ~1) : y;
      const i32 cr = chromaRow(yc, Block ? rows.At<S>(yc).r0 : ry.r0);
      u = c.src[1] + static_cast<intptr_t>(cr) * c.srcPitch[1];
      v = c.src[2] + static_cast<intptr_t>(cr) * c.srcPitch[2];
    }
    uint8_t* out = dst.At(0, y - r.top);
    if constexpr (S == kUnit && CH != kNeutral) {
      // 1:1: runs of pixel pairs that share one chroma sample.
      const i32 c0 = r.left - offX;
      const i32 phase = hS == 0 || Block ? 0 : (CH == kShiftApart ? r.left : c0) & 1;
      const intptr_t cs = CH == kPairs ? intptr_t{1} << hS : 1;
      const intptr_t first = chromaCol(r.left, c0) / (CH == kPairs ? cs : 1);
      UnitRow(y0 + c0, u + first * cs, v + first * cs, cs, r.right - r.left, hS, phase, colour, out, dst.col, put);
      continue;
    }
    Colour8::Terms terms = neutral;
    ForCols<S>(cols, r.left, r.right, [&](i32 x, i32 c0, i32 c1, u32 fx) {
      if (CH != kNeutral && (!Block || ((x - r.left) & 1) == 0)) {
        const intptr_t cc = chromaCol(x, c0);
        terms = colour.Chroma(u[cc], v[cc]);
      }
      const uint8_t Y = S == kTaps ? Blend(y0[c0], y0[c1], y1[c0], y1[c1], fx, ry.fy) : y0[c0];
      put(out + static_cast<intptr_t>(x - r.left) * dst.col, colour(Y, terms));
    });
  }
}

// The YUV source planes' chroma shifts as the 32-bit members read them.
inline u32 SrcHShift(const MPPConvContext* ctx) { return ctx->srcHSub[1] - 1; }
inline u32 SrcVShift(const MPPConvContext* ctx) { return ctx->srcVSub[1] - 1; }

// ---- RGB to RGB ----------------------------------------------------------------

// Three bytes (or, with Bytes = 4, a whole word) of every destination
// pixel from the source pixel(s) that sampling picks. Interpolated, the
// Bytes channels are blended and a fourth byte of a 32-bit source is its
// top-left sample's (the alpha byte kept as it is).
template <Sampling S, int Bytes, class PutPixel>
void RgbToRgbBand(const Call& c, bool centred, Dst dst, const PutPixel& putAt) {
  const PutPixel put = putAt;
  const MRECT& r = *c.rect;
  if (r.right <= r.left || r.bottom <= r.top) return;
  const MPPPass& p = c.ctx->pass;
  const Cols cols = ColsOf(c.ctx, c.stepX, centred);
  const Rows rows = RowsOf(c);
  const intptr_t pitch = c.srcPitch[0];
  const int sb = p.srcPlanes.sampleBytes[0];
  for (i32 y = r.top; y < r.bottom; ++y) {
    const Rows::Taps ry = rows.At<S>(y);
    const uint8_t* s0 = c.src[0] + static_cast<intptr_t>(ry.r0) * pitch;
    const uint8_t* s1 = c.src[0] + static_cast<intptr_t>(ry.r1) * pitch;
    uint8_t* out = dst.At(0, y - r.top);
    ForCols<S>(cols, r.left, r.right, [&](i32 x, i32 c0, i32 c1, u32 fx) {
      uint8_t* d = out + static_cast<intptr_t>(x - r.left) * dst.col;
      const uint8_t* a = s0 + static_cast<intptr_t>(c0) * sb;
      if (S != kTaps) return put(d, a);
      const uint8_t* b = s0 + static_cast<intptr_t>(c1) * sb;
      const uint8_t* e = s1 + static_cast<intptr_t>(c0) * sb;
      const uint8_t* f = s1 + static_cast<intptr_t>(c1) * sb;
      uint8_t px[4];
      for (int k = 0; k < Bytes; ++k) px[k] = Blend(a[k], b[k], e[k], f[k], fx, ry.fy);
      if (Bytes == 3) px[3] = sb == 4 ? a[3] : 0;
      put(d, px);
    });
  }
}

// ---- RGB to planar YUV -------------------------------------------------------

// Luma of every pixel; the chroma of each destination cell from the cell's
// last pixel in scan order (every pixel stores its chroma, the last one
// stays), cells counted as the destination lays them out.
template <Sampling S, class ReadRgb>
void RgbToYuvBand(const Call& c, Turn t, const ReadRgb& read) {
  const MRECT& r = *c.rect;
  if (r.right <= r.left || r.bottom <= r.top) return;
  const MPPConvContext* ctx = c.ctx;
  const ToYuv yuv = ToYuvOf(ctx);
  const Cols cols = ColsOf(ctx, c.stepX, true);
  const Rows rows = RowsOf(c);
  const intptr_t pitch = c.srcPitch[0];
  const yuvk::LumaDst luma = yuvk::DstLuma(ctx, c.dst, c.dstPitch, t);
  const intptr_t lc = luma.transpose ? luma.pitch : luma.s, lr = luma.transpose ? luma.s : luma.pitch;
  auto sample = [&](const Rows::Taps& ry, i32 c0, i32 c1, u32 fx) {
    const uint8_t* s0 = c.src[0] + static_cast<intptr_t>(ry.r0) * pitch;
    if (S != kTaps) return read(s0, c0);
    const uint8_t* s1 = c.src[0] + static_cast<intptr_t>(ry.r1) * pitch;
    const Rgb a = read(s0, c0), b = read(s0, c1), e = read(s1, c0), f = read(s1, c1);
    return Rgb{Blend(a.r, b.r, e.r, f.r, fx, ry.fy), Blend(a.g, b.g, e.g, f.g, fx, ry.fy),
               Blend(a.b, b.b, e.b, f.b, fx, ry.fy)};
  };
  for (i32 y = r.top; y < r.bottom; ++y) {
    const Rows::Taps ry = rows.At<S>(y);
    uint8_t* out = luma.p + static_cast<intptr_t>(y - r.top) * lr;
    ForCols<S>(cols, r.left, r.right, [&](i32 x, i32 c0, i32 c1, u32 fx) {
      out[static_cast<intptr_t>(x - r.left) * lc] = yuv.Y(sample(ry, c0, c1, fx));
    });
  }
  const yuvk::ChromaDst d = yuvk::DstChroma(ctx, c.dst, c.dstPitch, t);
  yuvk::ForCells(d.ay, r.top, r.bottom, [&](i32 l, i32, i32 y1) {
    const Rows::Taps ry = rows.At<S>(y1);
    uint8_t* du = d.u + static_cast<intptr_t>(l) * d.rowU;
    uint8_t* dv = d.v + static_cast<intptr_t>(l) * d.rowV;
    yuvk::ForCells(d.ax, r.left, r.right, [&](i32 k, i32, i32 x1) {
      // The cell's last column alone: its taps as the walk gives them.
      ForCols<S>(cols, x1, x1 + 1, [&](i32, i32 c0, i32 c1, u32 fx) {
        const Rgb rgb = sample(ry, c0, c1, fx);
        du[static_cast<intptr_t>(k) * d.colU] = yuv.Cb(rgb);
        dv[static_cast<intptr_t>(k) * d.colV] = yuv.Cr(rgb);
      });
    });
  });
}

}  // namespace rgbk

#endif
