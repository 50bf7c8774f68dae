// The clean-up's re-derived change map of one candidate frame against the
// candidates' own background: a strict colour difference opened and
// size-filtered finds the objects, a looser one redrawn only around them
// gives their full extent, spur trimming and two marked erosions drop
// thin noise, and region growing brings back whole every object that
// survived; holes inside the kept objects are filled.
#include "halvex_internal.h"

#include "engine/binary_morphology.h"
#include "engine/difference_maps.h"

#include <algorithm>
#include <cstring>

namespace opta_engine {

namespace {

constexpr uint8_t kSet = 255;
constexpr uint8_t kFaint = 128;  // changed, but not (yet) part of an object
constexpr uint8_t kStrictLuma = 15, kLooseLuma = 10;
constexpr int kOpeningSteps = 3;
constexpr int32_t kObjectRoom = 1000;
constexpr int32_t kObjectMinArea = 30, kObjectMinExtent = 5;
constexpr int32_t kKeptMinArea = 20, kKeptMinExtent = 3;
constexpr int32_t kSmallObjectHeight = 52, kSmallObjectMargin = 25;
constexpr uint8_t kInsideMargin = 200;  // the threshold that keeps only pixels recoloured to 255
constexpr uint8_t kSpurFirst = 255, kSpurSecond = 127;
constexpr int32_t kSpurThreshold = 63;
constexpr uint8_t kFirstErosion = 255, kSecondErosion = 195;

// Opening: three erosions, then three dilations.
void Open(uint8_t* map, int32_t w, int32_t h) {
  for (int k = 0; k < kOpeningSteps; ++k) ImagePreprocess_Erode_QAP(map, w, w, h);
  for (int k = 0; k < kOpeningSteps; ++k) ImagePreprocess_Dilate_QAP(map, w, w, h);
}

// Labels the 255 pixels and keeps the regions that pass the size filter.
bool LabelAndFilter(MMEM_POOL pool, TRegionLabel* lab, const uint8_t* map, int32_t connectivity, int32_t minArea,
                    int32_t minExtent) {
  if (ImagePreprocess_TRegionLabel_RegionLabel(pool, lab, map, connectivity, kSet, 1) < 0) return false;
  ImagePreprocess_SD_Filter_Size(pool, lab, lab->width * lab->height, minArea, minExtent,
                                 std::max(lab->width, lab->height), 1);
  return true;
}

// The new map's changes count only near the objects found before: all
// turn faint, then those inside each object's box grown by its margin
// return to 255, and the faint ones vanish.
void KeepNearObjects(uint8_t* map, int32_t w, int32_t h, const TRegionLabel& objects) {
  HalvexRecolorMask(map, w, h, nullptr, kFaint);
  for (int32_t i = 0; i < objects.count; ++i) {
    const MRECT box = ExclusiveBox(objects.regions[i]);
    const int32_t height = box.bottom - box.top;
    const int32_t m = height < kSmallObjectHeight ? kSmallObjectMargin : height / 2;
    const MRECT grown{std::max(box.left - m, 0), std::max(box.top - m, 0), std::min(box.right + m, w),
                      std::min(box.bottom + m, h)};
    HalvexRecolorMask(map, w, h, &grown, kSet);
  }
  ThresholdMask(map, w, h, w, nullptr, kInsideMargin, 1);
}

// Spur trimming through a scratch map, then two erosions whose lost pixels
// keep their markers for the region growing.
bool TrimAndErode(MMEM_POOL pool, uint8_t* map, int32_t w, int32_t h) {
  uint8_t* scratch = static_cast<uint8_t*>(MMemAlloc(pool, static_cast<uint64_t>(w) * static_cast<uint64_t>(h)));
  if (scratch == nullptr) return false;
  ImagePreprocess_Erode_OnePixel_QAP(map, scratch, w, w, h, kSpurFirst);
  ImagePreprocess_Erode_OnePixel_QAP(scratch, map, w, w, h, kSpurSecond);
  MMemFree(pool, scratch);
  ImagePreprocess_ReThreshold_QAP(map, w, w, h, kSpurThreshold);
  ImagePreprocess_Erode_QAP2(map, w, w, h, kFirstErosion);
  ImagePreprocess_Erode_QAP2(map, w, w, h, kSecondErosion);
  return true;
}

// The map becomes the kept regions with their holes filled.
void DrawRegions(uint8_t* map, int32_t w, int32_t h, const TRegionLabel& lab) {
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t p = 0; p < pixels; ++p) map[p] = lab.map[p] > 0 ? kSet : 0;
  ImagePreprocess_FillHoleInRegion(&lab, map);
}

}  // namespace

