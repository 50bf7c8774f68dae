// Memory adapter of the JPEG library: an optional caller allocator with a
// table of the blocks it handed out, else the platform heap. Every block
// is 16-byte aligned for the vector transforms.
#pragma once

#include "jpeg/qjl_jpeg.h"

namespace qjl {

constexpr int kLiveSlots = 18;

// The blocks that came from the caller's allocator (raw addresses).
struct LiveBlockTable {
  void* slot[kLiveSlots];
};

struct MemoryAdapter {
  qjlJpgAllocFn alloc = nullptr;
  qjlJpgFreeFn free = nullptr;
  void* user = nullptr;
  LiveBlockTable* live = nullptr;  // heap-allocated when alloc is set
};

void* JpgMemAlloc(uint32_t size, qjlJpgAllocFn alloc, LiveBlockTable* live, void* user);
void JpgMemFree(void* p, qjlJpgFreeFn free, LiveBlockTable* live, void* user);
void* JpgMemSet(void* p, uint8_t value, uint32_t count);
void JpgMemCopy(void* dst, const void* src, uint32_t count);

inline void* Alloc(const MemoryAdapter& m, uint32_t size) { return JpgMemAlloc(size, m.alloc, m.live, m.user); }
inline void Free(const MemoryAdapter& m, void* p) { JpgMemFree(p, m.free, m.live, m.user); }

// The adapter of a create record. With an allocator the table of live
// blocks is taken from the heap; false when it cannot be had.
bool InitAdapter(MemoryAdapter* m, qjlJpgAllocFn alloc, qjlJpgFreeFn free, void* user);
// Returns the table of live blocks to the heap (after every block).
void ReleaseAdapterTable(MemoryAdapter* m);

// Zeroed allocation; null on failure or when size does not fit 32 bits.
void* AllocZeroed(const MemoryAdapter& m, uint64_t size);

}  // namespace qjl
