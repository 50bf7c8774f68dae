// The cascade table writer and validator: sizes of tables shaped like the
// detector's models, exact walks, mirrored tables against their base,
// read-back, and the faults the validator must report.
#include <gtest/gtest.h>

#include <vector>

#include "cascade_tables.h"

using namespace facedetect_tables;

namespace {

// Builds made-up cascade specs, writes them to byte tables and passes those bytes to the validator
// and the reader. Small helpers make rectangles, points and features, and the two Shaped builders
// deal the features out to the stages in turn. A mirrored table is handed over together with its
// base table, because it leaves out data that the base already holds. The fault cases each change
// one detail of a spec or table from the same builders, so a failure points at that detail.
HaarRect R(int x, int y, int w, int h) { return HaarRect{uint8_t(x), uint8_t(y), uint8_t(w), uint8_t(h)}; }

// The third rectangle defaults to all zeros; of the kinds built here, only kind 6 passes one.
HaarFeatureSpec HF(int kind, HaarRect a, HaarRect b, HaarRect c = {}) {
  HaarFeatureSpec f;
  f.kind = kind;
  f.a = a;
  f.b = b;
  f.c = c;
  f.bin_offset = -1000000 - kind;
  f.bin_scale = 40000 + kind;
  // Entries fall by 37 from kind * 100. Kind 2, for example, runs from 200 down to 200 - 47 * 37 =
  // -1539, so no entry comes near the -32768 that the validator reports.
  for (int i = 0; i < 48; ++i) f.lut[i] = static_cast<int16_t>(kind * 100 - i * 37);
  return f;
}

// Valid features of the kinds other than 2 and 6.
std::vector<HaarFeatureSpec> OtherKinds() {
  // Kind 7 appears twice, once with B to the right of A and once with B to its left, so both
  // diagonals are covered.
  return {HF(3, R(5, 1, 6, 10), R(5, 1, 6, 5)),     HF(4, R(1, 4, 9, 6), R(4, 4, 3, 6)),
          HF(5, R(3, 2, 7, 12), R(3, 6, 7, 4)),     HF(7, R(3, 3, 5, 4), R(8, 7, 5, 4)),
          HF(7, R(10, 2, 5, 4), R(5, 6, 5, 4)),     HF(8, R(2, 2, 6, 3), R(8, 5, 3, 6)),
          HF(9, R(2, 5, 12, 4), R(10, 5, 4, 4)),    HF(10, R(6, 1, 5, 15), R(6, 11, 5, 5)),
          HF(11, R(1, 8, 16, 3), R(1, 8, 4, 3)),    HF(12, R(7, 2, 4, 16), R(7, 14, 4, 4))};
}
HaarFeatureSpec Edge() { return HF(2, R(2, 3, 8, 5), R(2, 3, 4, 5)); }
HaarFeatureSpec Checker() { return HF(6, R(4, 4, 10, 8), R(4, 4, 5, 4), R(9, 8, 5, 4)); }

// A cascade with the given totals spread over the stages.
HaarCascadeSpec HaarShaped(int stages, int n, int n2, int n6) {
  HaarCascadeSpec spec;
  spec.stages.resize(stages);
  const std::vector<HaarFeatureSpec> others = OtherKinds();
  for (int i = 0; i < n; ++i) {
    // The first n2 features are kind 2, the next n6 are kind 6, and the rest cycle through the ten
    // others by the global index. With n2 = n6 = 1, feature 2 is others[2], a kind 5, and features
    // 0 and 1 never reach that list.
    HaarFeatureSpec f = i < n2 ? Edge() : i < n2 + n6 ? Checker() : others[i % others.size()];
    spec.stages[i % stages].features.push_back(f);
  }
  for (int i = 0; i < stages; ++i) spec.stages[i].threshold = -100 * i;
  return spec;
}

SparsePoint P(int x, int y, int level) { return SparsePoint{uint8_t(x), uint8_t(y), uint8_t(level)}; }

SparseCascadeSpec SparseShaped(int stages, const int sizes[4]) {
  SparseCascadeSpec spec;
  spec.stages.resize(stages);
  int i = 0;
  // k is the number of points on each side of a comparison, and sizes[k - 1] says how many such
  // features to make. i keeps counting across all k, so offsets and LUT values differ from feature
  // to feature.
  for (int k = 1; k <= 4; ++k)
    for (int j = 0; j < sizes[k - 1]; ++j, ++i) {
      SparseFeatureSpec f;
      for (int p = 0; p < k; ++p) {
        f.positive.push_back(P((i + p) % 13, (3 * p) % 17, p % 3));
        // Negative levels for p = 0 to 3 come out as 1, 2, 2, 0: a result of 3 is replaced by 2,
        // so generated points stay at levels 0 to 2.
        f.negative.push_back(P((2 * p + 5) % 12, (i + p) % 16, (p + 1) % 4 == 3 ? 2 : (p + 1) % 4));
      }
      f.bin_offset = 8192 + i;
      f.bin_scale = 300000;
      f.lut.fill(static_cast<int16_t>(i));
      spec.stages[i % stages].features.push_back(f);
    }
  return spec;
}

TEST(CascadeTables, SizesOfTheDetectorsModelShapes) {
  struct Case {
    const char* role;
    int stages, n, n2, n6;
    size_t size, mirror_size;
  } cases[] = {
      {"yaw +60 / -60", 14, 775, 76, 27, 87652, 23140},
      {"roll +30 / -30", 13, 695, 94, 19, 78608, 22736},
      {"frontal", 14, 793, 40, 3, 89572, 0},
  };
  for (const Case& c : cases) {
    // The expected full sizes fit 16 bytes, plus 52 per stage, 112 per feature and 4 more per kind
    // 6 feature. For yaw: 16 + 14 * 52 + 775 * 112 + 27 * 4 = 87652. A change to the table layout
    // shows up here first.
    const HaarCascadeSpec spec = HaarShaped(c.stages, c.n, c.n2, c.n6);
    const std::vector<uint8_t> base = WriteHaarTable(spec);
    EXPECT_EQ(base.size(), c.size) << c.role;
    const TableReport r = ValidateHaarTable(base.data(), base.size());
    EXPECT_TRUE(r.ok) << c.role << ": " << r.error;
    EXPECT_EQ(r.walked, c.size);
    EXPECT_EQ(r.stages, c.stages);
    EXPECT_EQ(r.features, c.n);
    if (!c.mirror_size) continue;
    // The mirrored sizes fit the same sum with 96 bytes (48 LUT entries) dropped from each feature
    // that is neither kind 2 nor kind 6. For yaw, 775 - 76 - 27 = 672 features lose their LUT:
    // 87652 - 672 * 96 = 23140.
    const std::vector<uint8_t> mirror = WriteHaarTable(MirrorHaarCascade(spec), true);
    EXPECT_EQ(mirror.size(), c.mirror_size) << c.role;
    const TableReport m = ValidateHaarTable(mirror.data(), mirror.size(), base.data(), base.size());
    EXPECT_TRUE(m.ok) << c.role << ": " << m.error;
    EXPECT_EQ(m.walked, c.mirror_size);
  }
  // Sparse yaw +60 and its mirror: 636 features comparing 1554 points a side.
  const int sizes[4] = {18, 318, 300, 0};
  const SparseCascadeSpec sparse = SparseShaped(13, sizes);
  const std::vector<uint8_t> sbase = WriteSparseTable(sparse);
  // The sparse mirror is smaller by 72688 - 6544 = 66144 bytes, which is 104 for each of the 636
  // features.
  const std::vector<uint8_t> smirror = WriteSparseTable(MirrorSparseCascade(sparse), true);
  EXPECT_EQ(sbase.size(), 72688u);
  EXPECT_EQ(smirror.size(), 6544u);
  TableReport r = ValidateSparseTable(sbase.data(), sbase.size());
  EXPECT_TRUE(r.ok) << r.error;
  r = ValidateSparseTable(smirror.data(), smirror.size(), sbase.data(), sbase.size());
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.walked, 6544u);
  // A mirrored sparse table is not its base's mirror when read on its own.
  r = ValidateSparseTable(sbase.data(), sbase.size(), sbase.data(), sbase.size());
  EXPECT_FALSE(r.ok);
}

