// Support layer of the smile and blink detectors: 32-byte aligned blocks
// from the caller's pool, the image header and matrix view, block-chained
// memory storages (with child storages), growable sequences and the
// partition of a sequence into equivalence classes.
#pragma once

#include <cstdint>

#include "platform/merror.h"
#include "platform/mmem.h"

namespace qsmbd {

// {width, height}; travels as one 64-bit value, width in the low half.
struct qfSize {
  int32_t width;
  int32_t height;
};

constexpr int32_t kDepth8U = 8;
constexpr int32_t kDepth8S = static_cast<int32_t>(0x80000008u);
constexpr int32_t kDepth16S = static_cast<int32_t>(0x80000010u);
constexpr int32_t kDepth32S = static_cast<int32_t>(0x80000020u);
constexpr int32_t kDepth32F = 32;
constexpr int32_t kDepth64F = 64;

struct qfImage {
  int32_t headerSize;  // always 32
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t channels;
  int32_t widthStep;
  uint8_t* data;
};
static_assert(sizeof(qfImage) == 32, "image header is 32 bytes");

constexpr uint32_t kMatMagic = 0x42420000u;
constexpr uint32_t kMatContinuous = 0x200u;

struct qfMat {
  uint32_t type;
  int32_t step;
  int32_t* refcount;
  uint8_t* data;
  int32_t rows;
  int32_t cols;
};

struct qfMemBlock {
  qfMemBlock* prev;
  qfMemBlock* next;
};
constexpr int32_t kMemBlockHeader = static_cast<int32_t>(sizeof(qfMemBlock));

constexpr uint32_t kStorageMagic = 0x42890000u;

struct qfMemStorage {
  uint32_t signature;
  qfMemBlock* bottom;
  qfMemBlock* top;
  qfMemStorage* parent;
  int32_t blockSize;
  int32_t freeSpace;
};

struct qfSeqBlock {
  qfSeqBlock* prev;
  qfSeqBlock* next;
  int32_t startIndex;
  int32_t count;
  uint8_t* data;
};
constexpr int32_t kSeqBlockRecord = 32;  // the record rounded up to 8 bytes
static_assert(sizeof(qfSeqBlock) <= kSeqBlockRecord, "sequence block record");

constexpr uint32_t kSeqMagic = 0x42990000u;

struct qfSeq {
  uint32_t flags;
  int32_t headerSize;
  int32_t total;
  int32_t elemSize;
  uint8_t* blockMax;
  uint8_t* ptr;
  int32_t deltaElems;
  qfMemStorage* storage;
  qfSeqBlock* freeBlocks;
  qfSeqBlock* first;
};

struct qfSeqWriter {
  int32_t headerSize;
  qfSeq* seq;
  qfSeqBlock* block;
  uint8_t* ptr;
  uint8_t* blockMin;
  uint8_t* blockMax;
};

struct qfSeqReader {
  int32_t headerSize;
  qfSeq* seq;
  qfSeqBlock* block;
  uint8_t* ptr;
  uint8_t* blockMin;
  uint8_t* blockMax;
  int32_t deltaIndex;
  uint8_t* prevElem;
};

struct qfPartitionNode {
  qfPartitionNode* parent;
  const void* element;
  int32_t rank;
};

// Nonzero when a and b belong to one class.
typedef int (*qfPredicate)(const void* a, const void* b, void* userArg);

// Aligned blocks.
void* QSMBD_qfAlloc(uint32_t size, MMEM_POOL pool);
void QSMBD_qfFree(void* blockVariable, MMEM_POOL pool);  // takes T** as void*
uint8_t* QSMBD_SramAlloc(uint32_t size, MMEM_POOL pool, MMEM_POOL fastPool);

// Images and matrix views.
qfSize qfGetSize(const void* array);
qfMat* QSMBD_qfGetMat(const void* array, qfMat* view, int32_t* coi);
qfImage* QSMBD_qfCreateImage(qfSize size, int32_t depth, int32_t channels, MMEM_POOL pool);
qfImage* QSMBD_qfCreateImageHeader(qfSize size, int32_t depth, int32_t channels, uint8_t* data,
                                   MMEM_POOL pool);
void QSMBD_qfReleaseImage(qfImage** image, MMEM_POOL pool);
void QSMBD_qfReleaseImageHeader(qfImage** image, MMEM_POOL pool);
int32_t qfWidthStep(int32_t width, int32_t depth, int32_t channels);

// Memory storages.
qfMemStorage* QSMBD_qfCreateMemStorage(int32_t blockSize, MMEM_POOL pool);
qfMemStorage* QSMBD_qfCreateChildMemStorage(qfMemStorage* parent, MMEM_POOL pool);
MERR_CODE QSMBD_qfReleaseMemStorage(qfMemStorage** storage, MMEM_POOL pool);
void QSMBD_qfClearMemStorage(qfMemStorage* storage, MMEM_POOL pool);
MERR_CODE QSMBD_qfGoNextMemBlock(qfMemStorage* storage, MMEM_POOL pool);
void* QSMBD_qfMemStorageAlloc(qfMemStorage* storage, int32_t size, MMEM_POOL pool);
MERR_CODE QSMBD_qfDestroyMemStorage(qfMemStorage* storage, MMEM_POOL pool);

// Sequences.
qfSeq* QSMBD_qfCreateSeq(int32_t flags, int32_t headerSize, int32_t elemSize,
                         qfMemStorage* storage, MMEM_POOL pool);
int32_t QSMBD_qfGrowSeq(qfSeq* seq, MMEM_POOL pool);
void* QSMBD_qfSeqPush(qfSeq* seq, const void* element, MMEM_POOL pool);
void* QSMBD_qfGetSeqElem(const qfSeq* seq, int32_t index, qfSeqBlock** block);
void QSMBD_qfClearSeq(qfSeq* seq);

// Writer and reader (used by the partition).
MERR_CODE QSMBD_qfStartAppendToSeq(qfSeq* seq, qfSeqWriter* writer);
int32_t QSMBD_qfWriteSeqElem(qfSeqWriter* writer, const void* element, MMEM_POOL pool);
MERR_CODE QSMBD_qfFlushSeqWriter(qfSeqWriter* writer);
qfSeq* QSMBD_qfEndWriteSeq(qfSeqWriter* writer);
MERR_CODE QSMBD_qfStartReadSeq(const qfSeq* seq, qfSeqReader* reader);
void QSMBD_qfNextSeqElem(qfSeqReader* reader);

// Partition into classes; labels receive a sequence of i32 class indexes
// (-1 for an excluded element). Returns the number of classes.
int32_t QSMBD_qfPartitionSeq(const qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                             qfPredicate predicate, void* userArg, int32_t isSet,
                             MMEM_POOL pool);

}  // namespace qsmbd
