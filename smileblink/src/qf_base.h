// Support layer of the smile and blink detectors: the image header and
// matrix view, and under the detectors' names the shared support layer's
// aligned blocks, memory storages (with child storages), growable
// sequences and partition of a sequence into equivalence classes.
#pragma once

#include <cstdint>

#include "facedetect/qf_support.h"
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

// Storage blocks, memory storages, sequence blocks and the partition's
// predicate are the shared support layer's.
using facedetect::qfMemBlock;
using facedetect::qfMemStorage;
using facedetect::qfSeqBlock;
using qfPredicate = facedetect::qfPartitionPredicate;  // nonzero when a and b belong to one class

// The detectors' sequence header (no sequence-tree links).
struct qfSeq {
  uint32_t flags;
  int32_t header_size;
  int32_t total;
  int32_t elem_size;
  uint8_t* block_max;   // end of the space of the last block
  uint8_t* ptr;         // where the next element goes
  int32_t delta_elems;  // elements per new block
  qfMemStorage* storage;
  qfSeqBlock* free_blocks;
  qfSeqBlock* first;
};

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

// Partition into classes; labels receive a sequence of i32 class indexes
// (-1 for an excluded element). Returns the number of classes.
int32_t QSMBD_qfPartitionSeq(const qfSeq* seq, qfMemStorage* storage, qfSeq** labels,
                             qfPredicate predicate, void* userArg, int32_t isSet,
                             MMEM_POOL pool);

}  // namespace qsmbd
