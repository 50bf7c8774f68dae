// The scorer's working images: reduced sizes, single-block images, the
// table-driven bilinear resize and the resize to BGR24.
#include <gtest/gtest.h>

#include <vector>

#include "scorer/qopc_image.h"
#include "scorer_test_util.h"

namespace {

using scorer_test::OwnedImage;

// The expected values fix the rule: the cap limits the longer side, both sides shrink by cap /
// longer side with halves rounded up, and an image within the cap is never enlarged to reach it.
// The height 750 under cap 800 becomes 750 x 0.8 = 600.
TEST(WorkingImages, SmallSize) {
  struct Case { int64_t w, h, cap, outW, outH; float scale; };
  const Case cases[] = {
      {1000, 750, 800, 800, 600, 0.8f},
      {750, 1000, 800, 600, 800, 0.8f},
      {640, 480, 800, 640, 480, 1.0f},
      {801, 801, 800, 800, 800, 800.0f / 801.0f},
      {333, 101, 100, 100, 30, 100.0f / 333.0f},  // 30.83 truncates to 30, 100.5 to 100
      {7, 5, 100, 8, 6, 1.0f},                    // odd sides round up to even
  };
  for (const Case& c : cases) {
    int64_t w = 0, h = 0;
    float s = 0;
    // The width comes back twice, as the return value and through the pointer, and both must
    // agree.
    EXPECT_EQ(CalSmallImgSize(c.w, c.h, &w, &h, &s, c.cap), c.outW);
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
    // The scale is the ratio before rounding: 7 x 5 grows to 8 x 6 and still reports 1.0.
    EXPECT_EQ(s, c.scale);
  }
}

// A width of 30 gets a pitch of 32, and the chroma planes follow luma in the same block. For I420
// that puts plane 1 at 32 x 20 = 640 and plane 2 at 640 + 16 x 10 = 800. A chroma2 of -1 marks the
// interleaved layout, which has no third plane to check.
TEST(WorkingImages, AllocLayouts) {
  struct Case { uint32_t format; int64_t w, h; int64_t chroma1, chroma2; int32_t chromaPitch; };
  const Case cases[] = {
      {QSVL_FORMAT_I420, 30, 20, 32 * 20, 32 * 20 + 32 * 20 / 4, 16},
      {QSVL_FORMAT_I422H, 30, 20, 32 * 20, 32 * 20 + 32 * 20 / 2, 16},
      {QSVL_FORMAT_NV21, 30, 20, 32 * 20, -1, 32},
  };
  for (const Case& c : cases) {
    QSVL_OFFSCREEN im{};
    ASSERT_EQ(imgAlloc(nullptr, &im, c.w, c.h, c.format), MERR_NONE);
    EXPECT_EQ(im.u32PixelArrayFormat, c.format);
    EXPECT_EQ(im.pi32Pitch[0], 32);
    EXPECT_EQ(im.ppu8Plane[1] - im.ppu8Plane[0], c.chroma1);
    if (c.chroma2 >= 0) {
      EXPECT_EQ(im.ppu8Plane[2] - im.ppu8Plane[0], c.chroma2);
    }
    EXPECT_EQ(im.pi32Pitch[1], c.chromaPitch);
    // Plane 0 already set: refused.
    EXPECT_EQ(imgAlloc(nullptr, &im, c.w, c.h, c.format), MERR_INVALID_PARAM);
    imgFree(nullptr, &im);
    // Free has to clear plane 0, because imgAlloc refuses a descriptor that still has it set.
    EXPECT_EQ(im.ppu8Plane[0], nullptr);
    EXPECT_EQ(im.i32Width, 0);
  }
  QSVL_OFFSCREEN im{};
  EXPECT_EQ(imgAlloc(nullptr, &im, 30, 20, QSVL_FORMAT_NV12), MERR_INVALID_PARAM);
  EXPECT_EQ(imgAlloc(nullptr, &im, 0, 20, QSVL_FORMAT_NV21), MERR_INVALID_PARAM);
  EXPECT_EQ(imgAlloc(nullptr, nullptr, 30, 20, QSVL_FORMAT_NV21), MERR_INVALID_PARAM);
  std::vector<uint8_t> tiny(128);
  // The two refused calls above must have left plane 0 null, or this one would return
  // MERR_INVALID_PARAM before reaching the pool. The luma alone needs 64 x 64 = 4096 bytes.
  EXPECT_EQ(imgAlloc(MMemMgrCreate(tiny.data(), tiny.size()), &im, 64, 64, QSVL_FORMAT_NV21), MERR_NO_MEMORY);
  // Null arguments must be tolerated; returning at all is the check.
  imgFree(nullptr, nullptr);
}

TEST(WorkingImages, ResizeLumaPlane) {
  // A horizontal ramp 0, 10, 20, ... halved in width: top-left aligned
  // sampling picks every second column exactly.
  OwnedImage src(16, 8, QSVL_FORMAT_NV21);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) src.at(x, y) = static_cast<uint8_t>(10 * x);
  OwnedImage dst(8, 8, QSVL_FORMAT_NV21, 0);
  ASSERT_EQ(imgResize(nullptr, &src.desc, &dst.desc), MERR_NONE);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.at(x, 3), 20 * x) << x;
  EXPECT_EQ(dst.chroma[0], 128);  // chroma untouched
  // 16 -> 12 columns: column 1 samples 1.333, between 10 and 20: 13.
  OwnedImage mid(12, 8, QSVL_FORMAT_NV21, 0);
  ASSERT_EQ(imgResize(nullptr, &src.desc, &mid.desc), MERR_NONE);
  // The exact value is 13.33. In 7-bit weights the fraction is 42 or 43, and (10 x 128 + 42 x 10 +
  // 64) >> 7 = 13 either way.
  EXPECT_EQ(mid.at(1, 0), 13);
  // Column 11 samples 14.667: (140 x 128 + 85 x 10 + 64) >> 7 = 147.
  EXPECT_EQ(mid.at(11, 0), 147);
  // Equal sizes and pitches copy plane 0.
  OwnedImage same(16, 8, QSVL_FORMAT_NV21, 0);
  ASSERT_EQ(imgResize(nullptr, &src.desc, &same.desc), MERR_NONE);
  EXPECT_EQ(same.luma, src.luma);
  OwnedImage other(16, 8, QSVL_FORMAT_I420);
  // Both images are 16 x 8, so the differing format is what gets refused.
  EXPECT_EQ(imgResize(nullptr, &src.desc, &other.desc), MERR_INVALID_PARAM);
  EXPECT_EQ(imgResize(nullptr, nullptr, &other.desc), MERR_INVALID_PARAM);
}

