// Writer, reader and validator of the smile and blink detectors' cascade
// tables, for the cascade trainer and the tests: a table is a header of
// five little-endian u32 {size word, stages, features, window width,
// window height} followed by one block per stage of 60 + 208 n bytes
// {n, kindCount[13], threshold, n bin pairs, n x 48 lookup values, n
// geometry records of 8 bytes}, every array ordered by feature kind.
// A trainer computes feature values, normalisation factors and bins with
// the detectors' own code in smileblink/src/cascade_window_eval.h (target
// opta_smileblink_internal) and the integrals of smileblink/src/qf_numeric.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace smileblink_tools {

constexpr int kKinds = 13;
constexpr int kBins = 48;

// One weak classifier. Geometry is held as the six fields the classifiers
// read (x2 equals x1 for kinds 8, 10, 12; y2 equals y1 for kinds 7, 9, 11;
// x2/y2 are unused for kinds 0..4).
struct CascadeFeature {
  int kind = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, w = 1, h = 1;
  int32_t offset = 0;
  int32_t scale = 0;
  std::array<int32_t, kBins> lut{};
};

struct CascadeStage {
  int32_t threshold = 0;
  std::vector<CascadeFeature> features;
};

struct CascadeTable {
  uint32_t sizeWord = 0;  // free for the trainer; the loader does not read it
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<CascadeStage> stages;
};

// The 8-byte geometry record of a feature in its kind's layout.
std::array<uint8_t, 8> GeometryRecord(const CascadeFeature& f);

// Serialises the table; features of each stage are ordered by kind (stable).
std::vector<uint8_t> WriteCascadeTable(const CascadeTable& table);

// Walks a table to its exact length and checks every count, kind, and
// that every rectangle a feature reads lies inside the window. On failure
// returns false with a reason; on success fills *out when given.
bool ReadCascadeTable(const uint8_t* data, size_t size, CascadeTable* out, std::string* error);

// C++ source of a constant u32 array holding the table (little-endian).
std::string CascadeTableAsArray(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace smileblink_tools
