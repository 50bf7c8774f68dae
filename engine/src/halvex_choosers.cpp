// The clean-up's frame choosers: the reference is a frame whose changed
// regions are uncovered (the background shows there) in some other frame,
// and its candidate list is completed with the frames whose changes
// overlap those already chosen the least. Both read the change masks and
// aligned flags the last request left in the engine context.
#include "halvex_internal.h"

#include <algorithm>
#include <cstring>

namespace opta_engine {

namespace {

constexpr int32_t kSmallAreaLimit = 9299;  // at most this many pixels: the fixed minimum area
constexpr int32_t kSmallMinArea = 30, kAreaDivisor = 300;
constexpr int32_t kShortSideLimit = 90, kSmallMinExtent = 2, kExtentDivisor = 30;
constexpr int32_t kLargestShareDivisor = 2, kSmallestShareDivisor = 150;
constexpr int32_t kEnclosingAreaFactor = 20, kEnclosedShareFactor = 5;
constexpr int32_t kCoverLimitSmall = 10, kCoverLimitCap = 100, kCoverLargeArea = 329, kCoverDivisor = 30;
constexpr int64_t kCompletionOverlapLimit = 1000;

// Sizes and thresholds of one burst's change masks.
struct MaskGeometry {
  int32_t w, h, pitch;
  int32_t area, minArea, minExtent, longer;
};

MaskGeometry GeometryOf(const PreprocessorContext* c) {
  MaskGeometry g{};
  g.w = c->halfWidth;
  g.h = c->halfHeight;
  g.pitch = c->maskA[0]->pi32Pitch[0];
  g.area = g.w * g.h;
  g.minArea = g.area <= kSmallAreaLimit ? kSmallMinArea : g.area / kAreaDivisor;
  const int32_t shorter = std::min(g.w, g.h);
  g.minExtent = shorter < kShortSideLimit ? kSmallMinExtent : shorter / kExtentDivisor;
  g.longer = std::max(g.w, g.h);
  return g;
}

const uint8_t* MaskOf(const PreprocessorContext* c, int32_t f) { return c->maskA[f]->ppu8Plane[0]; }

// Labels frame f's change mask (4-connected) and keeps the regions of a
// moving object's size; returns the kept area, -1 without memory.
int64_t LabelAndFilterFrame(const PreprocessorContext* c, const MaskGeometry& g, int32_t f, TRegionLabel* lab) {
  if (ImagePreprocess_TRegionLabel_RegionLabel(c->mainPool, lab, MaskOf(c, f), 4, 255, 1) < 0) return -1;
  ImagePreprocess_SD_Filter_Size(c->mainPool, lab, g.area + 1, g.minArea, g.minExtent, g.longer, 1);
  int64_t total = 0;
  for (int32_t r = 0; r < lab->count; ++r) total += lab->regions[r].area;
  return total;
}

// Fewer than this many covered pixels leave a region of this area uncovered.
int32_t CoverLimit(int32_t area) {
  return area > kCoverLargeArea ? std::min(area / kCoverDivisor, kCoverLimitCap) : kCoverLimitSmall;
}

// Regions of a frame under test freed by the other frames, and their area.
struct Freeing {
  uint8_t freed[kHalvexRegionRoom];
  int32_t count;
  int64_t area;
};

// The label records the choosers work with: the frame under test, the
// other frame, and the other frame's copy without the regions enclosed in
// the frame under test.
struct ChooserRecords {
  LabelRecord test, other, copy;
  bool Init(const PreprocessorContext* c, const MaskGeometry& g) {
    return test.Init(c->mainPool, g.w, g.h, g.pitch, kHalvexRegionRoom) &&
           other.Init(c->mainPool, g.w, g.h, g.pitch, kHalvexRegionRoom) &&
           copy.Init(c->mainPool, g.w, g.h, g.pitch, kHalvexRegionRoom);
  }
};

// Frees each region of the frame under test that is uncovered in some
// other aligned frame, trying the frames in order until all are freed.
bool FreeUncoveredRegions(const PreprocessorContext* c, int32_t under, ChooserRecords* rec, Freeing* out) {
  std::memset(out, 0, sizeof *out);
  TRegionLabel& test = rec->test.lab;
  for (int32_t j = 0; j < c->frameCount && out->count < test.count; ++j) {
    if (j == under || !c->aligned[j]) continue;
    if (ImagePreprocess_TRegionLabel_RegionLabel(c->mainPool, &rec->other.lab, MaskOf(c, j), 4, 255, 1) < 0)
      return false;
    ImagePreprocess_CopyRegionAllItems(&rec->copy.lab, &rec->other.lab);
    HalvexDropEnclosedRegions(c->mainPool, &rec->copy.lab, &test);
    for (int32_t r = 0; r < test.count; ++r) {
      if (out->freed[r]) continue;
      const uint32_t covered = static_cast<uint32_t>(ImagePreprocess_CountRegionOverlap(&test, r, &rec->copy.lab));
      if (covered >= static_cast<uint32_t>(CoverLimit(test.regions[r].area))) continue;
      out->freed[r] = 1;
      out->count += 1;
      out->area += test.regions[r].area;
    }
  }
  return true;
}

// A frame's change may be cleaned when some but not too much of the
// picture changed.
bool ChangeQualifies(const MaskGeometry& g, int64_t total) {
  return total <= g.area / kLargestShareDivisor && total >= g.area / kSmallestShareDivisor;
}

// A third of the change freed by regions of another frame, and a change
// below a third of the picture.
bool FreeingQualifies(const MaskGeometry& g, int64_t total, const Freeing& f) {
  return total >= 1 && 3 * f.area > total && f.count >= 1 && int64_t{g.area} > 3 * total;
}

// The best reference so far.
struct BestReference {
  int32_t frame = -1;
  int64_t remaining, total = 0;
  int32_t freedCount = 0;
};

void ConsiderReference(const MaskGeometry& g, int32_t frame, int64_t total, const Freeing& f, BestReference* best) {
  const int64_t remaining = total - f.area;
  if (remaining < best->remaining && total >= 1) {
    if (FreeingQualifies(g, total, f)) *best = BestReference{frame, remaining, total, f.count};
  } else if (remaining >= best->remaining) {
    // Equal remaining change: a frame whose change is far larger wins.
    if (remaining == best->remaining && total > 2 * best->total && int64_t{g.area} > 3 * total) {
      best->frame = frame;
      best->total = total;
      best->freedCount = f.count;
    }
  }
}

// The frame not yet used whose change overlaps the accumulated change the
// least (above threshold t), starting from *minimum and *pick; a frame
// without any overlap ends the search. False when no frame was examined.
bool LeastOverlapping(const PreprocessorContext* c, const QSVL_OFFSCREEN* accumulation, const uint8_t* used,
                      int32_t t, int64_t* minimum, int32_t* pick) {
  bool examined = false;
  for (int32_t j = 0; j < c->frameCount && *minimum != 0; ++j) {
    if (used[j] || !c->aligned[j]) continue;
    examined = true;
    const int64_t overlap = CountOverlapPixels(accumulation, c->maskA[j], t);
    if (overlap < *minimum) {
      *minimum = overlap;
      *pick = j;
    }
  }
  return examined;
}

// Completes a candidate row to min(n, 5) frames; false when it cannot.
bool CompleteRow(const PreprocessorContext* c, const MaskGeometry& g, int32_t* row, int32_t* rowCount) {
  const int32_t wanted = std::min(c->frameCount, kHalvexWantedFrames);
  if (*rowCount >= wanted) return true;
  PoolImage accumulation;
  if (!accumulation.Create(c->mainPool, g.w, g.h, QSVL_FORMAT_GRAY)) return false;
  QSVL_OFFSCREEN* acc = accumulation.image;
  for (int32_t y = 0; y < g.h; ++y) std::memset(acc->ppu8Plane[0] + y * acc->pi32Pitch[0], 0, g.w);
  uint8_t used[kMaxFrames] = {};
  for (int32_t k = 0; k < *rowCount; ++k) {
    used[row[k]] = 1;
    AccumulateMask(acc, c->maskA[row[k]]);
  }
  while (*rowCount < wanted) {
    int64_t minimum = g.area;
    int32_t pick = -1;
    if (!LeastOverlapping(c, acc, used, 0, &minimum, &pick)) return false;
    // Much overlap: count only where two chosen frames already changed.
    if (minimum > kCompletionOverlapLimit) {
      LeastOverlapping(c, acc, used, 1, &minimum, &pick);
      if (minimum > kCompletionOverlapLimit) return false;
    }
    if (pick < 0) return false;
    row[(*rowCount)++] = pick;
    used[pick] = 1;
    AccumulateMask(acc, c->maskA[pick]);
  }
  return true;
}

// The chooser's state: records, the candidate table and its row counts.
struct Chooser {
  const PreprocessorContext* c;
  MaskGeometry g;
  ChooserRecords rec;
  int32_t** table = nullptr;
  int32_t rowCount[kMaxFrames] = {};
  explicit Chooser(const PreprocessorContext* ctx) : c(ctx), g(GeometryOf(ctx)) {}
  ~Chooser() { MMemFree(c->mainPool, table); }
  bool Init() { return rec.Init(c, g) && (table = HalvexAllocFrameTable(c->mainPool, c->frameCount)) != nullptr; }
  // The completed row of frame f into frames and count.
  bool Finish(int32_t f, int32_t* frames, uint32_t* count) {
    if (!CompleteRow(c, g, table[f], &rowCount[f])) return false;
    std::copy_n(table[f], rowCount[f], frames);
    *count = static_cast<uint32_t>(rowCount[f]);
    return true;
  }
};

MERR_CODE NothingFound(uint32_t* count, uint32_t* found) {
  *count = 0;
  *found = 0;
  return MERR_NONE;
}

}  // namespace

int32_t** HalvexAllocFrameTable(MMEM_POOL pool, int32_t n) {
  if (n < 1) return nullptr;
  const size_t pointers = sizeof(int32_t*) * static_cast<size_t>(n);
  const size_t bytes = pointers + sizeof(int32_t) * kHalvexMaxCandidates * static_cast<size_t>(n);
  uint8_t* block = static_cast<uint8_t*>(MMemAlloc(pool, bytes));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, bytes);
  int32_t** rows = reinterpret_cast<int32_t**>(block);
  int32_t* slots = reinterpret_cast<int32_t*>(block + pointers);
  for (int32_t i = 0; i < n; ++i) rows[i] = slots + kHalvexMaxCandidates * i;
  return rows;
}

