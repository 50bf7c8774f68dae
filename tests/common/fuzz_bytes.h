// Reads a fuzzer's input as a stream of big-endian fields; past its end
// every field reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzBytes {
  const uint8_t* p;
  size_t n;
  uint32_t Take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v = (v << 8) | (n ? *p : 0);
      if (n) ++p, --n;
    }
    return v;
  }
  int32_t Signed16() { return static_cast<int16_t>(Take(2)); }
};
