// Cascade tables, the loader and the four window classifiers, checked
// against a short reference model that works from the patch pixels and the
// writer's feature list (not from the packed words or the integral).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "cascade_table_writer.h"
#include "cascade_window_eval.h"
#include "hid_cascade.h"
#include "prepared_cascade.h"
#include "qf_numeric.h"

using namespace qsmbd;
using smileblink_tools::CascadeFeature;
using smileblink_tools::CascadeStage;
using smileblink_tools::CascadeTable;

namespace {

// ---- reference model -------------------------------------------------------

struct Patch {
  // Callers index prefix as r * (w + 1) + c, where entry (r, c) covers the r rows above and the c
  // columns to the left. Row 0 and column 0 stay zero, so a rectangle touching the patch edge
  // needs no special case.
  int w, h;
  std::vector<uint8_t> px;
  std::vector<int64_t> prefix;  // (h + 1) x (w + 1) exact sums
  // Adds up each prefix entry afresh from the raw pixels instead of from its neighbours. That is
  // slow, but the patches here are at most 60 x 60, and a slip in a running recurrence cannot be
  // shared with the integral under test. Call it after px is filled and before P().
  void Finish() {
    prefix.assign((w + 1) * (h + 1), 0);
    for (int r = 1; r <= h; ++r)
      for (int c = 1; c <= w; ++c) {
        int64_t s = 0;
        for (int y = 0; y < r; ++y)
          for (int x = 0; x < c; ++x) s += px[y * w + x];
        prefix[r * (w + 1) + c] = s;
      }
  }
  // The halved form drops the low bit of the corner sum itself, before any subtraction. Halving
  // the finished difference instead would give other results: corners 1, 2, 2 and 5 have a true
  // difference of 2, but halve to 0, 1, 1 and 2, whose difference is 0.
  int64_t P(int r, int c, bool halved) const {
    const int64_t v = prefix[r * (w + 1) + c];
    return halved ? v >> 1 : v;
  }
};

// Holds a reference to the patch, so the patch must outlive it. The compress flag has to match the
// integral the tested classifier reads, because it changes the rounding of the sums, the scale of
// the bins and the normalisation factor.
struct RefEval {
  const Patch& p;
  bool compress;
  int wx, wy;  // window corner
  // Four-corner difference kept modulo 65536, as 16-bit sums would give it. A full 20 x 14 window
  // of 255s sums to 71400 and comes out as 5864; its inner 18 x 12 part reaches at most 55080 and
  // still fits.
  int64_t Rect(int x, int y, int w, int h) const {
    const int X = wx + x, Y = wy + y;
    const int64_t d = p.P(Y, X, compress) - p.P(Y, X + w, compress) - p.P(Y + h, X, compress) + p.P(Y + h, X + w, compress);
    return d & 0xFFFF;
  }
  // The weights balance the areas, so a uniform region gives about zero: in kind 2 the middle
  // third counts three times against the whole 3w x h rectangle. Kinds 0 to 4 derive both
  // rectangles from (x1, y1); kinds 5 to 12 place one at (x2, y2).
  int64_t Value(const CascadeFeature& f) const {
    const int w = f.w, h = f.h;
    int64_t v = 0;
    switch (f.kind) {
      case 0: v = 2 * Rect(f.x1, f.y1, w, h) - Rect(f.x1, f.y1, 2 * w, h); break;
      case 1: v = 2 * Rect(f.x1, f.y1, w, h) - Rect(f.x1, f.y1, w, 2 * h); break;
      case 2: v = 3 * Rect(f.x1 + w, f.y1, w, h) - Rect(f.x1, f.y1, 3 * w, h); break;
      case 3: v = 3 * Rect(f.x1, f.y1 + h, w, h) - Rect(f.x1, f.y1, w, 3 * h); break;
      case 4: v = 2 * Rect(f.x1, f.y1, w, h) + 2 * Rect(f.x1 + w, f.y1 + h, w, h) - Rect(f.x1, f.y1, 2 * w, 2 * h); break;
      case 5: v = Rect(f.x2, f.y2, w, h) - Rect(f.x1, f.y1, w, h); break;
      // The second rectangle is turned by 90 degrees, h wide and w high, so its area still equals
      // that of the first.
      case 6: v = Rect(f.x2, f.y2, h, w) - Rect(f.x1, f.y1, w, h); break;
      case 7: v = 3 * Rect(f.x2, f.y2, w, h) - Rect(f.x1, f.y1, 3 * w, h); break;
      case 8: v = 3 * Rect(f.x2, f.y2, w, h) - Rect(f.x1, f.y1, w, 3 * h); break;
      case 9: v = 4 * Rect(f.x2, f.y2, w, h) - Rect(f.x1, f.y1, 4 * w, h); break;
      case 10: v = 4 * Rect(f.x2, f.y2, w, h) - Rect(f.x1, f.y1, w, 4 * h); break;
      case 11: v = 2 * Rect(f.x2, f.y2, w, h) - Rect(f.x1, f.y1, 2 * w, h); break;
      default: v = 2 * Rect(f.x2, f.y2, w, h) - Rect(f.x1, f.y1, w, 2 * h); break;
    }
    // Undoes the halving of the corner sums, so both modes give values on the same scale. The bits
    // lost to rounding do not come back.
    return compress ? 2 * v : v;
  }
  // 0 for a flat window.
  int32_t Factor(int W, int H) const {
    // The one-pixel border of the window is left out of the statistics, though features may still
    // cover it.
    const int64_t area = int64_t(W - 2) * (H - 2);
    int64_t s = Rect(1, 1, W - 2, H - 2);
    if (compress) s *= 2;
    int64_t q = 0;
    for (int y = wy + 1; y < wy + H - 1; ++y)
      for (int x = wx + 1; x < wx + W - 1; ++x) q += p.px[y * p.w + x] * p.px[y * p.w + x];
    // This is area squared times the variance, which stays in integers. With halved corners s can
    // be slightly off the true sum, so a nearly flat window may land on either side of zero.
    const int64_t v = area * q - s * s;
    if (v <= 0) return 0;
    // The floating-point root is only a first guess; the two loops move it to the exact integer
    // floor, since the factor is compared for equality. v is at least 1 here, so r is at least 1
    // and the division below is defined.
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<long double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    // For the largest window used here, 24 x 17, the inner area is 330 and r reaches about 42000,
    // so the factor stays above 3000. A result of 0 therefore always means the early return above.
    return static_cast<int32_t>((int64_t(1) << 27) / r);
  }
  int Bin(const CascadeFeature& f, int32_t factor) const {
    // The sum is cut to 32 bits before the arithmetic shift, and the product below is cut again
    // before its own shift. Both cuts wrap rather than saturate, so a huge value could change
    // sign; the clamp to 0..47 comes only after that.
    const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(f.offset + Value(f) * factor)) >> 14;
    const int64_t s = compress ? f.scale : (int64_t(f.scale) * 48) / 47;
    const int64_t bin = static_cast<int32_t>(static_cast<uint32_t>(t * s)) >> 20;
    return static_cast<int>(std::clamp<int64_t>(bin, 0, 47));
  }
  // Sums in 64 bits and so does not wrap. With the entries RandomFeature makes, below 2^20 in
  // size, and at most 8 features in a stage, a sum stays within 2^23 and would fit 32 bits as
  // well.
  int64_t StageSum(const CascadeStage& st, int32_t factor) const {
    int64_t sum = 0;
    for (const CascadeFeature& f : st.features) sum += f.lut[Bin(f, factor)];
    return sum;
  }
  // Runs stages [first, last): outcome and margin.
  std::pair<int, int64_t> Run(const CascadeTable& t, int32_t factor, size_t first, size_t last) const {
    // The margin collects the excess of passed stages only; the rejecting stage adds nothing. With
    // thresholds 10 and 20 and sums 15 and 20, the result is outcome 2 and margin 5. Outcomes
    // count stages from 1, -1 means no stage rejected, and an empty range gives -1 with margin 0.
    int64_t margin = 0;
    for (size_t i = first; i < last && i < t.stages.size(); ++i) {
      const int64_t s = StageSum(t.stages[i], factor);
      if (s <= t.stages[i].threshold) return {static_cast<int>(i + 1), margin};
      margin += s - t.stages[i].threshold;
    }
    return {-1, margin};
  }
};

