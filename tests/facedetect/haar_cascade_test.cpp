// LUT Haar cascades: tables made by the writer, loaded, bound and evaluated,
// checked against a brute-force reference model of the scaling, rotation
// classes, normalisation, bins, stage sums and scores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cascade_tables.h"
#include "cascade_test_support.h"
#include "qf_cascade.h"
#include "qf_cascade_math.h"
#include "qf_haar_eval.h"
#include "qf_integral.h"
#include "qf_sqrt.h"

using namespace facedetect;
using namespace facedetect_tables;
using cascade_test::Gray;

namespace {

// ---- Reference model -------------------------------------------------------

struct WRect {
  // Position and size are in window pixels; a feature's value is the sum over its rectangles of
  // weight times pixel sum. The weights balance the areas, so a uniform patch gives 0.
  int x, y, w, h, weight;
};

// Class-1 rectangles of a feature at factor f, with their weights.
std::vector<WRect> RefRects(const HaarFeatureSpec& f, double factor) {
  // The factor becomes fixed point with ten fraction bits, truncated: 1.2 gives 1228, not 1229.
  // Each scaled coordinate below derives from this integer, so rounding it differently would shift
  // rectangles.
  const int k = static_cast<int>(1024 * factor);
  auto sc = [k](int c) { return (k * c + 512) >> 10; };
  // Scales twice the length and then halves it rounding up, which differs from sc once the
  // fraction reaches a quarter. At factor 1.2 a length of 7 becomes 9 here but 8 through sc.
  auto half2 = [k](int c) { return (((k * 2 * c + 512) >> 10) + 1) >> 1; };
  // 1365 / 4096 stands for one third, rounded to nearest: 9 gives 3 and 11 gives 4. Callers
  // rebuild the whole as 3 * t, since the scaled length need not divide by three.
  auto third = [](int s) { return (s * 1365 + 2048) >> 12; };
  const HaarRect &A = f.a, &B = f.b, &C = f.c;
  switch (f.kind) {
    case 2: {
      // Both halves get the same width p and meet at the scaled split, so their areas stay equal.
      // At factor 1.2, A = (2, 3, 8, 5) with B.w = 4 gives p = 5 and split = 7, hence columns 2..6
      // and 7..11.
      const int p = (sc(A.w) + 1) >> 1, split = sc(A.x + B.w), y = sc(A.y), h = sc(B.h);
      return {{split - p, y, p, h, 1}, {split, y, p, h, -1}};
    }
    case 3: {
      const int p = (sc(A.h) + 1) >> 1, split = sc(A.y + B.h), x = sc(A.x), w = sc(B.w);
      return {{x, split - p, w, p, 1}, {x, split, w, p, -1}};
    }
    case 4: {
      // The middle third anchors the feature and the whole extends t to its left. Weight 3 on one
      // third against -1 on all three cancels on uniform pixels.
      const int t = third(sc(A.w)), x = sc(B.x), y = sc(B.y), h = sc(B.h);
      return {{x, y, t, h, 3}, {x - t, y, 3 * t, h, -1}};
    }
    case 5: {
      const int t = third(sc(A.h)), x = sc(B.x), y = sc(B.y), w = sc(B.w);
      return {{x, y, w, t, 3}, {x, y - t, w, 3 * t, -1}};
    }
    case 6: {
      // C's top left corner is the centre where the four equal quadrants meet; the two on the main
      // diagonal count positive.
      const int p = (sc(A.w) + 1) >> 1, q = (sc(A.h) + 1) >> 1, cx = sc(C.x), cy = sc(C.y);
      return {{cx - p, cy - q, p, q, 1}, {cx, cy - q, p, q, -1}, {cx - p, cy, p, q, -1}, {cx, cy, p, q, 1}};
    }
    case 7: {
      // B is the positive rectangle and A the negative one, both of one size. How they lie to each
      // other decides which corners are scaled directly and which are derived from a shared point.
      int w, h, ax, ay, bx, by;
      // In a shared column or row the common coordinate is taken from A for both, and the other
      // one is scaled for each rectangle on its own.
      if (B.x == A.x || B.y == A.y) {
        w = half2(A.w), h = half2(A.h), ax = sc(A.x), ay = sc(A.y);
        bx = B.x == A.x ? ax : sc(B.x);
        by = B.x == A.x ? sc(B.y) : ay;
      } else if (B.y - A.y == A.h / 2) {
        w = half2(B.w), h = half2(A.h), ax = sc(A.x), ay = sc(A.y), bx = sc(B.x), by = sc(B.y);
      } else if (B.x > A.x) {
        // Diagonal neighbours share B's top left corner, and A is laid back from it. At factor
        // 1.2, A = (3, 3, 5, 4) and B = (8, 7, 5, 4) share (10, 8) with size 6 x 5, so A starts at
        // row 3; scaling A.y alone would give 4 and overlap B.
        w = half2(B.w), h = half2(A.h), bx = sc(B.x), by = sc(B.y), ax = bx - w, ay = by - h;
      } else {
        w = half2(B.w), h = half2(A.h);
        // Here the shared point is B's top right corner: B extends left and down from it, A right
        // and up.
        const int px = sc(B.x + B.w), py = sc(B.y);
        ax = px, ay = py - h, bx = px - w, by = py;
      }
      return {{bx, by, w, h, 1}, {ax, ay, w, h, -1}};
    }
    case 8: {
      // B is A turned on its side, so its size is A's scaled sides swapped, not B's own sides
      // scaled. That keeps the two areas equal at each factor.
      const int aw = sc(A.w), ah = sc(A.h);
      if (B.x > A.x) {
        const int bx = sc(B.x), by = sc(B.y);
        return {{bx, by, ah, aw, 1}, {bx - aw, by - ah, aw, ah, -1}};
      }
      const int px = sc(B.x + B.w), py = sc(B.y);
      return {{px - ah, py, ah, aw, 1}, {px, py - ah, aw, ah, -1}};
    }
    case 9: {
      // B marks which outer third is weighted: the first when it starts at A.x, otherwise the
      // last, 2 * t further on.
      const int t = third(sc(A.w)), x = sc(A.x), y = sc(A.y), h = sc(A.h);
      return {{B.x == A.x ? x : x + 2 * t, y, t, h, 3}, {x, y, 3 * t, h, -1}};
    }
    case 10: {
      const int t = third(sc(A.h)), x = sc(A.x), y = sc(A.y), w = sc(A.w);
      return {{x, B.y == A.y ? y : y + 2 * t, w, t, 3}, {x, y, w, 3 * t, -1}};
    }
    case 11: {
      // The shift by 12 removes the ten fraction bits and divides by four. Adding 512 is only an
      // eighth of 4096, so most fractions round down: a width of 16 at factor 1.2 is 4.8 a quarter
      // and gives 4.
      const int q = (k * A.w + 512) >> 12, x = sc(A.x), y = sc(A.y), h = sc(A.h);
      const bool first = B.x == A.x;
      return {{first ? x : x + 3 * q, y, q, h, 3}, {first ? x + q : x, y, 3 * q, h, -1}};
    }
    case 12: {
      // Unlike kind 11, the negative rectangle covers the whole, including the weighted quarter;
      // weight 4 there nets to the same 3 against -1.
      const int q = (k * A.h + 512) >> 12, x = sc(A.x), y = sc(A.y), w = sc(A.w);
      return {{x, B.y == A.y ? y : y + 3 * q, w, q, 4}, {x, y, w, 4 * q, -1}};
    }
  }
  // An unlisted kind yields no rectangles and so a feature value of 0.
  return {};
}

// Turns a class-1 rectangle inside a window of side n; the quarter turns swap width and height.
// With n = 20, (2, 3, 4, 5) becomes (3, 14, 5, 4) in class 2, (12, 2, 5, 4) in class 3 and (14,
// 12, 4, 5) in class 4.
WRect MapRect(WRect r, int cls, int n) {
  WRect m = r;
  if (cls == 2) m = {r.y, n - r.x - r.w, r.h, r.w, r.weight};
  if (cls == 3) m = {n - r.y - r.h, r.x, r.h, r.w, r.weight};
  if (cls == 4) m = {n - r.x - r.w, n - r.y - r.h, r.w, r.h, r.weight};
  return m;
}

// Adds pixels one by one instead of using integral images, so a mistake in the integrals cannot
// cancel out of the comparison.
int64_t PixelSum(const Gray& g, int x0, int y0, int w, int h) {
  int64_t s = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) s += g.at(x, y);
  return s;
}

