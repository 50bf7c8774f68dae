// Face-region crops: upright, flipped and quarter-turned crops of every
// accepted pixel format, the 30-degree rotations, and the bilinear zoom.
// Sources are allocated to their exact size so the address sanitizer
// catches any read outside them. The rotations are also compared with
// OpenCV by opencv_oracle_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "face_crop.h"
#include "pool_fixture.h"

using namespace qsmbd;

namespace {

struct Source {
  Source(uint32_t format, int w, int h, int bytesPerPixel)
      : bpp(bytesPerPixel), pixels(static_cast<size_t>(w) * bytesPerPixel * h) {
    img.u32PixelArrayFormat = format;
    img.i32Width = w;
    img.i32Height = h;
    img.ppu8Plane[0] = pixels.data();
    img.pi32Pitch[0] = w * bytesPerPixel;
  }
  uint8_t* at(int x, int y) { return pixels.data() + static_cast<size_t>(y) * img.pi32Pitch[0] + x * bpp; }
  int bpp;
  std::vector<uint8_t> pixels;
  QSVL_OFFSCREEN img{};
};

Source Grey(int w, int h, uint32_t seed) {
  Source s(0x701, w, h, 1);
  std::mt19937 rng(seed);
  for (uint8_t& p : s.pixels) p = static_cast<uint8_t>(rng());
  return s;
}

struct PatchImage {
  PatchImage(int w, int h) { im = QSMBD_qfCreateImage({w, h}, kDepth8U, 1, nullptr); }
  ~PatchImage() { QSMBD_qfReleaseImage(&im, nullptr); }
  uint8_t at(int c, int r) const { return im->data[r * im->widthStep + c]; }
  void Fill(uint8_t v) { std::memset(im->data, v, static_cast<size_t>(im->widthStep) * im->height); }
  bool All(uint8_t v) const {
    for (int r = 0; r < im->height; ++r)
      for (int c = 0; c < im->width; ++c)
        if (at(c, r) != v) return false;
    return true;
  }
  qfImage* im;
};

TEST(SmileBlinkCrop, QuarterTurnsAndFlipsOfAGreyRegion) {
  Source src = Grey(61, 61, 1);
  PatchImage p(60, 60);
  auto S = [&](int x, int y) { return *src.at(x, y); };
  struct Case {
    int orient, mirror;
    int (*x)(int c, int r);
    int (*y)(int c, int r);
  } cases[] = {
      {1, 0, [](int c, int) { return c; }, [](int, int r) { return r; }},
      {13, 0, [](int c, int) { return c; }, [](int, int r) { return r; }},
      {1, 1, [](int c, int) { return 59 - c; }, [](int, int r) { return r; }},
      {4, 0, [](int c, int) { return c; }, [](int, int r) { return 59 - r; }},
      {4, 1, [](int c, int) { return 59 - c; }, [](int, int r) { return 59 - r; }},  // half turn
      {2, 0, [](int, int r) { return r; }, [](int c, int) { return 60 - c; }},
      {3, 0, [](int, int r) { return 60 - r; }, [](int c, int) { return c; }},
      {2, 1, [](int, int r) { return r; }, [](int c, int) { return c + 1; }},
  };
  for (const Case& k : cases) {
    p.Fill(7);
    EXPECT_EQ(QSMBD_qfCvtSizeColor(p.im, {0, 0}, {60, 60}, &src.img, k.mirror, k.orient), 0);
    for (int r = 0; r < 60; ++r)
      for (int c = 0; c < 60; ++c)
        ASSERT_EQ(p.at(c, r), S(k.x(c, r), k.y(c, r))) << "code " << k.orient << " mirror " << k.mirror << " at " << c << "," << r;
  }
}

TEST(SmileBlinkCrop, TurnsMakeTheHeadPointUp) {
  // A bright mark where the top of the head is for each code: left for 90
  // degrees (code 2), right for 270 (code 3), below for 180 (code 4 with
  // the mirror flag, the half turn).
  struct Case {
    int orient, mirror, markX, markY;
  } cases[] = {{1, 0, 20, 2}, {2, 0, 2, 20}, {3, 0, 37, 20}, {4, 1, 20, 37}};
  for (const Case& k : cases) {
    Source src(0x802, 41, 41, 1);
    for (int y = -2; y <= 2; ++y)
      for (int x = -2; x <= 2; ++x) *src.at(k.markX + x, k.markY + y) = 250;
    PatchImage p(40, 40);
    QSMBD_qfCvtSizeColor(p.im, {0, 0}, {40, 40}, &src.img, k.mirror, k.orient);
    EXPECT_GT(p.at(20, 2), 200) << k.orient;
    EXPECT_LT(p.at(20, 37), 50) << k.orient;
  }
}

TEST(SmileBlinkCrop, ColumnAddressingOfEveryGreyLayout) {
  struct Case {
    uint32_t format;
    int bpp;
    int (*byteOf)(int x);
  } cases[] = {
      {0x601, 1, [](int x) { return x; }},     {0x603, 1, [](int x) { return x; }},
      {0x605, 1, [](int x) { return x; }},     {0x701, 1, [](int x) { return x; }},
      {0x801, 1, [](int x) { return x; }},     {0x802, 1, [](int x) { return x; }},
      {0x803, 1, [](int x) { return x; }},     {0x501, 2, [](int x) { return 2 * x; }},
      {0x502, 2, [](int x) { return 2 * x; }}, {0x503, 2, [](int x) { return 2 * x + 1; }},
      {0x504, 2, [](int x) { return 2 * x + 1; }},
      {0xB03, 2, [](int x) { return 16 * (x >> 3) + (x & 7); }},
  };
  for (const Case& k : cases) {
    for (int orient : {1, 2}) {
      Source src(k.format, 24, 9, k.bpp);
      std::memset(src.pixels.data(), 0xEE, src.pixels.size());
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 24; ++x) src.at(0, y)[k.byteOf(x)] = static_cast<uint8_t>(10 * x + y);
      PatchImage p(orient == 1 ? 23 : 8, orient == 1 ? 8 : 23);
      QSMBD_qfCvtSizeColor(p.im, {0, 0}, {23, 8}, &src.img, 0, orient);
      for (int r = 0; r < p.im->height; ++r)
        for (int c = 0; c < p.im->width; ++c) {
          const int x = orient == 1 ? c : r, y = orient == 1 ? r : 8 - c;
          ASSERT_EQ(p.at(c, r), 10 * x + y) << std::hex << k.format << std::dec << " code " << orient;
        }
    }
  }
}

