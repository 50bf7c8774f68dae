// Growable sequences of fixed-size elements kept inside a memory storage,
// with the writer and reader the partition walks them with.
#include <algorithm>
#include <cstring>

#include "qf_base.h"

namespace qsmbd {

namespace {

// Appends elements to the last block of a ring, reached as first->prev, and looks for more room
// when ptr meets blockMax. Blocks emptied by clearing wait on the sequence's own free list and are
// reused from there before the storage is asked. A block's count is in bytes while the block is
// free and in elements while it is in the ring. A writer advances its own copy of ptr, so the
// sequence's counts and total cover its elements only after a flush or the end of writing.
uint8_t* StorageNextFree(const qfMemStorage* st) {
  return reinterpret_cast<uint8_t*>(st->top) + st->blockSize - st->freeSpace;
}

uint8_t* StorageTopEnd(const qfMemStorage* st) {
  return reinterpret_cast<uint8_t*>(st->top) + st->blockSize;
}

qfSeqBlock* LastBlock(const qfSeq* seq) { return seq->first ? seq->first->prev : nullptr; }

}  // namespace

qfSeq* QSMBD_qfCreateSeq(int32_t flags, int32_t headerSize, int32_t elemSize,
                         qfMemStorage* storage, MMEM_POOL pool) {
  if (!storage || elemSize < 1 || headerSize < static_cast<int32_t>(sizeof(qfSeq))) return nullptr;
  qfSeq* seq = static_cast<qfSeq*>(QSMBD_qfMemStorageAlloc(storage, headerSize, pool));
  if (!seq) return nullptr;
  std::memset(seq, 0, static_cast<size_t>(headerSize));
  seq->flags = kSeqMagic | (static_cast<uint32_t>(flags) & 0xFFFFu);
  seq->headerSize = headerSize;
  seq->elemSize = elemSize;
  seq->storage = storage;
  // Growth aims at 1024 bytes at a time: 16-byte elements give 64, 24-byte ones 42. An element
  // above 1024 bytes gives 0, and QSMBD_qfGrowSeq then refuses to make a block.
  int32_t delta = 1024 / elemSize;
  const int32_t useful = (storage->blockSize - kMemBlockHeader - kSeqBlockRecord) & ~7;
  if (static_cast<int64_t>(delta) * elemSize > useful) delta = useful / elemSize;
  seq->deltaElems = delta;
  return seq;
}

int32_t QSMBD_qfGrowSeq(qfSeq* seq, MMEM_POOL pool) {
  if (!seq) return 0;
  if (!seq->freeBlocks) {
    qfMemStorage* st = seq->storage;
    const int32_t elemSize = seq->elemSize;
    const int32_t delta = seq->deltaElems;
    // A sequence whose elements do not fit one block cannot hold any.
    if (!st || !st->top || delta < 1) return 0;
    // When the last block ends where the storage's free room begins, it is stretched in place and
    // the ring stays as it is. The gap may reach 7 bytes because freeSpace is rounded down to a
    // multiple of 8.
    if (seq->blockMax && StorageNextFree(st) >= seq->blockMax &&
        StorageNextFree(st) - seq->blockMax < 8 && st->freeSpace >= elemSize) {
      const int32_t more = std::min(st->freeSpace / elemSize, delta);
      seq->blockMax += static_cast<ptrdiff_t>(more) * elemSize;
      st->freeSpace = static_cast<int32_t>(StorageTopEnd(st) - seq->blockMax) & ~7;
      return 1;
    }
    int32_t size = delta * elemSize + kSeqBlockRecord;
    if (st->freeSpace < size) {
      // The rest of the current storage block is still used if about a third of the usual elements
      // fit: for 16-byte elements and a delta of 64 that takes 21 * 16 + 40 = 376 bytes. With
      // less, the storage moves on to its next block.
      const int32_t smallest = std::max(1, delta / 3) * elemSize + 40;
      if (st->freeSpace >= smallest) {
        size = ((st->freeSpace - kSeqBlockRecord) / elemSize) * elemSize + kSeqBlockRecord;
      } else {
        if (QSMBD_qfGoNextMemBlock(st, pool) != MERR_NONE) return 0;
        if (st->freeSpace < size) return 0;
      }
    }
    uint8_t* raw = static_cast<uint8_t*>(QSMBD_qfMemStorageAlloc(st, size, pool));
    if (!raw) return 0;
    qfSeqBlock* block = reinterpret_cast<qfSeqBlock*>(raw);
    block->data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + 39) &
                                             ~static_cast<uintptr_t>(7));
    block->count = size - kSeqBlockRecord;
    block->prev = block->next = nullptr;
    block->startIndex = 0;
    seq->freeBlocks = block;
  }
  qfSeqBlock* block = seq->freeBlocks;
  seq->freeBlocks = block->next;
  if (!seq->first) {
    seq->first = block;
    block->prev = block->next = block;
  } else {
    block->prev = seq->first->prev;
    block->next = seq->first;
    block->prev->next = block;
    seq->first->prev = block;
  }
  seq->ptr = block->data;
  // count still holds bytes here, so blockMax has to be set before count is zeroed and starts to
  // count elements.
  seq->blockMax = block->data + block->count;
  block->startIndex = block == block->prev ? 0 : block->prev->startIndex + block->prev->count;
  block->count = 0;
  return 1;
}