// ---- fixtures --------------------------------------------------------------

Patch MakePatch(int w, int h, uint32_t seed, bool flat = false) {
  // The generator is used directly with % rather than through a standard distribution, whose
  // results differ between library implementations, so a seed gives the same patch everywhere.
  std::mt19937 rng(seed);
  Patch p{w, h, std::vector<uint8_t>(w * h), {}};
  const int bx = 1 + rng() % 6, by = 1 + rng() % 6;
  // Rows of this block table are 64 entries apart. With blocks one pixel wide, the index x / bx
  // stays in its row only for patches up to 64 pixels wide.
  std::vector<int> blocks(64 * 64);
  for (int& b : blocks) b = rng() % 256;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Blocks give edges, the ramp gives slopes and the last term gives noise, so features of
      // many kinds see a response. The largest parts, 127, 89 and 39, add up to exactly 255.
      const int v = flat ? 173 : blocks[(y / by) * 64 + x / bx] / 2 + (x * 3 + y * 2) % 90 + int(rng() % 40);
      p.px[y * w + x] = static_cast<uint8_t>(std::min(v, 255));
    }
  p.Finish();
  return p;
}

CascadeFeature RandomFeature(std::mt19937& rng, int W, int H, int kind) {
  // Both bounds are inclusive. When there is no choice it returns lo without drawing a number, so
  // the rest of the random sequence depends on the window size.
  auto pick = [&](int lo, int hi) { return hi <= lo ? lo : lo + int(rng() % (hi - lo + 1)); };
  CascadeFeature f;
  f.kind = kind;
  // Spans of the enclosing rectangle in units of w (across) and h (down).
  int kx = 1, ky = 1;
  switch (kind) {
    case 0: case 11: kx = 2; break;
    case 1: case 12: ky = 2; break;
    case 2: case 7: kx = 3; break;
    case 3: case 8: ky = 3; break;
    case 4: kx = ky = 2; break;
    case 9: kx = 4; break;
    case 10: ky = 4; break;
    default: break;
  }
  // Kind 6 also places an h x w rectangle, so both sides must fit both window dimensions. The
  // other kinds get their limits from W / kx and H / ky.
  const int maxSide = kind == 6 ? std::min(W, H) : 31;
  f.w = pick(1, std::min(W / kx, maxSide));
  f.h = pick(1, std::min(H / ky, maxSide));
  f.x1 = pick(0, W - kx * f.w);
  f.y1 = pick(0, H - ky * f.h);
  if (kind == 5) {
    f.x2 = pick(0, W - f.w);
    f.y2 = pick(0, H - f.h);
  } else if (kind == 6) {
    f.x2 = pick(0, W - f.h);
    f.y2 = pick(0, H - f.w);
  } else if (kind == 7 || kind == 9 || kind == 11) {
    // Here the second rectangle keeps the row of the first but may start anywhere along it, even
    // outside the enclosing rectangle. The kinds below do the same within a column.
    f.y2 = f.y1;
    f.x2 = pick(0, W - f.w);
  } else if (kind == 8 || kind == 10 || kind == 12) {
    f.x2 = f.x1;
    f.y2 = pick(0, H - f.h);
  }
  // Map a normalised value range of +-phi onto the 48 bins (some features
  // get a narrow range, so clamping happens on both ends).
  const double phi = 0.02 + (rng() % 1000) / 1000.0 * 0.6;
  // With phi = 0.5 the offset is 2^26 and the scale 6016. A value of 0 gives t = 4096 and a
  // product of 23.5 x 2^20, so bin 23; the 48/47 scale of the other mode makes it 24. Values at
  // -phi and +phi land on bins 0 and 47.
  f.offset = static_cast<int32_t>(phi * (1 << 27));
  f.scale = static_cast<int32_t>(47 * 64 / phi);
  for (int32_t& v : f.lut) v = static_cast<int32_t>(rng() % (1 << 21)) - (1 << 20);
  return f;
}

