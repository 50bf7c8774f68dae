// The generic converter: converts a band between any two accepted formats
// pixel by pixel, driven only by the format descriptions and the colour
// tables of the conversion context (YUV to YUV without blending in runs
// of columns that give the same bytes). It defines the result for every
// pair; the converter groups are faster ways to the same or a close result.
#include <cstring>

#include "colour_tables.h"
#include "converter_chain.h"
#include "sampling.h"

namespace {

using u32 = uint32_t;
using i32 = int32_t;

i32 Wrap(int64_t v) { return static_cast<i32>(static_cast<u32>(v)); }

u32 ReadWord(const uint8_t* p, int32_t bytes) {
  u32 w = 0;
  for (int32_t i = 0; i < bytes; ++i) w |= static_cast<u32>(p[i]) << (8 * i);
  return w;
}

void WriteWord(uint8_t* p, u32 w, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(w >> (8 * i));
}

u32 Channel(u32 pixel, u32 shift, u32 bits) {
  if (bits == 0) return 0;
  return ((pixel >> shift) << (32 - bits)) >> 24;
}

bool PairSwapped(u32 cls) { return cls >= MPP_CLASS_YVYU_SWAP && cls <= MPP_CLASS_VYUY_SWAP; }

// Clamp-table byte of a YUV-to-RGB index, kept inside its channel's part
// of the table whatever brightness, contrast and saturation did to it.
u32 ClampLookup(const uint8_t* lut, i32 index, bool rgb16, u32 bits) {
  i32 lo = 0, hi = static_cast<i32>(kClampBytes) - 1;
  if (rgb16) {
    lo = bits == 5 ? 0 : 160;
    hi = bits == 5 ? 159 : static_cast<i32>(kClampBytes16) - 1;
  }
  if (index < lo) index = lo;
  if (index > hi) index = hi;
  return lut[index];
}

// One destination axis as the band walks it. A reflected axis (mirror
// along destination x, flip along y) runs from the window's far edge
// backwards: its subsampled positions are counted from that edge, so that
// they agree with where the driver placed the band whatever the parity of
// the window's extent.
// v / sub as C++ divides, without a division for the common factors 1
// and 2 (the run plans take several a sample).
inline int32_t DivSub(int32_t v, int32_t sub) {
  if (sub == 1) return v;
  if (sub == 2 && v >= 0) return v >> 1;
  return v / sub;
}

struct DestAxis {
  bool reflected;
  int32_t far;  // 2 * origin + extent - 1: the reflection of coordinate v is far - v
  // Samples from the band's first coordinate to v, along this axis.
  intptr_t Index(int32_t v, int32_t first, int32_t sub) const {
    return reflected ? DivSub(far - first, sub) - DivSub(far - v, sub) : DivSub(v, sub) - DivSub(first, sub);
  }
  // Steps, in this axis's walking direction, from coordinate v to the other
  // luma sample of its pair in the destination image (pairs start at even
  // destination coordinates).
  intptr_t PartnerStep(int32_t v) const {
    const int32_t d = ((reflected ? far - v : v) & 1) == 0 ? 1 : -1;
    return reflected ? -d : d;
  }
  // Whether the row after v starts a new subsampled row.
  bool Advances(int32_t v, int32_t sub) const {
    return reflected ? (far - v) % sub == 0 : (v + 1) % sub == 0;
  }
};

struct SourceRow {
  const uint8_t* row[3];
  int32_t next[3];
};

// What the band walk reads from the context once, before its first pixel.
struct BandSetup {
  intptr_t colStep[3], rowStep[3];
  bool srcRgb, srcPal, srcGray, dstRgb, dstGray, srcSwap, dstSwap, rgb16;
  bool bil[3];
  bool anyBil;
  const u32* lut32;
  const i32* rgbToYuv;
  bool srcAlphaWord;
  int32_t dstBytes;
  int32_t alphaOffset;
  u32 errMask[3];
  bool dither;
  DestAxis axisX, axisY;
  i32 stepX, stepY;
  int64_t baseX, baseY;
};

// Running dither errors of a 16-bit destination.
struct DitherState {
  u32 err[3];
};

// Destination steps (exchanged when transposing), the formats' classes,
// the alpha byte's place and the 16.16 sampling origins.
inline void PrepareBand(const MPPConvContext* ctx, const int32_t dstPitch[3], BandSetup* s,
                        DitherState* dither) {
  const MPPPass& p = ctx->pass;
  const MPPPlaneLayout& sl = p.srcPlanes;
  const MPPPlaneLayout& dl = p.dstPlanes;
  for (int i = 0; i < 3; ++i) {
    s->colStep[i] = dl.sampleBytes[i];
    s->rowStep[i] = dstPitch[i];
    if (p.transpose) {
      const intptr_t t = s->colStep[i];
      s->colStep[i] = s->rowStep[i];
      s->rowStep[i] = t;
    }
  }

  s->srcRgb = ctx->srcFmt.cls == MPP_CLASS_RGB;
  s->srcPal = s->srcRgb && ctx->srcFmt.paletted;
  s->srcGray = ctx->srcFmt.cls == MPP_CLASS_GRAY;
  s->dstRgb = ctx->dstFmt.cls == MPP_CLASS_RGB;
  s->dstGray = ctx->dstFmt.cls == MPP_CLASS_GRAY;
  s->srcSwap = PairSwapped(sl.cls);
  s->dstSwap = PairSwapped(dl.cls);
  s->rgb16 = s->dstRgb && dl.bits == 16;
  s->bil[0] = ctx->bilinear != 0;
  s->bil[1] = ctx->bilinear1 != 0;
  s->bil[2] = ctx->bilinear2 != 0;
  s->anyBil = s->bil[0] || s->bil[1] || s->bil[2];
  s->lut32 = reinterpret_cast<const u32*>(ctx->lut);
  s->rgbToYuv = reinterpret_cast<const i32*>(ctx->lut);
  s->srcAlphaWord = s->srcRgb && !s->srcPal && sl.bits == 32 &&
                    (ctx->srcChanShift[0] == 16 || ctx->srcChanShift[0] == 0);
  s->dstBytes = static_cast<int32_t>(dl.bits / 8);
  s->alphaOffset = -1;
  if (s->dstRgb && dl.bits == 32) {
    const int32_t off = (48 - static_cast<int32_t>(ctx->dstChanShift[0] + ctx->dstChanShift[1] +
                                                   ctx->dstChanShift[2])) / 8;
    if (off >= 0 && off <= 3) s->alphaOffset = off;
  }

  for (int ch = 0; ch < 3; ++ch) {
    const u32 bits = ctx->dstChanBits[ch];
    s->errMask[ch] = bits < 8 ? (1u << (8 - bits)) - 1 : 0;
    dither->err[ch] = s->errMask[ch] >> 1;
  }
  s->dither = s->rgb16 && p.dither != 0;

  const i32 extentX = p.transpose ? ctx->dstFmt.height : ctx->dstFmt.width;
  const i32 extentY = p.transpose ? ctx->dstFmt.width : ctx->dstFmt.height;
  s->axisX = {(p.transpose ? p.flip : p.mirror) != 0, 2 * p.dstOriginX + extentX - 1};
  s->axisY = {(p.transpose ? p.mirror : p.flip) != 0, 2 * p.dstOriginY + extentY - 1};

  s->stepX = static_cast<i32>(p.stepX);
  s->stepY = static_cast<i32>(p.stepY);
  s->baseX = ctx->bilinear ? int64_t{p.srcOriginX} * 65536 - 32768 - s->stepX / 2 + s->stepX
                           : int64_t{p.srcOriginX} * 65536;
  s->baseY = ctx->bilinear ? int64_t{p.srcOriginY} * 65536 - 32768 - s->stepY / 2 + s->stepY
                           : int64_t{p.srcOriginY} * 65536;
}

// The source rows of destination row y in every plane (clamped to the
// clip) with the pitch to the row below, and the vertical blend fraction.
inline SourceRow LocateSourceRows(const MPPConvContext* ctx, const BandSetup& s, i32 y,
                                  const int32_t srcPitch[3], uint8_t* srcPlane[3], u32* fyOut) {
  const MPPPass& p = ctx->pass;
  const i32 sy = Wrap(s.baseY + int64_t{y - p.dstOriginY} * s.stepY);
  i32 row;
  u32 fy;
  if (int64_t{sy} >= int64_t{p.srcClip.top} * 65536) {
    row = sy >> 16;
    fy = static_cast<u32>(sy) & 0xFFFFu;
  } else {
    row = p.srcClip.top;
    fy = 0;
  }
  SourceRow src;
  for (int pl = 0; pl < 3; ++pl) {
    const i32 vsub = static_cast<i32>(ctx->srcVSub[pl]);
    i32 r = row / vsub;
    int32_t next = (row + 1) / vsub != r ? srcPitch[pl] : 0;
    const i32 last = (p.srcClip.bottom - 1) / vsub;
    if (r >= last) {
      r = last;
      if (s.bil[pl]) next = 0;
    }
    src.row[pl] = srcPlane[pl] + static_cast<intptr_t>(r) * srcPitch[pl];
    src.next[pl] = next;
  }
  *fyOut = fy;
  return src;
}

// The three channels of a packed RGB source pixel, and its alpha byte.
inline void ReadRgbSample(const MPPConvContext* ctx, const BandSetup& s, const SourceRow& src, i32 col,
                          i32 col1, u32 fx, u32 fy, u32 v[3], u32* srcAlpha) {
  const int32_t sb = ctx->pass.srcPlanes.sampleBytes[0];
  const uint8_t* r0 = src.row[0];
  const u32 a = ReadWord(r0 + static_cast<intptr_t>(col) * sb, sb);
  u32 b = a, c = a, dd = a;
  if (s.anyBil) {
    b = ReadWord(r0 + static_cast<intptr_t>(col1) * sb, sb);
    c = ReadWord(r0 + src.next[0] + static_cast<intptr_t>(col) * sb, sb);
    dd = ReadWord(r0 + src.next[0] + static_cast<intptr_t>(col1) * sb, sb);
  }
  for (int ch = 0; ch < 3; ++ch) {
    const u32 sh = ctx->srcChanShift[ch], bits = ctx->srcChanBits[ch];
    const u32 ca = Channel(a, sh, bits);
    v[ch] = s.bil[ch] ? MPPBlend(ca, Channel(b, sh, bits), Channel(c, sh, bits),
                                 Channel(dd, sh, bits), fx, fy)
                      : ca;
  }
  if (s.srcAlphaWord) *srcAlpha = a >> 24;
}

// The palette entry of the code at column cc of a paletted row.
inline u32 PaletteEntry(const MPPConvContext* ctx, const uint8_t* r, i32 cc) {
  const u32 bits = ctx->srcFmt.bitCount;
  const i32 perByte = static_cast<i32>(8 / bits);
  const u32 mask = (1u << bits) - 1;
  const u32 byte = r[cc / perByte];
  const u32 idx = (byte >> ((perByte - 1 - cc % perByte) * static_cast<i32>(bits))) & mask;
  return ctx->srcFmt.palette[idx];
}

// The three channels of a paletted source pixel.
inline void ReadPaletteSample(const MPPConvContext* ctx, const BandSetup& s, const SourceRow& src, i32 col,
                              i32 col1, u32 fx, u32 fy, u32 v[3]) {
  const u32 a = PaletteEntry(ctx, src.row[0], col);
  u32 b = a, c = a, dd = a;
  if (s.anyBil) {
    b = PaletteEntry(ctx, src.row[0], col1);
    c = PaletteEntry(ctx, src.row[0] + src.next[0], col);
    dd = PaletteEntry(ctx, src.row[0] + src.next[0], col1);
  }
  const u32 shifts[3] = {16, 8, 0};
  for (int ch = 0; ch < 3; ++ch) {
    const u32 sh = shifts[ch];
    const u32 ca = (a >> sh) & 0xFFu;
    v[ch] = s.bil[ch] ? MPPBlend(ca, (b >> sh) & 0xFFu, (c >> sh) & 0xFFu, (dd >> sh) & 0xFFu, fx, fy)
                      : ca;
  }
}

// Y, U and V of a planar, semi-planar, packed YUV or grey source pixel
// (grey reads as neutral chroma).
inline void ReadYuvSample(const MPPConvContext* ctx, const BandSetup& s, const SourceRow& src, i32 col,
                          i32 col1, u32 fx, u32 fy, u32 v[3]) {
  const int chans = s.srcGray ? 1 : 3;
  for (int pl = 0; pl < chans; ++pl) {
    const i32 hsub = static_cast<i32>(ctx->srcHSub[pl]);
    i32 c0 = col / hsub, c1 = col1 / hsub;
    if (pl == 0 && s.srcSwap) {
      c0 ^= 1;
      c1 ^= 1;
    }
    const int32_t sb = ctx->pass.srcPlanes.sampleBytes[pl];
    const uint8_t* r0 = src.row[pl];
    const u32 a = r0[static_cast<intptr_t>(c0) * sb];
    if (s.bil[pl]) {
      const uint8_t* r1 = r0 + src.next[pl];
      v[pl] = MPPBlend(a, r0[static_cast<intptr_t>(c1) * sb], r1[static_cast<intptr_t>(c0) * sb],
                       r1[static_cast<intptr_t>(c1) * sb], fx, fy);
    } else {
      v[pl] = a;
    }
  }
  if (s.srcGray) v[1] = v[2] = 128;
}

// YUV to RGB through the clamp tables; a 16-bit destination gets its
// channels reduced (and dithered) here. Returns whether they were reduced.
inline bool ConvertYuvToRgb(const MPPConvContext* ctx, const BandSetup& s, DitherState* dither, u32 v[3]) {
  const u32 ty = s.lut32[ctx->lutYIndex + v[0]];
  const u32 tb = s.lut32[ctx->lutCbIndex + v[1]];
  const u32 tr = s.lut32[ctx->lutCrIndex + v[2]];
  i32 idx[3] = {static_cast<i32>(ty + tr) >> 20, static_cast<i32>(ty + ((tr + tb) << 16)) >> 20,
                static_cast<i32>(ty + tb) >> 20};
  for (int ch = 0; ch < 3; ++ch) {
    if (s.rgb16) {
      if (s.dither) idx[ch] += static_cast<i32>(dither->err[ch]);
      const u32 bits = ctx->dstChanBits[ch];
      const i32 down = bits < 8 ? static_cast<i32>(8 - bits) : 0;
      v[ch] = ClampLookup(ctx->lut, idx[ch] >> down, true, bits);
      dither->err[ch] = static_cast<u32>(idx[ch]) & s.errMask[ch];
    } else {
      v[ch] = ClampLookup(ctx->lut, idx[ch], false, 8);
    }
  }
  return s.rgb16;
}

inline void ConvertRgbToYuv(const BandSetup& s, u32 v[3]) {
  const u32 R = v[0], G = v[1], B = v[2];
  const i32* T = s.rgbToYuv;
  v[0] = static_cast<u32>((T[R] + T[256 + G] + T[512 + B]) >> 16) & 0xFFu;
  v[1] = static_cast<u32>((T[768 + R] + T[1024 + G] + T[1280 + B]) >> 16) & 0xFFu;
  v[2] = static_cast<u32>((T[1280 + R] + T[1536 + G] + T[1792 + B]) >> 16) & 0xFFu;
}

// Converts the channels in place for the pass's kind. Returns whether a
// 16-bit destination's channels are already reduced to their bit sizes.
inline bool ConvertSample(const MPPConvContext* ctx, const BandSetup& s, DitherState* dither, u32 v[3]) {
  switch (ctx->kind) {
    case MPP_KIND_YUV_YUV:
      if (ctx->rangeAdjust) {
        v[0] = ctx->lut[v[0]];
        v[1] = ctx->lut[256 + v[1]];
        v[2] = ctx->lut[256 + v[2]];
      }
      return false;
    case MPP_KIND_YUV_RGB:
      return ConvertYuvToRgb(ctx, s, dither, v);
    case MPP_KIND_RGB_YUV:
      ConvertRgbToYuv(s, v);
      return false;
    default:
      return false;
  }
}

// One packed RGB destination pixel, with its alpha byte.
inline void WriteRgbSample(const MPPConvContext* ctx, const BandSetup& s, uint8_t* const rowStart[3], i32 x,
                           i32 left, const u32 v[3], bool reduced, u32 srcAlpha) {
  u32 word = 0;
  for (int ch = 0; ch < 3; ++ch) {
    const u32 bits = ctx->dstChanBits[ch];
    u32 value = v[ch];
    if (!reduced) value = bits <= 8 ? value >> (8 - bits) : value << (bits - 8);
    word += value << ctx->dstChanShift[ch];
  }
  uint8_t* out = rowStart[0] + s.axisX.Index(x, left, static_cast<i32>(ctx->dstHSub[0])) * s.colStep[0];
  WriteWord(out, word, s.dstBytes);
  if (s.alphaOffset >= 0) {
    out[s.alphaOffset] = static_cast<uint8_t>(ctx->kind == MPP_KIND_YUV_RGB ? ctx->pass.alpha : srcAlpha);
  }
}

// One YUV or grey destination pixel; a pair-swapped luma lands on its
// partner's place.
inline void WriteYuvSample(const MPPConvContext* ctx, const BandSetup& s, uint8_t* const rowStart[3], i32 x,
                           i32 y, i32 left, const u32 v[3]) {
  const intptr_t off = s.axisX.Index(x, left, static_cast<i32>(ctx->dstHSub[0]));
  uint8_t* out;
  if (s.dstSwap && !ctx->pass.transpose) {
    out = rowStart[0] + (off + s.axisX.PartnerStep(x)) * s.colStep[0];
  } else if (s.dstSwap) {
    out = rowStart[0] + off * s.colStep[0] + s.axisY.PartnerStep(y) * s.rowStep[0];
  } else {
    out = rowStart[0] + off * s.colStep[0];
  }
  *out = static_cast<uint8_t>(v[0]);
  if (!s.dstGray) {
    for (int pl = 1; pl < 3; ++pl) {
      rowStart[pl][s.axisX.Index(x, left, static_cast<i32>(ctx->dstHSub[pl])) * s.colStep[pl]] =
          static_cast<uint8_t>(v[pl]);
    }
  }
}

// YUV to YUV without blending (every channel at its nearest sample): the
// bytes of the pixel walk below, computed in runs of columns. A run works
// out each column's source and destination offsets once for all its rows,
// and writes each destination sample once, from the pixel that the walk
// visits last among those that write it: the last column of its cell in
// the run, on the last row before its plane's row advances (or on the
// band's last row). A later run overwrites what an earlier one left in a
// cell they share, as the walk would.
constexpr int32_t kRunColumns = 256;

bool WithoutBlending(const MPPConvContext* ctx, const BandSetup& s) {
  return ctx->kind == MPP_KIND_YUV_YUV && !s.anyBil && !s.srcRgb && !s.dstRgb && !s.dstSwap;
}

// The columns of one plane in a run: source and destination byte offsets,
// and the common step of each when they advance evenly.
struct RunPlane {
  int32_t n;
  intptr_t src[kRunColumns], dst[kRunColumns];
  intptr_t srcStep, dstStep;
  bool even;
};

void PlanRun(const MPPConvContext* ctx, const BandSetup& s, const MRECT* band, i32 x0, i32 x1, int pl,
             bool read, RunPlane* r) {
  const MPPPass& p = ctx->pass;
  const i32 dsub = static_cast<i32>(ctx->dstHSub[pl]);
  const i32 ssub = static_cast<i32>(ctx->srcHSub[pl]);
  const intptr_t sb = p.srcPlanes.sampleBytes[pl];
  r->n = 0;
  for (i32 x = x0; x < x1; ++x) {
    const intptr_t cell = s.axisX.Index(x, band->left, dsub);
    if (x + 1 < x1 && s.axisX.Index(x + 1, band->left, dsub) == cell) continue;
    intptr_t src = 0;
    if (read) {
      const i32 sx = Wrap(s.baseX + int64_t{x - p.dstOriginX} * s.stepX);
      i32 c = DivSub(MPPSampleColumn(p, x, sx).c0, ssub);
      if (pl == 0 && s.srcSwap) c ^= 1;
      src = static_cast<intptr_t>(c) * sb;
    }
    r->src[r->n] = src;
    r->dst[r->n] = cell * s.colStep[pl];
    ++r->n;
  }
  r->srcStep = r->n > 1 ? r->src[1] - r->src[0] : 0;
  r->dstStep = r->n > 1 ? r->dst[1] - r->dst[0] : 0;
  r->even = true;
  for (int32_t i = 2; i < r->n && r->even; ++i)
    r->even = r->src[i] - r->src[i - 1] == r->srcStep && r->dst[i] - r->dst[i - 1] == r->dstStep;
}

// out[i * ds] = map[in[i]] for n samples, eight looked up before they
// are stored (a byte store may alias anything, so the loads would
// otherwise wait for it).
template <int kDs>
void MapRun(const uint8_t* in, uint8_t* out, int32_t n, const uint8_t* map) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint8_t v[8];
    for (int k = 0; k < 8; ++k) v[k] = map[in[i + k]];
    for (int k = 0; k < 8; ++k) out[(i + k) * kDs] = v[k];
  }
  for (; i < n; ++i) out[i * kDs] = map[in[i]];
}

