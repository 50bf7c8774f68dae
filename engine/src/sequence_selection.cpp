// The frame pickers of the motion analysis: spacing figures from the
// per-frame object boxes, the greedy picker shared by the action and the
// sequence lists, and the sequence selection with its trimming and filling.
#include "motion_analysis.h"

#include "engine/engine_images.h"
#include "engine/region_label.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace opta_engine {

namespace {

// Gives the point that stands for the object in frame f: the stored centroid, or the midpoint of
// the frame's first box. With centroids, boxes is not read here.
TRegionPoint PointOf(const MotionFrames& m, MRECT** boxes, bool useCentroids, int32_t f) {
  if (useCentroids) return m.centroids[f];
  const MRECT& b = boxes[f][0];
  return TRegionPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
}

// Direction 1 measures along x and any other value along y; Centre and the extent choices below
// follow the same convention.
int32_t Along(const TRegionPoint& p, int32_t direction) { return direction == 1 ? p.x : p.y; }

int32_t Centre(const MRECT& b, int32_t direction) {
  return direction == 1 ? (b.left + b.right) / 2 : (b.top + b.bottom) / 2;
}

// Pixels set in both masks (and in the work image) over a box.
void Overlaps(const QSVL_OFFSCREEN* f, const QSVL_OFFSCREEN* p, const QSVL_OFFSCREEN* work, const MRECT& box,
              int64_t* both, int64_t* withWork) {
  *both = *withWork = 0;
  // The box is clipped to the size of f alone, so p and work must be at least as large. Right and
  // bottom are inclusive, hence the loops run to x1 and y1 themselves.
  const int32_t x0 = std::max(box.left, 0), y0 = std::max(box.top, 0);
  const int32_t x1 = std::min(box.right, f->i32Width - 1), y1 = std::min(box.bottom, f->i32Height - 1);
  for (int32_t y = y0; y <= y1; ++y) {
    const uint8_t* fr = f->ppu8Plane[0] + int64_t{y} * f->pi32Pitch[0];
    const uint8_t* pr = p->ppu8Plane[0] + int64_t{y} * p->pi32Pitch[0];
    const uint8_t* wr = work->ppu8Plane[0] + int64_t{y} * work->pi32Pitch[0];
    for (int32_t x = x0; x <= x1; ++x) {
      // Both counters need the pixel set in f, but they are independent of each other: withWork
      // does not ask for p.
      if (!fr[x]) continue;
      if (pr[x]) ++*both;
      if (wr[x]) ++*withWork;
    }
  }
}

void AddMask(QSVL_OFFSCREEN* work, const QSVL_OFFSCREEN* f) {
  for (int32_t y = 0; y < work->i32Height; ++y) {
    uint8_t* wr = work->ppu8Plane[0] + int64_t{y} * work->pi32Pitch[0];
    const uint8_t* fr = f->ppu8Plane[0] + int64_t{y} * f->pi32Pitch[0];
    for (int32_t x = 0; x < work->i32Width; ++x) wr[x] = std::max(wr[x], fr[x]);
  }
}

// The picked objects of a long sequence, as one or two boxes of the work
// image; false when the pick should be dropped.
bool LongSequenceCovers(MMEM_POOL pool, const QSVL_OFFSCREEN* work, int32_t direction, int32_t entries, int32_t count) {
  // A failed label set-up counts as not covering, so the pick is dropped.
  TRegionLabel lab;
  const int32_t w = work->i32Width, h = work->i32Height;
  if (ImagePreprocess_TRegionLabel_Init(pool, &lab, 0, 0, w, h, work->pi32Pitch[0], h, 256) == nullptr) return false;
  bool keep = false;
  if (ImagePreprocess_TRegionLabel_RegionLabel(pool, &lab, work->ppu8Plane[0], 4, 255, 1) > 0) {
    int32_t big = 0, second = -1;
    // Finds the two largest regions in one pass. Areas 50, 80, 60: region 1 beats region 0, which
    // becomes second, then region 2 replaces it as second.
    for (int32_t i = 1; i < lab.count; ++i) {
      if (lab.regions[i].area > lab.regions[big].area) {
        second = big;
        big = i;
      } else if (second < 0 || lab.regions[i].area > lab.regions[second].area) {
        second = i;
      }
    }
    auto boxOf = [&](int32_t i) {
      const TRegionLabelItem& r = lab.regions[i];
      return MRECT{r.left, r.top, r.right, r.bottom};
    };
    MRECT b1 = boxOf(big), b2 = second >= 0 ? boxOf(second) : b1;
    // One pass in label order: each region is tested against the boxes as grown so far, and one
    // region may enlarge both.
    for (int32_t i = 0; i < lab.count; ++i) {
      const MRECT r = boxOf(i);
      if (Crossed(b1, r, 4, 0, -1)) b1 = Union(b1, r);
      if (Crossed(b2, r, 4, 0, -1)) b2 = Union(b2, r);
    }
    int32_t ex, ey;
    if (Crossed(b1, b2, 4, 0, -1)) {
      const MRECT u = Union(b1, b2);
      ex = u.right - u.left;
      ey = u.bottom - u.top;
    } else {
      // Separate boxes add their extents, so the empty stretch between them does not count as
      // covered.
      ex = (b1.right - b1.left) + (b2.right - b2.left);
      ey = (b1.bottom - b1.top) + (b2.bottom - b2.top);
    }
    const int32_t extent = direction == 1 ? ex : ey, size = direction == 1 ? w : h;
    // The covered extent and the number of entries must each reach a third of their target. For a
    // width of 320, an extent of 107 passes (321) and 106 fails (318); for a count of 10, four
    // entries are needed.
    keep = int64_t{extent} * 3 >= size && entries * 3 >= count;
  }
  ImagePreprocess_TRegionLabel_Clear(pool, &lab);
  return keep;
}

}  // namespace

