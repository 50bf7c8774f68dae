// Row and cell kernels shared by the YUV-to-YUV converter group: one
// kernel per shape (luma copy, mirror, turn; nearest and bilinear luma;
// chroma picked per destination cell), parameterised by sampling,
// orientation and plane order. Every member of the group is one call of
// these with its own parameters.
#ifndef OPTASNAP_POSTPROCESS_YUV2YUV_KERNELS_H
#define OPTASNAP_POSTPROCESS_YUV2YUV_KERNELS_H

#include <cstring>

#include "conversion_pass.h"
#include "sampling.h"

namespace yuvk {

using i32 = int32_t;
using u32 = uint32_t;

inline i32 Wrap(int64_t v) { return static_cast<i32>(static_cast<u32>(v)); }

// Source column and row of a rect sample at 1:1: the origin difference.
struct UnitMap {
  i32 d;
  i32 operator()(i32 v) const { return v - d; }
};

// Nearest 16.16 positions: (origin << 16) + (v - dstOrigin) * step, the
// row raised to the clip's top when above it; columns optionally clamped
// outside the safe rectangle.
struct NearestRows {
  i32 origin16, dstOrigin;
  u32 step;
  i32 clipTop;
  i32 operator()(i32 y) const {
    const i32 r = Wrap(int64_t{origin16} + int64_t{y - dstOrigin} * step) >> 16;
    return r < clipTop ? clipTop : r;
  }
};
struct NearestCols {
  const MPPPass* p;
  u32 step;
  bool clamp;
  i32 operator()(i32 x) const {
    const i32 pos = Wrap(int64_t{p->srcOriginX} * 65536 + int64_t{x - p->dstOriginX} * step);
    return clamp ? MPPSampleColumn(*p, x, pos).c0 : pos >> 16;
  }
};

inline UnitMap UnitCols(const MPPPass& p) { return {p.dstOriginX - p.srcOriginX}; }
inline UnitMap UnitRows(const MPPPass& p) { return {p.dstOriginY - p.srcOriginY}; }
// The 16.16 source row one step before the band's first row that a
// group hands its members: nearest, or centred for bilinear sampling
// (half a step, signed halving, less half a sample).
inline i32 GroupStartY(const MPPPass& p, const MRECT& band, u32 stepY, bool bilinear) {
  return bilinear ? Wrap(int64_t{p.srcOriginY} * 65536 - 0x8000 - static_cast<i32>(stepY) / 2 +
                         int64_t{band.top - p.dstOriginY} * stepY)
                  : Wrap(int64_t{p.srcOriginY} * 65536 + int64_t{band.top - p.dstOriginY - 1} * stepY);
}

// Whether every 1:1 source position of the band lies inside the source
// clip; the 1:1 members read without clamping, so a band that reaches
// past the clip is left to a converter that clamps.
inline bool UnitInsideClip(const MRECT& band, const MPPPass& p) {
  const int64_t sy0 = int64_t{band.top} - p.dstOriginY + p.srcOriginY;
  const int64_t sy1 = int64_t{band.bottom} - p.dstOriginY + p.srcOriginY;
  const int64_t sx0 = int64_t{band.left} - p.dstOriginX + p.srcOriginX;
  const int64_t sx1 = int64_t{band.right} - p.dstOriginX + p.srcOriginX;
  return sy0 >= p.srcClip.top && sy1 <= p.srcClip.bottom && sx0 >= p.srcClip.left &&
         sx1 <= p.srcClip.right;
}
inline NearestRows NearRows(const MPPPass& p, u32 stepY) {
  return {Wrap(int64_t{p.srcOriginY} * 65536), p.dstOriginY, stepY, p.srcClip.top};
}
// Rows from a 16.16 position one step before the rect's first row.
inline NearestRows RowsFromStart(const MPPPass& p, i32 startY, u32 stepY, i32 top) {
  return {Wrap(int64_t{startY} + stepY), top, stepY, p.srcClip.top};
}

// Luma (or any one-byte-per-sample plane) of the rect: sample (i, j) goes
// to dst + j*pitch + i*s, or dst + i*pitch + j*s when transposing; s is
// the destination sample step (negative when written leftwards).
struct LumaDst {
  uint8_t* p;
  intptr_t pitch;
  intptr_t s;
  bool transpose;
};
struct LumaSrc {
  const uint8_t* p;
  intptr_t pitch;
  intptr_t step;  // bytes between samples (2 for packed YUYV luma)
};

template <class Cols, class Rows>
void Luma(const MRECT& r, const LumaSrc& src, const LumaDst& dst, const Cols& col, const Rows& row) {
  const i32 w = r.right - r.left;
  if (w <= 0) return;
  for (i32 y = r.top; y < r.bottom; ++y) {
    const uint8_t* s = src.p + static_cast<intptr_t>(row(y)) * src.pitch;
    const intptr_t j = y - r.top;
    if (!dst.transpose) {
      uint8_t* d = dst.p + j * dst.pitch;
      for (i32 i = 0; i < w; ++i) d[i * dst.s] = s[col(r.left + i) * src.step];
    } else {
      uint8_t* d = dst.p + j * dst.s;
      for (i32 i = 0; i < w; ++i) d[i * dst.pitch] = s[col(r.left + i) * src.step];
    }
  }
}

// 1:1 luma: whole runs copied, reversed or turned in 4x4 tiles.
inline void LumaUnit(const MRECT& r, const LumaSrc& src, const LumaDst& dst, const MPPPass& p) {
  const UnitMap col = UnitCols(p), row = UnitRows(p);
  const i32 w = r.right - r.left;
  if (w <= 0 || r.bottom <= r.top) return;
  if (src.step != 1) return Luma(r, src, dst, col, row);
  if (!dst.transpose) {
    for (i32 y = r.top; y < r.bottom; ++y) {
      const uint8_t* s = src.p + static_cast<intptr_t>(row(y)) * src.pitch + col(r.left);
      uint8_t* d = dst.p + static_cast<intptr_t>(y - r.top) * dst.pitch;
      if (dst.s == 1) {
        std::memcpy(d, s, static_cast<size_t>(w));
      } else {
        for (i32 i = 0; i < w; ++i) d[i * dst.s] = s[i];
      }
    }
    return;
  }
  // Transposed: 4x4 tiles where whole, single samples at the edges.
  const i32 h = r.bottom - r.top;
  const i32 w4 = w & ~3, h4 = h & ~3;
  for (i32 j = 0; j < h4; j += 4) {
    const uint8_t* s0 = src.p + static_cast<intptr_t>(row(r.top + j)) * src.pitch + col(r.left);
    for (i32 i = 0; i < w4; i += 4) {
      for (i32 k = 0; k < 4; ++k) {
        uint8_t* d = dst.p + static_cast<intptr_t>(i + k) * dst.pitch + j * dst.s;
        const uint8_t* s = s0 + i + k;
        d[0] = s[0];
        d[dst.s] = s[src.pitch];
        d[2 * dst.s] = s[2 * src.pitch];
        d[3 * dst.s] = s[3 * src.pitch];
      }
    }
  }
  if (w4 < w || h4 < h) {
    const MRECT right = {r.left + w4, r.top, r.right, r.top + h4};
    const MRECT bottom = {r.left, r.top + h4, r.right, r.bottom};
    LumaDst dr = dst;
    dr.p = dst.p + static_cast<intptr_t>(w4) * dst.pitch;
    Luma(right, src, dr, col, row);
    LumaDst db = dst;
    db.p = dst.p + static_cast<intptr_t>(h4) * dst.s;
    Luma(bottom, src, db, col, row);
  }
}

// Bilinear luma, 16.16: columns from the centred positions with the
// safe-rectangle clamp, rows from the nearest positions with the clip
// clamp on both sides, truncating blend.
struct BilinearLuma {
  const MPPPass* p;
  u32 stepX, stepY;
  i32 startY, top;  // position one step before row top
  struct Row {
    i32 r0, r1;
    u32 fy;
  };
  Row RowAt(i32 y) const {
    const i32 pos = Wrap(int64_t{startY} + int64_t{y - top + 1} * stepY);
    Row o;
    if ((pos >> 16) < p->srcClip.top) {
      o.r0 = p->srcClip.top;
      o.fy = 0;
    } else {
      o.r0 = pos >> 16;
      o.fy = static_cast<u32>(pos) & 0xFFFFu;
    }
    if (o.r0 < p->srcClip.bottom - 1) {
      o.r1 = o.r0 + 1;
    } else {
      o.r1 = o.r0;
      o.fy = 0;
    }
    return o;
  }
  MPPColumn ColAt(i32 x) const {
    const i32 pos = Wrap(int64_t{p->srcOriginX} * 65536 + int64_t{x - p->dstOriginX} * stepX +
                         ((stepX + 1) >> 1) - 0x8000);
    return MPPSampleColumn(*p, x, pos);
  }
};

inline void LumaBilinear(const MRECT& r, const LumaSrc& src, const LumaDst& dst,
                         const BilinearLuma& b) {
  const i32 w = r.right - r.left;
  for (i32 y = r.top; y < r.bottom; ++y) {
    const BilinearLuma::Row row = b.RowAt(y);
    const uint8_t* s0 = src.p + static_cast<intptr_t>(row.r0) * src.pitch;
    const uint8_t* s1 = src.p + static_cast<intptr_t>(row.r1) * src.pitch;
    const intptr_t j = y - r.top;
    for (i32 i = 0; i < w; ++i) {
      const MPPColumn c = b.ColAt(r.left + i);
      const uint8_t v = static_cast<uint8_t>(MPPBlend(s0[c.c0], s0[c.c1], s1[c.c0], s1[c.c1], c.fx, row.fy));
      if (dst.transpose) {
        dst.p[i * dst.pitch + j * dst.s] = v;
      } else {
        dst.p[j * dst.pitch + i * dst.s] = v;
      }
    }
  }
}

// Which pixel of a destination chroma cell supplies its chroma: the first
// the member visits (top or left) or the last (bottom or right).
enum Pick : uint8_t { kFirst, kLast };

struct ChromaSrc {
  const uint8_t* u;
  const uint8_t* v;
  intptr_t pitchU, pitchV;
  intptr_t step;  // bytes between chroma samples of a row
  u32 hS, vS;     // chroma shifts
  bool grey;      // neutral chroma 128
};

// Subsampled destination cells along one axis of the rect. Cells are
// aligned in destination coordinates: along a reflected axis (mirrored or
// flipped) a rect coordinate v lies at far - v of the destination, so the
// cells are counted from the far edge.
struct Axis {
  bool reflected;
  i32 far;  // 2 * destination origin + extent - 1
  u32 shift;
  i32 CellStart(i32 v) const {  // smallest coordinate of v's cell
    if (!reflected) return (v >> shift) << shift;
    const i32 c = (far - v) >> shift;
    return far - ((c << shift) + (1 << shift) - 1);
  }
  i32 CellEnd(i32 v) const { return CellStart(v) + (1 << shift) - 1; }
};

// Destination chroma cell k along x and l along y (counted from the
// rect's first cell) at u + k*colU + l*rowU, v likewise.
struct ChromaDst {
  uint8_t* u;
  uint8_t* v;
  intptr_t colU, rowU, colV, rowV;
  Axis ax, ay;  // in the source orientation's x and y
  bool transposed;
};

struct ChromaPick {
  Pick x, yU, yV;  // the V plane may take another row than U
  u32 groupX;      // source columns rounded down to groups of 2^groupX
};

// The first and the last coordinate of each cell of [lo, hi), in order.
template <class F>
void ForCells(const Axis& a, i32 lo, i32 hi, const F& f) {
  i32 k = 0;
  for (i32 v = lo; v < hi; ++k) {
    i32 end = a.CellEnd(v);
    if (end > hi - 1) end = hi - 1;
    f(k, v, end);
    v = end + 1;
  }
}

inline i32 Take(Pick p, i32 first, i32 last) { return p == kFirst ? first : last; }

template <class Cols, class Rows>
void Chroma(const MRECT& r, const ChromaSrc& s, const ChromaDst& d, const ChromaPick& k,
            const Cols& col, const Rows& row) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  ForCells(d.ay, r.top, r.bottom, [&](i32 l, i32 y0, i32 y1) {
    uint8_t* du = d.u + static_cast<intptr_t>(l) * d.rowU;
    uint8_t* dv = d.v + static_cast<intptr_t>(l) * d.rowV;
    if (s.grey) {
      ForCells(d.ax, r.left, r.right, [&](i32 c, i32, i32) {
        du[c * d.colU] = 128;
        dv[c * d.colV] = 128;
      });
      return;
    }
    const uint8_t* su = s.u + static_cast<intptr_t>(row(Take(k.yU, y0, y1)) >> s.vS) * s.pitchU;
    const uint8_t* sv = s.v + static_cast<intptr_t>(row(Take(k.yV, y0, y1)) >> s.vS) * s.pitchV;
    ForCells(d.ax, r.left, r.right, [&](i32 c, i32 x0, i32 x1) {
      const i32 sx = (col(Take(k.x, x0, x1)) >> k.groupX) << k.groupX;
      const intptr_t off = static_cast<intptr_t>(sx >> s.hS) * s.step;
      du[c * d.colU] = su[off];
      dv[c * d.colV] = sv[off];
    });
  });
}