TEST(CascadeTables, ReadBackRoundTrips) {
  // Specs are compared by writing them again and matching the bytes. The reads use ASSERT because
  // a failed read leaves nothing useful to write back.
  const HaarCascadeSpec spec = HaarShaped(3, 40, 5, 4);
  const std::vector<uint8_t> base = WriteHaarTable(spec);
  HaarCascadeSpec back;
  TableReport r;
  ASSERT_TRUE(ReadHaarTable(base.data(), base.size(), nullptr, 0, &back, &r)) << r.error;
  EXPECT_EQ(WriteHaarTable(back), base);
  const std::vector<uint8_t> mirror = WriteHaarTable(MirrorHaarCascade(spec), true);
  HaarCascadeSpec mback;
  ASSERT_TRUE(ReadHaarTable(mirror.data(), mirror.size(), base.data(), base.size(), &mback, &r)) << r.error;
  EXPECT_EQ(WriteHaarTable(mback, true), mirror);
  // The base's LUT block 2 comes along: written whole, the mirror is a full
  // table of the same cascade.
  EXPECT_EQ(WriteHaarTable(mback).size(), base.size());

  // This shape includes features with four points a side, which the model shape above has none of.
  const int sizes[4] = {3, 4, 2, 5};
  const SparseCascadeSpec sparse = SparseShaped(4, sizes);
  const std::vector<uint8_t> s = WriteSparseTable(sparse);
  SparseCascadeSpec sback;
  ASSERT_TRUE(ReadSparseTable(s.data(), s.size(), nullptr, 0, &sback, &r)) << r.error;
  EXPECT_EQ(WriteSparseTable(sback), s);

  const std::string arr = FormatTableAsArray("qfTest", {1, 2, 255});
  EXPECT_NE(arr.find("qfTest[3]"), std::string::npos);
  EXPECT_NE(arr.find("0xff,"), std::string::npos);
}

