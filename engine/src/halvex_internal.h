// The moving-object clean-up's working parts, shared by its entry points
// (halvex_select.cpp), its frame choosers (halvex_choosers.cpp) and its
// re-derived change maps (halvex_diff_map.cpp). Region boxes of the label
// records are inclusive; the clean-up's own box arithmetic (margins, the
// face test, overlap of boxes) works on exclusive boxes made by
// ExclusiveBox, in one place.
#pragma once

#include "engine/engine_images.h"
#include "engine/region_label.h"
#include "engine_context.h"

namespace opta_engine {

constexpr int32_t kHalvexRegionRoom = 500;     // regions per label record
constexpr int32_t kHalvexMaxCandidates = 10;   // frames a candidate row can hold
constexpr int32_t kHalvexWantedFrames = 5;     // a completed row: min(n, 5) frames

inline MRECT ExclusiveBox(const TRegionLabelItem& r) { return MRECT{r.left, r.top, r.right + 1, r.bottom + 1}; }

// Label records that free themselves.
struct LabelRecord {
  MMEM_POOL pool = nullptr;
  TRegionLabel lab{};
  LabelRecord() = default;
  LabelRecord(const LabelRecord&) = delete;
  LabelRecord& operator=(const LabelRecord&) = delete;
  ~LabelRecord() { ImagePreprocess_TRegionLabel_Clear(pool, &lab); }
  bool Init(MMEM_POOL p, int32_t w, int32_t h, int32_t srcPitch, int32_t room) {
    pool = p;
    return ImagePreprocess_TRegionLabel_Init(p, &lab, 0, 0, w, h, srcPitch, h, room) != nullptr;
  }
};

// A grey image of the pool that frees itself.
struct PoolImage {
  MMEM_POOL pool = nullptr;
  QSVL_OFFSCREEN* image = nullptr;
  PoolImage() = default;
  PoolImage(const PoolImage&) = delete;
  PoolImage& operator=(const PoolImage&) = delete;
  ~PoolImage() { ImagePreprocess_FreeImage_QOD(&image, pool); }
  bool Create(MMEM_POOL p, int32_t w, int32_t h, uint32_t format) {
    pool = p;
    return ImagePreprocess_CreateImage_QOD(&image, w, h, format, p) == MERR_NONE;
  }
};

// n rows of kHalvexMaxCandidates frame numbers behind their n row
// pointers, zeroed, in one pool block; null when it cannot be had.
int32_t** HalvexAllocFrameTable(MMEM_POOL pool, int32_t n);
// Per pixel, accumulator += 1 where the mask is non-zero (same size).
void AccumulateMask(QSVL_OFFSCREEN* accumulator, const QSVL_OFFSCREEN* mask);
// Pixels where a > t and b > t.
int64_t CountOverlapPixels(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, int32_t t);
// Drops from a each region lying mostly inside a much larger region of b
// (b's area at least 20 times, a fifth of a's pixels inside it), then
// compacts a.
void HalvexDropEnclosedRegions(MMEM_POOL pool, TRegionLabel* a, const TRegionLabel* b);

// Inside rect (exclusive; null: width x height): mode 1 turns bytes below
// t into 0 and the others into 255; other modes turn bytes 1..t into 255
// and the others into 0.
void ThresholdMask(uint8_t* map, int32_t width, int32_t height, int32_t pitch, const MRECT* rect, uint8_t t,
                   int32_t mode);
// Every non-zero byte inside rect (null: pitch x height) becomes value.
void HalvexRecolorMask(uint8_t* map, int32_t pitch, int32_t height, const MRECT* rect, uint8_t value);
// Non-zero pixels 4-connected through non-zero pixels to a 255 pixel
// become 255, the other non-zero ones 128. MERR_NO_MEMORY (map unchanged)
// without a work copy.
MERR_CODE QSegRegionGrowLabel(MMEM_POOL pool, uint8_t* map, int32_t width, int32_t height);
// The cleaned binary change map of a 4:4:4 frame against a background of
// its size (map pitch = width); returns the brightness offset of the
// second difference map. *status: 0, or MERR_NO_MEMORY with an empty map.
int32_t GetFrameDiffMap_Optimized2(MMEM_POOL pool, const QSVL_OFFSCREEN* frame, const QSVL_OFFSCREEN* background,
                                   uint8_t* map, const int32_t offset[2], MERR_CODE* status);

// The reference and its candidates, chosen by the engine or fixed by the
// caller; frames gets *count entries, the reference first.
MERR_CODE HalvexChooseFrames(PreprocessorContext* c, int32_t* frames, uint32_t* count, uint32_t* found);
MERR_CODE HalvexChooseFramesFixedRef(PreprocessorContext* c, int32_t reference, int32_t* frames, uint32_t* count,
                                     uint32_t* found);

}  // namespace opta_engine
