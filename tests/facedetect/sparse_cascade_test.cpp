// Sparse cascades: tables made by the writer, loaded, bound to the 16-bit
// integral, squared sums and pyramid planes, normalised in window lists and
// classified, against a brute-force reference of the block means, bins,
// stage sums and scores in all four rotation classes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cascade_tables.h"
#include "cascade_test_support.h"
#include "qf_cascade.h"
#include "qf_cascade_math.h"
#include "qf_integral.h"
#include "qf_sparse_eval.h"
#include "qf_sparse_rows.h"
#include "qf_sqrt.h"

using namespace facedetect;
using namespace facedetect_tables;
using cascade_test::Gray;

namespace {

// Checks the sparse classifier against a slow model that works straight from pixels. A spec built
// from Features() goes two ways: RefRun evaluates it directly on a Gray, while Loaded writes it as
// a table, loads it from the fixture's pool and binds it to the images of a Scene. A window must
// be normalised before it is classified, because the classifier reads the norm stored in it. The
// Scene has to outlive the Loaded bound to it. A row holds 1024 elements to match Window(), whose
// y * 1024 + x is then also the element index in the integral images.
constexpr int kRow = 1024;

// ---- Reference model -------------------------------------------------------

int BlockMean(const Gray& g, int x, int y, int level) {
  const int s = 1 << level;
  int sum = 0;
  for (int dy = 0; dy < s; ++dy)
    for (int dx = 0; dx < s; ++dx) sum += g.at(x + dx, y + dy);
  // The shift divides by the block's 4^level pixels and drops the fraction: at level 2 a sum of
  // 1000 gives 1000 >> 4 = 62, not 62.5. The truncation happens per block, before blocks are added
  // or subtracted, so averaging later would give other bins.
  return sum >> (2 * level);
}

// Top-left of a point's block inside the window for a rotation class.
void MapBlock(const SparsePoint& p, int cls, int* x, int* y) {
  const int s = 1 << p.level;
  *x = p.x, *y = p.y;
  // The block's size is subtracted because another corner of the block becomes its top-left after
  // the turn. The point (14, 7) at level 2 has s = 4 and goes to (7, 2) in class 2, (9, 14) in
  // class 3 and (2, 9) in class 4, the same places LoaderAndOffsets expects in the pyramid planes.
  if (cls == 2) *x = p.y, *y = 20 - p.x - s;
  if (cls == 3) *x = 20 - p.y - s, *y = p.x;
  if (cls == 4) *x = 20 - p.x - s, *y = 20 - p.y - s;
}

// Inverse spread of the window's inner 18 x 18 pixels; the one-pixel border is left out, so it
// affects the blocks but not the norm. With 324 pixels, v is 324^2 times the variance and its root
// is 324 standard deviations. For a deviation of 1 an exact root of 324 gives 2^28 / 324 = 828504.
int64_t RefNorm(const Gray& g, int x0, int y0) {
  int64_t sum = 0, sq = 0;
  for (int y = y0 + 1; y < y0 + 19; ++y)
    for (int x = x0 + 1; x < x0 + 19; ++x) {
      sum += g.at(x, y);
      sq += g.at(x, y) * g.at(x, y);
    }
  // Both products need 64 bits: on an all-white window sq * 324 is about 6.8e9, although the
  // difference is then 0.
  const int64_t v = sq * 324 - sum * sum;
  // A flat window has no spread to divide by; norm 0 stands for it, and the bins then follow from
  // the feature's offset alone.
  if (v == 0) return 0;
  const int64_t r = v < (int64_t{1} << 31) ? fpqf_qfSqrtLut(static_cast<int32_t>(v))
                                           : static_cast<int64_t>(fpqf_qfSqrt64(v));
  return (int64_t{1} << 28) / r;
}

// Sums the positive block means minus the negative ones, each block first moved to its place for
// the class. The loop runs over the positive list and reads the negative one at the same index, so
// both must have equal length. With up to four pairs, as in Features(), the value stays within
// -1020..1020.
int RefBin(const SparseFeatureSpec& f, const Gray& g, int x0, int y0, int cls, int64_t norm) {
  int64_t v = 0;
  for (size_t i = 0; i < f.positive.size(); ++i) {
    int x, y;
    MapBlock(f.positive[i], cls, &x, &y);
    v += BlockMean(g, x0 + x, y0 + y, f.positive[i].level);
    MapBlock(f.negative[i], cls, &x, &y);
    v -= BlockMean(g, x0 + x, y0 + y, f.negative[i].level);
  }
  return cascade_test::RefBin(v, norm, f.bin_offset, static_cast<int32_t>(f.bin_scale));
}

// Runs the stages from `first` on and returns 1 on acceptance or minus the index of the rejecting
// stage. A rejection at stage 0 therefore returns 0, and later ones keep their absolute index
// whatever `first` is.
int RefRun(const SparseCascadeSpec& spec, const Gray& g, int x0, int y0, int cls, int first, int32_t* score) {
  const int64_t norm = RefNorm(g, x0, y0);
  const int count = static_cast<int>(spec.stages.size());
  int32_t acc = 0;
  for (int i = first; i < count; ++i) {
    int32_t sum = 0;
    for (const SparseFeatureSpec& f : spec.stages[i].features) sum += f.lut[RefBin(f, g, x0, y0, cls, norm)];
    // A stage passes only when its sum exceeds the threshold; a tie rejects.
    const int32_t d = sum - spec.stages[i].threshold;
    if (d <= 0) {
      *score = acc / (count - first);
      // The divisor is the number of stages from `first` to the end, not the number passed, so an
      // early rejection pulls the score down. The rejecting stage's own margin is not added to
      // acc.
      return -i;
    }
    acc += d >> 10;
  }
  *score = count > first ? acc / (count - first) : 0;
  return 1;
}

// ---- Helpers ---------------------------------------------------------------

SparsePoint P(int x, int y, int level) { return SparsePoint{uint8_t(x), uint8_t(y), uint8_t(level)}; }

// Builds a feature whose 48 table entries rise steadily from -3000, so a bin that is off by one
// changes the stage sum. The salt changes the slope: salt 1 ends at -3000 + 132 * 47 = 3204, salt
// 6 at 3439, which makes reading another feature's table visible. Offset and scale are the same
// for all features.
SparseFeatureSpec Feature(std::vector<SparsePoint> pos, std::vector<SparsePoint> neg, int salt) {
  SparseFeatureSpec f;
  f.positive = std::move(pos);
  f.negative = std::move(neg);
  // phi in [-0.012, 0.012] over the bins; the stored offset adds the 2^13
  // rounding term by hand.
  f.bin_offset = -static_cast<int32_t>(std::llround(std::ldexp(-0.012, 28))) + 8192;
  f.bin_scale = static_cast<uint32_t>(std::lround(6016 / 0.024));
  for (int i = 0; i < 48; ++i) f.lut[i] = static_cast<int16_t>(-3000 + (131 + salt) * i);
  return f;
}

// Covers the feature sizes of one, two, three and four pairs and the block levels 0 to 3, with
// levels mixed inside a feature. Several blocks touch the window's edge, such as the 8 x 8 block
// at (12, 12) ending at pixel 19, so a wrong turn or block size reads outside the window. Tests
// rely on the order and the pair counts 1, 1, 2, 3, 4, 1.
std::vector<SparseFeatureSpec> Features() {
  return {
      Feature({P(3, 4, 0)}, {P(12, 4, 0)}, 1),
      Feature({P(0, 0, 3)}, {P(12, 12, 3)}, 2),
      Feature({P(2, 2, 1), P(14, 7, 2)}, {P(8, 8, 2), P(19, 19, 0)}, 3),
      Feature({P(5, 10, 1), P(6, 12, 0), P(1, 16, 2)}, {P(10, 0, 2), P(17, 3, 1), P(4, 4, 0)}, 4),
      Feature({P(0, 12, 3), P(9, 1, 1), P(15, 15, 2), P(7, 7, 0)},
              {P(12, 0, 3), P(2, 18, 1), P(11, 13, 1), P(16, 6, 2)}, 5),
      Feature({P(6, 6, 2)}, {P(7, 9, 1)}, 6),
  };
}

// The engine's images for one scanned image: 16-bit integral and squared
// sums with 1024-element rows, and the four pyramid planes in one block.
struct Scene {
  // The image headers point into the vectors below and level_ptrs points at the level members of
  // the same object, so a Scene has to stay where it was built; a copy's pointers would still lead
  // to the first object.
  Gray g;
  std::vector<uint16_t> sum16;
  std::vector<uint32_t> sq;
  std::vector<int32_t> sum32;
  std::vector<uint8_t> planes;
  qfImage isum16, isq, isum32, level[4];
  qfImage* level_ptrs[4];
  int step = 0;