// A null element reserves a slot and leaves its bytes unset for the caller to fill. A new sequence
// has ptr and blockMax both null, so its first push also goes through growth.
void* QSMBD_qfSeqPush(qfSeq* seq, const void* element, MMEM_POOL pool) {
  if (!seq) return nullptr;
  if (seq->ptr >= seq->blockMax && !QSMBD_qfGrowSeq(seq, pool)) return nullptr;
  uint8_t* p = seq->ptr;
  if (element) std::memcpy(p, element, static_cast<size_t>(seq->elemSize));
  LastBlock(seq)->count++;
  seq->total++;
  seq->ptr += seq->elemSize;
  return p;
}

void* QSMBD_qfGetSeqElem(const qfSeq* seq, int32_t index, qfSeqBlock** blockOut) {
  if (!seq) return nullptr;
  const int32_t total = seq->total;
  // With 5 elements, -1 gives 4 and 6 gives 1, while 10 becomes 5 and returns null. An empty
  // sequence returns null before first is read.
  if (index < 0)
    index += total;
  else if (index >= total)
    index -= total;
  if (index < 0 || index >= total) return nullptr;
  qfSeqBlock* block = seq->first;
  while (index >= block->count) {
    index -= block->count;
    block = block->next;
  }
  if (blockOut) *blockOut = block;
  return block->data + static_cast<ptrdiff_t>(index) * seq->elemSize;
}

void QSMBD_qfClearSeq(qfSeq* seq) {
  if (!seq) return;
  const int32_t elemSize = seq->elemSize;
  int32_t remaining = seq->total;
  while (remaining > 0 && seq->first) {
    qfSeqBlock* block = seq->first->prev;
    const int32_t n = std::min(remaining, block->count);
    block->count -= n;
    seq->total -= n;
    seq->ptr -= static_cast<ptrdiff_t>(n) * elemSize;
    remaining -= n;
    if (block->count > 0) continue;
    if (block != seq->first) {
      // ptr is back at the block's start, so this restores the full byte capacity that growth
      // expects of a free block.
      block->count = static_cast<int32_t>(seq->blockMax - seq->ptr);
      qfSeqBlock* prev = block->prev;
      prev->next = seq->first;
      seq->first->prev = prev;
      seq->blockMax = seq->ptr = prev->data + static_cast<ptrdiff_t>(prev->count) * elemSize;
    } else {
      block->count = static_cast<int32_t>(seq->blockMax - block->data) + block->startIndex * elemSize;
      block->data = seq->blockMax - block->count;
      seq->first = nullptr;
      seq->ptr = seq->blockMax = nullptr;
      seq->total = 0;
    }
    block->next = seq->freeBlocks;
    seq->freeBlocks = block;
  }
}

MERR_CODE QSMBD_qfStartAppendToSeq(qfSeq* seq, qfSeqWriter* w) {
  if (!seq || !w) return MERR_INVALID_PARAM;
  std::memset(w, 0, sizeof *w);
  w->headerSize = static_cast<int32_t>(sizeof *w);
  w->seq = seq;
  w->block = LastBlock(seq);
  w->ptr = seq->ptr;
  w->blockMax = seq->blockMax;
  w->blockMin = w->block ? w->block->data : nullptr;
  return MERR_NONE;
}

