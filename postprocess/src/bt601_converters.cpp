// The vector BT.601 full-range converters: their frame walks (1:1 row
// pairs, 7-bit bilinear column tables and row weights) and the scalar twins
// of their row kernels.
#include "bt601_converters.h"

#include "converter_chain.h"
#include "yuv2yuv_kernels.h"
#include "platform/mmem.h"

namespace {

using i32 = int32_t;
using u32 = uint32_t;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

i32 Wrap(int64_t v) { return static_cast<i32>(static_cast<u32>(v)); }

MPPRgbBytes Positions(const uint32_t shift[3]) {
  MPPRgbBytes p;
  p.r = static_cast<uint8_t>(shift[0] / 8);
  p.g = static_cast<uint8_t>(shift[1] / 8);
  p.b = static_cast<uint8_t>(shift[2] / 8);
  p.a = static_cast<uint8_t>(6 - p.r - p.g - p.b);
  return p;
}

}  // namespace

void Bt601LumaRow(const uint8_t* px, uint8_t* y, int32_t n, MPPRgbBytes pos) {
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = px + 4 * i;
    y[i] = static_cast<uint8_t>(Clamp(64 + 38 * p[pos.r] + 75 * p[pos.g] + 15 * p[pos.b], 0, 32640) >> 7);
  }
}

void Bt601PairsRow(const uint8_t* px, uint8_t* pairs, int32_t n, MPPRgbBytes pos, bool nv21) {
  for (int32_t i = 0; i < n; i += 2) {
    const uint8_t* p = px + 4 * i;
    const int32_t r = p[pos.r], g = p[pos.g], b = p[pos.b];
    const uint8_t u = static_cast<uint8_t>(Clamp(16448 + 64 * b - 22 * r - 42 * g, 0, 32640) >> 7);
    const uint8_t v = static_cast<uint8_t>(Clamp(16448 + 64 * r - 54 * g - 10 * b, 0, 32640) >> 7);
    pairs[i] = nv21 ? v : u;
    pairs[i + 1] = nv21 ? u : v;
  }
}

void Bt601RgbRow(const uint8_t* y, const uint8_t* vu, uint8_t* px, int32_t n, MPPRgbBytes pos,
                 uint8_t alpha) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t Y = 64 * y[i], V = vu[(i & ~1)], U = vu[(i & ~1) + 1];
    uint8_t* p = px + 4 * i;
    p[pos.r] = static_cast<uint8_t>(Clamp(Y + 90 * V - 11485, 0, 16320) >> 6);
    p[pos.g] = static_cast<uint8_t>(Clamp(Y - 46 * V - 22 * U + 8669, 0, 16320) >> 6);
    p[pos.b] = static_cast<uint8_t>(Clamp(Y + 113 * U - 14516, 0, 16320) >> 6);
    p[pos.a] = alpha;
  }
}

void Bt601BlendRows(const uint16_t* h0, const uint16_t* h1, uint8_t* out, int32_t n, uint32_t wy) {
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t d = static_cast<uint16_t>((h1[i] >> 7) - (h0[i] >> 7));
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(h0[i] + d * wy) >> 7);
  }
}