TEST(SmileBlinkCrop, ColourFormatsInterpolateChannelsThenFormGrey) {
  // Uniform sources give the format's grey of one pixel.
  struct Case {
    uint32_t format;
    int bpp;
    std::vector<uint8_t> pixel;
    int grey;
  } cases[] = {
      {0x201, 3, {0, 0, 255}, 54},              // red: (13938 x 255) >> 16
      {0x201, 3, {255, 255, 255}, 255},         // the weights sum to 65,537
      {0x302, 4, {0, 255, 0, 99}, 182},         // green, fourth byte ignored
      {0x105, 2, {0x00, 0xF8}, 74},             // 0xF800 is red: (306 x 248) >> 10
      {0x101, 2, {0x00, 0xF8}, 28},             // the same word is blue here
      {0x101, 2, {0xE0, 0x07}, 147},            // green 252: (601 x 252) >> 10
  };
  for (const Case& k : cases) {
    Source src(k.format, 6, 5, k.bpp);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) std::memcpy(src.at(x, y), k.pixel.data(), k.bpp);
    PatchImage p(3, 2);
    QSMBD_qfCvtSizeColor(p.im, {0, 0}, {5, 4}, &src.img, 0, 1);
    EXPECT_TRUE(p.All(static_cast<uint8_t>(k.grey))) << std::hex << k.format << " " << std::dec << int(p.at(0, 0));
  }
  // Half way between two colours: interpolating the channels first gives
  // 176 here, interpolating the two greys would give 177.
  Source src(0x201, 3, 1, 3);
  const uint8_t left[3] = {1, 221, 199}, right[3] = {117, 136, 228};  // B, G, R
  std::memcpy(src.at(0, 0), left, 3);
  std::memcpy(src.at(1, 0), right, 3);
  std::memcpy(src.at(2, 0), right, 3);
  PatchImage p(4, 1);
  QSMBD_qfCvtSizeColor(p.im, {0, 0}, {2, 1}, &src.img, 0, 1);
  EXPECT_EQ(p.at(0, 0), (13938 * 199 + 46869 * 221 + 4730 * 1) >> 16);
  EXPECT_EQ(p.at(1, 0), 176);  // sampled at x = 0.5
}

