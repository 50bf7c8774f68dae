// Crop, quarter turns, mirroring and resampling of bitmaps against the
// post-process library and against hand-moved pixels; rectangle and
// stream helpers, the two-colour mask and the stamp.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_transform.h"
#include "platform/mstream.h"

namespace {

// Owns its planes from construction to destruction and must not be copied, since each copy would
// free the same memory. The constructor uses EXPECT because the fatal ASSERT form returns from the
// function, which a constructor does not allow. With a seed the pixels are random but the same on
// each run.
struct Bitmap {
  MBITMAP bm{};
  Bitmap(uint32_t code, int32_t w, int32_t h, unsigned seed = 0) {
    bm.dwPixelArrayFormat = code;
    bm.lWidth = w;
    bm.lHeight = h;
    EXPECT_EQ(MdBitmapAlloc(&bm), 0u);
    if (seed != 0) {
      // Plane 0 rows, and the chroma rows of the 4:2:0 codes used here.
      std::mt19937 rng(seed);
      const bool yuv = code == 0x50000811u;
      for (int i = 0; i < (yuv ? 3 : 1); ++i) {
        // Chroma rows are rounded up, so a height of 5 gives 3 of them. The fill below runs over
        // the whole pitch, padding included.
        const int rows = i == 0 ? h : (h + 1) / 2;
        for (int64_t b = 0; b < static_cast<int64_t>(bm.lPitch[i]) * rows; ++b)
          bm.pPlane[i][b] = static_cast<uint8_t>(rng());
      }
    }
  }
  ~Bitmap() { MdBitmapFree(&bm); }
  // Returns the address of a pixel. x counts pixels and is scaled by bpp, while the pitch is
  // already in bytes.
  uint8_t* At(int plane, int x, int y, int bpp = 1) const {
    return bm.pPlane[plane] + y * bm.lPitch[plane] + x * bpp;
  }
};

TEST(Transform, QuarterTurnsAndFlipsAreExactPixelMoves) {
  // Width and height differ, so a turn that forgets to swap them cannot pass.
  const int w = 7, h = 5;
  Bitmap src(0x16000777u, w, h, 11);
  // Each case maps destination (x, y) to a source pixel.
  struct Case {
    uint32_t angle, flip;
    bool turned;
  };
  const Case cases[] = {{0, 0, false}, {90, 0, true},   {180, 0, false},
                        {270, 0, true}, {0, 1, false}, {0, 2, false}, {0, 3, false}};
  std::vector<std::vector<uint8_t>> results;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flip " << c.flip);
    // A quarter turn swaps the sides: the 7 x 5 source needs a 5 x 7 destination.
    Bitmap dst(0x16000777u, c.turned ? h : w, c.turned ? w : h);
    if (c.flip == 0) {
      ASSERT_EQ(MdBitmapRotate(nullptr, &src.bm, &dst.bm, c.angle), 0u);
    } else {
      ASSERT_EQ(MdBitmapFlip(nullptr, &src.bm, &dst.bm, c.flip), 0u);
    }
    for (int y = 0; y < dst.bm.lHeight; ++y) {
      for (int x = 0; x < dst.bm.lWidth; ++x) {
        int sx = x, sy = y;
        // For 90 degrees, destination (0, 0) reads source (0, 4), the bottom left pixel, so the
        // turn is clockwise. For 270 degrees it reads (6, 0), the top right one.
        if (c.angle == 90) { sx = y; sy = h - 1 - x; }
        if (c.angle == 180) { sx = w - 1 - x; sy = h - 1 - y; }
        if (c.angle == 270) { sx = w - 1 - y; sy = x; }
        // The flip value is a pair of bits: 1 mirrors left and right, 2 mirrors top and bottom,
        // and 3 does both, which moves pixels as a half turn does.
        if (c.flip & 1) sx = w - 1 - sx;
        if (c.flip & 2) sy = h - 1 - sy;
        ASSERT_EQ(std::memcmp(dst.At(0, x, y, 3), src.At(0, sx, sy, 3), 3), 0)
            << x << "," << y;
      }
    }
  }
}