void AccumulateMask(QSVL_OFFSCREEN* accumulator, const QSVL_OFFSCREEN* mask) {
  const int32_t w = std::min(accumulator->i32Width, mask->i32Width);
  const int32_t h = std::min(accumulator->i32Height, mask->i32Height);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* a = accumulator->ppu8Plane[0] + static_cast<size_t>(y) * accumulator->pi32Pitch[0];
    const uint8_t* m = mask->ppu8Plane[0] + static_cast<size_t>(y) * mask->pi32Pitch[0];
    for (int32_t x = 0; x < w; ++x)
      if (m[x] != 0) a[x] = static_cast<uint8_t>(a[x] + 1);
  }
}

int64_t CountOverlapPixels(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, int32_t t) {
  const int32_t w = std::min(a->i32Width, b->i32Width), h = std::min(a->i32Height, b->i32Height);
  int64_t n = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* pa = a->ppu8Plane[0] + static_cast<size_t>(y) * a->pi32Pitch[0];
    const uint8_t* pb = b->ppu8Plane[0] + static_cast<size_t>(y) * b->pi32Pitch[0];
    for (int32_t x = 0; x < w; ++x) n += (pa[x] > t && pb[x] > t) ? 1 : 0;
  }
  return n;
}

void HalvexDropEnclosedRegions(MMEM_POOL pool, TRegionLabel* a, const TRegionLabel* b) {
  bool dropped = false;
  for (int32_t j = 0; j < b->count; ++j) {
    const TRegionLabelItem& big = b->regions[j];
    const MRECT bb = ExclusiveBox(big);
    for (int32_t i = 0; i < a->count; ++i) {
      TRegionLabelItem& small = a->regions[i];
      if (small.index < 0 || int64_t{big.area} < int64_t{kEnclosingAreaFactor} * small.area) continue;
      const MRECT sb = ExclusiveBox(small);
      const bool acrossX = std::max(bb.right, sb.right) - std::min(bb.left, sb.left) <=
                           (bb.right - bb.left) + (sb.right - sb.left);
      const bool acrossY = std::max(bb.bottom, sb.bottom) - std::min(bb.top, sb.top) <=
                           (bb.bottom - bb.top) + (sb.bottom - sb.top);
      if (!acrossX || !acrossY) continue;
      if (int64_t{kEnclosedShareFactor} * ImagePreprocess_AndRegion(a, i, b, j) >= small.area) {
        small.index = -1;
        dropped = true;
      }
    }
  }
  if (dropped) ImagePreprocess_ResetRegionLabel(pool, a);
}

