// The generic converter: converts a band between any two accepted formats
// pixel by pixel, driven only by the format descriptions and the colour
// tables of the conversion context. It defines the result for every pair;
// the converter groups are faster ways to the same or a close result.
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
struct DestAxis {
  bool reflected;
  int32_t far;  // 2 * origin + extent - 1: the reflection of coordinate v is far - v
  // Samples from the band's first coordinate to v, along this axis.
  intptr_t Index(int32_t v, int32_t first, int32_t sub) const {
    return reflected ? (far - first) / sub - (far - v) / sub : v / sub - first / sub;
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

}  // namespace

MERR_CODE ANY_ANY_C_SLOW(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                         uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  const MPPPass& p = ctx->pass;
  const MPPPlaneLayout& sl = p.srcPlanes;
  const MPPPlaneLayout& dl = p.dstPlanes;
  if (band->left >= band->right || band->top >= band->bottom) return MERR_NONE;

  intptr_t colStep[3], rowStep[3];
  uint8_t* d[3];
  for (int i = 0; i < 3; ++i) {
    colStep[i] = dl.sampleBytes[i];
    rowStep[i] = dstPitch[i];
    if (p.transpose) {
      const intptr_t t = colStep[i];
      colStep[i] = rowStep[i];
      rowStep[i] = t;
    }
    d[i] = dstPlane[i];
  }

  const bool srcRgb = ctx->srcFmt.cls == MPP_CLASS_RGB;
  const bool srcPal = srcRgb && ctx->srcFmt.paletted;
  const bool srcGray = ctx->srcFmt.cls == MPP_CLASS_GRAY;
  const bool dstRgb = ctx->dstFmt.cls == MPP_CLASS_RGB;
  const bool dstGray = ctx->dstFmt.cls == MPP_CLASS_GRAY;
  const bool srcSwap = PairSwapped(sl.cls);
  const bool dstSwap = PairSwapped(dl.cls);
  const bool rgb16 = dstRgb && dl.bits == 16;
  const bool bil[3] = {ctx->bilinear != 0, ctx->bilinear1 != 0, ctx->bilinear2 != 0};
  const bool anyBil = bil[0] || bil[1] || bil[2];
  const u32* lut32 = reinterpret_cast<const u32*>(ctx->lut);
  const i32* rgbToYuv = reinterpret_cast<const i32*>(ctx->lut);
  const bool srcAlphaWord = srcRgb && !srcPal && sl.bits == 32 &&
                            (ctx->srcChanShift[0] == 16 || ctx->srcChanShift[0] == 0);
  const int32_t dstBytes = static_cast<int32_t>(dl.bits / 8);
  int32_t alphaOffset = -1;
  if (dstRgb && dl.bits == 32) {
    const int32_t off = (48 - static_cast<int32_t>(ctx->dstChanShift[0] + ctx->dstChanShift[1] +
                                                   ctx->dstChanShift[2])) / 8;
    if (off >= 0 && off <= 3) alphaOffset = off;
  }

  // Running dither errors of a 16-bit destination.
  u32 err[3] = {0, 0, 0};
  u32 errMask[3] = {0, 0, 0};
  for (int ch = 0; ch < 3; ++ch) {
    const u32 bits = ctx->dstChanBits[ch];
    errMask[ch] = bits < 8 ? (1u << (8 - bits)) - 1 : 0;
    err[ch] = errMask[ch] >> 1;
  }
  const bool dither = rgb16 && p.dither != 0;

  const i32 extentX = p.transpose ? ctx->dstFmt.height : ctx->dstFmt.width;
  const i32 extentY = p.transpose ? ctx->dstFmt.width : ctx->dstFmt.height;
  const DestAxis axisX = {(p.transpose ? p.flip : p.mirror) != 0, 2 * p.dstOriginX + extentX - 1};
  const DestAxis axisY = {(p.transpose ? p.mirror : p.flip) != 0, 2 * p.dstOriginY + extentY - 1};

  const i32 stepX = static_cast<i32>(p.stepX);
  const i32 stepY = static_cast<i32>(p.stepY);
  const int64_t baseX = ctx->bilinear ? int64_t{p.srcOriginX} * 65536 - 32768 - stepX / 2 + stepX
                                      : int64_t{p.srcOriginX} * 65536;
  const int64_t baseY = ctx->bilinear ? int64_t{p.srcOriginY} * 65536 - 32768 - stepY / 2 + stepY
                                      : int64_t{p.srcOriginY} * 65536;

  for (i32 y = band->top; y < band->bottom; ++y) {
    const i32 sy = Wrap(baseY + int64_t{y - p.dstOriginY} * stepY);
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
        if (bil[pl]) next = 0;
      }
      src.row[pl] = srcPlane[pl] + static_cast<intptr_t>(r) * srcPitch[pl];
      src.next[pl] = next;
    }

