// The region path of the decoding pipeline: one call produces a zoom
// region of the zoomed image. It picks the decoder's reduction, decodes
// the source rows band by band into a sliding window, converts and
// resizes each band with the post-process library, and keeps the rows
// below the region in a row cache for the next call.
#include <cstring>

#include "codec/mdpp_wrapper.h"
#include "mcodec_context.h"
#include "platform/mmem.h"
#include "tight_chroma.h"

namespace opta_codec {

namespace {

constexpr int64_t kBandBudget = 0x100000;

int64_t CeilDiv(int64_t a, int64_t b) { return b > 0 ? (a + b - 1) / b : 0; }
int64_t FloorDiv(int64_t a, int64_t b) { return b > 0 ? (a >= 0 ? a / b : -CeilDiv(-a, b)) : 0; }

// Plane layout of the window and the row cache for a source colour.
struct Layout {
  int32_t pitches[3];
  int32_t hFactor;  // chroma columns per luma column divisor
  int32_t vFactor;  // chroma rows per luma row divisor
  int32_t planes;
  int32_t bytes;  // bytes per sample of plane 0
};

bool LayoutFor(uint32_t color, int32_t width, Layout* l) {
  const int32_t a16 = (width + 15) & ~15;
  *l = Layout{{a16, a16 / 2, a16 / 2}, 2, 2, 3, 1};
  switch (color) {
    case 1: case 2:
      *l = Layout{{static_cast<int32_t>(((static_cast<int64_t>(width) * 24 + 31) >> 5) * 4), 0, 0}, 1, 1, 1, 3};
      return true;
    case 15: case 29: return true;
    case 19: *l = Layout{{a16, a16, a16}, 1, 2, 3, 1}; return true;
    case 20: *l = Layout{{a16, a16 / 2, a16 / 2}, 2, 1, 3, 1}; return true;
    case 21: *l = Layout{{a16, a16, a16}, 1, 1, 3, 1}; return true;
    case 42: *l = Layout{{a16, a16 / 4, a16 / 4}, 4, 1, 3, 1}; return true;
    case 43: case 0x50000803u: *l = Layout{{a16, a16, a16}, 1, 4, 3, 1}; return true;
    case 0x50000813u: *l = Layout{{a16, a16 / 2, a16 / 2}, 2, 4, 3, 1}; return true;
    case 0x50000820u: {
      const int32_t c = (a16 / 3 + 15) & ~15;
      *l = Layout{{a16, c, c}, 3, 1, 3, 1};
      return true;
    }
    default:
      return false;
  }
}

// Rows of planar or single-plane image data in one heap block.
struct Window {
  Layout layout{};
  int32_t rows = 0;  // capacity in luma rows
  uint8_t* block = nullptr;
  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t top = 0;     // first reduced-image row held
  int32_t bottom = 0;  // one past the last row held
  int32_t left = 0;    // first reduced-image column held

