// Bilinear shrink of an 8-bit patch for the detectors' scale ladders, on a
// centred grid in 1/1024-pixel steps.
#include "face_crop.h"

namespace qsmbd {

namespace {

// Index, neighbour and 1/1024 fraction of a sampling position; positions
// beyond the source repeat its first or last sample.
struct Tap {
  int32_t i, i1, f;
};

Tap TapAt(int64_t pos, int32_t size) {
  Tap t{static_cast<int32_t>(pos >> 10), 0, static_cast<int32_t>(pos & 1023)};
  if (t.i < 0) t.i = 0, t.f = 0;
  if (t.i > size - 1) t.i = size - 1;
  t.i1 = t.i + 1 < size ? t.i + 1 : t.i;
  return t;
}

}  // namespace

int32_t QSMBD_Zoom_bilinear(uint8_t* dst, int32_t srcPitch, int32_t step, int32_t dstPitch,
                            const uint8_t* src, int32_t dstWidth, int32_t dstHeight,
                            int32_t srcWidth, int32_t srcHeight) {
  if (!dst || !src || dstWidth < 1 || dstHeight < 1 || srcWidth < 1 || srcHeight < 1 ||
      srcPitch < srcWidth)
    return MERR_INVALID_PARAM;
  const int64_t start = (step >> 1) - 512;
  // The column taps are the same on every row: taken once for the widths
  // of the ladders, per pixel beyond.
  constexpr int32_t kTapRoom = 256;
  Tap columns[kTapRoom];
  const bool held = dstWidth <= kTapRoom;
  if (held)
    for (int32_t c = 0; c < dstWidth; ++c) columns[c] = TapAt(start + static_cast<int64_t>(c) * step, srcWidth);
  for (int32_t r = 0; r < dstHeight; ++r) {
    const Tap ty = TapAt(start + static_cast<int64_t>(r) * step, srcHeight);
    const uint8_t* row0 = src + static_cast<ptrdiff_t>(ty.i) * srcPitch;
    const uint8_t* row1 = src + static_cast<ptrdiff_t>(ty.i1) * srcPitch;
    uint8_t* out = dst + static_cast<ptrdiff_t>(r) * dstPitch;
    for (int32_t c = 0; c < dstWidth; ++c) {
      const Tap tx = held ? columns[c] : TapAt(start + static_cast<int64_t>(c) * step, srcWidth);
      const int32_t top = (row0[tx.i] << 10) + (row0[tx.i1] - row0[tx.i]) * tx.f;
      const int32_t bottom = (row1[tx.i] << 10) + (row1[tx.i1] - row1[tx.i]) * tx.f;
      out[c] = static_cast<uint8_t>(((top << 10) + (bottom - top) * ty.f) >> 20);
    }
  }
  return MERR_NONE;
}

}  // namespace qsmbd
