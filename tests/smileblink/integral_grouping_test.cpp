// Integral images, grouping of candidate windows and the integer square
// root. The integrals are also checked against OpenCV by
// opencv_oracle_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "integer_sqrt.h"
#include "qf_numeric.h"

using namespace qsmbd;

namespace {

// A 64-cell 16-bit integral buffer with its two scratch rows, and the
// squares integral, for a w x h patch.
struct Integrals {
  Integrals(int w, int h) : width(w), height(h), sum(64 * (h + 3), 0xEEEE), sq(65 * (h + 1), 0x5A5A5A5A) {}
  uint16_t at(int r, int c) const { return sum[r * 64 + c]; }
  int32_t sqAt(int r, int c) const { return sq[r * 65 + c]; }
  int width, height;
  std::vector<uint16_t> sum;
  std::vector<int32_t> sq;
};

uint64_t PrefixSum(const std::vector<uint8_t>& px, int w, int r, int c, bool squares) {
  uint64_t s = 0;
  for (int y = 0; y < r; ++y)
    for (int x = 0; x < c; ++x) s += squares ? px[y * w + x] * px[y * w + x] : px[y * w + x];
  return s;
}

TEST(SmileBlinkIntegral, BothFormsAgainstDirectSums) {
  std::mt19937 rng(7);
  for (const auto& dims : {std::pair<int, int>{1, 1}, {20, 1}, {1, 9}, {48, 38}, {60, 60}, {27, 22}}) {
    const int w = dims.first, h = dims.second;
    std::vector<uint8_t> px(w * h);
    for (uint8_t& p : px) p = static_cast<uint8_t>(rng() % 2 ? 255 - rng() % 8 : rng() % 256);
    for (bool compress : {false, true}) {
      Integrals in(w, h);
      (compress ? QSMBD_IntegralImage_8u16u_32s_C1R_Compress : QSMBD_IntegralImage_8u16u_32s_C1R)(
          px.data(), w, in.sum.data(), 128, in.sq.data(), 65 * 4, {w, h});
      for (int r = 0; r <= h; ++r)
        for (int c = 0; c <= w; ++c) {
          const uint64_t s = PrefixSum(px, w, r, c, false);
          ASSERT_EQ(in.at(r, c), static_cast<uint16_t>(compress ? s >> 1 : s)) << w << "x" << h << " " << r << "," << c;
          ASSERT_EQ(static_cast<uint32_t>(in.sqAt(r, c)), static_cast<uint32_t>(PrefixSum(px, w, r, c, true)));
        }
      // The scratch row holds the exact column totals of the last row.
      const uint32_t* totals = reinterpret_cast<const uint32_t*>(&in.sum[(h + 1) * 64]);
      for (int c = 0; c < w; ++c) ASSERT_EQ(totals[c], PrefixSum(px, w, h, c + 1, false));
      // Without squares the 16-bit integral is the same.
      Integrals alone(w, h);
      (compress ? QSMBD_IntegralImage_8u16u_32s_C1R_Compress : QSMBD_IntegralImage_8u16u_32s_C1R)(
          px.data(), w, alone.sum.data(), 128, nullptr, 0, {w, h});
      for (int r = 0; r <= h; ++r)
        for (int c = 0; c <= w; ++c) ASSERT_EQ(alone.at(r, c), in.at(r, c));
    }
  }
}

TEST(SmileBlinkIntegral, WrapAndHalvingCases) {
  // 20 x 14 pixels of 255: the corner cell wraps to 71,400 - 65,536.
  std::vector<uint8_t> white(20 * 14, 255);
  Integrals in(20, 14);
  QSMBD_IntegralImage_8u16u_32s_C1R(white.data(), 20, in.sum.data(), 128, in.sq.data(), 260, {20, 14});
  EXPECT_EQ(in.at(14, 20), 5864);
  // A sub-rectangle of 257 pixels or fewer is still exact by four corners.
  const uint16_t r = static_cast<uint16_t>(in.at(0, 0) - in.at(0, 19) - in.at(13, 0) + in.at(13, 19));
  EXPECT_EQ(r, 13 * 19 * 255 % 65536);  // 247 pixels
  const uint16_t exact = static_cast<uint16_t>(in.at(2, 3) - in.at(2, 19) - in.at(14, 3) + in.at(14, 19));
  EXPECT_EQ(exact, 12 * 16 * 255);  // rows 2..13, columns 3..18: 48,960

  // Compress form: a true sum of 7 is stored as 3.
  const uint8_t seven[2] = {3, 4};
  Integrals half(2, 1);
  QSMBD_IntegralImage_8u16u_32s_C1R_Compress(seven, 2, half.sum.data(), 128, nullptr, 0, {2, 1});
  EXPECT_EQ(half.at(1, 2), 3);
  EXPECT_EQ(half.at(1, 1), 1);
  EXPECT_EQ(half.at(0, 2), 0);
  EXPECT_EQ(half.at(1, 0), 0);
}

TEST(SmileBlinkIntegral, FullIntegralOfAMatrix) {
  std::vector<uint8_t> px(7 * 5);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37);
  qfImage* src = QSMBD_qfCreateImage({7, 5}, kDepth8U, 1, nullptr);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) src->data[y * src->widthStep + x] = px[y * 7 + x];
  qfImage* sum = QSMBD_qfCreateImage({8, 6}, kDepth32S, 1, nullptr);
  qfImage* sq = QSMBD_qfCreateImage({8, 6}, kDepth32S, 1, nullptr);
  QSMBD_qfIntegral(src, sum, sq);
  for (int r = 0; r <= 5; ++r)
    for (int c = 0; c <= 7; ++c) {
      ASSERT_EQ(reinterpret_cast<int32_t*>(sum->data + r * sum->widthStep)[c], static_cast<int32_t>(PrefixSum(px, 7, r, c, false)));
      ASSERT_EQ(reinterpret_cast<int32_t*>(sq->data + r * sq->widthStep)[c], static_cast<int32_t>(PrefixSum(px, 7, r, c, true)));
    }
  // Wrong sizes or types leave the outputs untouched.
  qfImage* small = QSMBD_qfCreateImage({7, 5}, kDepth32S, 1, nullptr);
  qfImage* wrongType = QSMBD_qfCreateImage({8, 6}, kDepth16S, 1, nullptr);
  QSMBD_qfIntegral(src, small, nullptr);
  QSMBD_qfIntegral(src, wrongType, nullptr);
  for (int i = 0; i < small->widthStep * 5; ++i) ASSERT_EQ(small->data[i], 0);
  for (int i = 0; i < wrongType->widthStep * 6; ++i) ASSERT_EQ(wrongType->data[i], 0);
  for (qfImage* im : {src, sum, sq, small, wrongType}) QSMBD_qfReleaseImage(&im, nullptr);
}

