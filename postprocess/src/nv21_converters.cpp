// The YUV_YUV_C_FAST converter group and its NV21 members: planar YUV
// 4:2:0 into NV21 at 1:1 or scaled, through the conversion's range table
// or unchanged. This is the road of every decoded photo thumbnail.
#include <cstring>

#include "converter_chain.h"
#include "sampling.h"
#include "yuv2yuv_kernels.h"
#include "yuyv_selector.h"

namespace {

using i32 = int32_t;
using u32 = uint32_t;

// Keeps the low 32 bits. Positions are computed in 64 bits and then wrap like a 32-bit counter,
// without signed overflow on the way.
i32 Wrap(int64_t v) { return static_cast<i32>(static_cast<u32>(v)); }

// Nearest source row of band row k and nearest source column of x.
i32 NearestRow(const MPPPass& p, i32 startY, u32 stepY, i32 k) {
  // startY lies one step before the band's first row, hence k + 1: startY -0x10000 with step
  // 0x20000 gives rows 1, 3, 5. Rows above the clip take its first row.
  const i32 row = Wrap(int64_t{startY} + int64_t{k + 1} * stepY) >> 16;
  return row < p.srcClip.top ? p.srcClip.top : row;
}

i32 NearestCol(const MPPPass& p, u32 stepX, i32 x) {
  // The position is computed from x directly instead of being accumulated, so a band or strip
  // starting at any column samples the same source columns as the whole window would.
  return MPPSampleColumn(p, x, Wrap(int64_t{p.srcOriginX} * 65536 + int64_t{x - p.dstOriginX} * stepX)).c0;
}

// For NV21 u and v point at their own bytes within the same interleaved row. The order of the pair
// is carried by these pointers alone, and loops advance both by two bytes.
struct Pointers {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
};

// Destination luma row and chroma pair row of row y.
Pointers DstRow(const MRECT* band, uint8_t* dst[3], const int32_t pitch[3], i32 y) {
  // Not (y - top) / 2: the chroma pointer stands at row top / 2, so with top 3, row 4 already
  // belongs to the next chroma row (2 - 1 = 1).
  const intptr_t crow = y / 2 - band->top / 2;
  return {dst[0] + static_cast<intptr_t>(y - band->top) * pitch[0], dst[1] + crow * pitch[1],
          dst[2] + crow * pitch[2]};
}

// out[i] = lut[in[i]] for n bytes; reads ahead of the writes so that the
// byte stores do not force the table and source to be read again.
void MapRow(const uint8_t* in, uint8_t* out, i32 n, const uint8_t* lut) {
  // Nineteen bytes run as two blocks of eight and three single ones; n of zero or less writes
  // nothing.
  i32 i = 0;
  for (; i + 8 <= n; i += 8) {
    uint8_t v[8];
    for (int k = 0; k < 8; ++k) v[k] = lut[in[i + k]];
    std::memcpy(out + i, v, 8);
  }
  for (; i < n; ++i) out[i] = lut[in[i]];
}

// u[2 i] = lut[inU[i]], then v[2 i] = lut[inV[i]], for n pairs; eight
// pairs looked up before they are stored, as in MapRow.
void MapPairs(const uint8_t* inU, const uint8_t* inV, uint8_t* u, uint8_t* v, i32 n, const uint8_t* lut) {
  i32 i = 0;
  for (; i + 8 <= n; i += 8) {
    uint8_t a[8], b[8];
    for (int k = 0; k < 8; ++k) {
      a[k] = lut[inU[i + k]];
      b[k] = lut[inV[i + k]];
    }
    for (int k = 0; k < 8; ++k) {
      u[2 * (i + k)] = a[k];
      v[2 * (i + k)] = b[k];
    }
  }
  for (; i < n; ++i) {
    u[2 * i] = lut[inU[i]];
    v[2 * i] = lut[inV[i]];
  }
}

// Byte offset of the pair shared by columns 2k and 2k + 1, counted from the pair holding
// band->left. With left 3, column 3 gives 0 and column 4 gives 2.
intptr_t PairOffset(const MRECT* band, i32 x) { return 2 * (x / 2) - 2 * (band->left / 2); }

// Nearest-sampled NV21 member body; the table maps luma and chroma, or
// null to copy them unchanged.
void NearestToNv21(const MRECT* band, uint8_t* src[3], uint8_t* dst[3], const int32_t srcPitch[3],
                   const int32_t dstPitch[3], i32 startY, u32 stepX, u32 stepY,
                   const MPPConvContext* ctx, const uint8_t* lut) {
  const MPPPass& p = ctx->pass;
  // Turns a subsampling factor into a shift; this works for factors 1 and 2 only, giving 0 and 1.
  const u32 hs = ctx->srcHSub[1] - 1, vs = ctx->srcVSub[1] - 1;
  for (i32 y = band->top; y < band->bottom; ++y) {
    const i32 sy = NearestRow(p, startY, stepY, y - band->top);
    const uint8_t* sY = src[0] + static_cast<intptr_t>(sy) * srcPitch[0];
    const uint8_t* sU = src[1] + static_cast<intptr_t>(sy >> vs) * srcPitch[1];
    const uint8_t* sV = src[2] + static_cast<intptr_t>(sy >> vs) * srcPitch[2];
    const Pointers d = DstRow(band, dst, dstPitch, y);
    for (i32 x = band->left; x < band->right; ++x) {
      const i32 sx = NearestCol(p, stepX, x);
      const intptr_t off = PairOffset(band, x);
      if (lut != nullptr) {
        d.y[x - band->left] = lut[sY[sx]];
        // The table holds 256 luma entries followed by 256 chroma entries, the latter shared by U
        // and V.
        d.u[off] = lut[256 + sU[sx >> hs]];
        d.v[off] = lut[256 + sV[sx >> hs]];
      } else {
        d.y[x - band->left] = sY[sx];
        d.u[off] = sU[sx >> hs];
        d.v[off] = sV[sx >> hs];
      }
    }
  }
}

}  // namespace

