// Box and Gaussian blur, image copy, mask box and grey morphology, against
// OpenCV on real photos and on the edge cases of window clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "filters_oracle.h"
#include "scorer/qopc_filters.h"

namespace {

using filters_oracle::Grey;

constexpr const char* kStreet = "bursts/street_frames_320x240/frame_000120.jpg";
constexpr const char* kCamera = "exif/Canon_PowerShot_S40.jpg";

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body. The check behind it starts Python once per process and keeps the answer.
#define REQUIRE_ORACLE()                                                         \
  do {                                                                           \
    if (!filters_oracle::Available()) GTEST_SKIP() << "python3-opencv missing"; \
  } while (0)

// A fatal assertion needs a function without a return value, so a failed load is recorded with
// ADD_FAILURE and the test goes on with whatever was read, possibly an empty image.
Grey Photo(const char* relative) {
  Grey g;
  if (!filters_oracle::LoadPhoto(relative, &g)) ADD_FAILURE() << "cannot load " << relative;
  return g;
}

// Rows y0 .. y0 + h - 1 of an image.
Grey Band(const Grey& g, int y0, int h) {
  Grey b;
  b.width = g.width;
  b.height = h;
  // Copies the rows, so the band does not depend on the source afterwards. The caller must keep y0
  // + h within the image height, as nothing is clipped here.
  b.pixels.assign(g.pixels.begin() + static_cast<size_t>(y0) * g.width,
                  g.pixels.begin() + static_cast<size_t>(y0 + h) * g.width);
  return b;
}

// The photo as three channels, each a different function of the grey.
std::vector<uint8_t> ThreeChannels(const Grey& g) {
  // Different channels make a mix-up between them visible. The third wraps at 256: a grey of 100
  // gives 700, stored as 188, so neighbouring greys can end up far apart.
  std::vector<uint8_t> c(g.pixels.size() * 3);
  for (size_t i = 0; i < g.pixels.size(); ++i) {
    c[3 * i] = g.pixels[i];
    c[3 * i + 1] = static_cast<uint8_t>(255 - g.pixels[i]);
    c[3 * i + 2] = static_cast<uint8_t>(g.pixels[i] * 7);
  }
  return c;
}

// The clipped-window mean, PASSES times, from OpenCV in float.
std::vector<float> OracleMean(const std::vector<uint8_t>& img, int w, int h, int ch, int l, int t,
                              int r, int b, int passes) {
  // The three steps are chained with ||, so a failed write stops the oracle from running and a
  // failed run stops the read. ReadRaw removes the output file and the input is removed here.
  // After a failure the returned vector may be empty, which is why callers assert its size before
  // indexing it.
  const std::string in = filters_oracle::TempFile("box_in.raw");
  const std::string out = filters_oracle::TempFile("box_out.f32");
  std::vector<float> mean;
  if (!filters_oracle::WriteRaw(in, img) ||
      !filters_oracle::Run("box '" + in + "' " + std::to_string(w) + " " + std::to_string(h) + " " +
                               std::to_string(ch) + " " + std::to_string(l) + " " +
                               std::to_string(t) + " " + std::to_string(r) + " " +
                               std::to_string(b) + " " + std::to_string(passes) + " '" + out + "'") ||
      !filters_oracle::ReadRaw(out, &mean))
    ADD_FAILURE() << "box oracle failed";
  std::remove(in.c_str());
  return mean;
}

// Extents count pixels on each side of the centre, so an unclipped window is left + right + 1 wide
// and top + bottom + 1 high.
struct BoxCase {
  const char* what;
  int left, top, right, bottom;
};

// Each output is the truncated mean, one lower where the sum is an exact
// multiple of the count (the reciprocal is truncated too): within 1 below
// the exact mean, never above.
TEST(BoxBlur, TruncatedClippedMeanOfRealPhotos) {
  REQUIRE_ORACLE();
  OPTA_REQUIRE_DATA(kStreet);
  OPTA_REQUIRE_DATA(kCamera);
  // The one-sided cases catch swapped sides: 0, 3, 1, 0 covers columns x to x + 1 and rows y - 3
  // to y. Cases with very large extents leave the window size to clipping alone.
  const BoxCase cases[] = {
      {"square 2", 2, 2, 2, 2},          {"asymmetric", 1, 4, 6, 0},
      {"one-sided columns", 0, 3, 1, 0},  {"one-sided rows", 2, 0, 0, 5},
      {"wider than the image", 700, 1, 900, 1}, {"larger than the image", 1000, 800, 1000, 800},
  };
  for (const char* photo : {kStreet, kCamera}) {
    const Grey g = Photo(photo);
    for (int ch : {1, 3}) {
      const std::vector<uint8_t> src = ch == 1 ? g.pixels : ThreeChannels(g);
      for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string(photo) + " " + c.what + " channels " + std::to_string(ch));
        std::vector<uint8_t> dst(src.size(), 0);
        // The pitch counts bytes, so three channels need width x 3, and the format tells the call
        // how many bytes a pixel has.
        ASSERT_EQ(GB_BoxBlurA(nullptr, src.data(), g.width, g.height, g.width * ch,
                              ch == 3 ? QSVL_FORMAT_RGB24_BGR : QSVL_FORMAT_GRAY, dst.data(), c.left,
                              c.top, c.right, c.bottom),
                  MERR_NONE);
        const std::vector<float> mean =
            OracleMean(src, g.width, g.height, ch, c.left, c.top, c.right, c.bottom, 1);
        ASSERT_EQ(mean.size(), dst.size());
        // The largest number of pixels a clipped window can hold. The factor 1.0 moves the product
        // to double.
        const double n = std::min(c.left + c.right + 1, g.width) * 1.0 *
                         std::min(c.top + c.bottom + 1, g.height);
        // The allowance grows with the window: 25 pixels give 6375 / 8388608, about 0.00076, and
        // the fixed 1e-4 covers the float rounding of the oracle.
        const double slack = 255.0 * n / 8388608.0 + 1e-4;
        double worst = 0;
        for (size_t i = 0; i < dst.size(); ++i) {
          // Exact mean minus output, so a positive value means the blur came out lower. The two
          // limits below are uneven on purpose: it may lose up to 1 but never gain.
          const double d = mean[i] - dst[i];
          worst = std::max(worst, std::fabs(d));
          ASSERT_GE(d, -1e-4) << "above the mean at " << i;
          ASSERT_LE(d, 1.0 + slack) << "more than 1 below the mean at " << i;
        }
        // Goes into the test report only; the assertions decide the result.
        RecordProperty(std::string("max_diff_") + c.what, std::to_string(worst));
      }
    }
  }
}