MERR_CODE QSMBD_qfFlushSeqWriter(qfSeqWriter* w) {
  if (!w || !w->seq) return MERR_INVALID_PARAM;
  qfSeq* seq = w->seq;
  seq->ptr = w->ptr;
  if (w->block) {
    w->block->count = static_cast<int32_t>((w->ptr - w->block->data) / seq->elemSize);
    int32_t total = 0;
    qfSeqBlock* b = seq->first;
    // The total is summed afresh over the ring, so flushing twice does not count elements twice.
    do {
      total += b->count;
      b = b->next;
    } while (b != seq->first);
    seq->total = total;
  }
  return MERR_NONE;
}

int32_t QSMBD_qfWriteSeqElem(qfSeqWriter* w, const void* element, MMEM_POOL pool) {
  if (w->ptr >= w->blockMax) {
    // Growth derives the new block's startIndex from the last block's count, and an in-place
    // stretch leaves seq->ptr alone. Without this flush the index would be stale and w->ptr would
    // fall back onto elements already written.
    QSMBD_qfFlushSeqWriter(w);
    qfSeq* seq = w->seq;
    if (!QSMBD_qfGrowSeq(seq, pool)) return 0;
    w->block = LastBlock(seq);
    w->ptr = seq->ptr;
    w->blockMin = w->block->data;
    w->blockMax = seq->blockMax;
  }
  std::memcpy(w->ptr, element, static_cast<size_t>(w->seq->elemSize));
  w->ptr += w->seq->elemSize;
  return 1;
}

qfSeq* QSMBD_qfEndWriteSeq(qfSeqWriter* w) {
  if (!w || !w->seq) return nullptr;
  QSMBD_qfFlushSeqWriter(w);
  qfSeq* seq = w->seq;
  qfMemStorage* st = seq->storage;
  // This holds only while nothing else was allocated behind the last block. Setting blockMax to
  // ptr makes the next append grow, and that can stretch the same block again.
  if (st && st->top && seq->blockMax && StorageNextFree(st) >= seq->blockMax &&
      StorageNextFree(st) - seq->blockMax < 8 && seq->ptr) {
    // Give the unused tail of the last block back to the storage.
    st->freeSpace = static_cast<int32_t>(StorageTopEnd(st) - seq->ptr) & ~7;
    seq->blockMax = seq->ptr;
  }
  w->ptr = nullptr;
  return seq;
}

MERR_CODE QSMBD_qfStartReadSeq(const qfSeq* seq, qfSeqReader* r) {
  if (!r) return MERR_INVALID_PARAM;
  std::memset(r, 0, sizeof *r);
  if (!seq) return MERR_INVALID_PARAM;
  // An empty sequence succeeds but leaves r->seq null, which turns QSMBD_qfNextSeqElem into a
  // no-op.
  if (!seq->first) return MERR_NONE;
  r->headerSize = static_cast<int32_t>(sizeof *r);
  r->seq = const_cast<qfSeq*>(seq);
  r->block = seq->first;
  r->ptr = r->blockMin = seq->first->data;
  r->blockMax = r->blockMin + static_cast<ptrdiff_t>(seq->first->count) * seq->elemSize;
  r->deltaIndex = seq->first->startIndex;
  r->prevElem = static_cast<uint8_t*>(QSMBD_qfGetSeqElem(seq, -1, nullptr));
  return MERR_NONE;
}

// The reader follows the ring, so after the last element it returns to the first without any
// signal. Callers must count their steps against total.
void QSMBD_qfNextSeqElem(qfSeqReader* r) {
  if (!r->seq) return;
  r->prevElem = r->ptr;
  r->ptr += r->seq->elemSize;
  if (r->ptr >= r->blockMax) {
    r->block = r->block->next;
    r->ptr = r->blockMin = r->block->data;
    r->blockMax = r->blockMin + static_cast<ptrdiff_t>(r->block->count) * r->seq->elemSize;
  }
}

}  // namespace qsmbd
