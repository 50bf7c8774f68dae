// Block-chained memory storage, growable sequences of fixed-size elements
// laid inside a storage, and the union-find partition of a sequence.
#pragma once

#include <cstdint>

#include "platform/mmem.h"

namespace facedetect {

constexpr uint32_t QF_STORAGE_SIGNATURE = 0x42890000u;
constexpr uint32_t QF_SEQ_SIGNATURE = 0x42990000u;
constexpr int32_t QF_STORAGE_BLOCK_SIZE = 8064;

// A storage block: this link, then the block's data.
struct qfMemBlock {
  qfMemBlock* prev;
  qfMemBlock* next;
};

struct qfMemStorage {
  uint32_t signature;
  qfMemBlock* bottom;   // first block
  qfMemBlock* top;      // current block
  qfMemStorage* parent;
  int32_t block_size;
  int32_t free_space;   // free bytes at the end of the top block
};

// Sequence blocks form a ring starting at qfSeq::first.
struct qfSeqBlock {
  qfSeqBlock* prev;
  qfSeqBlock* next;
  int32_t start_index;
  int32_t count;        // elements (bytes of capacity while on the free list)
  uint8_t* data;
};

struct qfSeq {
  uint32_t flags;
  int32_t header_size;
  qfSeq* h_prev;        // sequence tree links, unused here
  qfSeq* h_next;
  qfSeq* v_prev;
  qfSeq* v_next;
  int32_t total;
  int32_t elem_size;
  uint8_t* block_max;   // limit of the write pointer
  uint8_t* ptr;         // write pointer
  int32_t delta_elems;  // elements per new block
  qfMemStorage* storage;
  qfSeqBlock* free_blocks;
  qfSeqBlock* first;
};

qfMemStorage* fpqf_qfCreateMemStorage(int32_t block_size, MMEM_POOL pool);
qfMemStorage* fpqf_qfCreateChildMemStorage(qfMemStorage* parent, MMEM_POOL pool);
void fpqf_qfReleaseMemStorage(qfMemStorage** storage, MMEM_POOL pool);
void fpqf_qfClearMemStorage(qfMemStorage* storage, MMEM_POOL pool);
int fpqf_qfGoNextMemBlock(qfMemStorage* storage, MMEM_POOL pool);
void* fpqf_qfMemStorageAlloc(qfMemStorage* storage, int32_t size, MMEM_POOL pool);
void fpqf_qfDestroyMemStorage(qfMemStorage* storage, MMEM_POOL pool);

qfSeq* fpqf_qfCreateSeq(uint16_t flags, int32_t header_size, int32_t elem_size,
                        qfMemStorage* storage, MMEM_POOL pool);
int fpqf_qfGrowSeq(qfSeq* seq, MMEM_POOL pool);
uint8_t* fpqf_qfGetSeqElem(const qfSeq* seq, int32_t index, qfSeqBlock** out_block);
void* fpqf_qfSeqPush(qfSeq* seq, const void* elem, MMEM_POOL pool);
void fpqf_qfClearSeq(qfSeq* seq);

// Sequential writer and reader of a sequence.
struct qfSeqWriter {
  qfSeq* seq;
  qfSeqBlock* block;  // block being written
  uint8_t* ptr;
  uint8_t* block_max;
};

struct qfSeqReader {
  const qfSeq* seq;
  qfSeqBlock* block;  // block being read
  uint8_t* ptr;
  uint8_t* block_min;
  uint8_t* block_max;
  int32_t delta_index;  // start index of the block
};

// Writing appends to the sequence; the sequence's count and total are
// brought up to date by a flush and by the end of writing, which also gives
// the storage back what the last block does not use.
void qfStartAppendToSeq(qfSeq* seq, qfSeqWriter* writer);
void* qfSeqWriterPush(qfSeqWriter* writer, const void* elem, MMEM_POOL pool);
void fpqf_qfFlushSeqWriter(qfSeqWriter* writer);
qfSeq* fpqf_qfEndWriteSeq(qfSeqWriter* writer);

// The reader starts at the first element; next returns the current element
// (null at the end of an empty sequence) and moves on, wrapping to the first
// block after the last.
void fpqf_qfStartReadSeq(const qfSeq* seq, qfSeqReader* reader);
const uint8_t* qfSeqReaderNext(qfSeqReader* reader);

// Groups the elements of seq into classes of the transitive closure of
// predicate; writes a new sequence of i32 labels (one per element, -1 for a
// free set element) and returns the number of classes.
typedef int (*qfPartitionPredicate)(const void* a, const void* b, void* user_data);
int fpqf_qfPartitionSeq(MMEM_POOL pool, qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                        qfPartitionPredicate predicate, void* user_data, int32_t is_set);

}  // namespace facedetect
