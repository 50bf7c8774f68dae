// The smile trainer's photo variants: the canvas a variant draws and the
// mouth position the trainer maps onto it must agree, or every mouth
// window of a turned or rescaled variant would be labelled off the mouth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "smile_patch_maker.h"
#include "smile_windows.h"

namespace {

using namespace smileblink_tools;

constexpr int kSide = 64, kCanvas = 208;

// A flat photo with one bright 2 x 2 block whose centre is (x, y).
std::vector<uint8_t> DotPhoto(int x, int y) {
  std::vector<uint8_t> p(kSide * kSide, 60);
  for (int dy = -1; dy < 1; ++dy)
    for (int dx = -1; dx < 1; ++dx) p[static_cast<size_t>(y + dy) * kSide + x + dx] = 250;
  return p;
}

// The brightness-weighted centre of the canvas pixels brighter than the
// photo and the mid-grey border.
void BrightCentre(const std::vector<uint8_t>& canvas, int n, double* cx, double* cy) {
  double sum = 0, sx = 0, sy = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double w = std::max(0, canvas[static_cast<size_t>(y) * n + x] - 160);
      sum += w, sx += w * (x + 0.5), sy += w * (y + 0.5);
    }
  *cx = sx / sum, *cy = sy / sum;
}

TEST(SmileVariantTest, CanvasDrawsThePhotoWhereTheMappingPutsIt) {
  struct Case {
    double scale, degrees, shiftX, shiftY;
    int dotX, dotY;
  };
  const Case cases[] = {{2, 0, 0, 0, 32, 48}, {1.6, 7, 3, -2, 20, 46}, {2.6, -7, -4, 4, 44, 50},
                        {2.2, 5, 0, 3, 10, 12}};
  PatchMaker maker;
  for (const Case& c : cases) {
    PhotoVariant v;
    v.scale = c.scale;
    v.angle = c.degrees * 3.14159265358979 / 180;
    v.shiftX = c.shiftX, v.shiftY = c.shiftY;
    const auto photo = DotPhoto(c.dotX, c.dotY);
    FacePatches patches;
    maker.MakeVariant(photo.data(), kSide, kCanvas, v, &patches);  // no face: only the canvas matters
    ASSERT_EQ(maker.canvas().size(), static_cast<size_t>(kCanvas) * kCanvas);
    double want_x, want_y, got_x, got_y;
    PhotoToCanvas(v, kSide, kCanvas, c.dotX, c.dotY, &want_x, &want_y);
    BrightCentre(maker.canvas(), kCanvas, &got_x, &got_y);
    EXPECT_NEAR(got_x, want_x, 0.6) << "scale " << c.scale << ", turn " << c.degrees;
    EXPECT_NEAR(got_y, want_y, 0.6) << "scale " << c.scale << ", turn " << c.degrees;
  }
}

TEST(SmileVariantTest, PlainVariantMatchesThePlainZoom) {
  // Scale 2 without turn or shift on the 208 canvas is Make's zoom 2, pad 40.
  PatchMaker maker;
  const auto photo = DotPhoto(25, 40);
  FacePatches p;
  maker.Make(photo.data(), kSide, 2, 40, &p);
  const std::vector<uint8_t> plain = maker.canvas();
  maker.MakeVariant(photo.data(), kSide, kCanvas, PhotoVariant{}, &p);
  EXPECT_EQ(maker.canvas(), plain);
  double x, y;
  PhotoToCanvas(PhotoVariant{}, kSide, kCanvas, 25, 40, &x, &y);
  EXPECT_DOUBLE_EQ(x, 40 + 25 * 2.0);
  EXPECT_DOUBLE_EQ(y, 40 + 40 * 2.0);
}

TEST(SmileVariantTest, TeacherMouthReachesEveryVariantOfAPhoto) {
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("smile_variant_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())))
                              .string();
  std::filesystem::create_directories(dir);
  // One photo, then a variant of it (the variant's zoom column is its
  // scale, its padding 0, then turn, shift x, y, canvas side, photo side).
  const std::string crops = "\t60\t100\t88\t70\t60\t100\t88\t70\t60\t100\t88\t70";
  {
    std::ofstream tsv(dir + "/patches.tsv");
    tsv << "0\tgenki\tfile0001.jpg\t1\t0\t0\t1\t40\t40\t167\t167" << crops << "\t104\t138\t40\t2\t40\n";
    tsv << "0\tgenki\tfile0001.jpg\t1\t0\t0\t1\t40\t40\t167\t167" << crops
        << "\t100\t130\t44\t2.2\t0\t0.1\t3\t-2\t208\t64\n";
    std::ofstream u8(dir + "/patches.u8", std::ios::binary);
    const std::vector<char> bytes(2 * kCropModes * kPatchBytes, 0);
    u8.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::ofstream teacher(dir + "/teacher.tsv");
    teacher << "genki\tfile0001.jpg\t1\t0\t30.5\t47.0\t18.0\t0.9\n";
  }
  MouthData data;
  ASSERT_TRUE(ReadMouthData(dir, &data));
  ASSERT_EQ(data.faces.size(), 2u);
  for (const MouthFace& f : data.faces) {
    EXPECT_TRUE(f.mouthFromTeacher);
    EXPECT_EQ(f.bigSmile, 1);
    EXPECT_DOUBLE_EQ(f.happy, 0.9);
  }
  EXPECT_FALSE(data.faces[0].variant);
  EXPECT_DOUBLE_EQ(data.faces[0].mouthX, 40 + 30.5 * 2);
  EXPECT_DOUBLE_EQ(data.faces[0].mouthY, 40 + 47.0 * 2);
  EXPECT_DOUBLE_EQ(data.faces[0].mouthW, 36);
  ASSERT_TRUE(data.faces[1].variant);
  PhotoVariant v;
  v.scale = 2.2, v.angle = 0.1, v.shiftX = 3, v.shiftY = -2;
  double x, y;
  PhotoToCanvas(v, kSide, kCanvas, 30.5, 47.0, &x, &y);
  EXPECT_DOUBLE_EQ(data.faces[1].mouthX, x);
  EXPECT_DOUBLE_EQ(data.faces[1].mouthY, y);
  EXPECT_DOUBLE_EQ(data.faces[1].mouthW, 18 * 2.2);
  std::filesystem::remove_all(dir);
}

}  // namespace