  int64_t ChromaRows(int32_t r) const { return CeilDiv(r, layout.vFactor); }
  int64_t Bytes(int32_t r) const {
    int64_t n = static_cast<int64_t>(layout.pitches[0]) * r;
    if (layout.planes == 3) n += 2 * static_cast<int64_t>(layout.pitches[1]) * ChromaRows(r);
    return n;
  }
  bool Allocate(int32_t r) {
    const int64_t n = Bytes(r);
    if (n <= 0 || n > 0x7FFFFFFF) return false;
    uint8_t* b = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(n)));
    if (b == nullptr) return false;
    MMemSet(b, 0xFF, static_cast<uint64_t>(n));
    if (block != nullptr) {
      // Keep the rows held so far.
      for (int k = 0; k < layout.planes; ++k) {
        const int64_t rowsK = k == 0 ? rows : ChromaRows(rows);
        const int64_t offK = k == 0 ? 0 : static_cast<int64_t>(layout.pitches[0]) * r +
                                             (k == 2 ? layout.pitches[1] * ChromaRows(r) : 0);
        MMemCpy(b + offK, planes[k], static_cast<uint64_t>(rowsK * layout.pitches[k]));
      }
      MMemFree(nullptr, block);
    }
    block = b;
    rows = r;
    planes[0] = b;
    planes[1] = layout.planes == 3 ? b + static_cast<int64_t>(layout.pitches[0]) * r : nullptr;
    planes[2] = layout.planes == 3 ? planes[1] + layout.pitches[1] * ChromaRows(r) : nullptr;
    return true;
  }
  void Free() {
    MMemFree(nullptr, block);
    block = nullptr;
  }
  // Plane pointers at window row `row` (a multiple of the vertical factor).
  void At(int32_t row, int32_t column, uint8_t* out[3]) const {
    out[0] = planes[0] + static_cast<int64_t>(row) * layout.pitches[0] + column * layout.bytes;
    for (int k = 1; k < 3; ++k)
      out[k] = layout.planes == 3 ? planes[k] + (row / layout.vFactor) * static_cast<int64_t>(layout.pitches[k]) +
                                        column / layout.hFactor
                                  : nullptr;
  }
  // Moves rows [from, bottom) of the window's held rows to its first rows.
  void KeepFrom(int32_t from) {
    const int32_t skip = from - top;
    const int32_t n = bottom - from;
    if (skip > 0 && n > 0) {
      MMemMove(planes[0], planes[0] + static_cast<int64_t>(skip) * layout.pitches[0],
               static_cast<uint64_t>(n) * layout.pitches[0]);
      for (int k = 1; k < layout.planes; ++k) {
        MMemMove(planes[k], planes[k] + (skip / layout.vFactor) * static_cast<int64_t>(layout.pitches[k]),
                 static_cast<uint64_t>(ChromaRows(n)) * layout.pitches[k]);
      }
    }
    top = from;
  }
};

MERR_CODE SetRect(MCODEC_HANDLE h, uint32_t id, MCODEC_RECT r) { return PluginSetProp(h, id, &r, 16); }

MERR_CODE GetRect(MCODEC_HANDLE h, MCODEC_RECT* r) { return PluginGetProp(h, MCODEC_PROP_REGION, r, 16); }

MERR_CODE ResetPlugin(MCODEC_HANDLE h) {
  MERR_CODE res = SetRect(h, MCODEC_PROP_REGION, MCODEC_RECT{0, 0, 16, 16});
  MCODEC_SIZE s{16, 16};
  const MERR_CODE res2 = PluginSetProp(h, MCODEC_PROP_OUTPUT_SIZE, &s, 8);
  return res != MERR_NONE ? res : res2;
}

MCODEC_SIZE ReducedSize(const MCODEC_RECT& a, uint32_t s) {
  const int64_t d = int64_t{1} << s;
  const int64_t w = CeilDiv(a.right, d) - FloorDiv(a.left, d);
  const int64_t ht = CeilDiv(a.bottom, d) - FloorDiv(a.top, d);
  return MCODEC_SIZE{static_cast<uint32_t>(w < 1 ? 1 : w), static_cast<uint32_t>(ht < 1 ? 1 : ht)};
}

MCODEC_SIZE SizeOf(const MCODEC_RECT& r) {
  return MCODEC_SIZE{static_cast<uint32_t>(r.right > r.left ? r.right - r.left : 0),
                     static_cast<uint32_t>(r.bottom > r.top ? r.bottom - r.top : 0)};
}

bool Aligned(int32_t v, uint32_t factor) { return v % static_cast<int32_t>(8 * factor) == 0; }

// Rows the plug-in writes for its current region (whole blocks), and the
// plane pitch 0 it needs.
void PluginGeometry(MCODEC_HANDLE h, int32_t* rows, int32_t* pitch0) {
  uint32_t sizes[3] = {}, pitches[3] = {};
  *rows = 0;
  *pitch0 = 0;
  if (PluginGetProp(h, MCODEC_PROP_PLANE_SIZES, sizes, 12) == MERR_NONE &&
      PluginGetProp(h, MCODEC_PROP_PLANE_PITCHES, pitches, 12) == MERR_NONE && pitches[0] > 0) {
    *rows = static_cast<int32_t>(sizes[0] / pitches[0]);
    *pitch0 = static_cast<int32_t>(pitches[0]);
  }
}