// A random cascade whose thresholds let about 70 % of the windows that reach
// a stage pass it; stage 0's threshold equals one window's sum exactly.
CascadeTable RandomCascade(uint32_t seed, int W, int H, int stages, const Patch& patch, bool compress) {
  std::mt19937 rng(seed);
  CascadeTable t;
  t.sizeWord = 0xC0FFEE;
  t.width = W;
  t.height = H;
  for (int s = 0; s < stages; ++s) {
    CascadeStage st;
    const int n = 3 + rng() % 6;
    for (int i = 0; i < n; ++i) st.features.push_back(RandomFeature(rng, W, H, rng() % 13));
    t.stages.push_back(st);
  }
  // Thresholds are set stage by stage on the windows that survived the earlier stages. Otherwise
  // later stages could see almost no windows, or only ones they reject, and the late outcomes
  // would go untested.
  std::vector<std::pair<int, int>> alive;
  for (int y = 0; y + H <= patch.h; ++y)
    for (int x = 0; x + W <= patch.w; ++x) alive.push_back({x, y});
  for (int s = 0; s < stages; ++s) {
    std::vector<int64_t> sums;
    std::vector<std::pair<int, int>> next;
    for (auto [x, y] : alive) {
      RefEval e{patch, compress, x, y};
      const int32_t f = e.Factor(W, H);
      if (f) sums.push_back(e.StageSum(t.stages[s], f));
    }
    if (sums.empty()) break;
    std::vector<int64_t> sorted = sums;
    std::sort(sorted.begin(), sorted.end());
    // The threshold is one of the sums found, and a window must exceed it to go on. Of 10 distinct
    // sums, index 3 is chosen, so 4 windows stop and 6 continue. Because the value is a real sum,
    // the tie case occurs at least once in stage 0.
    t.stages[s].threshold = static_cast<int32_t>(sorted[sorted.size() * 3 / 10]);
    for (auto [x, y] : alive) {
      RefEval e{patch, compress, x, y};
      const int32_t f = e.Factor(W, H);
      if (f && e.StageSum(t.stages[s], f) > t.stages[s].threshold) next.push_back({x, y});
    }
    alive = next;
  }
  return t;
}

