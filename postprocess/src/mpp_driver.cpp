// The post-process interface and its processing driver: handles with one
// or three passes, the split of a destination rectangle into an aligned
// interior and single-pixel strips, bands of rows for transposing passes,
// plane placement for mirroring and flipping, and rectangle alignment.
#include <cstring>
#include <initializer_list>

#include "converter_chain.h"
#include "mpp_driver.h"
#include "platform/mmem.h"
#include "postprocess/mpp_process.h"
#include "rect_ops.h"

namespace {

// Also cleans up a handle whose creation stopped halfway: MPPCreate zeroes the record first, so
// slots not yet filled reach MPPFreePass as null. The passes go before the record because their
// pointers live in it.
void FreeHandle(MPPHandleRecord* h) {
  for (MPPPass*& pass : h->pPasses) {
    MPPFreePass(pass);
    pass = nullptr;
  }
  MMemFree(nullptr, h);
}

// Half-open rectangle in destination coordinates; right and bottom are one past the last pixel.
MRECT Window(const MPPPass* pass) {
  return {pass->dstWinX, pass->dstWinY, pass->dstWinX + pass->dstWinW,
          pass->dstWinY + pass->dstWinH};
}

// A range test on the class value, so the V-first classes must stay contiguous in their
// enumeration.
bool IsVFirst(uint32_t cls) { return cls >= MPP_CLASS_PLANAR_VFIRST && cls <= MPP_CLASS_YV24; }

// Writes the caller's pointers into the pass itself, where they stay until the next bind. Calls on
// one handle therefore have to be made one at a time.
void MPPBindPlanes(MPPPlaneLayout* layout, uint8_t* const planes[3], const int32_t pitches[3]) {
  if (layout->planeCount == 3) {
    for (int i = 0; i < 3; ++i) {
      layout->plane[i] = planes[i];
      layout->pitch[i] = pitches[i];
    }
    // The caller hands V over as plane 1 for these classes; the exchange lets converters find U in
    // slot 1 and V in slot 2 whatever the class.
    if (IsVFirst(layout->cls)) {
      layout->plane[1] = planes[2];
      layout->plane[2] = planes[1];
    }
  } else {
    // Packed and semi-planar layouts have a single base address and pitch; each channel becomes a
    // pointer to its own first byte within the shared data.
    for (int i = 0; i < 3; ++i) {
      layout->pitch[i] = pitches[0];
      layout->plane[i] = planes[0] + layout->chanOffset[i];
    }
  }
}

// Orientation is split in two: the destination pointer and pitch describe where writing starts,
// and the rectangle handed to the converter is turned into source orientation. With flip, window
// rows 0..100 and band rows 10..20, writing starts at row 19 with a negative pitch while the
// converter is given rows 80..90.
void MPPProcessBand(MPPPass* pass, const MRECT& band) {
  int32_t pitch[3];
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  // Mirroring starts at the band's last column and flipping at its last row, so the band must not
  // be empty; MPPProcessRect returns before that can happen.
  const uint32_t col = static_cast<uint32_t>(pass->mirror ? band.right - 1 : band.left);
  const uint32_t row = static_cast<uint32_t>(pass->flip ? band.bottom - 1 : band.top);
  for (int i = 0; i < 3; ++i) {
    pitch[i] = pass->dstPlanes.pitch[i];
    if (pass->dstPlanes.plane[i] != nullptr) {
      plane[i] = pass->dstPlanes.plane[i] +
                 static_cast<intptr_t>(row / pass->bandDstVSub[i]) * pitch[i] +
                 static_cast<intptr_t>(col / pass->bandDstHSub[i]) * pass->bandDstBytes[i];
    }
    // Negated only after the address above has been computed with the caller's pitch; the other
    // order would move the start the wrong way.
    if (pass->flip) pitch[i] = -pitch[i];
  }
  MRECT b = band;
  const MRECT frame = Window(pass);
  // Both reflections use the window in destination coordinates, so they must come before the axes
  // are exchanged.
  if (pass->flip) FlipUpDownRect(&frame, &b);
  if (pass->mirror) MFlipLeftRightRect(&frame, &b);
  if (pass->transpose) MSwapRect(&b);
  if (pass->useOwnConverter && pass->ownConverter != nullptr) {
    pass->ownConverter(&b, pitch, pass->srcPlanes.pitch, plane, pass->srcPlanes.plane, pass);
  } else {
    ANY_ANY_Bilinear_No_Table(&b, pitch, pass->srcPlanes.pitch, plane, pass->srcPlanes.plane,
                              pass->ctx);
  }
}

// A null rect means the whole window, and any other is clipped to it. Planes are bound even when
// nothing is left to convert.
void MPPProcessRect(MPPPass* pass, uint8_t* const dstPlane[3], const MRECT* rect,
                    const int32_t dstPitch[3], uint8_t* const srcPlane[3],
                    const int32_t srcPitch[3]) {
  const MRECT window = Window(pass);
  MRECT r = window;
  if (rect != nullptr) {
    r = *rect;
    MPPClipRect(&r, &window);
  }
  MPPBindPlanes(&pass->srcPlanes, srcPlane, srcPitch);
  MPPBindPlanes(&pass->dstPlanes, dstPlane, dstPitch);
  if (RectEmpty(r)) return;
  if (pass->transpose) {
    const int32_t rows = MPPBandHeight(pass);
    // Bands start at r.top, not at a multiple of the band height, and the last one is cut short:
    // rows 10..100 in bands of 32 become 10..42, 42..74 and 74..100.
    for (int32_t top = r.top; top < r.bottom; top += rows) {
      const MRECT band = {r.left, top, r.right, top + rows < r.bottom ? top + rows : r.bottom};
      MPPProcessBand(pass, band);
    }
  } else {
    MPPProcessBand(pass, r);
  }
}

bool Aligned4(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3u) == 0; }