// Scale 0 is the largest, 2.0736, and scale 4 is the model's own size.
double RefFactor(int s) { return std::pow(1.2, 4 - s); }

// Normalisation factor of the window at (x0, y0) for scale s; 0 when flat.
int64_t RefNorm(const Gray& g, int x0, int y0, int s) {
  const double f = RefFactor(s);
  // The variance is taken over an inner square of side q, b pixels in from the window's corner.
  // Scale 0 has b = 2 and q = 37, scale 4 has b = 1 and q = 18.
  const int b = static_cast<int>(f + 0.5), q = static_cast<int>(18 * f + 0.5);
  int64_t sum = 0, sq = 0;
  for (int y = y0 + b; y < y0 + b + q; ++y)
    for (int x = x0 + b; x < x0 + b + q; ++x) {
      sum += g.at(x, y);
      sq += g.at(x, y) * g.at(x, y);
    }
  // This is the variance times the squared pixel count, which stays in integers. It is zero
  // exactly when all pixels of the inner square are equal.
  const int64_t v = sq * q * q - sum * sum;
  if (v <= 0) return 0;
  // The choice of root follows the magnitude: the table root serves values below 2^31, the 64-bit
  // root the rest. Using one for both could change the last digits of the norm.
  const int64_t r = v < (int64_t{1} << 31) ? fpqf_qfSqrtLut(static_cast<int32_t>(v))
                                           : static_cast<int64_t>(fpqf_qfSqrt64(v));
  // The norm is the inverse deviation in fixed point, truncated: a root of 10000 gives 26843.
  // Higher contrast means a smaller norm.
  return (int64_t{1} << 28) / r;
}

int RefFeatureBin(const HaarFeatureSpec& f, const Gray& g, int x0, int y0, int s, int cls, int64_t norm) {
  const int n = static_cast<int>(RefFactor(s) * 20 + 0.5);
  int64_t v = 0;
  for (const WRect& r : RefRects(f, RefFactor(s))) {
    const WRect m = MapRect(r, cls, n);
    v += r.weight * PixelSum(g, x0 + m.x, y0 + m.y, m.w, m.h);
  }
  // The spec holds the raw table word, while the bin formula wants 8192 minus it, the same form
  // the loader stores.
  return cascade_test::RefBin(v, norm, 8192 - static_cast<int64_t>(f.bin_offset),
                              static_cast<int32_t>(f.bin_scale));
}