// Steps and start row go unused, since at 1:1 a source position is the destination position minus
// a constant.
void YUV2NV21_LookupTable_R0(const MRECT* band, uint8_t* src[3], uint8_t* dst[3],
                             const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t,
                             uint32_t, uint32_t, const MPPConvContext* ctx) {
  const MPPPass& p = ctx->pass;
  const uint8_t* lut = ctx->lut;
  const uint8_t* clut = lut + 256;
  // Distance from source to destination coordinates: with destination origin 10 and source origin
  // 4, column 12 reads source column 6.
  const i32 dx = p.dstOriginX - p.srcOriginX;
  const i32 dy = p.dstOriginY - p.srcOriginY;
  const u32 hs = ctx->srcHSub[1] - 1, vs = ctx->srcVSub[1] - 1;
  const i32 left = band->left, right = band->right;
  // The code after the row loop's luma part uses right - 1 as a column the band really has.
  if (left >= right) return;
  for (i32 y = band->top; y < band->bottom; ++y) {
    const i32 sy = y - dy;
    // Shifted by dx so that the row can be indexed with destination columns.
    const uint8_t* sY = src[0] + static_cast<intptr_t>(sy) * srcPitch[0] - dx;
    const Pointers d = DstRow(band, dst, dstPitch, y);
    MapRow(sY + left, d.y, right - left, lut);
    // Each chroma pair keeps the value of the last pixel of its 2x2 block
    // that the band visits: the block's odd row (or the band's last row)
    // and its odd column (or the band's last column).
    if ((y & 1) == 0 && y != band->bottom - 1) continue;
    const uint8_t* sU = src[1] + static_cast<intptr_t>(sy >> vs) * srcPitch[1];
    const uint8_t* sV = src[2] + static_cast<intptr_t>(sy >> vs) * srcPitch[2];
    // Undoes the band's left offset, so that pairs are indexed by absolute even column, x & ~1.
    uint8_t* outU = d.u - 2 * (left / 2);
    uint8_t* outV = d.v - 2 * (left / 2);
    // First odd column at or after left; odd columns are the last of their pair.
    i32 x = left | 1;
    // Without an offset and with halved chroma, successive odd columns read successive chroma
    // samples, so whole runs go through MapPairs. For columns 2..9, x is 3 and n is 3, covering 3,
    // 5 and 7.
    if (dx == 0 && hs == 1) {
      const i32 n = x < right ? (right - x + 1) / 2 : 0;
      MapPairs(sU + (x >> 1), sV + (x >> 1), outU + x - 1, outV + x - 1, n, clut);
      x += 2 * n;
    } else {
      for (; x < right; x += 2) {
        const i32 c = (x - dx) >> hs;
        outU[x & ~1] = clut[sU[c]];
        outV[x & ~1] = clut[sV[c]];
      }
    }
    const i32 lastX = right - 1;
    // An even last column has no odd partner in the band, so its pair has not been written by the
    // loops above. In the 2..9 case this is column 8.
    if ((lastX & 1) == 0) {
      const i32 c = (lastX - dx) >> hs;
      outU[lastX] = clut[sU[c]];
      outV[lastX] = clut[sV[c]];
    }
  }
}

void YUV2NV21_LookupTable_Nearest_RESAMPLE_R0_1x1(const MRECT* band, uint8_t* src[3],
                                                  uint8_t* dst[3], const int32_t srcPitch[3],
                                                  const int32_t dstPitch[3], int32_t startY,
                                                  uint32_t stepX, uint32_t stepY,
                                                  const MPPConvContext* ctx) {
  NearestToNv21(band, src, dst, srcPitch, dstPitch, startY, stepX, stepY, ctx, ctx->lut);
}

