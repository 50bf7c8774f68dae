// Operations on labelled regions: centroids, similarity, moving copies,
// overlaps between two label maps, hole filling, boundary tracing, the
// grow radius and conversion back to a mask. Boxes are inclusive and every
// scan covers the region's last row and column.
#include "engine/region_label.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The record's box clipped to the map; false when nothing is left.
bool ClippedBox(const TRegionLabel* lab, const TRegionLabelItem& r, int32_t* l, int32_t* t, int32_t* rt, int32_t* b) {
  *l = std::max(r.left, 0);
  *t = std::max(r.top, 0);
  *rt = std::min(r.right, lab->width - 1);
  *b = std::min(r.bottom, lab->height - 1);
  return *l <= *rt && *t <= *b;
}

// The product is widened to 64 bits before the column is added, so large maps cannot overflow the
// offset. There is no bounds check: callers clip or test x and y first.
inline int16_t MapAt(const TRegionLabel* lab, int32_t x, int32_t y) { return lab->map[int64_t{y} * lab->width + x]; }

// Averages the positions of the map pixels labelled i + 1 and stores the result in the record,
// where later calls reuse it through centroidValid. The map must therefore not change for this
// region afterwards unless the flag is cleared.
void CalcCentroid(TRegionLabel* lab, int32_t i) {
  TRegionLabelItem& r = lab->regions[i];
  r.centroidX = r.centroidY = 0;
  // Set before the scan, so a region with an empty box or no labelled pixels is also cached, with
  // centroid (0, 0), and is not scanned again.
  r.centroidValid = 1;
  int32_t l, t, rt, b;
  if (!ClippedBox(lab, r, &l, &t, &rt, &b)) return;
  const int16_t id = static_cast<int16_t>(i + 1);
  int64_t sx = 0, sy = 0, n = 0;
  for (int32_t y = t; y <= b; ++y)
    for (int32_t x = l; x <= rt; ++x)
      if (MapAt(lab, x, y) == id) {
        sx += x;
        sy += y;
        ++n;
      }
  if (n > 0) {
    // Integer division drops the fraction: columns 3, 4 and 4 sum to 11 and give 3.
    r.centroidX = static_cast<int32_t>(sx / n);
    r.centroidY = static_cast<int32_t>(sy / n);
  }
}

// Label i + 1 in the map belongs to record i, and 0 belongs to no record, so a usable i runs from
// 0 to count - 1.
bool ValidIndex(const TRegionLabel* lab, int32_t i) {
  return lab != nullptr && lab->map != nullptr && lab->regions != nullptr && i >= 0 && i < lab->count;
}

}  // namespace

