// Block-chained memory storages: root storages take their blocks from the
// pool, child storages borrow them from their parent and give them back
// when cleared or released.
#include <cstring>

#include "qf_base.h"

namespace qsmbd {

namespace {

int32_t UsefulSpace(const qfMemStorage* st) { return st->blockSize - kMemBlockHeader; }

uint8_t* NextFree(const qfMemStorage* st) {
  return reinterpret_cast<uint8_t*>(st->top) + st->blockSize - st->freeSpace;
}

// Takes one block from the parent without disturbing its allocation point.
qfMemBlock* BorrowFromParent(qfMemStorage* parent, MMEM_POOL pool) {
  qfMemBlock* savedTop = parent->top;
  const int32_t savedFree = parent->freeSpace;
  if (QSMBD_qfGoNextMemBlock(parent, pool) != MERR_NONE) return nullptr;
  qfMemBlock* block = parent->top;
  if (savedTop) {
    parent->top = savedTop;
    parent->freeSpace = savedFree;
  } else {
    parent->top = parent->bottom;
    parent->freeSpace = parent->bottom ? UsefulSpace(parent) : 0;
  }
  if (block == parent->bottom && block->next == nullptr) {
    parent->bottom = parent->top = nullptr;
    parent->freeSpace = 0;
  } else {
    if (block->prev) block->prev->next = block->next;
    if (block->next) block->next->prev = block->prev;
    if (parent->bottom == block) parent->bottom = block->next;
    if (parent->top == block) {
      parent->top = parent->bottom;
      parent->freeSpace = parent->bottom ? UsefulSpace(parent) : 0;
    }
  }
  block->prev = block->next = nullptr;
  return block;
}

}  // namespace

qfMemStorage* QSMBD_qfCreateMemStorage(int32_t blockSize, MMEM_POOL pool) {
  if (blockSize < 1) blockSize = 8064;
  if (blockSize > 0x40000000) return nullptr;
  blockSize = (blockSize + 7) & ~7;
  if (blockSize <= kMemBlockHeader) blockSize = kMemBlockHeader + 8;
  qfMemStorage* st = static_cast<qfMemStorage*>(QSMBD_qfAlloc(sizeof(qfMemStorage), pool));
  if (!st) return nullptr;
  std::memset(st, 0, sizeof *st);
  st->signature = kStorageMagic;
  st->blockSize = blockSize;
  return st;
}

qfMemStorage* QSMBD_qfCreateChildMemStorage(qfMemStorage* parent, MMEM_POOL pool) {
  if (!parent) return nullptr;
  qfMemStorage* st = QSMBD_qfCreateMemStorage(parent->blockSize, pool);
  if (st) st->parent = parent;
  return st;
}

MERR_CODE QSMBD_qfGoNextMemBlock(qfMemStorage* st, MMEM_POOL pool) {
  if (!st) return MERR_INVALID_PARAM;
  if (st->top && st->top->next) {
    st->top = st->top->next;
  } else if (!st->top && st->bottom) {
    st->top = st->bottom;  // a storage that kept blocks but lost its top
  } else {
    qfMemBlock* block;
    if (!st->parent) {
      block = static_cast<qfMemBlock*>(QSMBD_qfAlloc(static_cast<uint32_t>(st->blockSize), pool));
      if (!block) return MERR_NO_MEMORY;
    } else {
      block = BorrowFromParent(st->parent, pool);
      if (!block) return MERR_NO_MEMORY;
    }
    block->next = nullptr;
    block->prev = st->top;
    if (st->top)
      st->top->next = block;
    else
      st->bottom = block;
    st->top = block;
  }
  st->freeSpace = UsefulSpace(st);
  return MERR_NONE;
}

void* QSMBD_qfMemStorageAlloc(qfMemStorage* st, int32_t size, MMEM_POOL pool) {
  if (!st || size < 0) return nullptr;
  if (!st->top || st->freeSpace < size) {
    if (size > (UsefulSpace(st) & ~7)) return nullptr;
    if (QSMBD_qfGoNextMemBlock(st, pool) != MERR_NONE) return nullptr;
  }
  uint8_t* p = NextFree(st);
  st->freeSpace = (st->freeSpace - size) & ~7;
  return p;
}

MERR_CODE QSMBD_qfDestroyMemStorage(qfMemStorage* st, MMEM_POOL pool) {
  if (!st) return MERR_INVALID_PARAM;
  qfMemStorage* parent = st->parent;
  qfMemBlock* anchor = parent ? parent->top : nullptr;
  qfMemBlock* block = st->bottom;
  while (block) {
    qfMemBlock* next = block->next;
    if (parent) {
      if (!anchor) {
        block->prev = block->next = nullptr;
        parent->bottom = parent->top = block;
        parent->freeSpace = UsefulSpace(parent);
      } else {
        block->prev = anchor;
        block->next = anchor->next;
        if (anchor->next) anchor->next->prev = block;
        anchor->next = block;
      }
      anchor = block;
    } else {
      QSMBD_qfFree(&block, pool);
    }
    block = next;
  }
  st->bottom = st->top = nullptr;
  st->freeSpace = 0;
  return MERR_NONE;
}

void QSMBD_qfClearMemStorage(qfMemStorage* st, MMEM_POOL pool) {
  if (!st) return;
  if (st->parent) {
    QSMBD_qfDestroyMemStorage(st, pool);
  } else {
    st->top = st->bottom;
    st->freeSpace = st->bottom ? UsefulSpace(st) : 0;
  }
}

MERR_CODE QSMBD_qfReleaseMemStorage(qfMemStorage** storage, MMEM_POOL pool) {
  if (!storage) return MERR_INVALID_PARAM;
  qfMemStorage* st = *storage;
  *storage = nullptr;
  if (!st) return MERR_NONE;
  QSMBD_qfDestroyMemStorage(st, pool);
  QSMBD_qfFree(&st, pool);
  return MERR_NONE;
}

}  // namespace qsmbd
