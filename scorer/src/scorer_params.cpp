// Per-frame parameter records of the scorer: the face and alignment
// records, each kind in one zero-filled block owned through params[0].
#include <cstdint>

#include "scorer/qopc_scorer.h"
#include "scorer_context.h"

MERR_CODE QOPC_GetDefaultParam(QOPC_PARAM* param) {
  if (param == nullptr) return MERR_INVALID_PARAM;
  param->align = nullptr;
  param->face = nullptr;
  return MERR_NONE;
}

MERR_CODE allocParamsFace(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  if (params == nullptr || n < 1) return MERR_INVALID_PARAM;
  QOPC_FACE* block = nullptr;
  if (static_cast<uint64_t>(n) <= UINT64_MAX / sizeof(QOPC_FACE))
    block = static_cast<QOPC_FACE*>(ScorerAllocZeroed(pool, n * sizeof(QOPC_FACE)));
  if (block == nullptr) {
    freeParamsFace(pool, params, n);
    return MERR_NO_MEMORY;
  }
  for (int64_t k = 0; k < n; ++k) {
    QOPC_FACE* f = &block[k];
    f->rects = f->rectStore;
    f->orientation = f->orientationStore;
    f->eye = f->eyeStore;
    f->smile = f->smileStore;
    params[k].face = f;
  }
  return MERR_NONE;
}

void freeParamsFace(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  if (params == nullptr || params[0].face == nullptr) return;
  MMemFree(pool, params[0].face);
  for (int64_t k = 0; k < n; ++k) params[k].face = nullptr;
}

MERR_CODE allocParamsAlign(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  if (params == nullptr || n < 1) return MERR_INVALID_PARAM;
  QOPC_ALIGNMENT* block = nullptr;
  if (static_cast<uint64_t>(n) <= UINT64_MAX / sizeof(QOPC_ALIGNMENT))
    block = static_cast<QOPC_ALIGNMENT*>(ScorerAllocZeroed(pool, n * sizeof(QOPC_ALIGNMENT)));
  if (block == nullptr) {
    freeParamsAlign(pool, params, n);
    return MERR_NO_MEMORY;
  }
  for (int64_t k = 0; k < n; ++k) params[k].align = &block[k];
  return MERR_NONE;
}

void freeParamsAlign(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  if (params == nullptr || params[0].align == nullptr) return;
  MMemFree(pool, params[0].align);
  for (int64_t k = 0; k < n; ++k) params[k].align = nullptr;
}

MERR_CODE allocParams(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  MERR_CODE rc = allocParamsFace(pool, params, n);
  if (rc == MERR_NONE) rc = allocParamsAlign(pool, params, n);
  if (rc != MERR_NONE) freeParams(pool, params, n);
  return rc;
}

void freeParams(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  if (params == nullptr) return;
  if (params[0].align != nullptr) freeParamsAlign(pool, params, n);
  if (params[0].face != nullptr) freeParamsFace(pool, params, n);
}
