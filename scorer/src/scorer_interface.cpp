// The scorer's entry points: context creation and release, the three
// scoring calls (evaluation, then ranking) and the blur record of one image.
#include <cmath>
#include <cstring>

#include "scorer/qopc_image.h"
#include "scorer/qopc_scorer.h"
#include "scorer_context.h"

// Runs a scoring call in two stages: an evaluation works on the context, then FinishScoring ranks
// the images and releases the per-frame arrays. The context starts zero-filled, so its pointers
// are null until something is allocated, and QOPC_Uninit releases whatever it still holds.
// QOPC_DetectBlur stands apart from scoring and uses the context only for its pool and for storing
// one blur record.
void* ScorerAllocZeroed(MMEM_POOL pool, uint64_t size) {
  if (size == 0) size = 1;
  void* p = MMemAlloc(pool, size);
  if (p != nullptr) MMemSet(p, 0, size);
  return p;
}

MERR_CODE QOPC_Init(MMEM_POOL pool, QOPC_HANDLE* out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  QOPC_CONTEXT* ctx = static_cast<QOPC_CONTEXT*>(ScorerAllocZeroed(pool, sizeof(QOPC_CONTEXT)));
  if (ctx == nullptr) return MERR_NO_MEMORY;
  ctx->pool = pool;
  *out = ctx;
  return MERR_NONE;
}

MERR_CODE QOPC_Uninit(QOPC_HANDLE* handle) {
  if (handle == nullptr || *handle == nullptr) return MERR_NONE;
  QOPC_CONTEXT* ctx = *handle;
  // The blocks go before the context, because the context holds the pool and the pointers to them.
  ReleaseMovingBlock(ctx);
  ReleaseFrameArrays(ctx);
  MMemFree(ctx->pool, ctx);
  *handle = nullptr;
  return MERR_NONE;
}

namespace {

// Ranking after a successful evaluation; the per-frame arrays are
// released whatever happened.
MERR_CODE FinishScoring(QOPC_CONTEXT* ctx, MERR_CODE evaluated, QOPC_RESULT* result) {
  MERR_CODE rc = evaluated;
  // An evaluation error is returned unchanged and skips the ranking. A null result is noticed only
  // here, after the frames have been evaluated.
  if (rc == MERR_NONE) rc = (ctx == nullptr || result == nullptr) ? MERR_INVALID_PARAM : RankImages(ctx, result);
  if (ctx != nullptr) ReleaseFrameArrays(ctx);
  return rc;
}

}  // namespace

MERR_CODE QOPC_Optasnap(QOPC_HANDLE ctx, const QSVL_OFFSCREEN* frames, const QOPC_PARAM* params,
                        int64_t n, QOPC_RESULT* result) {
  return FinishScoring(ctx, EvaluateImageList(ctx, frames, params, nullptr, n), result);
}

MERR_CODE QOPC_OptasnapWithPreProcess(QOPC_HANDLE ctx, const QSVL_OFFSCREEN* frames,
                                      const QOPC_BUFFER* block, int64_t n, QOPC_RESULT* result) {
  return FinishScoring(ctx, EvaluateImageListWithFaces(ctx, frames, block, nullptr, n), result);
}

MERR_CODE QOPC_OptasnapWithPreProcessBlur(QOPC_HANDLE ctx, const QSVL_OFFSCREEN* frames,
                                          const QOPC_BUFFER* block,
                                          const PREPROCESSOR_BLUR_DATA* blur, int64_t n,
                                          QOPC_RESULT* result) {
  if (blur == nullptr) return QOPC_OptasnapWithPreProcess(ctx, frames, block, n, result);
  // Every record is checked before any frame is evaluated, so one bad entry rejects the whole list
  // early.
  for (int64_t k = 0; k < n; ++k)
    if (blur[k].pBuf == nullptr || blur[k].size != QOPC_BLURINFO_SIZE) return MERR_INVALID_PARAM;
  return FinishScoring(ctx, EvaluateImageListWithFaces(ctx, frames, block, blur, n), result);
}

MERR_CODE QOPC_DetectBlur(QOPC_HANDLE ctx, const QSVL_OFFSCREEN* image, QOPC_BUFFER* out) {
  if (ctx == nullptr || image == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  const uint32_t f = image->u32PixelArrayFormat;
  if (f != QSVL_FORMAT_I420 && f != QSVL_FORMAT_I422H && f != QSVL_FORMAT_NV12 &&
      f != QSVL_FORMAT_NV21)
    return MERR_INVALID_PARAM;
  float s = 0.0f;
  const MERR_CODE rc = imgEvaluateSharpness(ctx->pool, image, &s, nullptr);
  if (rc != MERR_NONE) return rc;
  // The record is written only after a successful measurement, so a failed call leaves the
  // previous one intact.
  ctx->blurRecord.width = static_cast<uint32_t>(image->i32Width);
  ctx->blurRecord.height = static_cast<uint32_t>(image->i32Height);
  ctx->blurRecord.pixelFormat = f;
  // Stored in ten-thousandths, rounded to nearest by adding 0.5 before the cast truncates: 1.23456
  // becomes 12346.
  ctx->blurRecord.sharpness = static_cast<int32_t>(std::fmaf(s, 10000.0f, 0.5f));
  // The caller gets a pointer into the context, not a copy: the next successful call on this
  // context overwrites it, and QOPC_Uninit ends its life.
  out->data = reinterpret_cast<uint8_t*>(&ctx->blurRecord);
  out->size = QOPC_BLURINFO_SIZE;
  return MERR_NONE;
}