// Row kernels of the runs: pairs built from two planes, pairs with their
// bytes exchanged, and two planes taken from pairs (the planes do not overlap, so the loops vectorise).
inline void InterleavePairs(uint8_t* __restrict out, const uint8_t* __restrict a,
                            const uint8_t* __restrict b, i32 n) {
  for (i32 i = 0; i < n; ++i) {
    out[2 * i] = a[i];
    out[2 * i + 1] = b[i];
  }
}
inline void SwapPairs(uint8_t* __restrict out, const uint8_t* __restrict in, i32 n) {
  for (i32 i = 0; i < n; ++i) {
    out[2 * i] = in[2 * i + 1];
    out[2 * i + 1] = in[2 * i];
  }
}
inline void SplitPairs(uint8_t* __restrict u, uint8_t* __restrict v, const uint8_t* su,
                       const uint8_t* sv, i32 n) {
  for (i32 i = 0; i < n; ++i) {
    u[i] = su[2 * i];
    v[i] = sv[2 * i];
  }
}

// The same at 1:1 without a turn or a mirror: where both sides keep whole
// chroma rows in step (an even origin difference, cells aligned like the
// source's samples), each row moves as a run.
inline void ChromaUnit(const MRECT& r, const ChromaSrc& s, const ChromaDst& d, const ChromaPick& k,
                       const MPPPass& p) {
  const UnitMap col = UnitCols(p), row = UnitRows(p);
  const i32 dx = col.d;
  const bool run = !s.grey && !d.transposed && !d.ax.reflected && s.hS == d.ax.shift &&
                   s.hS <= 1 && k.groupX == 0 && (dx & 1) == 0 && k.yU == k.yV &&
                   (d.colU == 1 || d.colU == 2) && d.colV == d.colU &&
                   (s.step == 1 || s.step == 2);
  if (!run) return Chroma(r, s, d, k, col, row);
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Every cell maps to one source sample and the next cell to the next.
  const i32 n = ((r.right - 1) >> s.hS) - (r.left >> s.hS) + 1;
  const intptr_t c0 = static_cast<intptr_t>((r.left - dx) >> s.hS) * s.step;
  ForCells(d.ay, r.top, r.bottom, [&](i32 l, i32 y0, i32 y1) {
    const i32 sy = row(Take(k.yU, y0, y1)) >> s.vS;
    const uint8_t* su = s.u + static_cast<intptr_t>(sy) * s.pitchU + c0;
    const uint8_t* sv = s.v + static_cast<intptr_t>(sy) * s.pitchV + c0;
    uint8_t* du = d.u + static_cast<intptr_t>(l) * d.rowU;
    uint8_t* dv = d.v + static_cast<intptr_t>(l) * d.rowV;
    if (s.step == 1 && d.colU == 1) {
      std::memcpy(du, su, static_cast<size_t>(n));
      std::memcpy(dv, sv, static_cast<size_t>(n));
    } else if (s.step == 2 && d.colU == 2 && du - dv == su - sv) {
      // Same pair order on both sides: one run of pairs.
      std::memcpy(du < dv ? du : dv, su < sv ? su : sv, static_cast<size_t>(2 * n));
    } else if (s.step == 1 && d.colU == 2 && (du - dv == 1 || dv - du == 1)) {
      if (du < dv) {
        InterleavePairs(du, su, sv, n);
      } else {
        InterleavePairs(dv, sv, su, n);
      }
    } else if (s.step == 2 && d.colU == 2 && du - dv == sv - su && (du - dv == 1 || dv - du == 1)) {
      // Crossed pair order (NV12 and NV21): each pair's bytes exchanged.
      SwapPairs(du < dv ? du : dv, su < sv ? su : sv, n);
    } else if (s.step == 2 && d.colU == 1) {
      SplitPairs(du, dv, su, sv, n);
    } else {
      const intptr_t ss = s.step, ds = d.colU;
      for (i32 i = 0; i < n; ++i) {
        du[i * ds] = su[i * ss];
        dv[i * ds] = sv[i * ss];
      }
    }
  });
}