// The region must lie inside the zoomed image; a handle in region mode
// without an output colour converts to the source colour.
MERR_CODE CheckRegionRequest(MCODEC_HANDLE h) {
  const MCODEC_RECT R = h->zoomRegion;
  const MCODEC_SIZE Z = h->zoomedSize;
  const MCODEC_SIZE I = h->zoomImageSize;
  if (R.left < 0 || R.top < 0 || R.right <= R.left || R.bottom <= R.top ||
      static_cast<uint32_t>(R.right) > Z.width || static_cast<uint32_t>(R.bottom) > Z.height ||
      I.width == 0 || I.height == 0)
    return MERR_INVALID_PARAM;
  if (h->srcSide.planes == 0) {
    // No output colour was set in region mode: both sides are the source.
    MCodecSide& d = h->srcSide;
    MdUtilsFormatOldColorID(h->sourceColor, &d.hFactor, &d.vFactor, &d.bits, &d.planes);
    if (h->dstSide.planes == 0) h->dstSide = d;
  }
  if (h->srcSide.hFactor == 0 || h->srcSide.hFactor > 4 || h->dstSide.hFactor == 0 ||
      h->dstSide.vFactor == 0)
    return MERR_UNSUPPORTED;
  return MERR_NONE;
}

// Zoom scales from zoomed to image pixels in 16.16 fixed point, capped by
// the tuning value.
void ZoomScales(MCODEC_HANDLE h, int64_t* xs, int64_t* ys) {
  const MCODEC_SIZE Z = h->zoomedSize;
  const MCODEC_SIZE I = h->zoomImageSize;
  *xs = Z.width != 0 ? (static_cast<int64_t>(I.width) << 16) / Z.width : 0;
  *ys = Z.height != 0 ? (static_cast<int64_t>(I.height) << 16) / Z.height : 0;
  void* capPtr = nullptr;
  if (QMCM_GetGlobalDataPtr(h->manager, QMCM_GD_ZOOM_SCALE_CAP, &capPtr, 4) == MERR_NONE &&
      capPtr != nullptr) {
    uint32_t n;
    std::memcpy(&n, capPtr, 4);
    const int64_t cap = static_cast<int64_t>(n) << 16;
    if (cap < *xs || cap < *ys) *xs = *ys = cap;
  }
}

// Band height: about 1 MiB of source rows per band, at most the region.
int32_t BandRows(MCODEC_HANDLE h, const MCODEC_RECT& R, int64_t ys, int32_t srcW) {
  const uint32_t factor = h->srcSide.hFactor;
  const int64_t F = h->srcSide.planes == 3
                        ? (h->srcSide.hFactor == h->srcSide.vFactor ? (6 >> (factor - 1)) : 4)
                        : 2;
  const int64_t bytes = h->srcSide.bits >> 3;
  int32_t Lb = 16;
  auto estimate = [&](int32_t lb) { return ((lb * ys) >> 16) * srcW * bytes * F / 2; };
  while (estimate(Lb) > kBandBudget && Lb > 1) Lb /= 2;
  if (Lb > R.bottom - R.top) Lb = R.bottom - R.top;
  return Lb;
}

// Delivers the region straight from the plug-in when it needs no
// conversion or resize. Returns true when the region was delivered; A is
// left with the plug-in's aligned region.
bool DeliverDirect(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], const MCODEC_RECT& S0, int32_t srcW,
                   int32_t srcH, MCODEC_RECT* A) {
  const MCODEC_RECT R = h->zoomRegion;
  const MCODEC_SIZE Z = h->zoomedSize;
  const bool direct =
      Aligned(S0.left, h->dstSide.hFactor) && Aligned(S0.top, h->dstSide.vFactor) &&
      (Aligned(S0.right, h->dstSide.hFactor) || static_cast<uint32_t>(R.right - R.left) == h->imageSize.width) &&
      (Aligned(S0.bottom, h->dstSide.vFactor) || static_cast<uint32_t>(R.bottom - R.top) == h->imageSize.height) &&
      h->srcCode == h->dstCode && static_cast<uint32_t>(srcW) == Z.width && static_cast<uint32_t>(srcH) == Z.height;
  ResetPlugin(h);
  MERR_CODE res = SetRect(h, MCODEC_PROP_REGION, S0);
  if (res == MERR_NONE) res = GetRect(h, A);
  if (res != MERR_NONE || !direct) return false;
  MCODEC_SIZE dummy;
  const uint32_t sd = ChooseJpegScale(h->imageSize, SizeOf(*A), SizeOf(R), &dummy);
  MCODEC_SIZE out = ReducedSize(*A, sd);
  if (PluginSetProp(h, MCODEC_PROP_OUTPUT_SIZE, &out, 8) != MERR_NONE) return false;
  int32_t n = R.bottom - R.top;
  uint32_t first = 0;
  if (ConvertBand(h, planes, pitches, &first, &n) != MERR_NONE) return false;
  ResetPlugin(h);
  return true;
}

