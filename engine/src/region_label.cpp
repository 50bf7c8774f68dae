// Run-based labelling of connected regions: one pass over the mask opens
// or extends a run-table entry per run, merges sets once per run, and a
// single downward walk over the table resolves the final region ids.
// Also the in-place pixel relabelling, compaction and the size and shape
// filters.
#include "engine/region_label.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// RunEntry keeps rows and columns in 16 bits, so a side may not exceed 65535.
constexpr int32_t kMaxSide = 65535;
// Labels are stored in an int16_t map, and 32767 is the largest one that stays positive there.
constexpr int32_t kMaxCapacity = 32767;

// A set of runs joined by parent links. While the mask is scanned, parent is the index of a higher
// entry; ResolveLabels then overwrites it with the final region id, after which it is no longer a
// link.
struct RunEntry {
  uint32_t parent;  // 0: a root (entry 0 stands for no label)
  uint32_t count;
  uint16_t firstCol, lastCol;
  uint16_t firstRow, lastRow;
};

// Ends because each link leads to a higher entry number. Valid during the scan only, before
// ResolveLabels replaces the links with ids.
uint32_t RootOf(const RunEntry* table, uint32_t e) {
  while (table[e].parent != 0) e = table[e].parent;
  return e;
}

// Final ids in creation order (entries are handed out downward).
int32_t ResolveLabels(TRegionLabelItem* records, RunEntry* table, uint32_t firstEntry, uint32_t nextFree) {
  int32_t ids = 0;
  // Walking from the highest entry down meets every parent before its children. With entries 7, 6
  // and 5, where 5 hangs under 7: 7 becomes id 1, 6 becomes id 2, and 5 reads table[7].parent and
  // gets id 1. Ids start at 1, while the record index starts at 0.
  for (uint32_t e = firstEntry; e > nextFree; --e) {
    RunEntry& r = table[e];
    if (r.parent == 0) {
      ++ids;
      TRegionLabelItem& rec = records[ids - 1];
      rec.area = static_cast<int32_t>(r.count);
      rec.index = ids - 1;
      rec.left = r.firstCol;
      rec.right = r.lastCol;
      rec.top = r.firstRow;
      rec.bottom = r.lastRow;
      r.parent = static_cast<uint32_t>(ids);
    } else {
      const int32_t id = static_cast<int32_t>(table[r.parent].parent);  // parent already resolved
      TRegionLabelItem& rec = records[id - 1];
      // Each entry counted just the pixels of runs written under its own number, so the region's
      // area and box are complete only after all its entries are folded in.
      rec.area += static_cast<int32_t>(r.count);
      rec.left = std::min<int32_t>(rec.left, r.firstCol);
      rec.top = std::min<int32_t>(rec.top, r.firstRow);
      rec.right = std::max<int32_t>(rec.right, r.lastCol);
      rec.bottom = std::max<int32_t>(rec.bottom, r.lastRow);
      r.parent = static_cast<uint32_t>(id);
    }
  }
  return ids;
}

// Drops the records whose index is negative, closes the gaps and rewrites the map to match. With
// four regions and the second dropped, newId is {0, 1, 0, 2, 3}: pixels of region 2 become
// background and those of region 3 become 2.
void Compact(TRegionLabel* lab) {
  std::vector<int16_t> newId(static_cast<size_t>(lab->count) + 1, 0);
  int32_t kept = 0;
  for (int32_t i = 0; i < lab->count; ++i) {
    if (lab->regions[i].index < 0) continue;
    newId[static_cast<size_t>(i) + 1] = static_cast<int16_t>(kept + 1);
    // Copying forward within the same array works because kept never runs ahead of i.
    lab->regions[kept] = lab->regions[i];
    lab->regions[kept].index = kept;
    ++kept;
  }
  for (int32_t i = kept; i < lab->count; ++i) lab->regions[i] = TRegionLabelItem{};
  const size_t pixels = static_cast<size_t>(lab->width) * static_cast<size_t>(lab->height);
  for (size_t p = 0; p < pixels; ++p) {
    const int16_t v = lab->map[p];
    lab->map[p] = (v > 0 && v <= lab->count) ? newId[static_cast<size_t>(v)] : 0;
  }
  lab->count = kept;
}

}  // namespace