TEST(SmileBlinkCrop, UnsupportedInputsWriteNothing) {
  Source src = Grey(20, 20, 2);
  PatchImage p(10, 10);
  p.Fill(9);
  QSMBD_qfCvtSizeColor(p.im, {0, 0}, {10, 10}, &src.img, 0, 5);   // a rotation code
  QSMBD_qfCvtSizeColor(p.im, {0, 0}, {10, 10}, &src.img, 0, 0);
  QSMBD_qfCvtSizeColor(p.im, {0, 0}, {10, 10}, &src.img, 0, 14);
  QSMBD_qfCvtSizeColor(p.im, {0, 0}, {40000, 10}, &src.img, 0, 1);  // size of 2^15 or more
  Source rgb32(0x301, 20, 20, 4);
  QSMBD_qfCvtSizeColor(p.im, {0, 0}, {10, 10}, &rgb32.img, 0, 1);
  EXPECT_TRUE(p.All(9));
  p.im->height = 0;
  EXPECT_EQ(QSMBD_qfCvtSizeColor(p.im, {0, 0}, {10, 10}, &src.img, 0, 1), 0);
  EXPECT_EQ(QSMBD_qfCvtSizeColor(nullptr, {0, 0}, {10, 10}, &src.img, 0, 1), 0);
}

TEST(SmileBlinkCrop, RegionsAtAndBeyondTheImageBorderStayInside) {
  // Sources of exact size: any read past them is a sanitizer error.
  for (uint32_t format : {0x701u, 0x201u, 0x105u, 0xB03u}) {
    const int bpp = format == 0x701 ? 1 : format == 0x201 ? 3 : 2;
    Source src(format, 37, 23, bpp);
    std::mt19937 rng(format);
    for (uint8_t& v : src.pixels) v = static_cast<uint8_t>(rng());
    PatchImage p(16, 12);
    const MPOINT corners[] = {{37 - 20, 23 - 15}, {0, 0}, {30, 20}, {-5, -5}, {36, 22}};
    for (const MPOINT& c : corners)
      for (int orient : {1, 2, 3, 4, 13})
        for (int mirror : {0, 1}) QSMBD_qfCvtSizeColor(p.im, c, {20, 15}, &src.img, mirror, orient);
  }
  // The far-edge rule on a region that ends at the image's last row: code 2
  // starts at row y0 + h, one past the region; with the image ending there
  // the last row is repeated.
  Source src = Grey(16, 16, 3);
  PatchImage p(16, 16);
  QSMBD_qfCvtSizeColor(p.im, {0, 0}, {16, 16}, &src.img, 0, 2);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(p.at(0, r), *src.at(r, 15));
}

