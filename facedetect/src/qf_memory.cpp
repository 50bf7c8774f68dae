// The bump memory manager and the image headers of the face detector.
#include "qf_memory.h"

#include <cstring>

namespace facedetect {

namespace {
// The arena starts on a 32-byte boundary after the record.
constexpr uint32_t kManagerHeader = 64;
}  // namespace

qfMemManager* fpqf_qfCreateMemManager(int32_t capacity, MMEM_POOL pool) {
  if (capacity < 1) return nullptr;
  // The 32 extra bytes pay for the alignment, which moves the arena by at most 31, so the full
  // capacity remains usable.
  uint8_t* raw = static_cast<uint8_t*>(
      MMemAlloc(pool, static_cast<uint64_t>(capacity) + kManagerHeader + 32));
  if (!raw) return nullptr;
  qfMemManager* mgr = reinterpret_cast<qfMemManager*>(raw);
  const uintptr_t arena =
      (reinterpret_cast<uintptr_t>(raw) + kManagerHeader + 31) & ~static_cast<uintptr_t>(31);
  mgr->arena = reinterpret_cast<uint8_t*>(arena);
  mgr->pool = pool;
  mgr->used = 0;
  mgr->capacity = capacity;
  return mgr;
}

void* fpqf_qfAllocMem(uint32_t size, qfMemManager* mgr) {
  // 64-bit arithmetic keeps a size near 2^32 from wrapping to a small one; 5 becomes 8.
  const uint64_t rounded = (static_cast<uint64_t>(size) + 3) & ~static_cast<uint64_t>(3);
  // A zero size succeeds without moving used, so the next block gets the same address.
  if (static_cast<uint64_t>(mgr->used) + rounded <= static_cast<uint64_t>(mgr->capacity)) {
    void* p = mgr->arena + mgr->used;
    mgr->used += static_cast<int32_t>(rounded);
    return p;
  }
  // Rounding can reach 2^32, which the 32-bit argument below would cut to 0.
  if (rounded > 0xFFFFFFFFu) return nullptr;
  return fpqf_qfAlloc(static_cast<uint32_t>(rounded), mgr->pool);
}

void fpqf_qfDestroyMemManager(qfMemManager** mgr) {
  if (!mgr || !*mgr) return;
  // The pool handle lives inside the block being freed, so it must be read first.
  MMEM_POOL pool = (*mgr)->pool;
  MMemFree(pool, *mgr);
  *mgr = nullptr;
}

void fpqf_qfRewindMemManager(qfMemManager* mgr) {
  // The arena is kept and its blocks are handed out again, so earlier images in it must no longer
  // be used.
  if (mgr) mgr->used = 0;
}

int32_t qfImageWidthStep(int32_t width, int32_t depth, int32_t channels) {
  // Drops the sign flag and leaves the bits per sample.
  const int64_t bits = depth & 0x7FFFFFFF;
  if (width < 0 || channels < 1 || bits < 1) return -1;
  // Rounds up to whole 32-bit words: 50 grey pixels are 400 bits, (400 + 31) >> 5 = 13 words, 52
  // bytes.
  const int64_t step = ((static_cast<int64_t>(channels) * width * bits + 31) >> 5) << 2;
  if (step > 0x7FFFFFFF) return -1;
  return static_cast<int32_t>(step);
}

namespace {
// The manager hands out 4-byte multiples, but a header holds a pointer:
// skip to the next 8-byte boundary first while the arena has room.
void AlignForHeader(qfMemManager* mgr) {
  // One step of 4 is enough, because the arena is 32-byte aligned and used stays a multiple of 4.
  if ((reinterpret_cast<uintptr_t>(mgr->arena + mgr->used) & 7) && mgr->used + 4 <= mgr->capacity)
    mgr->used += 4;
}

qfImage* FillHeader(qfImage* img, int32_t width, int32_t height, int32_t depth, int32_t channels,
                    int32_t step, uint8_t* data) {
  // fpqf_qfGetMat recognises an image by this value.
  img->nSize = static_cast<int32_t>(sizeof(qfImage));
  img->width = width;
  img->height = height;
  img->depth = depth;
  img->nChannels = channels;
  img->widthStep = step;
  img->imageData = data;
  return img;
}
}  // namespace

qfImage* fpqf_qfCreateImage(int32_t width, int32_t height, int32_t depth, int32_t channels,
                            qfMemManager* mgr) {
  const int32_t step = qfImageWidthStep(width, depth, channels);
  if (!mgr || step < 0 || height < 0) return nullptr;
  const uint64_t bytes = sizeof(qfImage) + static_cast<uint64_t>(step) * height;
  if (bytes > 0xFFFFFFFFu) return nullptr;
  // Has to come before the allocation, as it moves the position the block will start from.
  AlignForHeader(mgr);
  uint8_t* block = static_cast<uint8_t*>(fpqf_qfAllocMem(static_cast<uint32_t>(bytes), mgr));
  if (!block) return nullptr;
  return FillHeader(reinterpret_cast<qfImage*>(block), width, height, depth, channels, step,
                    block + sizeof(qfImage));
}

qfImage* fpqf_qfCreateImageHeader(int32_t width, int32_t height, int32_t depth, int32_t channels,
                                  uint8_t* data, qfMemManager* mgr) {
  // The step is computed, not passed in, so the caller's rows must be padded to 4 bytes: 52 per
  // row for 50 grey pixels.
  const int32_t step = qfImageWidthStep(width, depth, channels);
  if (!mgr || step < 0 || height < 0) return nullptr;
  AlignForHeader(mgr);
  void* block = fpqf_qfAllocMem(sizeof(qfImage), mgr);
  if (!block) return nullptr;
  return FillHeader(static_cast<qfImage*>(block), width, height, depth, channels, step, data);
}

}  // namespace facedetect
