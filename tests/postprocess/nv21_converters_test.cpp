// The YUV_YUV_C_FAST group: which pairs it serves, and its NV21 members
// against the generic converter, which they must match byte for byte.
#include <gtest/gtest.h>

#include <memory>

#include "converter_chain.h"
#include "mpp_test_image.h"

namespace {

using mpp_test::FillRandom;
using mpp_test::Image;
using mpp_test::MakeImage;
using mpp_test::Param;

// Drives the converters directly on passes from MPPCreatePass, with no driver in between, so a
// refusal by the fast group is seen as a return code and not hidden by another converter. A pass
// is held by a PassPtr while its context is in use, and RunBand places the destination pointers
// for the band before the call. On that base the tests check which pairs are accepted, compare
// fast and generic output, and call the 4x4 member by itself; one test with literal values goes
// through the public interface instead.
struct PassDeleter {
  void operator()(MPPPass* p) const { MPPFreePass(p); }
};
using PassPtr = std::unique_ptr<MPPPass, PassDeleter>;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed creation
// is therefore reported but does not stop the caller, which goes on to use the pass.
PassPtr CreatePass(const Image& dst, const Image& src, const MPP_PARAM& p) {
  MPP_IMAGEINFO di = {dst.code, dst.w, dst.h, nullptr}, si = {src.code, src.w, src.h, nullptr};
  MPPPass* pass = nullptr;
  EXPECT_EQ(MPPCreatePass(&di, &si, &p, &pass), MERR_NONE);
  return PassPtr(pass);
}

// Runs one converter over a band of an unturned pass, with the planes
// placed as the driver places them. dst is the whole destination image.
MERR_CODE RunBand(MPPConverter conv, const MPPPass* pass, Image& dst, Image& src, MRECT band) {
  uint8_t* planes[3];
  // A packed destination's channels lie inside its one plane, as the driver binds them.
  const bool packed = pass->dstPlanes.planeCount == 1;
  // Moves each destination pointer to the band's first sample, while the source pointers stay at
  // the image start. With chroma factors of 2 and a 2-byte step, a band at left 5, top 2 starts
  // one chroma row down and 5 / 2 * 2 = 4 bytes in.
  for (int p = 0; p < 3; ++p)
    planes[p] = (packed ? dst.plane[0] + pass->dstPlanes.chanOffset[p] : dst.plane[p]) +
                (band.top / pass->bandDstVSub[p]) * dst.pitch[packed ? 0 : p] +
                (band.left / pass->bandDstHSub[p]) * pass->bandDstBytes[p];
  return conv(&band, dst.pitch, src.pitch, planes, src.plane, pass->ctx);
}

TEST(Nv21Group, ServedPairs) {
  struct Case {
    uint32_t dst, src;
    int32_t dw, dh;
    uint32_t resample, orientation;
    MERR_CODE expect;
  };
  // Every source is 64x48, so a 30x20 destination means scaling, and 48x64 with orientation 1 is a
  // transposed 1:1 pass.
  const Case cases[] = {
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 64, 48, 0, 0, MERR_NONE},
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 30, 20, 0, 0, MERR_NONE},
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 30, 20, 2, 0, MERR_NONE},
      {MPAF_OTHERS_NV21, MPAF_I420, 30, 20, 0, 0, MERR_NONE},  // plain copy, scaled nearest
      {MPAF_OTHERS_NV21, MPAF_I420, 30, 20, 2, 0, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV21, MPAF_I422H | MPAF_BT601_YCBCR, 64, 48, 0, 0, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV21, MPAF_I422V | MPAF_BT601_YCBCR, 64, 48, 0, 0, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV21, MPAF_I444 | MPAF_BT601_YCBCR, 64, 48, 0, 0, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV21, MPAF_GRAY8 | MPAF_BT601_YCBCR, 64, 48, 0, 0, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 64, 48, 0, 4, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 64, 48, 0, 2, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV21, MPAF_I420 | MPAF_BT601_YCBCR, 48, 64, 0, 1, MERR_UNSUPPORTED},
      {MPAF_OTHERS_NV12, MPAF_I420 | MPAF_BT601_YCBCR, 64, 48, 0, 0, MERR_UNSUPPORTED},
      {MPAF_YUYV, MPAF_RGB24_R8G8B8, 64, 48, 0, 0, MERR_NONE},
      {MPAF_YUYV, MPAF_RGB24_B8G8R8, 64, 48, 0, 0, MERR_UNSUPPORTED},
      {MPAF_YUYV, MPAF_I420, 30, 20, 2, 0, MERR_UNSUPPORTED},  // scaled bilinear
      {MPAF_YUYV, MPAF_I420, 64, 48, 0, 0, MERR_NONE},
      {MPAF_RGB32_R8G8B8, MPAF_I420, 64, 48, 0, 0, MERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    Image src = MakeImage(c.src, 64, 48);
    Image dst = MakeImage(c.dst, c.dw, c.dh);
    // The block unit must not change whether a pair is served, so each case expects one answer for
    // all three.
    for (uint32_t block : {1u, 2u, 3u}) {
      PassPtr pass = CreatePass(dst, src, Param(c.resample, c.orientation, block));
      // The band is given before transposition: a 48x64 destination of a transposed pass is
      // covered by a band 64 wide and 48 high.
      const MRECT band = {0, 0, pass->transpose ? c.dh : c.dw, pass->transpose ? c.dw : c.dh};
      EXPECT_EQ(RunBand(YUV_YUV_C_FAST, pass.get(), dst, src, band), c.expect)
          << std::hex << c.dst << " " << c.src << std::dec << " " << c.dw << " r" << c.resample
          << " o" << c.orientation << " b" << block;
    }
  }
}

