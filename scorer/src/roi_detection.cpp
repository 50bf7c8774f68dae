// Moving-region detection between two frames: whole-pixel alignment of the
// second frame to the first, a difference map centred on 128, blur, three
// levels, grey opening and closing, and the box of what is not 128.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "scorer/qopc_alignment.h"
#include "scorer/qopc_filters.h"
#include "scorer/qopc_roi.h"

// Compares two frames of the size fixed at creation and reports where they differ as a box, an
// area ratio and the shift found between them. roiInit allocates the record, its alignment state
// and one map buffer, roiCalculate reuses them on each call, and roiUninit frees them through the
// pool kept in the record. The shift decides which pixels are subtracted; blur, thresholds,
// opening and closing then rewrite the same map in place. Because the map belongs to the handle,
// two calculations on one handle must not overlap in time.
struct _tag_ROI_RECORD {
  MMEM_POOL pool;
  QNH_QBDEBLUR* alignment;
  int64_t width;
  int64_t height;
  uint8_t* map;  // pitch (width + 3) & ~3
  int64_t pitch;
};

namespace {

constexpr uint8_t kUnchanged = 128;
constexpr int kLowBelow = 100;   // differences below this: darker in the first frame
constexpr int kHighFrom = 151;   // from this: brighter
constexpr int64_t kBlurDivisor = 128;  // blur size = smaller side / 128 (as a shift of 7)
constexpr int64_t kMorphDivisor = 100;

bool RoiFormat(int64_t f) {
  return f == QSVL_FORMAT_I420 || f == QSVL_FORMAT_I422H || f == QSVL_FORMAT_NV12 ||
         f == QSVL_FORMAT_NV21;
}

}  // namespace

MERR_CODE roiInit(MMEM_POOL pool, int64_t width, int64_t height, int64_t format, ROI_HANDLE* out) {
  // The width limit keeps width + 3 within 32 bits, so the pitch cannot overflow. The format is
  // only checked here and not kept.
  if (out == nullptr || width < 1 || height < 1 || width > INT32_MAX - 3 || height > INT32_MAX ||
      !RoiFormat(format))
    return MERR_INVALID_PARAM;
  auto* r = static_cast<ROI_RECORD*>(MMemAlloc(pool, sizeof(ROI_RECORD)));
  if (r == nullptr) return MERR_NO_MEMORY;
  // The zero fill lets roiUninit see a null map when a later step of this function fails.
  MMemSet(r, 0, sizeof(*r));
  r->pool = pool;
  r->width = width;
  r->height = height;
  r->pitch = (width + 3) & ~int64_t{3};
  MERR_CODE rc = Alignment_Init(pool, &r->alignment);
  if (rc == MERR_NONE) {
    r->map = static_cast<uint8_t*>(MMemAlloc(pool, static_cast<uint64_t>(r->pitch * height)));
    if (r->map == nullptr) rc = MERR_NO_MEMORY;
  }
  if (rc != MERR_NONE) {
    roiUninit(&r);
    return rc;
  }
  *out = r;
  return MERR_NONE;
}

void roiUninit(ROI_HANDLE* handle) {
  if (handle == nullptr || *handle == nullptr) return;
  ROI_RECORD* r = *handle;
  Alignment_Uninit(&r->alignment);
  if (r->map != nullptr) MMemFree(r->pool, r->map);
  MMemFree(r->pool, r);
  *handle = nullptr;
}

