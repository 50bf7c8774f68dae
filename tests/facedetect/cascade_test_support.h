// Shared helpers of the cascade tests: a pool, 8-bit test images and
// their rotations, and the reference form of the bin arithmetic.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/mmem.h"

namespace cascade_test {

class PoolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.resize(16 << 20);
    pool_ = MMemMgrCreate(buffer_.data(), buffer_.size());
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override { MMemMgrDestroy(pool_); }
  std::vector<uint8_t> buffer_;
  MMEM_POOL pool_ = nullptr;
};

struct Gray {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t at(int x, int y) const { return px[y * w + x]; }
};

inline Gray RandomGray(int w, int h, unsigned seed, int lo = 0, int hi = 255) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(lo, hi);
  Gray g{w, h, std::vector<uint8_t>(w * h)};
  for (auto& p : g.px) p = static_cast<uint8_t>(d(rng));
  return g;
}

// The n x n block at (x0, y0) of g turned for rotation class c: the pixel
// (u, v) of the upright window lands where class c's rectangle mapping puts
// it (class 2: (v, n-1-u); class 3: (n-1-v, u); class 4: (n-1-u, n-1-v)).
inline Gray TurnWindow(const Gray& g, int x0, int y0, int n, int c) {
  Gray out{n, n, std::vector<uint8_t>(n * n)};
  for (int v = 0; v < n; ++v)
    for (int u = 0; u < n; ++u) {
      int x = u, y = v;
      if (c == 2) { x = v; y = n - 1 - u; }
      if (c == 3) { x = n - 1 - v; y = u; }
      if (c == 4) { x = n - 1 - u; y = n - 1 - v; }
      out.px[y * n + x] = g.at(x0 + u, y0 + v);
    }
  return out;
}

// Bin of a feature value by the detector's arithmetic, written out in
// 64-bit steps with explicit 32-bit wrap-around.
inline int RefBin(int64_t value, int64_t norm, int64_t offset, int64_t scale) {
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(value * norm + offset));
  const int64_t q = t >> 14;
  const int32_t u = static_cast<int32_t>(static_cast<uint32_t>(q * scale + (1 << 20)));
  const int b = u >> 21;
  return b < 0 ? 0 : (b > 47 ? 47 : b);
}

}  // namespace cascade_test
