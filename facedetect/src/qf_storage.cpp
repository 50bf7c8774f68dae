// Block-chained memory storage and growable sequences. A child storage
// borrows its blocks from its parent and gives them back when destroyed;
// sequences take their blocks from a storage and grow in place while the
// storage's top block allows.
#include "qf_storage.h"

#include <cstring>

#include "qf_memory.h"

namespace facedetect {

namespace {
constexpr int32_t kBlockLink = static_cast<int32_t>(sizeof(qfMemBlock));  // 16
constexpr int32_t kSeqBlockHeader = 32;  // sizeof(qfSeqBlock) rounded to 8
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

qfSeq* fpqf_qfCreateSeq(uint16_t flags, int32_t header_size, int32_t elem_size,
                        qfMemStorage* storage, MMEM_POOL pool) {
  if (!storage || header_size < static_cast<int32_t>(sizeof(qfSeq)) || elem_size < 1)
    return nullptr;
  const int32_t useful = AlignDown(storage->block_size - kBlockLink - kSeqBlockHeader);
  int32_t delta = 1024 / elem_size;
  if (delta < 1) delta = 1;
  if (static_cast<int64_t>(delta) * elem_size > useful) {
    delta = useful / elem_size;
    if (delta < 1) return nullptr;  // an element larger than a block
  }
  qfSeq* seq = static_cast<qfSeq*>(fpqf_qfMemStorageAlloc(storage, header_size, pool));
  if (!seq) return nullptr;
  std::memset(seq, 0, static_cast<size_t>(header_size));
  seq->flags = QF_SEQ_SIGNATURE | flags;
  seq->header_size = header_size;
  seq->elem_size = elem_size;
  seq->storage = storage;
  seq->delta_elems = delta;
  return seq;
}

int fpqf_qfGrowSeq(qfSeq* seq, MMEM_POOL pool) {
  qfSeqBlock* block = seq->free_blocks;
  if (!block) {
    const int32_t elem_size = seq->elem_size;
    const int32_t delta = seq->delta_elems;
    qfMemStorage* storage = seq->storage;
    if (storage->top) {
      // Extend the current block in place when it ends where the storage's
      // free space begins.
      const uintptr_t storage_end =
          reinterpret_cast<uintptr_t>(BlockEnd(storage, storage->top) - storage->free_space);
      if (seq->block_max && storage_end - reinterpret_cast<uintptr_t>(seq->block_max) < kAlign &&
          storage->free_space >= elem_size) {
        int32_t n = storage->free_space / elem_size;
        if (n > delta) n = delta;
        seq->block_max += n * elem_size;
        storage->free_space =
            AlignDown(static_cast<int32_t>(BlockEnd(storage, storage->top) - seq->block_max));
        return 1;
      }
    }
    int32_t bytes = elem_size * delta + kSeqBlockHeader;
    if (!storage->top || storage->free_space < bytes) {
      const int32_t small_elems = delta / 3 > 1 ? delta / 3 : 1;
      const int32_t small_bytes = small_elems * elem_size + kSeqBlockHeader;
      if (storage->top && storage->free_space >= small_bytes + kAlign) {
        bytes = (storage->free_space - kSeqBlockHeader) / elem_size * elem_size + kSeqBlockHeader;
      } else if (!fpqf_qfGoNextMemBlock(storage, pool)) {
        return 0;
      }
    }
    block = static_cast<qfSeqBlock*>(fpqf_qfMemStorageAlloc(storage, bytes, pool));
    if (!block) return 0;
    block->data = reinterpret_cast<uint8_t*>(block) + kSeqBlockHeader;
    block->count = bytes - kSeqBlockHeader;
    block->prev = block->next = nullptr;
  } else {
    seq->free_blocks = block->next;
  }
  if (!seq->first) {
    seq->first = block;
    block->prev = block->next = block;
  } else {
    block->prev = seq->first->prev;
    block->next = seq->first;
    block->prev->next = block;
    block->next->prev = block;
  }
  seq->ptr = block->data;
  seq->block_max = block->data + block->count;
  block->start_index = block == block->prev ? 0 : block->prev->start_index + block->prev->count;
  block->count = 0;
  return 1;
}

void* fpqf_qfSeqPush(qfSeq* seq, const void* elem, MMEM_POOL pool) {
  if (!seq) return nullptr;
  if (seq->total == 0x7FFFFFFF) return nullptr;
  if (seq->ptr >= seq->block_max) {
    if (!fpqf_qfGrowSeq(seq, pool)) return nullptr;
  }
  uint8_t* p = seq->ptr;
  if (elem) std::memcpy(p, elem, static_cast<size_t>(seq->elem_size));
  seq->first->prev->count++;
  seq->total++;
  seq->ptr += seq->elem_size;
  return p;
}

uint8_t* fpqf_qfGetSeqElem(const qfSeq* seq, int32_t index, qfSeqBlock** out_block) {
  if (!seq) return nullptr;
  const int32_t total = seq->total;
  if (index < 0) index += total;
  if (index < 0 || index >= total) return nullptr;
  qfSeqBlock* b = seq->first;
  while (index >= b->count) {
    index -= b->count;
    b = b->next;
  }
  if (out_block) *out_block = b;
  return b->data + static_cast<int64_t>(index) * seq->elem_size;
}

void fpqf_qfClearSeq(qfSeq* seq) {
  if (!seq || !seq->first) return;
  // Every block but the last is full; the last one's capacity ends at the
  // write limit. Free-listed blocks carry their capacity in bytes.
  qfSeqBlock* last = seq->first->prev;
  qfSeqBlock* b = seq->first;
  qfSeqBlock* list = seq->free_blocks;
  for (;;) {
    qfSeqBlock* next = b->next;
    b->count = b == last ? static_cast<int32_t>(seq->block_max - b->data) : b->count * seq->elem_size;
    b->next = list;
    b->prev = nullptr;
    list = b;
    if (b == last) break;
    b = next;
  }
  seq->free_blocks = list;
  seq->first = nullptr;
  seq->total = 0;
  seq->ptr = seq->block_max = nullptr;
}

void qfStartAppendToSeq(qfSeq* seq, qfSeqWriter* w) {
  w->seq = seq;
  w->block = seq->first ? seq->first->prev : nullptr;
  w->ptr = seq->ptr;
  w->block_max = seq->block_max;
}

void fpqf_qfFlushSeqWriter(qfSeqWriter* w) {
  qfSeq* seq = w->seq;
  seq->ptr = w->ptr;
  if (!w->block) return;
  w->block->count = static_cast<int32_t>((w->ptr - w->block->data) / seq->elem_size);
  int32_t total = 0;
  const qfSeqBlock* b = seq->first;
  do {
    total += b->count;
    b = b->next;
  } while (b != seq->first);
  seq->total = total;
}

void* qfSeqWriterPush(qfSeqWriter* w, const void* elem, MMEM_POOL pool) {
  qfSeq* seq = w->seq;
  if (w->ptr >= w->block_max) {
    fpqf_qfFlushSeqWriter(w);
    if (!fpqf_qfGrowSeq(seq, pool)) return nullptr;
    w->block = seq->first->prev;
    w->ptr = seq->ptr;
    w->block_max = seq->block_max;
  }
  uint8_t* p = w->ptr;
  if (elem) std::memcpy(p, elem, static_cast<size_t>(seq->elem_size));
  w->ptr += seq->elem_size;
  return p;
}

qfSeq* fpqf_qfEndWriteSeq(qfSeqWriter* w) {
  fpqf_qfFlushSeqWriter(w);
  qfSeq* seq = w->seq;
  qfMemStorage* storage = seq->storage;
  if (w->block && storage && storage->top) {
    // The last block ends where the storage's free space begins: hand the
    // unused tail back.
    uint8_t* end = BlockEnd(storage, storage->top);
    const uintptr_t free_start = reinterpret_cast<uintptr_t>(end - storage->free_space);
    if (free_start - reinterpret_cast<uintptr_t>(seq->block_max) < kAlign) {
      storage->free_space = AlignDown(static_cast<int32_t>(end - seq->ptr));
      seq->block_max = seq->ptr;
    }
  }
  return seq;
}

void fpqf_qfStartReadSeq(const qfSeq* seq, qfSeqReader* r) {
  r->seq = seq;
  r->block = seq->first;
  if (r->block) {
    r->block_min = r->block->data;
    r->block_max = r->block->data + static_cast<int64_t>(r->block->count) * seq->elem_size;
    r->delta_index = r->block->start_index;
  } else {
    r->block_min = r->block_max = nullptr;
    r->delta_index = 0;
  }
  r->ptr = r->block_min;
}

const uint8_t* qfSeqReaderNext(qfSeqReader* r) {
  if (!r->block) return nullptr;
  const uint8_t* cur = r->ptr;
  r->ptr += r->seq->elem_size;
  if (r->ptr >= r->block_max) {
    r->block = r->block->next;
    r->block_min = r->block->data;
    r->block_max = r->block->data + static_cast<int64_t>(r->block->count) * r->seq->elem_size;
    r->delta_index = r->block->start_index;
    r->ptr = r->block_min;
  }
  return cur;
}

}  // namespace facedetect