// Result and score of a whole cascade; score stays untouched on rejection.
int RefRun(const HaarCascadeSpec& spec, const Gray& g, int x0, int y0, int s, int cls, int32_t* score) {
  const int64_t norm = RefNorm(g, x0, y0, s);
  if (norm == 0) {
    *score = 0;
    // A flat window and a rejection by stage 0 both return 0; only the score tells them apart,
    // since it is written here and left alone there.
    return 0;
  }
  int32_t acc = 0;
  for (size_t i = 0; i < spec.stages.size(); ++i) {
    int32_t sum = 0;
    for (const HaarFeatureSpec& f : spec.stages[i].features)
      sum += f.lut[RefFeatureBin(f, g, x0, y0, s, cls, norm)];
    const int32_t d = sum - spec.stages[i].threshold;
    // A sum equal to the threshold rejects. The result is the negated stage index, and acceptance
    // is 1.
    if (d <= 0) return -static_cast<int>(i);
    // The margin loses its low ten bits at each stage, before the mean is taken; shifting the
    // total instead would give other scores.
    acc += d >> 10;
  }
  *score = acc / static_cast<int32_t>(spec.stages.size());
  return 1;
}

// ---- Helpers ---------------------------------------------------------------

HaarRect R(int x, int y, int w, int h) {
  return HaarRect{uint8_t(x), uint8_t(y), uint8_t(w), uint8_t(h)};
}

// A ramp with a nonzero step gives each bin its own value, so reading a neighbouring bin changes
// the stage sum.
Lut RampLut(int base, int step) {
  Lut l;
  for (int i = 0; i < 48; ++i) l[i] = static_cast<int16_t>(base + step * i);
  return l;
}

HaarFeatureSpec Feature(int kind, HaarRect a, HaarRect b, HaarRect c = {}) {
  HaarFeatureSpec f;
  f.kind = kind;
  f.a = a;
  f.b = b;
  f.c = c;
  // phi in [-0.04, 0.04] spread over the 48 bins (random test images give
  // |phi| of a few hundredths).
  f.bin_offset = static_cast<int32_t>(std::llround(std::ldexp(-0.04, 28)));
  // The scale is inversely proportional to the width of the range; 0.08 gives 75200.
  f.bin_scale = static_cast<uint32_t>(std::lround(6016 / 0.08));
  // Base and step both depend on the kind, so swapping the LUTs of two kinds also shows. Kind 2
  // runs from -2276 in bin 0 to 2377 in bin 47.
  f.lut = RampLut(-2350 + 37 * kind, 97 + kind);
  return f;
}

// One feature of every kind, with both arrangements where the kind has two.
std::vector<HaarFeatureSpec> AllKinds() {
  // Tests pick features by position in this list, so inserting or reordering entries changes what
  // they cover; the loader test also relies on the total of 19 and on the counts per kind.
  return {
      Feature(2, R(2, 3, 8, 5), R(2, 3, 4, 5)),
      Feature(3, R(5, 1, 6, 10), R(5, 1, 6, 5)),
      Feature(4, R(1, 4, 9, 6), R(4, 4, 3, 6)),
      Feature(5, R(3, 2, 7, 12), R(3, 6, 7, 4)),
      Feature(6, R(4, 4, 10, 8), R(4, 4, 5, 4), R(9, 8, 5, 4)),
      Feature(7, R(2, 2, 5, 4), R(2, 9, 5, 4)),     // same column
      Feature(7, R(1, 6, 4, 6), R(11, 6, 4, 6)),    // same row
      Feature(7, R(3, 3, 4, 6), R(9, 6, 4, 6)),     // lower by half the height
      Feature(7, R(3, 3, 5, 4), R(8, 7, 5, 4)),     // diagonal, lower right
      Feature(7, R(10, 2, 5, 4), R(5, 6, 5, 4)),    // diagonal, lower left
      Feature(8, R(2, 2, 6, 3), R(8, 5, 3, 6)),     // lower right
      Feature(8, R(9, 1, 3, 7), R(2, 8, 7, 3)),     // lower left
      Feature(9, R(2, 5, 12, 4), R(2, 5, 4, 4)),
      Feature(9, R(2, 5, 12, 4), R(10, 5, 4, 4)),
      Feature(10, R(6, 1, 5, 15), R(6, 11, 5, 5)),
      Feature(11, R(1, 8, 16, 3), R(1, 8, 4, 3)),
      Feature(11, R(1, 8, 16, 3), R(13, 8, 4, 3)),
      Feature(12, R(7, 0, 4, 20), R(7, 0, 4, 5)),
      Feature(12, R(7, 2, 4, 16), R(7, 14, 4, 4)),
  };
}

// Integral images of a grey image and the cascade bound to them.
struct Bound {
  // These vectors own the memory that the image headers and the cascade point into. A Bound is
  // used where it is built: a copy would hold the same cascade pointer, and both destructors would
  // release it.
  std::vector<int32_t> sum, sq;
  std::vector<uint64_t> sq64;
  std::vector<int16_t> sum16;
  std::vector<uint8_t> table;
  qfImage src, isum, isq, i16;
  qfHaarCascade* cascade = nullptr;
  MMEM_POOL pool = nullptr;