// Each fault makes the validator fail with a message instead of accepting a
// table the detector would misread.
TEST(CascadeTables, ValidatorReportsFaults) {
  const std::vector<uint8_t> good = WriteHaarTable(HaarShaped(2, 12, 1, 1));
  ASSERT_TRUE(ValidateHaarTable(good.data(), good.size()).ok);
  // The size must match the walk exactly: one spare byte is refused just like two missing ones,
  // and 10 bytes end before stage 0 begins at offset 16.
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(ValidateHaarTable(longer.data(), longer.size()).ok);
  EXPECT_FALSE(ValidateHaarTable(good.data(), good.size() - 2).ok);
  EXPECT_FALSE(ValidateHaarTable(good.data(), 10).ok);
  std::vector<uint8_t> counts = good;
  // Stage 0 holds one kind 3 feature (index 10, others[0]), so the count now claims two while the
  // bytes hold one.
  counts[16 + 8] += 1;  // the kind-3 count of stage 0
  EXPECT_FALSE(ValidateHaarTable(counts.data(), counts.size()).ok);

  // Most entries are near misses of the valid features above. Edge has B 4 wide in an A 8 wide,
  // here it is 3; Checker has C at y = 8, here 9; the kind 7 entry swaps A and B; the kind 11
  // entry starts B at x = 5 instead of at A's left edge, x = 1.
  struct Bad {
    const char* what;
    HaarFeatureSpec f;
  } bad[] = {
      {"kind 2, B not a half", HF(2, R(2, 3, 8, 5), R(2, 3, 3, 5))},
      {"kind 3 outside the window", HF(3, R(5, 12, 6, 10), R(5, 12, 6, 5))},
      {"kind 6, C misplaced", HF(6, R(4, 4, 10, 8), R(4, 4, 5, 4), R(9, 9, 5, 4))},
      {"kind 7, B above A", HF(7, R(8, 7, 5, 4), R(3, 3, 5, 4))},
      {"kind 8, square A", HF(8, R(2, 2, 4, 4), R(6, 6, 4, 4))},
      {"kind 11, B inside", HF(11, R(1, 8, 16, 3), R(5, 8, 4, 3))},
      {"unknown kind", HF(13, R(1, 1, 2, 2), R(1, 1, 1, 1))},
  };
  for (const Bad& b : bad) {
    HaarCascadeSpec spec = HaarShaped(1, 4, 1, 1);
    spec.stages[0].features.push_back(b.f);
    const std::vector<uint8_t> t = WriteHaarTable(spec);
    const TableReport r = ValidateHaarTable(t.data(), t.size());
    EXPECT_FALSE(r.ok) << b.what;
  }
  HaarCascadeSpec lut = HaarShaped(1, 3, 1, 1);
  // Feature 2 is a kind 5. The value is the one int16_t whose negation does not fit the type, and
  // the error text must name it.
  lut.stages[0].features[2].lut[7] = -32768;
  std::vector<uint8_t> t = WriteHaarTable(lut);
  EXPECT_NE(ValidateHaarTable(t.data(), t.size()).error.find("-32768"), std::string::npos);

  // A mirrored table whose geometry is not the base's mirror.
  const HaarCascadeSpec base_spec = HaarShaped(2, 12, 2, 1);
  const std::vector<uint8_t> base = WriteHaarTable(base_spec);
  HaarCascadeSpec m = MirrorHaarCascade(base_spec);
  // Both rectangles get the same change so that B stays lined up with A. The feature is then still
  // well formed by itself, and only the comparison with the base can reject it.
  m.stages[1].features.back().a.y ^= 1;
  m.stages[1].features.back().b.y ^= 1;
  t = WriteHaarTable(m, true);
  EXPECT_FALSE(ValidateHaarTable(t.data(), t.size(), base.data(), base.size()).ok);
  m = MirrorHaarCascade(base_spec);
  // Thresholds are compared with the base too, so a difference of 1 is enough to fail.
  m.stages[0].threshold += 1;
  t = WriteHaarTable(m, true);
  EXPECT_FALSE(ValidateHaarTable(t.data(), t.size(), base.data(), base.size()).ok);

  // Sparse: a level above 3 and a block outside the window.
  const int sizes[4] = {2, 1, 0, 0};
  for (SparsePoint p : {P(1, 1, 4), P(17, 0, 2)}) {
    SparseCascadeSpec s = SparseShaped(1, sizes);
    // Feature 1 is the second of the two one-point features, so negative[0] is its only negative
    // point.
    s.stages[0].features[1].negative[0] = p;
    const std::vector<uint8_t> st = WriteSparseTable(s);
    EXPECT_FALSE(ValidateSparseTable(st.data(), st.size()).ok);
  }
}

}  // namespace
