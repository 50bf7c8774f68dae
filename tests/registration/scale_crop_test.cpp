// The dispatcher: argument checks and their order, output sizes of the
// trim, what is refused before anything is written, and the geometry
// checks that keep hostile descriptors from reading or writing outside.
#include <gtest/gtest.h>

#include <random>

#include "registration/image_resample.h"
#include "resample_model.h"

using resample_test::Image;
using resample_test::MakeDest;
using resample_test::MakeSource;

namespace {

// Scans whole buffers, so writes into row padding or the spare rows count as well.
bool Untouched(const Image& dst) {
  for (int p = 0; p < 3; ++p)
    for (uint8_t b : dst.planes[p])
      if (b != 0xA5) return false;
  return true;
}

// Output size of a call: the extent of the bytes written in plane 0.
void WrittenExtent(const Image& dst, int* w, int* h) {
  *w = *h = 0;
  // Positions are recovered from the flat index, so a write into the padding shows up as a width
  // larger than the output. The result is exact as long as the last written column and row each
  // hold some byte other than the sentinel.
  const int pitch = dst.desc.pi32Pitch[0];
  for (size_t i = 0; i < dst.planes[0].size(); ++i)
    if (dst.planes[0][i] != 0xA5) {
      *w = std::max(*w, int(i % pitch) + 1);
      *h = std::max(*h, int(i / pitch) + 1);
    }
}

TEST(ScaleCrop, OutputSizesOfTheTrim) {
  struct Case {
    uint32_t format;
    int w, h, k;
    MRECT rect;
    bool use_rect;
    int out_w, out_h;
  };
  // Each side becomes 2 * (side / 2k). For 1000 x 750 at k = 14 that is 2 * 35 = 70 by 2 * 26 =
  // 52. Rectangle edges are inclusive, so 10..109 is 100 columns and gives 50 at k = 2. Empty
  // results still expect MERR_NONE.
  const Case cases[] = {
      {QSVL_FORMAT_NV21, 640, 480, 1, {}, false, 640, 480},
      {QSVL_FORMAT_NV21, 640, 480, 3, {}, false, 212, 160},
      {QSVL_FORMAT_NV21, 1000, 750, 14, {}, false, 70, 52},
      {QSVL_FORMAT_NV21, 980, 700, 7, {}, false, 140, 100},
      {QSVL_FORMAT_I420, 10, 40, 6, {}, false, 0, 0},  // 2k = 12 > 10: nothing written
      {QSVL_FORMAT_GRAY, 200, 300, 2, {10, 20, 109, 219}, true, 50, 100},
      {QSVL_FORMAT_NV12, 50, 50, 2, {30, 30, 10, 10}, true, 0, 0},  // inverted: empty
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    // Random content that avoids the sentinel makes every written byte visible.
    Image src = MakeSource(c.format, c.w, c.h, rng);
    for (auto& plane : src.planes)
      for (auto& b : plane) b = uint8_t(b == 0xA5 ? 0 : b);
    // An empty output still gets a 1 x 1 destination, so there are sentinel bytes to check. The
    // padding and the four spare rows leave room for an oversized output to be seen.
    Image dst = MakeDest(std::max(c.out_w, 1), std::max(c.out_h, 1), 4, 4);
    const MRECT before = c.rect;
    MRECT rect = c.rect;
    EXPECT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &dst.desc, c.use_rect ? &rect : nullptr, c.k),
              MERR_NONE);
    int w, h;
    WrittenExtent(dst, &w, &h);
    EXPECT_EQ(w, c.out_w) << c.w << "x" << c.h << " k=" << c.k;
    EXPECT_EQ(h, c.out_h) << c.w << "x" << c.h << " k=" << c.k;
    // The trim has to be made on a copy; the caller's rectangle keeps its values.
    EXPECT_EQ(rect.left, before.left);
    EXPECT_EQ(rect.right, before.right);
    EXPECT_EQ(rect.bottom, before.bottom);
  }
}

