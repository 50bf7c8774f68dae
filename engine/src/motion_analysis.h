// Shared state of the action and sequence selection: per-frame object
// counts, boxes, areas and centroids, and the frame pickers.
#pragma once

#include "engine/action_selection.h"
#include "engine/region_label.h"
#include "engine_context.h"

namespace opta_engine {

// Box-pair table: n pointers, then n slots of two boxes, in one block.
MRECT** AllocBoxPairTable(MMEM_POOL pool, int32_t n);

struct MotionFrames {
  int32_t n;
  int32_t width, height;  // the analysis image (the change masks' size)
  int32_t* counts;        // objects per frame: 0, 1 or 2
  int32_t* areas;
  TRegionPoint* centroids;
  MRECT** boxes;          // current boxes (fragments merged)
  MRECT** saved;          // boxes as the workers found them, after trimming
  QSVL_OFFSCREEN** masks; // final change masks
  const MRECT* valid;     // valid rectangles, at twice the analysis scale
};

struct PickResult {
  int32_t entries;
  int32_t positions;
};

void CalcPickSpacing(const MotionFrames& m, MRECT** boxes, bool useCentroids, int32_t first, int32_t last,
                     int32_t count, int32_t direction, int32_t mode, int32_t* a, int32_t* b, int32_t* c);

PickResult PickFrames(MMEM_POOL pool, const MotionFrames& m, MRECT** boxes, bool useCentroids, MRECT* entryBoxes,
                      uint32_t* listA, uint32_t* listB, int32_t count, int32_t first, int32_t last, int32_t s,
                      int32_t a, int32_t maxWH, int32_t direction, int32_t seed, bool sequence);

// Returns the sequence flag (1 selected, 0 not); *count may shrink.
uint32_t SequenceSelect(MMEM_POOL pool, const MotionFrames& m, MRECT* entryBoxes, int32_t maxWH, int32_t direction,
                        int32_t first, int32_t last, uint32_t* listA, uint32_t* listB, int32_t* count);

inline int32_t Extent(const MRECT& b, int32_t direction) {
  return direction == 1 ? b.right - b.left : b.bottom - b.top;
}
inline bool Crossed(const MRECT& a, const MRECT& b, int32_t ma, int32_t mb, int32_t mode) {
  int32_t out = 0;
  ImagePreprocess_IsCrossed(a, b, ma, mb, mode, &out);
  return out != 0;
}
inline MRECT Union(const MRECT& a, const MRECT& b) {
  int32_t unused = 0;
  return ImagePreprocess_IsCrossed(a, b, 0, 0, -1, &unused);
}

}  // namespace opta_engine