// Rounds down only for v of zero or more, since integer division truncates: -3 with unit 2 gives
// -2.
int32_t Floor(int32_t v, int32_t unit) { return v / unit * unit; }

// A three-plane layout reads or writes all three planes.
bool PlanesGiven(const MPPPlaneLayout& layout, uint8_t* const planes[3]) {
  return layout.planeCount != 3 || (planes[1] != nullptr && planes[2] != nullptr);
}

}  // namespace

// Chooses the largest block-aligned interior for the 2x2 or 4x4 pass and cuts what surrounds it
// into at most four strips for the 1x1 pass. Together they cover R without overlap.
void MPPPlanRect(const MPPHandleRecord* h, const MRECT& R, bool aligned, MPPRectPlan* plan) {
  const MPPPass* third = h->pPasses[2];
  MRECT I;
  if (!aligned) {
    // Left and top round up, right and bottom down, so the interior never leaves R: 3..9 becomes
    // 4..8.
    I = {(R.left + 1) / 2 * 2, (R.top + 1) / 2 * 2, Floor(R.right, 2), Floor(R.bottom, 2)};
    plan->interiorPass = 1;
  } else if (third->vectorPass) {
    if (third->stepX == 0x10000u && third->stepY == 0x10000u) {
      // At unit steps in both directions the vector interior only has to sit on 16x8 blocks.
      I = {(R.left + 15) / 16 * 16, (R.top + 7) / 8 * 8, Floor(R.right, 16), Floor(R.bottom, 8)};
    } else {
      // When scaling, the interior also keeps a distance from the edges of R: at least 2 pixels at
      // left and top, 15 at right and 7 at bottom. For R of 0..64 by 0..32 it is 16..48 by 8..24.
      I = {(R.left + 17) / 16 * 16, (R.top + 9) / 8 * 8, Floor(R.right - 15, 16),
           Floor(R.bottom - 7, 8)};
    }
    plan->interiorPass = 2;
  } else {
    I = {(R.left + 3) / 4 * 4, (R.top + 3) / 4 * 4, Floor(R.right, 4), Floor(R.bottom, 4)};
    MPPClipRect(&I, &R);
    plan->interiorPass = 2;
  }
  // An interior empty along an axis collapses onto its right or bottom edge.
  if (I.left >= I.right) I.left = I.right;
  if (I.top >= I.bottom) I.top = I.bottom;
  plan->interior = I;
  int count = 0;
  MRECT strips[4];
  // Top and bottom strips take the full width, while the side strips span only the interior's
  // rows; this is what keeps corners from being converted twice.
  if (I.top != R.top) strips[count++] = {R.left, R.top, R.right, I.top};
  if (I.bottom != R.bottom) strips[count++] = {R.left, I.bottom, R.right, R.bottom};
  if (I.left != R.left) strips[count++] = {R.left, I.top, I.left, I.bottom};
  if (I.right != R.right) strips[count++] = {I.right, I.top, R.right, I.bottom};
  plan->stripCount = 0;
  for (int i = 0; i < count; ++i) {
    // A collapsed interior can lie outside R. With 16-pixel blocks and columns 5..7 it collapses
    // at 0, and the right strip 0..7 has to be clipped back to 5..7.
    MPPClipRect(&strips[i], &R);
    if (!RectEmpty(strips[i])) plan->strips[plan->stripCount++] = strips[i];
  }
}

