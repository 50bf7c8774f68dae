// Tests of the block warp: agreement with cv2.warpPerspective (inverse
// map, bilinear) on real frames, the valid rectangle, the cell bounds
// cases, the 4:2:0 drivers, the edge filler and the direct NV21 warp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "oracle_support.h"
#include "registration/block_warp.h"
#include "tracking_support.h"

namespace {

using oracle_test::H8;
using tracking_test::Grey;

// An owned planar image of one format with the given plane contents.
struct Planar {
  int w, h;
  uint32_t format;
  std::vector<uint8_t> planes[3];
  int pitch[3] = {0, 0, 0};
  Planar(int w_, int h_, uint32_t f, uint8_t fill = 0) : w(w_), h(h_), format(f) {
    int n = 1, pw[3] = {w, 0, 0}, ph[3] = {h, 0, 0};
    if (f == QSVL_FORMAT_I444) n = 3, pw[1] = pw[2] = w, ph[1] = ph[2] = h;
    if (f == QSVL_FORMAT_I420) n = 3, pw[1] = pw[2] = w / 2, ph[1] = ph[2] = h / 2;
    if (f == QSVL_FORMAT_NV21 || f == QSVL_FORMAT_NV12) n = 2, pw[1] = w, ph[1] = h / 2;
    if (f == QSVL_FORMAT_UYVY) pw[0] = 2 * w;
    for (int p = 0; p < n; ++p) {
      pitch[p] = (pw[p] + 7) & ~7;
      planes[p].assign(size_t(pitch[p]) * ph[p], fill);
    }
  }
  QSVL_OFFSCREEN Desc() {
    QSVL_OFFSCREEN d{};
    d.u32PixelArrayFormat = format;
    d.i32Width = w;
    d.i32Height = h;
    for (int p = 0; p < 3; ++p) {
      d.ppu8Plane[p] = planes[p].empty() ? nullptr : planes[p].data();
      d.pi32Pitch[p] = pitch[p];
    }
    return d;
  }
  uint8_t& at(int p, int x, int y) { return planes[p][size_t(y) * pitch[p] + x]; }
};

Planar FromGrey(const Grey& g, uint32_t format) {
  Planar im(g.w, g.h, format);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      im.at(0, x, y) = g.at(x, y);
      if (format == QSVL_FORMAT_I444) im.at(1, x, y) = im.at(2, x, y) = g.at(x, y);
    }
  return im;
}

struct GridXY {
  int nx, ny;
  std::vector<float> dx, dy;
};

// The displacement grid of a homography (node minus its image).
GridXY GridOf(const H8& h, int W, int H, int L = 7) {
  GridXY g;
  g.nx = ((W + (1 << L) - 1) >> L) + 1;
  g.ny = ((H + (1 << L) - 1) >> L) + 1;
  for (int r = 0; r < g.ny; ++r)
    for (int c = 0; c < g.nx; ++c) {
      double u, v;
      oracle_test::Map(h, c << L, r << L, &u, &v);
      g.dx.push_back(float((c << L) - u));
      g.dy.push_back(float((r << L) - v));
    }
  return g;
}

GridXY Constant(int W, int H, float dx, float dy) {
  GridXY g = GridOf(H8{1, 0, 0, 0, 1, 0, 0, 0}, W, H);
  for (auto& v : g.dx) v = dx;
  for (auto& v : g.dy) v = dy;
  return g;
}

struct Warped {
  MERR_CODE rc;
  int32_t valid[4];
};

Warped WarpWith(Planar& src, Planar& dst, const GridXY& g, const int32_t* area = nullptr) {
  QSVL_OFFSCREEN s = src.Desc(), d = dst.Desc();
  Warped w{};
  w.rc = ImagePreprocess_AlignImageWithBlock(&s, &d, g.dx.data(), g.dy.data(), 7, area, w.valid);
  return w;
}

H8 Similar(int w, int h, double deg, double scale, double sx, double sy, double p0 = 0, double p1 = 0) {
  const double a = deg * 3.14159265358979323846 / 180.0, c = std::cos(a) * scale, s = std::sin(a) * scale;
  return H8{c, -s, w / 2.0 - c * w / 2.0 + s * h / 2.0 + sx, s, c, h / 2.0 - s * w / 2.0 - c * h / 2.0 + sy, p0, p1};
}

// Largest step between neighbours of the source around (u, v).
double LocalGradient(const Grey& g, double u, double v) {
  const int x0 = std::max(0, int(std::floor(u)) - 1), y0 = std::max(0, int(std::floor(v)) - 1);
  int best = 0;
  for (int y = y0; y <= std::min(g.h - 1, y0 + 3); ++y)
    for (int x = x0; x <= std::min(g.w - 1, x0 + 3); ++x) {
      if (x + 1 < g.w) best = std::max(best, std::abs(g.at(x + 1, y) - g.at(x, y)));
      if (y + 1 < g.h) best = std::max(best, std::abs(g.at(x, y + 1) - g.at(x, y)));
    }
  return best;
}