// One-row images, one-column windows and the in-place form give what the
// same call gives into a separate buffer, and stay within 1 of the mean.
TEST(BoxBlur, OneRowImagesAndInPlace) {
  REQUIRE_ORACLE();
  OPTA_REQUIRE_DATA(kStreet);
  const Grey g = Photo(kStreet);
  // The single row makes the vertical part of every window collapse to one row; the band of 9 rows
  // keeps some vertical extent while still being lower than the tall window.
  const Grey row = Band(g, 100, 1);
  const Grey band = Band(g, 50, 9);
  // The tall window spans 7 + 1 + 3 = 11 rows, more than the 9 of the band, so it is cut at the
  // top, the bottom or both on every row.
  const BoxCase cases[] = {{"r1", 1, 1, 1, 1}, {"tall", 2, 7, 2, 3}, {"huge", 5000, 5000, 5000, 5000}};
  for (const Grey* im : {&row, &band}) {
    for (const BoxCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " height " + std::to_string(im->height));
      std::vector<uint8_t> out(im->pixels.size());
      ASSERT_EQ(GB_BoxBlurA(nullptr, im->pixels.data(), im->width, im->height, im->width, 0,
                            out.data(), c.left, c.top, c.right, c.bottom),
                MERR_NONE);
      // Works on a copy because the loops reuse the source for the next case and for the oracle.
      // In-place use needs the blur to have read a source row before its output overwrites it.
      std::vector<uint8_t> inPlace = im->pixels;
      ASSERT_EQ(GB_BoxBlurA(nullptr, inPlace.data(), im->width, im->height, im->width, 0,
                            inPlace.data(), c.left, c.top, c.right, c.bottom),
                MERR_NONE);
      EXPECT_EQ(inPlace, out);
      const std::vector<float> mean =
          OracleMean(im->pixels, im->width, im->height, 1, c.left, c.top, c.right, c.bottom, 1);
      ASSERT_EQ(mean.size(), out.size());
      for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_GE(mean[i] - out[i], -1e-4);
        ASSERT_LE(mean[i] - out[i], 1.01);
      }
    }
  }
}

