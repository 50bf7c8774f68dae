// Decoding of MPAF codes into format descriptors and plane layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "pixel_format.h"

namespace {

// Decodes format codes for a fixed 64x32 image and checks the resulting descriptor against tables
// of expected fields. Parse returns the result code and descriptor together, so a test can check
// for refusal first and read the fields only after success. The layout test carries the descriptor
// on through classification and then plane layout, and the last test ties the library's name table
// to its code table.
struct Decoded {
  MERR_CODE result;
  MPPFormatDesc desc;
};

// The descriptor is zeroed first, so a field the parser does not set reads as 0 and not as stack
// garbage.
Decoded Parse(uint32_t code, uint32_t* palette = nullptr) {
  MPP_IMAGEINFO info = {code, 64, 32, palette};
  Decoded d;
  std::memset(&d.desc, 0, sizeof(d.desc));
  d.result = MPPParsePixelFormat(&d.desc, &info);
  return d;
}

TEST(PixelFormat, RefusedCodes) {
  // Each of the last three digits is a channel width less one: 0x454 is 5, 6 and 5 bits and fits
  // 16, while 0x777 needs 24.
  for (uint32_t code : {0x42000000u, 0x40000000u, 0x61000000u, 0x62000000u, 0x63000000u,
                        0x65000000u, 0x14000777u, 0x18000777u, 0x70000006u, 0x70000001u,
                        0x50000c00u, 0x50000d11u, 0x00000000u, 0x20000000u, 0x80000000u,
                        0xF0000000u, 0x15000777u /* 24 bits of channels in 16 */}) {
    EXPECT_EQ(Parse(code).result, MERR_UNSUPPORTED) << std::hex << code;
  }
}

TEST(PixelFormat, YuvClassesAndColourSpaces) {
  struct Case {
    uint32_t code, cls, colorSpace, h, v;
  };
  // Bits 12 and 13 select the colour space: 0 is BT.601 limited, 1 BT.601 full, 2 BT.709 limited
  // and 3 BT.709 full. In the planar codes the last two digits are the chroma factors less one, so
  // 0x50001830 gives 4 across and 1 down.
  const Case cases[] = {
      {0x70001002u, MPP_CLASS_NV21, MPP_CS_601_FULL, 2, 2},
      {0x70000002u, MPP_CLASS_NV21, MPP_CS_601_LIMITED, 2, 2},
      {0x70003003u, MPP_CLASS_NV12, MPP_CS_709_FULL, 2, 2},
      {0x70002004u, 0x70000004u, MPP_CS_709_LIMITED, 2, 1},
      {0x50001811u, MPP_CLASS_I420, MPP_CS_601_FULL, 2, 2},
      {0x50003811u, MPP_CLASS_I420, MPP_CS_709_FULL, 2, 2},
      {0x50001830u, MPP_CLASS_PLANAR, MPP_CS_601_FULL, 4, 1},
      {0x50001803u, MPP_CLASS_PLANAR, MPP_CS_601_FULL, 1, 4},
      {0x50000a11u, MPP_CLASS_YV12, MPP_CS_601_LIMITED, 2, 2},
      {0x50000a33u, MPP_CLASS_PLANAR_VFIRST, MPP_CS_601_LIMITED, 4, 4},
      {0x50000110u, MPP_CLASS_YUYV_SWAP, MPP_CS_601_LIMITED, 2, 1},
      {0x50000010u, MPP_CLASS_YUYV, MPP_CS_601_LIMITED, 2, 1},
      {0x50002600u, 579, MPP_CS_709_LIMITED, 1, 1},
      {0x64001000u, MPP_CLASS_GRAY, MPP_CS_601_FULL, 0, 0},
  };
  for (const Case& c : cases) {
    const Decoded d = Parse(c.code);
    ASSERT_EQ(d.result, MERR_NONE) << std::hex << c.code;
    EXPECT_EQ(d.desc.cls, c.cls) << std::hex << c.code;
    EXPECT_EQ(d.desc.colorSpace, c.colorSpace) << std::hex << c.code;
    // A zero factor in the table means the row, here grey, has no chroma factors to check.
    if (c.h != 0) {
      EXPECT_EQ(d.desc.hSub[1], c.h) << std::hex << c.code;
      EXPECT_EQ(d.desc.vSub[1], c.v) << std::hex << c.code;
    }
    EXPECT_EQ(d.desc.width, 64);
    EXPECT_EQ(d.desc.height, 32);
  }
}

TEST(PixelFormat, RgbMasks) {
  struct Case {
    uint32_t code, bits, red, green, blue;
  };
  // Bit 12 swaps the places of red and blue: 0x15000454 has red at 0xF800 and 0x15001454 at
  // 0x001F. The codes starting with 3 place the three channels 8 bits higher, leaving the bottom
  // byte for alpha.
  const Case cases[] = {
      {0x15000454u, 16, 0xF800u, 0x07E0u, 0x001Fu},
      {0x15001454u, 16, 0x001Fu, 0x07E0u, 0xF800u},
      {0x16000777u, 24, 0xFF0000u, 0x00FF00u, 0x0000FFu},
      {0x17001777u, 32, 0x0000FFu, 0x00FF00u, 0xFF0000u},
      {0x37004777u, 32, 0xFF000000u, 0x00FF0000u, 0x0000FF00u},
      {0x37005777u, 32, 0x0000FF00u, 0x00FF0000u, 0xFF000000u},
      // Without the rewrite of MPPCreate, A8R8G8B8 has alpha at the bottom.
      {0x37000777u, 32, 0xFF000000u, 0x00FF0000u, 0x0000FF00u},
      {0x17000777u, 32, 0xFF0000u, 0x00FF00u, 0x0000FFu},
  };
  for (const Case& c : cases) {
    const Decoded d = Parse(c.code);
    ASSERT_EQ(d.result, MERR_NONE) << std::hex << c.code;
    EXPECT_EQ(d.desc.cls, MPP_CLASS_RGB);
    EXPECT_EQ(d.desc.bitCount, c.bits);
    EXPECT_EQ(d.desc.redMask, c.red) << std::hex << c.code;
    EXPECT_EQ(d.desc.greenMask, c.green) << std::hex << c.code;
    EXPECT_EQ(d.desc.blueMask, c.blue) << std::hex << c.code;
  }
}

TEST(PixelFormat, PaletteCodesKeepThePalette) {
  uint32_t palette[256] = {};
  // The first element spells out std::pair because the type cannot be deduced from the bare braces
  // after it.
  for (auto [code, bits] : {std::pair{0x41000000u, 1u}, {0x43000000u, 4u}, {0x44000000u, 8u}}) {
    const Decoded d = Parse(code, palette);
    ASSERT_EQ(d.result, MERR_NONE);
    EXPECT_EQ(d.desc.bitCount, bits);
    // Compares addresses: the descriptor refers to the caller's table, which must therefore
    // outlive it.
    EXPECT_EQ(d.desc.palette, palette);
  }
}

TEST(PixelFormat, PlaneLayouts) {
  struct Case {
    uint32_t code, planes, bits;
    int32_t sb[3];
    uint32_t off[3];
    uint32_t f[6];
    bool packed;
  };
  // sb is the byte distance between samples, off the channel's first byte, and f the three
  // horizontal factors followed by the three vertical ones. In YUYV a pixel pair takes 4 bytes,
  // with luma every 2 bytes from 0 and chroma every 4 from 1 and 3. NV21 counts as three planes
  // although its chroma shares one buffer.
  const Case cases[] = {
      {MPAF_YUYV, 1, 16, {2, 4, 4}, {0, 1, 3}, {1, 2, 2, 1, 1, 1}, true},
      {0x50000110u, 1, 16, {2, 4, 4}, {0, 1, 3}, {1, 2, 2, 1, 1, 1}, true},
      {MPAF_UYVY, 1, 16, {2, 4, 4}, {1, 0, 2}, {1, 2, 2, 1, 1, 1}, true},
      {0x50000600u, 1, 24, {3, 3, 3}, {2, 1, 0}, {1, 1, 1, 1, 1, 1}, true},
      {MPAF_I420, 3, 8, {1, 1, 1}, {0, 0, 0}, {1, 2, 2, 1, 2, 2}, false},
      {0x50001830u, 3, 8, {1, 1, 1}, {0, 0, 0}, {1, 4, 4, 1, 1, 1}, false},
      {MPAF_OTHERS_NV21, 3, 8, {1, 2, 2}, {0, 0, 0}, {1, 2, 2, 1, 2, 2}, false},
      {0x70000005u, 3, 8, {1, 2, 2}, {0, 0, 0}, {1, 2, 2, 1, 1, 1}, false},
      {0x70000008u, 1, 16, {2, 4, 4}, {0, 2, 3}, {1, 2, 2, 1, 1, 1}, true},
      {0x70000009u, 1, 8, {4, 4, 4}, {0, 1, 2}, {1, 1, 1, 1, 1, 1}, true},
      {MPAF_GRAY8, 1, 8, {1, 1, 1}, {0, 0, 0}, {1, 1, 1, 1, 1, 1}, false},
      {MPAF_RGB24_R8G8B8, 1, 24, {3, 3, 3}, {0, 0, 0}, {1, 1, 1, 1, 1, 1}, false},
      {MPAF_RGB16_R5G6B5, 1, 16, {2, 2, 2}, {0, 0, 0}, {1, 1, 1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    Decoded d = Parse(c.code);
    ASSERT_EQ(d.result, MERR_NONE) << std::hex << c.code;
    MPPPlaneLayout layout = {};
    // The same layout goes through both calls, classification first, and its fields are checked
    // only after the second.
    EXPECT_EQ(MPPClassifyFormat(&d.desc, &layout), c.bits) << std::hex << c.code;
    uint32_t f[6];
    ASSERT_EQ(MPPGetPlaneLayout(&d.desc, &layout, f), MERR_NONE);
    EXPECT_EQ(layout.planeCount, c.planes) << std::hex << c.code;
    EXPECT_EQ(layout.packed != 0, c.packed) << std::hex << c.code;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(layout.sampleBytes[i], c.sb[i]) << std::hex << c.code << " plane " << i;
      EXPECT_EQ(layout.chanOffset[i], c.off[i]) << std::hex << c.code << " plane " << i;
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i], c.f[i]) << std::hex << c.code << " factor " << i;
  }
}

TEST(PixelFormat, NameTableRows) {
  // Names and codes sit in two arrays matched by index, so a row added to or moved in one needs
  // the same change in the other. Rows 0, 16 and 21 are the spot checks.
  EXPECT_STREQ(g_dwSpaceIDStr[0], "MPAF_RGB16_R5G6B5");
  EXPECT_EQ(g_dwSpaceID[0], MPAF_RGB16_R5G6B5);
  EXPECT_STREQ(g_dwSpaceIDStr[16], "MPAF_OTHERS_NV21 | MPAF_BT601_YCBCR");
  EXPECT_EQ(g_dwSpaceID[16], MPAF_OTHERS_NV21 | MPAF_BT601_YCBCR);
  EXPECT_STREQ(g_dwSpaceIDStr[21], "MPAF_GRAY8");
  EXPECT_EQ(g_dwSpaceID[21], MPAF_GRAY8);
  // Every named code decodes.
  for (uint32_t code : g_dwSpaceID) EXPECT_EQ(Parse(code).result, MERR_NONE) << std::hex << code;
}

}  // namespace