TEST(Transform, ResampleAgreesWithThePostProcessLibrary) {
  Bitmap src(0x50000811u, 64, 48, 5);
  Bitmap dst(0x70000002u, 40, 30);
  ASSERT_EQ(MdBitmapResample(nullptr, &src.bm, &dst.bm), 0u);
  Bitmap ref(0x70000002u, 40, 30);
  // The reference is made by calling the post-process library directly, with the resampling and
  // block mode that the wrapper is expected to choose. A change of defaults in the wrapper shows
  // up as different pixels.
  MPP_IMAGEINFO si{0x50000811u, 64, 48, nullptr}, di{0x70000002u, 40, 30, nullptr};
  MPP_PARAM p{};
  p.dwResample = MPP_RESAMPLE_BILINEAR;
  p.dwBlockMode = MPP_BLOCK_AUTO;
  MPP_HANDLE hnd = nullptr;
  ASSERT_EQ(MPPCreate(&di, &si, &p, &hnd), 0u);
  ASSERT_EQ(MPProcess(hnd, ref.bm.pPlane, nullptr, ref.bm.lPitch, src.bm.pPlane, src.bm.lPitch), 0u);
  MPPDestroy(hnd);
  // The length assumes the allocator's layout for 40 x 30: a pitch of 48, 32 luma rows and the 16
  // chroma rows straight after them. If the allocator's padding changes, this number must change
  // too.
  EXPECT_EQ(std::memcmp(dst.bm.pPlane[0], ref.bm.pPlane[0], 48 * 32 + 48 * 16), 0);
}

TEST(Transform, CropAtOneToOneCopiesPlanes) {
  Bitmap src(0x50000811u, 32, 32, 9);
  Bitmap dst(0x50000811u, 10, 8);
  // Right and bottom are exclusive, so the rectangle is 10 x 8, the size of the destination. Its
  // even corner (6, 4) falls on chroma sample (3, 2), so the chroma planes can be copied without
  // resampling.
  const MRECT r{6, 4, 16, 12};
  ASSERT_EQ(MdBitmapCrop(nullptr, &src.bm, &dst.bm, &r), 0u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(*dst.At(0, x, y), *src.At(0, 6 + x, 4 + y));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      ASSERT_EQ(*dst.At(1, x, y), *src.At(1, 3 + x, 2 + y));
      ASSERT_EQ(*dst.At(2, x, y), *src.At(2, 3 + x, 2 + y));
    }
}

TEST(Transform, Nv21DestinationAtAnOddLeftKeepsVuPairs) {
  // A grey-chroma source with distinct U and V: any swap shows.
  Bitmap src(0x50000811u, 8, 8);
  // Sixteen luma and eight chroma rows are filled for a height of 8, which relies on the allocator
  // padding the height to 16.
  std::memset(src.bm.pPlane[0], 100, src.bm.lPitch[0] * 16);
  std::memset(src.bm.pPlane[1], 60, src.bm.lPitch[1] * 8);
  std::memset(src.bm.pPlane[2], 200, src.bm.lPitch[2] * 8);
  Bitmap dst(0x70000002u, 16, 16);
  const MRECT s{0, 0, 8, 8};
  const MRECT d{3, 2, 11, 10};
  ASSERT_EQ(MdBitmapCropResample(nullptr, &src.bm, &dst.bm, &s, &d), 0u);
  // Chroma row 1 belongs to luma rows 2 and 3, the first rows of the target rectangle. The left
  // edge 3 must be rounded down to byte 2, the start of a pair. Starting at byte 3 would put each
  // V in the place of a U.
  for (int x = 2; x < 10; x += 2) {
    EXPECT_EQ(*dst.At(2, x, 1), 200) << x;      // V first
    EXPECT_EQ(*dst.At(2, x + 1, 1), 60) << x;   // then U
  }
}