extern "C" {

// Allocates the record table and the label map for a width x height window at (x0, y0) of a larger
// plane. Returns the map, or null with nothing left allocated. The map's contents are not set
// here: RegionLabel clears it, while RegionLabel_Self expects the caller to have filled it.
int16_t* ImagePreprocess_TRegionLabel_Init(MMEM_POOL pool, TRegionLabel* lab, int32_t x0, int32_t y0, int32_t width,
                                           int32_t height, int32_t srcPitch, int32_t srcHeight, int32_t capacity) {
  if (lab == nullptr) return nullptr;
  std::memset(lab, 0, sizeof *lab);
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || capacity < 1 || capacity > kMaxCapacity)
    return nullptr;
  lab->regions = static_cast<TRegionLabelItem*>(MMemAlloc(pool, sizeof(TRegionLabelItem) * capacity));
  if (lab->regions == nullptr) return nullptr;
  std::memset(lab->regions, 0, sizeof(TRegionLabelItem) * capacity);
  lab->map = static_cast<int16_t*>(MMemAlloc(pool, uint64_t{2} * width * height));
  if (lab->map == nullptr) {
    MMemFree(pool, lab->regions);
    lab->regions = nullptr;
    return nullptr;
  }
  lab->x0 = x0;
  lab->y0 = y0;
  lab->width = width;
  lab->height = height;
  lab->srcPitch = srcPitch;
  lab->srcHeight = srcHeight;
  lab->capacity = capacity;
  lab->count = 0;
  return lab->map;
}

// Needs the pool that Init was given. The sizes and count stay as they were; the labelling
// functions recognise a cleared struct by its null pointers.
void ImagePreprocess_TRegionLabel_Clear(MMEM_POOL pool, TRegionLabel* lab) {
  if (lab == nullptr) return;
  MMemFree(pool, lab->map);
  MMemFree(pool, lab->regions);
  lab->map = nullptr;
  lab->regions = nullptr;
}

// Labels the window of mask that lab describes and returns the region count. Bad arguments give
// -1; a failed allocation gives -1 or -2, which is also stored in lab->count.
int32_t ImagePreprocess_TRegionLabel_RegionLabel(MMEM_POOL pool, TRegionLabel* lab, const uint8_t* mask,
                                                 int32_t connectivity, uint8_t foreground, int32_t relabel) {
  if (lab == nullptr || lab->map == nullptr || lab->regions == nullptr || mask == nullptr) return -1;
  const int32_t w = lab->width, h = lab->height;
  std::memset(lab->regions, 0, sizeof(TRegionLabelItem) * lab->capacity);
  std::memset(lab->map, 0, size_t{2} * w * h);
  // One slot per column is enough, since a run sees at most w pixels of the row above.
  uint32_t* seen = static_cast<uint32_t*>(MMemAlloc(pool, uint64_t{4} * w));
  if (seen == nullptr) return lab->count = -1;
  RunEntry* table = static_cast<RunEntry*>(MMemAlloc(pool, sizeof(RunEntry) * lab->capacity));
  if (table == nullptr) {
    MMemFree(pool, seen);
    return lab->count = -2;
  }
  std::memset(table, 0, sizeof(RunEntry) * lab->capacity);
  // Entry 0 is reserved for "no label", so a capacity of 8 gives seven usable entries, 7 down to
  // 1. No more than seven regions can result, which also keeps the records within bounds.
  const uint32_t firstEntry = static_cast<uint32_t>(lab->capacity - 1);
  uint32_t nextFree = firstEntry;  // the next entry to hand out; 0 when none is left
  // Only the value 4 asks for edge contact; any other value also joins diagonals.
  const bool eight = connectivity != 4;

  for (int32_t y = 0; y < h; ++y) {
    // The mask is addressed in the source plane through x0, y0 and srcPitch, while the map is
    // addressed from the window's own corner.
    const uint8_t* row = mask + int64_t{lab->y0 + y} * lab->srcPitch + lab->x0;
    int16_t* mrow = lab->map + int64_t{y} * w;
    const int16_t* above = y > 0 ? mrow - w : nullptr;
    // Rows are scanned right to left, so ids rise from top to bottom and, within a row, from right
    // to left.
    int32_t x = w - 1;
    while (x >= 0) {
      if (row[x] != foreground) {
        --x;
        continue;
      }
      const int32_t b = x;
      while (x >= 0 && row[x] == foreground) --x;
      const int32_t a = x + 1;
      // Distinct labels of the row above that touch this run.
      int32_t nseen = 0;
      if (above != nullptr) {
        // With diagonals allowed, the run also touches one column beyond each end, clamped to the
        // row.
        const int32_t lo = eight ? std::max(a - 1, 0) : a, hi = eight ? std::min(b + 1, w - 1) : b;
        for (int32_t k = lo; k <= hi; ++k) {
          const uint32_t v = static_cast<uint16_t>(above[k]);
          // Neighbouring pixels with the same label are skipped cheaply here; the search below
          // catches a label that comes back after a gap, as when a run lies under both arms of one
          // region.
          if (v == 0 || (k > lo && static_cast<uint16_t>(above[k - 1]) == v)) continue;
          bool dup = false;
          for (int32_t s = 0; s < nseen && !dup; ++s) dup = seen[s] == v;
          if (!dup) seen[nseen++] = v;
        }
      }
      uint32_t target = 0;
      if (nseen == 0) {
        if (nextFree == 0) continue;  // table exhausted: the run stays unlabelled
        target = nextFree--;
        table[target] = RunEntry{0, 0, static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(y),
                                 static_cast<uint16_t>(y)};
      } else if (nseen == 1) {
        // This may be an entry that was merged earlier and is not a root. That does no harm,
        // because ResolveLabels adds its pixels to the right region.
        target = seen[0];
      } else {
        uint32_t winner = 0;
        // The highest root wins, which keeps every parent above its children as ResolveLabels
        // requires. Take capacity 8 with rows 1 0 1 and 1 1 1: the right pixel gets entry 7 and
        // the left one 6. The second row touches both, so 6 is linked to 7, whose count becomes 1
        // + 3 = 4; resolving adds the last pixel for an area of 5.
        for (int32_t s = 0; s < nseen; ++s) winner = std::max(winner, RootOf(table, seen[s]));
        for (int32_t s = 0; s < nseen; ++s) {
          // Relinks every entry on the way up, not just the root, which keeps the chains short.
          // The next link is read before it is overwritten, and the winner is left alone so that
          // it stays a root.
          for (uint32_t e = seen[s]; e != 0;) {
            const uint32_t up = table[e].parent;
            if (e < winner) table[e].parent = winner;
            e = up;
          }
        }
        target = winner;
      }
      RunEntry& t = table[target];
      // firstRow needs no update, because rows are visited from top to bottom and the entry was
      // opened on this row or an earlier one.
      if (nseen != 0) {
        t.firstCol = static_cast<uint16_t>(std::min<int32_t>(t.firstCol, a));
        t.lastCol = static_cast<uint16_t>(std::max<int32_t>(t.lastCol, b));
        t.lastRow = static_cast<uint16_t>(y);
      }
      t.count += static_cast<uint32_t>(b - a + 1);
      for (int32_t k = a; k <= b; ++k) mrow[k] = static_cast<int16_t>(target);
    }
  }
  const int32_t ids = ResolveLabels(lab->regions, table, firstEntry, nextFree);
  // Without relabel the map keeps run-table entry numbers, 7 for the first region at capacity 8,
  // and these do not index the records.
  if (relabel) {
    const size_t pixels = size_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h);
    for (size_t p = 0; p < pixels; ++p) {
      const uint32_t v = static_cast<uint16_t>(lab->map[p]);
      if (v != 0) lab->map[p] = static_cast<int16_t>(table[v].parent);
    }
  }
  MMemFree(pool, table);
  MMemFree(pool, seen);
  return lab->count = ids;
}

