// 32-byte aligned blocks over the caller's pool (the shared support
// layer's, under the detectors' names, and the fast-memory variant), the
// detectors' image header and the matrix view of an image or matrix.
#include <cstring>

#include "qf_base.h"

namespace qsmbd {

namespace {

// QSMBD_SramAlloc refuses sizes from this value up, so its size + 1 cannot wrap.
constexpr uint32_t kMaxAlloc = 0x40000000u;

// Depth index by ((depth & 255) >> 2) + (1 for a negative depth); -1 marks
// an unsupported depth.
constexpr int8_t kDepthToType[18] = {-1, -1, 0, 1, -1, 2, -1, -1, 4, 3, -1, -1, -1, -1, -1, -1, 5, 6};
// Bytes per channel by type code; code 7, which is also what -1 & 7 gives, has size 0.
constexpr int32_t kElemSize[8] = {1, 1, 2, 4, 4, 8, 8, 0};

// The sign bit separates depths of equal width: 32 gives index 8 and type 4, while kDepth32S gives
// index 9 and type 3.
int32_t DepthIndex(int32_t depth) {
  const int32_t i = ((depth & 255) >> 2) + (depth < 0 ? 1 : 0);
  if (i < 0 || i >= 18) return -1;
  return kDepthToType[i];
}

}  // namespace

void* QSMBD_qfAlloc(uint32_t size, MMEM_POOL pool) { return facedetect::fpqf_qfAlloc(size, pool); }

// blockVariable is the address of the caller's pointer, not the block itself, hence the cast to
// void**.
void QSMBD_qfFree(void* blockVariable, MMEM_POOL pool) {
  facedetect::fpqf_qfFree(static_cast<void**>(blockVariable), pool);
}

// Tries fastPool first, then pool. The extra byte at the front records which one served the block,
// 1 for fastPool and 0 for pool; the pointer returned is to that byte, so the size payload bytes
// start one past it.
uint8_t* QSMBD_SramAlloc(uint32_t size, MMEM_POOL pool, MMEM_POOL fastPool) {
  if (size >= kMaxAlloc) return nullptr;
  uint8_t* p = static_cast<uint8_t*>(QSMBD_qfAlloc(size + 1, fastPool));
  if (p) {
    p[0] = 1;
    return p;
  }
  p = static_cast<uint8_t*>(QSMBD_qfAlloc(size + 1, pool));
  if (p) p[0] = 0;
  return p;
}

// Bytes per row, rounded up to a multiple of 4. The mask drops the sign flag of signed depths. Ten
// 8-bit pixels of one channel are 80 bits: (80 + 31) >> 5 is 3 words, so 12 bytes.
int32_t qfWidthStep(int32_t width, int32_t depth, int32_t channels) {
  const int64_t bits = static_cast<int64_t>(channels) * width * (depth & 0x7FFFFFFF);
  return static_cast<int32_t>(((bits + 31) >> 5) * 4);
}

// The first 32-bit word tells the two headers apart: a matrix has kMatMagic in its upper half, an
// image has its header size, 32. Null or anything else yields {0, 0}.
qfSize qfGetSize(const void* array) {
  qfSize s{0, 0};
  if (!array) return s;
  uint32_t first;
  std::memcpy(&first, array, sizeof first);
  if ((first & 0xFFFF0000u) == kMatMagic) {
    const qfMat* m = static_cast<const qfMat*>(array);
    s.width = m->cols;
    s.height = m->rows;
  } else if (first == 32) {
    const qfImage* im = static_cast<const qfImage*>(array);
    s.width = im->width;
    s.height = im->height;
  }
  return s;
}

qfMat* QSMBD_qfGetMat(const void* array, qfMat* view, int32_t* coi) {
  if (coi) *coi = 0;
  if (!array || !view) return nullptr;
  uint32_t first;
  std::memcpy(&first, array, sizeof first);
  if ((first & 0xFFFF0000u) == kMatMagic) {
    // A matrix is handed back itself and view stays unwritten, so callers must use the returned
    // pointer rather than view.
    qfMat* m = const_cast<qfMat*>(static_cast<const qfMat*>(array));
    return m->data ? m : nullptr;
  }
  if (first != 32) return nullptr;
  const qfImage* im = static_cast<const qfImage*>(array);
  if (!im->data) return nullptr;
  const int32_t depthIndex = DepthIndex(im->depth);
  // Channels less one sit above the three depth bits: three 8-bit channels give 0 + 8 * 2 = 16.
  const int32_t typeCode = depthIndex + 8 * (im->channels - 1);
  if ((depthIndex & 7) == 7 || im->width < 1 || im->height < 1) return view;
  view->type = kMatMagic | (static_cast<uint32_t>(typeCode) & 31u);
  // The view borrows the image's pixels, so it must not outlive them.
  view->refcount = nullptr;
  view->data = im->data;
  view->rows = im->height;
  view->cols = im->width;
  const int32_t minStep =
      im->height == 1 ? 0 : im->width * kElemSize[depthIndex & 7] * im->channels;
  // Both values stand for rows packed without padding.
  if (im->widthStep == 0 || im->widthStep == 0x7FFFFFFF) {
    view->step = minStep;
    view->type |= kMatContinuous;
  } else if (im->widthStep < minStep) {
    return view;
  } else {
    view->step = im->height == 1 ? 0 : im->widthStep;
    // Continuous means no gap between rows: width 10 with a step of 12 is not, width 12 is. A
    // single row has step 0 on both sides and always counts.
    if (view->step == minStep) view->type |= kMatContinuous;
  }
  return view;
}

// Header and zeroed pixels share one block, so a single free releases both. A zero width or height
// is accepted and gives a header with no pixel bytes.
qfImage* QSMBD_qfCreateImage(qfSize size, int32_t depth, int32_t channels, MMEM_POOL pool) {
  if (size.width < 0 || size.height < 0 || channels < 1) return nullptr;
  const int32_t step = qfWidthStep(size.width, depth, channels);
  const uint64_t bytes = sizeof(qfImage) + static_cast<uint64_t>(step) * size.height;
  if (step < 0 || bytes > 0x40000000u) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(QSMBD_qfAlloc(static_cast<uint32_t>(bytes), pool));
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  qfImage* im = reinterpret_cast<qfImage*>(block);
  im->headerSize = 32;
  im->width = size.width;
  im->height = size.height;
  im->depth = depth;
  im->channels = channels;
  im->widthStep = step;
  im->data = block + sizeof(qfImage);
  return im;
}

// Only the header is allocated; data stays the caller's and its rows must follow the 4-byte step
// of qfWidthStep.
qfImage* QSMBD_qfCreateImageHeader(qfSize size, int32_t depth, int32_t channels, uint8_t* data,
                                   MMEM_POOL pool) {
  qfImage* im = static_cast<qfImage*>(QSMBD_qfAlloc(sizeof(qfImage), pool));
  if (!im) return nullptr;
  std::memset(im, 0, sizeof *im);
  im->headerSize = 32;
  im->width = size.width;
  im->height = size.height;
  im->depth = depth;
  im->channels = channels;
  im->widthStep = qfWidthStep(size.width, depth, channels);
  im->data = data;
  return im;
}

void QSMBD_qfReleaseImage(qfImage** image, MMEM_POOL pool) {
  if (image) QSMBD_qfFree(image, pool);
}

void QSMBD_qfReleaseImageHeader(qfImage** image, MMEM_POOL pool) {
  if (image) QSMBD_qfFree(image, pool);
}

}  // namespace qsmbd