    uint8_t* rowStart[3] = {d[0], d[1], d[2]};
    for (i32 x = band->left; x < band->right; ++x) {
      const i32 sx = Wrap(baseX + int64_t{x - p.dstOriginX} * stepX);
      const MPPColumn sc = MPPSampleColumn(p, x, sx);
      const i32 col = sc.c0, col1 = sc.c1;
      const u32 fx = sc.fx;

      // Read the three channels (R, G, B or Y, U, V) and the alpha value.
      u32 v[3] = {0, 0, 0};
      u32 srcAlpha = 0;
      if (srcRgb && !srcPal) {
        const int32_t sb = sl.sampleBytes[0];
        const uint8_t* r0 = src.row[0];
        const u32 a = ReadWord(r0 + static_cast<intptr_t>(col) * sb, sb);
        u32 b = a, c = a, dd = a;
        if (anyBil) {
          b = ReadWord(r0 + static_cast<intptr_t>(col1) * sb, sb);
          c = ReadWord(r0 + src.next[0] + static_cast<intptr_t>(col) * sb, sb);
          dd = ReadWord(r0 + src.next[0] + static_cast<intptr_t>(col1) * sb, sb);
        }
        for (int ch = 0; ch < 3; ++ch) {
          const u32 sh = ctx->srcChanShift[ch], bits = ctx->srcChanBits[ch];
          const u32 ca = Channel(a, sh, bits);
          v[ch] = bil[ch] ? MPPBlend(ca, Channel(b, sh, bits), Channel(c, sh, bits),
                                 Channel(dd, sh, bits), fx, fy)
                          : ca;
        }
        if (srcAlphaWord) srcAlpha = a >> 24;
      } else if (srcPal) {
        const u32 bits = ctx->srcFmt.bitCount;
        const i32 perByte = static_cast<i32>(8 / bits);
        const u32 mask = (1u << bits) - 1;
        auto entry = [&](const uint8_t* r, i32 cc) {
          const u32 byte = r[cc / perByte];
          const u32 idx = (byte >> ((perByte - 1 - cc % perByte) * static_cast<i32>(bits))) & mask;
          return ctx->srcFmt.palette[idx];
        };
        const u32 a = entry(src.row[0], col);
        u32 b = a, c = a, dd = a;
        if (anyBil) {
          b = entry(src.row[0], col1);
          c = entry(src.row[0] + src.next[0], col);
          dd = entry(src.row[0] + src.next[0], col1);
        }
        const u32 shifts[3] = {16, 8, 0};
        for (int ch = 0; ch < 3; ++ch) {
          const u32 sh = shifts[ch];
          const u32 ca = (a >> sh) & 0xFFu;
          v[ch] = bil[ch] ? MPPBlend(ca, (b >> sh) & 0xFFu, (c >> sh) & 0xFFu, (dd >> sh) & 0xFFu, fx, fy)
                          : ca;
        }
      } else {
        const int chans = srcGray ? 1 : 3;
        for (int pl = 0; pl < chans; ++pl) {
          const i32 hsub = static_cast<i32>(ctx->srcHSub[pl]);
          i32 c0 = col / hsub, c1 = col1 / hsub;
          if (pl == 0 && srcSwap) {
            c0 ^= 1;
            c1 ^= 1;
          }
          const int32_t sb = sl.sampleBytes[pl];
          const uint8_t* r0 = src.row[pl];
          const u32 a = r0[static_cast<intptr_t>(c0) * sb];
          if (bil[pl]) {
            const uint8_t* r1 = r0 + src.next[pl];
            v[pl] = MPPBlend(a, r0[static_cast<intptr_t>(c1) * sb], r1[static_cast<intptr_t>(c0) * sb],
                         r1[static_cast<intptr_t>(c1) * sb], fx, fy);
          } else {
            v[pl] = a;
          }
        }
        if (srcGray) v[1] = v[2] = 128;
      }

      // Convert.
      bool reduced = false;
      switch (ctx->kind) {
        case MPP_KIND_YUV_YUV:
          if (ctx->rangeAdjust) {
            v[0] = ctx->lut[v[0]];
            v[1] = ctx->lut[256 + v[1]];
            v[2] = ctx->lut[256 + v[2]];
          }
          break;
        case MPP_KIND_YUV_RGB: {
          const u32 ty = lut32[ctx->lutYIndex + v[0]];
          const u32 tb = lut32[ctx->lutCbIndex + v[1]];
          const u32 tr = lut32[ctx->lutCrIndex + v[2]];
          i32 idx[3] = {static_cast<i32>(ty + tr) >> 20, static_cast<i32>(ty + ((tr + tb) << 16)) >> 20,
                        static_cast<i32>(ty + tb) >> 20};
          for (int ch = 0; ch < 3; ++ch) {
            if (rgb16) {
              if (dither) idx[ch] += static_cast<i32>(err[ch]);
              const u32 bits = ctx->dstChanBits[ch];
              const i32 down = bits < 8 ? static_cast<i32>(8 - bits) : 0;
              v[ch] = ClampLookup(ctx->lut, idx[ch] >> down, true, bits);
              err[ch] = static_cast<u32>(idx[ch]) & errMask[ch];
            } else {
              v[ch] = ClampLookup(ctx->lut, idx[ch], false, 8);
            }
          }
          reduced = rgb16;
          break;
        }
        case MPP_KIND_RGB_YUV: {
          const u32 R = v[0], G = v[1], B = v[2];
          const i32* T = rgbToYuv;
          v[0] = static_cast<u32>((T[R] + T[256 + G] + T[512 + B]) >> 16) & 0xFFu;
          v[1] = static_cast<u32>((T[768 + R] + T[1024 + G] + T[1280 + B]) >> 16) & 0xFFu;
          v[2] = static_cast<u32>((T[1280 + R] + T[1536 + G] + T[1792 + B]) >> 16) & 0xFFu;
          break;
        }
        default:
          break;
      }

      // Write.
      if (dstRgb) {
        u32 word = 0;
        for (int ch = 0; ch < 3; ++ch) {
          const u32 bits = ctx->dstChanBits[ch];
          u32 value = v[ch];
          if (!reduced) value = bits <= 8 ? value >> (8 - bits) : value << (bits - 8);
          word += value << ctx->dstChanShift[ch];
        }
        uint8_t* out =
            rowStart[0] + axisX.Index(x, band->left, static_cast<i32>(ctx->dstHSub[0])) * colStep[0];
        WriteWord(out, word, dstBytes);
        if (alphaOffset >= 0) {
          out[alphaOffset] = static_cast<uint8_t>(ctx->kind == MPP_KIND_YUV_RGB ? p.alpha : srcAlpha);
        }
      } else {
        const intptr_t off = axisX.Index(x, band->left, static_cast<i32>(ctx->dstHSub[0]));
        uint8_t* out;
        if (dstSwap && !p.transpose) {
          out = rowStart[0] + (off + axisX.PartnerStep(x)) * colStep[0];
        } else if (dstSwap) {
          out = rowStart[0] + off * colStep[0] + axisY.PartnerStep(y) * rowStep[0];
        } else {
          out = rowStart[0] + off * colStep[0];
        }
        *out = static_cast<uint8_t>(v[0]);
        if (!dstGray) {
          for (int pl = 1; pl < 3; ++pl) {
            rowStart[pl][axisX.Index(x, band->left, static_cast<i32>(ctx->dstHSub[pl])) *
                         colStep[pl]] = static_cast<uint8_t>(v[pl]);
          }
        }
      }
    }
    for (int pl = 0; pl < 3; ++pl) {
      if (axisY.Advances(y, static_cast<i32>(ctx->dstVSub[pl]))) d[pl] += rowStep[pl];
    }
  }
  return MERR_NONE;
}