MERR_CODE MPPCreate(const MPP_IMAGEINFO* pDst, const MPP_IMAGEINFO* pSrc, const MPP_PARAM* pParam,
                    MPP_HANDLE* phHandle) {
  if (phHandle == nullptr) return MERR_INVALID_PARAM;
  *phHandle = nullptr;
  if (pDst == nullptr || pSrc == nullptr || pParam == nullptr) return MERR_INVALID_PARAM;
  MPPHandleRecord* h = static_cast<MPPHandleRecord*>(MMemAlloc(nullptr, sizeof(MPPHandleRecord)));
  if (h == nullptr) return MERR_NO_MEMORY;
  // The zeroes matter for failure: FreeHandle walks all three slots however many passes were
  // created.
  std::memset(h, 0, sizeof(*h));
  // MPProcess decides by this value whether slots 1 and 2 hold passes.
  h->dwBlockRequest = pParam->dwBlockMode;

  // 32-bit RGB with alpha converts as 32-bit RGB with the alpha value in
  // its fourth byte. The caller's records stay as they are.
  MPP_IMAGEINFO dst = *pDst, src = *pSrc;
  for (MPP_IMAGEINFO* info : {&dst, &src}) {
    if (info->dwPixelArrayFormat == MPAF_RGB32_B8G8R8A8) info->dwPixelArrayFormat = MPAF_RGB32_B8G8R8;
    if (info->dwPixelArrayFormat == MPAF_RGB32_A8R8G8B8) info->dwPixelArrayFormat = MPAF_RGB32_R8G8B8;
  }
  MPP_PARAM param = *pParam;
  // Dithering survives only for destination formats with 0x15 in the top byte; it is cleared in
  // the local copy.
  if ((dst.dwPixelArrayFormat >> 24) != 0x15u) param.dwDither = 0;

  MERR_CODE result = MERR_NONE;
  if (pParam->dwBlockMode == MPP_BLOCK_AUTO) {
    // Block modes 1, 2 and 3 fill slots 0, 1 and 2. Slot 0 has to come first because the later
    // passes are created with it as an argument, and the first error ends the loop.
    for (uint32_t i = 0; i < 3 && result == MERR_NONE; ++i) {
      param.dwBlockMode = i + 1;
      result = MPPCreatePass(&dst, &src, &param, &h->pPasses[i], i > 0 ? h->pPasses[0] : nullptr);
    }
  } else {
    result = MPPCreatePass(&dst, &src, &param, &h->pPasses[0]);
  }
  if (result != MERR_NONE) {
    // The caller's handle was set to null on entry and stays so, leaving nothing for the caller to
    // destroy.
    FreeHandle(h);
    return result;
  }
  *phHandle = h;
  return MERR_NONE;
}

MERR_CODE MPProcess(MPP_HANDLE hHandle, uint8_t* dstPlane[3], const MRECT* dstRect,
                    const int32_t dstPitch[3], uint8_t* srcPlane[3], const int32_t srcPitch[3]) {
  MPPHandleRecord* h = static_cast<MPPHandleRecord*>(hHandle);
  if (h == nullptr || dstPlane == nullptr || dstPitch == nullptr || srcPlane == nullptr ||
      srcPitch == nullptr || dstPlane[0] == nullptr || srcPlane[0] == nullptr)
    return MERR_INVALID_PARAM;
  MPPPass* first = h->pPasses[0];
  if (!PlanesGiven(first->srcPlanes, srcPlane) || !PlanesGiven(first->dstPlanes, dstPlane))
    return MERR_INVALID_PARAM;

  // A fixed block mode has one pass, which takes the whole rectangle without planning or alignment
  // tests.
  if (h->dwBlockRequest != MPP_BLOCK_AUTO) {
    MPPProcessRect(first, dstPlane, dstRect, dstPitch, srcPlane, srcPitch);
    return MERR_NONE;
  }

  // R is planned as given; clipping to the window happens for each piece in MPPProcessRect.
  const MRECT R = dstRect != nullptr ? *dstRect : Window(first);
  const MPPPass* third = h->pPasses[2];
  // Decides between the 4x4 pass and the 2x2 pass for the interior, from the pitches and addresses
  // of plane 0.
  bool aligned = dstPitch[0] % 4 == 0 && srcPitch[0] % 4 == 0 && Aligned4(dstPlane[0]) &&
                 Aligned4(srcPlane[0]);
  // Reflection keeps blocks on multiples of four only if the window size is one too: in a window
  // 0..10, columns 4..8 reflect to 2..6.
  if (aligned && (third->mirror || third->flip))
    aligned = third->dstWinW % 4 == 0 && third->dstWinH % 4 == 0;
  MPPRectPlan plan;
  MPPPlanRect(h, R, aligned, &plan);
  if (!RectEmpty(plan.interior))
    MPPProcessRect(h->pPasses[plan.interiorPass], dstPlane, &plan.interior, dstPitch, srcPlane,
                   srcPitch);
  for (int i = 0; i < plan.stripCount; ++i)
    MPPProcessRect(first, dstPlane, &plan.strips[i], dstPitch, srcPlane, srcPitch);
  return MERR_NONE;
}