TEST(SmileBlinkRotate, CodesFormatsAndCoefficients) {
  Source src = Grey(80, 80, 4);
  PatchImage p(40, 40);
  int32_t c[4] = {1, 2, 3, 4};
  p.Fill(9);
  for (int orient : {1, 4, 13, 0, 13}) {
    EXPECT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(nullptr, p.im, {20, 20}, {40, 40}, &src.img, 0, orient, {40, 40}, c, c + 1, c + 2, c + 3),
              MERR_INVALID_PARAM);
  }
  EXPECT_TRUE(p.All(9));
  EXPECT_EQ(c[0], 1);

  Source rgb32(0x302, 80, 80, 4);
  EXPECT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(nullptr, p.im, {20, 20}, {40, 40}, &rgb32.img, 0, 5, {40, 40}, c, c + 1, c + 2, c + 3),
            MERR_UNSUPPORTED);
  EXPECT_TRUE(p.All(255));
  // Scale 1, 30 degrees: c0 = trunc(0.8660254 x 32768), c1 = 16384; the
  // corner (20, 20) turned about (40, 40).
  EXPECT_EQ(c[0], 28377);
  EXPECT_EQ(c[1], 16384);
  EXPECT_EQ(c[2], (40 << 15) + (-20) * 28378 + (-20) * 16384);
  EXPECT_EQ(c[3], (40 << 15) - (-20) * 16384 + (-20) * 28378);

  // No memory for the row arrays: 4 and nothing written.
  std::vector<uint8_t> tiny(64);
  MMEM_POOL pool = MMemMgrCreate(tiny.data(), tiny.size());
  p.Fill(9);
  EXPECT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(pool, p.im, {20, 20}, {40, 40}, &src.img, 0, 6, {40, 40}, c, c + 1, c + 2, c + 3),
            MERR_NO_MEMORY);
  EXPECT_TRUE(p.All(9));
  MMemMgrDestroy(pool);
}

TEST(SmileBlinkRotate, TheHeadPointsUpForEveryCode) {
  const double angles[] = {30, 60, 120, 150, 210, 240, 300, 330};
  for (int k = 0; k < 8; ++k) {
    const double a = angles[k] * M_PI / 180.0;
    Source src(0x801, 101, 101, 1);
    // The top of the head lies at (-sin, -cos) from the face centre.
    const int mx = static_cast<int>(std::lround(50 - 20 * std::sin(a)));
    const int my = static_cast<int>(std::lround(50 - 20 * std::cos(a)));
    for (int y = -3; y <= 3; ++y)
      for (int x = -3; x <= 3; ++x) *src.at(mx + x, my + y) = 240;
    PatchImage p(40, 40);
    int32_t c[4];
    // Corner of the upright 40 x 40 box around the centre (50, 50).
    ASSERT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(nullptr, p.im, {30, 30}, {40, 40}, &src.img, 0, k + 5, {50, 50}, c, c + 1, c + 2, c + 3), 0);
    EXPECT_GT(p.at(20, 0), 200) << angles[k];
    EXPECT_LT(p.at(20, 39), 30) << angles[k];
    EXPECT_LT(p.at(0, 20) + p.at(39, 20), 60) << angles[k];
  }
}

TEST(SmileBlinkRotate, OutsideStaysWhiteAndTheMirrorKeepsTheBorder) {
  Source src(0x701, 50, 50, 1);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) *src.at(x, y) = static_cast<uint8_t>(x * 4);
  PatchImage plain(30, 30), mirrored(30, 30);
  int32_t c[4];
  // A region hanging over the top-right corner, turned 30 degrees.
  for (int mirror : {0, 1}) {
    ASSERT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(nullptr, mirror ? mirrored.im : plain.im, {30, -10}, {30, 30}, &src.img, mirror, 12,
                                                {45, 5}, c, c + 1, c + 2, c + 3), 0);
  }
  int white = 0;
  for (int r = 0; r < 30; ++r) {
    int first = 0, last = 29;
    while (first < 30 && plain.at(first, r) == 255) ++first;
    while (last >= first && plain.at(last, r) == 255) --last;
    for (int col = 0; col < 30; ++col) {
      const int64_t X = c[2] + int64_t(col) * c[0] + int64_t(r) * c[1];
      const int64_t Y = c[3] - int64_t(col) * c[1] + int64_t(r) * c[0];
      const bool inside = X >= 0 && Y >= 0 && (X >> 15) <= 48 && (Y >> 15) <= 48;
      if (!inside) {
        ++white;
        ASSERT_EQ(plain.at(col, r), 255) << col << "," << r;
        ASSERT_EQ(mirrored.at(col, r), 255) << col << "," << r;
      } else {
        ASSERT_EQ(mirrored.at(col, r), plain.at(first + last - col, r)) << col << "," << r;
      }
    }
  }
  EXPECT_GT(white, 100);
  // A region wholly outside: all white, result 0.
  EXPECT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(nullptr, plain.im, {500, 500}, {30, 30}, &src.img, 0, 5, {515, 515}, c, c + 1, c + 2, c + 3), 0);
  EXPECT_TRUE(plain.All(255));
}

