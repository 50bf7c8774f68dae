// Kernels of the packed YUYV writers: the colour of one source pixel
// (planar YUV, 24-bit or 16-bit RGB through the RGB-to-YUV table, grey,
// YUYV), the
// per-pixel writer that follows the context's orientation, and the 2x2
// block writer whose members differ only in which chroma byte each block
// pixel writes and from which block pixel it is taken.
#ifndef OPTASNAP_POSTPROCESS_YUYV_KERNELS_H
#define OPTASNAP_POSTPROCESS_YUYV_KERNELS_H

#include <array>
#include <type_traits>

#include "yuv2yuv_kernels.h"

namespace yuyvk {

using yuvk::i32;
using yuvk::u32;

// kRgb565: red in the high bits of a 16-bit word; kBgr565: blue.
enum Source : uint8_t { kPlanar, kRgb24, kGrey, kYuyv, kRgb565, kBgr565 };
enum Channel : uint8_t { kU = 1, kV = 2 };

constexpr uint8_t kNeutralChroma = 128;
constexpr int kYuyvGroupBytes = 4;  // Y0 U Y1 V
constexpr int kRgb24Bytes = 3;      // blue, green, red in memory
constexpr int kRgb16Bytes = 2;      // one word, low byte first

// Entry v of table k of the RGB-to-YUV table: Y sums tables 0-2, U 3-5,
// V 5-7 over red, green, blue (table 5 serves U's blue and V's red).
struct RgbTable {
  const int32_t* t;
  int32_t At(int k, uint8_t v) const { return t[256 * k + v]; }
};

struct Pixels {
  Source kind;
  const uint8_t* p[3];
  intptr_t pitch[3];
  u32 hS, vS;  // planar chroma shifts
  RgbTable rgb;

