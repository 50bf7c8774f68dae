// Kernels of the YUV to 16-bit RGB members: the colour of one pixel from
// the set-up's 16-bit table (three table words added, clamp-table bytes
// indexed, optionally with the error-carry dither), the samplers that give
// a destination pixel its luma and the source position of its chroma
// (1:1, nearest, bilinear luma), and one walk over the band per pixel or in
// 2x2 blocks that share the chroma of their top-left pixel.
#ifndef OPTASNAP_POSTPROCESS_RGB565_KERNELS_H
#define OPTASNAP_POSTPROCESS_RGB565_KERNELS_H

#include <utility>

#include "yuv2yuv_kernels.h"

namespace rgb565k {

using yuvk::i32;
using yuvk::u32;

// Error carries of red, green and blue, started afresh for every band.
struct Carries {
  u32 r = 3, g = 1, b = 3;
};
constexpr int kFiveBitLoss = 3, kSixBitLoss = 2;

struct Rgb {
  uint8_t r, g, b;
};

// The 16-bit table: clamp bytes first, then Y, U and V words.
struct Table {
  const uint8_t* bytes;
  const uint32_t* y;
  const uint32_t* u;
  const uint32_t* v;

  Rgb Colour(uint8_t Y, uint8_t U, uint8_t V) const {
    const u32 yw = y[Y], uw = u[U], vw = v[V];
    return {bytes[(yw + vw) >> 23], bytes[(yw + ((uw + vw) << 16)) >> 22], bytes[(yw + uw) >> 23]};
  }
  Rgb Colour(uint8_t Y, uint8_t U, uint8_t V, Carries* c) const {
    const u32 yw = y[Y], uw = u[U], vw = v[V];
    const u32 tR = ((yw + vw) >> 20) + c->r;
    const u32 tB = ((yw + uw) >> 20) + c->b;
    const u32 tG = ((yw + ((uw + vw) << 16)) >> 20) + c->g;
    c->r = tR & 7;
    c->b = tB & 7;
    c->g = tG & 3;
    return {bytes[tR >> kFiveBitLoss], bytes[tG >> kSixBitLoss], bytes[tB >> kFiveBitLoss]};
  }
};

inline Table TableOf(const MPPConvContext* ctx) {
  const uint32_t* words = reinterpret_cast<const uint32_t*>(ctx->lut);
  return {ctx->lut, words + ctx->lutYIndex, words + ctx->lutCbIndex, words + ctx->lutCrIndex};
}

// How a word is packed: red high (R5G6B5), blue high (B5G6R5), or at the
// destination's own channel positions.
enum Pack : uint8_t { kRedHigh, kBlueHigh, kOwnShifts };

inline uint16_t PackWord(Rgb c, Pack p, const MPPConvContext* ctx) {
  switch (p) {
    case kRedHigh: return static_cast<uint16_t>(c.r << 11 | c.g << 5 | c.b);
    case kBlueHigh: return static_cast<uint16_t>(c.b << 11 | c.g << 5 | c.r);
    default:
      return static_cast<uint16_t>(c.r << ctx->dstChanShift[0] | c.g << ctx->dstChanShift[1] |
                                   c.b << ctx->dstChanShift[2]);
  }
}

// Chroma of a source luma position: planar planes with their shifts, or
// the U and V pointers of an interleaved plane, pairs two bytes apart.
struct ChromaPlanes {
  const uint8_t* u;
  const uint8_t* v;
  intptr_t pitchU, pitchV;
  u32 hS, vS;
  bool interleaved;
  void At(i32 sx, i32 sy, uint8_t* U, uint8_t* V) const {
    const intptr_t off = interleaved ? static_cast<intptr_t>((sx >> hS) << hS) : (sx >> hS);
    *U = u[static_cast<intptr_t>(sy >> vS) * pitchU + off];
    *V = v[static_cast<intptr_t>(sy >> vS) * pitchV + off];
  }
};

// Samplers: the luma of destination (x, y) and the source position whose
// chroma it takes.
struct UnitSampler {
  const uint8_t* y;
  intptr_t pitch;
  i32 dx, dy;
  uint8_t Luma(i32 x, i32 yy) const { return y[static_cast<intptr_t>(yy - dy) * pitch + (x - dx)]; }
  void ChromaPos(i32 x, i32 yy, i32* sx, i32* sy) const {
    *sx = x - dx;
    *sy = yy - dy;
  }
};
struct NearestSampler {
  const uint8_t* y;
  intptr_t pitch;
  yuvk::NearestCols cols;
  yuvk::NearestRows rows;
  uint8_t Luma(i32 x, i32 yy) const { return y[static_cast<intptr_t>(rows(yy)) * pitch + cols(x)]; }
  void ChromaPos(i32 x, i32 yy, i32* sx, i32* sy) const {
    *sx = cols(x);
    *sy = rows(yy);
  }
};
struct BilinearSampler {
  const uint8_t* y;
  intptr_t pitch;
  yuvk::BilinearLuma b;
  uint8_t Luma(i32 x, i32 yy) const {
    const yuvk::BilinearLuma::Row r = b.RowAt(yy);
    const MPPColumn c = b.ColAt(x);
    const uint8_t* s0 = y + static_cast<intptr_t>(r.r0) * pitch;
    const uint8_t* s1 = y + static_cast<intptr_t>(r.r1) * pitch;
    return static_cast<uint8_t>(MPPBlend(s0[c.c0], s0[c.c1], s1[c.c0], s1[c.c1], c.fx, r.fy));
  }
  void ChromaPos(i32 x, i32 yy, i32* sx, i32* sy) const {
    *sx = b.ColAt(x).c0;
    *sy = b.RowAt(yy).r0;
  }
};

// A member's walk: per pixel, or 2x2 blocks with the top-left pixel's
// chroma, visited row by row or (down the block's columns) column by
// column; dithered or not; packed as given.
enum Unit : uint8_t { kPixel, kBlockRows, kBlockColumns };
struct Walk {
  Unit unit;
  bool dither;
  Pack pack;
};

// Pixel (x, y) to dst + (y - top) * pitch + (x - left) * step, the two
// exchanged when transposing; stored low byte first.
template <class Sampler>
void Convert(const MRECT& r, const Sampler& s, const ChromaPlanes& c, const Table& t,
             const MPPConvContext* ctx, uint8_t* dst, int32_t dstPitch, const Walk& w) {
  const MPPPass& p = ctx->pass;
  intptr_t step = p.dstPlanes.sampleBytes[0], pitch = dstPitch;
  if (p.transpose) std::swap(step, pitch);
  Carries carry;
  auto put = [&](i32 x, i32 y, uint8_t U, uint8_t V) {
    const uint8_t Y = s.Luma(x, y);
    const Rgb rgb = w.dither ? t.Colour(Y, U, V, &carry) : t.Colour(Y, U, V);
    const uint16_t word = PackWord(rgb, w.pack, ctx);
    uint8_t* d = dst + (y - r.top) * pitch + (x - r.left) * step;
    d[0] = static_cast<uint8_t>(word);
    d[1] = static_cast<uint8_t>(word >> 8);
  };
  if (w.unit == kPixel) {
    for (i32 y = r.top; y < r.bottom; ++y)
      for (i32 x = r.left; x < r.right; ++x) {
        i32 sx, sy;
        uint8_t U, V;
        s.ChromaPos(x, y, &sx, &sy);
        c.At(sx, sy, &U, &V);
        put(x, y, U, V);
      }
    return;
  }
  // Blocks cut by the band's edge keep only their pixels inside it.
  for (i32 y = r.top; y < r.bottom; y += 2)
    for (i32 x = r.left; x < r.right; x += 2) {
      i32 sx, sy;
      uint8_t U, V;
      s.ChromaPos(x, y, &sx, &sy);
      c.At(sx, sy, &U, &V);
      for (int k = 0; k < 4; ++k) {
        const int i = w.unit == kBlockRows ? (k & 1) : (k >> 1);
        const int j = w.unit == kBlockRows ? (k >> 1) : (k & 1);
        if (x + i < r.right && y + j < r.bottom) put(x + i, y + j, U, V);
      }
    }
}

}  // namespace rgb565k

#endif