TEST(SmileBlinkRotate, FormatsAndTheImageBorder) {
  struct Case {
    uint32_t format;
    int bpp;
  } cases[] = {{0x601, 1}, {0x803, 1}, {0x501, 2}, {0x201, 3}, {0x204, 3}};
  for (const Case& k : cases) {
    Source src(k.format, 33, 27, k.bpp);
    std::mt19937 rng(k.format);
    for (uint8_t& v : src.pixels) v = static_cast<uint8_t>(rng());
    PatchImage p(20, 20);
    int32_t c[4];
    for (int orient = 5; orient <= 12; ++orient)
      for (const MPOINT& corner : {MPOINT{0, 0}, MPOINT{13, 7}, MPOINT{20, 15}})
        ASSERT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(nullptr, p.im, corner, {20, 20}, &src.img, orient & 1, orient,
                                                    {corner.x + 10, corner.y + 10}, c, c + 1, c + 2, c + 3), 0);
  }
  // Grey of a colour pixel: (6969 R + 23434 G + 2365 B) >> 15, bytes B, G, R
  // for 0x201 and R, G, B for 0x204.
  for (uint32_t format : {0x201u, 0x204u}) {
    Source src(format, 40, 40, 3);
    for (int i = 0; i < 40 * 40; ++i) {
      src.pixels[3 * i + (format == 0x201 ? 2 : 0)] = 255;
    }
    PatchImage p(10, 10);
    int32_t c[4];
    ASSERT_EQ(QSMBD_qfCvtClr_rotate_resize_crop(nullptr, p.im, {15, 15}, {10, 10}, &src.img, 0, 5, {20, 20}, c, c + 1, c + 2, c + 3), 0);
    EXPECT_TRUE(p.All(54)) << std::hex << format;
  }
}

TEST(SmileBlinkZoom, CopyAverageAndTheLadderSteps) {
  Source src = Grey(48, 38, 5);
  std::vector<uint8_t> out(48 * 38);
  ASSERT_EQ(QSMBD_Zoom_bilinear(out.data(), 48, 1024, 48, src.pixels.data(), 48, 38, 48, 38), 0);
  EXPECT_EQ(out, src.pixels);
  std::vector<uint8_t> half(24 * 19);
  QSMBD_Zoom_bilinear(half.data(), 48, 2048, 24, src.pixels.data(), 24, 19, 48, 38);
  for (int r = 0; r < 19; ++r)
    for (int c = 0; c < 24; ++c) {
      const int sum = *src.at(2 * c, 2 * r) + *src.at(2 * c + 1, 2 * r) + *src.at(2 * c, 2 * r + 1) + *src.at(2 * c + 1, 2 * r + 1);
      ASSERT_EQ(half[r * 24 + c], sum / 4);
    }
  // The detectors' ladder, 1.15 per step: the last sample's right neighbour
  // lies one past the source and is clamped to its last column.
  const int sizes[][2] = {{42, 33}, {36, 29}, {32, 25}, {27, 22}};
  for (int k = 1; k <= 4; ++k) {
    const int step = static_cast<int>(std::lround(1024 * std::pow(1.15, k)));
    std::vector<uint8_t> z(sizes[k - 1][0] * sizes[k - 1][1]);
    QSMBD_Zoom_bilinear(z.data(), 48, step, sizes[k - 1][0], src.pixels.data(), sizes[k - 1][0], sizes[k - 1][1], 48, 38);
  }
  EXPECT_EQ(QSMBD_Zoom_bilinear(out.data(), 48, 1024, 48, nullptr, 48, 38, 48, 38), MERR_INVALID_PARAM);
}

}  // namespace
