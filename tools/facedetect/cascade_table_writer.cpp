// Serialisation of LUT Haar and sparse cascades into the detector's table
// formats, the derivation of mirrored cascades and the array formatter.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cascade_tables.h"

namespace facedetect_tables {

namespace {
// Turns cascade specs into little-endian byte tables, derives mirrored specs and prints a table as
// C++ source. Data runs one way: an optional mirror step makes a new spec, a writer appends its
// header and then stage after stage to a byte vector through the Put helpers, and the formatter
// turns those bytes into text. Both writers first sort a copy of the stage's features, because the
// stored counts and the order of the tables rely on that grouping. No state is shared between
// calls, and the input specs stay unchanged.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI32(std::vector<uint8_t>* out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }
void PutU16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutRect(std::vector<uint8_t>* out, const HaarRect& r) {
  out->push_back(r.x);
  out->push_back(r.y);
  out->push_back(r.w);
  out->push_back(r.h);
}
void PutLut(std::vector<uint8_t>* out, const Lut& lut) {
  for (int16_t v : lut) PutU16(out, static_cast<uint16_t>(v));
}
// Packs x into bits 0-4, y into bits 5-9 and the level from bit 10 up: (3, 4) at level 2 gives 3 +
// 128 + 2048 = 2179.
uint16_t PointWord(const SparsePoint& p) {
  return static_cast<uint16_t>((p.x & 31) | ((p.y & 31) << 5) | (p.level << 10));
}
// Kinds whose value changes sign under mirroring. Their reversed lookup tables differ from the
// base's, so even a mirrored table must carry them.
bool InBlock1(int kind) { return kind == 2 || kind == 6; }

// Needs r.x + r.w <= w, or the cast wraps. With w = 20, a rectangle at x = 2 of width 6 moves to
// 12, and mirroring again restores 2.
HaarRect MirrorRect(const HaarRect& r, int32_t w) {
  HaarRect m = r;
  m.x = static_cast<uint8_t>(w - r.x - r.w);
  return m;
}
}  // namespace

std::vector<HaarFeatureSpec> HaarFeaturesInTableOrder(const HaarStageSpec& stage) {
  std::vector<HaarFeatureSpec> f = stage.features;
  // Stability matters: mirroring keeps kinds and spec order, so feature j of a mirrored stage
  // still lines up with feature j of its base.
  std::stable_sort(f.begin(), f.end(),
                   [](const HaarFeatureSpec& a, const HaarFeatureSpec& b) { return a.kind < b.kind; });
  return f;
}

std::vector<SparseFeatureSpec> SparseFeaturesInTableOrder(const SparseStageSpec& stage) {
  std::vector<SparseFeatureSpec> f = stage.features;
  std::stable_sort(f.begin(), f.end(), [](const SparseFeatureSpec& a, const SparseFeatureSpec& b) {
    return a.positive.size() < b.positive.size();
  });
  return f;
}

std::vector<uint8_t> WriteHaarTable(const HaarCascadeSpec& spec, bool mirrored) {
  std::vector<uint8_t> out;
  PutU32(&out, spec.model_word);
  PutI32(&out, static_cast<int32_t>(spec.stages.size()));
  PutI32(&out, spec.width);
  PutI32(&out, spec.height);
  for (const HaarStageSpec& stage : spec.stages) {
    const std::vector<HaarFeatureSpec> features = HaarFeaturesInTableOrder(stage);
    int32_t counts[11] = {};
    for (const HaarFeatureSpec& f : features)
      if (f.kind >= 2 && f.kind <= 12) counts[f.kind - 2]++;
    PutI32(&out, static_cast<int32_t>(features.size()));
    for (int32_t c : counts) PutI32(&out, c);
    PutI32(&out, stage.threshold);
    for (const HaarFeatureSpec& f : features) {
      PutRect(&out, f.a);
      PutRect(&out, f.b);
      // A record therefore takes 20 bytes for kind 6 and 16 for the others; the kind itself is not
      // stored, only implied by the counts.
      if (f.kind == 6) PutRect(&out, f.c);
      PutI32(&out, f.bin_offset);
      PutU32(&out, f.bin_scale);
    }
    // Kinds 2, 3, 6 store their tables in the order 2, 6, 3, so a mirrored stage is the same
    // layout cut short after block 1.
    for (const HaarFeatureSpec& f : features)
      if (InBlock1(f.kind)) PutLut(&out, f.lut);
    if (!mirrored)
      for (const HaarFeatureSpec& f : features)
        if (!InBlock1(f.kind)) PutLut(&out, f.lut);
  }
  return out;
}

std::vector<uint8_t> WriteSparseTable(const SparseCascadeSpec& spec, bool mirrored) {
  std::vector<uint8_t> out;
  PutU32(&out, spec.model_word);
  PutI32(&out, static_cast<int32_t>(spec.stages.size()));
  PutI32(&out, spec.width);
  PutI32(&out, spec.height);
  for (const SparseStageSpec& stage : spec.stages) {
    const std::vector<SparseFeatureSpec> features = SparseFeaturesInTableOrder(stage);
    uint32_t counts[4] = {};
    for (const SparseFeatureSpec& f : features)
      if (f.positive.size() >= 1 && f.positive.size() <= 4) counts[f.positive.size() - 1]++;
    PutI32(&out, static_cast<int32_t>(features.size()));
    // Unlike the Haar stage header, the threshold comes before the counts.
    PutI32(&out, stage.threshold);
    for (uint32_t c : counts) PutU32(&out, c);
    for (const SparseFeatureSpec& f : features) {
      for (const SparsePoint& p : f.positive) PutU16(&out, PointWord(p));
      for (const SparsePoint& p : f.negative) PutU16(&out, PointWord(p));
    }
    if (mirrored) continue;
    for (const SparseFeatureSpec& f : features) {
      PutI32(&out, f.bin_offset);
      PutU32(&out, f.bin_scale);
    }
    for (const SparseFeatureSpec& f : features) PutLut(&out, f.lut);
  }
  return out;
}

HaarCascadeSpec MirrorHaarCascade(const HaarCascadeSpec& base) {
  HaarCascadeSpec m = base;
  const int32_t w = base.width;
  for (HaarStageSpec& stage : m.stages) {
    for (HaarFeatureSpec& f : stage.features) {
      if (!InBlock1(f.kind)) {
        f.a = MirrorRect(f.a, w);
        f.b = MirrorRect(f.b, w);
        continue;
      }
      // The parts stay the first (left) parts of the mirrored whole.
      const HaarRect whole = MirrorRect(f.a, w);
      // Taken before f.a is overwritten. In a 20-wide window, A at x = 2 of width 6 moves to 12,
      // so dx = 10 and a left half B at 2 lands on 12, not on its own mirror position 15.
      const int dx = whole.x - f.a.x;
      f.a = whole;
      f.b.x = static_cast<uint8_t>(f.b.x + dx);
      if (f.kind == 6) f.c.x = static_cast<uint8_t>(f.c.x + dx);
      // The value changes sign: map [-phi1, -phi0] onto the bins and reverse
      // the table.
      if (f.bin_scale != 0) {
        // The stored offset is phi0 x 2^28 and the shift is the range's width in the same units,
        // so w2 becomes -phi1 x 2^28. For the range 0 to 2 the scale is 3008 and the shift 2^29,
        // giving w2 = -2^29, which is -2.
        const double shift = std::ldexp(47.0, 35) / static_cast<int32_t>(f.bin_scale);
        const int64_t w2 = -static_cast<int64_t>(f.bin_offset) - std::llround(shift);
        f.bin_offset = static_cast<int32_t>(static_cast<uint32_t>(w2));
        std::reverse(f.lut.begin(), f.lut.end());
      } else {
        // No range width can be derived from a zero scale, so the offset is just negated, in
        // unsigned arithmetic to avoid signed overflow.
        f.bin_offset = static_cast<int32_t>(0u - static_cast<uint32_t>(f.bin_offset));
      }
    }
  }
  return m;
}

SparseCascadeSpec MirrorSparseCascade(const SparseCascadeSpec& base) {
  SparseCascadeSpec m = base;
  for (SparseStageSpec& stage : m.stages)
    for (SparseFeatureSpec& f : stage.features) {
      // A point is the left edge of a block 2^level wide: x = 3 at level 2 in a 20-wide window
      // becomes 20 - 3 - 4 = 13.
      for (SparsePoint& p : f.positive) p.x = static_cast<uint8_t>(base.width - p.x - (1 << p.level));
      for (SparsePoint& p : f.negative) p.x = static_cast<uint8_t>(base.width - p.x - (1 << p.level));
    }
  return m;
}

std::string FormatTableAsArray(const std::string& name, const std::vector<uint8_t>& table) {
  std::string s = "alignas(4) constexpr uint8_t " + name + "[" + std::to_string(table.size()) + "] = {";
  char buf[8];
  for (size_t i = 0; i < table.size(); ++i) {
    if (i % 16 == 0) s += "\n   ";
    // Each entry is six characters plus the terminator, which fits buf.
    std::snprintf(buf, sizeof(buf), " 0x%02x,", table[i]);
    s += buf;
  }
  s += "\n};\n";
  return s;
}

}  // namespace facedetect_tables
