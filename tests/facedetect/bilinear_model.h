// Per-pixel model of the input stage's bilinear sampling, written from its
// formulas: at 16.16 position p on an axis, the samples floor(p) and
// floor(p) + 1 with the fraction, clamped to (0, 1, 0) before the first
// sample and to (len - 2, len - 1, 1.0) from the last sample on, the top
// and bottom rows blended across, then down (64-bit arithmetic).
#pragma once

#include <cstdint>

namespace bilinear_model {

// 16.16 step of a zoom factor and the position of destination index i.
inline int64_t Step(double factor) { return static_cast<int64_t>(factor * 65536.0 + 0.5); }
inline int64_t Position(int64_t step, int64_t i) { return (step >> 1) - 32768 + i * step; }

// Sample at 16.16 positions (px, py) of a plane of w x h samples, `stride`
// bytes apart within rows of `pitch` bytes.
inline int Sample(const uint8_t* plane, int64_t pitch, int64_t stride, int w, int h, int64_t px, int64_t py) {
  auto tap = [](int64_t p, int len, int64_t* i0, int64_t* frac) {
    *i0 = p >> 16;
    *frac = p & 0xFFFF;
    if (*i0 < 0) *i0 = 0, *frac = 0;
    if (*i0 >= len - 1) *i0 = len - 2, *frac = 0x10000;
  };
  int64_t x0, y0, fx, fy;
  tap(px, w, &x0, &fx);
  tap(py, h, &y0, &fy);
  auto at = [&](int64_t x, int64_t y) { return int64_t{plane[y * pitch + x * stride]}; };
  auto lerp = [](int64_t a, int64_t b, int64_t f) { return ((a << 16) + (b - a) * f) >> 16; };
  return static_cast<int>(
      lerp(lerp(at(x0, y0), at(x0 + 1, y0), fx), lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy));
}

}  // namespace bilinear_model