  explicit Scene(const Gray& image) : g(image) {
    const int w = g.w, h = g.h;
    sum16.assign(kRow * (h + 3), 0);
    sq.assign(kRow * (h + 3), 0);
    // These 32-bit sums stay zero: the binding call takes an image of this kind, and the expected
    // results come from the 16-bit sums, the squares and the planes.
    sum32.assign(kRow * (h + 1), 0);
    iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(g.px.data(), w, sum16.data(), 2 * kRow, sq.data(), 4 * kRow,
                                                  qfSize{w, h});
    isum16 = qfImage{32, w + 1, h + 1, QF_DEPTH_16S, 1, 2 * kRow, reinterpret_cast<uint8_t*>(sum16.data())};
    isq = qfImage{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * kRow, reinterpret_cast<uint8_t*>(sq.data())};
    isum32 = qfImage{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * kRow, reinterpret_cast<uint8_t*>(sum32.data())};
    // Plane rows are rounded up to a multiple of four and then get four more bytes: 60 pixels give
    // 64, 20 give 24. The step thus differs from the width, which is why level 0 is copied row by
    // row and why an offset that mistakes one for the other shows up.
    step = (w + 3) / 4 * 4 + 4;
    const int plane = step * h;
    planes.assign(4 * plane, 0);
    for (int y = 0; y < h; ++y) std::memcpy(&planes[y * step], &g.px[y * w], w);
    for (int l = 0; l < 4; ++l) {
      level[l] = qfImage{32, w, h, QF_DEPTH_8U, 1, step, planes.data() + l * plane};
      level_ptrs[l] = &level[l];
      // Higher planes are built from the 16-bit integral, so it must be filled first. Its running
      // sums may wrap, but a block of at most 64 pixels sums to at most 64 * 255 = 16320, which
      // differences modulo 65536 still give exactly.
      if (l > 0) fpqf_ComputeimgpyramidbasedonIntegral(&level[l], &isum16, w, h, l, 0, 0);
    }
  }
};

// Owns a written table and the cascade loaded from it, already bound to a Scene. c is null when
// loading fails, so tests check it before use. The destructor body runs before the members are
// destroyed, so the table is still there when the cascade is released. A mirrored cascade ends up
// with its base's table and bin pointers, so the base must be destroyed later; declaring it first
// in the same scope or an outer one does that.
struct Loaded {
  std::vector<uint8_t> table;
  qfSparseCascade* c = nullptr;
  MMEM_POOL pool;
  Loaded(const SparseCascadeSpec& spec, Scene& scene, MMEM_POOL p, const qfSparseCascade* base = nullptr)
      : pool(p) {
    table = WriteSparseTable(spec, base != nullptr);
    c = fpqf_LoadLUTHidSparseCascade(pool, base, table.data(), 5);
    if (!c) return;
    // Images are bound before qfSetImagesForSparseClassifierCascade runs. If binding fails the
    // cascade goes back to the pool at once and the constructor stops here.
    if (!qfInitialSparseCascade_32shift(c, &scene.isum32, &scene.isq, &scene.isum16, scene.level_ptrs)) {
      fpqf_ReleaseSparseCascade(pool, &c);
      return;
    }
    qfSetImagesForSparseClassifierCascade(c, nullptr, 1.0);
  }
  ~Loaded() { fpqf_ReleaseSparseCascade(pool, &c); }
};

// Puts x in the low and y in the high 32 bits, the point form the whole-window runs take. y is
// widened before the shift, since shifting a 32-bit value by 32 is undefined. The point (3, 6)
// becomes 6 * 2^32 + 3.
uint64_t qfPackPointForTest(int x, int y) {
  return static_cast<uint32_t>(x) | (static_cast<uint64_t>(y) << 32);
}

// Packs x into the low ten bits and y above them, so x must be below 1024: (39, 23) becomes 23 *
// 1024 + 39 = 23591. The norm starts at 0 and has to be filled before classifying.
qfSparseWindow Window(int x, int y) { return qfSparseWindow{static_cast<uint32_t>((y << 10) | x), 0}; }

class SparseCascade : public cascade_test::PoolFixture {};

// ---- Tests -----------------------------------------------------------------

TEST_F(SparseCascade, LoaderAndOffsets) {
  SparseCascadeSpec spec;
  spec.stages.push_back(SparseStageSpec{-7, Features()});
  spec.stages.push_back(SparseStageSpec{9, {Features()[2]}});
  const std::vector<uint8_t> table = WriteSparseTable(spec);
  // The first stage has 12 pairs at 4 bytes and 6 features at 104 bytes, 24 + 48 + 624 = 696 in
  // all; the second has 24 + 8 + 104 = 136. With the 16 bytes in front the table takes 848.
  EXPECT_EQ(table.size(), 16u + (24 + 4 * (1 + 1 + 2 + 3 + 4 + 1) + 104 * 6) + (24 + 4 * 2 + 104));
  qfSparseCascade* c = fpqf_LoadLUTHidSparseCascade(pool_, nullptr, table.data(), 5);
  ASSERT_NE(c, nullptr);
  // The squares of 37, 31, 26, 22 and 18. Entry 4 is the 18 x 18 area that RefNorm uses, which is
  // why the normalisation calls here pass index 4.
  const uint32_t areas[5] = {1369, 961, 676, 484, 324};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(c->area[s], areas[s]);
  EXPECT_EQ(c->stages[0].n[0], 3u);
  EXPECT_EQ(c->stages[0].n[3], 1u);
  EXPECT_EQ(c->stages[0].threshold, -7);
  // Offsets of successive stages lie end to end in each class's list: the first stage's 12 pairs
  // take 24 entries, so the second begins 24 further on.
  EXPECT_EQ(c->stages[1].offsets[0], c->stages[0].offsets[0] + 2 * 12);
  EXPECT_EQ(c->stages[1].offsets[2], c->stages[0].offsets[2] + 2 * 12);
  // Bin offsets are used as stored.
  int32_t stored;
  std::memcpy(&stored, c->stages[0].bins, 4);
  EXPECT_EQ(stored, Features()[0].bin_offset);
  fpqf_ReleaseSparseCascade(pool_, &c);

  // From here on P is the plane size and hides the point helper of the same name. Level 2 begins
  // two planes in, so the class 4 offset is 2 * 4000 + 9 * 64 + 2 = 8578.
  const int P = 4000, step2 = 64;
  EXPECT_EQ(qfSparsePointOffset({14, 7, 2}, 4, 20, P, step2), 2 * P + 9 * step2 + 2);
  EXPECT_EQ(qfSparsePointOffset({14, 7, 2}, 1, 20, P, step2), 2 * P + 7 * step2 + 14);
  EXPECT_EQ(qfSparsePointOffset({14, 7, 2}, 2, 20, P, step2), 2 * P + 2 * step2 + 7);
  EXPECT_EQ(qfSparsePointOffset({14, 7, 2}, 3, 20, P, step2), 2 * P + 14 * step2 + 9);
}

TEST_F(SparseCascade, NormalisationOfWindowLists) {
  Gray g = cascade_test::RandomGray(60, 44, 4);
  for (int y = 20; y < 44; ++y)
    for (int x = 36; x < 60; ++x) g.px[y * 60 + x] = 200;  // a flat corner
  Scene scene(g);
  SparseCascadeSpec spec;
  spec.stages.push_back(SparseStageSpec{0, Features()});
  Loaded l(spec, scene, pool_);
  ASSERT_NE(l.c, nullptr);
  std::vector<qfSparseWindow> windows;
  for (int y = 0; y + 20 <= 44; y += 3)
    for (int x = 0; x + 20 <= 60; x += 5) windows.push_back(Window(x, y));
  // This window covers x 39..58 and y 23..42, wholly inside the flat corner. It is appended last
  // so that back() can check that its norm is 0.
  windows.push_back(Window(39, 23));
  fpqf_ComputeSparseInvVar_32shift(l.c, 4, windows.data(), windows.size());
  for (const qfSparseWindow& w : windows)
    EXPECT_EQ(w.norm, static_cast<uint32_t>(RefNorm(g, w.position & 1023, w.position >> 10)));
  EXPECT_EQ(windows.back().norm, 0u);
}

// Results, scores and bins of every class against the reference, from
// stage 0 and from later first stages, with rejections at several stages.
TEST(SparseBins, ClampTableGivesTheArithmeticBin) {
  // Values, norms, offsets and scales at the edges of their ranges, where
  // the products wrap and the bin falls below 0, inside, or above 47.
  const int32_t values[] = {0, 1, -1, 255, -255, 1020, -1020, 40000, INT32_MIN, INT32_MAX};
  const int32_t norms[] = {0, 1, 37, 1 << 14, 123456, 1 << 20, 0x7FFFFFFF, -5};
  const int32_t offsets[] = {0, 1 << 13, -(1 << 22), 1 << 28, INT32_MIN, INT32_MAX};
  const int32_t scales[] = {0, 1, 3 << 10, 1 << 20, 48 << 17, -(1 << 16), INT32_MAX, INT32_MIN};
  // The byte form must be twice the bin, the distance into a table of two-byte entries, so valid
  // results run from 0 to 94 in steps of 2.
  for (const int32_t v : values)
    for (const int32_t n : norms)
      for (const int32_t o : offsets)
        for (const int32_t s : scales)
          ASSERT_EQ(qfFeatureBinBytes(v, n, o, s), static_cast<uint32_t>(2 * qfFeatureBin(v, n, o, s)))
              << v << " " << n << " " << o << " " << s;
  uint32_t seed = 3;
  auto next = [&seed] { return static_cast<int32_t>(seed = seed * 1664525u + 1013904223u); };
  for (int i = 0; i < 200000; ++i) {
    // v stays in -1020..1020, the range of four pairs of 8-bit means, and the changing shift
    // spreads the scales over many magnitudes. Each declarator is finished before the next begins,
    // so the draws come in a fixed order and a failure repeats.
    const int32_t v = next() % 1021, n = next() & 0xFFFFF, o = next(), s = next() >> (i & 15);
    ASSERT_EQ(qfFeatureBinBytes(v, n, o, s), static_cast<uint32_t>(2 * qfFeatureBin(v, n, o, s)));
  }
}

TEST_F(SparseCascade, ClassifierMatchesReference) {
  const Gray g = cascade_test::RandomGray(52, 40, 12);
  Scene scene(g);
  const std::vector<SparseFeatureSpec> f = Features();
  SparseCascadeSpec spec;
  // Thresholds climb from -2500 to 2000, so early stages let many windows through and later ones
  // reject more. This spread is what the count of distinct outcomes at the end depends on.
  for (int i = 0; i < 6; ++i)
    spec.stages.push_back(SparseStageSpec{-2500 + 900 * i, {f[i], f[(i + 2) % 6], f[(i + 5) % 6]}});
  Loaded l(spec, scene, pool_);
  ASSERT_NE(l.c, nullptr);
  int results[8] = {};
  for (int y = 0; y + 20 <= 40; y += 2)
    for (int x = 0; x + 20 <= 52; x += 2) {
      qfSparseWindow w = Window(x, y);
      fpqf_ComputeSparseInvVar_32shift(l.c, 4, &w, 1);
      const int64_t norm = RefNorm(g, x, y);
      ASSERT_EQ(w.norm, static_cast<uint32_t>(norm));
      for (int cls = 1; cls <= 4; ++cls) {
        for (int stage = 0; stage < 6; ++stage) {
          // A loaded stage groups its features by number of pairs, so index j follows the table's
          // order and not the spec's. Stage 2, for example, lists features of two, four and one
          // pairs.
          const std::vector<SparseFeatureSpec> ordered = SparseFeaturesInTableOrder(spec.stages[stage]);
          for (size_t j = 0; j < ordered.size(); ++j)
            ASSERT_EQ(qfSparseFeatureBin(l.c, stage, j, &w, cls), RefBin(ordered[j], g, x, y, cls, norm))
                << x << "," << y << " class " << cls << " stage " << stage << " feature " << j;
        }
        // 0 runs the whole cascade, 2 and 3 start part way, and 6 equals the stage count, where no
        // stage runs and the result is 1 with score 0.
        for (int first : {0, 2, 3, 6}) {
          // The two scores start at different values, so a classifier that leaves its score
          // unwritten fails the comparison.
          int32_t score = -1, ref_score = -2;
          const int result = runSparseClassifier_32shift(l.c, &w, cls, &score, first);
          ASSERT_EQ(result, RefRun(spec, g, x, y, cls, first, &ref_score));
          ASSERT_EQ(score, ref_score);
          // Results run from -5 to 1, so adding 6 gives the indices 1 to 7.
          if (first == 0) results[result + 6]++;
        }
      }
    }
  int kinds = 0;
  for (int r : results) kinds += r > 0;
  EXPECT_GE(kinds, 4) << "windows should be rejected at several stages and accepted";
}

// Row batches (the reference lanes and the build's vector twin) against the
// single-window classifier: every lane's rejecting stage and running sum,
// and the windows that pass the batch's stages finished alone, give the
// classifier's result and score, with the windows' own norms and with norms
// large enough to wrap the bins' 32-bit products; a batch with one live lane
// stops as soon as that one is rejected and still gives its result.
TEST_F(SparseCascade, RowBatchesMatchTheSingleWindowClassifier) {
  constexpr int kW = 60, kH = 40, kLanes = QF_SPARSE_ROW_LANES;
  const Gray g = cascade_test::RandomGray(kW, kH, 29);
  Scene scene(g);
  const std::vector<SparseFeatureSpec> f = Features();
  SparseCascadeSpec spec;
  for (int i = 0; i < 6; ++i)
    spec.stages.push_back(SparseStageSpec{-2500 + 900 * i, {f[i], f[(i + 2) % 6], f[(i + 5) % 6], f[(i + 3) % 6]}});
  Loaded l(spec, scene, pool_);
  ASSERT_NE(l.c, nullptr);
  const int32_t count = l.c->count;
  struct Twin {
    const char* name;
    decltype(&qfSparseRowStages) run;
  };
  const Twin twins[] = {{"reference", qfSparseRowStages}, {"build's", kSparseRowStages}};
  int stages_seen[8] = {};
  // The bound on x0 keeps the window of the last lane inside the image, as lane l2 stands l2
  // pixels to the right of the first.
  for (int y = 0; y + 20 <= kH; y += 3)
    for (int x0 = 0; x0 + kLanes - 1 + 20 <= kW; x0 += 5)
      for (bool wrapping : {false, true}) {
        qfSparseWindow w[kLanes];
        uint32_t norms[kLanes];
        for (int l2 = 0; l2 < kLanes; ++l2) {
          w[l2] = Window(x0 + l2, y);
          fpqf_ComputeSparseInvVar_32shift(l.c, 4, &w[l2], 1);
          // The replaced norm is stored in the window before it is copied to norms, so the batch
          // and the single-window classifier work from the same value.
          if (wrapping) w[l2].norm = 0x9E3779B9u * static_cast<uint32_t>(l2 + 1 + x0 + y);
          norms[l2] = w[l2].norm;
        }
        for (const Twin& t : twins)
          for (int32_t stages : {3, 6}) {
            // A batch of 3 stages leaves passing lanes to be finished alone, while one of 6
            // decides every lane itself. The mask marks all lanes as live, and the class changes
            // with x0 + y so that all four come up.
            qfSparseRowResult rows{};
            t.run(l.c, static_cast<uint32_t>(x0 | (y << 10)), norms, (1u << kLanes) - 1, 1 + (x0 + y) % 4, stages,
                  &rows);
            for (int lane = 0; lane < kLanes; ++lane) {
              const int cls = 1 + (x0 + y) % 4;
              int32_t score = -1, from_score = -2;
              const int32_t r = runSparseClassifier_32shift(l.c, &w[lane], cls, &score, 0);
              const int32_t stage = rows.stage[lane];
              // A lane whose stage is below the batch's stage count was rejected there. The others
              // continue from that stage with their running sum; after 6 stages nothing is left to
              // run and only the final average remains.
              const int32_t rr = stage < stages ? -stage
                                                : qfSparseClassifierFrom(l.c, &w[lane], cls, stage, rows.acc[lane],
                                                                         count, &from_score);
              // A rejected lane holds a plain sum; dividing it by the full stage count gives the
              // score of a run from stage 0.
              if (stage < stages) from_score = rows.acc[lane] / count;
              ASSERT_EQ(rr, r) << t.name << " at " << x0 + lane << "," << y << " stages " << stages;
              ASSERT_EQ(from_score, score) << t.name << " at " << x0 + lane << "," << y;
              if (stages == 6) stages_seen[std::min(stage, 7)]++;
            }
            // One live lane: the batch may stop early for the others.
            const int live = (x0 + y) % kLanes;
            qfSparseRowResult one{};
            t.run(l.c, static_cast<uint32_t>(x0 | (y << 10)), norms, 1u << live, 1 + (x0 + y) % 4, stages, &one);
            ASSERT_EQ(one.stage[live], rows.stage[live]) << t.name;
            ASSERT_EQ(one.acc[live], rows.acc[live]) << t.name;
          }
      }
  int kinds = 0;
  for (int n : stages_seen) kinds += n > 0;
  EXPECT_GE(kinds, 4) << "lanes should be rejected at several stages and pass all";
}

// Every bin of a row batch read back through its table entry: one stage of
// one feature whose entry i is 1024 (i - 24), under a threshold every entry
// passes, leaves bin + 5 in a lane's running sum. Norms of both signs and
// magnitudes 2^8 .. 2^23 put the bins below 0, above 47 (narrowed from far
// outside the bytes' range) and on every entry of the table, for each
// feature size; the build's twin gives the reference lanes' sums.
TEST_F(SparseCascade, RowBatchesReadEveryBinOfTheTable) {
  constexpr int kW = 60, kH = 24, kLanes = QF_SPARSE_ROW_LANES;
  const Gray g = cascade_test::RandomGray(kW, kH, 31);
  Scene scene(g);
  for (const SparseFeatureSpec& feature : Features()) {
    SparseFeatureSpec f = feature;
    // Under the threshold of -30000, bin 0 leaves (-24576 + 30000) >> 10 = 5 and bin 47 leaves
    // (23552 + 30000) >> 10 = 52. Every margin is positive, so no lane is rejected and each sum
    // names exactly one bin.
    for (int i = 0; i < 48; ++i) f.lut[i] = static_cast<int16_t>(1024 * (i - 24));
    SparseCascadeSpec spec;
    spec.stages.push_back(SparseStageSpec{-30000, {f}});
    Loaded l(spec, scene, pool_);
    ASSERT_NE(l.c, nullptr);
    bool seen[48] = {};
    uint32_t state = 12345;
    for (int y = 0; y + 20 <= kH; ++y)
      for (int x0 = 0; x0 + kLanes - 1 + 20 <= kW; x0 += 3)
        for (int draw = 0; draw < 16; ++draw) {
          uint32_t norms[kLanes];
          for (uint32_t& n : norms) {
            state = state * 1664525u + 1013904223u;
            // The shift of 8 to 23 comes from the top four bits of one draw and the value from the
            // next, so size and value are drawn apart. The cast to signed before shifting keeps
            // negative norms negative.
            const uint32_t shift = 8 + (state >> 28);
            state = state * 1664525u + 1013904223u;
            n = static_cast<uint32_t>(static_cast<int32_t>(state) >> shift);
          }
          qfSparseRowResult ref{}, twin{};
          const uint32_t pos = static_cast<uint32_t>(x0 | (y << 10));
          qfSparseRowStages(l.c, pos, norms, (1u << kLanes) - 1, 1, 1, &ref);
          kSparseRowStages(l.c, pos, norms, (1u << kLanes) - 1, 1, 1, &twin);
          for (int lane = 0; lane < kLanes; ++lane) {
            ASSERT_EQ(twin.stage[lane], 1);
            ASSERT_EQ(twin.acc[lane], ref.acc[lane]) << "at " << x0 + lane << "," << y << " norm " << norms[lane];
            const int bin = ref.acc[lane] - 5;
            ASSERT_TRUE(bin >= 0 && bin < 48) << bin;
            seen[bin] = true;
          }
        }
    for (int b = 0; b < 48; ++b) EXPECT_TRUE(seen[b]) << "bin " << b << " not reached";
  }
}

TEST_F(SparseCascade, RejectionScoreAveragesOverStagesRun) {
  const Gray g = cascade_test::RandomGray(20, 20, 17);
  Scene scene(g);
  const std::vector<SparseFeatureSpec> f = Features();
  SparseCascadeSpec spec;
  for (int i = 0; i < 7; ++i) spec.stages.push_back(SparseStageSpec{0, {f[i % 6]}});
  const int64_t norm = RefNorm(g, 0, 0);
  for (int i = 0; i < 7; ++i) {
    const SparseFeatureSpec& feat = spec.stages[i].features[0];
    const int32_t sum = feat.lut[RefBin(feat, g, 0, 0, 1, norm)];
    // The reference sum sets each threshold, so the margins are known: stages 0 to 6 add 2, 4, 6,
    // 8, nothing, 12 and 14. Stage 4 has a margin of exactly 0 and must reject.
    spec.stages[i].threshold = i == 4 ? sum : sum - 2048 * (i + 1);  // d >> 10 = 2 (i + 1)
  }
  Loaded l(spec, scene, pool_);
  ASSERT_NE(l.c, nullptr);
  qfSparseWindow w = Window(0, 0);
  fpqf_ComputeSparseInvVar_32shift(l.c, 4, &w, 1);
  int32_t score = 0;
  EXPECT_EQ(runSparseClassifier_32shift(l.c, &w, 1, &score, 0), -4);
  EXPECT_EQ(score, (2 + 4 + 6 + 8) / 7);
  // Starting at stage 2 still reports the absolute stage 4, while the average covers the 5 stages
  // from 2 to 6: 14 / 5 = 2.
  EXPECT_EQ(runSparseClassifier_32shift(l.c, &w, 1, &score, 2), -4);
  EXPECT_EQ(score, (6 + 8) / 5);
  // Starting after the rejecting stage accepts the window with (12 + 14) / 2 = 13.
  EXPECT_EQ(runSparseClassifier_32shift(l.c, &w, 1, &score, 5), 1);
  EXPECT_EQ(score, (12 + 14) / 2);
  EXPECT_EQ(runSparseClassifier_32shift(l.c, &w, 1, &score, 7), 1);
  EXPECT_EQ(score, 0);
}

// The packed-offset stage sum agrees with the classifier's stage sums.
TEST_F(SparseCascade, PackedOffsetStageSum) {
  const Gray g = cascade_test::RandomGray(20, 20, 41);
  Scene scene(g);
  SparseCascadeSpec spec;
  spec.stages.push_back(SparseStageSpec{0, Features()});
  Loaded l(spec, scene, pool_);
  ASSERT_NE(l.c, nullptr);
  const qfSparseStage& st = l.c->stages[0];
  // n[k] counts the features with k + 1 pairs, and each pair has two points: 2 * (3 + 2 + 3 + 4) =
  // 24 offsets, which fill 12 words.
  const int points = 2 * (st.n[0] + 2 * st.n[1] + 3 * st.n[2] + 4 * st.n[3]);
  std::vector<uint32_t> packed(points / 2);
  for (int i = 0; i < points; ++i) {
    // Two offsets share a word, the even one in the low half, so each must fit 16 bits. For this
    // 20 x 20 image the four planes take 4 * 24 * 20 = 1920 bytes, which leaves ample room.
    ASSERT_LT(st.offsets[0][i], 65536);
    packed[i / 2] |= static_cast<uint32_t>(st.offsets[0][i]) << (16 * (i & 1));
  }
  qfSparseWindow w = Window(0, 0);
  fpqf_ComputeSparseInvVar_32shift(l.c, 4, &w, 1);
  int32_t ref = 0;
  for (const SparseFeatureSpec& f : SparseFeaturesInTableOrder(spec.stages[0]))
    ref += f.lut[RefBin(f, g, 0, 0, 1, w.norm)];
  EXPECT_EQ(fpqf_qfSparseLutSum(&st, packed.data(), w.norm, scene.planes.data()), ref);
}

// The variants without a caller: 16-bit packed offsets in both sets, the
// 256-row position word, whole-window runs on the second plane set with
// their own normalisation, and the 256-row list normalisation.
TEST_F(SparseCascade, PackedVariants) {
  const Gray g1 = cascade_test::RandomGray(40, 30, 51);
  const Gray g2 = cascade_test::RandomGray(40, 30, 52);
  Scene s1(g1), s2(g2);
  const std::vector<SparseFeatureSpec> f = Features();
  SparseCascadeSpec spec;
  for (int i = 0; i < 5; ++i) spec.stages.push_back(SparseStageSpec{-2500 + 700 * i, {f[i], f[(i + 1) % 6]}});
  const std::vector<uint8_t> table = WriteSparseTable(spec);
  qfSparseCascade* c = fpqf_LoadLUTHidSparseCascade(pool_, nullptr, table.data(), 5);
  ASSERT_NE(c, nullptr);
  // Continuous integrals of the second image (41 columns) as the views.
  const int w = 40, h = 30;
  // Rows here are 41 elements wide, one more than the image, unlike the 1024-element rows of a
  // Scene, so the views' own steps have to be honoured.
  std::vector<uint16_t> i16((w + 1) * (h + 3));
  std::vector<uint32_t> isq((w + 1) * (h + 3));
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(g2.px.data(), w, i16.data(), 2 * (w + 1), isq.data(),
                                                4 * (w + 1), qfSize{w, h});
  qfImage v16{32, w + 1, h + 1, QF_DEPTH_16S, 1, 2 * (w + 1), reinterpret_cast<uint8_t*>(i16.data())};
  qfImage vsq{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * (w + 1), reinterpret_cast<uint8_t*>(isq.data())};
  // The integral views and the second plane set both come from the second image, the first plane
  // set from the first. Mixing up the sets gives results for the wrong picture, which the two
  // separate references would show.
  ASSERT_EQ(fpqf_InitialSparseCascade(c, &v16, &vsq, &v16, s1.level_ptrs, s2.level_ptrs), 1);
  qfSetImagesForSparseClassifierCascade(c, nullptr, 1.0);
  int outcomes[8] = {};
  for (int y = 0; y + 20 <= h; y += 3)
    for (int x = 0; x + 20 <= w; x += 3)
      for (int cls = 1; cls <= 4; ++cls) {
        int32_t ref_score = 0, score = -1;
        // First set on the first image, window norm given.
        qfSparseWindow win{static_cast<uint32_t>((y << 8) | x), static_cast<uint32_t>(RefNorm(g1, x, y))};
        const int ref1 = RefRun(spec, g1, x, y, cls, 0, &ref_score);
        ASSERT_EQ(fpqf_runSparseClassifier(c, &win, cls, &score, 0), ref1);
        ASSERT_EQ(score, ref_score);
        outcomes[ref1 + 6]++;
        // Second set on the second image, norm from the views.
        const int ref2 = RefRun(spec, g2, x, y, cls, 0, &ref_score);
        // This run takes no norm from the caller and works it out from the bound views, so it
        // checks the normalisation and the second plane set together.
        ASSERT_EQ(fpqf_qfRunLUTSparseClassifierCascade_32shift(c, qfPackPointForTest(x, y), cls, &score), ref2);
        ASSERT_EQ(score, ref_score);
        ASSERT_EQ(fpqf_qfRunLUTSparseClassifierCascade(c, qfPackPointForTest(x, y), cls, &score), ref2);
      }
  int seen = 0;
  for (int o : outcomes) seen += o > 0;
  EXPECT_GE(seen, 3);
  fpqf_ReleaseSparseCascade(pool_, &c);

  // 256-element rows for the list normalisation.
  std::vector<uint16_t> r16(256 * (h + 3));
  std::vector<uint32_t> rsq(256 * (h + 3));
  // The 16-bit sums have 256 elements (512 bytes) a row and the squares 41 (164 bytes), so the two
  // images need their own row steps. In the sums, y * 256 + x is again the element index of the
  // window.
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(g1.px.data(), w, r16.data(), 512, rsq.data(), 4 * (w + 1),
                                                qfSize{w, h});
  qfImage n16{32, w + 1, h + 1, QF_DEPTH_16S, 1, 512, reinterpret_cast<uint8_t*>(r16.data())};
  qfImage nsq{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * (w + 1), reinterpret_cast<uint8_t*>(rsq.data())};
  c = fpqf_LoadLUTHidSparseCascade(pool_, nullptr, table.data(), 5);
  ASSERT_EQ(qfInitialSparseCascade_32shift(c, &n16, &nsq, &n16, s1.level_ptrs), 1);
  qfSetImagesForSparseClassifierCascade(c, nullptr, 1.0);
  std::vector<qfSparseWindow> list;
  for (int y = 0; y + 20 <= h; y += 4)
    for (int x = 0; x + 20 <= w; x += 4) list.push_back({static_cast<uint32_t>((y << 8) | x), 0});
  fpqf_ComputeSparseInvVar(c, 4, list.data(), list.size());
  for (const qfSparseWindow& win : list)
    EXPECT_EQ(win.norm, static_cast<uint32_t>(RefNorm(g1, win.position & 255, win.position >> 8)));
  fpqf_ReleaseSparseCascade(pool_, &c);
}

// A flat window has n = 0: every bin comes from its offset alone.
TEST_F(SparseCascade, FlatWindowUsesOffsetsAlone) {
  const Gray g{20, 20, std::vector<uint8_t>(400, 90)};
  Scene scene(g);
  SparseCascadeSpec spec;
  spec.stages.push_back(SparseStageSpec{-100000, Features()});
  Loaded l(spec, scene, pool_);
  ASSERT_NE(l.c, nullptr);
  qfSparseWindow w = Window(0, 0);
  // A value left over from before must be replaced even when the result is 0.
  w.norm = 99;
  fpqf_ComputeSparseInvVar_32shift(l.c, 4, &w, 1);
  EXPECT_EQ(w.norm, 0u);
  const int offset_bin = cascade_test::RefBin(0, 0, Features()[0].bin_offset, Features()[0].bin_scale);
  // All features share one offset and scale, so one expected bin serves for all six. A value of 0
  // lies in the middle of the -0.012..0.012 range and falls on bin 24 of 0..47.
  EXPECT_EQ(offset_bin, 24);
  for (int cls = 1; cls <= 4; ++cls)
    for (int j = 0; j < 6; ++j) EXPECT_EQ(qfSparseFeatureBin(l.c, 0, j, &w, cls), offset_bin);
  int32_t score = 0;
  EXPECT_EQ(runSparseClassifier_32shift(l.c, &w, 3, &score, 0), 1);
}

// A window turned by a quarter or half turn gives in class 2, 3 or 4 the
// result and score of the upright window in class 1; the mirrored cascade on
// the mirrored window gives those of its base.
TEST_F(SparseCascade, TurnedAndMirroredWindows) {
  const Gray big = cascade_test::RandomGray(40, 40, 31);
  const std::vector<SparseFeatureSpec> f = Features();
  SparseCascadeSpec spec;
  // Each table's lowest entry is -3000, so a sum of three features is at least -9000 and a stage
  // rejects only when all three bins are 0. Other windows run through all four stages, which makes
  // the score a comparison over the whole cascade.
  for (int i = 0; i < 4; ++i) spec.stages.push_back(SparseStageSpec{-9000, {f[i], f[(i + 3) % 6], f[5]}});
  for (int y0 : {0, 11, 20})
    for (int x0 : {0, 7, 20}) {
      const Gray up_img = cascade_test::TurnWindow(big, x0, y0, 20, 1);
      Scene up(up_img);
      Loaded lu(spec, up, pool_);
      ASSERT_NE(lu.c, nullptr);
      qfSparseWindow wu = Window(0, 0);
      fpqf_ComputeSparseInvVar_32shift(lu.c, 4, &wu, 1);
      int32_t up_score = 0;
      const int up_result = runSparseClassifier_32shift(lu.c, &wu, 1, &up_score, 0);
      for (int cls = 2; cls <= 4; ++cls) {
        Scene turned(cascade_test::TurnWindow(big, x0, y0, 20, cls));
        Loaded lt(spec, turned, pool_);
        ASSERT_NE(lt.c, nullptr);
        qfSparseWindow wt = Window(0, 0);
        fpqf_ComputeSparseInvVar_32shift(lt.c, 4, &wt, 1);
        // A quarter or half turn maps the inner 18 x 18 square onto itself and merely reorders its
        // pixels, so the sums and the norm do not change.
        EXPECT_EQ(wt.norm, wu.norm);
        int32_t score = 0;
        EXPECT_EQ(runSparseClassifier_32shift(lt.c, &wt, cls, &score, 0), up_result);
        EXPECT_EQ(score, up_score);
      }
      Gray mirrored = up_img;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) mirrored.px[y * 20 + x] = up_img.at(19 - x, y);
      Scene ms(mirrored);
      // The spec is mirrored along with the image, and the upright cascade serves as base. The
      // loaded cascade must point at the base's tables and bins instead of holding its own; lu is
      // declared in the outer scope and so outlives it.
      Loaded lm(MirrorSparseCascade(spec), ms, pool_, lu.c);
      ASSERT_NE(lm.c, nullptr);
      EXPECT_EQ(lm.c->stages[1].luts, lu.c->stages[1].luts);
      EXPECT_EQ(lm.c->stages[1].bins, lu.c->stages[1].bins);
      qfSparseWindow wm = Window(0, 0);
      fpqf_ComputeSparseInvVar_32shift(lm.c, 4, &wm, 1);
      int32_t score = 0;
      EXPECT_EQ(runSparseClassifier_32shift(lm.c, &wm, 1, &score, 0), up_result);
      EXPECT_EQ(score, up_score);
    }
}

}  // namespace