MERR_CODE HalvexChooseFrames(PreprocessorContext* c, int32_t* frames, uint32_t* count, uint32_t* found) {
  *found = 1;
  Chooser ch(c);
  if (!ch.Init()) return NothingFound(count, found);
  BestReference best;
  best.remaining = ch.g.area;
  for (int32_t i = 0; i < c->frameCount; ++i) {
    if (!c->aligned[i]) continue;
    ch.table[i][0] = i;
    ch.rowCount[i] = 1;
    const int64_t total = LabelAndFilterFrame(c, ch.g, i, &ch.rec.test.lab);
    if (total < 0) return NothingFound(count, found);
    if (!ChangeQualifies(ch.g, total)) continue;
    Freeing f;
    if (!FreeUncoveredRegions(c, i, &ch.rec, &f)) return NothingFound(count, found);
    ConsiderReference(ch.g, i, total, f, &best);
  }
  if (best.frame < 0 || !ch.Finish(best.frame, frames, count)) return NothingFound(count, found);
  if (best.freedCount == 0) *found = 0;
  return MERR_NONE;
}

MERR_CODE HalvexChooseFramesFixedRef(PreprocessorContext* c, int32_t reference, int32_t* frames, uint32_t* count,
                                     uint32_t* found) {
  *found = 1;
  if (reference < 0 || reference >= c->frameCount || !c->aligned[reference]) return NothingFound(count, found);
  Chooser ch(c);
  if (!ch.Init()) return NothingFound(count, found);
  ch.table[reference][0] = reference;
  ch.rowCount[reference] = 1;
  const int64_t total = LabelAndFilterFrame(c, ch.g, reference, &ch.rec.test.lab);
  if (total < 0 || !ChangeQualifies(ch.g, total)) return NothingFound(count, found);
  Freeing f;
  if (!FreeUncoveredRegions(c, reference, &ch.rec, &f) || !FreeingQualifies(ch.g, total, f))
    return NothingFound(count, found);
  if (!ch.Finish(reference, frames, count)) return NothingFound(count, found);
  return MERR_NONE;
}

}  // namespace opta_engine
