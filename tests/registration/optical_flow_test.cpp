// Pyramid optical flow: the border and texture tests, exact results on an
// identical frame, recovery of known sub-pixel shifts of a real frame,
// agreement with OpenCV's pyramidal Lucas-Kanade on real consecutive
// frames, and what the descriptor threshold (45) keeps of correct tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "tracking_support.h"

using namespace tracking_test;

namespace {

// cur(x, y) = ref(x - sx, y - sy), bilinear, borders clamped: a reference
// point p moves to p + (sx, sy).
Grey Shifted(const Grey& ref, double sx, double sy) {
  // The copy only supplies the size; the loops overwrite every pixel.
  Grey out = ref;
  for (int y = 0; y < ref.h; ++y)
    for (int x = 0; x < ref.w; ++x) {
      // Works backwards from each output pixel so none is left unfilled. With sx = 0.25, column 10
      // reads 9.75, giving x0 = 9 and ax = 0.75: a quarter of column 9 plus three quarters of
      // column 10.
      const double fx = x - sx, fy = y - sy;
      // floor, not a plain cast, because coordinates go negative at the border: -0.25 must give x0
      // = -1 and weight 0.75, while a cast would give 0 and a negative weight.
      const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
      const double ax = fx - x0, ay = fy - y0;
      auto at = [&](int c, int r) { return double(ref.at(std::clamp(c, 0, ref.w - 1), std::clamp(r, 0, ref.h - 1))); };
      const double v = (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x0 + 1, y0)) +
                       ay * ((1 - ax) * at(x0, y0 + 1) + ax * at(x0 + 1, y0 + 1));
      // The four weights are non-negative and sum to 1, so v stays within 0..255 and the cast
      // cannot wrap.
      out.at(x, y) = uint8_t(std::lround(v));
    }
  return out;
}

struct Tracked {
  int32_t result, det;
  float x, y;
};

Tracked Track(Pyramids& p, float x, float y, int radius = 10) {
  // Zeroed first, so a det of 0 after the call means no determinant was stored or a zero one was.
  Tracked t{};
  t.result = ImagePreprocess_TrackPointLK(p.ref_raw, p.dx_raw, p.dy_raw, p.cur_raw, p.levels, radius, x, y, &t.x,
                                          &t.y, nullptr, nullptr, &t.det);
  return t;
}

TEST(OpticalFlow, BorderRoundingAndTextureTests) {
  Grey g = Noise(100, 100, 1);
  Pyramids p(g, g, 3);
  const Tracked a = Track(p, 1.6f, 50.0f);  // rounds to 2: passes the border test
  // The tests use det to tell whether a point got past the border test, because result can also be
  // -1 for a point lost later.
  EXPECT_NE(a.det, 0);
  const Tracked b = Track(p, 1.4f, 50.0f);  // rounds to 1: rejected at once
  EXPECT_EQ(b.result, -1);
  EXPECT_EQ(b.det, 0);
  // Track starts x and y at 0, so these checks show that a rejected point still gets its input
  // position written out.
  EXPECT_EQ(b.x, 1.4f);
  EXPECT_EQ(b.y, 50.0f);
  const Tracked c = Track(p, -1.5f, 50.0f);  // rounds away from zero to -2
  EXPECT_EQ(c.result, -1);

  Grey big = Noise(800, 450, 2);
  Pyramids q(big, big, 3);
  // The margins differ by axis. Of rows 0..449 only the last is refused at the bottom, while of
  // columns 0..799 the last two are refused at the right.
  EXPECT_NE(Track(q, 400, 448).det, 0);
  EXPECT_EQ(Track(q, 400, 449).det, 0);
  EXPECT_NE(Track(q, 797, 200).det, 0);
  EXPECT_EQ(Track(q, 798, 200).det, 0);

  Grey flat = g;
  // A constant image has zero gradients everywhere, so the determinant is 0 and there is no motion
  // to solve for, even far from the border.
  std::fill(flat.px.begin(), flat.px.end(), 77);
  Pyramids f(flat, flat, 3);
  const Tracked d = Track(f, 50, 50);
  EXPECT_EQ(d.result, -1);
  EXPECT_EQ(d.det, 0);
  // Converting any of these to int is undefined in C++, so they have to end as -1 without being
  // used as a pixel index.
  for (float bad : {NAN, INFINITY, -1e30f}) EXPECT_EQ(Track(p, bad, 50).result, -1);
}