  Bound(const Gray& g, const HaarCascadeSpec& spec, MMEM_POOL p, bool wide_squares = false)
      : pool(p) {
    const int w = g.w, h = g.h;
    sum.resize((w + 1) * (h + 1));
    sq.resize((w + 1) * (h + 1));
    sq64.resize((w + 1) * (h + 1));
    sum16.resize((w + 1) * (h + 1));
    src = qfImage{32, w, h, QF_DEPTH_8U, 1, w, const_cast<uint8_t*>(g.px.data())};
    isum = qfImage{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * (w + 1), reinterpret_cast<uint8_t*>(sum.data())};
    // Either width can hold the sums: 50 x 50 pixels of 255 squared add up to about 163 million.
    isq = wide_squares
              ? qfImage{32, w + 1, h + 1, QF_DEPTH_64S, 1, 8 * (w + 1), reinterpret_cast<uint8_t*>(sq64.data())}
              : qfImage{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * (w + 1), reinterpret_cast<uint8_t*>(sq.data())};
    // This image is bound but stays zero; the test of the 16-bit variants binds a filled one in
    // its place.
    i16 = qfImage{32, w + 1, h + 1, QF_DEPTH_16S, 1, 2 * (w + 1), reinterpret_cast<uint8_t*>(sum16.data())};
    fpqf_qfIntegral_smallrect(&src, &isum, &isq);
    table = WriteHaarTable(spec);
    cascade = fpqf_LoadLUTHidCascade(pool, nullptr, table.data(), 5);
    // A failed bind releases the cascade, which also nulls the pointer, so a test's single null
    // check covers loading and binding alike.
    if (cascade && !fpqf_qfInitialCascade(cascade, &isum, &isq, &i16)) fpqf_ReleaseLUTHidCascade(pool, &cascade);
  }
  // The destructor body runs before the members are destroyed, so the cascade goes while its table
  // and sums still exist.
  ~Bound() { fpqf_ReleaseLUTHidCascade(pool, &cascade); }
};

HaarCascadeSpec OneStage(const std::vector<HaarFeatureSpec>& features, int32_t threshold) {
  HaarCascadeSpec spec;
  spec.stages.push_back(HaarStageSpec{threshold, features});
  return spec;
}

class HaarCascade : public cascade_test::PoolFixture {};

// ---- Tests -----------------------------------------------------------------

TEST_F(HaarCascade, LoaderBuildsRecords) {
  HaarCascadeSpec spec = OneStage(AllKinds(), -1234);
  spec.model_word = 0xA5A5;
  spec.stages.push_back(HaarStageSpec{77, {Feature(3, R(0, 0, 4, 4), R(0, 0, 4, 2))}});
  const std::vector<uint8_t> table = WriteHaarTable(spec);
  qfHaarCascade* c = fpqf_LoadLUTHidCascade(pool_, nullptr, table.data(), 5);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count, 2);
  EXPECT_EQ(c->W, 20);
  EXPECT_EQ(c->modelWord, 0xA5A5u);
  // These are the squared sides of the inner squares, 37, 31, 26, 22 and 18, from the largest
  // scale to the smallest.
  const uint32_t areas[5] = {1369, 961, 676, 484, 324};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(c->area[s], areas[s]);
  const qfHaarStage& st = c->stages[0];
  EXPECT_EQ(st.threshold, -1234);
  EXPECT_EQ(st.count, 19);
  // Counts are indexed by kind minus 2.
  EXPECT_EQ(st.kindCount[0], 1);  // kind 2
  EXPECT_EQ(st.kindCount[5], 5);  // kind 7
  EXPECT_EQ(st.kindCount[10], 2);  // kind 12
  // Stored bin offset w becomes 8192 - w; rectangles keep their bytes.
  EXPECT_EQ(st.bins[0].offset, 8192 - Feature(2, {}, {}).bin_offset);
  // One feature each of kinds 2 to 5 comes first, so record 4 is the kind-6 one. Its third
  // rectangle (9, 8, 5, 4) is packed with x in the lowest byte.
  EXPECT_EQ(static_cast<uint32_t>(st.features[4].rect[2]), 9u | (8u << 8) | (5u << 16) | (4u << 24));
  // LUT block 1 holds the kind-2 and kind-6 tables, block 2 the others.
  const std::vector<HaarFeatureSpec> ordered = HaarFeaturesInTableOrder(spec.stages[0]);
  int16_t v;
  // A LUT takes 96 bytes, 48 entries of two bytes each. The pointer counts bytes, and memcpy reads
  // the entry without asking for alignment.
  std::memcpy(&v, st.lut1 + 96 + 2 * 5, 2);
  EXPECT_EQ(v, ordered[4].lut[5]);  // second table of block 1: the kind-6 feature
  std::memcpy(&v, st.lut2 + 2 * 47, 2);
  EXPECT_EQ(v, ordered[1].lut[47]);
  EXPECT_EQ(c->stages[1].threshold, 77);
  // The stages share one contiguous feature array, so the second stage starts right after the
  // first one's 19 records.
  EXPECT_EQ(c->stages[1].features, st.features + 19);
  fpqf_ReleaseLUTHidCascade(pool_, &c);
  EXPECT_EQ(c, nullptr);

  // Contradictory counts give null, not a walk off the table.
  std::vector<uint8_t> bad = table;
  bad[16 + 4] ^= 1;  // kind-2 count no longer sums to n
  EXPECT_EQ(fpqf_LoadLUTHidCascade(pool_, nullptr, bad.data(), 5), nullptr);
}

