// Change masks: a colour-tolerance comparison of each aligned frame with
// the background that forgives one pixel of misalignment, city-block
// erosion and dilation by two-pass distance transforms, and a size filter
// over the labelled regions.
#include "engine/change_masks.h"

#include "engine/engine_images.h"
#include "engine/region_label.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Marks with 255 the pixels where a frame departs from a reference image, then turns that map into
// a filtered change mask or a verdict on whether two images look alike. Two pixels match when Y
// differs by at most 9 and U and V by at most 4 each. Both uses compare, erode and label regions
// in that order; the mask path then filters regions by size and draws them back, while the
// sameness test only looks at their areas. Erosion and dilation hold distances in the map's own
// bytes while they run and leave just 0 and 255 in the window.
inline bool Matches(int y0, int u0, int v0, int y1, int u1, int v1) {
  return std::abs(y0 - y1) <= 9 && std::abs(u0 - u1) <= 4 && std::abs(v0 - v1) <= 4;
}

// The inclusive window [x0, x1] x [y0, y1] of a rectangle, clipped to the
// plane; false when it is empty.
bool Window(const MRECT* rect, int32_t w, int32_t h, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  // A null rectangle means the whole plane. right and bottom are exclusive, hence the - 1 below:
  // left -3 and right 10 on a plane 8 wide give columns 0..7.
  const MRECT r = rect ? *rect : MRECT{0, 0, w, h};
  *x0 = std::max(r.left, 0);
  *y0 = std::max(r.top, 0);
  *x1 = std::min(r.right, w) - 1;
  *y1 = std::min(r.bottom, h) - 1;
  return *x0 <= *x1 && *y0 <= *y1;
}

// Saturates, because 255 + 1 would wrap to 0 and a far pixel would read as distance zero.
inline uint8_t Plus1(uint8_t v) { return v == 255 ? 255 : static_cast<uint8_t>(v + 1); }

void ClearPlane(QSVL_OFFSCREEN* m) {
  for (int32_t y = 0; y < m->i32Height; ++y)
    std::memset(m->ppu8Plane[0] + int64_t{y} * m->pi32Pitch[0], 0, static_cast<size_t>(m->i32Width));
}

// The mask may be larger than w x h.
bool UsableMask(const QSVL_OFFSCREEN* m, int32_t w, int32_t h) {
  return m != nullptr && m->ppu8Plane[0] != nullptr && m->i32Width >= w && m->i32Height >= h && m->pi32Pitch[0] >= w;
}

bool UsableI444(const QSVL_OFFSCREEN* f) {
  return f != nullptr && f->u32PixelArrayFormat == 0x604 && f->ppu8Plane[0] && f->ppu8Plane[1] && f->ppu8Plane[2] &&
         f->i32Width > 0 && f->i32Height > 0 && f->pi32Pitch[0] >= f->i32Width && f->pi32Pitch[1] >= f->i32Width &&
         f->pi32Pitch[2] >= f->i32Width;
}

}  // namespace

extern "C" {

// A pixel counts as changed only if no reference pixel within radius, in a square window, matches
// it. The mask pointer comes back in either case; refused inputs leave its pixels as they were.
QSVL_OFFSCREEN* ImagePreprocess_CalcChangeMask_I444(const QSVL_OFFSCREEN* ref, const QSVL_OFFSCREEN* frame,
                                                    QSVL_OFFSCREEN* mask, int32_t radius) {
  if (!UsableI444(ref) || !UsableI444(frame) || frame->i32Width < ref->i32Width || frame->i32Height < ref->i32Height)
    return mask;
  const int32_t w = ref->i32Width, h = ref->i32Height;
  if (!UsableMask(mask, w, h)) return mask;
  const int64_t p0 = ref->pi32Pitch[0], p1 = ref->pi32Pitch[1], p2 = ref->pi32Pitch[2];
  const uint8_t *RY = ref->ppu8Plane[0], *RU = ref->ppu8Plane[1], *RV = ref->ppu8Plane[2];
  const uint8_t *FY = frame->ppu8Plane[0], *FU = frame->ppu8Plane[1], *FV = frame->ppu8Plane[2];
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = mask->ppu8Plane[0] + int64_t{y} * mask->pi32Pitch[0];
    for (int32_t x = 0; x < w; ++x) {
      const int fy = FY[y * p0 + x], fu = FU[y * p1 + x], fv = FV[y * p2 + x];
      // The same position is tried first, so an unchanged pixel skips the window search.
      if (Matches(fy, fu, fv, RY[y * p0 + x], RU[y * p1 + x], RV[y * p2 + x])) {
        out[x] = 0;
        continue;
      }
      // Also the stop flag of the outer search loop, since the break below leaves only the inner
      // one.
      uint8_t value = 255;
      // The window is cut at the image edges: at y = 0 with radius 1, dy runs over 0..1.
      const int32_t dy0 = std::max(-y, -radius), dy1 = std::min(radius, h - 1 - y);
      const int32_t dx0 = std::max(-x, -radius), dx1 = std::min(radius, w - 1 - x);
      for (int32_t dy = dy0; dy <= dy1 && value; ++dy)
        for (int32_t dx = dx0; dx <= dx1; ++dx) {
          const int64_t yy = y + dy, xx = x + dx;
          if (Matches(fy, fu, fv, RY[yy * p0 + xx], RU[yy * p1 + xx], RV[yy * p2 + xx])) {
            value = 0;
            break;
          }
        }
      out[x] = value;
    }
  }
  return mask;
}