// Chroma reader and writer of the planes as the callers pass them.
// Planar: U and V planes with their own pitches, sample shift from the
// factors. Semi-planar: the U and V pointers inside one interleaved plane,
// samples 2 bytes apart. Packed YUYV: U and V of a pixel pair 4 bytes apart.
inline ChromaSrc SrcChroma(const MPPConvContext* ctx, uint8_t* const src[3], const int32_t pitch[3]) {
  const uint32_t cls = ctx->pass.srcPlanes.cls;
  ChromaSrc s{src[1], src[2], pitch[1], pitch[2], 1, ctx->srcHSub[1] - 1, ctx->srcVSub[1] - 1,
              cls == MPP_CLASS_GRAY};
  if (cls == MPP_CLASS_NV21 || cls == MPP_CLASS_NV12 || cls == MPP_CLASS_SP422) s.step = 2;
  if (cls == MPP_CLASS_YUYV) s.step = 4;
  if (s.grey) s.u = s.v = nullptr;
  return s;
}

// How a member writes: leftwards (mirror) and transposed, as its name
// says, or as the context says for the members that follow it.
struct Turn {
  bool transpose, mirror;
};
constexpr Turn kUpright = {false, false};
constexpr Turn kMirrored = {false, true};
constexpr Turn kTransposed = {true, false};
constexpr Turn kTransposedMirrored = {true, true};
inline Turn FromContext(const MPPConvContext* ctx) {
  return {ctx->pass.transpose != 0, ctx->pass.mirror != 0};
}