TEST(Transform, Refusals) {
  Bitmap a(0x16000777u, 8, 8), b(0x16000777u, 8, 8), c(0x16000777u, 4, 8);
  const MRECT whole{0, 0, 8, 8};
  const MRECT empty{0, 0, 0, 10};
  const MRECT outside{0, 0, 9, 8};
  EXPECT_EQ(MdBitmapRotate(nullptr, &a.bm, &b.bm, 45), 2u);
  EXPECT_EQ(MdBitmapCropResample(nullptr, &a.bm, &b.bm, &empty, &whole), 2u);
  EXPECT_EQ(MdBitmapCropResample(nullptr, &a.bm, &b.bm, &whole, &outside), 2u);
  EXPECT_EQ(MdBitmapCropResample(nullptr, &a.bm, &b.bm, nullptr, &whole), 2u);
  // The bitmaps differ in width, and colour conversion does not scale, so this is refused.
  EXPECT_EQ(MdBitmapColorConvert(nullptr, &a.bm, &c.bm), 3u);
  EXPECT_EQ(MdBitmapResample(nullptr, nullptr, &b.bm), 2u);
  EXPECT_EQ(MdBitmapCrop(nullptr, &a.bm, &b.bm, nullptr), 2u);
  // The header copies share the planes of b, which alone frees them. Each differs from a good
  // bitmap in one field.
  MBITMAP flat = b.bm;
  flat.lHeight = 0;
  EXPECT_EQ(MdBitmapResample(nullptr, &a.bm, &flat), 3u);
  MBITMAP odd = b.bm;
  odd.dwPixelArrayFormat = 0x12345678u;
  EXPECT_EQ(MdBitmapResample(nullptr, &a.bm, &odd), 3u);
}

TEST(Transform, DitheredRgb565MatchesTheRouteThroughYuv) {
  // A smooth picture: the 4:2:0 intermediate loses little of it.
  Bitmap src(0x16000777u, 16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = src.At(0, x, y, 3);
      p[0] = static_cast<uint8_t>(x * 12);
      p[1] = static_cast<uint8_t>(y * 12);
      p[2] = 128;
    }
  Bitmap dst(0x15000454u, 16, 16), plain(0x15000454u, 16, 16);
  ASSERT_EQ(MdBitmapResampleEx(nullptr, &src.bm, &dst.bm, 1), 0u);
  ASSERT_EQ(MdBitmapResampleEx(nullptr, &src.bm, &plain.bm, 0), 0u);
  // Both land close to each other; the dithered one went through YUV.
  int maxDiff = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The high byte shifted right by 3 leaves the top five bits of the pixel, a value from 0 to
      // 31. A difference of 2 steps leaves room for dithering and for rounding on the way through
      // YUV.
      const int a = dst.At(0, x, y, 2)[1] >> 3, b = plain.At(0, x, y, 2)[1] >> 3;
      maxDiff = std::max(maxDiff, std::abs(a - b));
    }
  EXPECT_LE(maxDiff, 2);
  // The picture is random here, so only the acceptance of a YUV source for a dithered conversion
  // is checked, not its look.
  Bitmap yuv(0x50000811u, 16, 16, 4);
  Bitmap direct(0x15001454u, 16, 16);
  EXPECT_EQ(MdBitmapColorConvertEx(nullptr, &yuv.bm, &direct.bm, 1), 0u);
}

TEST(InitPPPara, DescribesRectanglesAndSetsBilinear) {
  // Both heights are negative and no planes are set. The function has to report positive sizes and
  // needs no pixels for that.
  MBITMAP a{0x16000777u, 10, -20, {}, {}}, b{0x50000811u, 30, -40, {}, {}};
  const MRECT ra{1, 2, 5, 9};
  MPP_PARAM p{};
  // A value set beforehand must survive, which shows that the function fills in its own fields and
  // does not clear the whole structure.
  p.dwDither = 7;
  MPP_IMAGEINFO ia{}, ib{};
  ASSERT_EQ(MdUtilInitPPPara(&a, &b, &ra, nullptr, &p, &ia, &ib), 0u);
  EXPECT_EQ(ia.lWidth, 4);
  EXPECT_EQ(ia.lHeight, 7);
  EXPECT_EQ(ib.lWidth, 30);
  EXPECT_EQ(ib.lHeight, 40);
  EXPECT_EQ(ib.dwPixelArrayFormat, 0x50000811u);
  EXPECT_EQ(p.dwResample, 2u);
  EXPECT_EQ(p.dwBlockMode, 256u);
  EXPECT_EQ(p.dwDither, 7u);
  // Now one height is positive and the other negative, and the mixed pair is refused.
  b.lHeight = 40;
  EXPECT_EQ(MdUtilInitPPPara(&a, &b, nullptr, nullptr, &p, &ia, &ib), 2u);
}

