// The integer arithmetic shared by both cascade families and by the model
// trainer: a feature value's bin, table look-ups and the LUT Haar feature
// values over a 32-bit integral image. The detector's stage sums are built
// from exactly these functions, so a trainer that calls them gets the
// detector's bins bit for bit (32-bit wrap-around included).
//
// A trainer's road through this code:
//   LUT Haar: integrals of the sample by fpqf_qfIntegral_smallrect; a table
//     of candidate features by the table writer, loaded and bound
//     (fpqf_LoadLUTHidCascade, fpqf_qfInitialCascade); per scale
//     qfSetImagesForHaarClassifierCascade, then qfHaarWindowNorm and
//     qfHaarFeatureBin per feature, or qfHaarUnboundFeatureValue and
//     qfFeatureBin for features not in any table; a whole window through
//     qfRunLUTHaarClassifierCascade.
//   Sparse: iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift and the pyramid
//     levels (fpqf_ComputeimgpyramidbasedonIntegral); a loaded, bound cascade
//     (qfInitialSparseCascade_32shift, qfSetImagesForSparseClassifierCascade
//     at 1.0); fpqf_ComputeSparseInvVar_32shift for the window norms, then
//     qfSparseFeatureBin per feature (or qfSparsePointOffset,
//     qfSparseFeatureValue and qfFeatureBin directly) and
//     runSparseClassifier_32shift for whole windows.
#pragma once

#include <cstdint>
#include <cstring>

#include "qf_cascade.h"

namespace facedetect {

// bin = ((t >> 14) x scale + 2^20) >> 21 with t = V x n + offset, all 32-bit
// wrapping with arithmetic shifts, clamped to 0 .. 47. For LUT Haar the
// offset is the loader's 8192 - stored offset; for sparse it is as stored.
inline int32_t qfFeatureBin(int32_t value, int32_t norm, int32_t offset, int32_t scale) {
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(norm) +
                                         static_cast<uint32_t>(offset));
  const int32_t q = t >> 14;
  const int32_t b =
      static_cast<int32_t>(static_cast<uint32_t>(q) * static_cast<uint32_t>(scale) + (1u << 20)) >> 21;
  return b < 0 ? 0 : (b > QF_LUT_BINS - 1 ? QF_LUT_BINS - 1 : b);
}

// qfFeatureBin's bin as a byte offset into a 48 x i16 table, the clamp done
// by a table: with x = q x scale + 2^20 (32-bit wrapping), the unsigned
// (x + 2^31) >> 21 is (x >> 21) + 1024, an index 0 .. 2047 whose entry is
// twice the clamped bin. The same bin as qfFeatureBin for every argument.
struct qfBinClampTable {
  uint8_t byteOffset[2048];
};
constexpr qfBinClampTable qfMakeBinClampTable() {
  qfBinClampTable t{};
  for (int32_t i = 0; i < 2048; ++i) {
    const int32_t b = i - 1024;
    t.byteOffset[i] = static_cast<uint8_t>(2 * (b < 0 ? 0 : (b > QF_LUT_BINS - 1 ? QF_LUT_BINS - 1 : b)));
  }
  return t;
}
inline constexpr qfBinClampTable kQfBinClamp = qfMakeBinClampTable();

inline uint32_t qfFeatureBinBytes(int32_t value, int32_t norm, int32_t offset, int32_t scale) {
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(norm) +
                                         static_cast<uint32_t>(offset));
  const uint32_t x = static_cast<uint32_t>(t >> 14) * static_cast<uint32_t>(scale) + (1u << 20) + (1u << 31);
  return kQfBinClamp.byteOffset[x >> 21];
}

// Entry of a 48 x i16 lookup table stored in a table (read unaligned).
inline int32_t qfLutEntry(const uint8_t* lut, int32_t bin) {
  int16_t v;
  std::memcpy(&v, lut + 2 * bin, sizeof(v));
  return v;
}

// Element `index` of type T at p, read unaligned.
template <typename T>
inline T qfLoadAt(const uint8_t* p, int64_t index) {
  T v;
  std::memcpy(&v, p + index * static_cast<int64_t>(sizeof(T)), sizeof(T));
  return v;
}

inline int32_t qfLoadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

inline uint16_t qfLoadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Rectangle sum I[o] - I[o + a] - I[o + b] + I[o + a + b] over a 32-bit
// integral, modulo 2^32. Under a quarter turn of the offsets it yields the
// negated sum (one of a, b reverses its axis), under a half turn the sum.
inline uint32_t qfRectSum(const uint32_t* I, int32_t o, int32_t a, int32_t b) {
  return I[o] - I[o + a] - I[o + b] + I[o + a + b];
}

// Value of one LUT Haar feature in its class-1 form, from the feature's
// offsets for the class and scale (window pointer at the window's top-left
// element). Classes 2 and 3 negate it (see qfRectSum).
inline int32_t qfHaarFeatureValue(int kind, const int32_t* o, const uint32_t* I) {
  uint32_t v = 0;
  switch (kind) {
    case 2:
      v = qfRectSum(I, o[0], o[1], o[2]) - qfRectSum(I, o[0] + o[1], o[1], o[2]);
      break;
    case 3:
      v = qfRectSum(I, o[0], o[1], o[2]) - qfRectSum(I, o[0] + o[2], o[1], o[2]);
      break;
    case 4:
      v = 3u * qfRectSum(I, o[0] + o[1], o[1], o[2]) - qfRectSum(I, o[0], 3 * o[1], o[2]);
      break;
    case 5:
      v = 3u * qfRectSum(I, o[0] + o[2], o[1], o[2]) - qfRectSum(I, o[0], o[1], 3 * o[2]);
      break;
    case 6:
      v = qfRectSum(I, o[0], o[1], o[2]) - qfRectSum(I, o[0] + o[1], o[1], o[2]) -
          qfRectSum(I, o[0] + o[2], o[1], o[2]) + qfRectSum(I, o[0] + o[1] + o[2], o[1], o[2]);
      break;
    case 7:
      v = qfRectSum(I, o[3], o[1], o[2]) - qfRectSum(I, o[0], o[1], o[2]);
      break;
    case 8:
      v = qfRectSum(I, o[3], o[4], o[5]) - qfRectSum(I, o[0], o[1], o[2]);
      break;
    case 9:
    case 11:
      v = 3u * qfRectSum(I, o[3], o[1], o[2]) - qfRectSum(I, o[0], 3 * o[1], o[2]);
      break;
    case 10:
      v = 3u * qfRectSum(I, o[3], o[1], o[2]) - qfRectSum(I, o[0], o[1], 3 * o[2]);
      break;
    case 12:
      v = 4u * qfRectSum(I, o[3], o[1], o[2]) - qfRectSum(I, o[0], o[1], 4 * o[2]);
      break;
    default:
      break;
  }
  return static_cast<int32_t>(v);
}

// Value of one sparse feature of size k: the k positive block values minus
// the k negative ones, read through the feature's 2k byte offsets.
inline int32_t qfSparseFeatureValue(int32_t k, const int32_t* off, const uint8_t* base) {
  int32_t v = 0;
  for (int32_t i = 0; i < k; ++i) v += base[off[i]] - base[off[k + i]];
  return v;
}

}  // namespace facedetect
