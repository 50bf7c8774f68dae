// The scorer's working images: the size of a reduced copy under a cap,
// single-block images of formats 0x601, 0x603 and 0x802, and the resize
// of their luma plane.
#include <climits>
#include <cmath>

#include "scorer/qopc_image.h"

// Sizes, allocates, frees and resizes images held in a memory pool. CalSmallImgSize yields an even
// width and height, imgAlloc puts all planes of such an image into one block, imgResize fills the
// first plane from a source of the same format, and imgFree gives the block back. A record must
// have a null first plane when it goes into imgAlloc, and must pass through imgFree before it is
// used again.
int64_t CalSmallImgSize(int64_t width, int64_t height, int64_t* outW, int64_t* outH,
                        float* scale, int64_t cap) {
  const int64_t longer = width > height ? width : height;
  const float s = longer > cap ? static_cast<float>(cap) / static_cast<float>(longer) : 1.0f;
  // Adding 0.5 before the cast rounds to the nearest integer, and the next step rounds odd sizes
  // up. So 101 x 75 under a cap of 200 gives 102 x 76 although the scale is 1; the returned scale
  // ignores that step.
  int64_t w = static_cast<int64_t>(std::fmaf(s, static_cast<float>(width), 0.5f));
  int64_t h = static_cast<int64_t>(std::fmaf(s, static_cast<float>(height), 0.5f));
  w = (w + 1) & ~int64_t{1};
  h = (h + 1) & ~int64_t{1};
  if (outW != nullptr) *outW = w;
  if (outH != nullptr) *outH = h;
  if (scale != nullptr) *scale = s;
  return w;
}

MERR_CODE imgAlloc(MMEM_POOL pool, QSVL_OFFSCREEN* image, int64_t width, int64_t height,
                   uint32_t format) {
  if (image == nullptr || image->ppu8Plane[0] != nullptr) return MERR_INVALID_PARAM;
  if (format != QSVL_FORMAT_I420 && format != QSVL_FORMAT_I422H && format != QSVL_FORMAT_NV21)
    return MERR_INVALID_PARAM;
  if (width <= 0 || height <= 0 || width > INT32_MAX - 3 || height > INT32_MAX)
    return MERR_INVALID_PARAM;
  // Rows are padded to a multiple of 4 bytes, which keeps the half pitch of the chroma planes
  // whole. For 6 x 4 in I420, p is 8, luma 32 and size 48, with chroma at offsets 32 and 40.
  const int64_t p = (width + 3) & ~int64_t{3};
  const int64_t luma = p * height;
  const int64_t size = format == QSVL_FORMAT_I422H ? 2 * luma : luma * 3 / 2;
  uint8_t* block = static_cast<uint8_t*>(MMemAlloc(pool, static_cast<uint64_t>(size)));
  if (block == nullptr) return MERR_NO_MEMORY;
  // The record is written only once the block exists, so a failed call leaves it unchanged.
  for (int i = 0; i < 4; ++i) {
    image->ppu8Plane[i] = nullptr;
    image->pi32Pitch[i] = 0;
  }
  image->u32PixelArrayFormat = format;
  image->i32Width = static_cast<int32_t>(width);
  image->i32Height = static_cast<int32_t>(height);
  image->ppu8Plane[0] = block;
  image->pi32Pitch[0] = static_cast<int32_t>(p);
  if (format == QSVL_FORMAT_NV21) {
    image->ppu8Plane[1] = block + luma;
    image->pi32Pitch[1] = static_cast<int32_t>(p);
  } else {
    const int64_t chroma = format == QSVL_FORMAT_I420 ? luma / 4 : luma / 2;
    image->ppu8Plane[1] = block + luma;
    image->ppu8Plane[2] = block + luma + chroma;
    image->pi32Pitch[1] = image->pi32Pitch[2] = static_cast<int32_t>(p / 2);
  }
  return MERR_NONE;
}

void imgFree(MMEM_POOL pool, QSVL_OFFSCREEN* image) {
  if (image == nullptr) return;
  // The other planes point into the block of plane 0, so one free covers them all.
  if (image->ppu8Plane[0] != nullptr) MMemFree(pool, image->ppu8Plane[0]);
  MMemSet(image, 0, sizeof(*image));
}

namespace {

bool ResizableImage(const QSVL_OFFSCREEN* im) {
  return im != nullptr && im->ppu8Plane[0] != nullptr && im->i32Width > 0 &&
         im->i32Height > 0 && im->pi32Pitch[0] >= im->i32Width &&
         (im->u32PixelArrayFormat == QSVL_FORMAT_I420 ||
          im->u32PixelArrayFormat == QSVL_FORMAT_I422H ||
          im->u32PixelArrayFormat == QSVL_FORMAT_NV21);
}

}  // namespace

MERR_CODE imgResize(MMEM_POOL pool, const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst) {
  if (!ResizableImage(src) || !ResizableImage(dst) ||
      src->u32PixelArrayFormat != dst->u32PixelArrayFormat)
    return MERR_INVALID_PARAM;
  if (src->i32Width == dst->i32Width && src->i32Height == dst->i32Height &&
      src->pi32Pitch[0] == dst->pi32Pitch[0] && src->pi32Pitch[1] == dst->pi32Pitch[1]) {
    // With equal size and pitch the rows go over in one copy, padding included.
    MMemCpy(dst->ppu8Plane[0], src->ppu8Plane[0],
            static_cast<uint64_t>(src->i32Height) * static_cast<uint64_t>(src->pi32Pitch[0]));
    return MERR_NONE;
  }
  void* tables = nullptr;
  MERR_CODE rc = ImageResize_AllocMem_BL(pool, src->i32Width, src->i32Height, 1, dst->i32Width,
                                         dst->i32Height, &tables);
  if (rc != MERR_NONE) return rc;
  rc = ImageResize_BL(src->ppu8Plane[0], src->i32Width, src->i32Height, src->pi32Pitch[0], 1,
                      dst->ppu8Plane[0], dst->i32Width, dst->i32Height, dst->pi32Pitch[0], tables);
  // The tables go back to the pool whether or not the resize succeeded.
  MMemFree(pool, tables);
  return rc;
}
