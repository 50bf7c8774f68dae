// The face detector's sequences: creation under its rules, the shared
// growth, push and element lookup under its names, clearing, the
// sequential writer and reader, and the partition.
#include "qf_storage.h"

#include <cstring>

namespace facedetect {

namespace {
constexpr int32_t kAlignMask = ~(QF_STORAGE_ALIGN - 1);

// block_size counts from the block's link header, not from its first usable byte. The storage must
// have a top block.
uint8_t* TopEnd(const qfMemStorage* s) {
  return reinterpret_cast<uint8_t*>(s->top) + s->block_size;
}
}  // namespace

qfSeq* fpqf_qfCreateSeq(uint16_t flags, int32_t header_size, int32_t elem_size,
                        qfMemStorage* storage, MMEM_POOL pool) {
  if (!storage || header_size < static_cast<int32_t>(sizeof(qfSeq)) || elem_size < 1)
    return nullptr;
  // Elements above 1024 bytes still get one per block; an element larger
  // than a block gives no sequence.
  const int32_t useful = qfSeqBlockSpace(storage);
  // Aims at about 1 KB per block: 12-byte elements give 85, 2000-byte elements give 0 and are
  // raised to 1.
  int32_t delta = 1024 / elem_size;
  if (delta < 1) delta = 1;
  if (static_cast<int64_t>(delta) * elem_size > useful) {
    delta = useful / elem_size;
    if (delta < 1) return nullptr;
  }
  return qfNewSeq<qfSeq>(flags, header_size, elem_size, delta, storage, pool);
}

int fpqf_qfGrowSeq(qfSeq* seq, MMEM_POOL pool) { return qfGrowSeq(seq, pool); }

void* fpqf_qfSeqPush(qfSeq* seq, const void* elem, MMEM_POOL pool) {
  return qfSeqPush(seq, elem, pool);
}

uint8_t* fpqf_qfGetSeqElem(const qfSeq* seq, int32_t index, qfSeqBlock** out_block) {
  return qfGetSeqElem(seq, index, out_block);
}

// Keeps the blocks with the sequence for reuse instead of returning them to the storage. Each is
// put at the head of the free list, so blocks A, B, C end up as C, B, A ahead of earlier entries.
void fpqf_qfClearSeq(qfSeq* seq) {
  if (!seq || !seq->first) return;
  // Every block but the last is full; the last one's capacity ends at the
  // write limit. Free-listed blocks carry their capacity in bytes.
  qfSeqBlock* last = seq->first->prev;
  qfSeqBlock* b = seq->first;
  qfSeqBlock* list = seq->free_blocks;
  for (;;) {
    qfSeqBlock* next = b->next;
    // count changes its unit here, from elements to bytes: 85 elements of 12 bytes become 1020.
    // block_max must still be set at this point, so it is reset only after the loop.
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

// The writer works on copies, so the sequence's own pointer and counts lag until a flush. An empty
// sequence gives a null block, and its first push has to grow.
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
  // Recomputed from the write position, so repeated flushes do no harm: 36 bytes of 12-byte
  // elements give 3.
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
    // Growth sees only the sequence, so its pointer and counts must be current first. If growth
    // then fails, the elements written so far are already recorded.
    fpqf_qfFlushSeqWriter(w);
    if (!qfGrowSeq(seq, pool)) return nullptr;
    w->block = seq->first->prev;
    w->ptr = seq->ptr;
    w->block_max = seq->block_max;
  }
  uint8_t* p = w->ptr;
  // A null elem leaves the slot unset for the caller to fill through the returned pointer.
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
    uint8_t* end = TopEnd(storage);
    const uintptr_t free_start = reinterpret_cast<uintptr_t>(end - storage->free_space);
    // The free start is rounded to the alignment, so a small gap may follow block_max. The
    // unsigned difference wraps to a huge value when block_max lies above the free start, so one
    // test covers both bounds.
    if (free_start - reinterpret_cast<uintptr_t>(seq->block_max) < QF_STORAGE_ALIGN) {
      storage->free_space = static_cast<int32_t>(end - seq->ptr) & kAlignMask;
      // Marks the block as full, since the tail now belongs to the storage. The writer's own
      // block_max is not changed, so start the writer again before pushing more.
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
    // The limit comes from the block's count, so elements a writer has not flushed are not seen.
    r->block_max = r->block->data + static_cast<int64_t>(r->block->count) * seq->elem_size;
    r->delta_index = r->block->start_index;
  } else {
    r->block_min = r->block_max = nullptr;
    r->delta_index = 0;
  }
  r->ptr = r->block_min;
}

// Steps ahead before returning, so after the last element the reader already stands on the first
// one again. With three elements the fourth call returns the first; callers must count against the
// sequence's total to stop.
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

int fpqf_qfPartitionSeq(MMEM_POOL pool, qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                        qfPartitionPredicate predicate, void* user_data, int32_t is_set) {
  return qfPartitionSeq(seq, storage, labels, predicate, user_data, is_set, pool);
}

}  // namespace facedetect