void ThresholdMask(uint8_t* map, int32_t width, int32_t height, int32_t pitch, const MRECT* rect, uint8_t t,
                   int32_t mode) {
  if (map == nullptr || width < 1 || height < 1 || pitch < width) return;
  const MRECT r = rect ? *rect : MRECT{0, 0, width, height};
  const int32_t l = std::max(r.left, 0), top = std::max(r.top, 0);
  const int32_t rt = std::min(r.right, width), b = std::min(r.bottom, height);
  for (int32_t y = top; y < b; ++y) {
    uint8_t* row = map + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int32_t x = l; x < rt; ++x) {
      if (mode == 1) row[x] = row[x] < t ? 0 : kSet;
      else row[x] = (row[x] >= 1 && row[x] <= t) ? kSet : 0;
    }
  }
}

void HalvexRecolorMask(uint8_t* map, int32_t pitch, int32_t height, const MRECT* rect, uint8_t value) {
  if (map == nullptr || pitch < 1 || height < 1) return;
  const MRECT r = rect ? *rect : MRECT{0, 0, pitch, height};
  const int32_t l = std::max(r.left, 0), top = std::max(r.top, 0);
  const int32_t rt = std::min(r.right, pitch), b = std::min(r.bottom, height);
  for (int32_t y = top; y < b; ++y) {
    uint8_t* row = map + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    for (int32_t x = l; x < rt; ++x)
      if (row[x] != 0) row[x] = value;
  }
}

MERR_CODE QSegRegionGrowLabel(MMEM_POOL pool, uint8_t* map, int32_t width, int32_t height) {
  if (map == nullptr || width < 1 || height < 1) return MERR_INVALID_PARAM;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  uint8_t* copy = static_cast<uint8_t*>(MMemAlloc(pool, pixels));
  if (copy == nullptr) return MERR_NO_MEMORY;
  std::memcpy(copy, map, pixels);
  HalvexRecolorMask(copy, width, height, nullptr, kFaint);
  // One queue of pixel positions serves every seed in turn; seeds are
  // skipped when it cannot be had.
  int32_t* queue = static_cast<int32_t*>(MMemAlloc(pool, (pixels + 1) * sizeof(int32_t)));
  for (size_t p = 0; p < pixels && queue != nullptr; ++p) {
    if (map[p] != kSet || copy[p] == kSet) continue;
    size_t head = 0, tail = 0;
    copy[p] = kSet;
    queue[tail++] = static_cast<int32_t>(p);
    while (head < tail) {
      const int32_t q = queue[head++], x = q % width, y = q / width;
      // Left, below, right, above.
      const int32_t next[4][2] = {{x - 1, y}, {x, y + 1}, {x + 1, y}, {x, y - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height) continue;
        const size_t k = static_cast<size_t>(n[1]) * static_cast<size_t>(width) + static_cast<size_t>(n[0]);
        if (copy[k] < kSet && map[k] != 0) {
          copy[k] = kSet;
          queue[tail++] = static_cast<int32_t>(k);
        }
      }
    }
  }
  MMemFree(pool, queue);
  std::memcpy(map, copy, pixels);
  MMemFree(pool, copy);
  return MERR_NONE;
}

int32_t GetFrameDiffMap_Optimized2(MMEM_POOL pool, const QSVL_OFFSCREEN* frame, const QSVL_OFFSCREEN* background,
                                   uint8_t* map, const int32_t offset[2], MERR_CODE* status) {
  *status = MERR_INVALID_PARAM;
  if (frame == nullptr || background == nullptr || map == nullptr || background->i32Width < 1 ||
      background->i32Height < 1)
    return 0;
  const int32_t w = background->i32Width, h = background->i32Height;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  LabelRecord objects;
  if (!objects.Init(pool, w, h, w, kObjectRoom)) {
    *status = MERR_NO_MEMORY;
    return 0;
  }
  ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(frame, background, map, w, offset, kStrictLuma);
  Open(map, w, h);
  *status = MERR_NO_MEMORY;
  if (!LabelAndFilter(pool, &objects.lab, map, 8, kObjectMinArea, kObjectMinExtent)) {
    std::memset(map, 0, pixels);
    return 0;
  }
  const int32_t brightness =
      ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP(frame, background, map, w, offset, kLooseLuma);
  KeepNearObjects(map, w, h, objects.lab);
  if (!TrimAndErode(pool, map, w, h) || QSegRegionGrowLabel(pool, map, w, h) != MERR_NONE ||
      !LabelAndFilter(pool, &objects.lab, map, 4, kKeptMinArea, kKeptMinExtent)) {
    std::memset(map, 0, pixels);
    return 0;
  }
  DrawRegions(map, w, h, objects.lab);
  *status = MERR_NONE;
  return brightness;
}

}  // namespace opta_engine
