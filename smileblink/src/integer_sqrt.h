// Integer square roots of the classifiers' variance normalisation: the
// inline root floor(sqrt(x)) by the restoring digit method (two bits of x
// per result bit, most significant pair first; exact for every value of
// the type) that the classifiers take below 2^32, and the 64-bit root
// (the support layer's) above.
#pragma once

#include <cstdint>

namespace qsmbd {

template <typename T>
inline T RestoringSqrt(T x) {
  constexpr int kPairs = static_cast<int>(sizeof(T) * 4);
  // The remainder stays below 2 * root + 2, which needs one bit more than
  // the root: T is wide enough when the root has at most half its bits.
  uint64_t rem = 0, root = 0;
  for (int i = kPairs - 1; i >= 0; --i) {
    rem = (rem << 2) | ((static_cast<uint64_t>(x) >> (2 * i)) & 3u);
    root <<= 1;
    const uint64_t trial = (root << 1) | 1u;
    if (rem >= trial) {
      rem -= trial;
      root |= 1u;
    }
  }
  return static_cast<T>(root);
}

uint32_t QSMBD_qfSqrt64(uint64_t x);

}  // namespace qsmbd
