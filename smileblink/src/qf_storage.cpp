// Memory storages, sequences and the partition under the smile and blink
// detectors' names: forwards to the shared support layer, with the
// detectors' error codes, their sequence sizing (an element larger than
// 1024 bytes gets no block room), their single wrap of an index past the
// end, and their clearing, which empties a sequence from the back.
#include <algorithm>

#include "qf_base.h"

namespace qsmbd {

qfMemStorage* QSMBD_qfCreateMemStorage(int32_t blockSize, MMEM_POOL pool) {
  return facedetect::fpqf_qfCreateMemStorage(blockSize, pool);
}

qfMemStorage* QSMBD_qfCreateChildMemStorage(qfMemStorage* parent, MMEM_POOL pool) {
  return facedetect::fpqf_qfCreateChildMemStorage(parent, pool);
}

MERR_CODE QSMBD_qfGoNextMemBlock(qfMemStorage* st, MMEM_POOL pool) {
  if (!st) return MERR_INVALID_PARAM;
  return facedetect::fpqf_qfGoNextMemBlock(st, pool) ? MERR_NONE : MERR_NO_MEMORY;
}

void* QSMBD_qfMemStorageAlloc(qfMemStorage* st, int32_t size, MMEM_POOL pool) {
  return facedetect::fpqf_qfMemStorageAlloc(st, size, pool);
}

MERR_CODE QSMBD_qfDestroyMemStorage(qfMemStorage* st, MMEM_POOL pool) {
  if (!st) return MERR_INVALID_PARAM;
  facedetect::fpqf_qfDestroyMemStorage(st, pool);
  return MERR_NONE;
}

void QSMBD_qfClearMemStorage(qfMemStorage* st, MMEM_POOL pool) {
  facedetect::fpqf_qfClearMemStorage(st, pool);
}

MERR_CODE QSMBD_qfReleaseMemStorage(qfMemStorage** storage, MMEM_POOL pool) {
  if (!storage) return MERR_INVALID_PARAM;
  facedetect::fpqf_qfReleaseMemStorage(storage, pool);
  return MERR_NONE;
}

qfSeq* QSMBD_qfCreateSeq(int32_t flags, int32_t headerSize, int32_t elemSize,
                         qfMemStorage* storage, MMEM_POOL pool) {
  if (!storage || elemSize < 1 || headerSize < static_cast<int32_t>(sizeof(qfSeq))) return nullptr;
  return facedetect::qfNewSeq<qfSeq>(static_cast<uint16_t>(flags), headerSize, elemSize,
                                     facedetect::qfSeqDelta(storage, elemSize), storage, pool);
}

int32_t QSMBD_qfGrowSeq(qfSeq* seq, MMEM_POOL pool) {
  if (!seq) return 0;
  // Without a free block, a sequence grows only inside a storage that has
  // a top block, and one whose elements do not fit a block never does.
  if (!seq->free_blocks && (!seq->storage || !seq->storage->top || seq->delta_elems < 1)) return 0;
  return facedetect::qfGrowSeq(seq, pool);
}

void* QSMBD_qfSeqPush(qfSeq* seq, const void* element, MMEM_POOL pool) {
  if (seq && seq->ptr >= seq->block_max && !QSMBD_qfGrowSeq(seq, pool)) return nullptr;
  return facedetect::qfSeqPush(seq, element, pool);
}

void* QSMBD_qfGetSeqElem(const qfSeq* seq, int32_t index, qfSeqBlock** blockOut) {
  // An index past the end wraps once.
  if (seq && index >= seq->total) index -= seq->total;
  return facedetect::qfGetSeqElem(seq, index, blockOut);
}

void QSMBD_qfClearSeq(qfSeq* seq) {
  if (!seq) return;
  const int32_t elemSize = seq->elem_size;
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
      block->count = static_cast<int32_t>(seq->block_max - seq->ptr);
      qfSeqBlock* prev = block->prev;
      prev->next = seq->first;
      seq->first->prev = prev;
      seq->block_max = seq->ptr = prev->data + static_cast<ptrdiff_t>(prev->count) * elemSize;
    } else {
      block->count = static_cast<int32_t>(seq->block_max - block->data) + block->start_index * elemSize;
      block->data = seq->block_max - block->count;
      seq->first = nullptr;
      seq->ptr = seq->block_max = nullptr;
      seq->total = 0;
    }
    block->next = seq->free_blocks;
    seq->free_blocks = block;
  }
}

int32_t QSMBD_qfPartitionSeq(const qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                             qfPredicate predicate, void* userArg, int32_t isSet,
                             MMEM_POOL pool) {
  if (!labels) return 0;
  *labels = nullptr;
  return facedetect::qfPartitionSeq(seq, storage, labels, predicate, userArg, isSet, pool);
}

}  // namespace qsmbd