// Clears each set pixel whose city-block distance to the nearest zero pixel, or to the outside of
// the window, is at most d, and returns how many it cleared. A lone 5 x 5 block with d = 1 loses
// its ring of 16 and keeps the inner 3 x 3. Any non-zero byte counts as set on entry.
uint32_t ImagePreprocess_ErodeEx(uint8_t* plane, int32_t pitch, int32_t w, int32_t h, int32_t d, const MRECT* rect) {
  int32_t x0, y0, x1, y1;
  if (plane == nullptr || d < 1 || d > 253 || !Window(rect, w, h, &x0, &y0, &x1, &y1)) return 0;
  auto P = [&](int32_t x, int32_t y) -> uint8_t& { return plane[int64_t{y} * pitch + x]; };
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      uint8_t& p = P(x, y);
      if (p == 0) continue;
      // The first row and column are settled without reading neighbours, which would lie outside
      // the window.
      p = (y == y0 || x == x0) ? 1 : std::min(Plus1(P(x - 1, y)), Plus1(P(x, y - 1)));
    }
  // The last row and column touch the outside as well. They must be set before the backward pass,
  // which starts one pixel further in and reads them.
  for (int32_t x = x0; x <= x1; ++x)
    if (P(x, y1)) P(x, y1) = 1;
  for (int32_t y = y0; y <= y1; ++y)
    if (P(x1, y)) P(x1, y) = 1;
  // The forward pass saw only zeros above and to the left. Running in reverse brings in those
  // below and to the right, and each neighbour read is already final.
  for (int32_t y = y1 - 1; y >= y0; --y)
    for (int32_t x = x1 - 1; x >= x0; --x) {
      uint8_t& p = P(x, y);
      if (p) p = std::min({p, Plus1(P(x + 1, y)), Plus1(P(x, y + 1))});
    }
  uint32_t removed = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      uint8_t& p = P(x, y);
      if (p != 0 && p <= d) ++removed;
      p = p > d ? 255 : 0;
    }
  return removed;
}

// Sets each zero pixel within city-block distance d of a set one and returns how many it gained; a
// lone pixel away from the edges gains 4 with d = 1. Unlike in the erosion, the outside of the
// window has no influence.
uint32_t ImagePreprocess_DilateEx(uint8_t* plane, int32_t pitch, int32_t w, int32_t h, int32_t d, const MRECT* rect) {
  int32_t x0, y0, x1, y1;
  if (plane == nullptr || d < 1 || d > 253 || !Window(rect, w, h, &x0, &y0, &x1, &y1)) return 0;
  auto P = [&](int32_t x, int32_t y) -> uint8_t& { return plane[int64_t{y} * pitch + x]; };
  // Distance of each unset pixel to the nearest set one (0 on set pixels).
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      uint8_t& p = P(x, y);
      if (p != 0) {
        p = 0;
      } else if (y == y0 && x == x0) {
        // 255 stands for not reached yet. Plus1 preserves it and d stops at 253, so a window
        // without set pixels stays empty.
        p = 255;
      } else if (y == y0) {
        p = Plus1(P(x - 1, y));
      } else if (x == x0) {
        p = Plus1(P(x, y - 1));
      } else {
        p = std::min(Plus1(P(x - 1, y)), Plus1(P(x, y - 1)));
      }
    }
  // The bottom row has only right-hand neighbours to consult and the right column only those
  // below, so both are handled apart from the inner pixels.
  for (int32_t x = x1 - 1; x >= x0; --x) P(x, y1) = std::min(P(x, y1), Plus1(P(x + 1, y1)));
  for (int32_t y = y1 - 1; y >= y0; --y) {
    P(x1, y) = std::min(P(x1, y), Plus1(P(x1, y + 1)));
    for (int32_t x = x1 - 1; x >= x0; --x) P(x, y) = std::min({P(x, y), Plus1(P(x + 1, y)), Plus1(P(x, y + 1))});
  }
  uint32_t added = 0;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      uint8_t& p = P(x, y);
      // Distance 0 is a pixel that was set already, so it stays set without being counted.
      if (p > 0 && p <= d) ++added;
      p = p <= d ? 255 : 0;
    }
  return added;
}