TEST(Nv21Group, MembersMatchTheGenericConverter) {
  struct Case {
    uint32_t src;
    int32_t sw, sh, dw, dh;
    uint32_t resample;
    int32_t srcX, srcY, dstX, dstY;
  };
  const Case cases[] = {
      {MPAF_I420 | MPAF_BT601_YCBCR, 227, 149, 227, 149, 0, 0, 0, 0, 0},  // the thumbnail road
      {MPAF_I420 | MPAF_BT601_YCBCR, 40, 30, 40, 30, 0, 3, 1, 5, 2},      // origins, odd shift
      {MPAF_I420 | MPAF_BT601_YCBCR, 97, 61, 45, 33, 0, 0, 0, 0, 0},      // nearest, range table
      {MPAF_I420 | MPAF_BT601_YCBCR, 45, 33, 97, 61, 2, 0, 0, 0, 0},      // bilinear, range table
      {MPAF_I420 | MPAF_BT601_YCBCR, 97, 61, 45, 33, 2, 2, 2, 1, 3},
      {MPAF_I420, 97, 61, 45, 33, 0, 0, 0, 0, 0},                         // plain copy, nearest
  };
  for (const Case& c : cases) {
    // The source is larger than the window by the origin plus three columns and rows, so the
    // window's right and bottom edges are not the image's.
    Image src = MakeImage(c.src, c.sw + c.srcX + 3, c.sh + c.srcY + 3);
    FillRandom(src, static_cast<uint32_t>(c.dw * 7 + c.dh));
    // Both destinations start zeroed and take the same bands, so a byte that only one converter
    // writes outside a band makes them differ.
    Image fast = MakeImage(MPAF_OTHERS_NV21, c.dw + c.dstX, c.dh + c.dstY);
    Image slow = MakeImage(MPAF_OTHERS_NV21, c.dw + c.dstX, c.dh + c.dstY);
    MPP_PARAM p = Param(c.resample, 0, 3);
    p.lSrcOriginX = c.srcX;
    p.lSrcOriginY = c.srcY;
    p.lDstOriginX = c.dstX;
    p.lDstOriginY = c.dstY;
    // Describes the window, not the image. CreatePass would take the full image sizes, which here
    // include the origins and margins, so the pass is created by hand.
    MPP_IMAGEINFO di = {MPAF_OTHERS_NV21, c.dw, c.dh, nullptr}, si = {c.src, c.sw, c.sh, nullptr};
    MPPPass* raw = nullptr;
    ASSERT_EQ(MPPCreatePass(&di, &si, &p, &raw), MERR_NONE);
    // Ownership is taken before the loop, because a failing ASSERT there returns at once and the
    // pass must still be freed.
    PassPtr pass(raw);
    // Whole window, and bands at odd corners.
    const MRECT bands[] = {{c.dstX, c.dstY, c.dstX + c.dw, c.dstY + c.dh},
                           {c.dstX + 1, c.dstY + 3, c.dstX + c.dw - 2, c.dstY + c.dh - 1},
                           {c.dstX + 5, c.dstY + 2, c.dstX + 6, c.dstY + 3}};
    // For the 40x30 case at destination origin 5,2 the bands are {5,2,45,32}, {6,5,43,31} and the
    // single pixel {10,4,11,5}. The images are not cleared between bands, so a mismatch in one can
    // be reported again by the next.
    for (const MRECT& band : bands) {
      ASSERT_EQ(RunBand(YUV_YUV_C_FAST, pass.get(), fast, src, band), MERR_NONE);
      ASSERT_EQ(RunBand(ANY_ANY_C_SLOW, pass.get(), slow, src, band), MERR_NONE);
      EXPECT_TRUE(mpp_test::SameData(fast, slow))
          << std::hex << c.src << std::dec << " " << c.dw << "x" << c.dh << " band " << band.left
          << "," << band.top;
    }
  }
}

