// Bilinear shrink of an 8-bit patch for the detectors' scale ladders, on a
// centred grid in 1/1024-pixel steps.
#include "face_crop.h"

namespace qsmbd {

int32_t QSMBD_Zoom_bilinear(uint8_t* dst, int32_t srcPitch, int32_t step, int32_t dstPitch,
                            const uint8_t* src, int32_t dstWidth, int32_t dstHeight,
                            int32_t srcWidth, int32_t srcHeight) {
  if (!dst || !src || dstWidth < 1 || dstHeight < 1 || srcWidth < 1 || srcHeight < 1 ||
      srcPitch < srcWidth)
    return MERR_INVALID_PARAM;
  const int64_t start = (step >> 1) - 512;
  for (int32_t r = 0; r < dstHeight; ++r) {
    const int64_t Y = start + static_cast<int64_t>(r) * step;
    int32_t iy = static_cast<int32_t>(Y >> 10), fy = static_cast<int32_t>(Y & 1023);
    // Samples beyond the source repeat its first or last row and column.
    if (iy < 0) iy = 0, fy = 0;
    if (iy > srcHeight - 1) iy = srcHeight - 1;
    const int32_t iy1 = iy + 1 < srcHeight ? iy + 1 : iy;
    const uint8_t* row0 = src + static_cast<ptrdiff_t>(iy) * srcPitch;
    const uint8_t* row1 = src + static_cast<ptrdiff_t>(iy1) * srcPitch;
    uint8_t* out = dst + static_cast<ptrdiff_t>(r) * dstPitch;
    for (int32_t c = 0; c < dstWidth; ++c) {
      const int64_t X = start + static_cast<int64_t>(c) * step;
      int32_t ix = static_cast<int32_t>(X >> 10), fx = static_cast<int32_t>(X & 1023);
      if (ix < 0) ix = 0, fx = 0;
      if (ix > srcWidth - 1) ix = srcWidth - 1;
      const int32_t ix1 = ix + 1 < srcWidth ? ix + 1 : ix;
      const int32_t top = (row0[ix] << 10) + (row0[ix1] - row0[ix]) * fx;
      const int32_t bottom = (row1[ix] << 10) + (row1[ix1] - row1[ix]) * fx;
      out[c] = static_cast<uint8_t>(((top << 10) + (bottom - top) * fy) >> 20);
    }
  }
  return MERR_NONE;
}

}  // namespace qsmbd
