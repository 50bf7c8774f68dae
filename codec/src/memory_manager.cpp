// The MMGR record: a memory context carried by codec handles and plug-ins.
#include "codec/mmgr.h"

// Wraps a memory pool in a small record that is itself allocated from that pool, so a single
// pointer carries the context to whoever must allocate or free. MMgrInit comes first and
// MMgrUninit last, because the calls between them read the pool out of the record.
struct _tag_MMGR {
  MMEM_POOL context;
  void* iramMgr;  // always null: the setter accepts a handle and keeps nothing
};

MERR_CODE MMgrInit(MMEM_POOL context, MMGR** out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  MMGR* mgr = static_cast<MMGR*>(MMemAlloc(context, sizeof(MMGR)));
  if (mgr == nullptr) return MERR_NO_MEMORY;
  MMemSet(mgr, 0, sizeof(MMGR));
  mgr->context = context;
  *out = mgr;
  return MERR_NONE;
}

MERR_CODE MMgrSetIramMgr(MMGR* mgr, void* /*handle*/) {
  return mgr != nullptr ? MERR_NONE : MERR_INVALID_PARAM;
}

MERR_CODE MMgrGetIramMgr(MMGR* mgr, void** handle) {
  if (handle != nullptr) *handle = nullptr;
  if (mgr == nullptr || handle == nullptr) return MERR_INVALID_PARAM;
  *handle = mgr->iramMgr;
  return MERR_NONE;
}

MERR_CODE MMgrGetMemContext(MMGR* mgr, MMEM_POOL* context) {
  if (context != nullptr) *context = nullptr;
  if (mgr == nullptr || context == nullptr) return MERR_INVALID_PARAM;
  *context = mgr->context;
  return MERR_NONE;
}

void* MMgrAlloc(MMGR* mgr, uint32_t size) {
  // The signed cast turns away zero as well as sizes from 0x80000000 up, which read as negative.
  if (mgr == nullptr || static_cast<int32_t>(size) < 1) return nullptr;
  return MMemAlloc(mgr->context, size);
}

void* MMgrAllocFast(MMGR* mgr, uint32_t size) { return MMgrAlloc(mgr, size); }

void MMgrFree(MMGR* mgr, void* p) {
  if (mgr == nullptr || p == nullptr) return;
  MMemFree(mgr->context, p);
}

MERR_CODE MMgrUninit(MMGR* mgr) {
  // The pool is read from the record before the record goes back to it.
  if (mgr != nullptr) MMemFree(mgr->context, mgr);
  return MERR_NONE;
}