// Relabels the map in place: every non-zero value counts as foreground, whatever it was before.
// Regions grow pixel by pixel and are merged where they meet. Returns 0 on bad arguments.
int32_t ImagePreprocess_TRegionLabel_RegionLabel_Self(MMEM_POOL, TRegionLabel* lab, int32_t connectivity) {
  if (lab == nullptr || lab->map == nullptr || lab->regions == nullptr) return 0;
  const int32_t w = lab->width, h = lab->height;
  // Here only the value 8 joins diagonals; anything else means edge contact.
  const bool eight = connectivity == 8;
  TRegionLabelItem* rec = lab->regions;
  std::memset(rec, 0, sizeof(TRegionLabelItem) * lab->capacity);
  int32_t count = 0;
  // Records merged into another hold the complement of the survivor's index.
  auto root = [rec](int32_t i) {
    while (rec[i].index < 0) i = ~rec[i].index;
    return i;
  };
  // Whether a pixel has been relabelled in this pass: every earlier pixel in
  // scan order has, and holds an id of this pass (or 0 for background).
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      int16_t& px = lab->map[int64_t{y} * w + x];
      if (px == 0) continue;
      // Four slots suffice, for the left pixel and the three above; pixels further on still hold
      // their old values and must not be read as ids.
      int32_t roots[4];
      int32_t nroots = 0;
      auto look = [&](int32_t nx, int32_t ny) {
        if (nx < 0 || ny < 0 || nx >= w) return;
        const int16_t v = lab->map[int64_t{ny} * w + nx];
        if (v <= 0 || v > count) return;
        const int32_t r = root(v - 1);
        for (int32_t k = 0; k < nroots; ++k)
          if (roots[k] == r) return;
        roots[nroots++] = r;
      };
      look(x - 1, y);
      look(x, y - 1);
      if (eight) {
        look(x - 1, y - 1);
        look(x + 1, y - 1);
      }
      if (nroots == 0) {
        if (count < lab->capacity) {
          rec[count] = TRegionLabelItem{1, count, x, y, x, y, 0, 0, 0, 0, 0};
          ++count;
          px = static_cast<int16_t>(count);
        } else {
          px = 0;  // no record left for it
        }
        continue;
      }
      // The lowest index, the region opened first, survives, so links run downward and root()
      // comes to an end.
      int32_t survivor = *std::min_element(roots, roots + nroots);
      TRegionLabelItem& s = rec[survivor];
      for (int32_t k = 0; k < nroots; ++k) {
        if (roots[k] == survivor) continue;
        TRegionLabelItem& m = rec[roots[k]];
        s.area += m.area;
        s.left = std::min(s.left, m.left);
        s.top = std::min(s.top, m.top);
        s.right = std::max(s.right, m.right);
        s.bottom = std::max(s.bottom, m.bottom);
        // The complement is negative even for survivor 0 (~0 is -1), which a plain minus sign
        // could not show.
        m.index = ~survivor;
      }
      s.area += 1;
      s.left = std::min(s.left, x);
      s.top = std::min(s.top, y);
      s.right = std::max(s.right, x);
      s.bottom = std::max(s.bottom, y);
      px = static_cast<int16_t>(survivor + 1);
    }
  }
  // Survivors to the front, the map rewritten old id to new id.
  std::vector<int16_t> newId(static_cast<size_t>(count) + 1, 0);
  int32_t kept = 0;
  // New ids must be worked out before the records move, since root() follows links that the move
  // overwrites. With three records and the second merged into the first, newId becomes {0, 1, 1,
  // 2}.
  for (int32_t i = 0; i < count; ++i)
    if (rec[i].index >= 0) newId[static_cast<size_t>(i) + 1] = static_cast<int16_t>(++kept);
  for (int32_t i = 0; i < count; ++i)
    if (rec[i].index < 0) newId[static_cast<size_t>(i) + 1] = newId[static_cast<size_t>(root(i)) + 1];
  int32_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (rec[i].index < 0) continue;
    rec[next] = rec[i];
    rec[next].index = next;
    ++next;
  }
  for (int32_t i = next; i < count; ++i) rec[i] = TRegionLabelItem{};
  const size_t pixels = size_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h);
  for (size_t p = 0; p < pixels; ++p) {
    const int16_t v = lab->map[p];
    if (v > 0 && v <= count) lab->map[p] = newId[static_cast<size_t>(v)];
  }
  return lab->count = kept;
}

