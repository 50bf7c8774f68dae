// Test-only oracle over libjpeg-turbo: planar output of its accurate
// integer inverse transform, and the exact (floating-point) inverse
// transform of the file's coefficients box-averaged to a reduced scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg_test_util.h"

namespace jpeg_test {

struct OracleImage {
  bool ok = false;
  std::string error;
  std::vector<Plane> planes;  // component size: ceil(W h / hmax) x ceil(H v / vmax)
};

// libjpeg-turbo with JDCT_ISLOW, raw (not upsampled) component planes.
OracleImage LibjpegRawDecode(const std::vector<uint8_t>& bytes);

// Exact inverse DCT of every block, box-averaged over scale x scale
// pixels, clamped and rounded; planes sized ceil(component size / scale).
// bandLimited keeps only the frequencies u, v < 8 / scale, the ones a
// reduced-size transform can represent.
OracleImage ExactScaledDecode(const std::vector<uint8_t>& bytes, uint32_t scale, bool bandLimited);

// Quantised coefficients of every block (natural order), per component,
// blocks in rows of widthInBlocks.
struct OracleCoefficients {
  bool ok = false;
  std::string error;
  std::vector<uint32_t> widthInBlocks, heightInBlocks, hSamp, vSamp;
  std::vector<std::vector<int16_t>> blocks;  // per component: 64 per block
};
OracleCoefficients LibjpegCoefficients(const std::vector<uint8_t>& bytes);

}  // namespace jpeg_test