TEST_F(HaarCascade, MirroredStageReadsBlock2FromBase) {
  HaarCascadeSpec spec = OneStage(AllKinds(), -5000);
  // The range of this feature is lopsided on purpose. A symmetric one such as -0.04 to 0.04
  // mirrors onto itself and could not show that the mirrored table has bin words of its own.
  HaarFeatureSpec edge = Feature(2, R(0, 0, 10, 3), R(0, 0, 5, 3));
  edge.bin_offset = static_cast<int32_t>(std::ldexp(-0.01, 28));  // phi in [-0.01, 0.07]
  // The kind-9 feature is listed first, but the table orders by kind, so bins[0] below belongs to
  // the kind-2 edge and bins[1] to kind 9.
  spec.stages.push_back(HaarStageSpec{-10, {Feature(9, R(2, 5, 12, 4), R(2, 5, 4, 4)), edge}});
  const std::vector<uint8_t> base_table = WriteHaarTable(spec);
  const HaarCascadeSpec mirror = MirrorHaarCascade(spec);
  const std::vector<uint8_t> mirror_table = WriteHaarTable(mirror, true);
  qfHaarCascade* base = fpqf_LoadLUTHidCascade(pool_, nullptr, base_table.data(), 5);
  qfHaarCascade* m = fpqf_LoadLUTHidCascade(pool_, base, mirror_table.data(), 5);
  ASSERT_TRUE(base && m);
  for (int i = 0; i < 2; ++i) {
    // The second LUT block is shared by pointer, not copied, so the base cascade and its table
    // must outlive the mirrored cascade.
    EXPECT_EQ(m->stages[i].lut2, base->stages[i].lut2);
    // The first block, with the kinds whose sign changes, has to come from the mirrored table
    // itself.
    EXPECT_GE(m->stages[i].lut1, mirror_table.data());
    EXPECT_LT(m->stages[i].lut1, mirror_table.data() + mirror_table.size());
  }
  // The kind-2 feature has bin words of its own (phi in [-0.07, 0.01]);
  // kind 9 repeats the base's.
  EXPECT_EQ(m->stages[1].bins[0].offset, 8192 - static_cast<int32_t>(std::llround(std::ldexp(-0.07, 28))));
  EXPECT_EQ(m->stages[1].bins[1].offset, base->stages[1].bins[1].offset);
  // A base of another shape is refused.
  HaarCascadeSpec other = spec;
  other.stages.pop_back();
  const std::vector<uint8_t> other_table = WriteHaarTable(other);
  qfHaarCascade* o = fpqf_LoadLUTHidCascade(pool_, nullptr, other_table.data(), 5);
  EXPECT_EQ(fpqf_LoadLUTHidCascade(pool_, o, mirror_table.data(), 5), nullptr);
  fpqf_ReleaseLUTHidCascade(pool_, &o);
  // The mirrored cascade goes first because it still points into what the base refers to.
  fpqf_ReleaseLUTHidCascade(pool_, &m);
  fpqf_ReleaseLUTHidCascade(pool_, &base);
}

// Every kind, every scale, every class: bins and stage sums of the detector
// against the reference model, on a contrasted image (exact 64-bit root) and
// a low-contrast one (table root).
TEST_F(HaarCascade, BinsAndStageSumsMatchReference) {
  const std::vector<HaarFeatureSpec> kinds = AllKinds();
  for (int image = 0; image < 2; ++image) {
    const Gray g = image == 0 ? cascade_test::RandomGray(50, 50, 5) : cascade_test::RandomGray(50, 50, 6, 96, 112);
    // The lowest LUT entry is about -2300, so 19 features cannot sum to anything near -1000000.
    // Each window is accepted, and the scores are compared everywhere.
    const HaarCascadeSpec spec = OneStage(kinds, -1000000);
    Bound bound(g, spec, pool_, image == 1);
    ASSERT_NE(bound.cascade, nullptr);
    qfHaarCascade* c = bound.cascade;
    // Detector record j corresponds to ordered[j], not to kinds[j], since the table writer groups
    // features.
    const std::vector<HaarFeatureSpec> ordered = HaarFeaturesInTableOrder(spec.stages[0]);
    int distinct_bins[48] = {};
    for (int s = 0; s < 5; ++s) {
      // The inner square's corner pointers belong to one scale, so they must be set before a norm
      // is asked for at that scale.
      qfSetImagesForHaarClassifierCascade(c, RefFactor(s));
      const int n = static_cast<int>(RefFactor(s) * 20 + 0.5);
      for (int y0 : {0, 50 - n}) {
        for (int x0 = 0; x0 + n <= 50; x0 += 3) {
          const int64_t ref_norm = RefNorm(g, x0, y0, s);
          int32_t norm;
          ASSERT_TRUE(qfHaarWindowNorm(c, x0, y0, s, &norm));
          ASSERT_EQ(norm, ref_norm) << s;
          // A row of the integral image has 51 elements for 50 pixels, hence the stride.
          const uint32_t* window = reinterpret_cast<const uint32_t*>(bound.sum.data()) + x0 + y0 * 51;
          for (int cls = 1; cls <= 4; ++cls) {
            int32_t ref_sum = 0;
            for (size_t j = 0; j < ordered.size(); ++j) {
              const int ref = RefFeatureBin(ordered[j], g, x0, y0, s, cls, ref_norm);
              // Computes the value from the record's rectangles and the scale factor, while
              // qfHaarFeatureBin below uses what was prepared at bind time. Both have to land in
              // the reference bin, which separates scaling errors from binding errors.
              const int32_t unbound = qfHaarUnboundFeatureValue(ordered[j].kind, c->stages[0].features[j],
                                                                qfHaarScaleFactor(5, s), cls, window, 51);
              ASSERT_EQ(qfFeatureBin(unbound, norm, c->stages[0].bins[j].offset, c->stages[0].bins[j].scale), ref);
              ASSERT_EQ(qfHaarFeatureBin(&c->stages[0], j, cls, s, norm, window), ref)
                  << "kind " << ordered[j].kind << " feature " << j << " scale " << s << " class " << cls
                  << " at " << x0 << "," << y0;
              ref_sum += ordered[j].lut[ref];
              distinct_bins[ref]++;
            }
            typedef int32_t (*Fn)(const qfHaarStage*, const int32_t*, uint32_t, const uint32_t*);
            // Each rotation class has a stage-sum function of its own, and each is given the
            // offsets for its class and scale.
            const Fn fns[4] = {qfComputeStageSum, qfComputeStageSum2, qfComputeStageSum3, qfComputeStageSum4};
            EXPECT_EQ(fns[cls - 1](&c->stages[0], c->stages[0].offsets[cls - 1][s], norm, window), ref_sum);
            int32_t score = -99, ref_score = -99;
            ASSERT_EQ(qfRunLUTHaarClassifierCascade(c, qfPackPoint(x0, y0), cls, s, &score),
                      RefRun(spec, g, x0, y0, s, cls, &ref_score));
            EXPECT_EQ(score, ref_score);
          }
        }
      }
    }
    // Agreement proves little if the features pile up in a few bins, so the test also demands that
    // at least 20 of the 48 were reached.
    int used = 0;
    for (int b : distinct_bins) used += b > 0;
    EXPECT_GE(used, 20) << "the features should reach many bins";
  }
}