TEST(WorkingImages, UpscaleNeverReadsBelowTheLastRow) {
  // 2 x 2 to 4 x 4: rows 2 and 3 sample at or past the last source row and
  // must take it alone (the buffer ends right after it).
  std::vector<uint8_t> src{0, 100, 200, 40};
  // Must start as null: the allocation call releases whatever block the pointer already holds.
  void* tables = nullptr;
  ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, 2, 2, 1, 4, 4, &tables), MERR_NONE);
  std::vector<uint8_t> dst(16, 0);
  ASSERT_EQ(ImageResize_BL(src.data(), 2, 2, 2, 1, dst.data(), 4, 4, 4, tables), MERR_NONE);
  // Each step is half a source pixel. Row 1 averages the two source rows: (0 + 200) / 2 = 100 and
  // (100 + 40) / 2 = 70, with (50 + 120) / 2 = 85 between them.
  const std::vector<uint8_t> want{0, 50, 100, 100, 100, 85, 70, 70, 200, 120, 40, 40, 200, 120, 40, 40};
  EXPECT_EQ(dst, want);
  // The table block starts with the first clamped destination column.
  EXPECT_EQ(*static_cast<int64_t*>(tables), 2);
  // A second call releases the first block.
  ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, 3, 3, 3, 2, 2, &tables), MERR_NONE);
  MMemFree(nullptr, tables);
  // Reset after the free, so that the allocation calls below cannot release the same block again.
  tables = nullptr;
  EXPECT_EQ(ImageResize_BL(src.data(), 2, 2, 2, 1, dst.data(), 4, 4, 4, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(ImageResize_AllocMem_BL(nullptr, 0, 2, 1, 4, 4, &tables), MERR_INVALID_PARAM);
  std::vector<uint8_t> tiny(64);
  EXPECT_EQ(ImageResize_AllocMem_BL(MMemMgrCreate(tiny.data(), tiny.size()), 2, 2, 1, 64, 64, &tables),
            MERR_NO_MEMORY);
}

TEST(WorkingImages, ResizeToBgr24) {
  // Neutral chroma: B = G = R = Y. A full colour: the conversion formulas.
  struct Case { uint8_t y, u, v, b, g, r; };
  // The second case is full-range BT.601: B = 100 + 1.772 x 32 = 156.7, R = 100 - 1.402 x 38 =
  // 46.7, each rounded to nearest. The third drives B and R past 255 to check the clamp.
  const Case cases[] = {{90, 128, 128, 90, 90, 90}, {100, 160, 90, 157, 116, 47}, {250, 255, 255, 255, 116, 255}};
  for (const Case& c : cases) {
    for (uint32_t format : {QSVL_FORMAT_I420, QSVL_FORMAT_NV21}) {
      OwnedImage src(8, 8, format, c.y);
      if (format == QSVL_FORMAT_I420) {
        std::vector<uint8_t>& ch = src.chroma;
        std::fill(ch.begin(), ch.end(), c.u);
        // Static because the descriptor still points at this buffer after the block ends, when the
        // resize reads it.
        static std::vector<uint8_t> vplane;
        vplane.assign(64, c.v);
        src.desc.ppu8Plane[2] = vplane.data();
      } else {
        // NV21 stores V before U. Only the cases with unequal U and V can reveal a swap.
        for (size_t i = 0; i + 1 < src.chroma.size(); i += 2) {
          src.chroma[i] = c.v;
          src.chroma[i + 1] = c.u;
        }
      }
      std::vector<uint8_t> out(4 * 4 * 3, 0);
      ASSERT_EQ(ImageResize_BL_ToBGR24(nullptr, &src.desc, out.data(), 4, 4, 12), MERR_NONE);
      // Byte 15 = 12 + 3 starts pixel (1, 1). The source is one flat colour, so blending cannot
      // change the result and only the conversion is tested.
      EXPECT_EQ(out[15], c.b) << std::hex << format;
      EXPECT_EQ(out[16], c.g) << std::hex << format;
      EXPECT_EQ(out[17], c.r) << std::hex << format;
    }
  }
  // Packed 4:2:2 (Y0 U Y1 V) and 24-bit sources.
  OwnedImage yuyv(8, 8, QSVL_FORMAT_YUYV, 0, 16);
  for (size_t i = 0; i < yuyv.luma.size(); i += 4) {
    yuyv.luma[i] = yuyv.luma[i + 2] = 100;
    yuyv.luma[i + 1] = 160;
    yuyv.luma[i + 3] = 90;
  }
  OwnedImage bgr(8, 8, QSVL_FORMAT_RGB24_BGR, 0, 24);
  // The pitch of 24 is exactly 8 x 3 with no padding, so i % 3 stays in step with the channels
  // across rows.
  for (size_t i = 0; i < bgr.luma.size(); ++i) bgr.luma[i] = static_cast<uint8_t>(10 * (1 + i % 3));
  struct Packed { OwnedImage* im; uint8_t b, g, r; };
  // The YUYV source carries the same Y, U and V as the second planar case and must give the same
  // colour. Going from 8 to 3 is not a whole ratio, so samples fall between pixels and mixing up
  // neighbouring channels would show.
  for (const Packed& p : {Packed{&yuyv, 157, 116, 47}, Packed{&bgr, 10, 20, 30}}) {
    std::vector<uint8_t> out(3 * 3 * 3, 0);
    ASSERT_EQ(ImageResize_BL_ToBGR24(nullptr, &p.im->desc, out.data(), 3, 3, 9), MERR_NONE);
    // Byte 12 = 9 + 3 starts the centre pixel of the 3 x 3 output.
    EXPECT_EQ(out[12], p.b);
    EXPECT_EQ(out[13], p.g);
    EXPECT_EQ(out[14], p.r);
  }
  OwnedImage grey(8, 8, QSVL_FORMAT_GRAY);
  std::vector<uint8_t> out(48);
  EXPECT_EQ(ImageResize_BL_ToBGR24(nullptr, &grey.desc, out.data(), 4, 4, 12), MERR_INVALID_PARAM);
  EXPECT_EQ(ImageResize_BL_ToBGR24(nullptr, &grey.desc, out.data(), 4, 4, 11), MERR_INVALID_PARAM);
}

}  // namespace