TEST(Nv21Group, FullRangeValues) {
  Image src = MakeImage(MPAF_I420 | MPAF_BT601_YCBCR, 4, 2);
  // The lists have exactly the sizes MakeImage allocated, 8 luma bytes and 2 per chroma plane. A
  // longer one could move the buffer and leave src.plane pointing at freed memory.
  src.data[0] = {0, 255, 128, 17, 255, 0, 1, 254};
  src.data[1] = {0, 255};
  src.data[2] = {128, 100};
  Image dst = MakeImage(MPAF_OTHERS_NV21, 4, 2);
  ASSERT_EQ(mpp_test::Convert(dst, src, Param(0, 0, MPP_BLOCK_AUTO)), MERR_NONE);
  // Literal bytes catch an error that the fast and generic converters might share, which comparing
  // the two cannot.
  EXPECT_EQ(dst.data[0], (std::vector<uint8_t>{16, 234, 126, 31, 234, 16, 17, 233}));
  // V U order: V 128 -> 128, U 0 -> 16; V 100 -> 104, U 255 -> 239.
  EXPECT_EQ(dst.data[1], (std::vector<uint8_t>{128, 16, 104, 239}));
}

TEST(Nv21Group, FourByFourCopy) {
  Image src = MakeImage(MPAF_I420, 8, 4);
  FillRandom(src, 21);
  Image dst = MakeImage(MPAF_OTHERS_NV21, 8, 4);
  PassPtr pass = CreatePass(dst, src, Param(0, 0, 3));
  const MRECT band = {0, 0, 8, 4};
  for (uint32_t order : {1u, 0u}) {
    Image out = MakeImage(order == 1 ? MPAF_OTHERS_NV21 : MPAF_OTHERS_NV12, 8, 4);
    // Steps of 0x10000 are one source pixel per destination pixel in 16.16 fixed point. The same
    // pass context serves both rounds; the last argument alone sets the chroma order, 1 for V
    // first and 0 for U first.
    YUV2NV21_LookupTable_R0_4x4(&band, src.plane, out.plane, src.pitch, out.pitch, 0, 0x10000,
                                0x10000, pass->ctx, order);
    EXPECT_EQ(out.data[0], src.data[0]);
    for (int cy = 0; cy < 2; ++cy)
      for (int cx = 0; cx < 4; ++cx) {
        // Chroma columns 0 and 1 of each four luma columns.
        const int c = cx;
        // plane[1] is U and plane[2] is V in either order, because MakeImage already offset them,
        // so the same check fits NV21 and NV12.
        EXPECT_EQ(out.plane[1][cy * out.pitch[1] + 2 * cx], src.at(1, c, cy));
        EXPECT_EQ(out.plane[2][cy * out.pitch[2] + 2 * cx], src.at(2, c, cy));
      }
  }
  // A grey image has null chroma pointers, so the member has to fill in neutral 128 without
  // reading them.
  Image grey = MakeImage(MPAF_GRAY8, 8, 4);
  FillRandom(grey, 22);
  Image out = MakeImage(MPAF_OTHERS_NV21, 8, 4);
  PassPtr greyPass = CreatePass(out, grey, Param(0, 0, 3));
  YUV2NV21_LookupTable_R0_4x4(&band, grey.plane, out.plane, grey.pitch, out.pitch, 0, 0x10000,
                              0x10000, greyPass->ctx, 1);
  EXPECT_EQ(out.data[0], grey.data[0]);
  for (uint8_t b : out.data[1]) EXPECT_EQ(b, 128);
}

}  // namespace