// Resample mode of this call: nearest for an exact size or a dithered
// 16-bit destination, bilinear for automatic shrinking by more than 0.8.
uint32_t ChooseResampleMode(MCODEC_HANDLE h, int32_t srcW, int32_t srcH, uint32_t* dither) {
  const MCODEC_SIZE Z = h->zoomedSize;
  uint32_t mode = h->resample;
  const bool exact = static_cast<uint32_t>(srcW) == Z.width && static_cast<uint32_t>(srcH) == Z.height;
  if (exact) {
    mode = MCODEC_RESAMPLE_NEAREST;
  } else if (mode == MCODEC_RESAMPLE_AUTO) {
    mode = static_cast<int64_t>(Z.width) * Z.height * 10 < static_cast<int64_t>(srcW) * srcH * 8
               ? MCODEC_RESAMPLE_BILINEAR
               : MCODEC_RESAMPLE_NEAREST;
  }
  *dither = 0;
  const uint32_t srcPlanar = h->srcCode & ~0x1000u;
  if (h->dither && (h->dstCode == 0x15000454u || h->dstCode == 0x15001454u) &&
      (srcPlanar == 0x50000811u || srcPlanar == 0x50000810u || srcPlanar == 0x50000801u ||
       srcPlanar == 0x50000800u)) {
    *dither = 1;
    mode = MCODEC_RESAMPLE_NEAREST;
  }
  return mode;
}

// One region call's conversion state once the converter exists.
struct RegionPass {
  MCODEC_HANDLE h;
  MPP_HANDLE mpp;
  MCODEC_RECT R;
  uint32_t s;       // decoder reduction (log2)
  int32_t Lb;       // destination rows per band
  MCODEC_RECT A{};  // the plug-in's aligned region, in its output pixels
  int32_t colLeft = 0, colRight = 0;
  Window* win;
};

// Source rectangle of the whole region, in full-resolution pixels, widened
// by the filter margin M and kept inside the image.
MERR_CODE RegionSourceRect(const RegionPass& rp, int32_t M, MCODEC_RECT* S) {
  const MCODEC_RECT& R = rp.R;
  const MCODEC_SIZE I = rp.h->zoomImageSize;
  const uint32_t s = rp.s;
  MRECT zr{R.left, R.top, R.right, R.bottom};
  MRECT sr{0, 0, 0, 0};
  const MERR_CODE res = MPPAlign(rp.mpp, &zr, &sr);
  *S = MCODEC_RECT{sr.left << s, sr.top << s, sr.right << s, sr.bottom << s};
  S->left = S->left - M > 0 ? S->left - M : 0;
  S->top = S->top - M > 0 ? S->top - M : 0;
  S->right = S->right + M < static_cast<int32_t>(I.width) ? S->right + M : static_cast<int32_t>(I.width);
  S->bottom = S->bottom + M < static_cast<int32_t>(I.height) ? S->bottom + M : static_cast<int32_t>(I.height);
  return res;
}

// Gives the plug-in its aligned region and output size, and lays out the
// window as wide as the plug-in writes (whole blocks).
MERR_CODE OpenPluginRegion(RegionPass* rp, MERR_CODE res, const MCODEC_RECT& S, int32_t windowRows) {
  MCODEC_HANDLE h = rp->h;
  Window& win = *rp->win;
  if (res == MERR_NONE) res = ResetPlugin(h);
  if (res == MERR_NONE) res = SetRect(h, MCODEC_PROP_REGION, S);
  if (res == MERR_NONE) res = GetRect(h, &rp->A);
  if (res == MERR_NONE) res = SetRect(h, MCODEC_PROP_REGION, rp->A);
  MCODEC_SIZE reduced = ReducedSize(rp->A, rp->s);
  if (res == MERR_NONE) res = PluginSetProp(h, MCODEC_PROP_OUTPUT_SIZE, &reduced, 8);
  if (res == MERR_NONE) res = GetRect(h, &rp->A);
  int32_t pluginRows = 0, pluginPitch = 0;
  if (res == MERR_NONE) {
    PluginGeometry(h, &pluginRows, &pluginPitch);
    int32_t width = rp->A.right - rp->A.left;
    if (pluginPitch > 0 && h->srcSide.planes == 3 && pluginPitch > width) width = pluginPitch;
    if (!LayoutFor(h->sourceColor, width, &win.layout)) res = MERR_UNSUPPORTED;
    else if (!win.Allocate(windowRows)) res = MERR_NO_MEMORY;
    win.left = rp->A.left;
    win.top = win.bottom = rp->A.top;
  }
  // Band requests always cover the region's columns.
  rp->colLeft = rp->A.left << rp->s;
  rp->colRight = rp->A.right << rp->s;
  return res;
}