  const uint8_t* Row(int plane, i32 sy) const { return p[plane] + static_cast<intptr_t>(sy) * pitch[plane]; }
  // Luma and chroma of source pixel (sx, sy), for a source of kind K.
  template <Source K>
  uint8_t Y(i32 sx, i32 sy) const {
    if constexpr (K == kRgb24) return Rgb(Row(0, sy) + kRgb24Bytes * static_cast<intptr_t>(sx), 0);
    if constexpr (K == kYuyv) return Row(0, sy)[2 * static_cast<intptr_t>(sx)];
    if constexpr (K == kPlanar || K == kGrey) return Row(0, sy)[sx];
    if constexpr (K == kRgb565 || K == kBgr565) return Word<K>(sx, sy, 0);
  }
  template <Source K>
  uint8_t C(Channel ch, i32 sx, i32 sy) const {
    if constexpr (K == kPlanar) return Row(ch, sy >> vS)[sx >> hS];
    if constexpr (K == kRgb24) return Rgb(Row(0, sy) + kRgb24Bytes * static_cast<intptr_t>(sx), ch);
    if constexpr (K == kYuyv)
      return Row(0, sy)[kYuyvGroupBytes * static_cast<intptr_t>(sx >> 1) + (ch == kU ? 1 : 3)];
    if constexpr (K == kGrey) return kNeutralChroma;
    if constexpr (K == kRgb565 || K == kBgr565) return Word<K>(sx, sy, ch);
  }
  // A 16-bit word widened to bytes (its fields at the top of each byte,
  // the low bits zero), component c of its colour.
  template <Source K>
  uint8_t Word(i32 sx, i32 sy, int c) const {
    const uint8_t* q = Row(0, sy) + kRgb16Bytes * static_cast<intptr_t>(sx);
    const u32 w = q[0] | static_cast<u32>(q[1]) << 8;
    const uint8_t top = static_cast<uint8_t>((w >> 8) & 0xF8);
    const uint8_t mid = static_cast<uint8_t>(((w >> 5) & 63) << 2);
    const uint8_t low = static_cast<uint8_t>((w & 31) << 3);
    return K == kRgb565 ? Sums(top, mid, low, c) : Sums(low, mid, top, c);
  }
  // Component c (0 Y, 1 U, 2 V) of the pixel at q, truncated, low 8 bits.
  uint8_t Rgb(const uint8_t* q, int c) const {
    return Sums(q[2], q[1], q[0], c);
  }
  uint8_t Sums(uint8_t r, uint8_t g, uint8_t b, int c) const {
    const int k = c == 0 ? 0 : (c == 1 ? 3 : 5);
    const int32_t sum = rgb.At(k, r) + rgb.At(k + 1, g) + rgb.At(k + 2, b);
    return static_cast<uint8_t>(sum >> 16);
  }
};

// Calls f with the source kind as a compile-time constant.
template <class F>
void ForKind(Source k, const F& f) {
  switch (k) {
    case kPlanar: return f(std::integral_constant<Source, kPlanar>{});
    case kRgb24: return f(std::integral_constant<Source, kRgb24>{});
    case kGrey: return f(std::integral_constant<Source, kGrey>{});
    case kYuyv: return f(std::integral_constant<Source, kYuyv>{});
    case kRgb565: return f(std::integral_constant<Source, kRgb565>{});
    case kBgr565: return f(std::integral_constant<Source, kBgr565>{});
  }
}

inline Pixels SourcePixels(const MPPConvContext* ctx, uint8_t* const src[3], const int32_t pitch[3]) {
  const u32 cls = ctx->pass.srcPlanes.cls;
  Pixels s{};
  const uint32_t* shift = ctx->srcChanShift;
  const bool blueHigh = shift[0] == 0 && shift[1] == 5 && shift[2] == 11;
  const bool words = cls == MPP_CLASS_RGB && ctx->pass.srcPlanes.bits == 16;
  s.kind = words ? (blueHigh ? kBgr565 : kRgb565)
           : cls == MPP_CLASS_RGB ? kRgb24
           : cls == MPP_CLASS_GRAY ? kGrey
           : cls == MPP_CLASS_YUYV ? kYuyv
                                   : kPlanar;
  for (int i = 0; i < 3; ++i) {
    s.p[i] = src[i];
    s.pitch[i] = pitch[i];
  }
  s.hS = ctx->srcHSub[1] - 1;
  s.vS = ctx->srcVSub[1] - 1;
  s.rgb.t = reinterpret_cast<const int32_t*>(ctx->lut);
  return s;
}

// Per pixel in the context's orientation: the luma at its own place, U
// and V into the pixel pair's slots, the pixel visited later winning.
// The source is any reader with Y<K>(sx, sy) and C<K>(channel, sx, sy).
template <Source K, class Src, class Cols, class Rows>
void OnePixelOf(const MRECT& r, const Src& s, const MPPConvContext* ctx, uint8_t* const dst[3],
              const int32_t pitch[3], const Cols& col, const Rows& row) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  const yuvk::Turn t = yuvk::FromContext(ctx);
  const yuvk::LumaDst ld = yuvk::DstLuma(ctx, dst, pitch, t);
  for (i32 y = r.top; y < r.bottom; ++y)
    for (i32 x = r.left; x < r.right; ++x) {
      const intptr_t i = x - r.left, j = y - r.top;
      ld.p[ld.transpose ? i * ld.pitch + j * ld.s : j * ld.pitch + i * ld.s] = s.template Y<K>(col(x), row(y));
    }
  const yuvk::ChromaDst d = yuvk::DstChroma(ctx, dst, pitch, t);
  yuvk::ForCells(d.ay, r.top, r.bottom, [&](i32 l, i32, i32 y1) {
    yuvk::ForCells(d.ax, r.left, r.right, [&](i32 c, i32, i32 x1) {
      d.u[l * d.rowU + c * d.colU] = s.template C<K>(kU, col(x1), row(y1));
      d.v[l * d.rowV + c * d.colV] = s.template C<K>(kV, col(x1), row(y1));
    });
  });
}
template <class Cols, class Rows>
void OnePixel(const MRECT& r, const Pixels& s, const MPPConvContext* ctx, uint8_t* const dst[3],
              const int32_t pitch[3], const Cols& col, const Rows& row) {
  ForKind(s.kind, [&](auto k) { OnePixelOf<decltype(k)::value>(r, s, ctx, dst, pitch, col, row); });
}

// One pixel of a 2x2 block, in the order (0, 0), (1, 0), (0, 1), (1, 1):
// the chroma byte written after its luma and the block pixel it is taken
// from.
struct Slot {
  Channel ch;
  uint8_t from;
};
using Block = std::array<Slot, 4>;

