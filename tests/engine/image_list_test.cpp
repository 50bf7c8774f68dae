// The engine's image list: owned clones, cursor walks both ways, removal
// at either end, and release of everything to the pool.
#include "engine/engine_images.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ImageList, InsertWalkRemoveAndFree) {
  std::vector<uint64_t> arena(1 << 14);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size() * 8);
  const int64_t before = GetMaxAllocMemSize(pool);
  QSVL_OFFSCREEN* img = nullptr;
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&img, 8, 4, 0x701, pool), MERR_NONE);
  uint8_t extra[32];
  for (int i = 0; i < 32; ++i) extra[i] = static_cast<uint8_t>(i);

  QOD_IMAGE_LINK list{};
  for (uint32_t k = 0; k < 3; ++k) {
    img->ppu8Plane[0][0] = static_cast<uint8_t>(k);
    ASSERT_EQ(ImagePreprocess_InsertImageToLink_QOD(&list, img, k == 1 ? extra : nullptr, k, 10 + k, pool),
              MERR_NONE);
  }
  EXPECT_EQ(list.lCount, 3);
  QSVL_OFFSCREEN* got = nullptr;
  uint8_t* gotExtra = nullptr;
  // Plain insertion does not set the cursor.
  EXPECT_EQ(ImagePreprocess_GetCurrentImage_QOD(&list, &got, nullptr, &gotExtra), 0);
  ImagePreprocess_SetCurrentImageToFirstOne_QOD(&list);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(ImagePreprocess_GetCurrentImage_QOD(&list, &got, nullptr, &gotExtra), 1);
    EXPECT_NE(got, img);  // a clone
    EXPECT_EQ(got->ppu8Plane[0][0], k);
    EXPECT_EQ(gotExtra != nullptr, k == 1);
  }
  EXPECT_EQ(ImagePreprocess_GetCurrentImage_QOD(&list, &got, nullptr, &gotExtra), 0);

  ImagePreprocess_SetCurrentImageToLastOne_QOD(&list);
  uint64_t tags = 0;
  ASSERT_EQ(ImagePreprocess_GetCurrentImageINV_QOD(&list, &got, &tags, &gotExtra), 1);
  EXPECT_EQ(tags, (uint64_t{12} << 32) | 2u);
  ASSERT_EQ(ImagePreprocess_GetCurrentImageINV_QOD(&list, &got, &tags, &gotExtra), 1);
  EXPECT_EQ(gotExtra[31], 31);

  // The cursor stands on the first node; removing the last keeps it.
  ImagePreprocess_SetCurrentImageToLastOne_QOD(&list);
  EXPECT_EQ(ImagePreprocess_RemoveLastImage_QOD(&list, pool), MERR_NONE);
  EXPECT_EQ(list.pCurrent, nullptr);  // it stood on the removed node
  EXPECT_EQ(list.lCount, 2);
  EXPECT_EQ(ImagePreprocess_RemoveFirstImage_QOD(&list, pool), MERR_NONE);
  EXPECT_EQ(list.pCurrent, list.pFirst);
  EXPECT_EQ(list.pFirst, list.pLast);
  EXPECT_EQ(ImagePreprocess_RemoveLastImage_QOD(&list, pool), MERR_NONE);
  EXPECT_EQ(list.pFirst, nullptr);
  EXPECT_EQ(list.lCount, 0);

  // The ROI variant clones the rectangle and sets the cursor on its first node.
  MRECT r{2, 1, 6, 3};
  ASSERT_EQ(ImagePreprocess_InsertImageToLinkROI_QOD(&list, img, extra, &r, 0, 0, pool), MERR_NONE);
  ASSERT_EQ(ImagePreprocess_GetCurrentImage_QOD(&list, &got, nullptr, &gotExtra), 1);
  EXPECT_EQ(got->i32Width, 4);
  EXPECT_EQ(got->i32Height, 2);
  ImagePreprocess_FreeImageLink_QOD(&list, pool);
  EXPECT_EQ(list.pFirst, nullptr);
  ImagePreprocess_FreeImage_QOD(&img, pool);
  EXPECT_EQ(GetMaxAllocMemSize(pool), before);
  EXPECT_EQ(ImagePreprocess_InsertImageToLink_QOD(nullptr, img, nullptr, 0, 0, pool), MERR_INVALID_PARAM);
}

}  // namespace