// A loaded cascade bound to a patch's integrals.
struct Bound {
  // Buffer rows are 64 entries long, which makes 128 bytes for sum and 256 for sq and leaves room
  // for the w + 1 columns of a patch up to 63 pixels wide. The image headers must be attached
  // before the two set-up calls, and those must come before any window is run.
  Bound(const CascadeTable& t, const Patch& p, bool compress)
      : bytes(smileblink_tools::WriteCascadeTable(t)),
        words((bytes.size() + 3) / 4),
        sum(64 * (p.h + 3)),
        sq(64 * (p.h + 1)) {
    std::memcpy(words.data(), bytes.data(), bytes.size());
    (compress ? QSMBD_IntegralImage_8u16u_32s_C1R_Compress : QSMBD_IntegralImage_8u16u_32s_C1R)(
        p.px.data(), p.w, sum.data(), 128, sq.data(), 256, {p.w, p.h});
    c = QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(words.data(), 5, nullptr);
    c->sum = {32, 64, p.h + 1, kDepth16S, 1, 128, reinterpret_cast<uint8_t*>(sum.data())};
    c->sqSum = {32, 64, p.h + 1, kDepth32S, 1, 256, reinterpret_cast<uint8_t*>(sq.data())};
    QSMBD_qfOneTimeForSetImages_SaveMem_ResizeImage(c);
    QSMBD_qfSetImagesForHaarClassifierCascade_SaveMem_ResizeImage(c);
  }
  // The body runs before the members are destroyed, so the cascade is released while the table
  // words and integrals it points into still exist.
  ~Bound() { QSMBD_qfFree(&c, nullptr); }
  // Declaration order matters: members are initialised in this order, and words takes its size
  // from bytes.
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> words;
  std::vector<uint16_t> sum;
  std::vector<int32_t> sq;
  qfHidCascade* c = nullptr;
};

// ---- tests -----------------------------------------------------------------

TEST(SmileBlinkCascadeTable, LayoutOfATwoStageTable) {
  std::mt19937 rng(1);
  CascadeTable t;
  t.width = 20;
  t.height = 14;
  t.stages.resize(2);
  // A braced list is evaluated left to right, so the two features draw their random numbers in a
  // fixed order.
  t.stages[0].features = {RandomFeature(rng, 20, 14, 5), RandomFeature(rng, 20, 14, 0)};
  for (int k : {12, 2, 7}) t.stages[1].features.push_back(RandomFeature(rng, 20, 14, k));
  t.stages[1].threshold = -12345;
  const std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
  // 20 bytes of header, 60 for each of 2 stages and 208 for each of 5 features.
  ASSERT_EQ(bytes.size(), 1180u);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  qfHidCascade* c = QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(words.data(), 6, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->stageCount, 2);
  EXPECT_EQ(c->featureCount, 5);
  EXPECT_EQ(c->scaleCount, 6);
  EXPECT_EQ(c->winWidth, 20);
  EXPECT_EQ(c->winHeight, 14);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(words.data());
  const uint32_t* packedArea = reinterpret_cast<const uint32_t*>(c->stages + 2);
  EXPECT_EQ(c->stages[0].packed, packedArea);
  EXPECT_EQ(c->stages[1].packed, packedArea + 2);
  // Stage 1's data starts after the header, stage 0's 60 bytes, its 2 features and stage 1's own
  // 60 bytes: 20 + 60 + 416 + 60 = 556. Its 3 bin pairs take 24 bytes and its 3 tables of 48 words
  // 576, which puts the geometry 600 bytes in.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(c->stages[1].bins), base + 556);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(c->stages[1].luts), base + 556 + 24);
  EXPECT_EQ(c->stages[1].geometry, base + 556 + 600);
  EXPECT_EQ(c->stages[1].threshold, -12345);
  EXPECT_EQ(c->stages[1].count, 3);
  EXPECT_EQ(c->stages[1].kindCount[2] + c->stages[1].kindCount[7] + c->stages[1].kindCount[12], 3);
  // Stage 0 stores kind 0 before kind 5, whatever the writer was given.
  EXPECT_EQ(c->stages[0].kindCount[0], 1);
  EXPECT_EQ(c->stages[0].bins[0].offset, t.stages[0].features[1].offset);
  QSMBD_qfFree(&c, nullptr);
}

TEST(SmileBlinkCascadeTable, LoaderFailsWithoutMemory) {
  CascadeTable t;
  t.width = 20;
  t.height = 14;
  t.stages.resize(1);
  std::mt19937 rng(2);
  t.stages[0].features = {RandomFeature(rng, 20, 14, 1)};
  std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  // The pool lives inside this buffer and is too small for the cascade, so the loader has to
  // report the failure by returning null.
  std::vector<uint8_t> buf(200);
  MMEM_POOL pool = MMemMgrCreate(buf.data(), buf.size());
  EXPECT_EQ(QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(words.data(), 5, pool), nullptr);
  MMemMgrDestroy(pool);
}