// One row of one plane: samples through map (or unchanged when null).
void WriteRunRow(const RunPlane& r, const uint8_t* in, uint8_t* out, const uint8_t* map) {
  if (r.even) {
    const intptr_t ss = r.srcStep, ds = r.dstStep;
    const int32_t n = r.n;
    in += r.src[0];
    out += r.dst[0];
    if (map == nullptr && ss == 1 && ds == 1) {
      std::memcpy(out, in, static_cast<size_t>(n));
    } else if (map == nullptr) {
      for (int32_t i = 0; i < n; ++i) out[i * ds] = in[i * ss];
    } else if (ss == 1 && ds == 1) {  // a luma row
      MapRun<1>(in, out, n, map);
    } else if (ss == 1 && ds == 2) {  // a chroma row into interleaved pairs
      MapRun<2>(in, out, n, map);
    } else {
      for (int32_t i = 0; i < n; ++i) out[i * ds] = map[in[i * ss]];
    }
    return;
  }
  for (int32_t i = 0; i < r.n; ++i) out[r.dst[i]] = map == nullptr ? in[r.src[i]] : map[in[r.src[i]]];
}

// Everything PlanRun reads for the planes of a run: runs of equal keys
// have equal plans (the bands of one conversion share theirs). Compared
// as bytes.
struct RunKey {
  i32 x0, x1, left, planes;
  i32 srcGray, srcSwap, reflected;  // flags as words: the key has no padding
  i32 far, stepX, dstOriginX;
  int64_t baseX;
  MRECT safeRect, srcClip;
  u32 dstHSub[3], srcHSub[3];
  intptr_t sampleBytes[3], colStep[3];
};

