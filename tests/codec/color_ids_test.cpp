// Colour IDs: the table in both directions and the descriptions of IDs
// and codes.
#include <gtest/gtest.h>

#include "codec/mcolor_ids.h"

namespace {

// A round trip need not return the same ID: 11 gives 0x50001210 in the first table, and that code
// gives 7 in the second. Several codes can also share one ID: 0x64000000 and 0x64001000 both give
// 29, while 29 gives 0x64001000.
TEST(ColorIds, BothDirectionsTakeTheFirstRow) {
  struct Case {
    uint32_t id;
    uint32_t code;
  };
  // ID to code: only flag-0 rows; values without a row pass through.
  const Case toCode[] = {{1, 0x16001777u},  {2, 0x16000777u},  {5, 0x15000454u},
                         {11, 0x50001210u}, {15, 0x50001811u}, {20, 0x50001810u},
                         {29, 0x64001000u}, {36, 0x37001777u}, {37, 0x37000777u},
                         {43, 0x50001803u}, {18, 18u},         {16, 16u},
                         {0, 0u},           {0x70000002u, 0x70000002u}};
  for (const Case& c : toCode) EXPECT_EQ(MdUtilsOldColorID2New(c.id), c.code) << c.id;
  // Code to ID: any row, the first wins; IDs 11 to 14 never come back.
  const Case toId[] = {{7, 0x50001210u},  {7, 0x50000210u},  {8, 0x50000010u},
                       {9, 0x50000410u},  {10, 0x50000610u}, {29, 0x64000000u},
                       {29, 0x64001000u}, {36, 0x37005777u}, {15, 0x50000811u},
                       {0x70000002u, 0x70000002u},           {0x17000777u, 0x17000777u},
                       {0x37004777u, 0x37004777u}};
  for (const Case& c : toId) EXPECT_EQ(MdUtilsNewColorID2Old(c.code), c.id) << std::hex << c.code;
}

TEST(ColorIds, Depths) {
  // Each pair is an input and its depth in bits. Codes are accepted besides IDs, and 0x37004777
  // has depth 32 although the code-to-ID lookup above returns it unchanged. Depth 0 comes back
  // both for ID 15, described further down as three planes of 8 bits, and for values such as 18
  // and 0.
  const uint32_t cases[][2] = {{1, 24}, {4, 24}, {5, 16}, {17, 16}, {31, 16}, {33, 16},
                               {22, 1}, {25, 8}, {26, 1}, {28, 4},  {29, 8},  {30, 16},
                               {34, 32}, {37, 32}, {0x37004777u, 32}, {0x37005777u, 32},
                               {8, 0},  {15, 0}, {18, 0}, {38, 0},  {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(MdUtilsGetColorDepth(c[0]), c[1]) << c[0];
}

TEST(ColorIds, CodeDescriptions) {
  struct Case {
    uint32_t code;
    MERR_CODE res;
    uint32_t h, v, bits, planes, memPlanes;
  };
  // Rows with result 3 are refused codes; their 9s are what the outputs held before the call. In
  // accepted rows the two plane counts can differ: 0x50003811 gives planes 3 and memPlanes 1,
  // 0x70000002 gives 3 and 2.
  const Case cases[] = {
      {0x16001777u, 0, 1, 1, 24, 1, 1}, {0x37001777u, 0, 1, 1, 32, 1, 1},
      {0x15000454u, 0, 1, 1, 16, 1, 1}, {0x50000010u, 0, 1, 1, 16, 1, 1},
      {0x50001600u, 0, 1, 1, 24, 1, 1}, {0x50003811u, 0, 2, 2, 8, 3, 1},
      {0x50000813u, 0, 2, 4, 8, 3, 1},  {0x50000820u, 0, 3, 1, 8, 3, 1},
      {0x50000a01u, 0, 1, 2, 8, 3, 1},  {0x61000000u, 0, 1, 1, 8, 1, 1},
      {0x70000002u, 0, 2, 2, 8, 3, 2},  {0x70001003u, 0, 2, 2, 8, 3, 2},
      {0x44000000u, 3, 9, 9, 9, 9, 9},  {0x70000004u, 3, 9, 9, 9, 9, 9},
      {0x50000812u, 3, 9, 9, 9, 9, 9},  {0x18000777u, 3, 9, 9, 9, 9, 9},
  };
  for (const Case& c : cases) {
    // Set again for each case, so a refused code must leave all five outputs as they were. No
    // accepted row expects a 9, so an output that was not written shows up as a mismatch.
    uint32_t h = 9, v = 9, b = 9, p = 9, mp = 9;
    EXPECT_EQ(MdUtilsFormatColorIDEx(c.code, &h, &v, &b, &p, &mp), c.res) << std::hex << c.code;
    EXPECT_EQ(h, c.h) << std::hex << c.code;
    EXPECT_EQ(v, c.v) << std::hex << c.code;
    EXPECT_EQ(b, c.bits) << std::hex << c.code;
    EXPECT_EQ(p, c.planes) << std::hex << c.code;
    EXPECT_EQ(mp, c.memPlanes) << std::hex << c.code;
  }
  EXPECT_EQ(MdUtilsFormatColorIDEx(0x50001811u, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST(ColorIds, OldIdDescriptions) {
  struct Case {
    uint32_t id;
    uint32_t code, h, v, bits, planes;
  };
  // A returned code does not prove that the value is known: MdUtilsFormatColorIDEx refuses
  // 0x44000000, yet here it returns itself with 1, 1, 8, 1, as 18 does.
  const Case cases[] = {
      {24, 0x43000000u, 1, 1, 4, 1},   {15, 0x50001811u, 2, 2, 8, 3},
      {19, 0x50001801u, 1, 2, 8, 3},   {20, 0x50001810u, 2, 1, 8, 3},
      {21, 0x50001800u, 1, 1, 8, 3},   {42, 0x50001830u, 4, 1, 8, 3},
      {43, 0x50001803u, 1, 4, 8, 3},   {39, 0x50001a11u, 2, 2, 8, 3},
      {1, 0x16001777u, 1, 1, 24, 1},   {12, 0x50001010u, 1, 1, 16, 1},
      {36, 0x37001777u, 1, 1, 32, 1},  {18, 18u, 1, 1, 8, 1},
      {0x70000002u, 0x70000002u, 2, 2, 8, 3}, {0x50000813u, 0x50000813u, 2, 4, 8, 3},
      // Any other value is described as a code and returned itself.
      {0x50000820u, 0x50000820u, 3, 1, 8, 3}, {0x44000000u, 0x44000000u, 1, 1, 8, 1},
  };
  for (const Case& c : cases) {
    // No row expects a 0, so these starting values show that each output is written, even for
    // 0x44000000.
    uint32_t h = 0, v = 0, b = 0, p = 0;
    EXPECT_EQ(MdUtilsFormatOldColorID(c.id, &h, &v, &b, &p), c.code) << c.id;
    EXPECT_EQ(h, c.h) << c.id;
    EXPECT_EQ(v, c.v) << c.id;
    EXPECT_EQ(b, c.bits) << c.id;
    EXPECT_EQ(p, c.planes) << c.id;
  }
}

TEST(ColorIds, PlanesAndPixelDescriptions) {
  EXPECT_EQ(MUtilsGetColorSpacePanes(1), 1);
  EXPECT_EQ(MUtilsGetColorSpacePanes(18), 1);
  EXPECT_EQ(MUtilsGetColorSpacePanes(37), 1);
  EXPECT_EQ(MUtilsGetColorSpacePanes(15), 3);
  EXPECT_EQ(MUtilsGetColorSpacePanes(21), 3);
  EXPECT_EQ(MUtilsGetColorSpacePanes(7), 0);
  // 42 yields 0 here although MdUtilsFormatOldColorID describes it with three planes, so neither
  // function can replace the other.
  EXPECT_EQ(MUtilsGetColorSpacePanes(42), 0);
  EXPECT_EQ(MUtilsGetColorSpacePanes(-1), 0);

  MPIXELINFO info;
  EXPECT_EQ(MUtilsFormat2MPixel(5, nullptr), MERR_INVALID_PARAM);
  ASSERT_EQ(MUtilsFormat2MPixel(5, &info), 0u);
  EXPECT_EQ(info.dwColorID, 5u);
  EXPECT_EQ(info.dwBitsPerPixel, 16u);
  EXPECT_EQ(info.dwMask[0], 0x1Fu);
  EXPECT_EQ(info.dwMask[2], 0xF800u);
  ASSERT_EQ(MUtilsFormat2MPixel(15, &info), 0u);
  EXPECT_EQ(info.dwColorID, 15u);
  EXPECT_EQ(info.dwBitsPerPixel, 0u);
  ASSERT_EQ(MUtilsFormat2MPixel(24, &info), 0u);
  EXPECT_EQ(info.dwBitsPerPixel, 4u);
  EXPECT_EQ(info.dwMask[1], 255u);
  // A leftover 77 would show that the refused call had not cleared the record, whereas
  // MdUtilsFormatColorIDEx leaves its outputs alone on refusal.
  info.dwColorID = 77;
  EXPECT_EQ(MUtilsFormat2MPixel(0x70000002u, &info), MERR_UNSUPPORTED);
  EXPECT_EQ(info.dwColorID, 0u);
  EXPECT_EQ(info.dwBitsPerPixel, 0u);
}

}  // namespace