// Rejections at each stage, untouched scores, and the mean of (d >> 10).
TEST_F(HaarCascade, StagesRejectAndScore) {
  const Gray g = cascade_test::RandomGray(50, 50, 9);
  const std::vector<HaarFeatureSpec> kinds = AllKinds();
  HaarCascadeSpec spec;
  for (int i = 0; i < 4; ++i)
    spec.stages.push_back(HaarStageSpec{0, {kinds[(3 * i) % kinds.size()], kinds[(3 * i + 7) % kinds.size()]}});
  // Scale 1 has a 35-pixel window, so from (4, 6) it ends at (39, 41), inside the 50 x 50 image.
  const int s = 1, x0 = 4, y0 = 6;
  // Stage sums of the reference, to place thresholds around them.
  std::vector<int32_t> sums;
  const int64_t norm = RefNorm(g, x0, y0, s);
  for (const HaarStageSpec& st : spec.stages) {
    int32_t sum = 0;
    for (const HaarFeatureSpec& f : st.features) sum += f.lut[RefFeatureBin(f, g, x0, y0, s, 1, norm)];
    sums.push_back(sum);
  }
  struct Case {
    int reject_at;  // -1: accepted
  } cases[] = {{0}, {1}, {3}, {-1}};
  for (const Case& cs : cases) {
    // The rejecting stage gets a threshold equal to its sum, the boundary case with margin 0. The
    // other stages pass with margins of 3000, 6000, 9000 and 12000.
    HaarCascadeSpec t = spec;
    for (int i = 0; i < 4; ++i)
      t.stages[i].threshold = i == cs.reject_at ? sums[i] : sums[i] - 3000 * (i + 1);
    Bound bound(g, t, pool_);
    ASSERT_NE(bound.cascade, nullptr);
    qfSetImagesForHaarClassifierCascade(bound.cascade, RefFactor(s));
    int32_t score = 12345;
    const int result = qfRunLUTHaarClassifierCascade(bound.cascade, qfPackPoint(x0, y0), 1, s, &score);
    if (cs.reject_at >= 0) {
      // For stage 0 this expects 0, the flat-window result; the untouched 12345 shows that it was
      // a rejection.
      EXPECT_EQ(result, -cs.reject_at);
      EXPECT_EQ(score, 12345);
    } else {
      EXPECT_EQ(result, 1);
      // The shifted margins are 2, 5, 8 and 11, whose mean truncates to 6. Shifting the total of
      // 30000 instead would give 29 / 4 = 7, so the expected value fixes the order of the steps.
      EXPECT_EQ(score, ((3000 >> 10) + (6000 >> 10) + (9000 >> 10) + (12000 >> 10)) / 4);
    }
  }
}

TEST_F(HaarCascade, FlatWindowHasNoVariance) {
  Gray g{50, 50, std::vector<uint8_t>(2500, 117)};
  Bound bound(g, OneStage(AllKinds(), -1000000), pool_);
  ASSERT_NE(bound.cascade, nullptr);
  for (int s = 0; s < 5; ++s) {
    qfSetImagesForHaarClassifierCascade(bound.cascade, RefFactor(s));
    int32_t score = 77;
    EXPECT_EQ(qfRunLUTHaarClassifierCascade(bound.cascade, qfPackPoint(3, 2), 2, s, &score), 0);
    // The score is overwritten with 0 here, unlike on a stage rejection.
    EXPECT_EQ(score, 0);
  }
  // Factor 1: the inner window is 18 x 18, one pixel in.
  qfSetImagesForHaarClassifierCascade(bound.cascade, 1.0);
  // Corner 0 is row 1, column 1 of the integral image and corner 3 is row 19, column 19, which
  // enclose the 18 pixels on each axis.
  EXPECT_EQ(bound.cascade->sumCorner[0], reinterpret_cast<uint8_t*>(bound.sum.data()) + 4 * (51 + 1));
  EXPECT_EQ(bound.cascade->sumCorner[3], reinterpret_cast<uint8_t*>(bound.sum.data()) + 4 * (19 * 51 + 19));
  uint8_t* before = bound.cascade->sumCorner[0];
  // A factor of zero is ignored and the previous corners stay in place.
  qfSetImagesForHaarClassifierCascade(bound.cascade, 0.0);
  EXPECT_EQ(bound.cascade->sumCorner[0], before);
}