TEST(SmileBlinkCascadeTable, ValidatorWalksToTheExactLength) {
  std::mt19937 rng(3);
  CascadeTable t;
  t.sizeWord = 99;
  t.width = 24;
  t.height = 17;
  for (int s = 0; s < 3; ++s) {
    CascadeStage st;
    st.threshold = -1000 * s;
    // Kinds are added in ascending order, the order the table stores them in, so feature k can be
    // compared with feature k after reading back.
    for (int k = 0; k < 13; ++k) st.features.push_back(RandomFeature(rng, 24, 17, k));
    t.stages.push_back(st);
  }
  std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
  EXPECT_EQ(bytes.size(), 20u + 60 * 3 + 208 * 39);
  CascadeTable back;
  std::string why;
  ASSERT_TRUE(smileblink_tools::ReadCascadeTable(bytes.data(), bytes.size(), &back, &why)) << why;
  ASSERT_EQ(back.stages.size(), 3u);
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 13; ++k) {
      const CascadeFeature& a = t.stages[s].features[k];
      const CascadeFeature& b = back.stages[s].features[k];
      EXPECT_EQ(std::tie(a.kind, a.x1, a.y1, a.w, a.h, a.offset, a.scale, a.lut),
                std::tie(b.kind, b.x1, b.y1, b.w, b.h, b.offset, b.scale, b.lut));
      // Kinds below 5 use a single anchor, so their x2 and y2 carry no meaning and are not
      // compared.
      if (a.kind >= 5) {
        EXPECT_EQ(std::tie(a.x2, a.y2), std::tie(b.x2, b.y2));
      }
    }
  EXPECT_EQ(smileblink_tools::WriteCascadeTable(back), bytes);

  // The true feature count is 39, so 40 contradicts the stages. The geometry case skips the
  // header, stage 0's 60 bytes and 200 bytes of bins and lookup values for each of its 13
  // features, then changes the second byte of the first geometry record.
  struct Bad {
    const char* what;
    size_t at;  // byte to change, or the length to cut to
    int mode;   // 0 cut, 1 add a byte, 2 set the byte
    uint8_t value;
  } bad[] = {{"truncated", 1000, 0, 0},       {"one byte more", 0, 1, 0},
             {"header only", 20, 0, 0},      {"feature count", 8, 2, 40},
             {"kind counts", 20 + 4, 2, 5},  {"geometry outside the window", 20 + 60 + 200 * 13 + 1, 2, 30},
             {"window size", 12, 2, 40}};
  for (const Bad& b : bad) {
    std::vector<uint8_t> v = bytes;
    if (b.mode == 0) v.resize(b.at);
    if (b.mode == 1) v.push_back(0);
    if (b.mode == 2) v[b.at] = b.value;
    EXPECT_FALSE(smileblink_tools::ReadCascadeTable(v.data(), v.size(), nullptr, &why)) << b.what;
  }
  const std::string src = smileblink_tools::CascadeTableAsArray(bytes, "cascTest");
  EXPECT_NE(src.find("const uint32_t cascTest[" + std::to_string(bytes.size() / 4) + "]"), std::string::npos);
  EXPECT_NE(src.find("0x00000063u"), std::string::npos);  // the size word
}

struct ClassifierCase {
  const char* name;
  bool compress;
  int pw, ph, W, H;
};

class SmileBlinkClassifiers : public ::testing::TestWithParam<ClassifierCase> {};