namespace {

// Column table of a bilinear band: per destination column the left tap,
// the right tap and the 7-bit weight; and the work rows of the blend.
struct Tables {
  void* block = nullptr;
  i32* c0 = nullptr;
  i32* c1 = nullptr;
  uint8_t* wx = nullptr;
  uint16_t* h0 = nullptr;
  uint16_t* h1 = nullptr;
  uint8_t* row = nullptr;   // blended samples of one row
  uint8_t* row2 = nullptr;  // the next row's, or the chroma pairs
  ~Tables() { MMemFree(nullptr, block); }
};

// bytes: samples per destination column (4 for 32-bit pixels, 1 for luma).
bool MakeTables(const MPPPass& p, const MRECT& band, i32 bytes, Tables* t) {
  const i32 w = band.right - band.left;
  if (w <= 0) return false;
  const size_t n = static_cast<size_t>(w);
  const size_t size = n * (2 * sizeof(i32) + 1) + 2 * n * bytes * sizeof(uint16_t) + 2 * n * bytes + 16;
  t->block = MMemAlloc(nullptr, size);
  if (t->block == nullptr) return false;
  uint8_t* b = static_cast<uint8_t*>(t->block);
  t->c0 = reinterpret_cast<i32*>(b);
  t->c1 = t->c0 + n;
  t->h0 = reinterpret_cast<uint16_t*>(t->c1 + n);
  t->h1 = t->h0 + n * bytes;
  t->wx = reinterpret_cast<uint8_t*>(t->h1 + n * bytes);
  t->row = t->wx + n;
  t->row2 = t->row + n * bytes;
  const int64_t base = int64_t{p.srcOriginX} * 65536 - 32768 - static_cast<i32>(p.stepX) / 2;
  for (i32 i = 0; i < w; ++i) {
    const i32 x = band.left + i;
    const i32 x16 = Wrap(base + int64_t{x - p.dstOriginX + 1} * p.stepX);
    if (x < p.safeRect.left) {
      t->c0[i] = t->c1[i] = p.srcClip.left;
      t->wx[i] = 0;
    } else if (x < p.safeRect.right - 1) {
      t->c0[i] = x16 >> 16;
      t->c1[i] = t->c0[i] + 1;
      t->wx[i] = static_cast<uint8_t>((static_cast<u32>(x16) & 0xFFFFu) >> 9);
    } else {
      t->c0[i] = t->c1[i] = p.srcClip.right - 1;
      t->wx[i] = 0;
    }
  }
  return true;
}

struct Row {
  i32 r0, r1;
  u32 wy;
};

Row RowAt(const MPPPass& p, i32 y) {
  const int64_t y16 = int64_t{p.srcOriginY} * 65536 - 32768 - static_cast<i32>(p.stepY) / 2 +
                      int64_t{y - p.dstOriginY + 1} * p.stepY;
  Row r;
  if (y16 < int64_t{p.srcClip.top} * 65536) {
    r.r0 = p.srcClip.top;
    r.wy = 0;
  } else {
    const i32 w = Wrap(y16);
    r.r0 = w >> 16;
    r.wy = (static_cast<u32>(w) >> 9) & 127u;
  }
  r.r1 = r.r0 < p.srcClip.bottom - 1 ? r.r0 + 1 : r.r0;
  return r;
}

// Horizontal step of the blend: h = a * 128 + (b - a) * wx per sample.
void BlendColumns(const uint8_t* src, const Tables& t, i32 w, i32 bytes, uint16_t* h) {
  for (i32 i = 0; i < w; ++i) {
    const uint8_t* a = src + static_cast<intptr_t>(t.c0[i]) * bytes;
    const uint8_t* b = src + static_cast<intptr_t>(t.c1[i]) * bytes;
    for (i32 k = 0; k < bytes; ++k)
      h[i * bytes + k] = static_cast<uint16_t>(a[k] * 128 + (b[k] - a[k]) * t.wx[i]);
  }
}

// One destination row of blended samples into t.row (or out).
void BlendRow(const uint8_t* plane, i32 pitch, const MPPPass& p, i32 y, const Tables& t, i32 w,
              i32 bytes, uint8_t* out) {
  const Row r = RowAt(p, y);
  BlendColumns(plane + static_cast<intptr_t>(r.r0) * pitch, t, w, bytes, t.h0);
  BlendColumns(plane + static_cast<intptr_t>(r.r1) * pitch, t, w, bytes, t.h1);
  kBt601Rows.blend(t.h0, t.h1, out, w * bytes, r.wy);
}

MERR_CODE ToChain(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                  uint8_t* dstPlane[3], uint8_t* srcPlane[3], MPPPass* pass) {
  return ANY_ANY_Bilinear_No_Table(band, dstPitch, srcPitch, dstPlane, srcPlane, pass->ctx);
}

bool Nv21Dst(const MPPPass& p) { return p.dstPlanes.cls == MPP_CLASS_NV21; }

// The walk of every bilinear member: the column tables for the band (or
// the chain when they cannot be had), then each destination row y with
// its index j in the band.
template <class PerRow>
MERR_CODE BilinearWalk(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                       uint8_t* dstPlane[3], uint8_t* srcPlane[3], MPPPass* pass, i32 bytes,
                       const PerRow& perRow) {
  Tables t;
  if (!MakeTables(pass->ctx->pass, *band, bytes, &t))
    return ToChain(band, dstPitch, srcPitch, dstPlane, srcPlane, pass);
  for (i32 y = band->top; y < band->bottom; ++y) perRow(y, y - band->top, t);
  return MERR_NONE;
}

}  // namespace