RunKey KeyOf(const MPPConvContext* ctx, const BandSetup& s, const MRECT* band, i32 x0, i32 x1, int planes) {
  RunKey k;
  std::memset(&k, 0, sizeof(k));
  const MPPPass& p = ctx->pass;
  k.x0 = x0;
  k.x1 = x1;
  k.left = band->left;
  k.planes = planes;
  k.srcGray = s.srcGray;
  k.srcSwap = s.srcSwap;
  k.reflected = s.axisX.reflected;
  k.far = s.axisX.far;
  k.stepX = s.stepX;
  k.dstOriginX = p.dstOriginX;
  k.baseX = s.baseX;
  k.safeRect = p.safeRect;
  k.srcClip = p.srcClip;
  for (int pl = 0; pl < 3; ++pl) {
    k.dstHSub[pl] = ctx->dstHSub[pl];
    k.srcHSub[pl] = ctx->srcHSub[pl];
    k.sampleBytes[pl] = p.srcPlanes.sampleBytes[pl];
    k.colStep[pl] = s.colStep[pl];
  }
  return k;
}

// The plans of the last run made on this thread, with their key.
struct PlannedRun {
  bool valid;
  RunKey key;
  RunPlane run[3];
};
thread_local PlannedRun tPlanned;

void ConvertYuvRuns(const MRECT* band, const int32_t srcPitch[3], uint8_t* dstPlane[3],
                    uint8_t* srcPlane[3], const MPPConvContext* ctx, const BandSetup& s) {
  const int planes = s.dstGray ? 1 : 3;
  const uint8_t* lut = ctx->rangeAdjust ? ctx->lut : nullptr;
  // A grey source reads as neutral chroma.
  const uint8_t neutral = static_cast<uint8_t>(lut != nullptr ? lut[256 + 128] : 128);
  PlannedRun& planned = tPlanned;
  RunPlane* run = planned.run;
  for (i32 x0 = band->left; x0 < band->right; x0 += kRunColumns) {
    const i32 x1 = band->right - x0 < kRunColumns ? band->right : x0 + kRunColumns;
    const RunKey key = KeyOf(ctx, s, band, x0, x1, planes);
    if (!planned.valid || std::memcmp(&planned.key, &key, sizeof(key)) != 0) {
      planned.valid = false;
      for (int pl = 0; pl < planes; ++pl) PlanRun(ctx, s, band, x0, x1, pl, pl == 0 || !s.srcGray, &run[pl]);
      std::memcpy(&planned.key, &key, sizeof(key));
      planned.valid = true;
    }
    uint8_t* d[3] = {dstPlane[0], dstPlane[1], dstPlane[2]};
    for (i32 y = band->top; y < band->bottom; ++y) {
      u32 fy;
      const SourceRow src = LocateSourceRows(ctx, s, y, srcPitch, srcPlane, &fy);
      for (int pl = 0; pl < planes; ++pl) {
        const bool advances = s.axisY.Advances(y, static_cast<i32>(ctx->dstVSub[pl]));
        if (advances || y == band->bottom - 1) {
          if (pl > 0 && s.srcGray) {
            for (int32_t i = 0; i < run[pl].n; ++i) d[pl][run[pl].dst[i]] = neutral;
          } else {
            WriteRunRow(run[pl], src.row[pl], d[pl], lut == nullptr ? nullptr : lut + (pl == 0 ? 0 : 256));
          }
        }
        if (advances) d[pl] += s.rowStep[pl];
      }
    }
  }
}

}  // namespace

