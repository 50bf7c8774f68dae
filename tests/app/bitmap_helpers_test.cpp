// The bitmap helpers: format checks, the helpers'
// allocator, and whole-image conversion against libyuv where it exists.
#include "bitmap_convert.h"
#include "photo_bitmap.h"

#include "app/bitmap_helpers.h"
#include "postprocess/mpaf_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef OPTA_HAVE_LIBYUV
#include <libyuv.h>
#endif

namespace {

using opta_app::CPostProcess;

TEST(BitmapHelpers, CheckFormatKnowsTheNamedCodesOnly) {
  for (uint32_t code : g_dwSpaceID) EXPECT_EQ(CPostProcess::checkFormat(code), 0u) << std::hex << code;
  // Accepted here although MyBitmapAlloc refuses the same code in the next test: passing the
  // format check does not promise that a bitmap can be allocated.
  EXPECT_EQ(CPostProcess::checkFormat(0x70001002u), 0u);
  EXPECT_EQ(CPostProcess::checkFormat(0x50000200u), 3u);
  EXPECT_EQ(CPostProcess::checkFormat(0), 3u);
}

// The odd 5 x 3 size exercises the rounding. Three luma rows need two chroma rows, and five pixels
// need three chroma pairs, so the last chroma row ends 5 + 6 = 11 bytes into the chroma plane.
TEST(BitmapHelpers, TheHelpersAllocatorLaysSemiPlanarBitmapsOutAtPitchWidth) {
  MBITMAP nv12{MPAF_OTHERS_NV12, 5, 3, {}, {}};
  ASSERT_EQ(MyBitmapAlloc(nv12), 0u);
  EXPECT_EQ(nv12.lPitch[0], 5);
  EXPECT_EQ(nv12.lPitch[1], 5);
  // The luma plane takes 5 * 3 = 15 bytes and chroma follows without a gap. The third pointer is
  // one byte further on because the two chroma samples are interleaved.
  EXPECT_EQ(nv12.pPlane[1], nv12.pPlane[0] + 15);
  EXPECT_EQ(nv12.pPlane[2], nv12.pPlane[1] + 1);
  // Every chroma row, the last of an odd height included, lies in the block.
  std::fill(nv12.pPlane[1], nv12.pPlane[1] + 5 * 2 + 1, 0x55);
  EXPECT_EQ(MyBitmapFree(nv12), 0u);
  EXPECT_EQ(nv12.pPlane[0], nullptr);

  MBITMAP argb{MPAF_RGB32_A8R8G8B8, 3, 2, {}, {}};
  ASSERT_EQ(MyBitmapAlloc(argb), 0u);
  EXPECT_EQ(argb.lPitch[0], 12);
  EXPECT_EQ(argb.pPlane[1], nullptr);
  MyBitmapFree(argb);

  // A refused format must leave the plane pointer null, so the caller has nothing to free.
  for (uint32_t refused : {MPAF_GRAY8, 0x70001002u, 0x12345678u}) {
    MBITMAP b{refused, 4, 4, {}, {}};
    EXPECT_EQ(MyBitmapAlloc(b), 3u) << std::hex << refused;
    EXPECT_EQ(b.pPlane[0], nullptr);
  }
  // An empty size has a status of its own, 4, apart from the 3 of a refused format.
  MBITMAP empty{MPAF_OTHERS_NV21, 0, 4, {}, {}};
  EXPECT_EQ(MyBitmapAlloc(empty), 4u);
}

TEST(BitmapHelpers, DoPostProcessRefusesUnnamedFormatsBeforeConverting) {
  CPostProcess pp;
  uint8_t pixels[16] = {};
  // Both bitmaps share one 16-byte array, which does no harm because each call must return before
  // it converts a pixel.
  MBITMAP src{0x50000200u, 2, 2, {4}, {pixels}};
  MBITMAP dst{MPAF_RGB32_A8R8G8B8, 2, 2, {8}, {pixels}};
  EXPECT_EQ(pp.DoPostProcess(&src, &dst), 3u);
  // Swapping the arguments puts the unnamed code on the destination side, so both ends are
  // checked.
  EXPECT_EQ(pp.DoPostProcess(&dst, &src), 3u);
  // The cast selects the MBITMAP overload; a bare nullptr would fit the QSVL_OFFSCREEN one as
  // well.
  EXPECT_EQ(pp.DoPostProcess(static_cast<MBITMAP*>(nullptr), &dst), 2u);
  QSVL_OFFSCREEN bad{};
  bad.u32PixelArrayFormat = 0x7777u;
  EXPECT_EQ(pp.DoPostProcess(&bad, &dst), 3u);
}

#ifdef OPTA_HAVE_LIBYUV
// NV21 to A8R8G8B8 (memory blue, green, red, alpha) through descriptors,
// against libyuv's BT.601 limited-range conversion.
TEST(BitmapHelpers, Nv21ToArgbMatchesLibyuv) {
  // Both sides are even, so chroma is exactly half of luma: 3072 + 1536 = 4608 bytes.
  const int w = 64, h = 48;
  std::vector<uint8_t> nv21(w * h * 3 / 2);
  // Values run from 16 to 239, and the row term shifts the pattern from row to row. At i = 64 the
  // sum is 2368 + 11 = 2379, which leaves 139 modulo 224 and gives 155.
  for (size_t i = 0; i < nv21.size(); ++i) nv21[i] = static_cast<uint8_t>(16 + (i * 37 + i / w * 11) % 224);
  QSVL_OFFSCREEN src{};
  src.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  src.i32Width = w;
  src.i32Height = h;
  src.ppu8Plane[0] = nv21.data();
  src.ppu8Plane[1] = nv21.data() + w * h;
  src.pi32Pitch[0] = src.pi32Pitch[1] = w;
  MBITMAP dst{MPAF_RGB32_A8R8G8B8, w, h, {}, {}};
  ASSERT_EQ(MyBitmapAlloc(dst), 0u);
  CPostProcess pp;
  ASSERT_EQ(pp.DoPostProcess(&src, &dst), 0u);
  std::vector<uint8_t> expected(w * h * 4);
  ASSERT_EQ(libyuv::NV21ToARGB(nv21.data(), w, nv21.data() + w * h, w, expected.data(), w * 4, w, h), 0);
  // The colour tables round apart from libyuv's 6-bit coefficients by a
  // few levels; alpha is the converter's opaque value.
  constexpr int kRoundingSlack = 3;
  int maxDiff = 0;
  // Plane 0 is read as one run, which works only while the allocated pitch is w * 4 = 256. Row
  // padding would shift every row after the first against the expected bytes.
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i % 4 == 3) {
      ASSERT_EQ(dst.pPlane[0][i], 255) << i;
    }
    maxDiff = std::max(maxDiff, std::abs(dst.pPlane[0][i] - expected[i]));
  }
  // Printed on success too, so a drift that stays within the slack can still be seen.
  std::printf("NV21 to A8R8G8B8 against libyuv NV21ToARGB: max difference %d\n", maxDiff);
  EXPECT_LE(maxDiff, kRoundingSlack);
  MyBitmapFree(dst);
}
#endif

}  // namespace