inline intptr_t Signed(int32_t bytes, bool mirror) {
  const intptr_t b = bytes < 0 ? -bytes : bytes;
  return mirror ? -b : b;
}

inline ChromaDst DstChroma(const MPPConvContext* ctx, uint8_t* const dst[3], const int32_t pitch[3],
                           Turn t) {
  const MPPPass& p = ctx->pass;
  const intptr_t su = Signed(p.dstPlanes.sampleBytes[1], t.mirror);
  const intptr_t sv = Signed(p.dstPlanes.sampleBytes[2], t.mirror);
  // Destination extents and origins in the source orientation; the flip
  // always comes from the context (it travels in the pitch).
  const bool flip = p.flip != 0;
  const i32 extentX = t.transpose ? ctx->dstFmt.height : ctx->dstFmt.width;
  const i32 extentY = t.transpose ? ctx->dstFmt.width : ctx->dstFmt.height;
  const Axis ax = {t.transpose ? flip : t.mirror, 2 * p.dstOriginX + extentX - 1, ctx->dstHSub[1] - 1};
  const Axis ay = {t.transpose ? t.mirror : flip, 2 * p.dstOriginY + extentY - 1, ctx->dstVSub[1] - 1};
  ChromaDst d{dst[1], dst[2], su, pitch[1], sv, pitch[2], ax, ay, t.transpose};
  if (t.transpose) {
    d.colU = pitch[1];
    d.rowU = su;
    d.colV = pitch[2];
    d.rowV = sv;
  }
  return d;
}

