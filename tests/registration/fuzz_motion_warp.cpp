// Fuzzes the grid fit, the other estimators and the block warp with hostile matches (anywhere,
// NaN, huge, repeated) and hostile grids, on small images of every
// supported format.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "registration/block_warp.h"
#include "registration/motion_model.h"

namespace {

// Turns byte i, wrapped round the input, into a hostile float chosen by its low three bits: 9
// gives positive infinity, 10 gives 1e7, and 131 gives 3 plus a fraction from the byte after it.
// An empty input gives 0, which avoids a modulo by zero.
float Value(const uint8_t* data, size_t size, size_t i) {
  if (size == 0) return 0;
  const uint8_t b = data[i % size];
  switch (b & 7) {
    case 0: return NAN;
    case 1: return (b & 8) ? INFINITY : -INFINITY;
    case 2: return float(b) * 1e6f;
    default: return float(b) - 128.0f + float(data[(i + 1) % size]) / 256.0f;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // Ranges: w 2 to 81, h 2 to 61, L 1 to 8, n 0 to 39. No matches at all is a valid case.
  const int w = 2 + data[0] % 80, h = 2 + data[1] % 60, L = 1 + data[2] % 8, n = data[3] % 40;
  const uint32_t formats[] = {QSVL_FORMAT_I444, QSVL_FORMAT_I420, QSVL_FORMAT_NV12, QSVL_FORMAT_NV21,
                              QSVL_FORMAT_UYVY, 0x504u};
  const uint32_t format = formats[data[4] % 6];
  const bool useArea = data[5] & 1;
  data += 6;
  // size may now be 0, so each later modulo by it needs a guard.
  size -= 6;

  // Grid fit from hostile matches; the grid comes out usable or refused.
  const int nx = ((w + (1 << L) - 1) >> L) + 1, ny = ((h + (1 << L) - 1) >> L) + 1;
  // The grid has one node more than the blocks that cover the image: w = 81 with L = 3 gives 11
  // blocks and 12 columns. The extra scratch element keeps its pointer usable when n is 0.
  std::vector<float> x1(n), y1(n), x2(n), y2(n), scratch(9 * size_t(n) + 1), dx(nx * ny), dy(nx * ny);
  std::vector<uint32_t> result(n);
  for (int i = 0; i < n; ++i) {
    // Even matches start in a real image column, so some samples look plausible beside the hostile
    // ones.
    x1[i] = (i & 1) ? Value(data, size, 4 * i) : float(size ? data[(4 * i) % size] % w : 0);
    y1[i] = Value(data, size, 4 * i + 1);
    x2[i] = Value(data, size, 4 * i + 2);
    y2[i] = Value(data, size, 4 * i + 3);
    // Results run from 0 to 49, on both sides of the limit of 45 from which the grid fit ignores a
    // match.
    result[i] = size ? data[i % size] % 50 : 0;
  }
  ImagePreprocess_CalcPerspectiveGrid(scratch.data(), x1.data(), y1.data(), x2.data(), y2.data(), result.data(), n, w,
                                      h, L, dx.data(), dy.data());
  // The other estimators on the same matches.
  double M[4], T[2], P[2];
  ImagePreprocess_RansacSimilarPerspective(reinterpret_cast<uint32_t*>(scratch.data()), w, h, x1.data(), y1.data(),
                                           x2.data(), y2.data(), n, M, T, P);
  std::vector<uint8_t> inliers(n + 1);
  // x1 and x2 also serve as the z coordinates. Fewer than 4 matches are refused with the flags
  // untouched.
  ImagePreprocess_RansacAffine3D(x1.data(), y1.data(), x2.data(), y2.data(), x1.data(), x2.data(), n, inliers.data());
  // Then a grid straight from the input.
  if (size & 1)
    for (int i = 0; i < nx * ny; ++i) dx[i] = Value(data, size, 2 * i), dy[i] = Value(data, size, 2 * i + 1);

  std::vector<uint8_t> src(size_t(4) * w * h + 64, 77), dst(size_t(4) * w * h + 64, 5);
  QSVL_OFFSCREEN s{}, d{};
  s.u32PixelArrayFormat = d.u32PixelArrayFormat = format;
  s.i32Width = d.i32Width = w;
  s.i32Height = d.i32Height = h;
  // Chroma sizes round up, so w = 5 has 3 chroma columns and an interleaved chroma pitch of 6.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  auto planes = [&](QSVL_OFFSCREEN* im, uint8_t* base) {
    if (format == QSVL_FORMAT_UYVY || format == 0x504u) {
      im->ppu8Plane[0] = base, im->pi32Pitch[0] = 2 * w;
    } else if (format == QSVL_FORMAT_I444) {
      for (int p = 0; p < 3; ++p) im->ppu8Plane[p] = base + size_t(p) * w * h, im->pi32Pitch[p] = w;
    } else if (format == QSVL_FORMAT_I420) {
      im->ppu8Plane[0] = base, im->pi32Pitch[0] = w;
      im->ppu8Plane[1] = base + size_t(w) * h, im->pi32Pitch[1] = cw;
      im->ppu8Plane[2] = base + size_t(w) * h + size_t(cw) * ch, im->pi32Pitch[2] = cw;
    } else {
      im->ppu8Plane[0] = base, im->pi32Pitch[0] = w;
      im->ppu8Plane[1] = base + size_t(w) * h, im->pi32Pitch[1] = 2 * cw;
    }
  };
  planes(&s, src.data());
  planes(&d, dst.data());
  for (size_t i = 0; i < src.size() && size; ++i) src[i] = data[i % size];
  // The first entry runs from -2 to w + 1, so it can lie off either side of the image.
  const int32_t area[4] = {int32_t(size ? data[0] % (w + 4) : 0) - 2, 0, w, h};
  int32_t valid[4];
  ImagePreprocess_AlignImageWithBlock(&s, &d, dx.data(), dy.data(), L, useArea ? area : nullptr, valid);
  ImagePreprocess_GetAlignImageCropRect(w, h, dx.data(), dy.data(), L, valid);
  // The edge fill gets the area even when the warp ran without one.
  ImagePreprocess_FillAlignedImageEdge(&s, &d, area);
  return 0;
}
