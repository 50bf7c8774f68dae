// Integer square roots of the classifiers' variance normalisation: the
// inline root floor(sqrt(x)) that the classifiers take below 2^32, and the
// 64-bit root (the support layer's) above.
#pragma once

#include <cmath>
#include <cstdint>

namespace qsmbd {

// floor(sqrt(x)) for every 32-bit x, through the double root: the root of
// x is below 2^16, so the correctly rounded double root lies within 2^-37
// of it, while the root of a number that is not a square lies at least
// 2^-17 below the next whole number; truncation gives the floor.
inline uint32_t FloorSqrt32(uint32_t x) { return static_cast<uint32_t>(std::sqrt(static_cast<double>(x))); }

uint32_t QSMBD_qfSqrt64(uint64_t x);

}  // namespace qsmbd
