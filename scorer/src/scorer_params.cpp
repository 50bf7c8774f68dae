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

namespace {

// Releases the block of one record kind through params[0] and nulls the
// pointer of that kind in every entry.
template <typename T>
void FreeParamBlock(MMEM_POOL pool, QOPC_PARAM* params, int64_t n, T* QOPC_PARAM::*member) {
  if (params == nullptr || params[0].*member == nullptr) return;
  MMemFree(pool, params[0].*member);
  for (int64_t k = 0; k < n; ++k) params[k].*member = nullptr;
}

// One zero-filled block of n records of one kind, record k set up and
// pointed to by params[k]; on failure the kind's block is released.
template <typename T, typename Setup>
MERR_CODE AllocParamBlock(MMEM_POOL pool, QOPC_PARAM* params, int64_t n, T* QOPC_PARAM::*member,
                          Setup setup) {
  if (params == nullptr || n < 1) return MERR_INVALID_PARAM;
  T* block = nullptr;
  if (static_cast<uint64_t>(n) <= UINT64_MAX / sizeof(T))
    block = static_cast<T*>(ScorerAllocZeroed(pool, n * sizeof(T)));
  if (block == nullptr) {
    FreeParamBlock(pool, params, n, member);
    return MERR_NO_MEMORY;
  }
  for (int64_t k = 0; k < n; ++k) {
    setup(&block[k]);
    params[k].*member = &block[k];
  }
  return MERR_NONE;
}

}  // namespace

MERR_CODE allocParamsFace(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  return AllocParamBlock(pool, params, n, &QOPC_PARAM::face, [](QOPC_FACE* f) {
    f->rects = f->rectStore;
    f->orientation = f->orientationStore;
    f->eye = f->eyeStore;
    f->smile = f->smileStore;
  });
}

void freeParamsFace(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  FreeParamBlock(pool, params, n, &QOPC_PARAM::face);
}

MERR_CODE allocParamsAlign(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  return AllocParamBlock(pool, params, n, &QOPC_PARAM::align, [](QOPC_ALIGNMENT*) {});
}

void freeParamsAlign(MMEM_POOL pool, QOPC_PARAM* params, int64_t n) {
  FreeParamBlock(pool, params, n, &QOPC_PARAM::align);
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