// A constant c >= 1 comes out as c where the clipped window holds a power
// of two of pixels and as c - 1 elsewhere; 0 stays 0.
TEST(BoxBlur, ConstantImageLosesOneExceptOnPowerOfTwoWindows) {
  // Small enough to count windows by hand, with uneven left and right extents so that the two side
  // edges clip differently.
  const int w = 9, h = 6, l = 1, t = 1, r = 2, b = 1;
  for (int c : {0, 1, 200, 255}) {
    // The output is preset to 77, which is not an expected value for any of the four constants, so
    // a pixel left unwritten fails.
    std::vector<uint8_t> src(w * h, static_cast<uint8_t>(c)), dst(w * h, 77);
    ASSERT_EQ(GB_BoxBlurA(nullptr, src.data(), w, h, w, 0, dst.data(), l, t, r, b), MERR_NONE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Pixels in the window after clipping. Inside the image it is 4 x 3 = 12 and the constant
        // loses one; on the top row away from the sides it is 4 x 2 = 8 and the constant survives;
        // at the top right corner it is 2 x 2 = 4 and survives too.
        const int n = (std::min(w - 1, x + r) - std::max(0, x - l) + 1) *
                      (std::min(h - 1, y + b) - std::max(0, y - t) + 1);
        // Removing the lowest set bit leaves 0 only for a power of two: 8 & 7 = 0, but 12 & 11 =
        // 8.
        const bool pow2 = (n & (n - 1)) == 0;
        EXPECT_EQ(dst[y * w + x], c == 0 ? 0 : (pow2 ? c : c - 1)) << x << "," << y << " n=" << n;
      }
  }
}

// The cases start from a valid 8 x 8 call with extents of 1 and break one rule each. The negative
// extent comes with left + right = 1, so testing the sum alone would miss it. The overflowing
// pitch passes the comparison with the width, but multiplied by 8 rows it no longer fits 64 bits.
TEST(BoxBlur, RejectsBadArguments) {
  std::vector<uint8_t> img(64, 1), out(64);
  struct Bad {
    const char* what;
    const uint8_t* src;
    uint8_t* dst;
    int64_t w, h, pitch, l, t, r, b;
  } cases[] = {
      {"null src", nullptr, out.data(), 8, 8, 8, 1, 1, 1, 1},
      {"null dst", img.data(), nullptr, 8, 8, 8, 1, 1, 1, 1},
      {"all extents 0", img.data(), out.data(), 8, 8, 8, 0, 0, 0, 0},
      {"no horizontal extent", img.data(), out.data(), 8, 8, 8, 0, 1, 0, 1},
      {"no vertical extent", img.data(), out.data(), 8, 8, 8, 1, 0, 1, 0},
      {"negative extent", img.data(), out.data(), 8, 8, 8, -1, 1, 2, 1},
      {"zero width", img.data(), out.data(), 0, 8, 8, 1, 1, 1, 1},
      {"pitch below width", img.data(), out.data(), 8, 8, 7, 1, 1, 1, 1},
      {"pitch overflows", img.data(), out.data(), 8, 8, INT64_MAX / 4, 1, 1, 1, 1},
  };
  for (const Bad& c : cases)
    EXPECT_EQ(GB_BoxBlurA(nullptr, c.src, c.w, c.h, c.pitch, 0, c.dst, c.l, c.t, c.r, c.b),
              MERR_INVALID_PARAM)
        << c.what;
  // Three channels need three bytes per pixel in the pitch.
  EXPECT_EQ(GB_BoxBlurA(nullptr, img.data(), 8, 2, 16, QSVL_FORMAT_RGB24_BGR, out.data(), 1, 1, 1, 1),
            MERR_INVALID_PARAM);
}

