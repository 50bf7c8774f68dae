// Sharpness of an image region: the mean absolute difference between
// neighbouring 4 x 4 cells of its luma, each cell taken from four samples
// (one pixel in four in each direction), keeping two rows of cells.
#include <algorithm>
#include <cstring>

#include "scorer/qopc_image.h"
#include "sharpness_rows.h"

namespace {

// Reduces a region to one number that grows with local contrast, from 0 for a flat area to below
// 510. imgEvaluateSharpness maps the pixel format to one of these kinds, snaps the region to
// multiples of 4 and walks it one cell row at a time. Plain luma rows go through
// kSharpnessCellsLuma8 and the others through CellsPacked; both fill the same kind of row, so
// kSharpnessRowDiff needs no knowledge of the format.
enum class CellKind { kLuma8, kYuyv, kRgb565, kRgb32 };

inline uint32_t Load16(const uint8_t* p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t Load32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Cell values of one row for the formats without a plain luma plane.
void CellsPacked(CellKind kind, const uint8_t* r0, const uint8_t* r2, int64_t left, int64_t qw,
                 uint8_t* cells) {
  for (int64_t c = 0; c < qw; ++c) {
    // The row pointers start at column 0 here, so left is added per cell; the 8-bit luma loop gets
    // pointers already moved by left.
    const int64_t x = left + 4 * c;
    uint32_t v = 0;
    if (kind == CellKind::kYuyv) {
      // Two bytes per pixel, luma first.
      v = (r0[2 * x] + r0[2 * (x + 2)] + r2[2 * x] + r2[2 * (x + 2)] + 2) >> 2;
    } else if (kind == CellKind::kRgb565) {
      const uint32_t s[4] = {Load16(r0 + 2 * x), Load16(r0 + 2 * (x + 2)), Load16(r2 + 2 * x),
                             Load16(r2 + 2 * (x + 2))};
      uint32_t r = 0, g = 0, b = 0;
      for (uint32_t w : s) {
        r += w >> 11;
        g += (w >> 5) & 63u;
        b += w & 31u;
      }
      // Red and blue have 5 bits against 6 for green, so their weights are double those of the
      // 32-bit case. Summing four samples also brings 6-bit values to 8-bit scale, so no averaging
      // shift is needed; four white pixels give 250.
      v = (9798u * r + 9617u * g + 3736u * b + 8192u) >> 14;
    } else {
      const uint32_t s[4] = {Load32(r0 + 4 * x), Load32(r0 + 4 * (x + 2)), Load32(r2 + 4 * x),
                             Load32(r2 + 4 * (x + 2))};
      uint32_t r = 0, g = 0, b = 0;
      for (uint32_t w : s) {
        r += (w >> 8) & 255u;
        g += (w >> 16) & 255u;
        b += w >> 24;
      }
      // The weights add up to 16384, or 14 bits, and the other 2 bits of the shift average the
      // four samples. Byte 0 of each pixel is ignored.
      v = (4899u * r + 9617u * g + 1868u * b + 8192u) >> 16;
    }
    cells[c] = static_cast<uint8_t>(v);
  }
}

}  // namespace

MERR_CODE imgEvaluateSharpness(MMEM_POOL pool, const QSVL_OFFSCREEN* image, float* out,
                               const MRECT* rect) {
  if (image == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  CellKind kind = CellKind::kLuma8;
  bool evenW = false, evenH = false;
  switch (image->u32PixelArrayFormat) {
    case QSVL_FORMAT_I420:
    case QSVL_FORMAT_NV12:
    case QSVL_FORMAT_NV21:
      evenW = evenH = true;
      break;
    case QSVL_FORMAT_I422H:
    case QSVL_FORMAT_0x803:
      evenW = true;
      break;
    case QSVL_FORMAT_YUYV:
      evenW = true;
      kind = CellKind::kYuyv;
      break;
    case QSVL_FORMAT_RGB16_0x101:
      kind = CellKind::kRgb565;
      break;
    case QSVL_FORMAT_RGB32_0x304:
      kind = CellKind::kRgb32;
      break;
    default:
      return MERR_INVALID_PARAM;
  }
  const int64_t w = image->i32Width, h = image->i32Height;
  if (w <= 0 || h <= 0 || image->ppu8Plane[0] == nullptr) return MERR_INVALID_PARAM;
  if ((evenW && (w & 1)) || (evenH && (h & 1))) return MERR_INVALID_PARAM;

  int64_t left, top, right, bottom;
  if (rect != nullptr) {
    if (!(rect->left < rect->right && rect->top < rect->bottom && rect->left >= 0 &&
          rect->top >= 0 && rect->right <= w && rect->bottom <= h))
      return MERR_INVALID_PARAM;
    // All edges round down, so the region stays inside the image but may shift: 5 to 18 becomes 4
    // to 16, three cells. A rectangle from 5 to 7 becomes empty and scores 0.
    left = rect->left & ~3;
    top = rect->top & ~3;
    right = rect->right & ~3;
    bottom = rect->bottom & ~3;
  } else {
    // Centred box: the same margin off every side, 20% of the shorter one.
    int64_t boxW, boxH;
    // For 1920 x 1080, boxH is 864, and the same 216 pixels come off the width, giving 1704. The
    // box then runs from 108 to 1812 across and 108 to 972 down.
    if (w > h) {
      boxH = static_cast<int64_t>(static_cast<float>(h) * 0.8f);
      boxW = w - (h - boxH);
    } else {
      boxW = static_cast<int64_t>(static_cast<float>(w) * 0.8f);
      boxH = h - (w - boxW);
    }
    boxW &= ~int64_t{3};
    boxH &= ~int64_t{3};
    left = ((w - boxW) / 2) & ~int64_t{3};
    top = ((h - boxH) / 2) & ~int64_t{3};
    right = std::min(left + boxW, w) & ~int64_t{3};
    bottom = std::min(top + boxH, h) & ~int64_t{3};
  }

  const int64_t qw = (right - left) / 4, qh = (bottom - top) / 4;
  // A region that holds no cell in one direction has nothing to compare:
  // its sharpness is 0 (never a division by zero).
  if (qw <= 0 || qh <= 0) {
    *out = 0.0f;
    return MERR_NONE;
  }

  const uint64_t rowBytes = (static_cast<uint64_t>(qw) + 3) & ~uint64_t{3};
  uint8_t* buffers = static_cast<uint8_t*>(MMemAlloc(pool, 2 * rowBytes));
  if (buffers == nullptr) return MERR_NO_MEMORY;
  uint8_t* cur = buffers;
  uint8_t* prev = buffers + rowBytes;

  const uint8_t* plane = image->ppu8Plane[0];
  const int64_t pitch = image->pi32Pitch[0];
  uint64_t sum = 0;
  for (int64_t r = 0; r < qh; ++r) {
    const int64_t y = top + 4 * r;
    const uint8_t* r0 = plane + y * pitch;
    // Row y + 2 is the lowest one a cell reads, so the last cell row stays above bottom.
    const uint8_t* r2 = plane + (y + 2) * pitch;
    if (kind == CellKind::kLuma8)
      kSharpnessCellsLuma8(r0 + left, r2 + left, qw, cur);
    else
      CellsPacked(kind, r0, r2, left, qw, cur);
    // The first row has no row above it and prev is still unfilled, so it adds nothing; a region
    // one cell high therefore scores 0.
    if (r > 0) sum += kSharpnessRowDiff(cur, prev, qw);
    // Only the pointers swap, so buffers still holds the start of the allocation for the release.
    std::swap(cur, prev);
  }
  MMemFree(pool, buffers);

  *out = (static_cast<float>(sum) / static_cast<float>(qw)) / static_cast<float>(qh);
  return MERR_NONE;
}
