// Memory adapter of the JPEG library (see jpg_memory.h).
#include "jpg_memory.h"

#include "platform/mmem.h"

#include <cstdint>
#include <cstring>

namespace qjl {

namespace {

// Over-allocates each block by 16 bytes and keeps the way back to its raw address just below the
// pointer handed out. JpgMemAlloc records raw addresses from the caller's allocator in the live
// table; JpgMemFree searches it to choose between the caller's free and the platform heap.
// Releasing the table while such blocks are still out would send them to the wrong heap.
constexpr uintptr_t kAlign = 16;

// Aligns raw + 16 down to 16 and stores the distance back to raw in the
// 8 bytes below the returned address.
void* AlignBlock(void* raw) {
  uintptr_t r = reinterpret_cast<uintptr_t>(raw);
  // Moves up by 1 to 16 bytes: raw 0x1008 gives 0x1010 and distance 8, raw 0x1000 also gives
  // 0x1010 but distance 16. The 8-byte record fits only when the distance is at least 8, as it is
  // for raw addresses aligned to 8.
  uintptr_t a = (r + kAlign) & ~(kAlign - 1);
  uint64_t distance = a - r;
  std::memcpy(reinterpret_cast<void*>(a - 8), &distance, sizeof(distance));
  return reinterpret_cast<void*>(a);
}

void* RawOf(void* p) {
  uint64_t distance;
  std::memcpy(&distance, static_cast<uint8_t*>(p) - 8, sizeof(distance));
  return static_cast<uint8_t*>(p) - distance;
}

}  // namespace

void* JpgMemAlloc(uint32_t size, qjlJpgAllocFn alloc, LiveBlockTable* live, void* user) {
  uint64_t total = uint64_t(size) + kAlign;
  if (alloc != nullptr && live != nullptr && total <= UINT32_MAX) {
    for (int i = 0; i < kLiveSlots; ++i) {
      if (live->slot[i] != nullptr) continue;
      void* raw = alloc(static_cast<uint32_t>(total), user);
      if (raw != nullptr) {
        live->slot[i] = raw;
        return AlignBlock(raw);
      }
      // One refusal by the caller's allocator ends the search; like a full table, it falls through
      // to the platform heap.
      break;
    }
  }
  void* raw = MMemAlloc(nullptr, total);
  return raw != nullptr ? AlignBlock(raw) : nullptr;
}

void JpgMemFree(void* p, qjlJpgFreeFn free, LiveBlockTable* live, void* user) {
  if (p == nullptr) return;
  void* raw = RawOf(p);
  if (free != nullptr && live != nullptr) {
    for (int i = 0; i < kLiveSlots; ++i) {
      // A raw address found in no slot came from the heap fallback.
      if (live->slot[i] == raw) {
        live->slot[i] = nullptr;
        free(raw, user);
        return;
      }
    }
  }
  MMemFree(nullptr, raw);
}

void* JpgMemSet(void* p, uint8_t value, uint32_t count) { return MMemSet(p, value, count); }

void JpgMemCopy(void* dst, const void* src, uint32_t count) { MMemCpy(dst, src, count); }

bool InitAdapter(MemoryAdapter* m, qjlJpgAllocFn alloc, qjlJpgFreeFn free, void* user) {
  m->alloc = alloc;
  m->free = free;
  m->user = user;
  m->live = nullptr;
  if (alloc == nullptr) return true;
  m->live = static_cast<LiveBlockTable*>(MMemAlloc(nullptr, sizeof(LiveBlockTable)));
  if (m->live == nullptr) return false;
  std::memset(m->live, 0, sizeof(LiveBlockTable));
  return true;
}

void ReleaseAdapterTable(MemoryAdapter* m) {
  if (m->live != nullptr) MMemFree(nullptr, m->live);
  m->live = nullptr;
}

void* AllocZeroed(const MemoryAdapter& m, uint64_t size) {
  // Leaves room for the 16 bytes JpgMemAlloc adds.
  if (size > UINT32_MAX - kAlign) return nullptr;
  void* p = Alloc(m, static_cast<uint32_t>(size));
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(size));
  return p;
}

}  // namespace qjl