// The 512-byte buffer cannot hold the working memory for this blur, so the allocation must fail.
// The largest block still available is compared before and after, which shows that the failed call
// keeps nothing allocated.
TEST(BoxBlur, PoolTooSmallGivesNoMemoryAndLeavesThePoolWhole) {
  alignas(8) unsigned char buf[512];
  MMEM_POOL pool = MMemMgrCreate(buf, sizeof buf);
  ASSERT_NE(pool, nullptr);
  const int64_t before = GetMaxAllocMemSize(pool);
  std::vector<uint8_t> img(200 * 10, 9), out(img.size());
  EXPECT_EQ(GB_BoxBlurA(pool, img.data(), 200, 10, 200, 0, out.data(), 3, 3, 3, 3), MERR_NO_MEMORY);
  EXPECT_EQ(GetMaxAllocMemSize(pool), before);
}

// The Gaussian is two or three truncated box passes of radius size / 2:
// each pass stays within 1 below the exact mean of the pass before.
TEST(GaussianBlur, BoxPassesOfRealPhotos) {
  REQUIRE_ORACLE();
  OPTA_REQUIRE_DATA(kCamera);
  const Grey g = Photo(kCamera);
  for (int size : {2, 3, 5, 8}) {
    // Integer division makes sizes 2 and 3 share radius 1, while 5 gives 2 and 8 gives 4. The rows
    // have no padding here, so the oracle is asked for three passes.
    const int r = size / 2;
    SCOPED_TRACE("size " + std::to_string(size));
    std::vector<uint8_t> dst(g.pixels.size());
    ASSERT_EQ(GB_GaussianBlurA(nullptr, g.pixels.data(), g.width, g.height, g.width, 0, dst.data(), size),
              MERR_NONE);
    const std::vector<float> mean = OracleMean(g.pixels, g.width, g.height, 1, r, r, r, r, 3);
    ASSERT_EQ(mean.size(), dst.size());
    double worst = 0;
    for (size_t i = 0; i < dst.size(); ++i) {
      const double d = mean[i] - dst[i];
      worst = std::max(worst, std::fabs(d));
      // Truncation only lowers values, and a later pass averages values that are already too low,
      // so the result cannot rise above the exact three-pass mean.
      ASSERT_GE(d, -1e-4) << i;
      ASSERT_LE(d, 3.01) << i;  // at most 1 lost per pass
    }
    RecordProperty("max_diff_size_" + std::to_string(size), std::to_string(worst));
  }
}

// Covers the two ends of the size range. Both return success, so a caller cannot tell from the
// code alone whether the output was written.
TEST(GaussianBlur, CopiesUnderSizeTwoAndSkipsRadiiAsWideAsTheImage) {
  const int w = 12, h = 5, pitch = 14;
  std::vector<uint8_t> src(pitch * h);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37);
  std::vector<uint8_t> dst(src.size(), 0);
  ASSERT_EQ(GB_GaussianBlurA(nullptr, src.data(), w, h, pitch, 0, dst.data(), 1), MERR_NONE);
  // The comparison takes in the two padding bytes of each row, so the copy is expected to cover
  // the full pitch.
  EXPECT_EQ(dst, src);
  std::vector<uint8_t> untouched(src.size(), 42);
  dst = untouched;
  // size 12 and 13 give r = 6: 2r = 12 is not below the width.
  for (int size : {12, 13, 1000}) {
    ASSERT_EQ(GB_GaussianBlurA(nullptr, src.data(), w, h, pitch, 0, dst.data(), size), MERR_NONE);
    EXPECT_EQ(dst, untouched) << size;
  }
  EXPECT_EQ(GB_GaussianBlurA(nullptr, nullptr, w, h, pitch, 0, dst.data(), 3), MERR_INVALID_PARAM);
  EXPECT_EQ(GB_GaussianBlurA(nullptr, src.data(), w, h, pitch, 0, nullptr, 3), MERR_INVALID_PARAM);
}