// Measures the object's movement over first to last, skipping frames without an object. Mode 0
// gives a gap capped at 16 in a and a step in b, and leaves c alone. Other modes give the signed
// farthest offset from the first frame in a, that offset per step in b, and the frame where it
// occurs in c.
void CalcPickSpacing(const MotionFrames& m, MRECT** boxes, bool useCentroids, int32_t first, int32_t last,
                     int32_t count, int32_t direction, int32_t mode, int32_t* a, int32_t* b, int32_t* c) {
  const TRegionPoint ref = PointOf(m, boxes, useCentroids, first);
  int32_t lowL = 1000000, lowT = 1000000, highR = 0, highB = 0, extX = 0, extY = 0;
  int32_t offX = 0, offY = 0, frameX = first, frameY = first;
  for (int32_t f = first; f <= last; ++f) {
    if (!m.counts[f]) continue;
    const MRECT& bx = boxes[f][0];
    lowL = std::min(lowL, bx.left);
    lowT = std::min(lowT, bx.top);
    highR = std::max(highR, bx.right);
    highB = std::max(highB, bx.bottom);
    extX = std::max(extX, bx.right - bx.left);
    extY = std::max(extY, bx.bottom - bx.top);
    const TRegionPoint p = PointOf(m, boxes, useCentroids, f);
    // The strict comparison keeps the earliest frame when several are equally far, while the
    // stored offset keeps its sign.
    if (std::abs(p.x - ref.x) > std::abs(offX)) {
      offX = p.x - ref.x;
      frameX = f;
    }
    if (std::abs(p.y - ref.y) > std::abs(offY)) {
      offY = p.y - ref.y;
      frameY = f;
    }
  }
  const int32_t span = direction == 1 ? highR - lowL : highB - lowT;
  const int32_t e = direction == 1 ? extX : extY;
  // The number of objects of extent e that fit into the span with 4 pixels between them. Span 200
  // and e 30 give 204 / 34 = 6 slots and a gap of (200 - 180) / 5 = 4.
  const int32_t slots = (span + 4) / (e + 4);
  const int32_t gap = slots > 1 ? (span - e * slots) / (slots - 1) : span;
  if (mode == 0) {
    *b = count ? (span + 4) / count : 0;
    *a = std::min(gap, 16);
  } else {
    *a = direction == 1 ? offX : offY;
    *b = count > 1 ? *a / (count - 1) : 0;
    if (c) *c = direction == 1 ? frameX : frameY;
  }
}

