// Bitmap layouts, allocation and release; result narrowing and version.
#include <gtest/gtest.h>

#include <cstring>

#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_transform.h"

namespace {

// Runs the bitmap calls on records filled in by hand and checks the pitches, plane offsets,
// contents and result codes that come back. Allocation reads format, size and any given pitches
// from the record and writes pitches and plane pointers into it; release then clears the whole
// record. The remaining tests cover result narrowing, old colour IDs and version output, and share
// no state with the bitmap tests.
struct LayoutCase {
  uint32_t code;
  int32_t w, h;
  int32_t pitch[3];    // given
  int32_t expect[3];   // after allocation
  int64_t plane1;      // offset of plane 1 (-1: unset)
  int64_t plane2;      // offset of plane 2 (-1: unset)
};

// A null plane gives -1, which keeps an unset plane apart from one at offset 0.
int64_t Offset(const MBITMAP& bm, int i) {
  return bm.pPlane[i] == nullptr ? -1 : bm.pPlane[i] - bm.pPlane[0];
}

// In the planar cases width and height are rounded up to multiples of 16. For 0x50000811 at 100 x
// 50 that gives pitch 112 and 64 rows, so plane 1 starts at 112 * 64 = 7168 and plane 2 at 7168 +
// 56 * 32 = 8960. A given pitch of 100 is replaced by 112, while 128 is large enough and stays.
// The two 0x7000 codes interleave their chroma, so planes 1 and 2 lie one byte apart.
TEST(BitmapAlloc, LayoutsOfEveryFamily) {
  const LayoutCase cases[] = {
      {0x37000777u, 5, 3, {0, 0, 0}, {20, 0, 0}, -1, -1},
      {0x17001777u, 5, 3, {64, 9, 9}, {64, 0, 0}, -1, -1},  // kept pitch 0, others cleared
      {0x16000777u, 3, 7, {0, 0, 0}, {12, 0, 0}, -1, -1},
      {0x15001454u, 3, 2, {0, 0, 0}, {8, 0, 0}, -1, -1},
      {0x44000000u, 5, 2, {0, 0, 0}, {8, 0, 0}, -1, -1},
      {0x64000000u, 17, 3, {0, 0, 0}, {32, 0, 0}, -1, -1},
      {0x50000010u, 5, 3, {0, 0, 0}, {12, 0, 0}, -1, -1},
      {0x50000811u, 100, 50, {100, 0, 50}, {112, 56, 56}, 112 * 64, 112 * 64 + 56 * 32},
      {0x50000811u, 100, 50, {128, 64, 64}, {128, 64, 64}, 128 * 64, 128 * 64 + 64 * 32},
      {0x50000801u, 20, 20, {0, 0, 0}, {32, 32, 32}, 32 * 32, 32 * 32 + 32 * 16},
      {0x50000810u, 20, 20, {0, 0, 0}, {32, 16, 16}, 32 * 32, 32 * 32 + 16 * 32},
      {0x50001800u, 20, 20, {0, 0, 0}, {32, 32, 32}, 32 * 32, 2 * 32 * 32},
      {0x50000830u, 20, 20, {0, 0, 0}, {32, 8, 8}, 32 * 32, 32 * 32 + 8 * 32},
      {0x50000803u, 20, 20, {0, 0, 0}, {32, 32, 32}, 32 * 32, 32 * 32 + 32 * 8},
      {0x70000002u, 100, 50, {0, 0, 0}, {112, 112, 112}, 112 * 64 + 1, 112 * 64},
      {0x70001003u, 100, 50, {0, 0, 0}, {112, 112, 112}, 112 * 64, 112 * 64 + 1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " " << c.w << "x" << c.h);
    MBITMAP bm{};
    bm.dwPixelArrayFormat = c.code;
    bm.lWidth = c.w;
    bm.lHeight = c.h;
    std::memcpy(bm.lPitch, c.pitch, sizeof bm.lPitch);
    ASSERT_EQ(MdBitmapAlloc(&bm), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bm.lPitch[i], c.expect[i]);
    EXPECT_EQ(Offset(bm, 1), c.plane1);
    EXPECT_EQ(Offset(bm, 2), c.plane2);
    EXPECT_EQ(MdBitmapFree(&bm), 0u);
  }
}

TEST(BitmapAlloc, BlockIsZeroedAndCoversTheLastChromaRow) {
  // Writing the whole last VU row of a 100 x 50 NV21 bitmap stays inside
  // the block (the sanitizer lane checks it).
  MBITMAP bm{0x70000002u, 100, 50, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(MdBitmapAlloc(&bm), 0u);
  const int64_t size = 112 * 64 + 112 * 32;
  for (int64_t i = 0; i < size; ++i) ASSERT_EQ(bm.pPlane[0][i], 0) << i;
  // Plane 2 is the lower of the two chroma pointers. Row 31 starts at 7168 + 31 * 112 = 10640 and
  // ends at 10752, exactly the block size; the same write through plane 1 would run one byte over.
  std::memset(bm.pPlane[2] + 31 * 112, 0x80, 112);
  MdBitmapFree(&bm);
}

// Code 3 answers a bad dimension or format, 4 a size that is too large, and 2 a null record. In
// the last case, rounding 0x7FFFFFF8 up to a multiple of 16 gives 0x80000000, one past the int32_t
// maximum.
TEST(BitmapAlloc, RefusalsLeaveTheRecord) {
  const struct {
    uint32_t code;
    int32_t w, h;
    MERR_CODE expect;
  } cases[] = {
      {0x70000002u, 0, 10, 3},       {0x70000002u, 10, 0, 3},
      {0x70000002u, -5, 10, 3},      {0x12345678u, 10, 10, 3},
      {0x50000a01u, 10, 10, 3},      // a planar code without a layout
      {0x70000002u, 65535, 65535, 4},  // from a forged header: beyond the cap
      {0x37000777u, 0x7FFFFFFF, 1, 4},  // pitch does not fit 32 bits
      {0x64000000u, 0x7FFFFFF8, 0x7FFFFFF8, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " " << c.w << "x" << c.h);
    MBITMAP bm{c.code, c.w, c.h, {0, 0, 0}, {nullptr, nullptr, nullptr}};
    EXPECT_EQ(MdBitmapAlloc(&bm), c.expect);
    EXPECT_EQ(bm.pPlane[0], nullptr);
    EXPECT_EQ(bm.lPitch[0], 0);
  }
  EXPECT_EQ(MdBitmapAlloc(nullptr), 2u);
}

TEST(BitmapAlloc, SecondAllocationReplacesTheBlock) {
  MBITMAP bm{0x16000777u, 4, 4, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(MdBitmapAlloc(&bm), 0u);
  bm.pPlane[0][0] = 7;
  bm.lWidth = 40;
  // With pitch 0 the allocator works it out afresh: 40 pixels * 3 bytes = 120. The 7 written above
  // must be gone, since the new block is zeroed.
  bm.lPitch[0] = 0;
  ASSERT_EQ(MdBitmapAlloc(&bm), 0u);  // the old block is freed (no leak in the asan lane)
  EXPECT_EQ(bm.lPitch[0], 120);
  EXPECT_EQ(bm.pPlane[0][0], 0);
  // A refused size keeps the old block.
  uint8_t* kept = bm.pPlane[0];
  bm.lWidth = 0x7FFFFFFF;
  bm.lPitch[0] = 0;
  EXPECT_EQ(MdBitmapAlloc(&bm), 4u);
  EXPECT_EQ(bm.pPlane[0], kept);
  // After the refusal the record still owns the earlier block, so it has to be freed here.
  MdBitmapFree(&bm);
}

TEST(BitmapFree, ClearsTheRecord) {
  EXPECT_EQ(MdBitmapFree(nullptr), 2u);
  // No block was ever allocated, yet the call succeeds and also clears format, size and pitch.
  MBITMAP bm{0x16000777u, 4, 4, {12, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdBitmapFree(&bm), 0u);
  const MBITMAP zero{};
  EXPECT_EQ(std::memcmp(&bm, &zero, sizeof bm), 0);
}

// The list holds the codes that may pass through unchanged. Any other nonzero code becomes 2, and
// 0 passes without being listed.
TEST(ResultNarrowing, Lists) {
  const int64_t load[] = {2, 4, 3, 0x1005, 0x1006, 0x1008};
  EXPECT_EQ(MdUtilConvertErrorCode(0x1007, load, 6), 2u);
  EXPECT_EQ(MdUtilConvertErrorCode(0x1006, load, 6), 0x1006u);
  EXPECT_EQ(MdUtilConvertErrorCode(0, load, 6), 0u);
  // 0x1008 sits at index 5, just past a count of 5, so it counts as unlisted.
  EXPECT_EQ(MdUtilConvertErrorCode(0x1008, load, 5), 2u);  // only count entries are looked at
  const int64_t mask[] = {2, 3};
  EXPECT_EQ(MdUtilConvertErrorCode(4, mask, 2), 2u);
}

TEST(CodecForwarders, OldColourIdsAndAttach) {
  EXPECT_EQ(MdUtilPixelFormatNew2Old(0x70000002u), 0x70000002u);  // no old ID: unchanged
  EXPECT_EQ(MdUtilPixelFormatNew2Old(0x16000777u), 2u);
  EXPECT_EQ(MdUtilPixelFormatNew2Old(0x37000777u), 37u);
  // Null arguments give 3 here, unlike the 2 that the bitmap calls return for a null record.
  EXPECT_EQ(MdUtilsJpgAttachStream(nullptr, nullptr, nullptr), 3u);
}

TEST(Version, NumbersAndText) {
  // Starting at 9 shows that the expected 0 in b was really written.
  uint32_t a = 9, b = 9, c = 9;
  char text[64];
  EXPECT_EQ(MdUTILS_GetVersionInfo(&a, &b, &c, text, sizeof text), 0u);
  EXPECT_EQ(a, 4u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(c, 1u);
  EXPECT_STREQ(text, "4.0.1.utils_basalith_0_97_20140619");
  // Every output may be null when the text size is 0, but a real text buffer with size 0 is
  // refused with 2.
  EXPECT_EQ(MdUTILS_GetVersionInfo(nullptr, nullptr, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(MdUTILS_GetVersionInfo(nullptr, nullptr, nullptr, text, 0), 2u);
  // Nothing is checked about this call; it only has to link and return.
  Label_mdutils_4_0_48_05122011();
}

}  // namespace