// With a pitch other than the width only two passes run: the result is
// the two-pass box, which the same two box calls reproduce.
TEST(GaussianBlur, PaddedRowsTakeTwoPasses) {
  // A size of 4 gives radius 2, well below the limit set by the width 20, and the 4 padding bytes
  // per row are what selects two passes.
  const int w = 20, h = 7, pitch = 24;
  std::vector<uint8_t> src(pitch * h);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 131) ^ (i >> 3));
  // Both outputs start at 0 and are compared whole, so the padding has to agree as well as the
  // pixels.
  std::vector<uint8_t> gauss(src.size(), 0), twice(src.size(), 0);
  ASSERT_EQ(GB_GaussianBlurA(nullptr, src.data(), w, h, pitch, 0, gauss.data(), 4), MERR_NONE);
  ASSERT_EQ(GB_BoxBlurA(nullptr, src.data(), w, h, pitch, 0, twice.data(), 2, 2, 2, 2), MERR_NONE);
  // The second pass runs in place on the result of the first, relying on the in-place form of the
  // box blur.
  ASSERT_EQ(GB_BoxBlurA(nullptr, twice.data(), w, h, pitch, 0, twice.data(), 2, 2, 2, 2), MERR_NONE);
  EXPECT_EQ(gauss, twice);
}

// Grey morphology equals OpenCV's with a (2r+1) square and replicated
// borders, exactly, for 1 to 4 channels, in place or not.
TEST(GreyMorphology, EqualsOpenCvWithReplicatedBorders) {
  REQUIRE_ORACLE();
  OPTA_REQUIRE_DATA(kStreet);
  const Grey g = Photo(kStreet);
  const Grey oneRow = Band(g, 120, 1);
  // The four operations share one signature, so a single loop can run them through a function
  // pointer.
  struct Op {
    const char* name;
    MERR_CODE (*fn)(MMEM_POOL, const uint8_t*, int64_t, int64_t, int64_t, int64_t, uint8_t*, int64_t);
  } ops[] = {{"erode", sbrErode}, {"dilate", sbrDilate}, {"open", sbrOpen}, {"close", sbrClose}};
  // Besides plain photos the list holds a one-row image, where every vertical neighbour is the
  // replicated row itself, and a radius of 300, whose window is 601 pixels wide and high.
  struct Shape {
    const Grey* im;
    int channels, radius;
  } shapes[] = {{&g, 1, 1}, {&g, 1, 4}, {&g, 3, 2}, {&g, 4, 1}, {&g, 2, 3},
                {&oneRow, 1, 3}, {&g, 1, 300}};
  for (const Shape& s : shapes) {
    // Channel c of pixel i takes the grey of pixel i + 17 c.
    const int w = s.im->width / s.channels, h = s.im->height, ch = s.channels;
    std::vector<uint8_t> src(static_cast<size_t>(w) * h * ch);
    // i / ch is the pixel and i % ch the channel, so with three channels byte 7 is channel 1 of
    // pixel 2 and takes grey 2 + 17 = 19. The shift makes the channels differ, and the modulus
    // wraps indices past the end of the photo.
    for (size_t i = 0; i < src.size(); ++i)
      src[i] = s.im->pixels[(i / ch + 17 * (i % ch)) % s.im->pixels.size()];
    // The input file is written once per shape and read by all four operations, so it is removed
    // after the inner loop. ReadRaw removes the output file each time.
    const std::string in = filters_oracle::TempFile("morph_in.raw");
    const std::string out = filters_oracle::TempFile("morph_out.raw");
    ASSERT_TRUE(filters_oracle::WriteRaw(in, src));
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(op.name) + " " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                   std::to_string(ch) + " r" + std::to_string(s.radius));
      ASSERT_TRUE(filters_oracle::Run(std::string("morph ") + op.name + " '" + in + "' " +
                                      std::to_string(w) + " " + std::to_string(h) + " " +
                                      std::to_string(ch) + " " + std::to_string(s.radius) + " '" +
                                      out + "'"));
      std::vector<uint8_t> expected;
      ASSERT_TRUE(filters_oracle::ReadRaw(out, &expected));
      // Into a padded buffer, then in place.
      const int pitch = w * ch + 5;
      // The source padding holds 0xA5 as well, so an operation that took padding for pixels
      // instead of replicating the border would give a different result.
      std::vector<uint8_t> padded(static_cast<size_t>(pitch) * h, 0xA5), got;
      for (int y = 0; y < h; ++y)
        std::copy_n(src.begin() + static_cast<size_t>(y) * w * ch, w * ch, padded.begin() + y * pitch);
      std::vector<uint8_t> dst(padded.size(), 0xA5);
      // The call into a separate buffer has to come first, because the in-place call after it
      // overwrites the input.
      ASSERT_EQ(op.fn(nullptr, padded.data(), w, h, pitch, ch, dst.data(), s.radius), MERR_NONE);
      ASSERT_EQ(op.fn(nullptr, padded.data(), w, h, pitch, ch, padded.data(), s.radius), MERR_NONE);
      for (int y = 0; y < h; ++y) {
        // Compared row by row, as the oracle's data has no padding and the buffers do.
        ASSERT_TRUE(std::equal(expected.begin() + static_cast<size_t>(y) * w * ch,
                               expected.begin() + static_cast<size_t>(y + 1) * w * ch,
                               dst.begin() + y * pitch))
            << "row " << y;
        ASSERT_TRUE(std::equal(dst.begin() + y * pitch, dst.begin() + y * pitch + w * ch,
                               padded.begin() + y * pitch))
            << "in place, row " << y;
        // Checks the first byte behind the row, which a write running one step too far would hit
        // first.
        ASSERT_EQ(dst[y * pitch + w * ch], 0xA5) << "padding written";
      }
    }
    std::remove(in.c_str());
  }
}