inline LumaSrc SrcLuma(const MPPConvContext* ctx, uint8_t* const src[3], const int32_t pitch[3]) {
  return {src[0], pitch[0], ctx->pass.srcPlanes.cls == MPP_CLASS_YUYV ? 2 : 1};
}

inline LumaDst DstLuma(const MPPConvContext* ctx, uint8_t* const dst[3], const int32_t pitch[3],
                       Turn t) {
  return {dst[0], pitch[0], Signed(ctx->pass.dstPlanes.sampleBytes[0], t.mirror), t.transpose};
}

constexpr ChromaPick kPickFirst = {kFirst, kFirst, kFirst, 0};
constexpr ChromaPick kPickLast = {kLast, kLast, kLast, 0};

// A whole 1:1 member: luma, then chroma picked as k says.
inline void UnitMember(const MRECT* r, uint8_t* src[3], uint8_t* dst[3], const int32_t srcPitch[3],
                       const int32_t dstPitch[3], const MPPConvContext* ctx, Turn t, ChromaPick k) {
  LumaUnit(*r, SrcLuma(ctx, src, srcPitch), DstLuma(ctx, dst, dstPitch, t), ctx->pass);
  ChromaUnit(*r, SrcChroma(ctx, src, srcPitch), DstChroma(ctx, dst, dstPitch, t), k,
             ctx->pass);
}