// Walks forward from first, so listA is in ascending frame order, with listB and entryBoxes
// parallel to it. Entry 0 is written before count is looked at, so the arrays need room for at
// least one. In sequence mode a is the whole signed travel; otherwise a only feeds the crossing
// test and s is the step. A failed clone gives an empty result.
PickResult PickFrames(MMEM_POOL pool, const MotionFrames& m, MRECT** boxes, bool useCentroids, MRECT* entryBoxes,
                      uint32_t* listA, uint32_t* listB, int32_t count, int32_t first, int32_t last, int32_t s,
                      int32_t a, int32_t maxWH, int32_t direction, int32_t seed, bool sequence) {
  QSVL_OFFSCREEN* work = nullptr;
  const QSVL_OFFSCREEN* firstMask = m.masks[first];
  if (ImagePreprocess_CloneImage_QOD(&work, firstMask, pool) != MERR_NONE) return PickResult{0, 0};
  listA[0] = static_cast<uint32_t>(first);
  listB[0] = 1;
  entryBoxes[0] = boxes[first][seed];
  MRECT span = entryBoxes[0];
  PickResult r{1, 1};
  if (last >= first + 1) {
    int32_t mf = 0, mc = 0;
    for (int32_t f = first + 1; f <= last; ++f) {
      if (m.counts[f]) ++mf;
      if (m.counts[f] == 2) ++mc;
    }
    const TRegionPoint p0 = m.centroids[first];
    for (int32_t f = first + 1; f <= last && r.entries < count; ++f) {
      if (!m.counts[f]) continue;
      MRECT cand = boxes[f][0];
      bool take = false;
      uint32_t flag = 0;
      if (!sequence) {
        const int32_t as = std::abs(s);
        // The candidate must connect to the span of what was seen so far; a frame with two objects
        // gets a second chance with its other box.
        if (!Crossed(span, cand, as, as, -1)) {
          if (m.counts[f] != 2 || !Crossed(span, boxes[f][1], as, as, -1)) continue;
          cand = boxes[f][1];
        }
        bool crossedAny = false, rejected = false;
        // Only the first flagged entry that the candidate crosses decides. The candidate must then
        // lie at least entries * s from the first pick: with s 20 and three entries, 60 pixels.
        for (int32_t i = 0; i < r.entries; ++i) {
          if (!(listB[i] & 1u) || !Crossed(cand, entryBoxes[i], a, maxWH, direction)) continue;
          crossedAny = true;
          const int32_t d = std::abs(Centre(cand, direction) - Centre(entryBoxes[0], direction));
          rejected = d < r.entries * s;
          break;
        }
        if (rejected) {
          // A rejected box still widens the span, so later frames can connect through it.
          span = Union(span, cand);
          continue;
        }
        take = true;
        flag = crossedAny ? 0 : 1;
        if (flag) r.positions++;
      } else {
        bool candidate;
        // When over two thirds of the object frames hold two objects, spacing goes by time instead
        // of by centroid travel. With mf 9, mc 7 selects time (18 < 21) and mc 6 does not.
        if (mf * 2 < mc * 3) {
          // Takes the frame at or past its even share: for frames 0 to 40, count 5 and two
          // entries, that is frame 20.
          candidate = int64_t{count - 1} * (f - first) >= int64_t{last - first} * r.entries;
        } else {
          auto travel = [&](int32_t g) {
            return Along(TRegionPoint{m.centroids[g].x - p0.x, m.centroids[g].y - p0.y}, direction);
          };
          const int32_t t = count > 1 ? r.entries * a / (count - 1) : 0;
          const int32_t pf = travel(f);
          const int32_t d = pf - t;
          const int32_t d2 = (f < last && m.counts[f + 1]) ? travel(f + 1) - t : d;
          // Accepts a frame that reached the target, or one just short of it when the next frame
          // would overshoot by more. Target 60, travel 57, next 66: 3 < 6, so 57 is taken. The
          // second branch mirrors this for negative travel.
          candidate = a >= 0 ? (pf >= t || (std::abs(d) < std::abs(d2) && d2 >= 0))
                             : (pf <= t || (std::abs(d) < std::abs(d2) && d2 <= 0));
        }
        if (candidate) {
          const int32_t pFrame = static_cast<int32_t>(listA[r.entries - 1]);
          int64_t both = 0, withWork = 0;
          Overlaps(m.masks[f], m.masks[pFrame], work, Union(cand, boxes[pFrame][0]), &both, &withWork);
          const int64_t ovP = 4 * both, ovU = 4 * withWork;
          const int64_t mArea = std::min(m.areas[f], m.areas[pFrame]);
          // Shared pixels must stay below a quarter of the smaller area: with 400, 99 passes and
          // 100 fails. A zero area never passes.
          if (mArea > ovP) {
            take = true;
            // Flag 1 means the object is also mostly clear of the work image. Only such masks are
            // added to it, though each taken frame counts as a position.
            flag = ovU < mArea ? 1 : 0;
            if (flag) AddMask(work, m.masks[f]);
            r.positions++;
          }
        }
        if (!take) {
          span = Union(span, cand);
          continue;
        }
      }
      listA[r.entries] = static_cast<uint32_t>(f);
      listB[r.entries] = flag;
      entryBoxes[r.entries] = cand;
      r.entries++;
      span = Union(span, cand);
    }
    if (sequence && last >= 129 && r.entries < count && !LongSequenceCovers(pool, work, direction, r.entries, count))
      r = PickResult{0, 0};
  }
  ImagePreprocess_FreeImage_QOD(&work, pool);
  return r;
}