TEST(SmileBlinkGrouping, PredicateTolerances) {
  const qfRect a{10, 10, 20, 14};
  struct Case {
    qfRect b;
    int grouped;
  } cases[] = {
      {{14, 6, 24, 14}, 1},   // d = 4, 24 <= 24 and 20 <= 29
      {{15, 6, 24, 14}, 0},   // x beyond a's tolerance
      {{6, 14, 20, 14}, 1},   // at the lower tolerance
      {{5, 10, 20, 14}, 0},
      {{10, 10, 25, 14}, 0},  // b wider than 1.2 a (24)
      {{10, 10, 16, 14}, 0},  // a wider than 1.2 b (round(19.2) = 19)
      {{10, 10, 17, 14}, 1},  // 1.2 x 17 + 0.5 = 20.9 -> 20
  };
  for (const Case& c : cases) EXPECT_EQ(QSMBD_is_equal_mini(&a, &c.b, nullptr), c.grouped) << c.b.x << "," << c.b.y << "," << c.b.width;
  // The rule uses a's width for the position tolerance: not symmetric.
  const qfRect wide{0, 0, 24, 10}, narrow{5, 0, 20, 10};
  EXPECT_EQ(QSMBD_is_equal_mini(&wide, &narrow, nullptr), 1);  // d = 5
  EXPECT_EQ(QSMBD_is_equal_mini(&narrow, &wide, nullptr), 0);  // d = 4
  qfScoredCandidate sa{0, 10, 10, 20, 14, 0, 5}, sb{0, 14, 6, 24, 14, 0, 9};
  EXPECT_EQ(QSMBD_is_equal(&sa, &sb, nullptr), 1);
  sb.x = 15;
  EXPECT_EQ(QSMBD_is_equal(&sa, &sb, nullptr), 0);
}

