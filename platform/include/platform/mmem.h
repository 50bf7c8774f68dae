/* Memory: byte functions, and allocation from the heap or from first-fit
   pools laid over caller buffers. A null pool handle means the heap. */
#ifndef OPTASNAP_PLATFORM_MMEM_H
#define OPTASNAP_PLATFORM_MMEM_H

#include "platform/platform_types.h"

/* Address of the pool's first block header inside the caller's buffer. */
typedef void* MMEM_POOL;

OPTA_EXTERN_C_BEGIN

OPTA_API void* MMemSet(void* p, uint8_t value, uint64_t n);
OPTA_API void* MMemCpy(void* dst, const void* src, uint64_t n);
OPTA_API void* MMemMove(void* dst, const void* src, uint64_t n);
OPTA_API int32_t MMemCmp(const void* a, const void* b, uint64_t n);

/* Lays a pool over [buffer, buffer + size); null when the usable length
   (8-aligned) is 32 bytes or less. The buffer stays the caller's. */
OPTA_API MMEM_POOL MMemMgrCreate(void* buffer, uint64_t size);
OPTA_API void MMemMgrDestroy(MMEM_POOL pool);

/* Null pool: the libc heap. A pool takes sizes up to what 32 bits hold;
   a larger request fails with null. */
OPTA_API void* MMemAlloc(MMEM_POOL pool, uint64_t size);
OPTA_API void MMemFree(MMEM_POOL pool, void* p);
OPTA_API void* MMemRealloc(MMEM_POOL pool, void* p, uint64_t size);

/* Pool-only forms: a null pool yields null or does nothing. */
OPTA_API void* MMemAllocStatic(MMEM_POOL pool, uint32_t size);
OPTA_API void MMemFreeStatic(MMEM_POOL pool, void* p);
OPTA_API void* MMemReallocStatic(MMEM_POOL pool, void* p, uint32_t size);

/* Payload size of the largest free block; 0 when none is free; 2 for a
   null pool. */
OPTA_API int64_t GetMaxAllocMemSize(MMEM_POOL pool);

OPTA_EXTERN_C_END

#endif
