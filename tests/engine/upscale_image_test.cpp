// Integer up-scale of 4:4:4 into NV21/NV12, checked against the plain
// bilinear weights (k - fx)(k - fy), fx(k - fy), (k - fx)fy, fx fy.
#include "engine/engine_images.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Owns the source planes y, u, v and the destination c. src and dst point into these vectors, so
// they must not be resized after Make.
struct Planes {
  std::vector<uint8_t> y, u, v, c;
  QSVL_OFFSCREEN src{}, dst{};
};

void Make(Planes* pl, int w, int h, int k, uint32_t dstFormat) {
  pl->y.resize(w * h);
  pl->u.resize(w * h);
  pl->v.resize(w * h);
  for (int i = 0; i < w * h; ++i) {
    // The three planes use different steps and offsets, so mixing up planes or neighbours changes
    // the result.
    pl->y[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
    pl->u[i] = static_cast<uint8_t>((i * 53 + 5) % 256);
    pl->v[i] = static_cast<uint8_t>((i * 29 + 90) % 256);
  }
  pl->src = QSVL_OFFSCREEN{0x604, w, h, {pl->y.data(), pl->u.data(), pl->v.data(), nullptr}, {w, w, w, 0}};
  const int W = w * k, H = h * k;
  // 0xEE marks bytes the scaler has not written. Luma and half-height interleaved chroma share
  // this one buffer.
  pl->c.assign(static_cast<size_t>(W * H + W * (H / 2)), 0xEE);
  pl->dst = QSVL_OFFSCREEN{dstFormat, W, H, {pl->c.data(), pl->c.data() + W * H, nullptr, nullptr}, {W, W, 0, 0}};
}

// The reference for one output pixel, taken directly from the source luma.
int Bilinear(const Planes& pl, int w, int h, int k, int x, int y) {
  const int sx = x / k, sy = y / k, fx = x % k, fy = y % k;
  // At the right and bottom edge the missing neighbour is replaced by the last column or row.
  const int c1 = std::min(sx + 1, w - 1), r1 = std::min(sy + 1, h - 1);
  auto P = [&](int r, int c) { return int{pl.y[r * w + c]}; };
  const int num = (k - fx) * (k - fy) * P(sy, sx) + fx * (k - fy) * P(sy, c1) + (k - fx) * fy * P(r1, sx) +
                  fx * fy * P(r1, c1);
  // The four weights add up to k * k, and the division truncates. With k = 2, pixel (1, 0) lies
  // between 11 and 48: (2 * 11 + 2 * 48) / 4 = 29.
  return num / (k * k);
}

TEST(UpScaleImage, LumaIsTruncatedBilinearAtEveryFactor) {
  for (int k = 1; k <= 4; ++k) {
    Planes pl;
    const int w = 5, h = 3;
    Make(&pl, w, h, k, 0x802);
    ASSERT_EQ(ImagePreprocess_UpScaleImage(&pl.src, &pl.dst, k), MERR_NONE);
    for (int y = 0; y < h * k; ++y)
      for (int x = 0; x < w * k; ++x)
        ASSERT_EQ(pl.c[y * w * k + x], Bilinear(pl, w, h, k, x, y)) << "k " << k << " at " << x << "," << y;
    if (k == 1) {
      // No chroma for k = 1.
      for (size_t i = w * h; i < pl.c.size(); ++i) ASSERT_EQ(pl.c[i], 0xEE);
    }
  }
}

TEST(UpScaleImage, ChromaReplicatedForEvenAndAveragedForOddFactors) {
  const int w = 4, h = 2;
  Planes even;
  Make(&even, w, h, 2, 0x802);
  ImagePreprocess_UpScaleImage(&even.src, &even.dst, 2);
  const uint8_t* vu = even.dst.ppu8Plane[1];
  // At k = 2 the half-size chroma of the output is as large as the source planes, so each sample
  // is copied once.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(vu[y * 8 + 2 * x], even.v[y * w + x]);      // V first in NV21
      EXPECT_EQ(vu[y * 8 + 2 * x + 1], even.u[y * w + x]);
    }

  Planes odd;
  Make(&odd, w, h, 3, 0x801);
  ImagePreprocess_UpScaleImage(&odd.src, &odd.dst, 3);
  const uint8_t* uv = odd.dst.ppu8Plane[1];
  const int pitch = w * 3;
  for (int j = 0; j < (h * 3) / 2; ++j)
    for (int i = 0; i < (w * 3) / 2; ++i) {
      auto s = [&](const std::vector<uint8_t>& p, int x, int y) { return int{p[(y / 3) * w + x / 3]}; };
      // At k = 3 an output chroma sample can straddle source pixels: i = 1, j = 0 covers columns 2
      // and 3, so source samples 5 and 58 twice each, and 126 >> 2 = 31.
      const int u = (s(odd.u, 2 * i, 2 * j) + s(odd.u, 2 * i + 1, 2 * j) + s(odd.u, 2 * i, 2 * j + 1) +
                     s(odd.u, 2 * i + 1, 2 * j + 1)) >> 2;
      EXPECT_EQ(uv[j * pitch + 2 * i], u) << i << "," << j;  // U first in NV12
    }

  // Only 4:4:4 sources are scaled.
  Planes other;
  Make(&other, w, h, 2, 0x802);
  other.src.u32PixelArrayFormat = 0x601;
  ImagePreprocess_UpScaleImage(&other.src, &other.dst, 2);
  // The marker is still there, so the destination was left alone.
  EXPECT_EQ(other.c[0], 0xEE);
}

}  // namespace