// Destination plane pointers such that zoomed pixel (x, y) lands at
// (x - L, y - T).
void DestinationOrigins(MCODEC_HANDLE h, const MCODEC_RECT& R, uint8_t* planes[3], const int32_t pitches[3],
                        uint8_t* dstPlanes[3]) {
  for (int k = 0; k < 3; ++k) dstPlanes[k] = planes[k];
  const int64_t dbytes = h->dstSide.bits >> 3;
  dstPlanes[0] = planes[0] - static_cast<int64_t>(R.top) * pitches[0] - R.left * dbytes;
  if (h->dstSide.planes == 3) {
    // Interleaved chroma (semi-planar codes) holds two bytes per sample pair.
    const int64_t cbytes = (h->dstCode >> 28) == 7 ? 2 : dbytes;
    // The chroma sample of the region's first row and column (the one an
    // odd edge shares with the row or column before it) lands at the
    // planes' start, as the source window's origin counts it.
    for (int k = 1; k < 3; ++k)
      dstPlanes[k] = planes[k] - FloorDiv(R.left, h->dstSide.hFactor) * cbytes -
                     FloorDiv(R.top, h->dstSide.vFactor) * pitches[k];
  }
}

// On the first band: takes the rows the previous call left in the cache
// below its region when they start this band; else drops the cache.
void RestoreCachedRows(const RegionPass& rp, int32_t needTop) {
  MCODEC_HANDLE h = rp.h;
  Window& win = *rp.win;
  if (h->cache.valid && h->cache.rect.left == win.left && h->cache.rect.right == rp.A.right &&
      h->cache.color == h->sourceColor && h->cache.rect.top <= needTop && needTop < h->cache.rect.bottom &&
      h->cache.rect.bottom - h->cache.rect.top <= win.rows && h->cache.pitches[0] == win.layout.pitches[0]) {
    const int32_t n = h->cache.rect.bottom - h->cache.rect.top;
    MMemCpy(win.planes[0], h->cache.planes[0], static_cast<uint64_t>(n) * win.layout.pitches[0]);
    for (int k = 1; k < win.layout.planes; ++k)
      MMemCpy(win.planes[k], h->cache.planes[k], static_cast<uint64_t>(win.ChromaRows(n)) * win.layout.pitches[k]);
    win.top = h->cache.rect.top;
    win.bottom = h->cache.rect.bottom;
  } else {
    h->cache.valid = false;
  }
}

// Decodes the source rows [needTop, needBottom) the window lacks, from the
// first one missing.
MERR_CODE DecodeMissingRows(const RegionPass& rp, int32_t needTop, int32_t needBottom) {
  MCODEC_HANDLE h = rp.h;
  Window& win = *rp.win;
  const uint32_t s = rp.s;
  int32_t from = needTop;
  if (win.bottom > win.top && needTop >= win.top && needTop < win.bottom) from = win.bottom;
  MCODEC_RECT req{rp.colLeft, from << s, rp.colRight, needBottom << s};
  MCODEC_RECT P{};
  MERR_CODE res = SetRect(h, MCODEC_PROP_REGION, req);
  if (res == MERR_NONE) res = GetRect(h, &P);
  if (res != MERR_NONE) return res;
  int32_t pRows = 0, pPitch = 0;
  PluginGeometry(h, &pRows, &pPitch);
  if (pRows < P.bottom - P.top) pRows = P.bottom - P.top;
  // Keep the held rows from the band's top (on a chroma row) when the
  // new rows join them; else start afresh at the delivered rows.
  int32_t keep = needTop - needTop % win.layout.vFactor;
  const bool joins = win.bottom > win.top && keep >= win.top && P.top >= keep && P.top <= win.bottom;
  if (joins) {
    win.KeepFrom(keep);
  } else {
    win.top = win.bottom = P.top;
  }
  const int32_t at = P.top - win.top;
  if (at + pRows > win.rows && !win.Allocate(at + pRows)) return MERR_NO_MEMORY;
  uint8_t* into[3];
  win.At(at, 0, into);
  int32_t n = P.bottom - P.top;
  uint32_t first = 0;
  res = ConvertBand(h, into, win.layout.pitches, &first, &n);
  if (res != MERR_NONE) return res;
  win.bottom = P.bottom;
  return MERR_NONE;
}

