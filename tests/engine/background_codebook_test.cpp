// Tests of the background codebook: the codeword rules at single pixels,
// the bands, the saturating count, the threshold image, and the
// background of a static scene against the per-pixel median.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/background_codebook.h"

namespace {

struct Yuv {
  int w, h;
  std::vector<uint8_t> p[3];
  QSVL_OFFSCREEN d{};
  Yuv(int w_, int h_, uint8_t y = 0, uint8_t u = 128, uint8_t v = 128) : w(w_), h(h_) {
    const uint8_t fill[3] = {y, u, v};
    for (int i = 0; i < 3; ++i) p[i].assign(size_t(w) * h, fill[i]);
    d = QSVL_OFFSCREEN{QSVL_FORMAT_I444, w, h, {p[0].data(), p[1].data(), p[2].data(), nullptr}, {w, w, w, 0}};
  }
  uint8_t& at(int plane, int x, int y) { return p[plane][size_t(y) * w + x]; }
};

struct Book {
  IMAGEPREPROCESS_CODEBOOK* cb;
  Book(int w, int h) : cb(ImagePreprocess_CreateCodeBook(nullptr, w, h)) {}
  ~Book() { ImagePreprocess__FreeCodeBook(nullptr, cb); }
  int count(int x, int y, int k) const { return cb->counts[size_t(y) * cb->stride + x * 5 + k]; }
  int sumY(int x, int y, int k) const { return cb->sumY[size_t(y) * cb->stride + x * 5 + k]; }
};

MERR_CODE Background(Book& b, std::vector<Yuv*> frames, Yuv* bg, Yuv* thr = nullptr) {
  std::vector<QSVL_OFFSCREEN*> d;
  for (Yuv* f : frames) d.push_back(&f->d);
  return ImagePreprocess_CodeBook_GetBackImageAndThreshold(b.cb, d.data(), int(d.size()), &bg->d,
                                                           thr ? &thr->d : nullptr);
}

TEST(BackgroundCodebook, CodewordRules) {
  EXPECT_EQ(ImagePreprocess_CreateCodeBook(nullptr, 0, 5), nullptr);
  {
    Book b(6, 5);
    EXPECT_EQ(b.cb->stride, 40);
    Yuv f(6, 5), bg(6, 5);
    for (int i = 0; i < 30; ++i) f.p[0][i] = uint8_t(i * 7), f.p[1][i] = uint8_t(i), f.p[2][i] = uint8_t(255 - i);
    ASSERT_EQ(Background(b, {&f}, &bg), MERR_NONE);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(bg.p[k], f.p[k]);  // one frame: the background is the frame
    EXPECT_EQ(b.count(3, 2, 0), 1);
    EXPECT_EQ(b.cb->framesAdded, 1);
  }
  {
    // 100, 100, 200 at a pixel: {200, 2} and {200, 1}, background 100.
    Book b(1, 1);
    Yuv a(1, 1, 100), c(1, 1, 200), bg(1, 1);
    ASSERT_EQ(Background(b, {&a, &a, &c}, &bg), MERR_NONE);
    EXPECT_EQ(b.count(0, 0, 0), 2);
    EXPECT_EQ(b.sumY(0, 0, 0), 200);
    EXPECT_EQ(b.count(0, 0, 1), 1);
    EXPECT_EQ(b.sumY(0, 0, 1), 200);
    EXPECT_EQ(bg.p[0][0], 100);
  }
  {
    // Six distinct colours: the sixth replaces codeword 0.
    Book b(1, 1);
    std::vector<Yuv> fs;
    for (int i = 0; i < 6; ++i) fs.emplace_back(1, 1, uint8_t(20 + 40 * i));
    Yuv bg(1, 1);
    std::vector<Yuv*> ptrs;
    for (auto& f : fs) ptrs.push_back(&f);
    ASSERT_EQ(Background(b, ptrs, &bg), MERR_NONE);
    EXPECT_EQ(b.sumY(0, 0, 0), 220);
    EXPECT_EQ(b.sumY(0, 0, 1), 60);
    EXPECT_EQ(bg.p[0][0], 220);  // all counts 1: the first codeword
  }
  {
    // Chroma tolerances decide the match too; a tie keeps the first.
    Book b(1, 1);
    Yuv a(1, 1, 50, 100, 100), near(1, 1, 64, 108, 92), far(1, 1, 50, 100, 115), bg(1, 1);
    ASSERT_EQ(Background(b, {&a, &near, &far, &far}, &bg), MERR_NONE);
    EXPECT_EQ(b.count(0, 0, 0), 2);
    EXPECT_EQ(b.count(0, 0, 1), 2);
    EXPECT_EQ(bg.p[0][0], 57);  // (114 + 1) / 2
    EXPECT_EQ(bg.p[1][0], 104);
  }
}

TEST(BackgroundCodebook, BandsCountsAndCleaning) {
  Book b(3, 7);
  Yuv f(3, 7, 60);
  const int expected[4][2] = {{0, 2}, {2, 4}, {4, 6}, {6, 7}};  // 2, 2, 2, 1 rows
  for (int band = 0; band < 4; ++band) {
    ASSERT_EQ(ImagePreprocess_CodeBook_CleanData(b.cb), MERR_NONE);
    ASSERT_EQ(ImagePreprocess_CodeBook_Update(b.cb, &f.d, band, 4), MERR_NONE);
    for (int y = 0; y < 7; ++y)
      EXPECT_EQ(b.count(1, y, 0), (y >= expected[band][0] && y < expected[band][1]) ? 1 : 0) << band << " " << y;
    EXPECT_EQ(b.cb->framesAdded, band == 0 ? 1 : 0);
  }
  EXPECT_EQ(ImagePreprocess_CodeBook_Update(b.cb, &f.d, 4, 4), MERR_INVALID_PARAM);
  Yuv wrong(4, 7);
  EXPECT_EQ(ImagePreprocess_CodeBook_SetFrame(b.cb, &wrong.d), MERR_INVALID_PARAM);

  // The count saturates at 255: the cluster keeps its mean, later frames
  // of another colour do not overtake it by wrapping.
  Book s(1, 1);
  Yuv g(1, 1, 201), other(1, 1, 30), bg(1, 1);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(ImagePreprocess_CodeBook_SetFrame(s.cb, &g.d), MERR_NONE);
  EXPECT_EQ(s.count(0, 0, 0), 255);
  EXPECT_EQ(s.sumY(0, 0, 0), 255 * 201);
  for (int i = 0; i < 10; ++i) ImagePreprocess_CodeBook_SetFrame(s.cb, &other.d);
  ASSERT_EQ(ImagePreprocess_CodeBook_GetBackImage(s.cb, &bg.d), MERR_NONE);
  EXPECT_EQ(bg.p[0][0], 201);
}

TEST(BackgroundCodebook, ThresholdImage) {
  struct Case {
    std::vector<int> ys;
    int bgY, ty, tu;
  } cases[] = {
      {{80, 80, 80, 80}, 80, 4, 2},                  // four inliers, no spread: the floors
      {{80, 90, 70, 80, 80, 80}, 80, 4, 2},          // (4 + 20) / 8 = 3, raised to 4
      {{80, 80, 80, 80, 95, 95, 95, 95}, 88, 5, 2},  // mean drifts to 88: (6 + 60) / 12 = 5
      {{80, 80, 80}, 80, 15, 8},                     // three inliers of three: the tolerances
      {{80, 80}, 80, 128, 128},                      // too few frames
  };
  for (const auto& c : cases) {
    Book b(2, 2);
    std::vector<Yuv> fs;
    for (int y : c.ys) fs.emplace_back(2, 2, uint8_t(y));
    std::vector<Yuv*> ptrs;
    for (auto& f : fs) ptrs.push_back(&f);
    Yuv bg(2, 2), thr(2, 2);
    ASSERT_EQ(Background(b, ptrs, &bg, &thr), MERR_NONE);
    EXPECT_EQ(bg.p[0][3], c.bgY) << c.ys.size();
    EXPECT_EQ(thr.p[0][3], c.ty) << c.ys.size();
    EXPECT_EQ(thr.p[1][0], c.tu) << c.ys.size();
    EXPECT_EQ(thr.p[2][1], c.tu) << c.ys.size();
  }
}

// A static scene (a real street frame) under sensor noise with an object
// moving across it: the background is the per-pixel median wherever the
// object stays for less than half the frames.
TEST(BackgroundCodebook, StaticSceneMatchesPerPixelMedian) {
  std::ifstream pgm(std::string(OPTA_BURST_FRAMES_DIR) + "/frame_000100.pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  if (!(pgm >> magic >> w >> h >> maxval)) GTEST_SKIP() << "street frames not decoded (needs the data and djpeg)";
  pgm.get();
  std::vector<uint8_t> scene(size_t(w) * h);
  pgm.read(reinterpret_cast<char*>(scene.data()), std::streamsize(scene.size()));
  const int hw = w / 2, hh = h / 2, n = 9;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> noise(-3, 3);
  std::vector<Yuv> fs;
  std::vector<int> covered(size_t(hw) * hh, 0);
  for (int f = 0; f < n; ++f) {
    fs.emplace_back(hw, hh);
    Yuv& im = fs.back();
    for (int y = 0; y < hh; ++y)
      for (int x = 0; x < hw; ++x) {
        const int v = scene[size_t(2 * y) * w + 2 * x] + noise(rng);
        im.at(0, x, y) = uint8_t(std::clamp(v, 0, 255));
        im.at(1, x, y) = uint8_t(std::clamp(120 + noise(rng), 0, 255));
        im.at(2, x, y) = uint8_t(std::clamp(135 + noise(rng), 0, 255));
      }
    // A 24 x 24 object, 15 pixels further right in every frame.
    for (int y = 40; y < 64; ++y)
      for (int x = 10 + 15 * f; x < 34 + 15 * f && x < hw; ++x) {
        im.at(0, x, y) = uint8_t(255 - im.at(0, x, y));
        im.at(1, x, y) = 60;
        covered[size_t(y) * hw + x] += 1;
      }
  }
  std::vector<Yuv*> ptrs;
  for (auto& f : fs) ptrs.push_back(&f);
  Book b(hw, hh);
  Yuv bg(hw, hh);
  ASSERT_EQ(Background(b, ptrs, &bg), MERR_NONE);
  int worst = 0, checked = 0;
  double sum = 0;
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < hw; ++x) {
      if (covered[size_t(y) * hw + x] * 2 >= n) continue;
      for (int plane = 0; plane < 3; ++plane) {
        std::vector<int> v;
        for (auto& f : fs) v.push_back(f.at(plane, x, y));
        std::nth_element(v.begin(), v.begin() + n / 2, v.end());
        const int d = std::abs(bg.at(plane, x, y) - v[n / 2]);
        worst = std::max(worst, d);
        sum += d;
        ++checked;
      }
    }
  std::printf("background vs per-pixel median: %d samples, mean |d| %.3f, worst %d\n", checked, sum / checked, worst);
  EXPECT_LE(worst, 3);
  EXPECT_LT(sum / checked, 1.0);
}

}  // namespace
