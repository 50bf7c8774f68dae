// Integer up-scale of a planar 4:4:4 image into NV21 or NV12: bilinear
// luma in integer arithmetic, chroma replicated (even factors) or averaged
// over 2 x 2 sampled positions (odd factors).
#include "engine/engine_images.h"

namespace {

inline const uint8_t* Row(const QSVL_OFFSCREEN* img, int p, int64_t y) {
  return img->ppu8Plane[p] + y * img->pi32Pitch[p];
}

void UpScaleLuma(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, int32_t k) {
  const int32_t w = src->i32Width, h = src->i32Height;
  const int64_t kk = int64_t{k} * k;
  for (int64_t y = 0; y < int64_t{h} * k; ++y) {
    // The row below is clamped to the last one, so the bottom edge repeats instead of reading past
    // the plane; c1 does the same for columns.
    const int64_t sy = y / k, fy = y - sy * k, r1 = sy + 1 < h ? sy + 1 : h - 1;
    const uint8_t* p0 = Row(src, 0, sy);
    const uint8_t* p1 = Row(src, 0, r1);
    uint8_t* out = dst->ppu8Plane[0] + y * dst->pi32Pitch[0];
    for (int64_t x = 0; x < int64_t{w} * k; ++x) {
      const int64_t sx = x / k, fx = x - sx * k, c1 = sx + 1 < w ? sx + 1 : w - 1;
      // Here a and b are the vertical blends at the two columns, scaled by k. The division by k *
      // k comes last, so rounding happens once. With k 2, fx and fy 1, columns 10 over 20 and 20
      // over 40: a is 30, b is 60, and (60 + 30) / 4 gives 22.
      const int64_t a = k * int64_t{p0[sx]} + (int64_t{p1[sx]} - p0[sx]) * fy;
      const int64_t b = k * int64_t{p0[c1]} + (int64_t{p1[c1]} - p0[c1]) * fy;
      out[x] = static_cast<uint8_t>((k * a + fx * (b - a)) / kk);
    }
  }
}

void UpScaleChroma(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, int32_t k, bool vFirst) {
  const int64_t w = src->i32Width, h = src->i32Height;
  const int first = vFirst ? 2 : 1, second = vFirst ? 1 : 2;  // source planes: 1 = U, 2 = V
  const int64_t pairs = (w * k) / 2, rows = (h * k) / 2;
  if (k % 2 == 0) {
    // Each source pixel fills half x half chroma pairs: one for k 2, four for k 4.
    const int64_t half = k / 2;
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        const uint8_t c0 = Row(src, first, y)[x], c1 = Row(src, second, y)[x];
        for (int64_t j = 0; j < half; ++j) {
          uint8_t* out = dst->ppu8Plane[1] + (y * half + j) * dst->pi32Pitch[1];
          for (int64_t i = 0; i < half; ++i) {
            out[2 * (x * half + i)] = c0;
            out[2 * (x * half + i) + 1] = c1;
          }
        }
      }
    return;
  }
  for (int64_t j = 0; j < rows; ++j) {
    uint8_t* out = dst->ppu8Plane[1] + j * dst->pi32Pitch[1];
    // An output pair covers two up-scaled positions, which may fall into different source pixels.
    // With k 3, pair 1 covers positions 2 and 3, so columns 0 and 1. As pairs and rows are rounded
    // down, the second position stays inside the source without a clamp.
    const int64_t y0 = (2 * j) / k, y1 = (2 * j + 1) / k;
    for (int64_t i = 0; i < pairs; ++i) {
      const int64_t x0 = (2 * i) / k, x1 = (2 * i + 1) / k;
      const int planes[2] = {first, second};
      for (int c = 0; c < 2; ++c) {
        const int p = planes[c];
        const int sum = Row(src, p, y0)[x0] + Row(src, p, y0)[x1] + Row(src, p, y1)[x0] + Row(src, p, y1)[x1];
        out[2 * i + c] = static_cast<uint8_t>(sum >> 2);
      }
    }
  }
}

}  // namespace

// Returns MERR_NONE in every case, also when the input is refused and dst is left untouched.
extern "C" MERR_CODE ImagePreprocess_UpScaleImage(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst, int32_t k) {
  if (src == nullptr || dst == nullptr || src->u32PixelArrayFormat != 0x604) return MERR_NONE;
  const int64_t w = src->i32Width, h = src->i32Height;
  if (w <= 0 || h <= 0 || k < 1) return MERR_NONE;
  for (int p = 0; p < 3; ++p)
    if (src->ppu8Plane[p] == nullptr) return MERR_NONE;
  if (dst->ppu8Plane[0] != nullptr && dst->i32Width >= w * k && dst->i32Height >= h * k)
    UpScaleLuma(src, dst, k);
  const uint32_t f = dst->u32PixelArrayFormat;
  // Luma and chroma are checked separately, so a destination may receive luma only, as it does for
  // k 1 or another format.
  if ((f == 0x802 || f == 0x801) && dst->ppu8Plane[1] != nullptr && k >= 2 && (w * k) / 2 <= dst->i32Width / 2 &&
      (h * k) / 2 <= dst->i32Height / 2)
    UpScaleChroma(src, dst, k, f == 0x802);
  return MERR_NONE;
}