// A single bright pixel vanishes under opening and grows to a square cut
// at the image edges under dilation.
TEST(GreyMorphology, SinglePixel) {
  const int w = 9, h = 7, r = 2;
  std::vector<uint8_t> img(w * h, 10), out(w * h);
  // The bright pixel is at x = 7, y = 1, close enough to the top and right edges for a radius of 2
  // to reach past both.
  img[1 * w + 7] = 250;
  // The erosion inside the opening finds a 10 in every 5 x 5 window, so the bright pixel is gone
  // before the dilation could spread it again.
  ASSERT_EQ(sbrOpen(nullptr, img.data(), w, h, w, 1, out.data(), r), MERR_NONE);
  EXPECT_EQ(out, std::vector<uint8_t>(w * h, 10));
  // The square would cover x 5 to 9 and y -1 to 3; cut at the image edges it keeps x 5 to 8 and y
  // 0 to 3.
  ASSERT_EQ(sbrDilate(nullptr, img.data(), w, h, w, 1, out.data(), r), MERR_NONE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(out[y * w + x], (x >= 5 && y <= 3) ? 250 : 10) << x << "," << y;
}

// The case with 5 channels uses width 1 and pitch 8, so the row fits and only the channel count is
// wrong. The short pitch is 7 bytes where 4 pixels of 2 channels need 8.
TEST(GreyMorphology, BadParametersGiveInvalidParam) {
  std::vector<uint8_t> img(64, 3), out(64, 0);
  struct Bad {
    const char* what;
    const uint8_t* src;
    uint8_t* dst;
    int64_t w, h, pitch, ch, r;
  } cases[] = {
      {"null src", nullptr, out.data(), 8, 8, 8, 1, 1},
      {"null dst", img.data(), nullptr, 8, 8, 8, 1, 1},
      {"radius 0", img.data(), out.data(), 8, 8, 8, 1, 0},
      {"negative radius", img.data(), out.data(), 8, 8, 8, 1, -1},
      {"radius 2^31 - 1", img.data(), out.data(), 8, 8, 8, 1, INT32_MAX},
      {"width 0", img.data(), out.data(), 0, 8, 8, 1, 1},
      {"channels 0", img.data(), out.data(), 8, 8, 8, 0, 1},
      {"channels 5", img.data(), out.data(), 1, 8, 8, 5, 1},
      {"pitch below width x channels", img.data(), out.data(), 4, 8, 7, 2, 1},
  };
  for (const Bad& c : cases) {
    // One single operation and one made of two stand for the four, since both kinds have to refuse
    // before touching the buffers.
    EXPECT_EQ(sbrErode(nullptr, c.src, c.w, c.h, c.pitch, c.ch, c.dst, c.r), MERR_INVALID_PARAM) << c.what;
    EXPECT_EQ(sbrClose(nullptr, c.src, c.w, c.h, c.pitch, c.ch, c.dst, c.r), MERR_INVALID_PARAM) << c.what;
  }
  // No rows: nothing written, success.
  EXPECT_EQ(sbrDilate(nullptr, img.data(), 8, 0, 8, 1, out.data(), 1), MERR_NONE);
  // A height of 0 counts as success, unlike a width of 0, and must leave the output as it was.
  EXPECT_EQ(out, std::vector<uint8_t>(64, 0));
  // The largest radius works on a small image.
  EXPECT_EQ(sbrDilate(nullptr, img.data(), 8, 8, 8, 1, out.data(), INT32_MAX - 1), MERR_NONE);
  // Radius 2^31 - 2 is the last one accepted, one below the refused value. The image is constant,
  // so its dilation equals the source.
  EXPECT_EQ(out, img);
  alignas(8) unsigned char buf[256];
  MMEM_POOL pool = MMemMgrCreate(buf, sizeof buf);
  std::vector<uint8_t> big(300 * 4, 1);
  // A 256-byte pool is too small for a row of 300 pixels, and the error code must say so instead
  // of blaming the parameters.
  EXPECT_EQ(sbrErode(pool, big.data(), 300, 4, 300, 1, big.data(), 2), MERR_NO_MEMORY);
}

// Copies every plane with each image's pitches and leaves padding alone.
TEST(CopyImageData, CopiesEachFormatsPlanes) {
  // Bytes per row and rows per plane for a 6 x 4 image. I420 halves the chroma both ways to 3 x 2,
  // the interleaved formats keep 6 bytes per chroma row, and the packed ones put two bytes per
  // pixel into a single plane of 12-byte rows.
  struct Fmt {
    uint32_t format;
    int planes;
    int rowBytes[3];  // for a 6 x 4 image
    int rows[3];
  } formats[] = {
      {QSVL_FORMAT_I420, 3, {6, 3, 3}, {4, 2, 2}},  {QSVL_FORMAT_I422H, 3, {6, 3, 3}, {4, 4, 4}},
      {QSVL_FORMAT_NV12, 2, {6, 6, 0}, {4, 2, 0}},  {QSVL_FORMAT_NV21, 2, {6, 6, 0}, {4, 2, 0}},
      {QSVL_FORMAT_0x803, 2, {6, 6, 0}, {4, 4, 0}}, {QSVL_FORMAT_YUYV, 1, {12, 0, 0}, {4, 0, 0}},
      {QSVL_FORMAT_UYVY, 1, {12, 0, 0}, {4, 0, 0}},
  };
  for (const Fmt& f : formats) {
    std::vector<uint8_t> sp[3], dp[3];
    QSVL_OFFSCREEN s{}, d{};
    s.u32PixelArrayFormat = d.u32PixelArrayFormat = f.format;
    s.i32Width = d.i32Width = 6;
    s.i32Height = d.i32Height = 4;
    // All three planes get memory, even where the format has fewer, so a write to an unused plane
    // is seen. The pitches 16 and 20 differ from each other and exceed the widest row of 12.
    // Source bytes run from 64p to 64p + 63, so no two planes share a value and none equals the
    // 0xEE of the target.
    for (int p = 0; p < 3; ++p) {
      sp[p].resize(16 * 4);
      dp[p].assign(20 * 4, 0xEE);
      for (size_t i = 0; i < sp[p].size(); ++i) sp[p][i] = static_cast<uint8_t>(p * 64 + i);
      s.ppu8Plane[p] = sp[p].data();
      d.ppu8Plane[p] = dp[p].data();
      s.pi32Pitch[p] = 16;
      d.pi32Pitch[p] = 20;
    }
    ASSERT_EQ(CopyImageData(&d, &s), MERR_NONE) << std::hex << f.format;
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) {
          // A target byte changes only inside the rows and bytes the format defines; padding,
          // surplus rows and unused planes must still hold 0xEE.
          const bool copied = p < f.planes && y < f.rows[p] && x < f.rowBytes[p];
          EXPECT_EQ(dp[p][y * 20 + x], copied ? sp[p][y * 16 + x] : 0xEE)
              << std::hex << f.format << " plane " << p << " at " << x << "," << y;
        }
  }
  QSVL_OFFSCREEN a{}, b{};
  a.u32PixelArrayFormat = b.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
  a.i32Width = b.i32Width = a.i32Height = b.i32Height = 4;
  // Both records have null planes here too, yet the unsupported format is what gets reported.
  EXPECT_EQ(CopyImageData(&a, &b), MERR_UNSUPPORTED);
  EXPECT_EQ(CopyImageData(nullptr, &b), MERR_INVALID_PARAM);
  b.u32PixelArrayFormat = a.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  EXPECT_EQ(CopyImageData(&a, &b), MERR_INVALID_PARAM) << "null planes";
  b.i32Height = 6;
  EXPECT_EQ(CopyImageData(&a, &b), MERR_INVALID_PARAM) << "sizes differ";
}