MERR_CODE MPPGenericPixelWalk(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                              uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  const MPPPass& p = ctx->pass;
  if (band->left >= band->right || band->top >= band->bottom) return MERR_NONE;

  BandSetup s;
  DitherState dither;
  PrepareBand(ctx, dstPitch, &s, &dither);
  uint8_t* d[3] = {dstPlane[0], dstPlane[1], dstPlane[2]};

  for (i32 y = band->top; y < band->bottom; ++y) {
    u32 fy;
    const SourceRow src = LocateSourceRows(ctx, s, y, srcPitch, srcPlane, &fy);
    uint8_t* rowStart[3] = {d[0], d[1], d[2]};
    for (i32 x = band->left; x < band->right; ++x) {
      const i32 sx = Wrap(s.baseX + int64_t{x - p.dstOriginX} * s.stepX);
      const MPPColumn sc = MPPSampleColumn(p, x, sx);

      u32 v[3] = {0, 0, 0};
      u32 srcAlpha = 0;
      if (s.srcRgb && !s.srcPal) {
        ReadRgbSample(ctx, s, src, sc.c0, sc.c1, sc.fx, fy, v, &srcAlpha);
      } else if (s.srcPal) {
        ReadPaletteSample(ctx, s, src, sc.c0, sc.c1, sc.fx, fy, v);
      } else {
        ReadYuvSample(ctx, s, src, sc.c0, sc.c1, sc.fx, fy, v);
      }

      const bool reduced = ConvertSample(ctx, s, &dither, v);

      if (s.dstRgb) {
        WriteRgbSample(ctx, s, rowStart, x, band->left, v, reduced, srcAlpha);
      } else {
        WriteYuvSample(ctx, s, rowStart, x, y, band->left, v);
      }
    }
    for (int pl = 0; pl < 3; ++pl) {
      if (s.axisY.Advances(y, static_cast<i32>(ctx->dstVSub[pl]))) d[pl] += s.rowStep[pl];
    }
  }
  return MERR_NONE;
}

MERR_CODE ANY_ANY_C_SLOW(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                         uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  if (band->left >= band->right || band->top >= band->bottom) return MERR_NONE;
  BandSetup s;
  DitherState dither;
  PrepareBand(ctx, dstPitch, &s, &dither);
  if (!WithoutBlending(ctx, s)) return MPPGenericPixelWalk(band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
  ConvertYuvRuns(band, srcPitch, dstPlane, srcPlane, ctx, s);
  return MERR_NONE;
}