// Source plane pointers such that reduced-image pixel (x, y) of the
// window's rows is read at (x, y).
void WindowSourceOrigins(const Window& win, uint8_t* srcPlanes[3]) {
  srcPlanes[0] = win.planes[0] - static_cast<int64_t>(win.top) * win.layout.pitches[0] -
                 static_cast<int64_t>(win.left) * win.layout.bytes;
  for (int k = 1; k < 3; ++k)
    srcPlanes[k] = win.layout.planes == 3
                       ? win.planes[k] - (win.top / win.layout.vFactor) * static_cast<int64_t>(win.layout.pitches[k]) -
                             (win.left / win.layout.hFactor) * static_cast<int64_t>(win.layout.bytes)
                       : nullptr;
}

// Converts one band into the caller's planes, which hold the region and
// may be sized exactly for it.
MERR_CODE ConvertBandInto(const RegionPass& rp, const MRECT& bandRect, uint8_t* planes[3], int32_t pitches[3],
                          uint8_t* srcPlanes[3]) {
  MCODEC_HANDLE h = rp.h;
  const MCodecSide& d = h->dstSide;
  const ChromaShape shape{d.planes == 3 ? static_cast<int32_t>(d.hFactor) : 1,
                          d.planes == 3 ? static_cast<int32_t>(d.vFactor) : 1, (h->dstCode >> 28) == 7};
  const MRECT held{rp.R.left, rp.R.top, rp.R.right, rp.R.bottom};
  TightChroma tight;
  MERR_CODE res = tight.Prepare(shape, held, bandRect, planes, pitches);
  if (res != MERR_NONE) return res;
  uint8_t* dstPlanes[3];
  DestinationOrigins(h, rp.R, tight.Planes(), tight.Pitches(), dstPlanes);
  res = MPProcess(rp.mpp, dstPlanes, &bandRect, tight.Pitches(), srcPlanes, rp.win->layout.pitches);
  if (res == MERR_NONE) tight.Finish();
  return res;
}

// Band by band: fills the window with the source rows each band needs and
// converts the band into the destination, reporting progress if taken.
MERR_CODE ConvertBands(const RegionPass& rp, uint8_t* planes[3], int32_t pitches[3],
                       const MCODEC_PROGRESS* progress) {
  const MCODEC_RECT& R = rp.R;
  Window& win = *rp.win;
  MERR_CODE res = MERR_NONE;
  bool firstBand = true;
  for (int32_t y = R.top; res == MERR_NONE && y < R.bottom; y += rp.Lb) {
    const int32_t yb = y + rp.Lb < R.bottom ? y + rp.Lb : R.bottom;
    MRECT bandRect{R.left, y, R.right, yb};
    MRECT sb{0, 0, 0, 0};
    res = MPPAlign(rp.mpp, &bandRect, &sb);
    if (res != MERR_NONE) break;
    // Rows the window must hold for this band.
    const int32_t needTop = sb.top, needBottom = sb.bottom;
    if (firstBand) RestoreCachedRows(rp, needTop);
    firstBand = false;
    if (!(win.top <= needTop && needBottom <= win.bottom && win.bottom > win.top)) {
      res = DecodeMissingRows(rp, needTop, needBottom);
      if (res != MERR_NONE) break;
    }
    uint8_t* srcPlanes[3];
    WindowSourceOrigins(win, srcPlanes);
    if (yb > y) res = ConvertBandInto(rp, bandRect, planes, pitches, srcPlanes);
    if (res != MERR_NONE) break;
    if (progress != nullptr) {
      const int32_t done = (yb < R.bottom ? yb : R.bottom) - R.top;
      const uint32_t answer =
          progress->fnCallback(static_cast<int32_t>(static_cast<int64_t>(done) * 100 / (R.bottom - R.top)),
                               progress->pUser);
      if (answer != 0) res = answer;
    }
  }
  return res;
}