// Distance between the bilinear blend of a cell's node images and the
// exact image (u, v) of pixel (x, y).
double BlendDeviation(const H8& h, int x, int y, double u, double v) {
  const int c = x >> 7, r = y >> 7;
  const double fx = (x - (c << 7)) / 128.0, fy = (y - (r << 7)) / 128.0;
  double bu = 0, bv = 0;
  for (int k = 0; k < 4; ++k) {
    const int cc = c + (k & 1), rr = r + (k >> 1);
    double nu, nv;
    oracle_test::Map(h, cc << 7, rr << 7, &nu, &nv);
    const double w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
    bu += w * (nu - (cc << 7));
    bv += w * (nv - (rr << 7));
  }
  return std::hypot(bu + x - u, bv + y - v);
}

// The warp samples at 1/16 pixel (positions truncated), OpenCV at 1/32
// (rounded): on sharp edges the two differ by the gradient times up to
// 1/16 pixel. Exact 1/16 shifts are compared on the raw frame, the other
// models on the frame smoothed by OpenCV, where that difference stays
// within a grey level.
TEST(BlockWarp, MatchesOpenCvInverseBilinearWarpOnRealFrames) {
  Grey raw;
  OPTA_REQUIRE_FRAME(101, raw);
  OPTA_REQUIRE_ORACLE();
  const Grey smooth = oracle_test::Blur(raw, 1.5);
  const int W = raw.w, H = raw.h;
  const struct {
    H8 h;
    bool exactShift;
  } cases[] = {
      {Similar(W, H, 0, 1, 2.3125, -1.6875), true},
      {Similar(W, H, 0, 1, -3.4, 2.7), false},
      {Similar(W, H, 1.2, 1.02, 1, -1), false},
      {Similar(W, H, -0.8, 0.985, -2, 1.5, 3e-5, -2e-5), false},
  };
  for (const auto& cs : cases) {
    const Grey& ref = cs.exactShift ? raw : smooth;
    Planar src = FromGrey(ref, QSVL_FORMAT_I444);
    Planar a(W, H, QSVL_FORMAT_I444, 0), b(W, H, QSVL_FORMAT_I444, 255);
    const GridXY g = GridOf(cs.h, W, H);
    const Warped wa = WarpWith(src, a, g), wb = WarpWith(src, b, g);
    ASSERT_EQ(wa.rc, 0);
    const Grey cv = oracle_test::Warp(ref, cs.h, "pull");
    ASSERT_EQ(cv.w, W);
    // Inside the valid rectangle every pixel is drawn (whatever the
    // destination held), and agrees with OpenCV within the rounding of
    // the result (truncated here, rounded there) plus the local gradient
    // times the position error the method allows: the 1/16 truncation
    // against OpenCV's 1/32 rounding, and the bilinear blend of the node
    // positions against the exact perspective.
    int64_t total = 0, off = 0;
    int worst = 0;
    for (int y = wa.valid[1]; y < wa.valid[3]; ++y)
      for (int x = wa.valid[0]; x < wa.valid[2]; ++x) {
        ASSERT_EQ(a.at(0, x, y), b.at(0, x, y)) << x << "," << y;
        ASSERT_EQ(a.at(1, x, y), a.at(0, x, y));
        ASSERT_EQ(a.at(2, x, y), a.at(0, x, y));
        if (x < 1 || y < 1 || x >= W - 1 || y >= H - 1) continue;
        const int d = std::abs(int(a.at(0, x, y)) - int(cv.at(x, y)));
        worst = std::max(worst, d);
        off += d > 1;
        ++total;
        double u, v;
        oracle_test::Map(cs.h, x, y, &u, &v);
        const double dev = BlendDeviation(cs.h, x, y, u, v);
        ASSERT_LE(d, 1.5 + LocalGradient(ref, u, v) * (0.1 + dev)) << x << "," << y << " dev " << dev;
      }
    std::printf("warp vs OpenCV: valid {%d %d %d %d}, %lld interior pixels, %.2f%% more than 1 off, worst %d\n",
                wa.valid[0], wa.valid[1], wa.valid[2], wa.valid[3], (long long)total, 100.0 * off / total, worst);
    if (cs.exactShift) {
      EXPECT_EQ(off, 0);
    }
    EXPECT_GT(total, int64_t(W - 16) * (H - 16));
    EXPECT_EQ(wa.valid[0], wb.valid[0]);
    int32_t crop[4];
    const MRECT r = ImagePreprocess_GetAlignImageCropRect(W, H, g.dx.data(), g.dy.data(), 7, crop);
    EXPECT_EQ(r.left, wa.valid[0]);
    EXPECT_EQ(r.top, wa.valid[1]);
    EXPECT_EQ(r.right, wa.valid[2]);
    EXPECT_EQ(r.bottom, wa.valid[3]);
    EXPECT_EQ(crop[2], wa.valid[2]);

    // The 4:2:0 drivers sample luma alike.
    for (uint32_t f : {QSVL_FORMAT_I420, QSVL_FORMAT_NV21}) {
      Planar s2 = FromGrey(ref, f), d2(W, H, f, 0);
      ASSERT_EQ(WarpWith(s2, d2, g).rc, 0);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(d2.at(0, x, y), a.at(0, x, y));
    }
  }
}

