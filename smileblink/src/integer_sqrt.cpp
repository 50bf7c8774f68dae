// The 64-bit integer square root of the classifiers' variance
// normalisation.
#include "integer_sqrt.h"

#include "facedetect/qf_support.h"

namespace qsmbd {

// The support layer's exact root; every root of a 64-bit value fits 32 bits.
uint32_t QSMBD_qfSqrt64(uint64_t x) { return static_cast<uint32_t>(facedetect::fpqf_qfSqrt64(x)); }

}  // namespace qsmbd