// A window turned by a quarter or half turn scores in class 2, 3 or 4
// exactly as the upright window in class 1, at every scale whose inner
// square is centred in the window (all but factor 1.44, whose 26-pixel inner
// square sits one pixel off centre in the 29-pixel window).
TEST_F(HaarCascade, TurnedWindowScoresAsUpright) {
  const Gray g = cascade_test::RandomGray(50, 50, 21);
  const std::vector<HaarFeatureSpec> kinds = AllKinds();
  HaarCascadeSpec spec;
  // The low thresholds let each stage pass, so all ten features take part in the score.
  spec.stages.push_back(HaarStageSpec{-200000, {kinds[0], kinds[4], kinds[10]}});
  spec.stages.push_back(HaarStageSpec{-200000, {kinds[1], kinds[6], kinds[14], kinds[17]}});
  spec.stages.push_back(HaarStageSpec{-200000, {kinds[2], kinds[8], kinds[12]}});
  // The margins on both sides of the inner square are equal at these scales, for example 41 - 37 =
  // 4 with 2 on each side. Scale 2 leaves 29 - 26 = 3, so a turn would change which pixels the
  // norm covers.
  for (int s : {0, 1, 3, 4}) {
    const int n = static_cast<int>(RefFactor(s) * 20 + 0.5);
    for (int x0 : {0, 50 - n}) {
      Gray up{n, n, {}};
      // The cut is exactly one window in size, so its only position is the origin.
      up = cascade_test::TurnWindow(g, x0, 50 - n, n, 1);
      Bound upright(up, spec, pool_);
      ASSERT_NE(upright.cascade, nullptr);
      qfSetImagesForHaarClassifierCascade(upright.cascade, RefFactor(s));
      int32_t up_score = 0;
      const int up_result = qfRunLUTHaarClassifierCascade(upright.cascade, 0, 1, s, &up_score);
      ASSERT_EQ(up_result, 1);
      for (int cls = 2; cls <= 4; ++cls) {
        const Gray turned = cascade_test::TurnWindow(g, x0, 50 - n, n, cls);
        Bound b(turned, spec, pool_);
        ASSERT_NE(b.cascade, nullptr);
        qfSetImagesForHaarClassifierCascade(b.cascade, RefFactor(s));
        int32_t score = 0;
        EXPECT_EQ(qfRunLUTHaarClassifierCascade(b.cascade, 0, cls, s, &score), up_result);
        EXPECT_EQ(score, up_score) << "class " << cls << " scale " << s;
        const uint32_t* w_up = reinterpret_cast<const uint32_t*>(upright.sum.data());
        const uint32_t* w_t = reinterpret_cast<const uint32_t*>(b.sum.data());
        int32_t n_up, n_t;
        ASSERT_TRUE(qfHaarWindowNorm(upright.cascade, 0, 0, s, &n_up));
        ASSERT_TRUE(qfHaarWindowNorm(b.cascade, 0, 0, s, &n_t));
        // Bins are compared one by one as well, because the score drops low bits and could hide a
        // small difference.
        for (int st = 0; st < 3; ++st)
          for (int j = 0; j < upright.cascade->stages[st].count; ++j)
            EXPECT_EQ(qfHaarFeatureBin(&b.cascade->stages[st], j, cls, s, n_t, w_t),
                      qfHaarFeatureBin(&upright.cascade->stages[st], j, 1, s, n_up, w_up));
      }
    }
  }
}

// The mirrored cascade on the mirrored window gives the base's stage sums:
// exactly for the geometry-mirrored kinds, and for the sign-changed kinds 2
// and 6 through their derived bin words and reversed tables (bins agree up to
// rounding ties).
TEST_F(HaarCascade, MirroredCascadeOnMirroredWindow) {
  const Gray g = cascade_test::RandomGray(20, 20, 33);
  Gray mirrored = g;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) mirrored.px[y * 20 + x] = g.at(19 - x, y);
  const HaarCascadeSpec spec = OneStage(AllKinds(), -1000000);
  const HaarCascadeSpec mspec = MirrorHaarCascade(spec);
  Bound base(g, spec, pool_);
  // The mirrored spec is written here as a complete table and loaded without a base, so it reads
  // both LUT blocks from its own data.
  Bound m(mirrored, mspec, pool_);
  ASSERT_TRUE(base.cascade && m.cascade);
  qfSetImagesForHaarClassifierCascade(base.cascade, 1.0);
  qfSetImagesForHaarClassifierCascade(m.cascade, 1.0);
  int32_t nb, nm;
  ASSERT_TRUE(qfHaarWindowNorm(base.cascade, 0, 0, 4, &nb));
  ASSERT_TRUE(qfHaarWindowNorm(m.cascade, 0, 0, 4, &nm));
  // Mirroring moves pixels within the centred inner square without changing its sums, so the norms
  // must be identical before bins can be compared.
  ASSERT_EQ(nb, nm);
  const std::vector<HaarFeatureSpec> ordered = HaarFeaturesInTableOrder(spec.stages[0]);
  const uint32_t* wb = reinterpret_cast<const uint32_t*>(base.sum.data());
  const uint32_t* wm = reinterpret_cast<const uint32_t*>(m.sum.data());
  for (size_t j = 0; j < ordered.size(); ++j) {
    const int bb = qfHaarFeatureBin(&base.cascade->stages[0], j, 1, 4, nb, wb);
    const int bm = qfHaarFeatureBin(&m.cascade->stages[0], j, 1, 4, nm, wm);
    // Negating the value over a mirrored range turns bin 10 into 37; rounding at a bin edge may
    // move it by one.
    if (ordered[j].kind == 2 || ordered[j].kind == 6)
      EXPECT_NEAR(bm, 47 - bb, 1) << j;
    else
      EXPECT_EQ(bm, bb) << j;
  }
}