// Source columns of a block: at 1:1 the origin difference; scaled, the
// nearest positions of both columns, clamped together by the first.
struct UnitPairCols {
  yuvk::UnitMap m;
  i32 operator()(i32 x, i32 i) const { return m(x + i); }
};
struct NearestPairCols {
  const MPPPass* p;
  u32 step;
  i32 operator()(i32 x, i32 i) const {
    if (x < p->safeRect.left) return p->srcClip.left;
    if (x >= p->safeRect.right - 1) return p->srcClip.right - 1;
    return yuvk::Wrap(int64_t{p->srcOriginX} * 65536 + int64_t{x + i - p->dstOriginX} * step) >> 16;
  }
};

// Pixel (x + i, y + j) of each block to dst + (y + j - top) * pitch +
// (x + i - left) * step (the two exchanged when transposing), its chroma
// byte right after. A block cut by the band's edge writes only its pixels
// inside the band and takes chroma only from them.
template <Source K, class Cols, class Rows>
void BlocksOf(const MRECT& r, const Pixels& s, uint8_t* dst, intptr_t pitch, intptr_t step,
            bool transpose, const Block& b, const Cols& col, const Rows& row) {
  const intptr_t P = transpose ? step : pitch, S = transpose ? pitch : step;
  for (i32 y = r.top; y < r.bottom; y += 2) {
    const i32 rows = y + 1 < r.bottom ? 2 : 1;
    const i32 sy[2] = {row(y), rows == 2 ? row(y + 1) : row(y)};
    for (i32 x = r.left; x < r.right; x += 2) {
      const i32 cols = x + 1 < r.right ? 2 : 1;
      const i32 sx[2] = {col(x, 0), cols == 2 ? col(x, 1) : col(x, 0)};
      for (int k = 0; k < 4; ++k) {
        const int i = k & 1, j = k >> 1;
        if (i >= cols || j >= rows) continue;
        uint8_t* d = dst + (y + j - r.top) * P + (x + i - r.left) * S;
        const int fi = (b[k].from & 1) < cols ? b[k].from & 1 : 0;
        const int fj = (b[k].from >> 1) < rows ? b[k].from >> 1 : 0;
        d[0] = s.Y<K>(sx[i], sy[j]);
        d[1] = s.C<K>(b[k].ch, sx[fi], sy[fj]);
      }
    }
  }
}
template <class Cols, class Rows>
void Blocks(const MRECT& r, const Pixels& s, uint8_t* dst, intptr_t pitch, intptr_t step,
            bool transpose, const Block& b, const Cols& col, const Rows& row) {
  ForKind(s.kind, [&](auto k) {
    BlocksOf<decltype(k)::value>(r, s, dst, pitch, step, transpose, b, col, row);
  });
}

// Chroma slots of the four orientations the block members are named for;
// each pixel takes its own chroma.
constexpr Block kOwnUpright = {{{kU, 0}, {kV, 1}, {kU, 2}, {kV, 3}}};
constexpr Block kOwnTransposed = {{{kU, 0}, {kU, 1}, {kV, 2}, {kV, 3}}};
constexpr Block kOwnMirrored = {{{kV, 0}, {kU, 1}, {kV, 2}, {kU, 3}}};
constexpr Block kOwnTurned = {{{kV, 0}, {kV, 1}, {kU, 2}, {kU, 3}}};

// A block member's whole band: 1:1 or nearest, written as the member's
// orientation says (mirror and transpose; a flip is in the pitch).
inline void UnitBlocks(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3],
                       const int32_t dp[3], const MPPConvContext* ctx, yuvk::Turn t, const Block& b) {
  const yuvk::LumaDst ld = yuvk::DstLuma(ctx, d, dp, t);
  Blocks(*r, SourcePixels(ctx, s, sp), ld.p, ld.pitch, ld.s, ld.transpose, b,
         UnitPairCols{yuvk::UnitCols(ctx->pass)}, yuvk::UnitRows(ctx->pass));
}
inline void NearestBlocks(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3],
                          const int32_t dp[3], const MPPConvContext* ctx, int32_t startY,
                          uint32_t stepX, uint32_t stepY, yuvk::Turn t, const Block& b) {
  const yuvk::LumaDst ld = yuvk::DstLuma(ctx, d, dp, t);
  Blocks(*r, SourcePixels(ctx, s, sp), ld.p, ld.pitch, ld.s, ld.transpose, b,
         NearestPairCols{&ctx->pass, stepX}, yuvk::RowsFromStart(ctx->pass, startY, stepY, r->top));
}

}  // namespace yuyvk

#endif
