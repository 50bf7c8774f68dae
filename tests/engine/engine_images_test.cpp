// Engine images: plane layouts, creation in a pool, copies with their
// checks, odd-edge copies, in-place crops and clones.
#include "engine/engine_images.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs each image call on a small private heap and checks the status, the descriptor and the bytes
// left behind. The layout tests need only a zeroed descriptor on the stack; the others take images
// from a 1 MiB arena that every test gets afresh, and Free() shows whether the pool returned to
// its earlier state. The arena is declared before the pool because members are initialised in that
// order and the pool is built on its memory. Copy and crop tests plant known byte patterns, so a
// misplaced row, column or plane shows as a wrong value.
struct PoolFixture : ::testing::Test {
  std::vector<uint64_t> arena = std::vector<uint64_t>(1 << 17);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size() * 8);
  int64_t Free() const { return GetMaxAllocMemSize(pool); }
};

// Expected layout of one w x h image. Pitches and heights of planes the format does not have are
// 0.
struct LayoutCase {
  uint32_t format;
  int32_t w, h;
  int32_t pitch[3];
  uint32_t heights[3];
  uint32_t planes;
};

// Rows are padded to a multiple of 4 bytes: 6 luma bytes become 8, and in 0x601 the 3 chroma bytes
// become 4. For three-byte pixels (6 * 3) & ~3 turns 18 into 16, which holds the 15 bytes of 5
// pixels.
TEST(EngineImageLayout, PitchesAndPlaneHeightsByFormat) {
  const LayoutCase cases[] = {
      {0x604, 6, 4, {8, 8, 8}, {4, 4, 4}, 3},
      {0x601, 6, 4, {8, 4, 4}, {4, 2, 2}, 3},
      {0x602, 6, 4, {8, 8, 8}, {4, 2, 2}, 3},
      {0x603, 6, 4, {8, 4, 4}, {4, 4, 4}, 3},
      {0x701, 5, 3, {8, 0, 0}, {3, 0, 0}, 1},
      {0x802, 10, 6, {12, 12, 0}, {6, 3, 0}, 2},
      {0x803, 10, 6, {12, 12, 0}, {6, 6, 0}, 2},
      {0x201, 5, 2, {(6 * 3) & ~3, 0, 0}, {2, 0, 0}, 1},
      {0x401, 5, 2, {(6 * 3) & ~3, 0, 0}, {2, 0, 0}, 1},
      {0x503, 5, 2, {12, 0, 0}, {2, 0, 0}, 1},
      // 32-bit RGB: 4 bytes per pixel for every variant.
      {0x301, 5, 2, {20, 0, 0}, {2, 0, 0}, 1},
      {0x303, 5, 2, {20, 0, 0}, {2, 0, 0}, 1},
      {0x304, 5, 2, {20, 0, 0}, {2, 0, 0}, 1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.format);
    QSVL_OFFSCREEN img{};
    // Left uninitialised on purpose of the check below: all three heights are compared, so the
    // layout call has to write 0 for absent planes too.
    uint32_t heights[3];
    ASSERT_EQ(ImagePreprocess_CalcImageLayout_QOD(&img, c.w, c.h, c.format, heights), MERR_NONE);
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(img.pi32Pitch[p], c.pitch[p]);
      EXPECT_EQ(heights[p], c.heights[p]);
    }
    // The 7s make sure the zeros expected below were written by the call and were not there
    // before.
    uint32_t h2[3], reserved[3] = {7, 7, 7}, planes = 0;
    EXPECT_EQ(ImagePreprocess_GetPlaneInfo_QOD(&img, h2, reserved, &planes), MERR_NONE);
    EXPECT_EQ(planes, c.planes);
    EXPECT_EQ(reserved[0] | reserved[1] | reserved[2], 0u);
  }
  QSVL_OFFSCREEN img{};
  uint32_t heights[3], planes = 9;
  EXPECT_EQ(ImagePreprocess_CalcImageLayout_QOD(&img, 4, 4, 0xB03, heights), MERR_UNSUPPORTED);
  EXPECT_EQ(ImagePreprocess_CalcImageLayout_QOD(nullptr, 4, 4, 0x604, heights), MERR_INVALID_PARAM);
  EXPECT_EQ(ImagePreprocess_CalcImageLayout_QOD(&img, -2, 4, 0x604, heights), MERR_INVALID_PARAM);
  // At four bytes per pixel this width needs 8,589,934,588 bytes per row, more than a 32-bit pitch
  // can hold, so it must be refused and not wrap.
  EXPECT_EQ(ImagePreprocess_CalcImageLayout_QOD(&img, 0x7FFFFFFF, 4, 0x302, heights), MERR_INVALID_PARAM);
  img.u32PixelArrayFormat = 0x999;
  EXPECT_EQ(ImagePreprocess_GetPlaneInfo_QOD(&img, heights, nullptr, &planes), MERR_UNSUPPORTED);
  // Even on an unknown format the plane count is overwritten, from 9 to 1, so callers must look at
  // the status and not at the count.
  EXPECT_EQ(planes, 1u);
}