TEST(RectHelpers, ValidityAndUpDownFlip) {
  const MRECT ok{0, 0, 10, 10};
  EXPECT_EQ(MdUtilIsRectValid(&ok, 10, 10), 1);
  EXPECT_EQ(MdUtilIsRectValid(&ok, 9, 10), 0);
  const MRECT neg{-1, 0, 5, 5};
  EXPECT_EQ(MdUtilIsRectValid(&neg, 10, 10), 0);
  // The true width is 4294967294, which becomes -2 in 32 bits.
  const MRECT wraps{INT32_MIN + 1, 0, INT32_MAX, 5};  // width overflows 32 bits
  EXPECT_EQ(MdUtilIsRectValid(&wraps, INT32_MAX, 10), 0);
  EXPECT_EQ(MdUtilIsRectValid(nullptr, 10, 10), 0);
  MRECT r{0, 10, 50, 30};
  // The edges trade places so that top stays above bottom: 100 - 30 = 70 becomes the top and 100 -
  // 10 = 90 the bottom.
  MdUtilFlipUpDownRect(100, &r);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.bottom, 90);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 50);
}

TEST(CopyStream, CopiesWholeSourceAtTheDestinationPosition) {
  uint8_t data[300];
  for (int i = 0; i < 300; ++i) data[i] = static_cast<uint8_t>(i * 7);
  MStream* src = MStreamOpenFromMemoryBlock(data, sizeof data);
  MStream* dst = MStreamOpenFromMemoryBlock(nullptr, 0);
  ASSERT_NE(src, nullptr);
  ASSERT_NE(dst, nullptr);
  // The source is moved off its start to show that the copy takes all 300 bytes and not just those
  // after the position. The two bytes already in the destination must stay in front, which makes
  // 302.
  MStreamSeek(src, 0, 123);
  MStreamWrite(dst, "ab", 2);
  ASSERT_EQ(MdUtilCopyStream(src, dst), 0u);
  EXPECT_EQ(MStreamGetSize(dst), 302);
  uint8_t back[302];
  MStreamSeek(dst, 0, 0);
  ASSERT_EQ(MStreamRead(dst, back, 302), 302u);
  EXPECT_EQ(std::memcmp(back + 2, data, 300), 0);
  // A null destination counts as nothing to do and not as an error.
  EXPECT_EQ(MdUtilCopyStream(src, nullptr), 0u);
  // A destination that takes fewer bytes than the source holds.
  uint8_t small[10];
  MStream* full = MStreamOpenFromMemoryBlock(small, sizeof small);
  EXPECT_EQ(MdUtilCopyStream(src, full), 0x1007u);
  MStreamClose(full);
  MStreamClose(src);
  MStreamClose(dst);
}

TEST(MaskBuffer, TwoBackgroundsGiveTheMatte) {
  Bitmap src(0x16000777u, 3, 1), mask(0x64000000u, 3, 1);
  std::memset(src.At(0, 0, 0, 3), 0x80, 3);
  std::memset(src.At(0, 1, 0, 3), 0xFF, 3);
  std::memset(src.At(0, 2, 0, 3), 0x00, 3);
  // With black and white as the two backgrounds, the mask value equals the grey level of the
  // pixel.
  ASSERT_EQ(MdGetMaskBuffer(&src.bm, 0x000000, 0xFFFFFF, &mask.bm), 0u);
  EXPECT_EQ(*mask.At(0, 0, 0), 128);
  EXPECT_EQ(*mask.At(0, 1, 0), 255);
  EXPECT_EQ(*mask.At(0, 2, 0), 0);
  // Channel search: only red differs (pixel byte 2).
  std::memset(src.At(0, 0, 0, 3), 0x10, 3);
  src.At(0, 0, 0, 3)[2] = 0x40;  // red 0x40 between 0x00 and 0x80
  // Red is the low byte of a colour. The two backgrounds are 0x101010 and 0x101080, so red is the
  // one channel that can tell them apart.
  ASSERT_EQ(MdGetMaskBuffer(&src.bm, 0x000010 | 0x101000, 0x101080, &mask.bm), 0u);
  // In numbers, 64 x 255 / 112 gives 145 after the fraction is dropped, and 255 - 145 = 110.
  EXPECT_EQ(*mask.At(0, 0, 0), 255 - (0x40 - 0x80) * 255 / (0x10 - 0x80));
  // Equal backgrounds leave no channel that differs, so the division would have a divisor of zero.
  EXPECT_EQ(MdGetMaskBuffer(&src.bm, 0x123456, 0x123456, &mask.bm), 2u);
  EXPECT_EQ(MdGetMaskBuffer(nullptr, 0, 1, &mask.bm), 2u);
  Bitmap other(0x64000000u, 2, 1);
  EXPECT_EQ(MdGetMaskBuffer(&src.bm, 0, 1, &other.bm), 2u);
  EXPECT_EQ(MdGetMaskBuffer(&mask.bm, 0, 1, &mask.bm), 3u);  // source not 24-bit
}