TEST(ScaleCrop, LastColumnsOutsideTheTrimAreNotRead) {
  // 640 x 480 at k = 3 uses 636 columns: the last 4 do not matter.
  std::mt19937 rng(9);
  // 640 / 6 is 106 whole blocks, which cover 636 columns and produce 212 output pixels.
  Image src = MakeSource(QSVL_FORMAT_NV21, 640, 480, rng);
  Image a = MakeDest(212, 160), b = MakeDest(212, 160);
  ASSERT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &a.desc, nullptr, 3), MERR_NONE);
  // Inverting every bit guarantees that each of these bytes changes.
  for (int y = 0; y < 480; ++y)
    for (int x = 636; x < 640; ++x) src.At(0, x, y) ^= 0xFF;
  // The chroma plane has half the rows but the same bytes per row, so bytes 636 to 639 are the two
  // V, U pairs under the excluded luma columns.
  for (int y = 0; y < 240; ++y)
    for (int x = 636; x < 640; ++x) src.At(1, x, y) ^= 0xFF;
  ASSERT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &b.desc, nullptr, 3), MERR_NONE);
  // Whole buffers are compared, padding included.
  for (int p = 0; p < 3; ++p) EXPECT_EQ(a.planes[p], b.planes[p]);
}

TEST(ScaleCrop, RefusalsWriteNothing) {
  std::mt19937 rng(2);
  struct Case {
    const char* what;
    uint32_t src_format;
    uint32_t dst_format;
    int k;
    MERR_CODE want;
  };
  // Two kinds of refusal are told apart: a k below 1 or a destination that is not I444 is an
  // invalid parameter, while a source format or a k without a kernel is unsupported. The largest k
  // depends on the format, 8 for grey and I444 and 14 for NV21 and UYVY.
  const Case cases[] = {
      {"k = 0", QSVL_FORMAT_NV21, QSVL_FORMAT_I444, 0, MERR_INVALID_PARAM},
      {"k = -3", QSVL_FORMAT_NV21, QSVL_FORMAT_I444, -3, MERR_INVALID_PARAM},
      {"grey destination", QSVL_FORMAT_GRAY, QSVL_FORMAT_GRAY, 1, MERR_INVALID_PARAM},
      {"NV21 destination", QSVL_FORMAT_NV21, QSVL_FORMAT_NV21, 2, MERR_INVALID_PARAM},
      {"k = 9 on I444", QSVL_FORMAT_I444, QSVL_FORMAT_I444, 9, MERR_UNSUPPORTED},
      {"k = 9 on grey", QSVL_FORMAT_GRAY, QSVL_FORMAT_I444, 9, MERR_UNSUPPORTED},
      {"k = 15 on NV21", QSVL_FORMAT_NV21, QSVL_FORMAT_I444, 15, MERR_UNSUPPORTED},
      {"k = 15 on UYVY", QSVL_FORMAT_UYVY, QSVL_FORMAT_I444, 15, MERR_UNSUPPORTED},
      {"YUYV source", QSVL_FORMAT_YUYV, QSVL_FORMAT_I444, 1, MERR_UNSUPPORTED},
      {"I422V source", QSVL_FORMAT_I422V, QSVL_FORMAT_I444, 1, MERR_UNSUPPORTED},
      {"NV21 variant 0x803", QSVL_FORMAT_0x803, QSVL_FORMAT_I444, 1, MERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    // MakeSource has no layout for YUYV and would allocate one byte per pixel, so the image is
    // built as UYVY, which also takes two, and relabelled below. I422V and 0x803 get only plane 0,
    // so their expected code requires the format to be rejected ahead of any complaint about null
    // chroma planes.
    Image src = MakeSource(c.src_format == QSVL_FORMAT_YUYV ? QSVL_FORMAT_UYVY : c.src_format, 64, 48, rng);
    src.desc.u32PixelArrayFormat = c.src_format;
    // As large as the source, so the destination size cannot be the cause of a refusal at any k.
    Image dst = MakeDest(64, 48);
    dst.desc.u32PixelArrayFormat = c.dst_format;
    EXPECT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &dst.desc, nullptr, c.k), c.want) << c.what;
    EXPECT_TRUE(Untouched(dst)) << c.what;
  }
  // A null descriptor must come back as an error code; a null rectangle, by contrast, is valid and
  // selects the whole image.
  Image dst = MakeDest(4, 4);
  EXPECT_EQ(ImagePreprocess_ScaleCropImage(nullptr, &dst.desc, nullptr, 1), MERR_INVALID_PARAM);
  Image src = MakeSource(QSVL_FORMAT_NV21, 4, 4, rng);
  EXPECT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, nullptr, nullptr, 1), MERR_INVALID_PARAM);
}