// Serves 1:1 as well as scaled bands: the selector picks it by range and filter before it looks at
// the steps.
void I420_To_NV21_Fast(const MRECT* band, uint8_t* src[3], uint8_t* dst[3],
                       const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t startY,
                       uint32_t stepX, uint32_t stepY, const MPPConvContext* ctx) {
  NearestToNv21(band, src, dst, srcPitch, dstPitch, startY, stepX, stepY, ctx, nullptr);
}

// Only luma is interpolated. Chroma is taken from the upper left sample position, and the range
// table is applied after blending, to the final luma value.
void YUV2NV21_LookupTable_BILINEAR_NOROTATE_Fast(const MRECT* band, uint8_t* src[3],
                                                 uint8_t* dst[3], const int32_t srcPitch[3],
                                                 const int32_t dstPitch[3], int32_t startY,
                                                 uint32_t stepX, uint32_t stepY,
                                                 const MPPConvContext* ctx) {
  const MPPPass& p = ctx->pass;
  const uint8_t* lut = ctx->lut;
  const u32 hs = ctx->srcHSub[1] - 1, vs = ctx->srcVSub[1] - 1;
  // One step before the first column's position, as the loop adds x - left + 1 steps. Halves are
  // taken off so that pixel centres map to centres: at step 0x20000 with zero origins, column 0
  // lands on 0x8000, midway between source columns 0 and 1.
  const int64_t startX =
      int64_t{p.srcOriginX} * 65536 - 0x8000 + int64_t{band->left - p.dstOriginX} * stepX -
      static_cast<i32>(stepX) / 2;
  for (i32 y = band->top; y < band->bottom; ++y) {
    const i32 posY = Wrap(int64_t{startY} + int64_t{y - band->top + 1} * stepY);
    i32 r0, r1;
    u32 fy;
    // Positions above the clip use its first row unblended; the fraction is dropped since it
    // belongs to a row outside.
    if ((posY >> 16) < p.srcClip.top) {
      r0 = p.srcClip.top;
      fy = 0;
    } else {
      r0 = posY >> 16;
      fy = static_cast<u32>(posY) & 0xFFFFu;
    }
    if (r0 < p.srcClip.bottom - 1) {
      // A zero fraction needs no second row, so the same one is named twice.
      r1 = fy != 0 ? r0 + 1 : r0;
    } else {
      // The clip's last row has none below it to blend with, so r1 stays on r0 and the next row is
      // not read.
      r1 = r0;
      fy = 0;
    }
    const uint8_t* s0 = src[0] + static_cast<intptr_t>(r0) * srcPitch[0];
    const uint8_t* s1 = src[0] + static_cast<intptr_t>(r1) * srcPitch[0];
    const uint8_t* sU = src[1] + static_cast<intptr_t>(r0 >> vs) * srcPitch[1];
    const uint8_t* sV = src[2] + static_cast<intptr_t>(r0 >> vs) * srcPitch[2];
    const Pointers d = DstRow(band, dst, dstPitch, y);
    for (i32 x = band->left; x < band->right; ++x) {
      const i32 posX = Wrap(startX + int64_t{x - band->left + 1} * stepX);
      const MPPColumn col = MPPSampleColumn(p, x, posX);
      const i32 c0 = col.c0, c1 = col.c1;
      const u32 value = MPPBlend(s0[c0], s0[c1], s1[c0], s1[c1], col.fx, fy);
      const intptr_t off = PairOffset(band, x);
      d.y[x - band->left] = lut[value];
      d.u[off] = lut[256 + sU[c0 >> hs]];
      d.v[off] = lut[256 + sV[c0 >> hs]];
    }
  }
}