TEST_P(SmileBlinkClassifiers, AgreeWithTheReferenceModelOnEveryWindow) {
  const ClassifierCase& k = GetParam();
  for (uint32_t seed : {11u, 12u, 13u}) {
    const Patch patch = MakePatch(k.pw, k.ph, seed);
    const CascadeTable t = RandomCascade(seed * 7, k.W, k.H, 5, patch, k.compress);
    Bound b(t, patch, k.compress);
    std::map<int, int> outcomes;
    int ties = 0;
    for (int y = 0; y + k.H <= k.ph; ++y)
      for (int x = 0; x + k.W <= k.pw; ++x) {
        const RefEval e{patch, k.compress, x, y};
        const int32_t refFactor = e.Factor(k.W, k.H);
        // These odd start values show what a call writes: a flat window must leave the margin
        // alone, and another window must replace it rather than add to it.
        int64_t margin = -777;
        int32_t factor = -1;
        const qfWindowPos pos{x, y};
        const int32_t got = k.compress
            ? QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(b.c, pos, &margin, 0, &factor)
            : QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(b.c, pos, &margin, 0, &factor);
        if (refFactor == 0) {
          ASSERT_EQ(got, 0);
          ASSERT_EQ(margin, -777);
          continue;
        }
        const auto want = e.Run(t, refFactor, 0, t.stages.size());
        ASSERT_EQ(factor, refFactor) << x << "," << y;
        ASSERT_EQ(got, want.first) << x << "," << y;
        ASSERT_EQ(margin, want.second) << x << "," << y;
        outcomes[got]++;
        if (e.StageSum(t.stages[0], refFactor) == t.stages[0].threshold) {
          ++ties;
          EXPECT_EQ(got, 1);  // a sum equal to the threshold rejects
        }
        // A reused factor is taken as given.
        int32_t other = refFactor / 2 + 1;
        int64_t m2 = 0;
        const int32_t reused = k.compress
            ? QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(b.c, pos, &m2, 1, &other)
            : QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(b.c, pos, &m2, 1, &other);
        const auto want2 = e.Run(t, refFactor / 2 + 1, 0, t.stages.size());
        ASSERT_EQ(reused, want2.first);
        ASSERT_EQ(m2, want2.second);
      }
    // Every path was taken: early and late rejections and passes.
    EXPECT_GT(outcomes[1], 0);
    EXPECT_GT(outcomes[3] + outcomes[4] + outcomes[5], 0);
    EXPECT_GT(outcomes[-1], 0);
    EXPECT_GT(ties, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, SmileBlinkClassifiers,
                         ::testing::Values(ClassifierCase{"smile", false, 48, 38, 20, 14},
                                           ClassifierCase{"open_eye", true, 60, 60, 19, 12},
                                           ClassifierCase{"closed_eye", true, 60, 60, 24, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

// The prepared runs against the window classifiers over packed words, on
// every window of a patch: outcome, margin and factor, for computed and
// reused factors and for every Frontal limit and Rear start. Tables with
// lookup values near 2^30 make the stage sums wrap around.
TEST_P(SmileBlinkClassifiers, PreparedRunsGiveTheClassifiersResults) {
  const ClassifierCase& k = GetParam();
  for (uint32_t seed : {31u, 32u, 33u}) {
    const Patch patch = MakePatch(k.pw, k.ph, seed);
    CascadeTable t = RandomCascade(seed * 5, k.W, k.H, 6, patch, k.compress);
    // The shifted entries reach about 2.12 x 10^9 in size, which still fits 32 bits, but two of
    // the same sign overflow when added. RefEval sums in 64 bits and cannot follow that, so the
    // packed-word classifiers supply the expected results in this test.
    if (seed == 33u)
      for (CascadeStage& st : t.stages)
        for (CascadeFeature& f : st.features)
          for (int32_t& v : f.lut) v = v * 1000 + (v & 1 ? 1 << 30 : -(1 << 30));
    Bound b(t, patch, k.compress);
    // Cascades here have 6 stages of 3 to 8 features, so 18 to 48 features in total: within 64,
    // but beyond 4.
    PreparedCascadeOf<64> prepared;
    PreparedCascadeOf<4> tooSmall;  // falls back to the packed words
    prepared.Prepare(b.c, k.compress);
    tooSmall.Prepare(b.c, k.compress);
    ASSERT_TRUE(prepared.usable());
    ASSERT_FALSE(tooSmall.usable());
    const int32_t S = b.c->stageCount;
    for (int y = 0; y + k.H <= k.ph; ++y)
      for (int x = 0; x + k.W <= k.pw; ++x) {
        const qfWindowPos pos{x, y};
        for (int32_t reuse : {0, 1}) {
          int64_t wantM = -5, gotM = -5, smallM = -5;
          // A reused factor changes with x, so a value left over from the previous window would
          // show up as a mismatch.
          int32_t wantF = reuse ? 70001 + x : 0, gotF = wantF, smallF = wantF;
          const int32_t want = k.compress
              ? QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(b.c, pos, &wantM, reuse, &wantF)
              : QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(b.c, pos, &wantM, reuse, &wantF);
          auto run = k.compress ? RunBlinkWindow : RunSmileWindow;
          ASSERT_EQ(run(prepared, pos, &gotM, reuse, &gotF), want) << x << "," << y;
          ASSERT_EQ(run(tooSmall, pos, &smallM, reuse, &smallF), want);
          ASSERT_EQ(std::tie(gotM, gotF), std::tie(wantM, wantF));
          ASSERT_EQ(std::tie(smallM, smallF), std::tie(wantM, wantF));
        }
        if (!k.compress) continue;
        // The range goes one past both ends, covering a negative limit and one above the stage
        // count.
        for (int32_t L = -1; L <= S + 1; ++L) {
          int64_t wantM = 9, gotM = 9;
          int32_t wantF = 0, gotF = 0;
          const int32_t want = QSMBD_qfRunHaarClassifierCascade_Frontal_SaveMem_ResizeImage(b.c, pos, &wantM, L, &wantF);
          ASSERT_EQ(RunFrontalWindow(prepared, pos, &gotM, L, &gotF), want);
          ASSERT_EQ(std::tie(gotM, gotF), std::tie(wantM, wantF));
          // Rear continues from the margin Frontal left. Setting the low bit gives it a nonzero
          // factor even on a flat window, where Frontal leaves the factor at 0.
          const int32_t rearWant = QSMBD_qfRunHaarClassifierCascade_Rear_SaveMem_ResizeImage(b.c, pos, &wantM, L, wantF | 1);
          ASSERT_EQ(RunRearWindow(prepared, pos, &gotM, L, wantF | 1), rearWant);
          ASSERT_EQ(gotM, wantM);
        }
      }
    // Prepared under a stage limit of 2 (the smile runners set one before a
    // run): a lower limit is obeyed, a higher one runs on the packed words.
    b.c->stageCount = 2;
    PreparedCascadeOf<64> two;
    two.Prepare(b.c, k.compress);
    for (int32_t limit : {1, 2, S}) {
      b.c->stageCount = limit;
      for (int x = 0; x + k.W <= k.pw; x += 3) {
        int64_t wantM = 0, gotM = 0;
        int32_t wantF = 0, gotF = 0;
        const int32_t want = k.compress
            ? QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(b.c, {x, 1}, &wantM, 0, &wantF)
            : QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(b.c, {x, 1}, &wantM, 0, &wantF);
        ASSERT_EQ((k.compress ? RunBlinkWindow : RunSmileWindow)(two, {x, 1}, &gotM, 0, &gotF), want);
        ASSERT_EQ(std::tie(gotM, gotF), std::tie(wantM, wantF));
      }
    }
    // Puts back the loaded stage count before Bound releases the cascade.
    b.c->stageCount = S;
  }
}

TEST(SmileBlinkClassifierSplit, FrontalThenRearEqualsTheWholeCascade) {
  const Patch patch = MakePatch(60, 60, 21);
  const CascadeTable t = RandomCascade(5, 24, 17, 6, patch, true);
  Bound b(t, patch, true);
  int compared = 0;
  for (int y = 0; y + 17 <= 60; y += 2)
    for (int x = 0; x + 24 <= 60; x += 3) {
      const qfWindowPos pos{x, y};
      int64_t whole = 0;
      int32_t f0 = 0;
      const int32_t all = QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(b.c, pos, &whole, 0, &f0);
      if (all == 0) continue;
      const RefEval e{patch, true, x, y};
      // A limit below 0 runs no stage, like 0, and 7 exceeds the 6 stages and runs them all. In
      // both cases the margin must be reset from 123.
      for (int32_t L = -1; L <= 7; ++L) {
        int64_t m = 123;
        int32_t f = 0;
        const int32_t front = QSMBD_qfRunHaarClassifierCascade_Frontal_SaveMem_ResizeImage(b.c, pos, &m, L, &f);
        ASSERT_EQ(f, f0);
        const auto want = e.Run(t, f0, 0, L < 0 ? 0 : L);
        ASSERT_EQ(front, want.first) << L;
        ASSERT_EQ(m, want.second) << L;
        if (front != -1) continue;
        // Rear picks up at the stage where Frontal stopped, adding to the same margin and reusing
        // its factor. A rejection is numbered from the start of the whole cascade, so the outcome
        // can be compared with the unsplit run directly.
        const int32_t rear = QSMBD_qfRunHaarClassifierCascade_Rear_SaveMem_ResizeImage(b.c, pos, &m, L < 0 ? 0 : L, f);
        ASSERT_EQ(rear, all) << L;
        ASSERT_EQ(m, whole) << L;
        ++compared;
      }
    }
  EXPECT_GT(compared, 50);
}

TEST(SmileBlinkClassifierSplit, FlatWindowsRunNoStage) {
  const Patch flat = MakePatch(48, 38, 1, true);
  std::mt19937 rng(4);
  CascadeTable t;
  t.width = 20;
  t.height = 14;
  t.stages.resize(2);
  for (auto& s : t.stages) {
    // Far below any table entry, so a stage that ran would pass. A result of 0 then shows that the
    // window was turned away before the first stage.
    s.threshold = -(1 << 30);
    s.features = {RandomFeature(rng, 20, 14, 0)};
  }
  Bound smile(t, flat, false);
  Bound eye(t, flat, true);
  int64_t margin = 55;
  int32_t factor = 66;
  EXPECT_EQ(QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(smile.c, {3, 4}, &margin, 0, &factor), 0);
  // At (3, 4) the inner rectangle's corner sums are 173 times 20, 110, 68 and 374. They are all
  // even, so halving loses nothing and the variance is exactly zero in this mode too.
  EXPECT_EQ(QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(eye.c, {3, 4}, &margin, 0, &factor), 0);
  EXPECT_EQ(QSMBD_qfRunHaarClassifierCascade_Frontal_SaveMem_ResizeImage(eye.c, {3, 4}, &margin, 2, &factor), 0);
  EXPECT_EQ(margin, 55);
  EXPECT_EQ(factor, 66);
  // Rear does not normalise: it runs with the factor it is given.
  EXPECT_EQ(QSMBD_qfRunHaarClassifierCascade_Rear_SaveMem_ResizeImage(eye.c, {3, 4}, &margin, 0, 1000), -1);
  // Starting at 2, past the last stage, runs nothing and still reports a pass.
  EXPECT_EQ(QSMBD_qfRunHaarClassifierCascade_Rear_SaveMem_ResizeImage(eye.c, {3, 4}, &margin, 2, 1000), -1);
  EXPECT_GT(margin, 55);
}

TEST(SmileBlinkClassifierSplit, BinsClampAtBothEnds) {
  // One feature whose bin pair puts every window far below bin 0 or far
  // above bin 47: only the end entries of its table may count.
  const Patch patch = MakePatch(48, 38, 8);
  // The offset alone gives t = +-65536; times the adjusted scale 4183 that is bin 261 or -262. The
  // feature can move this by about 15 bins at most, so the window's content does not matter. With
  // threshold 0 the margin is the chosen entry itself, 1000 or 1047.
  for (int32_t offset : {-(1 << 30), (1 << 30)}) {
    CascadeTable t;
    t.width = 20;
    t.height = 14;
    t.stages.resize(1);
    CascadeFeature f;
    f.kind = 1;
    f.x1 = 2, f.y1 = 2, f.w = 6, f.h = 4;
    f.offset = offset;
    f.scale = 1 << 12;
    for (int i = 0; i < 48; ++i) f.lut[i] = 1000 + i;
    t.stages[0].features = {f};
    t.stages[0].threshold = 0;
    Bound b(t, patch, false);
    int64_t margin = 0;
    int32_t factor = 0;
    ASSERT_EQ(QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(b.c, {5, 5}, &margin, 0, &factor), -1);
    EXPECT_EQ(margin, offset < 0 ? 1000 : 1047);
  }
}

TEST(SmileBlinkClassifierSplit, TableClampedBinEqualsTheComparedBin) {
  // Every top 12 bits of the product t x scale (offset alone, scale 2^14,
  // so the product is the offset with its low 14 bits cleared), with the
  // low bits empty, half full and full; then random arguments.
  int32_t lut[kLutBins];
  // The entries are all different, so a wrong bin cannot give the right value by chance.
  for (int i = 0; i < kLutBins; ++i) lut[i] = 7 * i - 100;
  auto check = [&](int32_t offset, int32_t scale, int32_t value, int32_t factor) {
    ASSERT_EQ(FeatureLutValue(lut, offset, scale, value, factor), lut[FeatureBin(offset, scale, value, factor)])
        << offset << " " << scale << " " << value << " " << factor;
  };
  for (uint32_t top = 0; top < 4096; ++top)
    for (uint32_t low : {0u, 1u << 19, (1u << 20) - (1u << 14)})
      check(static_cast<int32_t>(top << 20 | low), 1 << 14, 0, 0);
  std::mt19937 rng(47);
  for (int i = 0; i < 200000; ++i)
    check(static_cast<int32_t>(rng()), static_cast<int32_t>(rng()) >> (rng() % 24),
          static_cast<int32_t>(rng() % 65536) - 32768, static_cast<int32_t>(rng() >> (rng() % 20)));
}

TEST(SmileBlinkOverlap, InclusiveRectangles) {
  // Corners are inclusive, so 0..9 is 10 pixels wide. The expected results fit an uneven rule: the
  // intersection must exceed a quarter of a's area and half of b's. Hence the 16 x 16 and 10 x 10
  // pair counts in one order (100 > 64 and 100 > 50) but not in the other (100 < 128).
  struct Case {
    MRECT a, b;
    int32_t want;
  } cases[] = {
      {{0, 0, 9, 9}, {0, 0, 9, 9}, 1},      // I = 100
      {{0, 0, 9, 9}, {5, 5, 14, 14}, 0},    // I = 25, not above 50
      {{0, 0, 9, 9}, {9, 0, 18, 9}, 0},     // touching: max left 9 >= min right 9
      {{0, 0, 9, 9}, {0, 8, 9, 17}, 0},     // I = 20 (two rows)
      {{0, 0, 15, 15}, {2, 2, 11, 11}, 1},  // b inside a: I = 100 > 50 and > 64
      {{0, 0, 19, 19}, {2, 2, 11, 11}, 0},  // I = 100, not above 400 / 4
      {{2, 2, 11, 11}, {0, 0, 15, 15}, 0},  // I = 100, not above 256 / 2
      {{0, 0, 9, 9}, {0, 3, 9, 12}, 1},     // I = 70 > 50 and > 25
  };
  for (const Case& c : cases)
    EXPECT_EQ(QSMBD_isValidOverlapping(c.a, c.b), c.want) << c.b.left << "," << c.b.top;
}

}  // namespace