TEST(BlockWarp, CellBoundsCases) {
  // A zero grid copies all but the last column and row.
  Grey noise = tracking_test::Noise(800, 450, 3);
  Planar src = FromGrey(noise, QSVL_FORMAT_I444), dst(800, 450, QSVL_FORMAT_I444, 7);
  Warped w = WarpWith(src, dst, Constant(800, 450, 0, 0));
  ASSERT_EQ(w.rc, 0);
  EXPECT_EQ(w.valid[0], 0);
  EXPECT_EQ(w.valid[1], 0);
  EXPECT_EQ(w.valid[2], 799);
  EXPECT_EQ(w.valid[3], 449);
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 800; ++x)
      ASSERT_EQ(dst.at(0, x, y), (x < 799 && y < 449) ? src.at(0, x, y) : 7) << x << "," << y;

  // dx = 2.5 samples 2.5 pixels to the left: columns 0..2 stay.
  Planar d2(800, 450, QSVL_FORMAT_I444, 7);
  w = WarpWith(src, d2, Constant(800, 450, 2.5f, 0));
  EXPECT_EQ(w.valid[0], 3);
  for (int y = 0; y < 449; ++y) {
    for (int x = 0; x < 3; ++x) ASSERT_EQ(d2.at(0, x, y), 7);
    const int p0 = src.at(0, 0, y), p1 = src.at(0, 1, y);
    ASSERT_EQ(d2.at(0, 3, y), (16 * (16 * p0) + 8 * (16 * p1 - 16 * p0)) >> 8);
  }

  // A folded cell (its top-right corner left of its top-left) is skipped.
  GridXY folded = Constant(800, 450, 0, 0);
  folded.dx[1] = 200.0f;
  Planar d3(800, 450, QSVL_FORMAT_I444, 7);
  ASSERT_EQ(WarpWith(src, d3, folded).rc, 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) ASSERT_EQ(d3.at(0, x, y), 7);

  // The area limits the cells drawn.
  Planar d4(800, 450, QSVL_FORMAT_I444, 7);
  const int32_t area[4] = {130, 130, 200, 200};
  ASSERT_EQ(WarpWith(src, d4, Constant(800, 450, 0, 0), area).rc, 0);
  EXPECT_EQ(d4.at(0, 127, 127), 7);
  EXPECT_EQ(d4.at(0, 128, 128), src.at(0, 128, 128));
  EXPECT_EQ(d4.at(0, 255, 255), src.at(0, 255, 255));
  EXPECT_EQ(d4.at(0, 256, 256), 7);
}

TEST(BlockWarp, RefusesMismatchedImagesAndUnusableGrids) {
  Planar a(64, 48, QSVL_FORMAT_I444), b(64, 48, QSVL_FORMAT_I444), narrow(62, 48, QSVL_FORMAT_I420),
      i420(64, 48, QSVL_FORMAT_I420), grey(64, 48, QSVL_FORMAT_GRAY);
  GridXY g = Constant(64, 48, 0, 0);
  EXPECT_EQ(WarpWith(a, narrow, g).rc, 2);  // the size is checked before the format
  EXPECT_EQ(WarpWith(a, i420, g).rc, 3);
  EXPECT_EQ(WarpWith(grey, grey, g).rc, 3);
  QSVL_OFFSCREEN s = a.Desc(), d = b.Desc();
  EXPECT_EQ(ImagePreprocess_AlignImageWithBlock(&s, &d, nullptr, g.dy.data(), 7, nullptr, nullptr), 2);
  EXPECT_EQ(ImagePreprocess_AlignImageWithBlock(&s, nullptr, g.dx.data(), g.dy.data(), 7, nullptr, nullptr), 2);
  EXPECT_EQ(ImagePreprocess_AlignImageWithBlock(&s, &d, g.dx.data(), g.dy.data(), 0, nullptr, nullptr), 2);
  // Values the fixed-point positions cannot carry.
  for (float bad : {NAN, INFINITY, 1e9f, 3000.0f}) {
    GridXY h = g;
    h.dy[3] = bad;
    EXPECT_EQ(WarpWith(a, b, h).rc, 2) << bad;
  }
  g.dx[0] = 1500.0f;  // far, but representable: nothing drawn from outside
  EXPECT_EQ(WarpWith(a, b, g).rc, 0);
}