// Copies luma unchanged in four-byte words and builds two chroma pairs per word; the range table
// plays no part.
void YUV2NV21_LookupTable_R0_4x4(const MRECT* band, uint8_t* src[3], uint8_t* dst[3],
                                 const int32_t srcPitch[3], const int32_t dstPitch[3], int32_t,
                                 uint32_t, uint32_t, const MPPConvContext* ctx,
                                 uint32_t nv21Order) {
  const MPPPass& p = ctx->pass;
  const i32 dx = p.dstOriginX - p.srcOriginX;
  const i32 dy = p.dstOriginY - p.srcOriginY;
  const u32 hs = ctx->srcHSub[1] - 1, vs = ctx->srcVSub[1] - 1;
  // Width is rounded up to whole words: 6 columns write 8 bytes. The caller must pass widths in
  // multiples of four or have room to the right, in source and destination alike.
  const i32 words = (band->right - band->left + 3) / 4;
  if (words <= 0) return;
  const bool gray = ctx->srcFmt.cls == MPP_CLASS_GRAY;
  for (i32 y = band->top; y < band->bottom; ++y) {
    const i32 sy = y - dy;
    std::memcpy(dst[0] + static_cast<intptr_t>(y - band->top) * dstPitch[0],
                src[0] + static_cast<intptr_t>(sy) * srcPitch[0] + (band->left - dx),
                static_cast<size_t>(words) * 4);
    // Chroma comes from the first row of each pair counted from the band's top, whereas the 1:1
    // table member keeps the last.
    if (((y - band->top) & 1) != 0) continue;
    const intptr_t crow = y / 2 - band->top / 2;
    // The output starts at whichever of V or U comes first in the pair; the plane pointers already
    // differ by that byte.
    uint8_t* out = nv21Order == 1 ? dst[2] + crow * dstPitch[2] : dst[1] + crow * dstPitch[1];
    if (gray) {
      // Grey has no chroma to read, and 128 is the neutral value for both U and V.
      std::memset(out, 128, static_cast<size_t>(words) * 4);
      continue;
    }
    const uint8_t* sU = src[1] + static_cast<intptr_t>(sy >> vs) * srcPitch[1];
    const uint8_t* sV = src[2] + static_cast<intptr_t>(sy >> vs) * srcPitch[2];
    const uint8_t* first = nv21Order == 1 ? sV : sU;
    const uint8_t* second = nv21Order == 1 ? sU : sV;
    for (i32 k = 0; k < words; ++k) {
      const i32 sx = band->left - dx + 4 * k;
      // Four luma columns make two pairs, sampled at sx and sx + 2. For sx 8 these are chroma
      // columns 4 and 5 when halved, or 8 and 10 at full width.
      const i32 c0 = sx >> hs, c1 = (sx + 2) >> hs;
      const uint8_t quad[4] = {first[c0], second[c0], first[c1], second[c1]};
      std::memcpy(out + 4 * k, quad, 4);
    }
  }
}

// Every refusal happens before a member has been called, so MERR_UNSUPPORTED from the planar cases
// leaves the band unwritten.
MERR_CODE YUV_YUV_C_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                         uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  const MPPPass& p = ctx->pass;
  const MPPPlaneLayout& sl = p.srcPlanes;
  const MPPPlaneLayout& dl = p.dstPlanes;
  // Packed YUYV destinations (from 24-bit RGB, planar YUV, grey or YUYV).
  if (dl.cls == MPP_CLASS_YUYV) return YUYV_Convert(band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
  // Tested only after the YUYV branch, which also takes RGB and grey sources and so other kinds.
  if (ctx->kind != MPP_KIND_YUV_YUV) return MERR_UNSUPPORTED;
  if (dl.cls != MPP_CLASS_NV21 || !dl.planar || sl.cls != MPP_CLASS_I420 || !sl.planar)
    return MERR_UNSUPPORTED;
  if (p.transpose || p.mirror || p.flip) return MERR_UNSUPPORTED;
  // Tested ahead of the filter below: at unit steps the half-pixel terms cancel, every fraction is
  // zero when the origins are whole pixels, and bilinear would only copy. Such bands therefore go
  // to the 1:1 member.
  const bool one = p.stepX == 0x10000u && p.stepY == 0x10000u;
  const u32 stepX = one ? 0x10000u : p.stepX;
  const u32 stepY = one ? 0x10000u : p.stepY;
  const i32 startY = yuvk::GroupStartY(p, *band, stepY, ctx->bilinear != 0);

  // Members take the source before the destination.
  uint8_t** dst = dstPlane;
  uint8_t** src = srcPlane;
  if (!ctx->rangeAdjust) {
    // The bilinear member always maps through the table, so without range adjustment there is no
    // member that blends.
    if (ctx->bilinear) return MERR_UNSUPPORTED;
    I420_To_NV21_Fast(band, src, dst, srcPitch, dstPitch, startY, stepX, stepY, ctx);
  } else if (one) {
    // The 1:1 member samples without clamping: rows or columns whose source
    // position falls outside the source window go to the generic converter.
    if (!yuvk::UnitInsideClip(*band, p)) return MERR_UNSUPPORTED;
    YUV2NV21_LookupTable_R0(band, src, dst, srcPitch, dstPitch, startY, stepX, stepY, ctx);
  } else if (!ctx->bilinear) {
    YUV2NV21_LookupTable_Nearest_RESAMPLE_R0_1x1(band, src, dst, srcPitch, dstPitch, startY, stepX,
                                                 stepY, ctx);
  } else {
    YUV2NV21_LookupTable_BILINEAR_NOROTATE_Fast(band, src, dst, srcPitch, dstPitch, startY, stepX,
                                                stepY, ctx);
  }
  return MERR_NONE;
}
