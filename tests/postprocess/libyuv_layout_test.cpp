// Layout-only conversions against libyuv: copies between planar,
// semi-planar and packed YUV, turns and mirrors, and RGB byte orders must
// agree exactly (no colour arithmetic is involved).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include <libyuv.h>

#include "mpp_test_image.h"
#include "test_data.h"

namespace {

using mpp_test::FillRandom;
using mpp_test::Image;
using mpp_test::MakeImage;
using mpp_test::Param;

// One conversion and its reference. w and h are the source size; the destination size follows from
// them and the orientation through DstW and DstH. The oracle has to fill d from s with libyuv
// alone, since its output is what the tested conversion is judged by.
struct Case {
  const char* name;
  uint32_t src, dst;
  int32_t w, h;
  // Bit 0 set means a quarter turn, which swaps width and height. The table below uses 0 for
  // upright, 2 for a mirror, and 3, 6 and 5 for libyuv's turns by 90, 180 and 270 degrees.
  uint32_t orientation;
  std::function<void(Image& s, Image& d)> oracle;
};

// Destination extents of an orientation.
int32_t DstW(const Case& c) { return (c.orientation & 1) ? c.h : c.w; }
// A 130x70 source with orientation 3 has bit 0 set and gives a 70x130 destination; orientations 2
// and 6 have it clear and keep 130x70.
int32_t DstH(const Case& c) { return (c.orientation & 1) ? c.w : c.h; }

// Twelve conversions at five sizes make 60 cases; three turns and one mirror at three sizes add
// 12, so the list holds 72. A new entry needs a format pair on which both sides agree exactly,
// because the test that runs the list allows no tolerance.
std::vector<Case> Cases() {
  using namespace libyuv;
  std::vector<Case> cases;
  // The odd sizes reach the rounding up of halved chroma: 67x35 luma has 34x18 chroma samples, and
  // 1x1 still has one. 33x1 has a single row, with no second row to pair it with.
  for (auto [w, h] : {std::pair{64, 48}, {67, 35}, {2, 2}, {1, 1}, {33, 1}}) {
    cases.push_back({"I420ToNV21", MPAF_I420, MPAF_OTHERS_NV21, w, h, 0, [](Image& s, Image& d) {
                       // libyuv wants the address of the first byte of the interleaved chroma, so
                       // the start of the storage, data[1], is passed and not the plane pointer.
                       // NV21 stores V first in each pair.
                       I420ToNV21(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.plane[0], d.pitch[0], d.data[1].data(), d.pitch[1], s.w, s.h);
                     }});
    // The arguments equal those of the NV21 case. Format code and libyuv function must change
    // together, or the expected picture would have U and V swapped.
    cases.push_back({"I420ToNV12", MPAF_I420, MPAF_OTHERS_NV12, w, h, 0, [](Image& s, Image& d) {
                       I420ToNV12(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.plane[0], d.pitch[0], d.data[1].data(), d.pitch[1], s.w, s.h);
                     }});
    cases.push_back({"NV21ToI420", MPAF_OTHERS_NV21, MPAF_I420, w, h, 0, [](Image& s, Image& d) {
                       NV21ToI420(s.plane[0], s.pitch[0], s.data[1].data(), s.pitch[1], d.plane[0],
                                  d.pitch[0], d.plane[1], d.pitch[1], d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    cases.push_back({"NV12ToI420", MPAF_OTHERS_NV12, MPAF_I420, w, h, 0, [](Image& s, Image& d) {
                       NV12ToI420(s.plane[0], s.pitch[0], s.data[1].data(), s.pitch[1], d.plane[0],
                                  d.pitch[0], d.plane[1], d.pitch[1], d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    // Luma is copied and the two bytes of each chroma pair change places: V 10 and U 20, stored as
    // 10 20, become 20 10.
    cases.push_back({"NV21ToNV12", MPAF_OTHERS_NV21, MPAF_OTHERS_NV12, w, h, 0, [](Image& s, Image& d) {
                       NV21ToNV12(s.plane[0], s.pitch[0], s.data[1].data(), s.pitch[1], d.plane[0],
                                  d.pitch[0], d.data[1].data(), d.pitch[1], s.w, s.h);
                     }});
    // libyuv fills both chroma planes with 128, so the expected picture has neutral chroma and not
    // planes left as they were.
    cases.push_back({"I400ToI420", MPAF_GRAY8, MPAF_I420, w, h, 0, [](Image& s, Image& d) {
                       I400ToI420(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                  d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    // Both formats hold a chroma row for each luma row, so no rows are averaged and the result can
    // be exact.
    cases.push_back({"YUY2ToI422", MPAF_YUYV, MPAF_I422H, w, h, 0, [](Image& s, Image& d) {
                       YUY2ToI422(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                  d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    // In UYVY the first byte is U and libyuv counts from there, hence the start of data[0].
    cases.push_back({"UYVYToI422", MPAF_UYVY, MPAF_I422H, w, h, 0, [](Image& s, Image& d) {
                       UYVYToI422(s.data[0].data(), s.pitch[0], d.plane[0], d.pitch[0], d.plane[1],
                                  d.pitch[1], d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    // One chroma row serves two luma rows, so going from 4:2:0 to packed 4:2:2 repeats rows and
    // needs no arithmetic.
    cases.push_back({"I420ToYUY2", MPAF_I420, MPAF_YUYV, w, h, 0, [](Image& s, Image& d) {
                       I420ToYUY2(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.plane[0], d.pitch[0], s.w, s.h);
                     }});
    cases.push_back({"I422ToUYVY", MPAF_I422H, MPAF_UYVY, w, h, 0, [](Image& s, Image& d) {
                       I422ToUYVY(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.data[0].data(), d.pitch[0], s.w, s.h);
                     }});
    // libyuv's ARGB lies in memory as blue, green, red, alpha and its RGB24 as blue, green, red,
    // so this drops each fourth byte and keeps the order of the rest.
    cases.push_back({"ARGBToRGB24", MPAF_RGB32_R8G8B8, MPAF_RGB24_R8G8B8, w, h, 0, [](Image& s, Image& d) {
                       ARGBToRGB24(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], s.w, s.h);
                     }});
    // The first and third byte of each pixel change places; the fourth stays where it is.
    cases.push_back({"ARGBToABGR", MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8, w, h, 0, [](Image& s, Image& d) {
                       ARGBToABGR(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], s.w, s.h);
                     }});
  }
  // Turns and mirrors of even-sized pictures (with odd sizes a turned 2x2
  // chroma block mixes two source blocks and the choice is the library's).
  const std::pair<uint32_t, RotationMode> turns[] = {{3, kRotate90}, {6, kRotate180}, {5, kRotate270}};
  // 130x70 is even but has 65x35 chroma, so the turn also meets chroma planes with odd sides; 2x4
  // goes down to a 1x2 chroma plane.
  for (auto [w, h] : {std::pair{64, 48}, {130, 70}, {2, 4}}) {
    for (auto [orientation, mode] : turns) {
      // The init-capture copies the mode: C++17 does not let a lambda capture a structured binding
      // by its plain name, and the closure outlives this loop.
      cases.push_back({"I420Rotate", MPAF_I420, MPAF_I420, w, h, orientation,
                       [mode = mode](Image& s, Image& d) {
                         // libyuv takes the size before the turn, while the destination pitches
                         // belong to an image already made with the swapped extents.
                         I420Rotate(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2],
                                    s.pitch[2], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                    d.plane[2], d.pitch[2], s.w, s.h, mode);
                       }});
    }
    // This swaps left and right and keeps the size. It stands outside the loop over turns, so it
    // is added once per size.
    cases.push_back({"I420Mirror", MPAF_I420, MPAF_I420, w, h, 2, [](Image& s, Image& d) {
                       I420Mirror(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2],
                                  s.pitch[2], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                  d.plane[2], d.pitch[2], s.w, s.h);
                     }});
  }
  return cases;
}

TEST(LibyuvLayout, ExactAgreement) {
  int checked = 0;
  for (const Case& c : Cases()) {
    // Both block settings are held against the same reference, so they must also agree with each
    // other.
    for (uint32_t block : {1u, MPP_BLOCK_AUTO}) {
      Image src = MakeImage(c.src, c.w, c.h, 4);
      // The value depends on size and orientation alone, 64 * 31 + 48 + 0 = 2032 for the first
      // case, so both block settings of a case get the same one.
      FillRandom(src, static_cast<uint32_t>(c.w * 31 + c.h + c.orientation));
      Image got = MakeImage(c.dst, DstW(c), DstH(c), 4);
      Image want = MakeImage(c.dst, DstW(c), DstH(c), 4);
      // A failed conversion ends the test, because comparing an unwritten image would say nothing;
      // a mere difference below lets the remaining cases run.
      ASSERT_EQ(mpp_test::Convert(got, src, Param(0, c.orientation, block)), MERR_NONE) << c.name;
      c.oracle(src, want);
      EXPECT_TRUE(mpp_test::SameData(got, want))
          << c.name << " " << c.w << "x" << c.h << " o" << c.orientation << " block " << block;
      ++checked;
    }
  }
  // 72 cases with two block settings give 144, so this fails if the table loses a large part of
  // its entries.
  EXPECT_GT(checked, 100);
}

}  // namespace

namespace {

// Real frames: street photos decoded by libyuv into I420, then the layout
// moves of the YUV-to-YUV group against libyuv's own on the same planes.
std::vector<uint8_t> ReadAll(const std::string& path) {
  // Binary mode keeps the JPEG bytes unchanged. A file that cannot be opened yields an empty
  // vector, which RealFrame tests for.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns false when the file is missing, its header cannot be read or decoding fails, and the
// callers then skip. After a failed decode *out has already been replaced, so its content must not
// be used.
bool RealFrame(const char* name, Image* out) {
  const std::vector<uint8_t> jpeg = ReadAll(opta_test::DataPath(std::string("bursts/street_frames_320x240/") + name));
  int w = 0, h = 0;
  // The empty test comes first so that libyuv is not asked to parse zero bytes. The size has to be
  // known before the image can be allocated.
  if (jpeg.empty() || libyuv::MJPGSize(jpeg.data(), jpeg.size(), &w, &h) != 0) return false;
  *out = MakeImage(MPAF_I420, w, h, 8);
  // Source and destination size are both passed as w and h, since the frame is decoded without
  // scaling.
  return libyuv::MJPGToI420(jpeg.data(), jpeg.size(), out->plane[0], out->pitch[0], out->plane[1],
                            out->pitch[1], out->plane[2], out->pitch[2], w, h, w, h) == 0;
}

TEST(LibyuvLayout, RealFramesThroughTheYuvGroup) {
  using namespace libyuv;
  int checked = 0;
  for (const char* name : {"frame_000100.jpg", "frame_000130.jpg"}) {
    Image i420;
    // GTEST_SKIP returns from the test, so a missing frame does not reach the count at the end and
    // fail there.
    if (!RealFrame(name, &i420)) GTEST_SKIP() << "shared street frames not readable";
    const int32_t w = i420.w, h = i420.h;
    for (uint32_t block : {1u, 3u, MPP_BLOCK_AUTO}) {
      // I420 to NV21 and back, NV21 to NV12.
      Image nv21 = MakeImage(MPAF_OTHERS_NV21, w, h, 4), want21 = MakeImage(MPAF_OTHERS_NV21, w, h, 4);
      // nv21 is also the source of the next two conversions, so an error here has to stop the
      // test.
      ASSERT_EQ(mpp_test::Convert(nv21, i420, Param(0, 0, block)), MERR_NONE);
      I420ToNV21(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2], i420.pitch[2],
                 want21.plane[0], want21.pitch[0], want21.data[1].data(), want21.pitch[1], w, h);
      EXPECT_TRUE(mpp_test::SameData(nv21, want21)) << name << " I420ToNV21 block " << block;
      Image back = MakeImage(MPAF_I420, w, h, 4), wantBack = MakeImage(MPAF_I420, w, h, 4);
      // The tested code and libyuv both start from the converted nv21, not from want21, so this
      // step is judged on its own even if the previous comparison failed.
      ASSERT_EQ(mpp_test::Convert(back, nv21, Param(0, 0, block)), MERR_NONE);
      NV21ToI420(nv21.plane[0], nv21.pitch[0], nv21.data[1].data(), nv21.pitch[1], wantBack.plane[0],
                 wantBack.pitch[0], wantBack.plane[1], wantBack.pitch[1], wantBack.plane[2],
                 wantBack.pitch[2], w, h);
      EXPECT_TRUE(mpp_test::SameData(back, wantBack)) << name << " NV21ToI420 block " << block;
      Image nv12 = MakeImage(MPAF_OTHERS_NV12, w, h, 4), want12 = MakeImage(MPAF_OTHERS_NV12, w, h, 4);
      ASSERT_EQ(mpp_test::Convert(nv12, nv21, Param(0, 0, block)), MERR_NONE);
      NV21ToNV12(nv21.plane[0], nv21.pitch[0], nv21.data[1].data(), nv21.pitch[1], want12.plane[0],
                 want12.pitch[0], want12.data[1].data(), want12.pitch[1], w, h);
      EXPECT_TRUE(mpp_test::SameData(nv12, want12)) << name << " NV21ToNV12 block " << block;
      checked += 3;
      // Turns of the I420 frame into NV21, against libyuv's I420 turn
      // re-interleaved.
      const std::pair<uint32_t, RotationMode> turns[] = {{3, kRotate90}, {6, kRotate180}, {5, kRotate270}};
      // Each turn adds one comparison, three per block setting.
      for (auto [orientation, mode] : turns) {
        const bool t = (orientation & 1) != 0;
        const int32_t tw = t ? h : w, th = t ? w : h;
        Image got = MakeImage(MPAF_OTHERS_NV21, tw, th, 4), turned = MakeImage(MPAF_I420, tw, th, 4);
        Image want = MakeImage(MPAF_OTHERS_NV21, tw, th, 4);
        // At block setting 1 the turns are run with 3, so the first two rounds of the outer loop
        // make the same call here; the message still prints the loop's setting.
        ASSERT_EQ(mpp_test::Convert(got, i420, Param(0, orientation, block == 1 ? 3u : block)), MERR_NONE);
        // The reference takes two steps: turn the planes, then interleave their chroma. The second
        // call therefore gets the turned size tw x th, not w x h.
        I420Rotate(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2], i420.pitch[2],
                   turned.plane[0], turned.pitch[0], turned.plane[1], turned.pitch[1], turned.plane[2],
                   turned.pitch[2], w, h, mode);
        I420ToNV21(turned.plane[0], turned.pitch[0], turned.plane[1], turned.pitch[1], turned.plane[2],
                   turned.pitch[2], want.plane[0], want.pitch[0], want.data[1].data(), want.pitch[1], tw, th);
        EXPECT_TRUE(mpp_test::SameData(got, want)) << name << " I420Rotate " << orientation << " block " << block;
        ++checked;
      }
      // YUYV to I420 (libyuv averages the two chroma rows of a pair, the
      // group takes the second: luma must agree exactly, chroma against
      // the second row).
      Image yuyv = MakeImage(MPAF_YUYV, w, h, 4);
      // The packed source is made by libyuv, which keeps the tested code out of its own input.
      I420ToYUY2(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2], i420.pitch[2],
                 yuyv.plane[0], yuyv.pitch[0], w, h);
      Image fromYuyv = MakeImage(MPAF_I420, w, h, 4), wantYuyv = MakeImage(MPAF_I420, w, h, 4);
      ASSERT_EQ(mpp_test::Convert(fromYuyv, yuyv, Param(0, 0, block)), MERR_NONE);
      // libyuv's rounded average leaves equal values alone: (77 + 77 + 1) >> 1 is 77.
      YUY2ToI420(yuyv.plane[0], yuyv.pitch[0], wantYuyv.plane[0], wantYuyv.pitch[0], wantYuyv.plane[1],
                 wantYuyv.pitch[1], wantYuyv.plane[2], wantYuyv.pitch[2], w, h);
      // The frame's chroma rows come in equal pairs after I420ToYUY2, so
      // averaging and picking agree.
      EXPECT_TRUE(mpp_test::SameData(fromYuyv, wantYuyv)) << name << " YUY2ToI420 block " << block;
      // I422H to I420: the same through a 4:2:2 frame with equal row pairs.
      Image i422 = MakeImage(MPAF_I422H, w, h, 4);
      I420ToI422(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2], i420.pitch[2],
                 i422.plane[0], i422.pitch[0], i422.plane[1], i422.pitch[1], i422.plane[2], i422.pitch[2], w, h);
      Image from422 = MakeImage(MPAF_I420, w, h, 4), want422 = MakeImage(MPAF_I420, w, h, 4);
      // An exact match needs the two chroma rows of a pair to be equal. Rows of 100 and 110 would
      // average to 105, which neither row holds, so a source with such rows cannot be used here.
      ASSERT_EQ(mpp_test::Convert(from422, i422, Param(0, 0, block)), MERR_NONE);
      I422ToI420(i422.plane[0], i422.pitch[0], i422.plane[1], i422.pitch[1], i422.plane[2], i422.pitch[2],
                 want422.plane[0], want422.pitch[0], want422.plane[1], want422.pitch[1], want422.plane[2],
                 want422.pitch[2], w, h);
      EXPECT_TRUE(mpp_test::SameData(from422, want422)) << name << " I422ToI420 block " << block;
      checked += 2;
    }
  }
  // Two frames, three block settings and eight comparisons each: three between the semi-planar
  // formats, three turns and two reductions to I420, 48 in all.
  EXPECT_EQ(checked, 2 * 3 * 8);
}

// I420 to I422H: the library repeats each chroma row, libyuv interpolates
// between rows; luma agrees exactly, chroma within the picture's change
// from one chroma row to the next (the largest printed). The street frame
// is grey, so its chroma is replaced by smooth ramps.
TEST(LibyuvLayout, RealFrameI420ToI422) {
  Image i420;
  if (!RealFrame("frame_000100.jpg", &i420)) GTEST_SKIP() << "shared street frames not readable";
  const int32_t w = i420.w, h = i420.h;
  // The ramps stay within a byte, so the cast does not wrap: for a 320x240 frame plane 1 ends at
  // 40 + 79 + 119 = 238 and plane 2 at 200 - 119 - 53 = 28. Going down one row changes either
  // plane by exactly 1.
  for (int p = 1; p < 3; ++p)
    for (int32_t y = 0; y < (h + 1) / 2; ++y)
      for (int32_t x = 0; x < (w + 1) / 2; ++x)
        i420.at(p, x, y) = static_cast<uint8_t>(p == 1 ? 40 + x / 2 + y : 200 - y - x / 3);
  Image want = MakeImage(MPAF_I422H, w, h, 4);
  // This has to follow the ramps, as it reads them. It does not depend on the block setting, so
  // one reference serves the whole loop.
  libyuv::I420ToI422(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2], i420.pitch[2],
                     want.plane[0], want.pitch[0], want.plane[1], want.pitch[1], want.plane[2], want.pitch[2], w, h);
  for (uint32_t block : {1u, 3u, MPP_BLOCK_AUTO}) {
    Image got = MakeImage(MPAF_I422H, w, h, 4);
    ASSERT_EQ(mpp_test::Convert(got, i420, Param(0, 0, block)), MERR_NONE);
    int dLuma = 0, dChroma = 0, rowStep = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) dLuma = std::max(dLuma, std::abs(got.at(0, x, y) - want.at(0, x, y)));
      // 4:2:2 chroma has half the width but full height, so y runs over luma rows while x stops at
      // (w + 1) / 2.
      for (int p = 1; p < 3; ++p)
        for (int32_t x = 0; x < (w + 1) / 2; ++x) {
          dChroma = std::max(dChroma, std::abs(got.at(p, x, y) - want.at(p, x, y)));
          // The last chroma row has no successor. With h = 240, y = 237 compares rows 118 and 119,
          // while y = 238 would ask for row 120, outside the plane.
          if (y / 2 + 1 < (h + 1) / 2)
            rowStep = std::max(rowStep, std::abs(i420.at(p, x, y / 2) - i420.at(p, x, y / 2 + 1)));
        }
    }
    std::printf("I420 to I422H block %u: luma difference %d, chroma %d (rows differ by up to %d)\n", block,
                dLuma, dChroma, rowStep);
    EXPECT_EQ(dLuma, 0);
    // An interpolated value lies between two neighbouring rows, so it cannot be further from the
    // repeated row than those rows are from each other. With the ramps above that limit is 1.
    EXPECT_LE(dChroma, rowStep);
  }
}

// 24-bit RGB to R5G6B5 (each channel cut to its top bits) beside libyuv's
// ARGBToRGB565 from the same pixels: exact.
TEST(LibyuvLayout, Rgb24ToRgb565) {
  for (auto [w, h] : {std::pair{64, 48}, {67, 35}, {1, 1}}) {
    Image rgb = MakeImage(MPAF_RGB24_R8G8B8, w, h, 4);
    FillRandom(rgb, static_cast<uint32_t>(w + h));
    Image argb = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0);
    // libyuv's 565 conversion starts from ARGB, so the pixels are widened first; this copies the
    // three colours and loses nothing.
    libyuv::RGB24ToARGB(rgb.plane[0], rgb.pitch[0], argb.plane[0], argb.pitch[0], w, h);
    Image want = MakeImage(MPAF_RGB16_R5G6B5, w, h, 0);
    // Red and blue lose three bits and green two: a value of 200 becomes 25 in red or blue and 50
    // in green. Rounding instead of cutting would break the exact match.
    libyuv::ARGBToRGB565(argb.plane[0], argb.pitch[0], want.plane[0], want.pitch[0], w, h);
    for (uint32_t block : {1u, MPP_BLOCK_AUTO}) {
      Image got = MakeImage(MPAF_RGB16_R5G6B5, w, h, 0);
      ASSERT_EQ(mpp_test::Convert(got, rgb, Param(0, 0, block)), MERR_NONE);
      EXPECT_TRUE(mpp_test::SameData(got, want)) << w << "x" << h << " block " << block;
    }
  }
}

// Scaled 24-bit and 16-bit RGB to R5G6B5 on a real frame beside libyuv's
// scale (ARGBScale, point or bilinear) and ARGBToRGB565: the two sample at
// slightly different positions, so only the typical difference is bounded;
// the largest is printed.
TEST(LibyuvLayout, ScaledRgbToRgb565) {
  Image i420;
  if (!RealFrame("frame_000100.jpg", &i420)) GTEST_SKIP() << "shared street frames not readable";
  const int32_t w = i420.w, h = i420.h;
  Image rgb = MakeImage(MPAF_RGB24_R8G8B8, w, h, 4);
  libyuv::I420ToRGB24(i420.plane[0], i420.pitch[0], i420.plane[1], i420.pitch[1], i420.plane[2], i420.pitch[2],
                      rgb.plane[0], rgb.pitch[0], w, h);
  Image argb = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0);
  libyuv::RGB24ToARGB(rgb.plane[0], rgb.pitch[0], argb.plane[0], argb.pitch[0], w, h);
  Image words = MakeImage(MPAF_RGB16_R5G6B5, w, h, 2);
  libyuv::ARGBToRGB565(argb.plane[0], argb.pitch[0], words.plane[0], words.pitch[0], w, h);
  Image wordsArgb = MakeImage(MPAF_RGB32_R8G8B8, w, h, 0);
  // The 16-bit source is widened again so that libyuv scales the colours the tested code sees,
  // already cut to 5, 6 and 5 bits. Scaling argb instead would add the lost bits to the
  // difference.
  libyuv::RGB565ToARGB(words.plane[0], words.pitch[0], wordsArgb.plane[0], wordsArgb.pitch[0], w, h);
  for (Image* src : {&rgb, &words}) {
    // The address tells which source is in use and picks its ARGB counterpart.
    const Image& srcArgb = src == &rgb ? argb : wordsArgb;
    // From 320x240 the first size shrinks by 1.6 and the second enlarges to odd sides.
    for (auto [dw, dh] : {std::pair{200, 150}, {481, 359}})
      for (uint32_t resample : {0u, MPP_RESAMPLE_BILINEAR})
        for (uint32_t block : {1u, MPP_BLOCK_AUTO}) {
          Image got = MakeImage(MPAF_RGB16_R5G6B5, dw, dh, 6);
          ASSERT_EQ(mpp_test::Convert(got, *src, Param(resample, 0, block)), MERR_NONE);
          Image scaled = MakeImage(MPAF_RGB32_R8G8B8, dw, dh, 0), want = MakeImage(MPAF_RGB16_R5G6B5, dw, dh, 6);
          // Scaling comes before the cut to 16 bits, so interpolation works on 8-bit channels.
          libyuv::ARGBScale(srcArgb.plane[0], srcArgb.pitch[0], w, h, scaled.plane[0], scaled.pitch[0], dw, dh,
                            resample ? libyuv::kFilterBilinear : libyuv::kFilterNone);
          libyuv::ARGBToRGB565(scaled.plane[0], scaled.pitch[0], want.plane[0], want.pitch[0], dw, dh);
          int maxDiff[3] = {0, 0, 0};
          double sum = 0;
          for (int32_t y = 0; y < dh; ++y)
            for (int32_t x = 0; x < dw; ++x) {
              // Columns of a packed image are bytes here: pixel x lies at 2x and 2x + 1, low byte
              // first. Bytes 0x1F and 0xF8 make 0xF81F, which the next lines split into red 31,
              // green 0 and blue 31.
              const int a = got.at(0, 2 * x, y) | got.at(0, 2 * x + 1, y) << 8;
              const int b = want.at(0, 2 * x, y) | want.at(0, 2 * x + 1, y) << 8;
              const int d[3] = {std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                                std::abs((a & 31) - (b & 31))};
              for (int c = 0; c < 3; ++c) {
                maxDiff[c] = std::max(maxDiff[c], d[c]);
                sum += d[c];
              }
            }
          const double mean = sum / (3.0 * dw * dh);
          std::printf("%s %dx%d to %dx%d %s block %u: max difference red %d, green %d, blue %d; mean %.3f\n",
                      src == &rgb ? "RGB24" : "RGB565", w, h, dw, dh, resample ? "bilinear" : "nearest", block,
                      maxDiff[0], maxDiff[1], maxDiff[2], mean);
          // The mean is in 5 and 6-bit levels, over all three channels of each pixel. Point
          // sampling gets the wider bound because a slightly different position can pick another
          // pixel outright, while bilinear weights change gradually.
          EXPECT_LT(mean, resample ? 0.3 : 1.0) << dw << "x" << dh << " resample " << resample << " block " << block;
        }
  }
}

}  // namespace