// Keeps the window's rows that the strip just below this region starts
// with in the row cache; drops the cache when they cannot be kept.
void KeepRowsForNextStrip(const RegionPass& rp) {
  MCODEC_HANDLE h = rp.h;
  const MCODEC_RECT& R = rp.R;
  const MCODEC_SIZE Z = h->zoomedSize;
  const Window& win = *rp.win;
  const uint32_t s = rp.s;
  const int32_t nb = R.bottom + rp.Lb < static_cast<int32_t>(Z.height) ? R.bottom + rp.Lb : static_cast<int32_t>(Z.height);
  MRECT next{R.left, R.bottom, R.right, nb};
  MRECT sn{0, 0, 0, 0};
  MCODEC_RECT Q{};
  bool keep = MPPAlign(rp.mpp, &next, &sn) == MERR_NONE &&
              SetRect(h, MCODEC_PROP_REGION, MCODEC_RECT{rp.colLeft, sn.top << s, rp.colRight, sn.bottom << s}) == MERR_NONE &&
              GetRect(h, &Q) == MERR_NONE && Q.top >= win.top && Q.top < win.bottom;
  if (keep) {
    const int32_t from = Q.top - Q.top % win.layout.vFactor;
    const int32_t n = win.bottom - from;
    MCodecRowCache& c = h->cache;
    if (c.planes[0] == nullptr || c.pitches[0] != win.layout.pitches[0] || c.rows < static_cast<uint32_t>(n) ||
        c.color != h->sourceColor) {
      MMemFree(nullptr, c.planes[0]);
      c = MCodecRowCache{};
      Window tmp;
      tmp.layout = win.layout;
      keep = tmp.Allocate(n);
      c.planes[0] = tmp.planes[0];
      c.planes[1] = tmp.planes[1];
      c.planes[2] = tmp.planes[2];
      c.rows = static_cast<uint32_t>(n);
      for (int k = 0; k < 3; ++k) c.pitches[k] = win.layout.pitches[k];
    }
    if (keep) {
      uint8_t* fromPlanes[3];
      win.At(from - win.top, 0, fromPlanes);
      MMemCpy(c.planes[0], fromPlanes[0], static_cast<uint64_t>(n) * win.layout.pitches[0]);
      for (int k = 1; k < win.layout.planes; ++k)
        MMemCpy(c.planes[k], fromPlanes[k], static_cast<uint64_t>(win.ChromaRows(n)) * win.layout.pitches[k]);
      c.rect = MCODEC_RECT{win.left, from, rp.A.right, win.bottom};
      c.color = h->sourceColor;
      c.width = static_cast<uint32_t>(rp.A.right - win.left);
      c.valid = true;
    }
  }
  if (!keep) {
    MMemFree(nullptr, h->cache.planes[0]);
    h->cache = MCodecRowCache{};
  }
}

}  // namespace

uint32_t ChooseJpegScale(MCODEC_SIZE image, MCODEC_SIZE source, MCODEC_SIZE wanted,
                         MCODEC_SIZE* decoderSize) {
  *decoderSize = source;
  if (image.width < 16 || image.height < 16 || source.width == 0 || source.height == 0) return 0;
  const double rh = static_cast<double>(wanted.height) / source.height;
  const double rw = static_cast<double>(wanted.width) / source.width;
  const double r = rh > rw ? rh : rw;
  if (r == 0.125 || r == 0.25 || r == 0.5) {
    *decoderSize = wanted;
    return r == 0.125 ? 3 : r == 0.25 ? 2 : 1;
  }
  uint32_t s = 0;
  if (r < 0.125) {
    s = 3;
  } else if (r < 0.25) {
    s = 2;
  } else if (r < 0.5) {
    s = 1;
  }
  const uint32_t d = 1u << s;
  *decoderSize = MCODEC_SIZE{(source.width + d - 1) / d, (source.height + d - 1) / d};
  return s;
}