struct GroupingFixture : ::testing::Test {
  void SetUp() override { st = QSMBD_qfCreateMemStorage(0, nullptr); }
  void TearDown() override { QSMBD_qfReleaseMemStorage(&st, nullptr); }
  qfSeq* Rects(std::initializer_list<qfRect> rs) {
    qfSeq* s = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfRect), st, nullptr);
    for (const qfRect& r : rs) QSMBD_qfSeqPush(s, &r, nullptr);
    return s;
  }
  qfSeq* Scored(std::initializer_list<qfScoredCandidate> rs) {
    qfSeq* s = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfScoredCandidate), st, nullptr);
    for (const qfScoredCandidate& r : rs) QSMBD_qfSeqPush(s, &r, nullptr);
    return s;
  }
  qfSeq* Out(int elem) { return QSMBD_qfCreateSeq(0, sizeof(qfSeq), elem, st, nullptr); }
  qfMemStorage* st = nullptr;
};

TEST_F(GroupingFixture, MiniTakesTheFirstLargeEnoughClass) {
  // Two classes: {x 40..41} with 2 members first, then {x 10..11} with 3.
  qfSeq* c = Rects({{40, 40, 20, 14}, {10, 10, 20, 14}, {41, 40, 20, 14}, {11, 10, 20, 15}, {11, 11, 21, 14}});
  qfSeq* out = Out(sizeof(qfRect));
  EXPECT_EQ(QSMBD_PatternRec_Mini(c, out, 3, nullptr), MERR_NONE);
  ASSERT_EQ(out->total, 1);
  const qfRect* r = static_cast<qfRect*>(QSMBD_qfGetSeqElem(out, 0, nullptr));
  // Rounded averages: x (10+11+11) -> (64+3)/6 = 11, y (10+10+11) -> 10,
  // width (20+20+21) -> 20, height (14+15+14) -> 14.
  EXPECT_EQ(r->x, 11);
  EXPECT_EQ(r->y, 10);
  EXPECT_EQ(r->width, 20);
  EXPECT_EQ(r->height, 14);
  qfSeq* none = Out(sizeof(qfRect));
  QSMBD_PatternRec_Mini(c, none, 4, nullptr);
  EXPECT_EQ(none->total, 0);
  qfSeq* first = Out(sizeof(qfRect));
  QSMBD_PatternRec_Mini(c, first, 2, nullptr);
  ASSERT_EQ(first->total, 1);
  EXPECT_EQ(static_cast<qfRect*>(QSMBD_qfGetSeqElem(first, 0, nullptr))->x, 41);  // (162 + 2) / 4

  // Half rounds up: x = 10 and 11 average to (42 + 2) / 4 = 11.
  qfSeq* pair = Rects({{10, 0, 20, 14}, {11, 0, 20, 14}});
  qfSeq* avg = Out(sizeof(qfRect));
  QSMBD_PatternRec_Simple(pair, avg, 0, nullptr);
  EXPECT_EQ(static_cast<qfRect*>(QSMBD_qfGetSeqElem(avg, 0, nullptr))->x, 11);
  qfSeq* empty = Rects({});
  QSMBD_PatternRec_Simple(empty, avg, 0, nullptr);
  const qfRect* z = static_cast<qfRect*>(QSMBD_qfGetSeqElem(avg, 1, nullptr));
  EXPECT_EQ(z->x + z->y + z->width + z->height, 0);
}