MERR_CODE TZR_BGR32toNVYCbCr601_NoResize(const MRECT* band, const int32_t dstPitch[3],
                                         const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                         uint8_t* srcPlane[3], MPPPass* pass) {
  const MPPConvContext* c = pass->ctx;
  const MPPPass& p = c->pass;
  // The 1:1 rows read without clamping: a band reaching past the source
  // clip goes to the chain, which clamps.
  if (!yuvk::UnitInsideClip(*band, p)) return ToChain(band, dstPitch, srcPitch, dstPlane, srcPlane, pass);
  const MPPRgbBytes pos = Positions(c->srcChanShift);
  const bool nv21 = Nv21Dst(p);
  const i32 w = band->right - band->left;
  const i32 sx = band->left - p.dstOriginX + p.srcOriginX;
  uint8_t* pairBase = nv21 ? dstPlane[2] : dstPlane[1];
  for (i32 y = band->top; y < band->bottom; y += 2) {
    const i32 last = y + 1 < band->bottom ? y + 1 : y;  // an odd band's last row pairs with itself
    const uint8_t* p0 = srcPlane[0] + static_cast<intptr_t>(y - p.dstOriginY + p.srcOriginY) * srcPitch[0] + 4 * sx;
    const uint8_t* p1 = srcPlane[0] + static_cast<intptr_t>(last - p.dstOriginY + p.srcOriginY) * srcPitch[0] + 4 * sx;
    uint8_t* y0 = dstPlane[0] + static_cast<intptr_t>(y - band->top) * dstPitch[0];
    kBt601Rows.luma(p0, y0, w, pos);
    if (last != y) kBt601Rows.luma(p1, y0 + dstPitch[0], w, pos);
    kBt601Rows.pairs(p1, pairBase + static_cast<intptr_t>((y - band->top) / 2) * dstPitch[1], w, pos, nv21);
  }
  return MERR_NONE;
}

MERR_CODE TZR_BGR32toNV21_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                       const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                       uint8_t* srcPlane[3], MPPPass* pass) {
  const MPPConvContext* c = pass->ctx;
  const MPPPass& p = c->pass;
  const MPPRgbBytes pos = Positions(c->srcChanShift);
  const bool nv21 = Nv21Dst(p);
  const i32 w = band->right - band->left;
  uint8_t* pairBase = nv21 ? dstPlane[2] : dstPlane[1];
  return BilinearWalk(band, dstPitch, srcPitch, dstPlane, srcPlane, pass, 4, [&](i32 y, i32 j, const Tables& t) {
    BlendRow(srcPlane[0], srcPitch[0], p, y, t, w, 4, t.row);
    kBt601Rows.luma(t.row, dstPlane[0] + static_cast<intptr_t>(j) * dstPitch[0], w, pos);
    // The pair row's chroma comes from its second row (or an odd band's last).
    if ((j & 1) == 1 || y == band->bottom - 1)
      kBt601Rows.pairs(t.row, pairBase + static_cast<intptr_t>(j / 2) * dstPitch[1], w, pos, nv21);
  });
}

MERR_CODE TZR_NV21YCbCr601toBGR32_NoResize(const MRECT* band, const int32_t dstPitch[3],
                                           const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                           uint8_t* srcPlane[3], MPPPass* pass) {
  const MPPConvContext* c = pass->ctx;
  const MPPPass& p = c->pass;
  const i32 sx = band->left - p.dstOriginX + p.srcOriginX;
  // Pixel pairs must start on a chroma pair, and the rows read without
  // clamping: an odd source column, or a band reaching past the source
  // clip, goes to the chain.
  if ((sx & 1) != 0 || !yuvk::UnitInsideClip(*band, p))
    return ToChain(band, dstPitch, srcPitch, dstPlane, srcPlane, pass);
  const MPPRgbBytes pos = Positions(c->dstChanShift);
  const i32 w = band->right - band->left;
  for (i32 y = band->top; y < band->bottom; ++y) {
    const i32 sy = y - p.dstOriginY + p.srcOriginY;
    kBt601Rows.rgb(srcPlane[0] + static_cast<intptr_t>(sy) * srcPitch[0] + sx,
                   srcPlane[2] + static_cast<intptr_t>(sy >> 1) * srcPitch[2] + sx,
                   dstPlane[0] + static_cast<intptr_t>(y - band->top) * dstPitch[0], w, pos,
                   static_cast<uint8_t>(p.alpha));
  }
  return MERR_NONE;
}

