// Moving-object state of the scorer: per frame the box of what moved (from
// the engine's change masks), whether it is usable, and its changed area.
#include <cstring>

#include "scorer/qopc_scorer.h"
#include "scorer_context.h"

namespace {

constexpr int64_t kMinBoxSide = 11;  // a usable box spans at least this in both directions

}  // namespace

// One zeroed allocation carries three per-frame arrays: rectangles, then flags, then areas. The
// context changes only once the allocation has succeeded. An earlier block must be released first,
// since its pointer is overwritten here.
MERR_CODE AllocMovingBlock(QOPC_CONTEXT* ctx, int64_t count) {
  const uint64_t per = sizeof(MRECT) + 2 * sizeof(int64_t);
  // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
  if (count < 1 || static_cast<uint64_t>(count) > UINT64_MAX / per) return MERR_NO_MEMORY;
  uint8_t* block = static_cast<uint8_t*>(ScorerAllocZeroed(ctx->pool, count * per));
  if (block == nullptr) return MERR_NO_MEMORY;
  ctx->movingRects = reinterpret_cast<MRECT*>(block);
  ctx->movingFlags = reinterpret_cast<int64_t*>(block + count * sizeof(MRECT));
  ctx->movingAreas = ctx->movingFlags + count;
  ctx->movingCapacity = count;
  return MERR_NONE;
}

void ReleaseMovingBlock(QOPC_CONTEXT* ctx) {
  // movingRects is the start of the block, so this one call gives back the flags and areas too.
  if (ctx->movingRects != nullptr) MMemFree(ctx->pool, ctx->movingRects);
  ctx->movingRects = nullptr;
  ctx->movingFlags = nullptr;
  ctx->movingAreas = nullptr;
  ctx->movingCapacity = 0;
}

MERR_CODE calMaskArea(const uint8_t* mask, int64_t width, int64_t height, int64_t pitch,
                      int32_t value, const MRECT* rect, int64_t* count) {
  if (mask == nullptr || count == nullptr) return MERR_INVALID_PARAM;
  int64_t left = 0, top = 0, right = width, bottom = height;
  if (rect != nullptr) {
    left = rect->left;
    top = rect->top;
    right = rect->right;
    bottom = rect->bottom;
  }
  int64_t n = 0;
  // An empty or inverted rectangle counts as 0 without its position being checked.
  if (right > left && bottom > top) {
    // The rectangle is not clipped: one reaching outside the mask is refused.
    if (left < 0 || top < 0 || right > width || bottom > height) return MERR_INVALID_PARAM;
    for (int64_t y = top; y < bottom; ++y) {
      const uint8_t* row = mask + y * pitch;
      // Pixels that differ from value are counted, not those equal to it: bytes 0, 5, 0, 9 with
      // value 0 add 2.
      for (int64_t x = left; x < right; ++x) n += static_cast<int32_t>(row[x]) != value;
    }
  }
  *count = n;
  return MERR_NONE;
}

MERR_CODE SetMovingObjectInfo(QOPC_HANDLE ctx, const QOPC_MOVINGOBJECT* info) {
  if (ctx == nullptr || info == nullptr || info->frames == nullptr) return MERR_INVALID_PARAM;
  const int64_t count = info->count;
  ctx->movingCount = count;
  if (count < 1) {
    ctx->movingMode = 0;
    return MERR_NONE;
  }
  // An existing block is kept; one too small for this count is replaced.
  if (ctx->movingRects != nullptr && ctx->movingCapacity < count) ReleaseMovingBlock(ctx);
  if (ctx->movingRects == nullptr && AllocMovingBlock(ctx, count) != MERR_NONE)
    return MERR_NO_MEMORY;

  int64_t qualifying = 0;
  for (int64_t k = 0; k < count; ++k) {
    const QOPC_MOVINGFRAME& f = info->frames[k];
    if (f.mask != nullptr && (f.left != 0 || f.top != 0 || f.right != 0 || f.bottom != 0))
      ++qualifying;
  }
  // More than half of the frames must have a mask and a box that is not all zero: 3 of 5 is
  // enough, 2 of 4 is not.
  if (qualifying <= count / 2) {
    ctx->movingMode = 0;
    return MERR_NONE;
  }
  ctx->movingMode = 1;
  ctx->maskWidth = info->maskWidth;
  ctx->maskHeight = info->maskHeight;
  for (int64_t k = 0; k < count; ++k) {
    const QOPC_MOVINGFRAME& f = info->frames[k];
    const int64_t w = static_cast<int64_t>(f.right) - f.left;
    const int64_t h = static_cast<int64_t>(f.bottom) - f.top;
    // This is stricter than the count above, which accepts small boxes. The rectangle and area of
    // a skipped frame are not written and may hold values of an earlier call, so the flag has to
    // be read first.
    if (f.mask == nullptr || w < kMinBoxSide || h < kMinBoxSide) {
      ctx->movingFlags[k] = 0;
      continue;
    }
    ctx->movingFlags[k] = 1;
    ctx->movingRects[k] = MRECT{f.left, f.top, f.right, f.bottom};
    // With value 0 the area is the number of non-zero mask bytes inside the box. A box reaching
    // outside the mask ends the whole call with the error.
    const MERR_CODE rc = calMaskArea(f.mask, info->maskWidth, info->maskHeight, info->maskPitch, 0,
                                     &ctx->movingRects[k], &ctx->movingAreas[k]);
    if (rc != MERR_NONE) return rc;
  }
  return MERR_NONE;
}