// Carries out the removals that the two filters below merely marked when they ran with relabel
// below 1.
int32_t ImagePreprocess_ResetRegionLabel(MMEM_POOL, TRegionLabel* lab) {
  if (lab == nullptr || lab->map == nullptr || lab->count <= 0) return 0;
  Compact(lab);
  return lab->count;
}

// Marks regions outside the limits by setting index to -1, and never clears a mark set earlier.
// With relabel below 1 it stops there and returns the old count; otherwise it compacts and returns
// the new one.
int32_t ImagePreprocess_SD_Filter_Size(MMEM_POOL, TRegionLabel* lab, int32_t maxArea, int32_t minArea,
                                       int32_t minExtent, int32_t maxExtent, int32_t relabel) {
  if (lab == nullptr || lab->count <= 0) return 0;
  const int32_t before = lab->count;
  for (int32_t i = 0; i < lab->count; ++i) {
    TRegionLabelItem& r = lab->regions[i];
    // The extent limits are not symmetric: maxExtent 10 allows a side of up to 10 pixels, while
    // minExtent 3 demands at least 4. Both sides must pass.
    const bool keep = r.area >= minArea && r.area <= maxArea && r.right - r.left < maxExtent &&
                      r.bottom - r.top < maxExtent && r.bottom - r.top + 1 > minExtent &&
                      r.right - r.left + 1 > minExtent;
    if (!keep) r.index = -1;
  }
  if (relabel < 1) return before;
  Compact(lab);
  return lab->count;
}

int32_t ImagePreprocess_SD_Filter_Shape(MMEM_POOL, TRegionLabel* lab, int32_t, int32_t relabel) {
  if (lab == nullptr || lab->count <= 0) return 0;
  const int32_t before = lab->count;
  for (int32_t i = 0; i < lab->count; ++i) {
    TRegionLabelItem& r = lab->regions[i];
    // Drops thin shapes that fill less than about a thirtieth of their box. A diagonal of 61
    // pixels gives 1830 against 60 x 60 = 3600 and goes; a region one pixel high or wide has a
    // product of 0 and stays.
    if (int64_t{r.area} * 30 < int64_t{r.right - r.left} * (r.bottom - r.top)) r.index = -1;
  }
  if (relabel < 1) return before;
  Compact(lab);
  return lab->count;
}

}  // extern "C"