MERR_CODE TZR_NV21toBGR32_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                       const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                       uint8_t* srcPlane[3], MPPPass* pass) {
  const MPPConvContext* c = pass->ctx;
  const MPPPass& p = c->pass;
  const MPPRgbBytes pos = Positions(c->dstChanShift);
  const i32 w = band->right - band->left;
  return BilinearWalk(band, dstPitch, srcPitch, dstPlane, srcPlane, pass, 1, [&](i32 y, i32 j, const Tables& t) {
    BlendRow(srcPlane[0], srcPitch[0], p, y, t, w, 1, t.row);
    // Each pair of columns takes the chroma pair at its first column's even
    // source column.
    const uint8_t* vu = srcPlane[2] + static_cast<intptr_t>(RowAt(p, y).r0 >> 1) * srcPitch[2];
    for (i32 i = 0; i < w; i += 2) {
      const i32 col = t.c0[i] & ~1;
      t.row2[i] = vu[col];
      t.row2[i + 1] = vu[col + 1];
    }
    kBt601Rows.rgb(t.row, t.row2, dstPlane[0] + static_cast<intptr_t>(j) * dstPitch[0], w, pos,
                   static_cast<uint8_t>(p.alpha));
  });
}

MERR_CODE TZR_NV21toI420_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                      const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                      uint8_t* srcPlane[3], MPPPass* pass) {
  const MPPPass& p = pass->ctx->pass;
  const i32 w = band->right - band->left;
  return BilinearWalk(band, dstPitch, srcPitch, dstPlane, srcPlane, pass, 1, [&](i32 y, i32 j, const Tables& t) {
    BlendRow(srcPlane[0], srcPitch[0], p, y, t, w, 1, dstPlane[0] + static_cast<intptr_t>(j) * dstPitch[0]);
    if ((j & 1) != 0) return;
    // U and V of each 2x2 cell from the pair at its first column's even
    // source column, on the cell's first row.
    const intptr_t row = static_cast<intptr_t>(RowAt(p, y).r0 >> 1) * srcPitch[1];
    uint8_t* du = dstPlane[1] + static_cast<intptr_t>(j / 2) * dstPitch[1];
    uint8_t* dv = dstPlane[2] + static_cast<intptr_t>(j / 2) * dstPitch[2];
    for (i32 i = 0; i < w; i += 2) {
      du[i / 2] = srcPlane[1][row + (t.c0[i] & ~1)];
      dv[i / 2] = srcPlane[2][row + (t.c0[i] & ~1)];
    }
  });
}

MERR_CODE TZR_I420I422HtoNV21_Fast_BilNear(const MRECT* band, const int32_t dstPitch[3],
                                           const int32_t srcPitch[3], uint8_t* dstPlane[3],
                                           uint8_t* srcPlane[3], MPPPass* pass) {
  const MPPConvContext* c = pass->ctx;
  const MPPPass& p = c->pass;
  const u32 vs = c->srcVSub[1] - 1;
  const i32 w = band->right - band->left;
  return BilinearWalk(band, dstPitch, srcPitch, dstPlane, srcPlane, pass, 1, [&](i32 y, i32 j, const Tables& t) {
    BlendRow(srcPlane[0], srcPitch[0], p, y, t, w, 1, dstPlane[0] + static_cast<intptr_t>(j) * dstPitch[0]);
    if ((j & 1) != 0) return;
    // V U of each 2x2 cell from the planar sample under its first column,
    // on the chroma row of the cell's first row.
    const i32 r = RowAt(p, y).r0 >> vs;
    const uint8_t* su = srcPlane[1] + static_cast<intptr_t>(r) * srcPitch[1];
    const uint8_t* sv = srcPlane[2] + static_cast<intptr_t>(r) * srcPitch[2];
    uint8_t* vu = dstPlane[2] + static_cast<intptr_t>(j / 2) * dstPitch[2];
    for (i32 i = 0; i < w; i += 2) {
      vu[i] = sv[t.c0[i] >> 1];
      vu[i + 1] = su[t.c0[i] >> 1];
    }
  });
}
