// The shared support layer of the detectors: 32-byte aligned blocks over a
// memory pool and block-chained memory storages. A child storage borrows
// its blocks from its parent and gives them back when destroyed.
#include "facedetect/qf_support.h"

#include <cstring>

namespace facedetect {

void* fpqf_qfAlloc(uint32_t size, MMEM_POOL pool) {
  if (size > 0x40000000u) return nullptr;
  // The slack holds the raw address in the 8 bytes before the aligned block;
  // larger blocks get a little more room.
  const uint64_t total = static_cast<uint64_t>(size) + 16 + (size > 4095 ? 64 : 32);
  uint8_t* raw = static_cast<uint8_t*>(MMemAlloc(pool, total));
  if (!raw) return nullptr;
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 48) & ~static_cast<uintptr_t>(31);
  uint8_t* block = reinterpret_cast<uint8_t*>(aligned);
  std::memcpy(block - sizeof(void*), &raw, sizeof(void*));
  return block;
}

void fpqf_qfFree(void** block, MMEM_POOL pool) {
  if (!block || !*block) return;
  uint8_t* p = static_cast<uint8_t*>(*block);
  if (reinterpret_cast<uintptr_t>(p) & 31) return;
  void* raw;
  std::memcpy(&raw, p - sizeof(void*), sizeof(void*));
  *block = nullptr;
  MMemFree(pool, raw);
}

namespace {
constexpr int32_t kBlockLink = static_cast<int32_t>(sizeof(qfMemBlock));  // 16
constexpr int32_t kAlign = 8;

int32_t AlignDown(int32_t v) { return v & ~(kAlign - 1); }

uint8_t* BlockEnd(const qfMemStorage* s, const qfMemBlock* b) {
  return reinterpret_cast<uint8_t*>(const_cast<qfMemBlock*>(b)) + s->block_size;
}

qfMemStorage* NewStorage(int32_t block_size, qfMemStorage* parent, MMEM_POOL pool) {
  qfMemStorage* s = static_cast<qfMemStorage*>(fpqf_qfAlloc(sizeof(qfMemStorage), pool));
  if (!s) return nullptr;
  std::memset(s, 0, sizeof(*s));
  s->signature = QF_STORAGE_SIGNATURE;
  s->block_size = block_size;
  s->parent = parent;
  return s;
}
}  // namespace

qfMemStorage* fpqf_qfCreateMemStorage(int32_t block_size, MMEM_POOL pool) {
  int32_t size = QF_STORAGE_BLOCK_SIZE;
  if (block_size >= 1) {
    // Blocks must hold their link and at least one aligned allocation.
    if (block_size > 0x40000000) return nullptr;
    size = (block_size + kAlign - 1) & ~(kAlign - 1);
    if (size < kBlockLink + kAlign) size = kBlockLink + kAlign;
  }
  return NewStorage(size, nullptr, pool);
}

qfMemStorage* fpqf_qfCreateChildMemStorage(qfMemStorage* parent, MMEM_POOL pool) {
  if (!parent) return nullptr;
  return NewStorage(parent->block_size, parent, pool);
}

int fpqf_qfGoNextMemBlock(qfMemStorage* s, MMEM_POOL pool) {
  if (!s->top || !s->top->next) {
    qfMemBlock* block;
    if (!s->parent) {
      block = static_cast<qfMemBlock*>(fpqf_qfAlloc(static_cast<uint32_t>(s->block_size), pool));
      if (!block) return 0;
    } else {
      // Borrow the parent's next block without disturbing its allocation
      // position, then cut that block out of the parent's chain.
      qfMemStorage* parent = s->parent;
      qfMemBlock* saved_top = parent->top;
      const int32_t saved_free = parent->free_space;
      if (!fpqf_qfGoNextMemBlock(parent, pool)) return 0;
      block = parent->top;
      parent->top = saved_top;
      parent->free_space = saved_free;
      if (!parent->top) {
        parent->top = parent->bottom;
        parent->free_space = parent->top ? parent->block_size - kBlockLink : 0;
      }
      if (block == parent->top) {
        // The parent's only block.
        parent->top = parent->bottom = nullptr;
        parent->free_space = 0;
      } else {
        parent->top->next = block->next;
        if (block->next) block->next->prev = parent->top;
      }
    }
    block->next = nullptr;
    block->prev = s->top;
    if (s->top)
      s->top->next = block;
    else
      s->top = s->bottom = block;
  }
  if (s->top->next) s->top = s->top->next;
  s->free_space = s->block_size - kBlockLink;
  return 1;
}

void* fpqf_qfMemStorageAlloc(qfMemStorage* s, int32_t size, MMEM_POOL pool) {
  if (!s || size < 0) return nullptr;
  if (size > AlignDown(s->block_size - kBlockLink)) return nullptr;
  if (!s->top || s->free_space < size) {
    if (!fpqf_qfGoNextMemBlock(s, pool)) return nullptr;
  }
  uint8_t* p = BlockEnd(s, s->top) - s->free_space;
  s->free_space = AlignDown(s->free_space - size);
  return p;
}

void fpqf_qfDestroyMemStorage(qfMemStorage* s, MMEM_POOL pool) {
  if (!s) return;
  qfMemStorage* parent = s->parent;
  qfMemBlock* dst_top = parent ? parent->top : nullptr;
  for (qfMemBlock* b = s->bottom; b;) {
    qfMemBlock* cur = b;
    b = b->next;
    if (parent) {
      // Hand the block back, right after the parent's current block.
      if (dst_top) {
        cur->prev = dst_top;
        cur->next = dst_top->next;
        if (cur->next) cur->next->prev = cur;
        dst_top->next = cur;
        dst_top = cur;
      } else {
        parent->bottom = parent->top = cur;
        cur->prev = cur->next = nullptr;
        parent->free_space = parent->block_size - kBlockLink;
        dst_top = cur;
      }
    } else {
      void* raw = cur;
      fpqf_qfFree(&raw, pool);
    }
  }
  s->top = s->bottom = nullptr;
  s->free_space = 0;
}

void fpqf_qfReleaseMemStorage(qfMemStorage** storage, MMEM_POOL pool) {
  if (!storage || !*storage) return;
  fpqf_qfDestroyMemStorage(*storage, pool);
  void* raw = *storage;
  fpqf_qfFree(&raw, pool);
  *storage = nullptr;
}

void fpqf_qfClearMemStorage(qfMemStorage* s, MMEM_POOL pool) {
  if (!s) return;
  if (s->parent) {
    fpqf_qfDestroyMemStorage(s, pool);
  } else {
    s->top = s->bottom;
    s->free_space = s->bottom ? s->block_size - kBlockLink : 0;
  }
}

}  // namespace facedetect