MERR_CODE ImagePreprocess_GetMask_I444(MMEM_POOL pool, const QSVL_OFFSCREEN* bg, const QSVL_OFFSCREEN* frame,
                                       QSVL_OFFSCREEN* mask, QSVL_OFFSCREEN* mask2, void*, void*) {
  if (!UsableI444(bg) || !UsableI444(frame) || frame->i32Width < bg->i32Width || frame->i32Height < bg->i32Height)
    return MERR_INVALID_PARAM;
  const int32_t w = bg->i32Width, h = bg->i32Height;
  if (!UsableMask(mask, w, h) || (mask2 != nullptr && !UsableMask(mask2, w, h))) return MERR_INVALID_PARAM;
  // Radius 1 forgives a shift of one pixel; the erosion after it removes lines one or two pixels
  // wide.
  ImagePreprocess_CalcChangeMask_I444(bg, frame, mask, 1);
  ImagePreprocess_ErodeEx(mask->ppu8Plane[0], mask->pi32Pitch[0], w, h, 1, nullptr);
  // mask2 is taken before the size filter, so it keeps small regions that the filter may drop from
  // mask, and is grown back by one pixel.
  if (mask2 != nullptr) {
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(mask2->ppu8Plane[0] + int64_t{y} * mask2->pi32Pitch[0],
                  mask->ppu8Plane[0] + int64_t{y} * mask->pi32Pitch[0], static_cast<size_t>(w));
    ImagePreprocess_DilateEx(mask2->ppu8Plane[0], mask2->pi32Pitch[0], w, h, 1, nullptr);
  }
  TRegionLabel lab;
  if (ImagePreprocess_TRegionLabel_Init(pool, &lab, 0, 0, w, h, mask->pi32Pitch[0], h, 256) == nullptr) {
    // On failure the mask is emptied rather than left holding unfiltered changes; mask2 keeps its
    // content.
    ClearPlane(mask);
    return MERR_NO_MEMORY;
  }
  MERR_CODE rc = MERR_NONE;
  if (ImagePreprocess_TRegionLabel_RegionLabel(pool, &lab, mask->ppu8Plane[0], 4, 255, 1) < 0) {
    ClearPlane(mask);
    rc = MERR_NO_MEMORY;
  } else {
    ImagePreprocess_SD_Filter_Size(pool, &lab, w * h, 10, 2, std::max(w, h), 1);
    // A copy of the header alone: it shares the pixels of mask but limits the drawing to w x h,
    // and the caller's own sizes stay unchanged.
    QSVL_OFFSCREEN view = *mask;
    view.i32Width = w;
    view.i32Height = h;
    ImagePreprocess_cvtAllRegionToMask(&lab, &view);
  }
  ImagePreprocess_TRegionLabel_Clear(pool, &lab);
  return rc;
}

// Returns 1 when no changed region covers more than a hundredth of the image. A failed allocation
// or labelling gives 0, the same answer as different images.
int32_t ImagePreprocess_IsImageSame_I444(MMEM_POOL pool, const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b) {
  if (!UsableI444(a) || !UsableI444(b)) return 0;
  QSVL_OFFSCREEN* work = nullptr;
  if (ImagePreprocess_CreateImage_QOD(&work, a->i32Width, a->i32Height, 0x701, pool) != MERR_NONE) return 0;
  const int32_t w = a->i32Width, h = a->i32Height;
  ImagePreprocess_CalcChangeMask_I444(a, b, work, 2);
  // Erosion by 4 wipes out strips up to 8 pixels wide, whose distances run 1, 2, 3, 4, 4, 3, 2, 1;
  // from 9 on a core survives.
  ImagePreprocess_ErodeEx(work->ppu8Plane[0], work->pi32Pitch[0], w, h, 4, nullptr);
  int32_t same = 0;
  TRegionLabel lab;
  if (ImagePreprocess_TRegionLabel_Init(pool, &lab, 0, 0, w, h, work->pi32Pitch[0], h, 256) != nullptr) {
    if (ImagePreprocess_TRegionLabel_RegionLabel(pool, &lab, work->ppu8Plane[0], 4, 255, 1) >= 0) {
      same = 1;
      // At 640 x 480 the limit is 3072: a region of 3072 pixels still passes, one of 3073 does
      // not.
      for (int32_t i = 0; i < lab.count; ++i)
        if (lab.regions[i].area > (w * h) / 100) same = 0;
    }
    ImagePreprocess_TRegionLabel_Clear(pool, &lab);
  }
  ImagePreprocess_FreeImage_QOD(&work, pool);
  return same;
}

}  // extern "C"