TEST_F(GroupingFixture, ScoredGroupsAndTheChosenResult) {
  qfSeq* groups = Out(sizeof(qfCandidateGroup));
  qfSeq* result = Out(sizeof(qfEyeResult));
  // Two classes of two with equal best scores: the earlier group wins.
  qfSeq* c = Scored({{0, 10, 10, 20, 20, 0, 5}, {0, 11, 10, 20, 20, 0, 2}, {0, 40, 40, 20, 20, 0, 5}, {0, 41, 41, 20, 20, 0, 1}});
  QSMBD_PatternRec(c, groups, result, 2, nullptr);
  ASSERT_EQ(groups->total, 2);
  const qfCandidateGroup* g0 = static_cast<qfCandidateGroup*>(QSMBD_qfGetSeqElem(groups, 0, nullptr));
  EXPECT_EQ(g0->count, 2);
  EXPECT_EQ(g0->score, 5);
  EXPECT_EQ(g0->x, 11);  // (42 + 2) / 4
  ASSERT_EQ(result->total, 1);
  EXPECT_EQ(static_cast<qfEyeResult*>(QSMBD_qfGetSeqElem(result, 0, nullptr))->x, 11);

  // Groups accumulate across calls; the largest count wins over score.
  qfSeq* c3 = Scored({{0, 70, 70, 20, 20, 0, 1}, {0, 70, 71, 20, 20, 0, 1}, {0, 71, 70, 20, 20, 0, 1}});
  QSMBD_PatternRec(c3, groups, result, 2, nullptr);
  EXPECT_EQ(groups->total, 3);
  ASSERT_EQ(result->total, 2);
  EXPECT_EQ(static_cast<qfEyeResult*>(QSMBD_qfGetSeqElem(result, 1, nullptr))->x, 70);

  // Scores of 0 (or below) are never chosen although groups are added.
  qfSeq* g2 = Out(sizeof(qfCandidateGroup));
  qfSeq* r2 = Out(sizeof(qfEyeResult));
  qfSeq* zero = Scored({{0, 5, 5, 20, 20, 0, 0}, {0, 5, 6, 20, 20, 0, -4}});
  QSMBD_PatternRec(zero, g2, r2, 1, nullptr);
  EXPECT_EQ(g2->total, 1);
  EXPECT_EQ(r2->total, 0);
}

TEST(SmileBlinkSqrt, ExactRoots) {
  struct Case {
    uint64_t x;
    uint32_t root;
  } cases[] = {{0, 0}, {24, 4}, {25, 5}, {0xFFFFFFFFull, 65535}, {1ull << 32, 65536},
               {(1ull << 60) - 1, 1073741823u}, {~0ull, 0xFFFFFFFFu}};
  for (const Case& c : cases) EXPECT_EQ(QSMBD_qfSqrt64(c.x), c.root) << c.x;
  std::mt19937_64 rng(3);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t x = rng() >> (rng() % 64);
    const uint64_t r = QSMBD_qfSqrt64(x);
    ASSERT_LE(r * r, x);
    ASSERT_GT((r + 1) * (r + 1), x);
  }
}

TEST(SmileBlinkSqrt, ThirtyTwoBitRootAtEverySquareAndItsNeighbours) {
  // k^2 - 1, k^2 and k^2 + 2k (the last below (k + 1)^2) for every root k
  // of 32 bits: where a root rounded up or down would show.
  for (uint64_t k = 1; k <= 65535; ++k) {
    const uint64_t sq = k * k;
    ASSERT_EQ(FloorSqrt32(static_cast<uint32_t>(sq - 1)), k - 1) << k;
    ASSERT_EQ(FloorSqrt32(static_cast<uint32_t>(sq)), k) << k;
    ASSERT_EQ(FloorSqrt32(static_cast<uint32_t>(sq + 2 * k)), k) << k;
  }
  EXPECT_EQ(FloorSqrt32(0), 0u);
  EXPECT_EQ(FloorSqrt32(0xFFFFFFFFu), 65535u);
}

}  // namespace