// The box is half open: left and top are the smallest coordinates set, right and bottom lie one
// past the largest. Pixels at (7, 2) and (3, 5) therefore give 3, 2, 8, 6.
TEST(FindMaskBBox, BoxOfNonZeroBytes) {
  const int w = 10, h = 8, pitch = 12;
  std::vector<uint8_t> m(pitch * h, 0);
  QSVL_OFFSCREEN mask{};
  mask.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
  mask.i32Width = w;
  mask.i32Height = h;
  mask.ppu8Plane[0] = m.data();
  mask.pi32Pitch[0] = pitch;
  // Starts at ones, so the zeros expected for an empty mask must have been written by the call.
  MRECT box{1, 1, 1, 1};
  ASSERT_EQ(FindMaskBBox(&mask, &box), MERR_NONE);
  // The OR of the four fields is 0 only when each of them is 0.
  EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0) << "empty mask";
  m[2 * pitch + 7] = 1;
  m[5 * pitch + 3] = 255;
  m[3 * pitch + 10] = 9;  // padding: not part of the image
  ASSERT_EQ(FindMaskBBox(&mask, &box), MERR_NONE);
  EXPECT_EQ(box.left, 3);
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(box.bottom, 6);
  // One column only: the smallest x is not below the largest, no box.
  std::fill(m.begin(), m.end(), 0);
  // Rows 1 and 6 of column 4 are set, so the mask is not empty; a zero box therefore does not
  // prove that no pixel is set.
  m[1 * pitch + 4] = m[6 * pitch + 4] = 1;
  ASSERT_EQ(FindMaskBBox(&mask, &box), MERR_NONE);
  EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0);
  // No rows: an empty box, whatever the width.
  mask.i32Height = 0;
  box = MRECT{1, 1, 1, 1};
  ASSERT_EQ(FindMaskBBox(&mask, &box), MERR_NONE);
  EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0);
  mask.i32Height = -3;
  ASSERT_EQ(FindMaskBBox(&mask, &box), MERR_NONE);
  EXPECT_EQ(box.left | box.top | box.right | box.bottom, 0);
  EXPECT_EQ(FindMaskBBox(nullptr, &box), MERR_INVALID_PARAM);
  // The height goes back to 8 first, because a mask without rows is expected to succeed with an
  // empty box. A pitch of 9 for 10 pixels per row is then the only thing wrong.
  mask.i32Height = h;
  mask.pi32Pitch[0] = w - 1;
  EXPECT_EQ(FindMaskBBox(&mask, &box), MERR_INVALID_PARAM);
}

}  // namespace
