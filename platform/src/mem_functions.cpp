// Byte functions that every module uses in place of calling libc
// directly, and the heap/pool routing of MMemAlloc, MMemFree, MMemRealloc.
#include "platform/mmem.h"

#include <cstdlib>
#include <cstring>

extern "C" {

void* MMemSet(void* p, uint8_t value, uint64_t n) {
  return std::memset(p, value, static_cast<size_t>(n));
}

void* MMemCpy(void* dst, const void* src, uint64_t n) {
  return std::memcpy(dst, src, static_cast<size_t>(n));
}

void* MMemMove(void* dst, const void* src, uint64_t n) {
  return std::memmove(dst, src, static_cast<size_t>(n));
}

int32_t MMemCmp(const void* a, const void* b, uint64_t n) {
  return std::memcmp(a, b, static_cast<size_t>(n));
}

void* MMemAlloc(MMEM_POOL pool, uint64_t size) {
  if (pool == nullptr) return std::malloc(static_cast<size_t>(size));
  // A pool block size is 32 bits wide: a larger request cannot be served
  // and must not be narrowed into a small one.
  if (size > UINT32_MAX) return nullptr;
  return MMemAllocStatic(pool, static_cast<uint32_t>(size));
}

void MMemFree(MMEM_POOL pool, void* p) {
  if (pool == nullptr) {
    std::free(p);
    return;
  }
  MMemFreeStatic(pool, p);
}

void* MMemRealloc(MMEM_POOL pool, void* p, uint64_t size) {
  if (pool == nullptr) return std::realloc(p, static_cast<size_t>(size));
  if (size > UINT32_MAX) return nullptr;
  return MMemReallocStatic(pool, p, static_cast<uint32_t>(size));
}

}  // extern "C"
