// First-fit memory pools laid over caller buffers.
//
// The buffer holds a chain of blocks laid end to end, each a 16-byte
// header {i64 payload size, i64 used flag} followed by its payload, and an
// end marker {-1, 0} in the last 16 bytes. There is no free list and no
// back link: allocation, free and resize walk the chain from the first
// block. No two free blocks are ever adjacent.
#include "platform/mmem.h"

#include <cstring>

namespace {

struct BlockHeader {
  int64_t size;  // payload bytes, a multiple of 8; -1 marks the end
  int64_t used;  // 0 free, 1 allocated
};

constexpr int64_t kHeader = static_cast<int64_t>(sizeof(BlockHeader));
constexpr int64_t kEndMark = -1;
// Smallest remainder that allocation (and growth) splits off.
constexpr int64_t kMinSplit = 32;

inline bool IsEnd(const BlockHeader* h) { return h->size == kEndMark; }

inline uint8_t* Payload(BlockHeader* h) { return reinterpret_cast<uint8_t*>(h) + kHeader; }

inline BlockHeader* Next(BlockHeader* h) {
  return reinterpret_cast<BlockHeader*>(Payload(h) + h->size);
}

inline BlockHeader* HeaderAt(uint8_t* p) { return reinterpret_cast<BlockHeader*>(p); }

// need = size rounded up to 8; false when that does not fit in 32 bits.
inline bool RoundedSize(uint32_t size, int64_t* need) {
  if (size > 0xFFFFFFF8u) return false;
  *need = static_cast<int64_t>((size + 7u) & ~7u);
  return true;
}

// Cuts block h to need bytes and makes the rest a free block, when
// rest = size - need - 16 is at least min_rest.
inline void SplitBlock(BlockHeader* h, int64_t need, int64_t min_rest) {
  int64_t rest = h->size - need - kHeader;
  if (rest < min_rest) return;
  BlockHeader* tail = HeaderAt(Payload(h) + need);
  tail->size = rest;
  tail->used = 0;
  h->size = need;
}

// Block h takes in its successor when that one is free.
inline void AbsorbFreeSuccessor(BlockHeader* h) {
  BlockHeader* next = Next(h);
  if (!IsEnd(next) && next->used == 0) h->size += kHeader + next->size;
}

// Finds the block whose payload is p; sets *prev to its predecessor (or
// null for the first block). Null when p is no payload of the pool.
BlockHeader* FindBlock(MMEM_POOL pool, void* p, BlockHeader** prev) {
  BlockHeader* before = nullptr;
  for (BlockHeader* h = static_cast<BlockHeader*>(pool); !IsEnd(h); h = Next(h)) {
    if (Payload(h) == p) {
      if (prev) *prev = before;
      return h;
    }
    before = h;
  }
  return nullptr;
}

}  // namespace

extern "C" {

MMEM_POOL MMemMgrCreate(void* buffer, uint64_t size) {
  if (buffer == nullptr) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(buffer);
  const uintptr_t start = (base + 7u) & ~static_cast<uintptr_t>(7u);
  if (start < base || size > UINTPTR_MAX - base) return nullptr;
  const uintptr_t end = base + static_cast<uintptr_t>(size);
  if (end <= start) return nullptr;
  const uint64_t usable = static_cast<uint64_t>(end - start) & ~static_cast<uint64_t>(7u);
  if (usable <= 32) return nullptr;

  uint8_t* first = reinterpret_cast<uint8_t*>(start);
  BlockHeader* head = HeaderAt(first);
  head->size = static_cast<int64_t>(usable) - 32;
  head->used = 0;
  BlockHeader* mark = HeaderAt(first + usable - kHeader);
  mark->size = kEndMark;
  mark->used = 0;
  return first;
}

void MMemMgrDestroy(MMEM_POOL) {}

void* MMemAllocStatic(MMEM_POOL pool, uint32_t size) {
  int64_t need = 0;
  if (pool == nullptr || size == 0 || !RoundedSize(size, &need)) return nullptr;
  for (BlockHeader* h = static_cast<BlockHeader*>(pool); !IsEnd(h); h = Next(h)) {
    if (h->used == 0 && h->size >= need) {
      SplitBlock(h, need, kMinSplit);
      h->used = 1;
      return Payload(h);
    }
  }
  return nullptr;
}

void MMemFreeStatic(MMEM_POOL pool, void* p) {
  if (pool == nullptr || p == nullptr) return;
  BlockHeader* prev = nullptr;
  BlockHeader* h = FindBlock(pool, p, &prev);
  if (h == nullptr) return;  // not a payload of this pool
  h->used = 0;
  AbsorbFreeSuccessor(h);
  if (prev != nullptr && prev->used == 0) prev->size += kHeader + h->size;
}

void* MMemReallocStatic(MMEM_POOL pool, void* p, uint32_t size) {
  if (pool == nullptr || size == 0) return nullptr;
  if (p == nullptr) return MMemAllocStatic(pool, size);
  int64_t need = 0;
  if (!RoundedSize(size, &need)) return nullptr;
  BlockHeader* h = FindBlock(pool, p, nullptr);
  if (h == nullptr) return nullptr;

  if (need <= h->size) {
    // Shrink in place; the remainder must be more than 32 bytes here.
    int64_t rest = h->size - need - kHeader;
    if (rest <= kMinSplit) return p;
    SplitBlock(h, need, 0);
    AbsorbFreeSuccessor(Next(h));
    return p;
  }

  BlockHeader* next = Next(h);
  if (!IsEnd(next) && next->used == 0 && need <= h->size + next->size) {
    h->size += kHeader + next->size;
    SplitBlock(h, need, kMinSplit);
    return p;
  }

  const int64_t old_size = h->size;
  void* moved = MMemAllocStatic(pool, size);
  if (moved == nullptr) return nullptr;  // p stays allocated and intact
  std::memcpy(moved, p, static_cast<size_t>(old_size));
  MMemFreeStatic(pool, p);
  return moved;
}

int64_t GetMaxAllocMemSize(MMEM_POOL pool) {
  if (pool == nullptr) return 2;
  int64_t largest = 0;
  for (BlockHeader* h = static_cast<BlockHeader*>(pool); !IsEnd(h); h = Next(h)) {
    if (h->used == 0 && h->size > largest) largest = h->size;
  }
  return largest;
}

}  // extern "C"