extern "C" {

// Looks the region up by its stored index field, not by its position in the array, and the first
// match wins. The centroid is computed on first demand, which is why lab is not const.
int32_t ImagePreprocess_GetRegionCentroid(TRegionLabel* lab, uint8_t index, TRegionPoint* out) {
  if (lab == nullptr || lab->regions == nullptr || lab->count <= 0 || out == nullptr) return MERR_INVALID_PARAM;
  for (int32_t i = 0; i < lab->count; ++i) {
    if (lab->regions[i].index != index) continue;
    if (!lab->regions[i].centroidValid) CalcCentroid(lab, i);
    out->x = lab->regions[i].centroidX;
    out->y = lab->regions[i].centroidY;
    return MERR_NONE;
  }
  return MERR_INVALID_PARAM;
}

// Here ia and ib are array positions. Regions are similar when their centroids differ by at most
// 19 on each axis and their areas by at most 39; a difference of exactly 20 or 40 already fails.
int32_t ImagePreprocess_IsRegionSimilar(TRegionLabel* a, int32_t ia, TRegionLabel* b, int32_t ib, int32_t* similar) {
  if (similar == nullptr) return MERR_INVALID_PARAM;
  *similar = 0;
  if (!ValidIndex(a, ia) || !ValidIndex(b, ib)) return MERR_INVALID_PARAM;
  TRegionLabelItem& ra = a->regions[ia];
  TRegionLabelItem& rb = b->regions[ib];
  if (!ra.centroidValid) CalcCentroid(a, ia);
  if (!rb.centroidValid) CalcCentroid(b, ib);
  *similar = (std::abs(ra.centroidX - rb.centroidX) < 20 && std::abs(ra.centroidY - rb.centroidY) < 20 &&
              std::abs(ra.area - rb.area) < 40)
                 ? 1
                 : 0;
  return MERR_NONE;
}

// Appends the region to dst as a new record and paints its shifted pixels with the new label.
// Pixels pushed outside dst are dropped, and painted pixels replace whatever label dst had there.
int32_t ImagePreprocess_CopyRegion(TRegionLabel* dst, const TRegionLabel* src, int32_t index, TRegionPoint offset) {
  if (!ValidIndex(src, index) || dst == nullptr || dst->map == nullptr || dst->regions == nullptr ||
      dst->count < 0 || dst->count >= dst->capacity)
    return MERR_INVALID_PARAM;
  const TRegionLabelItem& s = src->regions[index];
  TRegionLabelItem moved = s;
  // The shifted box is clipped to dst: columns 5 to 9 moved by -7 become -2 to 2 and are stored as
  // 0 to 2. If nothing remains, the call fails before dst is touched.
  moved.left = std::max(s.left + offset.x, 0);
  moved.right = std::min(s.right + offset.x, dst->width - 1);
  moved.top = std::max(s.top + offset.y, 0);
  moved.bottom = std::min(s.bottom + offset.y, dst->height - 1);
  if (moved.right < moved.left || moved.bottom < moved.top) return MERR_INVALID_PARAM;
  const int16_t srcId = static_cast<int16_t>(index + 1);
  const int16_t newId = static_cast<int16_t>(dst->count + 1);
  for (int32_t y = moved.top; y <= moved.bottom; ++y) {
    // Walks the destination and maps each pixel back to its source, so only the clipped box is
    // visited. The source is still range-checked because its box may reach past its own map.
    const int32_t sy = y - offset.y;
    if (sy < 0 || sy >= src->height) continue;
    for (int32_t x = moved.left; x <= moved.right; ++x) {
      const int32_t sx = x - offset.x;
      if (sx >= 0 && sx < src->width && MapAt(src, sx, sy) == srcId) dst->map[int64_t{y} * dst->width + x] = newId;
    }
  }
  moved.index = dst->count;
  dst->regions[dst->count] = moved;
  dst->count += 1;
  return MERR_NONE;
}

int32_t ImagePreprocess_CopyRegionAllItems(TRegionLabel* dst, const TRegionLabel* src) {
  if (dst == nullptr || src == nullptr || dst->map == nullptr || src->map == nullptr || dst->width != src->width ||
      dst->height != src->height || dst->capacity != src->capacity)
    return MERR_INVALID_PARAM;
  // The struct assignment below also overwrites both pointers. Saving and restoring them keeps dst
  // on its own buffers, into which the contents are then copied.
  TRegionLabelItem* regions = dst->regions;
  int16_t* map = dst->map;
  *dst = *src;
  dst->regions = regions;
  dst->map = map;
  const int32_t n = std::max(0, std::min(src->count, src->capacity));
  std::memcpy(dst->regions, src->regions, sizeof(TRegionLabelItem) * n);
  std::memcpy(dst->map, src->map, size_t{2} * src->width * src->height);
  return MERR_NONE;
}

// Probes eight directions around each point, one radius at a time, so the nearest blocking region
// decides. A region blocks when it is a different one and its compareValue is below the threshold.
// A hit at radius 3 stores 4; no hit up to maxRadius stores maxRadius + 1.
int32_t ImagePreprocess_GetMaxRegionGrowRadius(TRegionLabel* lab, int32_t index, const TRegionPoint* points,
                                               int32_t pointCount, int32_t maxRadius, int32_t threshold) {
  if (!ValidIndex(lab, index)) return MERR_INVALID_PARAM;
  TRegionLabelItem& r = lab->regions[index];
  if (maxRadius < 1) {
    r.growRadius = 1;
    return MERR_NONE;
  }
  static const int32_t kDir[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  const int16_t id = static_cast<int16_t>(index + 1);
  for (int32_t rad = 1; rad <= maxRadius; ++rad) {
    for (int32_t p = 0; p < pointCount && points != nullptr; ++p) {
      for (const auto& d : kDir) {
        const int32_t x = points[p].x + d[0] * rad, y = points[p].y + d[1] * rad;
        if (x < 0 || y < 0 || x >= lab->width || y >= lab->height) continue;
        const int16_t v = MapAt(lab, x, y);
        // Skips background, the region itself and labels without a record, which keeps the lookup
        // at v - 1 inside the array.
        if (v <= 0 || v == id || v > lab->count) continue;
        if (lab->regions[v - 1].compareValue < threshold) {
          r.growRadius = rad + 1;
          return MERR_NONE;
        }
      }
    }
  }
  r.growRadius = maxRadius + 1;
  return MERR_NONE;
}

int32_t ImagePreprocess_GetMaxRegionArea(const TRegionLabel* lab) {
  if (lab == nullptr || lab->regions == nullptr) return 0;
  int32_t best = 0;
  for (int32_t i = 0; i < lab->count; ++i) best = std::max(best, lab->regions[i].area);
  return best;
}

int32_t ImagePreprocess_TRegionLabel_GetEdgePointList(const TRegionLabel* lab, TRegionPoint* points, int32_t maxPoints,
                                                      int16_t id) {
  if (lab == nullptr || lab->map == nullptr || points == nullptr || maxPoints < 1 || id <= 0 || id > lab->count)
    return 0;
  int32_t l, t, rt, b;
  if (!ClippedBox(lab, lab->regions[id - 1], &l, &t, &rt, &b)) return 0;
  int32_t sx = -1, sy = -1;
  // The row-by-row scan finds the topmost row's leftmost pixel, so no region pixel lies above it
  // or to its left in that row. The trace can therefore begin its search at the lower left.
  for (int32_t y = t; y <= b && sx < 0; ++y)
    for (int32_t x = l; x <= rt; ++x)
      if (MapAt(lab, x, y) == id) {
        sx = x;
        sy = y;
        break;
      }
  if (sx < 0) return 0;
  points[0] = TRegionPoint{sx, sy};
  if (maxPoints < 2) return 1;
  static const int32_t kDir[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
  int32_t n = 1, cx = sx, cy = sy, start = 0;
  while (n < maxPoints) {
    bool found = false;
    for (int32_t k = 0; k < 8; ++k) {
      const int32_t d = (start + k) % 8;
      const int32_t x = cx + kDir[d][0], y = cy + kDir[d][1];
      if (x < 0 || y < 0 || x >= lab->width || y >= lab->height || MapAt(lab, x, y) != id) continue;
      // Reaching the start pixel closes the outline, and it is not listed twice. A 2 by 2 block at
      // the origin gives (0,0), (0,1), (1,1), (1,0) and returns 4.
      if (x == sx && y == sy) return n;
      points[n++] = TRegionPoint{x, y};
      cx = x;
      cy = y;
      // The next search starts two directions before the one just taken, which keeps the walk on
      // the outer side. After a step right (3) it starts with down (1).
      start = (d + 6) % 8;
      found = true;
      break;
    }
    // An isolated pixel has no neighbour to step to, so the list holds just that one point.
    if (!found) break;
  }
  return n;
}

// Fills pixels lying between the region's outermost pixels both along their row and along their
// column. The mask is packed, with width bytes per row. Missing input counts as nothing to do and
// returns success.
int32_t ImagePreprocess_FillHoleInRegion(const TRegionLabel* lab, uint8_t* mask) {
  if (lab == nullptr || lab->map == nullptr || mask == nullptr) return MERR_NONE;
  const int32_t w = lab->width;
  for (int32_t i = 0; i < lab->count; ++i) {
    int32_t l, t, rt, b;
    if (!ClippedBox(lab, lab->regions[i], &l, &t, &rt, &b)) continue;
    const int16_t id = static_cast<int16_t>(i + 1);
    for (int32_t y = t; y <= b; ++y) {
      int32_t first = -1, last = -1;
      for (int32_t x = l; x <= rt; ++x)
        if (MapAt(lab, x, y) == id) {
          if (first < 0) first = x;
          last = x;
        }
      for (int32_t x = first; first >= 0 && x <= last; ++x) {
        uint8_t& m = mask[int64_t{y} * w + x];
        // The row pass marks with 64 and the column pass adds 64, so a pixel in both spans reaches
        // 128 and becomes 255, while one starting at 0 and in a single span stays at 64 and is
        // cleared. Existing 255 values are left alone, so regions filled earlier survive
        // overlapping boxes.
        if (m < 255) m = 64;
      }
    }
    for (int32_t x = l; x <= rt; ++x) {
      int32_t first = -1, last = -1;
      for (int32_t y = t; y <= b; ++y)
        if (MapAt(lab, x, y) == id) {
          if (first < 0) first = y;
          last = y;
        }
      for (int32_t y = first; first >= 0 && y <= last; ++y) {
        uint8_t& m = mask[int64_t{y} * w + x];
        if (m < 255) m = static_cast<uint8_t>(std::min(254, m + 64));
      }
    }
    for (int32_t y = t; y <= b; ++y)
      for (int32_t x = l; x <= rt; ++x) {
        uint8_t& m = mask[int64_t{y} * w + x];
        m = m >= 128 ? 255 : 0;
      }
  }
  return MERR_NONE;
}

int32_t ImagePreprocess_cvtAllRegionToMask(const TRegionLabel* lab, QSVL_OFFSCREEN* mask) {
  if (lab == nullptr || lab->map == nullptr || mask == nullptr || mask->ppu8Plane[0] == nullptr ||
      mask->i32Width != lab->width || mask->i32Height != lab->height)
    return MERR_INVALID_PARAM;
  for (int32_t y = 0; y < lab->height; ++y) {
    // Rows advance by the mask's pitch, which may exceed the width; padding bytes are not written.
    uint8_t* row = mask->ppu8Plane[0] + int64_t{y} * mask->pi32Pitch[0];
    for (int32_t x = 0; x < lab->width; ++x) row[x] = MapAt(lab, x, y) != 0 ? 255 : 0;
  }
  return MERR_NONE;
}

// Counts pixels labelled ia + 1 in a and ib + 1 in b. Scanning a's box is enough, since a shared
// pixel must carry a's label.
int32_t ImagePreprocess_AndRegion(const TRegionLabel* a, int32_t ia, const TRegionLabel* b, int32_t ib) {
  if (!ValidIndex(a, ia) || b == nullptr || b->map == nullptr || a->width != b->width || a->height != b->height)
    return 0;
  int32_t l, t, rt, bt;
  if (!ClippedBox(a, a->regions[ia], &l, &t, &rt, &bt)) return 0;
  const int16_t idA = static_cast<int16_t>(ia + 1), idB = static_cast<int16_t>(ib + 1);
  int32_t n = 0;
  for (int32_t y = t; y <= bt; ++y)
    for (int32_t x = l; x <= rt; ++x)
      if (MapAt(a, x, y) == idA && MapAt(b, x, y) == idB) ++n;
  return n;
}

int64_t ImagePreprocess_CountRegionOverlap(const TRegionLabel* a, int32_t index, const TRegionLabel* b) {
  if (!ValidIndex(a, index) || b == nullptr || b->map == nullptr || a->width != b->width || a->height != b->height)
    return 0;
  int32_t l, t, rt, bt;
  // The upper 32 bits carry index + 1 and the lower 32 the overlap with any positive label of b.
  // Index 2 with 10 shared pixels gives 3 * 2^32 + 10. An empty box still returns the tag, unlike
  // the plain 0 for invalid input.
  const uint64_t tag = static_cast<uint64_t>(static_cast<uint32_t>(index + 1)) << 32;
  if (!ClippedBox(a, a->regions[index], &l, &t, &rt, &bt)) return static_cast<int64_t>(tag);
  const int16_t id = static_cast<int16_t>(index + 1);
  uint32_t n = 0;
  for (int32_t y = t; y <= bt; ++y)
    for (int32_t x = l; x <= rt; ++x)
      if (MapAt(a, x, y) == id && MapAt(b, x, y) > 0) ++n;
  return static_cast<int64_t>(tag | n);
}

}  // extern "C"