TEST(EngineImageLayout, RectInImage) {
  // Right and bottom are exclusive: right 8 fits a width of 8, while 9 does not. An empty
  // rectangle inside the image passes, one with left beyond right fails.
  MRECT whole{0, 0, 8, 6}, shifted{1, 0, 9, 6}, empty{3, 3, 3, 3}, inverted{4, 0, 2, 6};
  EXPECT_EQ(ImagePreprocess_IsRectInImage_QOD(&whole, 8, 6), 1);
  EXPECT_EQ(ImagePreprocess_IsRectInImage_QOD(&shifted, 8, 6), 0);
  EXPECT_EQ(ImagePreprocess_IsRectInImage_QOD(&empty, 8, 6), 1);
  EXPECT_EQ(ImagePreprocess_IsRectInImage_QOD(&inverted, 8, 6), 0);
  EXPECT_EQ(ImagePreprocess_IsRectInImage_QOD(nullptr, 8, 6), 0);
}

using EngineImages = PoolFixture;

TEST_F(EngineImages, CreateLaysPlanesInOneBufferAndFreeReturnsIt) {
  const int64_t before = Free();
  QSVL_OFFSCREEN* img = nullptr;
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&img, 6, 4, 0x604, pool), MERR_NONE);
  // Each plane takes pitch 8 times 4 rows, 32 bytes, and the next one follows without a gap.
  EXPECT_EQ(img->ppu8Plane[1] - img->ppu8Plane[0], 32);
  EXPECT_EQ(img->ppu8Plane[2] - img->ppu8Plane[1], 32);
  // The buffer's pool block holds exactly 96 bytes.
  EXPECT_EQ(reinterpret_cast<const int64_t*>(img->ppu8Plane[0])[-2], 96);
  ImagePreprocess_FreeImage_QOD(&img, pool);
  EXPECT_EQ(img, nullptr);
  EXPECT_EQ(Free(), before);

  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&img, 6, 4, 0x601, pool), MERR_NONE);
  // The pool keeps the block size 16 bytes before the buffer. Here it is 8 * 4 for luma plus 4 * 2
  // for each chroma plane, 48 in all.
  EXPECT_EQ(reinterpret_cast<const int64_t*>(img->ppu8Plane[0])[-2], 48);
  EXPECT_EQ(img->ppu8Plane[2] - img->ppu8Plane[1], 8);
  ImagePreprocess_FreeImage_QOD(&img, pool);

  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&img, 6, 4, 0x701, pool), MERR_NONE);
  EXPECT_EQ(img->ppu8Plane[1], nullptr);
  ImagePreprocess_FreeImage_QOD(&img, pool);

  // Failures leave *out null and the pool as it was.
  img = reinterpret_cast<QSVL_OFFSCREEN*>(0x1);
  EXPECT_EQ(ImagePreprocess_CreateImage_QOD(&img, 6, 4, 0xB03, pool), MERR_UNSUPPORTED);
  EXPECT_EQ(img, nullptr);
  // Three planes of 4000 x 4000 need 48,000,000 bytes, far beyond the 1 MiB arena.
  EXPECT_EQ(ImagePreprocess_CreateImage_QOD(&img, 4000, 4000, 0x604, pool), MERR_NO_MEMORY);
  EXPECT_EQ(img, nullptr);
  EXPECT_EQ(Free(), before);
}

