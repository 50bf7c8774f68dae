/* The codecs' memory manager: carries the memory context that codec
   handles and plug-ins take from the component manager (null: the heap).
   An MMGR is used by one thread at a time. */
#ifndef OPTASNAP_CODEC_MMGR_H
#define OPTASNAP_CODEC_MMGR_H

#include "platform/merror.h"
#include "platform/mmem.h"

typedef struct _tag_MMGR MMGR;

OPTA_EXTERN_C_BEGIN

/* 0, or 4 when the record cannot be allocated from the context. */
OPTA_API MERR_CODE MMgrInit(MMEM_POOL context, MMGR** out);
/* 0 for a manager, 2 for null. The IRAM handle is never stored. */
OPTA_API MERR_CODE MMgrSetIramMgr(MMGR* mgr, void* handle);
/* Both set the out-value to 0 first; 0, or 2 for a null manager. */
OPTA_API MERR_CODE MMgrGetIramMgr(MMGR* mgr, void** handle);
OPTA_API MERR_CODE MMgrGetMemContext(MMGR* mgr, MMEM_POOL* context);
/* Allocates from the carried context; null for a null manager or a size
   below 1 (taken as signed 32-bit). */
OPTA_API void* MMgrAlloc(MMGR* mgr, uint32_t size);
OPTA_API void* MMgrAllocFast(MMGR* mgr, uint32_t size);
OPTA_API void MMgrFree(MMGR* mgr, void* p);
/* Frees the record through its own context; null is accepted. */
OPTA_API MERR_CODE MMgrUninit(MMGR* mgr);

OPTA_EXTERN_C_END

#endif