MERR_CODE DecodeRegion(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t* lines) {
  MERR_CODE res = CheckRegionRequest(h);
  if (res != MERR_NONE) return res;
  const MCODEC_RECT R = h->zoomRegion;
  const MCODEC_SIZE Z = h->zoomedSize;
  const MCODEC_SIZE I = h->zoomImageSize;
  int64_t xs, ys;
  ZoomScales(h, &xs, &ys);
  const uint32_t savedResample = h->resample;
  MCODEC_PROGRESS progress{};
  const bool haveProgress = PluginGetProp(h, MCODEC_PROP_PROGRESS, &progress, 16) == MERR_NONE;

  // First source estimate, the decoder's reduction, and both images.
  const MCODEC_RECT S0{static_cast<int32_t>((R.left * xs) >> 16), static_cast<int32_t>((R.top * ys) >> 16),
                       static_cast<int32_t>((R.right * xs + 0x8000) >> 16),
                       static_cast<int32_t>((R.bottom * ys + 0x8000) >> 16)};
  MCODEC_SIZE decSize;
  const uint32_t s = ChooseJpegScale(h->imageSize, SizeOf(S0), SizeOf(R), &decSize);
  MPP_IMAGEINFO dst{h->dstCode, static_cast<int32_t>(Z.width), static_cast<int32_t>(Z.height), nullptr};
  const int32_t srcW = static_cast<int32_t>(I.width >> s) > 1 ? static_cast<int32_t>(I.width >> s) : 1;
  const int32_t srcH = static_cast<int32_t>(I.height >> s) > 1 ? static_cast<int32_t>(I.height >> s) : 1;
  MPP_IMAGEINFO src{h->srcCode, srcW, srcH, nullptr};
  ys = (static_cast<int64_t>(srcH) << 16) / Z.height;
  const int32_t Lb = BandRows(h, R, ys, srcW);

  MCODEC_RECT A{};
  if (DeliverDirect(h, planes, pitches, S0, srcW, srcH, &A)) {
    *lines = R.bottom - R.top;
    return MERR_NONE;
  }

  uint32_t dither = 0;
  const uint32_t mode = ChooseResampleMode(h, srcW, srcH, &dither);
  h->resample = mode;
  // Filter margin and window rows.
  const bool bilinear = mode == MCODEC_RESAMPLE_BILINEAR;
  const int32_t M = bilinear ? (2 << s) : 0;
  int32_t windowRows = static_cast<int32_t>((((Lb * ys + 0xFFFF) >> 16) + 47) & ~int64_t{15});
  if (bilinear) windowRows += 4;

  MPP_PARAM param{};
  param.dwResample = mode;
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwDither = dither;
  param.dwAlpha = h->alphaSet ? h->alpha : 255;
  MDPPWRAPPER* wrapper = nullptr;
  MPP_HANDLE mpp = nullptr;
  Window win;
  bool progressTaken = false;
  res = MdPPWrapperCreateEx(h->manager, &wrapper, &dst, &src, &param, &mpp);
  if (res == MERR_NONE) {
    RegionPass rp{h, mpp, R, s, Lb, A, 0, 0, &win};
    MCODEC_RECT S;
    res = RegionSourceRect(rp, M, &S);
    res = OpenPluginRegion(&rp, res, S, windowRows);
    // The framework reports progress itself when there are several bands.
    if (res == MERR_NONE && haveProgress && progress.fnCallback != nullptr && Lb < R.bottom - R.top) {
      MCODEC_PROGRESS none{};
      PluginSetProp(h, MCODEC_PROP_PROGRESS, &none, 16);
      progressTaken = true;
    }
    if (res == MERR_NONE) res = ConvertBands(rp, planes, pitches, progressTaken ? &progress : nullptr);
    if (res == MERR_NONE && static_cast<uint32_t>(R.bottom) < Z.height && win.bottom > win.top)
      KeepRowsForNextStrip(rp);
  }
  const MERR_CODE resetRes = ResetPlugin(h);
  if (res == MERR_NONE) res = resetRes;
  if (res == MERR_NONE) *lines = R.bottom - R.top;
  h->resample = savedResample;
  MdPPWrapperDestroy(wrapper);
  win.Free();
  if (progressTaken) PluginSetProp(h, MCODEC_PROP_PROGRESS, &progress, 16);
  return res;
}

}  // namespace opta_codec