// Writes every byte of each row, padding included, wrapping at 256. Neighbouring columns differ by
// 1, rows by 7 and planes by 31: with seed 1, plane 1, row 2, column 3 gets 1 + 31 + 14 + 3 = 49.
void Fill(QSVL_OFFSCREEN* img, int seed) {
  uint32_t heights[3], planes = 0;
  ImagePreprocess_GetPlaneInfo_QOD(img, heights, nullptr, &planes);
  for (uint32_t p = 0; p < planes; ++p)
    for (uint32_t y = 0; y < heights[p]; ++y)
      for (int32_t x = 0; x < img->pi32Pitch[p]; ++x)
        img->ppu8Plane[p][y * img->pi32Pitch[p] + x] = static_cast<uint8_t>(seed + 31 * p + 7 * y + x);
}

TEST_F(EngineImages, CopyChecksAndRectangleCopyOfPlanar420) {
  QSVL_OFFSCREEN *a = nullptr, *b = nullptr, *g = nullptr, *rgb = nullptr;
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&a, 16, 8, 0x601, pool), MERR_NONE);
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&b, 8, 8, 0x601, pool), MERR_NONE);
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&g, 8, 8, 0x701, pool), MERR_NONE);
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&rgb, 8, 8, 0x201, pool), MERR_NONE);
  Fill(a, 1);
  MRECT ten{0, 0, 10, 8};
  // The source is 10 pixels wide and b only 8, so the sizes cannot match.
  EXPECT_EQ(ImagePreprocess_CopyImageROI_QOD(b, nullptr, a, &ten), MERR_INVALID_PARAM);
  EXPECT_EQ(ImagePreprocess_CopyImage_QOD(g, b), MERR_INVALID_PARAM);
  // Size and format agree here, so the refusal comes from format 0x201 itself.
  EXPECT_EQ(ImagePreprocess_CopyImage_QOD(rgb, rgb), MERR_UNSUPPORTED);
  EXPECT_EQ(ImagePreprocess_CopyImage_QOD(nullptr, b), MERR_INVALID_PARAM);

  MRECT src{6, 2, 14, 8};  // 8 x 6 at (6, 2)
  MRECT dst{0, 2, 8, 8};
  ASSERT_EQ(ImagePreprocess_CopyImageROI_QOD(b, &dst, a, &src), MERR_NONE);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(b->ppu8Plane[0][(2 + y) * b->pi32Pitch[0] + x], a->ppu8Plane[0][(2 + y) * a->pi32Pitch[0] + 6 + x]);
  // Chroma uses the rectangles halved in both directions: source (6, 2) becomes (3, 1),
  // destination (0, 2) becomes (0, 1), and 8 x 6 becomes 4 x 3.
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        ASSERT_EQ(b->ppu8Plane[p][(1 + y) * b->pi32Pitch[p] + x], a->ppu8Plane[p][(1 + y) * a->pi32Pitch[p] + 3 + x]);
  // Freeing nulls only the loop's copy of the pointer; a, b, g and rgb must not be used after
  // this.
  for (QSVL_OFFSCREEN* img : {a, b, g, rgb}) ImagePreprocess_FreeImage_QOD(&img, pool);
}

// Bytes of one row of plane p that a w-pixel rectangle covers.
int RowBytes(uint32_t f, uint32_t p, int w) {
  if (f == 0x501) return 2 * w;
  if (f == 0x304) return 4 * w;
  // The second plane of 0x802 is not halved: its V and U bytes are interleaved, so 10 pixels cover
  // 5 pairs, again 10 bytes.
  if (p > 0 && (f == 0x601 || f == 0x603)) return w / 2;
  return w;
}