TEST(BlockWarp, EdgeFillerCopiesOutsideTheRectangle) {
  Grey noise = tracking_test::Noise(40, 30, 9);
  Planar src = FromGrey(noise, QSVL_FORMAT_NV21), dst(40, 30, QSVL_FORMAT_NV21, 7);
  for (auto& v : src.planes[1]) v = 99;
  QSVL_OFFSCREEN s = src.Desc(), d = dst.Desc();
  const int32_t whole[4] = {0, 0, 40, 30}, wide[4] = {0, 0, 41, 30}, empty[4] = {5, 5, 5, 9},
                inner[4] = {3, 4, 30, 20};
  EXPECT_EQ(ImagePreprocess_FillAlignedImageEdge(&s, &d, whole), 0);
  for (auto v : dst.planes[0]) ASSERT_EQ(v, 7);
  EXPECT_EQ(ImagePreprocess_FillAlignedImageEdge(&s, &d, wide), 2);
  EXPECT_EQ(ImagePreprocess_FillAlignedImageEdge(&s, &d, empty), 2);
  EXPECT_EQ(ImagePreprocess_FillAlignedImageEdge(&s, &d, inner), 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 3 && x < 30 && y >= 4 && y < 20;
      ASSERT_EQ(dst.at(0, x, y), inside ? 7 : src.at(0, x, y));
    }
  EXPECT_EQ(dst.at(1, 3, 1), 99);   // chroma rows 0..1 lie above the rectangle (top 4 -> 2)
  EXPECT_EQ(dst.at(1, 4, 5), 7);    // inside ((3+1)/2*2 = 4 .. 30, 2 .. 10)
  EXPECT_EQ(dst.at(1, 30, 5), 99);
  Planar a(40, 30, QSVL_FORMAT_I444), b(40, 30, QSVL_FORMAT_I444);
  QSVL_OFFSCREEN sa = a.Desc(), sb = b.Desc();
  EXPECT_EQ(ImagePreprocess_FillAlignedImageEdge(&sa, &sb, inner), 3);
}

TEST(PerspectiveWarpNV21, MatchesOpenCvOnRealFrames) {
  Grey raw;
  OPTA_REQUIRE_FRAME(101, raw);
  OPTA_REQUIRE_ORACLE();
  const Grey ref = oracle_test::Blur(raw, 1.5);
  const int W = ref.w, H = ref.h;
  const H8 h = Similar(W, H, 1.0, 1.01, 1.5, -2, 2e-5, 1e-5);
  Planar src = FromGrey(ref, QSVL_FORMAT_NV21), dst(W, H, QSVL_FORMAT_NV21, 0);
  for (size_t i = 0; i < src.planes[1].size(); ++i) src.planes[1][i] = uint8_t(i * 7);
  QSVL_OFFSCREEN s = src.Desc(), d = dst.Desc();
  const double M[4] = {h[0], h[1], h[3], h[4]}, T[2] = {h[2], h[5]}, P[2] = {-h[6], -h[7]};
  int32_t rect[4] = {};
  EXPECT_EQ(ImagePreprocess_AlignWithRefImage_Perspective_NV21(&s, &d, M, T, P, rect), 1);
  EXPECT_EQ(rect[2], W);
  EXPECT_EQ(rect[3], H);
  const Grey cv = oracle_test::Warp(ref, h, "pull");
  int64_t total = 0, off = 0;
  for (int y = 8; y < H - 8; ++y)
    for (int x = 8; x < W - 8; ++x, ++total) {
      const int d = std::abs(int(dst.at(0, x, y)) - int(cv.at(x, y)));
      off += d > 1;
      double u, v;
      oracle_test::Map(h, x, y, &u, &v);
      ASSERT_LE(d, 1.5 + LocalGradient(ref, u, v) * 0.1) << x << "," << y;
    }
  std::printf("NV21 perspective warp vs OpenCV: %.2f%% of %lld pixels more than 1 off\n", 100.0 * off / total,
              (long long)total);
  // Chroma: the source pair nearest to the even pixel's image.
  double u, v;
  oracle_test::Map(h, 100, 60, &u, &v);
  const int cx = int(u + 0.5), cy = int(v + 0.5);
  EXPECT_EQ(dst.at(1, 100, 30), src.at(1, cx & ~1, cy >> 1));
  EXPECT_EQ(dst.at(1, 101, 30), src.at(1, (cx & ~1) + 1, cy >> 1));
}

}  // namespace