// Whole scaled members: luma nearest or bilinear, chroma nearest at the
// c0 tap (and the nearest row) of the pixel that k picks.

// The c0 tap of the bilinear column of x.
struct BilinearCols {
  BilinearLuma b;
  i32 operator()(i32 x) const { return b.ColAt(x).c0; }
};

inline void NearestMember(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3],
             const MPPConvContext* ctx, NearestRows rows, u32 stepX, Turn t, bool clampCols,
             ChromaPick pick) {
  const NearestCols cols{&ctx->pass, stepX, clampCols};
  Luma(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, t), cols, rows);
  Chroma(*r, SrcChroma(ctx, s, sp), DstChroma(ctx, d, dp, t), pick, cols, rows);
}

inline void BilinearMember(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3],
              const int32_t dp[3], const MPPConvContext* ctx, i32 startY, u32 stepX, u32 stepY,
              Turn t, ChromaPick pick) {
  const BilinearLuma b{&ctx->pass, stepX, stepY, startY, r->top};
  LumaBilinear(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, t), b);
  Chroma(*r, SrcChroma(ctx, s, sp), DstChroma(ctx, d, dp, t), pick, BilinearCols{b},
         RowsFromStart(ctx->pass, startY, stepY, r->top));
}

}  // namespace yuvk

#endif