TEST(OpticalFlow, IdenticalFrameGivesExactPositionsAndDistanceZero) {
  Grey g;
  OPTA_REQUIRE_FRAME(100, g);
  QSVL_OFFSCREEN d = g.Desc();
  TFeatureTrack* t = ImagePreprocess_CreateTrackMT(nullptr, &d, 5, 4, 8, 256, 2, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_GT(t->pointCount, 50);
  std::vector<float> x(256), y(256);
  // Points whose 21 x 21 window is too weakly textured are still lost;
  // every other one comes back where it was, with distance 0.
  EXPECT_GE(ImagePreprocess_GlobalMatchMT(t, &d, x.data(), y.data(), 1, 0), t->pointCount * 8 / 10);
  // The position checks apply to lost points too: a result of -1 must still leave the reference
  // position in x and y. Exact float equality is intended, since identical frames leave no
  // residual to move a point.
  for (int i = 0; i < t->pointCount; ++i) {
    EXPECT_TRUE(t->workerResults[1][i] == 0 || t->workerResults[1][i] == -1) << i;
    EXPECT_EQ(x[i], t->refX[i]);
    EXPECT_EQ(y[i], t->refY[i]);
  }
  EXPECT_EQ(ImagePreprocess_GlobalMatchMT(t, &d, nullptr, nullptr, 2, 0), 0);  // no such slot
  EXPECT_EQ(ImagePreprocess_GlobalMatchMT(t, nullptr, nullptr, nullptr, 0, 0), 0);
  // Only the height in the copied descriptor changes, which is enough for the frame to be refused
  // as not matching the track.
  QSVL_OFFSCREEN other = d;
  other.i32Height = 200;
  EXPECT_EQ(ImagePreprocess_GlobalMatchMT(t, &other, nullptr, nullptr, 0, 0), 0);
  ImagePreprocess__FreeTrack(nullptr, t);
}

// Known shifts of a real frame, up to what three levels of radius 10
// carry, are recovered to 0.1 px on the track's corners. The level-0
// update (16 dd + 0.5 truncated toward zero) stalls on residuals between
// -3/32 and +1/32 px, so errors lean positive by up to 3/32 px; OpenCV's
// float tracker gets a median of 0.03 px on the same images.
TEST(OpticalFlow, RecoversKnownSubPixelShiftsOfARealFrame) {
  Grey g;
  OPTA_REQUIRE_FRAME(100, g);
  QSVL_OFFSCREEN d = g.Desc();
  TFeatureTrack* t = ImagePreprocess_CreateTrack(nullptr, &d, 5, 4, 8, 256, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  const double shifts[][2] = {{0.25, -0.5}, {1.3, 0.7}, {-2.6, 3.1}, {5.5, -4.25}, {9.4, 6.8}, {12.25, 0.5}, {-14.2, 11.6}, {19.5, -17.3}};
  // (12.25, 0.5): a total beyond the radius, carried by the coarse levels, passes.
  for (const auto& s : shifts) {
    // The same shift is applied to every pixel, so each corner has a known true position, refX +
    // s[0] and refY + s[1].
    Grey cur = Shifted(g, s[0], s[1]);
    QSVL_OFFSCREEN dc = cur.Desc();
    std::vector<float> x(256), y(256);
    ImagePreprocess_GlobalMatch(t, &dc, x.data(), y.data(), 0);
    int usable = 0, tracked = 0, within = 0;
    double mean_ex = 0, mean_ey = 0;
    std::vector<double> err;
    for (int i = 0; i < t->pointCount; ++i) {
      // Points whose shifted position stays clear of the border.
      const double tx = t->refX[i] + s[0], ty = t->refY[i] + s[1];
      // The 15 px margin exceeds the window radius of 10, so the window at the true position stays
      // inside the image. For a shift of 19.5, a corner at w - 30 lands at w - 10.5 and is
      // skipped.
      if (tx < 15 || ty < 15 || tx > g.w - 15 || ty > g.h - 15) continue;
      ++usable;
      if (t->curResults[i] < 0) continue;
      ++tracked;
      const double e = std::hypot(x[i] - tx, y[i] - ty);
      // Signed sums reveal a lean to one side that the unsigned median hides; they are printed but
      // not asserted.
      mean_ex += x[i] - tx;
      mean_ey += y[i] - ty;
      err.push_back(e);
      if (e <= 0.1) ++within;
    }
    std::sort(err.begin(), err.end());
    // With nothing tracked, 99 makes the median check fail instead of indexing an empty vector.
    const double median = err.empty() ? 99 : err[err.size() / 2];
    std::printf("shift (%.2f, %.2f): %d usable, %d tracked, %d within 0.1 px, median error %.3f px, mean error (%.3f, %.3f)\n", s[0], s[1],
                usable, tracked, within, median, mean_ex / std::max(tracked, 1), mean_ey / std::max(tracked, 1));
    // Shifts over 12 px get a looser bound. (9.4, 6.8) is 11.6 px long and stays strict; (12.25,
    // 0.5) is 12.26 px long and counts as large.
    const bool large = std::hypot(s[0], s[1]) > 12;
    EXPECT_GE(tracked, usable * 3 / 4) << s[0] << "," << s[1];
    // Multiplying before dividing keeps the integer percentage meaningful: 90 tracked points
    // require 63 within 0.1 px, or 49 for a large shift.
    EXPECT_GE(within, tracked * (large ? 55 : 70) / 100) << s[0] << "," << s[1];
    EXPECT_LT(median, 0.1);
  }
  ImagePreprocess__FreeTrack(nullptr, t);
}

// Counts nest: oracle_ok >= tracked >= agree. The four kept/rejected counters sum to tracked, and
// the three distance lists each hold agree entries.
struct PairStats {
  int oracle_ok = 0, tracked = 0, agree = 0;
  int kept_correct = 0, rejected_correct = 0, kept_wrong = 0, rejected_wrong = 0;
  // One entry per tracked point, sorted before return so the caller can index the median directly.
  std::vector<double> diff;
  std::vector<int> correct_dist;  // descriptor distances of agreeing tracks
  std::vector<int> offset_dist;   // the same points with the match moved 4 px
  std::vector<int> far_dist;      // and moved 12 px
};

// Tracks the fixture's points from frame a to frame b with descriptors
// and compares with OpenCV's positions.
PairStats CompareWithOpenCv(int a, int b) {
  PairStats st;
  Grey ga, gb;
  // An unreadable frame returns all-zero statistics, which the caller's check on oracle_ok turns
  // into a failure.
  if (!LoadPgm(FramePath(a), &ga) || !LoadPgm(FramePath(b), &gb)) return st;
  // Columns 0 and 1 are the point in frame a, 2 and 3 OpenCV's position in frame b, and column 4
  // is 1 where OpenCV tracked it.
  const auto rows = ReadFixture("lk_" + std::to_string(a) + "_" + std::to_string(b) + ".txt");
  Pyramids p(ga, gb, 3);
  const int n = int(rows.size());
  std::vector<float> x(n), y(n), xo(n), yo(n);
  std::vector<int32_t> res(n);
  std::vector<BriefDescriptor> rd(n), cd(n);
  for (int i = 0; i < n; ++i) {
    x[i] = float(rows[i][0]);
    y[i] = float(rows[i][1]);
    // Descriptors are taken at truncated coordinates, 10.9 becoming 10, and must exist before the
    // flow call that receives them.
    ImagePreprocess_ExtractBriefDescriptor(ga.px.data(), ga.w, ga.w, ga.h, int(x[i]), int(y[i]), rd[i].bits);
  }
  // With descriptors supplied, a non-negative result is the descriptor distance, which is what the
  // threshold of 45 is compared with below; a negative one means lost.
  ImagePreprocess_GrayOpticalFlow(p.ref_raw, p.dx_raw, p.dy_raw, p.cur_raw, 3, 10, x.data(), y.data(), n, xo.data(),
                                  yo.data(), res.data(), rd.data(), cd.data());
  for (int i = 0; i < n; ++i) {
    // Points OpenCV lost have no position to compare with, so they count neither for nor against
    // the tracker.
    if (rows[i][4] != 1) continue;
    ++st.oracle_ok;
    if (res[i] < 0) continue;
    ++st.tracked;
    const double dd = std::hypot(xo[i] - rows[i][2], yo[i] - rows[i][3]);
    st.diff.push_back(dd);
    const bool correct = dd <= 0.5;
    if (correct) ++st.agree;
    const bool kept = res[i] < 45;
    if (correct) {
      st.correct_dist.push_back(res[i]);
      // Measures the distance for a deliberately wrong match, showing how well it separates bad
      // tracks from good ones. A match at x = 120.7 is tested at column 124.
      st.offset_dist.push_back(ImagePreprocess_GetBriefDist(ga.px.data(), ga.w, ga.w, ga.h, gb.px.data(), gb.w, gb.w,
                                                            gb.h, int(x[i]), int(y[i]), int(xo[i]) + 4, int(yo[i])));
      st.far_dist.push_back(ImagePreprocess_GetBriefDist(ga.px.data(), ga.w, ga.w, ga.h, gb.px.data(), gb.w, gb.w,
                                                         gb.h, int(x[i]), int(y[i]), int(xo[i]) + 12, int(yo[i])));
    }
    // The conditional picks one of two counters and the increment applies to the one picked.
    if (correct) (kept ? st.kept_correct : st.rejected_correct)++;
    else (kept ? st.kept_wrong : st.rejected_wrong)++;
  }
  std::sort(st.diff.begin(), st.diff.end());
  return st;
}

TEST(OpticalFlow, AgreesWithOpenCvOnRealConsecutiveFrames) {
  Grey probe;
  OPTA_REQUIRE_FRAME(100, probe);
  // The gaps are 1, 1, 2 and 3 frames. Each pair needs its own fixture; {160, 162} reads
  // lk_160_162.txt.
  const int pairs[][2] = {{100, 101}, {130, 131}, {160, 162}, {200, 203}};
  int kept_correct = 0, rejected_correct = 0, kept_wrong = 0, rejected_wrong = 0;
  std::vector<int> correct_dist, offset_dist, far_dist;
  for (const auto& pr : pairs) {
    const PairStats st = CompareWithOpenCv(pr[0], pr[1]);
    // Stops early when too few points exist for the percentages below to mean anything.
    ASSERT_GT(st.oracle_ok, 30);
    const double median = st.diff.empty() ? 99 : st.diff[st.diff.size() / 2];
    std::printf("frames %d->%d: OpenCV tracked %d, we tracked %d, %d within 0.5 px of OpenCV, median %.3f px; "
                "distance < 45 keeps %d of %d agreeing tracks\n",
                pr[0], pr[1], st.oracle_ok, st.tracked, st.agree, median, st.kept_correct, st.agree);
    EXPECT_GE(st.tracked, st.oracle_ok * 8 / 10);
    EXPECT_GE(st.agree, st.tracked * 85 / 100);
    EXPECT_LT(median, 0.15);
    kept_correct += st.kept_correct;
    rejected_correct += st.rejected_correct;
    kept_wrong += st.kept_wrong;
    rejected_wrong += st.rejected_wrong;
    correct_dist.insert(correct_dist.end(), st.correct_dist.begin(), st.correct_dist.end());
    offset_dist.insert(offset_dist.end(), st.offset_dist.begin(), st.offset_dist.end());
    far_dist.insert(far_dist.end(), st.far_dist.begin(), st.far_dist.end());
  }
  std::sort(far_dist.begin(), far_dist.end());
  std::sort(correct_dist.begin(), correct_dist.end());
  std::sort(offset_dist.begin(), offset_dist.end());
  // Each agreeing track adds one entry to all three lists, so m is valid for each. An empty list
  // would make m - 1 wrap around.
  if (!correct_dist.empty()) {
    const size_t m = correct_dist.size();
    const long offset_kept = std::count_if(offset_dist.begin(), offset_dist.end(), [](int d) { return d < 45; });
    const long far_kept = std::count_if(far_dist.begin(), far_dist.end(), [](int d) { return d < 45; });
    std::printf("descriptor distance of agreeing tracks: median %d, 90th %d, 99th %d, max %d; "
                "moved 4 px: median %d, %ld of %zu under 45; moved 12 px: median %d, %ld under 45\n",
                correct_dist[m / 2], correct_dist[m * 9 / 10], correct_dist[m * 99 / 100], correct_dist[m - 1],
                offset_dist[m / 2], offset_kept, m, far_dist[m / 2], far_kept);
  }
  std::printf("descriptor threshold 45 over all pairs: agreeing tracks kept %d, rejected %d; "
              "disagreeing tracks kept %d, rejected %d\n",
              kept_correct, rejected_correct, kept_wrong, rejected_wrong);
  RecordProperty("threshold_kept_correct", kept_correct);
  RecordProperty("threshold_rejected_correct", rejected_correct);
  // The threshold keeps most correct tracks.
  EXPECT_GE(kept_correct, (kept_correct + rejected_correct) * 7 / 10);
}

TEST(OpticalFlow, BlockMatchTracksAShiftAndReportsDistances) {
  Grey g;
  OPTA_REQUIRE_FRAME(130, g);
  Grey cur = Shifted(g, 3.5, -2.25);
  QSVL_OFFSCREEN a = g.Desc(), b = cur.Desc();
  std::vector<float> x(256), y(256);
  // Creation serves here only to find corners and write them to x and y; the matching below does
  // not use the track.
  TFeatureTrack* t = ImagePreprocess_CreateTrack(nullptr, &a, 5, 4, 8, 256, x.data(), y.data());
  ASSERT_NE(t, nullptr);
  const int n = t->pointCount;
  std::vector<float> x2(n), y2(n);
  std::vector<int32_t> res(n), det(n);
  const int tracked = ImagePreprocess_BlockMatch(nullptr, &a, &b, x.data(), y.data(), x2.data(), y2.data(), res.data(),
                                                 det.data(), n);
  EXPECT_GE(tracked, n * 8 / 10);
  // Counts points near the true motion: (100, 100) should arrive at (103.5, 97.75), hence the
  // minus 3.5 and plus 2.25.
  int close = 0;
  for (int i = 0; i < n; ++i)
    if (res[i] >= 0 && std::hypot(x2[i] - x[i] - 3.5, y2[i] - y[i] + 2.25) < 0.15) ++close;
  EXPECT_GE(close, tracked * 8 / 10);
  // Different sizes: nothing tracked, every result -1.
  QSVL_OFFSCREEN small = b;
  small.i32Width = 200;
  EXPECT_EQ(ImagePreprocess_BlockMatch(nullptr, &a, &small, x.data(), y.data(), x2.data(), y2.data(), res.data(),
                                       det.data(), n),
            0);
  // res still held the earlier call's distances, so a maximum of -1 proves every entry was
  // overwritten.
  EXPECT_EQ(*std::max_element(res.begin(), res.end()), -1);
  ImagePreprocess__FreeTrack(nullptr, t);
}

TEST(OpticalFlow, SwapMakesTheFrameTheReference) {
  Grey g, h;
  OPTA_REQUIRE_FRAME(100, g);
  OPTA_REQUIRE_FRAME(101, h);
  QSVL_OFFSCREEN a = g.Desc(), b = h.Desc();
  TFeatureTrack* t = ImagePreprocess_CreateTrack(nullptr, &a, 5, 4, 8, 256, nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  std::vector<float> x(256), y(256);
  ImagePreprocess_GlobalMatch(t, &b, x.data(), y.data(), 1);
  // Lost points are included: after the swap, the reference takes whatever position was reported
  // for them.
  for (int i = 0; i < t->pointCount; ++i) {
    EXPECT_EQ(t->refX[i], x[i]);
    EXPECT_EQ(t->refY[i], y[i]);
  }
  // Comparing just the first row avoids any assumption about the pyramid's row stride.
  EXPECT_EQ(std::memcmp(t->refPyramid[0]->data, h.px.data(), size_t(h.w)), 0);
  // Matching the new reference against itself now returns the positions unchanged.
  std::vector<float> x2(256), y2(256);
  // The final 0 leaves the reference in place, so x still equals refX when the results are
  // compared.
  ImagePreprocess_GlobalMatch(t, &b, x2.data(), y2.data(), 0);
  int same = 0;
  for (int i = 0; i < t->pointCount; ++i)
    if (t->curResults[i] >= 0 && x2[i] == x[i] && y2[i] == y[i]) ++same;
  EXPECT_GE(same, t->pointCount * 8 / 10);
  ImagePreprocess__FreeTrack(nullptr, t);
}

}  // namespace
