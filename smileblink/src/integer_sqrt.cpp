// The 64-bit integer square root of the classifiers' variance
// normalisation.
#include "integer_sqrt.h"

namespace qsmbd {

uint32_t QSMBD_qfSqrt64(uint64_t x) { return static_cast<uint32_t>(RestoringSqrt<uint64_t>(x)); }

}  // namespace qsmbd
