// Descriptors to bitmaps and back: format codes and plane placement.
#include "offscreen_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using opta_app::BuildMBITMAP;
using opta_app::BuildQSVLOFFSCREEN;

TEST(OffscreenBitmap, Nv21PlanesGoBetweenTheTwoConventions) {
  std::vector<uint8_t> block(160 * 120 * 3 / 2);
  uint8_t* vu = block.data() + 160 * 120;
  MBITMAP bmp{0x70000002u, 160, 120, {160, 160, 160}, {block.data(), vu + 1, vu}};
  QSVL_OFFSCREEN off{};
  ASSERT_EQ(BuildQSVLOFFSCREEN(bmp, off), 0u);
  EXPECT_EQ(off.u32PixelArrayFormat, 0x802u);
  EXPECT_EQ(off.i32Width, 160);
  EXPECT_EQ(off.i32Height, 120);
  EXPECT_EQ(off.ppu8Plane[0], block.data());
  EXPECT_EQ(off.ppu8Plane[1], vu);
  EXPECT_EQ(off.ppu8Plane[2], nullptr);
  MBITMAP back{};
  ASSERT_EQ(BuildMBITMAP(off, back), 0u);
  EXPECT_EQ(back.dwPixelArrayFormat, 0x70000002u);
  EXPECT_EQ(back.pPlane[0], block.data());
  EXPECT_EQ(back.pPlane[2], vu);
  EXPECT_EQ(back.pPlane[1], vu + 1);
  EXPECT_EQ(back.lPitch[0], 160);
  EXPECT_EQ(back.lPitch[1], 160);
  EXPECT_EQ(back.lPitch[2], 160);
}

TEST(OffscreenBitmap, Nv12CarriesTheVStartInPlaneTwo) {
  uint8_t y[8], uv[4];
  MBITMAP bmp{0x70000003u, 2, 2, {2, 2, 2}, {y, uv, uv + 1}};
  QSVL_OFFSCREEN off{};
  ASSERT_EQ(BuildQSVLOFFSCREEN(bmp, off), 0u);
  EXPECT_EQ(off.u32PixelArrayFormat, 0x801u);
  EXPECT_EQ(off.ppu8Plane[1], uv);
  EXPECT_EQ(off.ppu8Plane[2], uv + 1);
  MBITMAP back{};
  ASSERT_EQ(BuildMBITMAP(off, back), 0u);
  EXPECT_EQ(back.pPlane[1], uv);
  EXPECT_EQ(back.pPlane[2], uv + 1);
}

TEST(OffscreenBitmap, EveryCodeWithACounterpartGoesBothWays) {
  const uint32_t pairs[][2] = {
      {0x101, 0x15001454}, {0x105, 0x15000454}, {0x201, 0x16001777}, {0x204, 0x16000777}, {0x301, 0x17001777},
      {0x302, 0x37001777}, {0x303, 0x17000777}, {0x304, 0x37000777}, {0x401, 0x50000000}, {0x402, 0x50000200},
      {0x403, 0x50000400}, {0x404, 0x50000600}, {0x501, 0x50000010}, {0x502, 0x50000210}, {0x503, 0x50000410},
      {0x504, 0x50000610}, {0x601, 0x50000811}, {0x602, 0x50000801}, {0x603, 0x50000810}, {0x604, 0x50000800},
      {0x605, 0x50000a11}, {0x801, 0x70000003}, {0x802, 0x70000002}};
  uint8_t p0[4], p1[4], p2[4];
  for (const auto& pr : pairs) {
    SCOPED_TRACE(pr[0]);
    QSVL_OFFSCREEN off{pr[0], 4, 2, {p0, p1, p2, nullptr}, {8, 4, 4, 0}};
    MBITMAP bmp{};
    ASSERT_EQ(BuildMBITMAP(off, bmp), 0u);
    EXPECT_EQ(bmp.dwPixelArrayFormat, pr[1]);
    QSVL_OFFSCREEN again{};
    ASSERT_EQ(BuildQSVLOFFSCREEN(bmp, again), 0u);
    EXPECT_EQ(again.u32PixelArrayFormat, pr[0]);
    if (pr[0] < 0x800) {  // planes copied as they are
      EXPECT_EQ(bmp.pPlane[1], p1);
      EXPECT_EQ(bmp.pPlane[2], p2);
      EXPECT_EQ(again.ppu8Plane[2], p2);
    }
  }
}

TEST(OffscreenBitmap, CodesWithoutCounterpart) {
  // Grey, R8G8B8A8, A8B8G8R8 and NV21 with the BT.601 full-range bit.
  for (uint32_t mpaf : {0x64000000u, 0x37004777u, 0x37005777u, 0x70001002u}) {
    MBITMAP bmp{mpaf, 7, 5, {21, 3, 4}, {nullptr, nullptr, nullptr}};
    QSVL_OFFSCREEN off{};
    EXPECT_EQ(BuildQSVLOFFSCREEN(bmp, off), 3u) << mpaf;
    // Size and pitches are written before the format is checked.
    EXPECT_EQ(off.i32Width, 7);
    EXPECT_EQ(off.pi32Pitch[2], 4);
  }
  for (uint32_t qsvl : {0x701u, 0x803u, 0xB03u}) {
    QSVL_OFFSCREEN off{qsvl, 7, 5, {nullptr, nullptr, nullptr, nullptr}, {7, 7, 0, 0}};
    MBITMAP bmp{};
    EXPECT_EQ(BuildMBITMAP(off, bmp), 3u) << qsvl;
    EXPECT_EQ(bmp.lHeight, 5);
  }
}

TEST(OffscreenBitmap, NullPointersGiveInvalidParam) {
  MBITMAP bmp{};
  QSVL_OFFSCREEN off{};
  EXPECT_EQ(BuildQSVLOFFSCREEN(nullptr, &off), 2u);
  EXPECT_EQ(BuildQSVLOFFSCREEN(&bmp, nullptr), 2u);
  EXPECT_EQ(BuildMBITMAP(nullptr, &bmp), 2u);
  EXPECT_EQ(BuildMBITMAP(&off, nullptr), 2u);
}

}  // namespace