// For a destination buffer whose first pixel is at origin rather than (0,0). Each plane pointer is
// moved back to where (0,0) would be, and MPPProcessBand adds row and column again. MPProcess thus
// tests the alignment of the moved address.
MERR_CODE MPProcessEx(MPP_HANDLE hHandle, uint8_t* dstPlane[3], const MPOINT* origin,
                      const MRECT* dstRect, const int32_t dstPitch[3], uint8_t* srcPlane[3],
                      const int32_t srcPitch[3]) {
  MPPHandleRecord* h = static_cast<MPPHandleRecord*>(hHandle);
  if (h == nullptr || dstPlane == nullptr || origin == nullptr || dstPitch == nullptr)
    return MERR_INVALID_PARAM;
  const MPPPass* pass = h->pPasses[0];
  uint8_t* moved[3] = {dstPlane[0], dstPlane[1], dstPlane[2]};
  const uint32_t ox = static_cast<uint32_t>(origin->x), oy = static_cast<uint32_t>(origin->y);
  for (uint32_t i = 0; i < pass->dstPlanes.planeCount && i < 3; ++i) {
    if (moved[i] == nullptr) continue;
    // With origin (8,8), subsampling 2 both ways, pitch 64 and 2 bytes per sample, the pointer
    // moves back 4 * 64 + 4 * 2 = 264 bytes.
    moved[i] -= static_cast<intptr_t>(oy / pass->bandDstVSub[i]) * dstPitch[i] +
                static_cast<intptr_t>(ox / pass->bandDstHSub[i]) * pass->bandDstBytes[i];
  }
  return MPProcess(hHandle, moved, dstRect, dstPitch, srcPlane, srcPitch);
}

