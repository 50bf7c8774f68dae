// The 1.15 scale ladder shared by the smile and the blink searches: Q24
// factors 1.15^k and 1/1.15^k (rounded) and the 1/1024 zoom steps of the
// bilinear resize, trunc(1024 x 1.15^k + 0.5).
#pragma once

#include <cstdint>

namespace qsmbd {

constexpr int32_t kLadderLevels = 6;
constexpr int64_t factorTable115[kLadderLevels] = {16777216, 19293798, 22187868,
                                                   25516048, 29343456, 33744974};
constexpr int64_t negfactorTable115[kLadderLevels] = {16777216, 14588883, 12685986,
                                                      11031292, 9592428,  8341241};
constexpr int32_t kZoomStep115[kLadderLevels] = {1024, 1178, 1354, 1557, 1791, 2060};

// (v x q24 + 2^23) >> 24.
constexpr int32_t ScaleQ24(int64_t v, int64_t q24) {
  return static_cast<int32_t>((v * q24 + (int64_t(1) << 23)) >> 24);
}

}  // namespace qsmbd
