// The photo decoder's bitmap layouts: pitches, block sizes and plane
// placement per format, odd sizes and sizes that cannot be laid out.
#include "photo_bitmap.h"

#include <gtest/gtest.h>

namespace {

using namespace opta_app;

struct Layout {
  uint32_t format;
  int32_t w, h;
  int32_t pitch[3];
  int64_t size;
  int64_t plane1, plane2;  // offsets from plane 0; -1: null
};

TEST(PhotoBitmap, LayoutsPerFormat) {
  const Layout cases[] = {
      {kMpafNv21, 160, 120, {160, 160, 160}, 28800, 19201, 19200},
      {kMpafNv21, 160, 90, {160, 160, 160}, 160 * 90 + 160 * 45, 14401, 14400},
      {kMpafNv21, 160, 91, {160, 160, 160}, 160 * 91 + 160 * 46, 14561, 14560},
      // An odd width: the VU rows need w + 1 bytes, so the pitch is even.
      {kMpafNv21, 161, 120, {162, 162, 162}, 162 * 120 + 162 * 60, 162 * 120 + 1, 162 * 120},
      {kMpafNv21Bt601, 2, 2, {2, 2, 2}, 6, 5, 4},
      {kMpafNv12, 161, 121, {162, 162, 162}, 162 * 122 + 162 * 61, 162 * 121, 162 * 121 + 1},
      {0x50000811u, 160, 120, {160, 80, 80}, 160 * 120 * 3 / 2, 19200, 19200 + 4800},
      {0x50000810u, 160, 120, {160, 80, 80}, 160 * 120 * 2, 19200, 19200 + 9600},
      {0x50000801u, 160, 121, {160, 160, 160}, 160 * 121 + 2 * 160 * 60, 160 * 121, 160 * 121 + 160 * 60},
      {0x50000800u, 4, 4, {4, 4, 4}, 48, 16, 32},
      {0x37000777u, 160, 120, {640, 0, 0}, 640 * 120, -1, -1},
      {0x16000777u, 5, 3, {15, 0, 0}, 45, -1, -1},
      {0x50000010u, 6, 2, {12, 0, 0}, 24, -1, -1},
      {0x64000000u, 7, 3, {7, 0, 0}, 21, -1, -1},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " " << c.w << "x" << c.h);
    MBITMAP b{};
    b.dwPixelArrayFormat = c.format;
    b.lWidth = c.w;
    b.lHeight = c.h;
    EXPECT_EQ(MBitmapSize(b), c.size);
    ASSERT_EQ(MBitmapAlloc(b), MERR_NONE);
    ASSERT_NE(b.pPlane[0], nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.lPitch[i], c.pitch[i]) << "pitch " << i;
    EXPECT_EQ(c.plane1 < 0 ? nullptr : b.pPlane[0] + c.plane1, b.pPlane[1]);
    EXPECT_EQ(c.plane2 < 0 ? nullptr : b.pPlane[0] + c.plane2, b.pPlane[2]);
    // The whole block is zeroed and writable (AddressSanitizer checks the end).
    for (int64_t k = 0; k < c.size; ++k) ASSERT_EQ(b.pPlane[0][k], 0);
    b.pPlane[0][c.size - 1] = 1;
    EXPECT_EQ(MBitmapFree(b), MERR_NONE);
    EXPECT_EQ(b.pPlane[0], nullptr);
    EXPECT_EQ(MBitmapFree(b), MERR_NONE);
  }
}

TEST(PhotoBitmap, RefusedFormatsAndSizes) {
  MBITMAP b{};
  b.dwPixelArrayFormat = 0x12345678u;
  b.lWidth = 16;
  b.lHeight = 16;
  EXPECT_EQ(MBitmapSize(b), 0);
  EXPECT_EQ(MBitmapAlloc(b), MERR_UNSUPPORTED);
  EXPECT_EQ(b.pPlane[0], nullptr);
  // Sizes from a hostile file: zero, negative, and blocks past 2^31 - 1 bytes.
  const int32_t sizes[][2] = {{0, 16}, {16, 0}, {-2, 16}, {65535, 65535}, {0x7FFFFFFF, 2}, {2, 0x7FFFFFFF}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
    MBITMAP n{};
    n.dwPixelArrayFormat = kMpafNv21;
    n.lWidth = s[0];
    n.lHeight = s[1];
    EXPECT_EQ(MBitmapSize(n), 0);
    EXPECT_EQ(MBitmapAlloc(n), MERR_NO_MEMORY);
    EXPECT_EQ(n.pPlane[0], nullptr);
    EXPECT_EQ(n.lPitch[0], 0);
  }
}

}  // namespace
