// Writer and validator of the face detector's cascade tables, for the model
// trainer and the tests. A trainer describes its cascades with the specs
// below; the writer serialises them in the detector's two table formats
// (mirrored tables derived from their base included) and the validator walks
// a table exactly to its size, checking every count, rectangle, point and
// table entry the detector relies on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace facedetect_tables {

constexpr int kBins = 48;
using Lut = std::array<int16_t, kBins>;

struct HaarRect {
  uint8_t x = 0, y = 0, w = 0, h = 0;
};

// One LUT Haar feature: kind 2..12 with its rectangles (C only for kind 6),
// the bin words as stored (the loader turns the offset w into 8192 - w) and
// its lookup table.
struct HaarFeatureSpec {
  int kind = 2;
  HaarRect a, b, c;
  int32_t bin_offset = 0;
  uint32_t bin_scale = 0;
  Lut lut{};
};

struct HaarStageSpec {
  int32_t threshold = 0;
  std::vector<HaarFeatureSpec> features;  // any order; written grouped by kind
};

struct HaarCascadeSpec {
  uint32_t model_word = 0;
  int32_t width = 20;
  int32_t height = 20;
  std::vector<HaarStageSpec> stages;
};

struct SparsePoint {
  uint8_t x = 0, y = 0, level = 0;  // the 2^level block at (x, y)
};

// One sparse feature: k = 1..4 positive and as many negative points, the bin
// words as stored (used as they are) and its lookup table.
struct SparseFeatureSpec {
  std::vector<SparsePoint> positive;
  std::vector<SparsePoint> negative;
  int32_t bin_offset = 0;
  uint32_t bin_scale = 0;
  Lut lut{};
};

struct SparseStageSpec {
  int32_t threshold = 0;
  std::vector<SparseFeatureSpec> features;  // any order; written by size
};

struct SparseCascadeSpec {
  uint32_t model_word = 0;
  int32_t width = 20;
  int32_t height = 20;
  std::vector<SparseStageSpec> stages;
};

// Serialises a cascade. With mirrored set the table leaves out what a
// mirrored table takes from its base (LUT block 2; sparse bin words and
// tables). Features of a stage are written grouped by kind (by size for
// sparse) in a stable order.
std::vector<uint8_t> WriteHaarTable(const HaarCascadeSpec& spec, bool mirrored = false);
std::vector<uint8_t> WriteSparseTable(const SparseCascadeSpec& spec, bool mirrored = false);

// Horizontal mirror of a base cascade (the negative-angle role): every
// rectangle or point mirrored (x -> W - x - w); kinds 2 and 6 keep their
// parts as the first parts of the mirrored whole, so their values change
// sign: they get the bin offset -w - round(47 x 2^35 / scale), the same scale
// and the reversed table, which gives bin 47 - b for the base's bin b (up to
// rounding ties). Write the result with mirrored = true.
HaarCascadeSpec MirrorHaarCascade(const HaarCascadeSpec& base);
SparseCascadeSpec MirrorSparseCascade(const SparseCascadeSpec& base);

// The stage-sorted order the writer uses (what a loaded cascade's feature
// index j refers to).
std::vector<HaarFeatureSpec> HaarFeaturesInTableOrder(const HaarStageSpec& stage);
std::vector<SparseFeatureSpec> SparseFeaturesInTableOrder(const SparseStageSpec& stage);

struct TableReport {
  bool ok = false;
  std::string error;      // first problem found, empty when ok
  size_t walked = 0;      // bytes walked by the format's rules
  int32_t stages = 0;
  int64_t features = 0;
};

// Validates a table of `size` bytes; a mirrored table is checked against its
// base (which must validate itself). LUT Haar features are also checked to
// stay inside the scaled window at each of scale_count scales.
TableReport ValidateHaarTable(const uint8_t* table, size_t size, const uint8_t* base = nullptr,
                              size_t base_size = 0, int32_t scale_count = 5);
TableReport ValidateSparseTable(const uint8_t* table, size_t size, const uint8_t* base = nullptr,
                                size_t base_size = 0);

// Reads a table back into a spec (a mirrored one with its base's LUT block 2
// or bin words and tables); false with the report's error when invalid.
bool ReadHaarTable(const uint8_t* table, size_t size, const uint8_t* base, size_t base_size,
                   HaarCascadeSpec* out, TableReport* report);
bool ReadSparseTable(const uint8_t* table, size_t size, const uint8_t* base, size_t base_size,
                     SparseCascadeSpec* out, TableReport* report);

// C++ source of a constant byte array holding the table, for compiling a
// trained model into the library.
std::string FormatTableAsArray(const std::string& name, const std::vector<uint8_t>& table);

}  // namespace facedetect_tables