MERR_CODE MPPAlign(MPP_HANDLE hHandle, MRECT* dstRect, MRECT* srcRect) {
  const MPPHandleRecord* h = static_cast<const MPPHandleRecord*>(hHandle);
  if (h == nullptr || dstRect == nullptr || srcRect == nullptr) return MERR_INVALID_PARAM;
  auto zero = [](const MRECT* r) { return r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0; };
  // The all-zero rectangle is the one to fill in. If both are zero the source is computed, and if
  // neither is, the call fails.
  const bool srcZero = zero(srcRect);
  if (!srcZero && !zero(dstRect)) return MERR_INVALID_PARAM;
  const MPPPass* p = h->pPasses[0];
  const bool bilinear = p->resample == MPP_RESAMPLE_BILINEAR;
  const int32_t dW = p->dstWinW, dH = p->dstWinH;
  const int32_t sW = p->srcWinW, sH = p->srcWinH;
  // Relative to the source origin, like the rectangle computed below; the origin is added back at
  // the end.
  const MRECT clip = {p->srcClip.left - p->srcOriginX, p->srcClip.top - p->srcOriginY,
                      p->srcClip.right - p->srcOriginX, p->srcClip.bottom - p->srcOriginY};

  if (srcZero) {
    // Source from destination.
    MRECT w = {dstRect->left - p->dstWinX, dstRect->top - p->dstWinY, dstRect->right - p->dstWinX,
               dstRect->bottom - p->dstWinY};
    const MRECT frame = {0, 0, dW, dH};
    if (p->flip) FlipUpDownRect(&frame, &w);
    if (p->mirror) MFlipLeftRightRect(&frame, &w);
    if (p->transpose) MSwapRect(&w);
    auto axis = [bilinear](int32_t first, int32_t last, uint32_t step, int32_t* outFirst,
                           int32_t* outLast) {
      // Positions are 16.16 fixed point in 64 bits, so products with large steps do not overflow.
      // Bilinear samples at pixel centres and reserves extra columns for neighbours: destination
      // 0..10 at step 0x20000 needs 0..19 for nearest and 0..21 for bilinear, before clipping.
      const int64_t off = bilinear ? int64_t{step / 2} - 32768 : 0;
      const int64_t m = bilinear ? 3 : 1;
      const int64_t f = (off + int64_t{first} * step) >> 16;
      const int64_t l = ((off + (int64_t{last} - 1) * step) >> 16) + m;
      *outFirst = static_cast<int32_t>(f < 0 ? 0 : f);
      *outLast = static_cast<int32_t>(l < 0 ? 0 : l);
    };
    MRECT s;
    axis(w.left, w.right, p->stepX, &s.left, &s.right);
    axis(w.top, w.bottom, p->stepY, &s.top, &s.bottom);
    if (s.left < clip.left) s.left = clip.left;
    if (s.top < clip.top) s.top = clip.top;
    if (s.right > clip.right) s.right = clip.right;
    if (s.bottom > clip.bottom) s.bottom = clip.bottom;
    *srcRect = {s.left + p->srcOriginX, s.top + p->srcOriginY, s.right + p->srcOriginX,
                s.bottom + p->srcOriginY};
    return MERR_NONE;
  }

  // Destination from source: reflect in the source with the orientation
  // turned round, scale per source axis, then exchange into destination
  // orientation.
  uint32_t o = p->orientation & 7u;
  // Here reflection happens in the source, before the axes are exchanged. For a transpose with a
  // single reflection, that reversed order moves the reflection to the other axis, so codes 5 and
  // 3 are replaced.
  if (o == 5) {
    o = MPP_ORIENT_TRANSPOSE | MPP_ORIENT_MIRROR;
  } else if (o == 3) {
    o = MPP_ORIENT_TRANSPOSE | MPP_ORIENT_FLIP;
  }
  MRECT v = {srcRect->left - p->srcOriginX, srcRect->top - p->srcOriginY,
             srcRect->right - p->srcOriginX, srcRect->bottom - p->srcOriginY};
  const MRECT frame = {0, 0, sW, sH};
  if (o & MPP_ORIENT_FLIP) FlipUpDownRect(&frame, &v);
  if (o & MPP_ORIENT_MIRROR) MFlipLeftRightRect(&frame, &v);
  const bool t = (o & MPP_ORIENT_TRANSPOSE) != 0;
  auto axis = [bilinear](int32_t first, int32_t last, uint32_t step, int32_t extent,
                         int32_t dstExtent, int32_t* outFirst, int32_t* outLast) {
    const int64_t off = bilinear ? 32768 - int64_t{step / 2} : 0;
    const int64_t a = off + int64_t{first} * 65536;
    // A rectangle touching the source's end uses the end itself, so that rounding loses no
    // destination pixel. With step 0x8000, nearest sampling and 10 source columns onto 20, 0..10
    // gives 21, capped to 20; counting from the last pixel would stop at 19. The step must not be
    // zero.
    const int64_t b = off + (int64_t{last} - (last == extent ? 0 : 1)) * 65536;
    int64_t f = (a < 0 ? 0 : a) / step;
    int64_t l = (b < 0 ? 0 : b) / step + 1;
    if (l > dstExtent) l = dstExtent;
    *outFirst = static_cast<int32_t>(f);
    *outLast = static_cast<int32_t>(l);
  };
  // Source x runs along destination x, or destination y when transposing.
  MRECT d;
  axis(v.left, v.right, p->stepX, sW, t ? dH : dW, &d.left, &d.right);
  axis(v.top, v.bottom, p->stepY, sH, t ? dW : dH, &d.top, &d.bottom);
  if (t) MSwapRect(&d);
  *dstRect = {d.left + p->dstWinX, d.top + p->dstWinY, d.right + p->dstWinX,
              d.bottom + p->dstWinY};
  return MERR_NONE;
}

// A null handle is ignored; any other is invalid afterwards, together with its passes.
void MPPDestroy(MPP_HANDLE hHandle) {
  if (hHandle != nullptr) FreeHandle(static_cast<MPPHandleRecord*>(hHandle));
}

MERR_CODE PostProcessGetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                                    uint32_t size) {
  if (major != nullptr) *major = 1;
  if (minor != nullptr) *minor = 0;
  if (build != nullptr) *build = 8;
  // A buffer under nine bytes is left untouched, and at most 16 bytes are written however large
  // size is.
  if (text != nullptr && size >= 9) {
    const char field[16] = {'S', 'V', 'N', ':', '0', '0', '0', '0', '0', 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(text, field, size < 16 ? size : 16);
  }
  return MERR_NONE;
}
