// Millisecond time stamp arithmetic, apart from the clock for testing.
#pragma once

#include <stdint.h>

namespace opta_platform {

// seconds x 1000 + (microseconds + 500) / 1000, modulo 2^32.
inline uint32_t MillisecondsOf(int64_t sec, int64_t usec) {
  return static_cast<uint32_t>(static_cast<uint64_t>(sec) * 1000u +
                               static_cast<uint64_t>((usec + 500) / 1000));
}

}  // namespace opta_platform