// Descriptors that would make a kernel read or write outside the planes
// are refused with 2, and a direct kernel call with them writes nothing.
TEST(ScaleCrop, HostileGeometryIsRefused) {
  std::mt19937 rng(4);
  struct Case {
    const char* what;
    uint32_t format;
    int k;
    int out_w, out_h;  // destination size
    void (*spoil)(Image& src, Image& dst, MRECT& rect);
  };
  // The base call is 32 x 24 at k = 2, which needs exactly 16 x 12, and most cases miss a limit
  // narrowly. The huge span does not fit a 32-bit int when computed as right - left + 1. In the
  // last case rows 1 to 24 put the lowest tap on luma row 24, hence chroma row 12, but a height of
  // 25 has only chroma rows 0 to 11.
  const Case cases[] = {
      {"destination narrower than the output", QSVL_FORMAT_NV21, 2, 15, 12,
       [](Image&, Image&, MRECT&) {}},
      {"destination lower than the output", QSVL_FORMAT_NV21, 2, 16, 11,
       [](Image&, Image&, MRECT&) {}},
      {"destination pitch below the output width", QSVL_FORMAT_I420, 2, 16, 12,
       [](Image&, Image& d, MRECT&) { d.desc.pi32Pitch[2] = 15; }},
      {"null destination plane", QSVL_FORMAT_UYVY, 2, 16, 12,
       [](Image&, Image& d, MRECT&) { d.desc.ppu8Plane[1] = nullptr; }},
      {"crop beyond the right edge", QSVL_FORMAT_GRAY, 2, 16, 12,
       [](Image&, Image&, MRECT& r) { r = {4, 0, 35, 23}; }},
      {"crop above the top", QSVL_FORMAT_NV12, 2, 16, 12,
       [](Image&, Image&, MRECT& r) { r = {0, -2, 31, 21}; }},
      {"crop with a huge span", QSVL_FORMAT_NV21, 2, 16, 12,
       [](Image&, Image&, MRECT& r) { r = {-2147483647 - 1, 0, 2147483647, 23}; }},
      {"source pitch shorter than the row", QSVL_FORMAT_I444, 2, 16, 12,
       [](Image& s, Image&, MRECT&) { s.desc.pi32Pitch[1] = 31; }},
      {"negative source pitch", QSVL_FORMAT_GRAY, 2, 16, 12,
       [](Image& s, Image&, MRECT&) { s.desc.pi32Pitch[0] = -32; }},
      {"null chroma plane", QSVL_FORMAT_NV21, 2, 16, 12,
       [](Image& s, Image&, MRECT&) { s.desc.ppu8Plane[1] = nullptr; }},
      {"UYVY pitch of one byte per pixel", QSVL_FORMAT_UYVY, 2, 16, 12,
       [](Image& s, Image&, MRECT&) { s.desc.pi32Pitch[0] = 32; }},
      {"4:2:0 taps reaching a missing chroma row", QSVL_FORMAT_I420, 3, 16, 24,
       [](Image& s, Image&, MRECT& r) { s.desc.i32Height = 25; r = {0, 1, 15, 24}; }},
  };
  for (const Case& c : cases) {
    Image src = MakeSource(c.format, 32, 24, rng);
    Image dst = MakeDest(c.out_w, c.out_h);
    MRECT rect{0, 0, 31, 23};
    // Runs after both images are built, so only the descriptors or the rectangle change and the
    // buffers keep their size.
    c.spoil(src, dst, rect);
    EXPECT_EQ(ImagePreprocess_ScaleCropImage(&src.desc, &dst.desc, &rect, c.k), MERR_INVALID_PARAM)
        << c.what;
    EXPECT_TRUE(Untouched(dst)) << c.what;
  }
  // The same refusal on a direct call: nothing written, no crash.
  Image src = MakeSource(QSVL_FORMAT_NV21, 32, 24, rng);
  // At k = 1 the output would be 32 x 24, far beyond 8 x 8. The kernels return nothing, so the
  // untouched sentinel is the only sign of the refusal.
  Image small = MakeDest(8, 8);
  ImagePreprocess_ResampleImage1_NV21ToI444(&src.desc, &small.desc, nullptr);
  EXPECT_TRUE(Untouched(small));
  // Null descriptors must simply return; there is no result to compare, and reaching the end of
  // the test is the check.
  ImagePreprocess_ResampleImage2_NV21ToI444(nullptr, &small.desc, nullptr);
  ImagePreprocess_ResampleImage2_NV21ToI444(&src.desc, nullptr, nullptr);
}

}  // namespace