MERR_CODE roiCalculate(ROI_HANDLE r, const QSVL_OFFSCREEN* first, const QSVL_OFFSCREEN* second,
                       const QOPC_ALIGNMENT* align, ROI_INFO* out) {
  if (r == nullptr || first == nullptr || second == nullptr || align == nullptr || out == nullptr)
    return MERR_INVALID_PARAM;
  const int64_t w = r->width, h = r->height, pitch = r->pitch;
  for (const QSVL_OFFSCREEN* f : {first, second})
    if (f->i32Width != w || f->i32Height != h || !RoiFormat(f->u32PixelArrayFormat))
      return MERR_INVALID_PARAM;
  if (first->u32PixelArrayFormat != second->u32PixelArrayFormat) return MERR_INVALID_PARAM;

  QSVL_OFFSCREEN frames[2] = {*first, *second};
  QNH_NS_INPUTINFO input{2, {&frames[0], &frames[1]}};
  int64_t shift0[2] = {0, 0}, shift[2] = {0, 0};
  int64_t* pairs[2] = {shift0, shift};
  MERR_CODE rc = Image_Alignment_Video(r->alignment, &input, 0, pairs, 1);
  if (rc != MERR_NONE) return rc;
  const int64_t dx = shift[0], dy = shift[1];
  const uint8_t* a = first->ppu8Plane[0];
  const uint8_t* b = second->ppu8Plane[0];
  if (a == nullptr || b == nullptr || std::llabs(dy) >= h || std::llabs(dx) >= w) return MERR_INVALID_PARAM;

  // Each frame is read with its own pitch (the alignment has checked both).
  const int64_t pa = first->pi32Pitch[0], pb = second->pi32Pitch[0];
  uint8_t* map = r->map;
  MMemSet(map, kUnchanged, static_cast<uint64_t>(pitch * h));
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  // Leaving ay rows and ax columns off both ends keeps the shifted reads in range for either sign
  // of the shift. With h = 100, dy = 3 fills map rows 0 to 93 and dy = -3 fills rows 6 to 99. The
  // map is in the second frame's coordinates, and what is not filled stays at 128.
  for (int64_t y = ay; y < h - ay; ++y) {
    const uint8_t* ra = a + y * pa;
    const uint8_t* rb = b + (y - dy) * pb;
    uint8_t* rm = map + (y - dy) * pitch;
    for (int64_t x = ax; x < w - ax; ++x)
      rm[x - dx] = static_cast<uint8_t>((ra[x] - rb[x - dx] + 255) >> 1);
  }

  rc = GB_GaussianBlurA(r->pool, map, w, h, pitch, QSVL_FORMAT_GRAY, map,
                        std::min(w, h) / kBlurDivisor);
  if (rc != MERR_NONE) return rc;
  // Before blurring, equal pixels give 255 >> 1 = 127, which falls in the middle level. A
  // difference of -56 gives 99 and becomes 0, while +47 gives 151 and becomes 255.
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* rm = map + y * pitch;
    for (int64_t x = 0; x < w; ++x)
      rm[x] = rm[x] < kLowBelow ? 0 : (rm[x] < kHighFrom ? kUnchanged : 255);
  }
  // The radius follows the frame size: a smaller side of 1080 gives 10, and one below 100 gives 0.
  const int64_t radius = std::min(w, h) / kMorphDivisor;
  rc = sbrOpen(r->pool, map, w, h, pitch, 1, map, radius);
  if (rc == MERR_NONE) rc = sbrClose(r->pool, map, w, h, pitch, 1, map, radius);
  if (rc != MERR_NONE) return rc;

  // These starting values make minX < maxX false when no pixel differs, so the box stays all zero.
  // Otherwise right and bottom are exclusive, hence the + 1 below.
  int64_t minX = w, minY = h, maxX = -1, maxY = -1;
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* rm = map + y * pitch;
    for (int64_t x = 0; x < w; ++x)
      if (rm[x] != kUnchanged) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  }
  MRECT box{0, 0, 0, 0};
  if (minX < maxX)
    box = MRECT{static_cast<int32_t>(minX), static_cast<int32_t>(minY), static_cast<int32_t>(maxX + 1),
                static_cast<int32_t>(maxY + 1)};
  int64_t count = 0;
  rc = calMaskArea(map, w, h, pitch, kUnchanged, &box, &count);
  out->box = box;
  // The ratio is relative to the whole frame, not to the box.
  out->ratio = (static_cast<float>(count) / static_cast<float>(w)) / static_cast<float>(h);
  out->dx = dx;
  out->dy = dy;
  return rc;
}