// The descriptor variants over 16-bit integrals of 256 and 512 elements a
// row agree with the 32-bit evaluation at the model's size wherever the
// rectangle and window sums stay below 65536.
TEST_F(HaarCascade, DescriptorVariantsMatchAtModelSize) {
  // With pixels no higher than 160 a full 20 x 20 window sums to at most 64000, which still fits
  // in 16 bits.
  const Gray g = cascade_test::RandomGray(40, 30, 61, 90, 160);
  const std::vector<HaarFeatureSpec> kinds = AllKinds();
  HaarCascadeSpec spec;
  // The thresholds rise from -3000 to 1500, so windows can drop out at different stages.
  for (int i = 0; i < 4; ++i)
    spec.stages.push_back(HaarStageSpec{-3000 + 1500 * i, {kinds[i], kinds[i + 4], kinds[i + 8], kinds[i + 12], kinds[(i + 16) % 19]}});
  Bound bound(g, spec, pool_);
  ASSERT_NE(bound.cascade, nullptr);
  qfHaarCascade* c = bound.cascade;
  for (int row : {256, 512}) {
    std::vector<uint16_t> s16(row * (g.h + 3));
    std::vector<uint32_t> sq(row * (g.h + 3));
    iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(g.px.data(), g.w, s16.data(), 2 * row, sq.data(), 4 * row,
                                                  qfSize{g.w, g.h});
    qfImage i16{32, g.w + 1, g.h + 1, QF_DEPTH_16S, 1, 2 * row, reinterpret_cast<uint8_t*>(s16.data())};
    qfImage isq_rows{32, g.w + 1, g.h + 1, QF_DEPTH_32S, 1, 4 * row, reinterpret_cast<uint8_t*>(sq.data())};
    // Binding again swaps in the 16-bit image with the current row length, and the scale has to be
    // set anew afterwards.
    ASSERT_EQ(fpqf_qfInitialCascade(c, &bound.isum, &bound.isq, &i16), 1);
    qfSetImagesForHaarClassifierCascade(c, 1.0);
    std::vector<qfShortWindow> windows;
    for (int y = 0; y + 20 <= g.h; y += 2)
      for (int x = 0; x + 20 <= g.w; x += 2) windows.push_back({static_cast<uint32_t>(x + y * row), 0});
    if (row == 256) ComputeInvVar_FT(c, nullptr, windows.data(), windows.size());
    int outcomes[8] = {};
    for (const qfShortWindow& w : windows) {
      const int x = w.index % row, y = w.index / row;
      int32_t norm;
      ASSERT_TRUE(qfHaarWindowNorm(c, x, y, 4, &norm));
      // With 256 elements a row the window carries the norm from ComputeInvVar_FT, checked just
      // below; with 512 it takes the norm from qfHaarWindowNorm.
      qfShortWindow sw{w.index, row == 256 ? w.norm : static_cast<uint32_t>(norm)};
      ASSERT_EQ(static_cast<int32_t>(sw.norm), norm);
      for (int cls = 1; cls <= 4; ++cls) {
        int32_t ref_score = -5, score = -5;
        const int ref = qfRunLUTHaarClassifierCascade(c, qfPackPoint(x, y), cls, 4, &ref_score);
        const int got = row == 256 ? runClassifier_8(c, &sw, 0, cls, &score, 0) : runClassifier_9(c, &sw, 0, cls, &score, 0);
        ASSERT_EQ(got, ref) << x << "," << y << " class " << cls << " rows " << row;
        // A rejected window has no score to compare.
        if (ref == 1) {
          EXPECT_EQ(score, ref_score);
        }
        // Results run from -3 for a rejection by the last stage to 1 for acceptance, so adding 6
        // keeps the index between 3 and 7.
        outcomes[ref + 6]++;
      }
    }
    int seen = 0;
    for (int o : outcomes) seen += o > 0;
    // At least three different results must occur, otherwise the agreement would cover little of
    // the early-exit logic.
    EXPECT_GE(seen, 3);
    if (row == 256) {
      // The same norms with the squared sums laid out like the 16-bit image.
      ASSERT_EQ(fpqf_qfInitialCascade(c, &bound.isum, &isq_rows, &i16), 1);
      qfSetImagesForHaarClassifierCascade(c, 1.0);
      std::vector<qfShortWindow> same = windows;
      ComputeInvVar_FD(c, nullptr, same.data(), same.size());
      // The norm must not depend on how the squared sums are laid out in memory.
      for (size_t k = 0; k < same.size(); ++k) EXPECT_EQ(same[k].norm, windows[k].norm);
    }
  }
}

}  // namespace