TEST_F(EngineImages, CropInPlaceEqualsCloneOfTheRectangle) {
  const uint32_t formats[] = {0x604, 0x601, 0x603, 0x701, 0x802, 0x501, 0x304};
  for (uint32_t f : formats) {
    SCOPED_TRACE(testing::Message() << std::hex << f);
    QSVL_OFFSCREEN *img = nullptr, *ref = nullptr;
    ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&img, 20, 10, f, pool), MERR_NONE);
    Fill(img, 3);
    MRECT r{4, 2, 14, 8};
    // The clone has to come before the crop, which overwrites the pixels of img.
    ASSERT_EQ(ImagePreprocess_CloneImageROI_QOD(&ref, img, &r, pool), MERR_NONE);
    ASSERT_EQ(ImagePreprocess_CropImage_QOD(img, &r), MERR_NONE);
    ASSERT_EQ(ImagePreprocess_IsImageEqual_QOD(img, ref), 1);
    uint32_t heights[3], planes = 0;
    ImagePreprocess_GetPlaneInfo_QOD(ref, heights, nullptr, &planes);
    for (uint32_t p = 0; p < planes; ++p) {
      ASSERT_EQ(img->pi32Pitch[p], ref->pi32Pitch[p]);
      // Only covered bytes are compared. A 10-byte row has a pitch of 12, and the two padding
      // bytes may differ.
      for (uint32_t y = 0; y < heights[p]; ++y)
        for (int x = 0; x < RowBytes(f, p, ref->i32Width); ++x)
          ASSERT_EQ(img->ppu8Plane[p][y * img->pi32Pitch[p] + x], ref->ppu8Plane[p][y * ref->pi32Pitch[p] + x])
              << "plane " << p << " row " << y << " col " << x;
    }
    MRECT outside{0, 0, 30, 2};
    EXPECT_EQ(ImagePreprocess_CropImage_QOD(img, &outside), MERR_INVALID_PARAM);
    ImagePreprocess_FreeImage_QOD(&img, pool);
    ImagePreprocess_FreeImage_QOD(&ref, pool);
  }
}

// Semi-planar chroma between left edges of different parity: the pairs
// are exchanged so that V stays on V columns and U on U columns.
TEST_F(EngineImages, OddRectSemiPlanarKeepsChromaKinds) {
  QSVL_OFFSCREEN *src = nullptr, *dst = nullptr;
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&src, 12, 4, 0x802, pool), MERR_NONE);
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&dst, 12, 4, 0x802, pool), MERR_NONE);
  // V values start at 200 and U values stay at 105 or below, so a byte tells its kind wherever it
  // lands.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x) src->ppu8Plane[1][y * src->pi32Pitch[1] + x] = (x % 2 == 0) ? 200 + x / 2 : 100 + x / 2;
  // Source column 2 is a V column and destination column 3 a U column; a plain byte copy would put
  // V value 201 into a U place.
  MRECT s{2, 0, 8, 4}, d{3, 0, 9, 4};
  ASSERT_EQ(ImagePreprocess_CopyImageROIOddRect_QOD(dst, &d, src, &s), MERR_NONE);
  for (int y = 0; y < 2; ++y)
    for (int x = 3; x < 9; ++x) {
      const uint8_t v = dst->ppu8Plane[1][y * dst->pi32Pitch[1] + x];
      EXPECT_EQ(v >= 200, x % 2 == 0) << "column " << x;  // V on even columns
    }
  ImagePreprocess_FreeImage_QOD(&src, pool);
  ImagePreprocess_FreeImage_QOD(&dst, pool);
}

// Packed YUYV into an odd destination column from an even source column:
// each group is written Y0, V, Y1, U so that the destination stays YUYV.
TEST_F(EngineImages, OddRectPackedRegroups) {
  QSVL_OFFSCREEN *src = nullptr, *dst = nullptr;
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&src, 8, 1, 0x501, pool), MERR_NONE);
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&dst, 8, 1, 0x501, pool), MERR_NONE);
  for (int i = 0; i < 16; ++i) src->ppu8Plane[0][i] = static_cast<uint8_t>(i);
  // The 0xEE filler reveals writes outside the rectangle.
  for (int i = 0; i < 16; ++i) dst->ppu8Plane[0][i] = 0xEE;
  MRECT s{0, 0, 4, 1}, d{1, 0, 5, 1};
  ASSERT_EQ(ImagePreprocess_CopyImageROIOddRect_QOD(dst, &d, src, &s), MERR_NONE);
  // Destination pixel 1 starts at byte 2, in the second half of a group, where the chroma byte is
  // V. Source group 0, 1, 2, 3 is therefore written 0, 3, 2, 1, and two filler bytes must survive
  // on either side.
  const uint8_t expect[] = {0xEE, 0xEE, 0, 3, 2, 1, 4, 7, 6, 5, 0xEE, 0xEE};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dst->ppu8Plane[0][i], expect[i]) << "byte " << i;
  ImagePreprocess_FreeImage_QOD(&src, pool);
  ImagePreprocess_FreeImage_QOD(&dst, pool);
}

}  // namespace
