// The face detector's sequences: its sequence header (with the unused
// sequence-tree links), the operations under the detector's names over the
// shared support layer, and the sequential writer and reader.
#pragma once

#include <cstdint>

#include "facedetect/qf_support.h"
#include "platform/mmem.h"

namespace facedetect {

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
int fpqf_qfPartitionSeq(MMEM_POOL pool, qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                        qfPartitionPredicate predicate, void* user_data, int32_t is_set);

}  // namespace facedetect