TEST(Stamp, PlacementAndColours) {
  uint32_t w = 0, h = 0;
  EXPECT_EQ(MdUtilsGetLogoSize(&w, &h), 0u);
  EXPECT_EQ(w, 62u);
  EXPECT_EQ(h, 20u);
  EXPECT_EQ(MdUtilsGetLogoSize(nullptr, &h), 2u);
  {
    // One pixel more than the stamp each way. A width of exactly 62 is refused further down.
    Bitmap bm(0x16000777u, 63, 21);
    std::memset(bm.bm.pPlane[0], 0x77, bm.bm.lPitch[0] * 21);
    ASSERT_EQ(MdUtilsAddLogo(&bm.bm, 10, 10), 0u);
    // Moved to (1, 1): the frame's black corner lands there.
    EXPECT_EQ(bm.At(0, 0, 0, 3)[0], 0x77);
    EXPECT_EQ(bm.At(0, 1, 1, 3)[0], 0);
    // The frame covers columns 1 to 60 and rows 1 to 18, so the last pixel of the 62 x 20 area is
    // still background.
    EXPECT_EQ(bm.At(0, 60, 18, 3)[0], 0);
    EXPECT_EQ(bm.At(0, 61, 19, 3)[0], 0x77);
    int coloured = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 63; ++x)
        if (std::memcmp(bm.At(0, x, y, 3), "\x2D\x10\xF6", 3) == 0) ++coloured;
    EXPECT_GT(coloured, 100);
  }
  {
    Bitmap bm(0x15000454u, 100, 40);
    ASSERT_EQ(MdUtilsAddLogo(&bm.bm, -5, -5), 0u);
    // The searched value is the stamp colour (red 246, green 16, blue 45) cut to 5, 6 and 5 bits:
    // 30, 4 and 5 make 0xF085. Finding it near the origin shows that negative positions were
    // brought back into the picture.
    bool found = false;
    for (int x = 0; x < 60 && !found; ++x)
      for (int y = 0; y < 18 && !found; ++y)
        found = (bm.At(0, x, y, 2)[0] | bm.At(0, x, y, 2)[1] << 8) == 0xF085;
    EXPECT_TRUE(found);
  }
  {
    Bitmap bm(0x37000777u, 100, 40);
    std::memset(bm.bm.pPlane[0], 0x77, bm.bm.lPitch[0] * 40);
    ASSERT_EQ(MdUtilsAddLogo(&bm.bm, 0, 0), 0u);
    for (int x = 0; x < 60; ++x)
      EXPECT_EQ(bm.At(0, x, 0, 4)[3], 0x77);  // alpha byte left alone
  }
  Bitmap narrow(0x16000777u, 62, 100);
  EXPECT_EQ(MdUtilsAddLogo(&narrow.bm, 0, 0), 2u);
  EXPECT_EQ(MdUtilsAddLogo(nullptr, 0, 0), 2u);
  Bitmap nv21(0x70000002u, 100, 100);
  EXPECT_EQ(MdUtilsAddLogo(&nv21.bm, 0, 0), 0u);
  // The two entry points answer differently: this one refuses NV21 with 3, where MdUtilsAddLogo
  // returned 0. The next line accepts the narrow bitmap that the other refused.
  EXPECT_EQ(MdUtilAddLogoEx(&nv21.bm), 3u);
  EXPECT_EQ(MdUtilAddLogoEx(&narrow.bm), 0u);
  EXPECT_EQ(MdUtilAddLogoEx(nullptr), 2u);
}

}  // namespace