uint32_t SequenceSelect(MMEM_POOL pool, const MotionFrames& m, MRECT* entryBoxes, int32_t maxWH, int32_t direction,
                        int32_t first, int32_t last, uint32_t* listA, uint32_t* listB, int32_t* countIo) {
  // 1. Trim frames whose object is much smaller than the mean.
  if (first > last || first < 0) return 0;
  int64_t sum = 0, positive = 0;
  for (int32_t f = first; f <= last; ++f)
    if (m.areas[f] > 0) {
      sum += m.areas[f];
      ++positive;
    }
  if (positive > 0) {
    // The mean ignores frames without area. Only the ends are trimmed: with a mean of 300, an area
    // of 100 goes and 101 stays.
    const int64_t A = sum / positive;
    while (first <= last && int64_t{m.areas[first]} * 3 <= A) ++first;
    while (last >= first && int64_t{m.areas[last]} * 3 <= A) --last;
    if (first > last) return 0;
  }
  // 2. The last frame's object must lie inside its valid area.
  while (last >= first && !PREPROCESSOR_IsObjectInsideValid(&m.saved[last][0], &m.valid[last], direction)) --last;
  if (last < first) return 0;
  int32_t k = 0;
  for (int32_t f = first; f <= last; ++f) k += m.counts[f] != 0;
  int32_t count = *countIo;
  // A request for 8 needs at least 5 object frames, a request for 3 needs 3. Up to here countIo is
  // untouched.
  if (k < std::min(count, 5)) return 0;

  // 4. Spacing, and an object that turns back ends the sequence where it went farthest.
  count = std::min(count, k);
  int32_t a = 0, b = 0, cf = last;
  CalcPickSpacing(m, m.saved, true, first, last, count, direction, 1, &a, &b, &cf);
  // The offset in a was measured at cf itself, so it still fits the shortened range.
  if (cf < last && cf > (first + last) / 2 && !PREPROCESSOR_IsObjectInsideValid(&m.saved[cf][0], &m.valid[cf], direction))
    last = cf;

  // 5. The pick.
  PickResult r = PickFrames(pool, m, m.saved, true, entryBoxes, listA, listB, count, first, last, b, a, maxWH,
                            direction, 0, true);
  *countIo = count;
  if (r.entries >= count) return 1;
  if (r.entries == 0) return 0;

  // 6. A short pick ends on the last frame and is filled from the end.
  int32_t e = r.entries;
  if (static_cast<int32_t>(listA[e - 1]) < last && e < count) {
    listA[e] = static_cast<uint32_t>(last);
    listB[e] = 1;
    entryBoxes[e] = m.saved[last][0];
    ++e;
  }
  // The appended last frame is not counted here, so a pick that found no position beyond the first
  // fails.
  if (r.positions <= 1) return 0;
  // Entries move up within the same arrays. At the top of each pass slot equals j + missing, so no
  // entry is overwritten before it is read.
  int32_t missing = count - e, slot = count - 1;
  for (int32_t j = e - 1; j >= 0 && missing > 0; --j) {
    const int32_t upper = static_cast<int32_t>(listA[j]);
    listA[slot] = listA[j];
    listB[slot] = listB[j];
    entryBoxes[slot] = entryBoxes[j];
    --slot;
    if (j == 0) break;
    const int32_t lower = static_cast<int32_t>(listA[j - 1]);
    for (int32_t g = upper - 1; g > lower; --g) {
      // Takes the highest object frame not past the middle of the gap, at most one per gap:
      // between 10 and 20 that is 15, if it holds an object.
      if (!m.counts[g] || g - lower > upper - g) continue;
      listA[slot] = static_cast<uint32_t>(g);
      listB[slot] = 0;
      entryBoxes[slot] = m.saved[g][0];
      --slot;
      --missing;
      break;
    }
  }
  if (missing == 0) return 1;
  // The picked entries ran out: close the gap at the bottom.
  const int32_t have = count - missing, from = slot + 1;
  // Copying upward through the indices is right for this overlapping move, as the source lies
  // above the target.
  for (int32_t i = 0; i < have; ++i) {
    listA[i] = listA[from + i];
    listB[i] = listB[from + i];
    entryBoxes[i] = entryBoxes[from + i];
  }
  *countIo = have;
  // A list that stays short is accepted from five entries on; countIo then holds its real length.
  return have > 4 ? 1 : 0;
}

}  // namespace opta_engine
