// Plane-wise copy between two images of one size and format, and the
// bounding box of the non-zero bytes of a mask.
#include <algorithm>
#include <cstdint>

#include "scorer/qopc_filters.h"

namespace {

// rowBytes counts the bytes of a row that carry samples, not the pitch, so row padding stays out
// of the copy.
struct PlaneShape {
  int64_t rowBytes;
  int64_t rows;
};

// Row bytes and rows of each plane of a format; 0 planes for a format that
// is not copied.
int PlanesOf(uint32_t format, int64_t w, int64_t h, PlaneShape planes[3]) {
  switch (format) {
    case QSVL_FORMAT_I420:
    case QSVL_FORMAT_I422H: {
      // Halves round down: a 7 x 5 I420 image gives chroma planes of 3 bytes by 2 rows.
      const int64_t chromaRows = format == QSVL_FORMAT_I420 ? h / 2 : h;
      planes[0] = {w, h};
      planes[1] = planes[2] = {w / 2, chromaRows};
      return 3;
    }
    case QSVL_FORMAT_NV12:
    case QSVL_FORMAT_NV21:
    case QSVL_FORMAT_0x803:
      planes[0] = {w, h};
      // Two chroma bytes serve two columns of pixels, so a chroma row is as long in bytes as a
      // luma row.
      planes[1] = {w, format == QSVL_FORMAT_0x803 ? h : h / 2};
      return 2;
    case QSVL_FORMAT_YUYV:
    case QSVL_FORMAT_UYVY:
      planes[0] = {2 * w, h};
      return 1;
    default:
      return 0;
  }
}

}  // namespace

MERR_CODE CopyImageData(QSVL_OFFSCREEN* dst, const QSVL_OFFSCREEN* src) {
  if (dst == nullptr || src == nullptr) return MERR_INVALID_PARAM;
  if (dst->i32Width != src->i32Width || dst->i32Height != src->i32Height ||
      dst->u32PixelArrayFormat != src->u32PixelArrayFormat)
    return MERR_INVALID_PARAM;
  PlaneShape planes[3];
  const int count = PlanesOf(src->u32PixelArrayFormat, src->i32Width, src->i32Height, planes);
  // The format is judged before the size, so an unsupported format is reported as such even when
  // both images are empty.
  if (count == 0) return MERR_UNSUPPORTED;
  if (src->i32Width < 1 || src->i32Height < 1) return MERR_INVALID_PARAM;
  for (int p = 0; p < count; ++p) {
    // A plane rounded down to nothing, such as the I420 chroma of an image 1 pixel wide, is not
    // checked for pointer or pitch.
    if (planes[p].rowBytes < 1 || planes[p].rows < 1) continue;
    if (src->ppu8Plane[p] == nullptr || dst->ppu8Plane[p] == nullptr ||
        src->pi32Pitch[p] < planes[p].rowBytes || dst->pi32Pitch[p] < planes[p].rowBytes)
      return MERR_INVALID_PARAM;
  }
  // Copying starts after the planes have passed their checks, so a refused call leaves dst
  // unwritten. Rows go one at a time because the two pitches may differ.
  for (int p = 0; p < count; ++p) {
    if (planes[p].rowBytes < 1) continue;
    for (int64_t y = 0; y < planes[p].rows; ++y)
      MMemMove(dst->ppu8Plane[p] + y * dst->pi32Pitch[p], src->ppu8Plane[p] + y * src->pi32Pitch[p],
               static_cast<uint64_t>(planes[p].rowBytes));
  }
  return MERR_NONE;
}

// The box is half-open: non-zero bytes in columns 3 to 7 and rows 2 to 4 give {3, 2, 8, 5}. A mask
// of zeros gives the zero box and still succeeds.
MERR_CODE FindMaskBBox(const QSVL_OFFSCREEN* mask, MRECT* out) {
  if (mask == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = MRECT{0, 0, 0, 0};
  const int64_t w = mask->i32Width, h = mask->i32Height;
  // An image without pixels has no box.
  if (w < 1 || h < 1) return MERR_NONE;
  if (mask->ppu8Plane[0] == nullptr || mask->pi32Pitch[0] < w) return MERR_INVALID_PARAM;
  // The start values lie outside the image, so the first hit replaces them; maxX stays -1 when
  // there is none.
  int64_t minX = w, minY = h, maxX = -1, maxY = -1;
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = mask->ppu8Plane[0] + y * mask->pi32Pitch[0];
    int64_t first = -1, last = -1;
    for (int64_t x = 0; x < w; ++x)
      if (row[x] != 0) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    minX = std::min(minX, first);
    maxX = std::max(maxX, last);
    // Rows run from top to bottom, so the first row with a hit fixes minY and the latest one is
    // maxY.
    if (minY == h) minY = y;
    maxY = y;
  }
  if (maxX < 0 || minX >= maxX) return MERR_NONE;
  *out = MRECT{static_cast<int32_t>(minX), static_cast<int32_t>(minY),
               static_cast<int32_t>(maxX + 1), static_cast<int32_t>(maxY + 1)};
  return MERR_NONE;
}
