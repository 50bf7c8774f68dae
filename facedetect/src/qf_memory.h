// The face detector's memory primitives: a bump manager for the engine's
// fixed working images and the image header that both the working images
// and the cascades use (aligned blocks come from the support layer).
#pragma once

#include <cstdint>

#include "facedetect/qf_support.h"
#include "platform/mmem.h"

namespace facedetect {

// Depth codes of qfImage: the low 31 bits are the bits per sample, the top
// bit marks a signed type.
constexpr int32_t QF_DEPTH_8U = 8;
constexpr int32_t QF_DEPTH_16S = static_cast<int32_t>(0x80000010u);
constexpr int32_t QF_DEPTH_32S = static_cast<int32_t>(0x80000020u);
constexpr int32_t QF_DEPTH_64S = static_cast<int32_t>(0x80000040u);

// Image header (32 bytes), followed by its pixels when it owns them.
struct qfImage {
  int32_t nSize;      // header size, always 32
  int32_t width;
  int32_t height;
  int32_t depth;      // QF_DEPTH_*
  int32_t nChannels;
  int32_t widthStep;  // bytes per row, padded to 4
  uint8_t* imageData;
};
static_assert(sizeof(qfImage) == 32, "qfImage header is 32 bytes");

// Bump allocator: one pool block holding this record and its arena.
struct qfMemManager {
  uint8_t* arena;
  MMEM_POOL pool;
  int32_t used;
  int32_t capacity;
};

qfMemManager* fpqf_qfCreateMemManager(int32_t capacity, MMEM_POOL pool);
// Size rounded up to 4 from the arena; beyond it, an fpqf_qfAlloc block from
// the manager's pool that the manager never takes back. mgr must not be null.
void* fpqf_qfAllocMem(uint32_t size, qfMemManager* mgr);
void fpqf_qfDestroyMemManager(qfMemManager** mgr);
void fpqf_qfRewindMemManager(qfMemManager* mgr);

// Row size in bytes of an image, rows padded to 4 bytes; -1 when the
// arguments give no valid image.
int32_t qfImageWidthStep(int32_t width, int32_t depth, int32_t channels);

qfImage* fpqf_qfCreateImage(int32_t width, int32_t height, int32_t depth, int32_t channels,
                            qfMemManager* mgr);
qfImage* fpqf_qfCreateImageHeader(int32_t width, int32_t height, int32_t depth, int32_t channels,
                                  uint8_t* data, qfMemManager* mgr);

}  // namespace facedetect
