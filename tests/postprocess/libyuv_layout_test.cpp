// Layout-only conversions against libyuv: copies between planar,
// semi-planar and packed YUV, turns and mirrors, and RGB byte orders must
// agree exactly (no colour arithmetic is involved).
#include <gtest/gtest.h>

#include <functional>
#include <libyuv.h>

#include "mpp_test_image.h"

namespace {

using mpp_test::FillRandom;
using mpp_test::Image;
using mpp_test::MakeImage;
using mpp_test::Param;

struct Case {
  const char* name;
  uint32_t src, dst;
  int32_t w, h;
  uint32_t orientation;
  std::function<void(Image& s, Image& d)> oracle;
};

// Destination extents of an orientation.
int32_t DstW(const Case& c) { return (c.orientation & 1) ? c.h : c.w; }
int32_t DstH(const Case& c) { return (c.orientation & 1) ? c.w : c.h; }

std::vector<Case> Cases() {
  using namespace libyuv;
  std::vector<Case> cases;
  for (auto [w, h] : {std::pair{64, 48}, {67, 35}, {2, 2}, {1, 1}, {33, 1}}) {
    cases.push_back({"I420ToNV21", MPAF_I420, MPAF_OTHERS_NV21, w, h, 0, [](Image& s, Image& d) {
                       I420ToNV21(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.plane[0], d.pitch[0], d.data[1].data(), d.pitch[1], s.w, s.h);
                     }});
    cases.push_back({"I420ToNV12", MPAF_I420, MPAF_OTHERS_NV12, w, h, 0, [](Image& s, Image& d) {
                       I420ToNV12(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.plane[0], d.pitch[0], d.data[1].data(), d.pitch[1], s.w, s.h);
                     }});
    cases.push_back({"NV21ToI420", MPAF_OTHERS_NV21, MPAF_I420, w, h, 0, [](Image& s, Image& d) {
                       NV21ToI420(s.plane[0], s.pitch[0], s.data[1].data(), s.pitch[1], d.plane[0],
                                  d.pitch[0], d.plane[1], d.pitch[1], d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    cases.push_back({"NV12ToI420", MPAF_OTHERS_NV12, MPAF_I420, w, h, 0, [](Image& s, Image& d) {
                       NV12ToI420(s.plane[0], s.pitch[0], s.data[1].data(), s.pitch[1], d.plane[0],
                                  d.pitch[0], d.plane[1], d.pitch[1], d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    cases.push_back({"NV21ToNV12", MPAF_OTHERS_NV21, MPAF_OTHERS_NV12, w, h, 0, [](Image& s, Image& d) {
                       NV21ToNV12(s.plane[0], s.pitch[0], s.data[1].data(), s.pitch[1], d.plane[0],
                                  d.pitch[0], d.data[1].data(), d.pitch[1], s.w, s.h);
                     }});
    cases.push_back({"I400ToI420", MPAF_GRAY8, MPAF_I420, w, h, 0, [](Image& s, Image& d) {
                       I400ToI420(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                  d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    cases.push_back({"YUY2ToI422", MPAF_YUYV, MPAF_I422H, w, h, 0, [](Image& s, Image& d) {
                       YUY2ToI422(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                  d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    cases.push_back({"UYVYToI422", MPAF_UYVY, MPAF_I422H, w, h, 0, [](Image& s, Image& d) {
                       UYVYToI422(s.data[0].data(), s.pitch[0], d.plane[0], d.pitch[0], d.plane[1],
                                  d.pitch[1], d.plane[2], d.pitch[2], s.w, s.h);
                     }});
    cases.push_back({"I420ToYUY2", MPAF_I420, MPAF_YUYV, w, h, 0, [](Image& s, Image& d) {
                       I420ToYUY2(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.plane[0], d.pitch[0], s.w, s.h);
                     }});
    cases.push_back({"I422ToUYVY", MPAF_I422H, MPAF_UYVY, w, h, 0, [](Image& s, Image& d) {
                       I422ToUYVY(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2], s.pitch[2],
                                  d.data[0].data(), d.pitch[0], s.w, s.h);
                     }});
    cases.push_back({"ARGBToRGB24", MPAF_RGB32_R8G8B8, MPAF_RGB24_R8G8B8, w, h, 0, [](Image& s, Image& d) {
                       ARGBToRGB24(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], s.w, s.h);
                     }});
    cases.push_back({"ARGBToABGR", MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8, w, h, 0, [](Image& s, Image& d) {
                       ARGBToABGR(s.plane[0], s.pitch[0], d.plane[0], d.pitch[0], s.w, s.h);
                     }});
  }
  // Turns and mirrors of even-sized pictures (with odd sizes a turned 2x2
  // chroma block mixes two source blocks and the choice is the library's).
  const std::pair<uint32_t, RotationMode> turns[] = {{3, kRotate90}, {6, kRotate180}, {5, kRotate270}};
  for (auto [w, h] : {std::pair{64, 48}, {130, 70}, {2, 4}}) {
    for (auto [orientation, mode] : turns) {
      cases.push_back({"I420Rotate", MPAF_I420, MPAF_I420, w, h, orientation,
                       [mode = mode](Image& s, Image& d) {
                         I420Rotate(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2],
                                    s.pitch[2], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                    d.plane[2], d.pitch[2], s.w, s.h, mode);
                       }});
    }
    cases.push_back({"I420Mirror", MPAF_I420, MPAF_I420, w, h, 2, [](Image& s, Image& d) {
                       I420Mirror(s.plane[0], s.pitch[0], s.plane[1], s.pitch[1], s.plane[2],
                                  s.pitch[2], d.plane[0], d.pitch[0], d.plane[1], d.pitch[1],
                                  d.plane[2], d.pitch[2], s.w, s.h);
                     }});
  }
  return cases;
}

TEST(LibyuvLayout, ExactAgreement) {
  int checked = 0;
  for (const Case& c : Cases()) {
    for (uint32_t block : {1u, MPP_BLOCK_AUTO}) {
      Image src = MakeImage(c.src, c.w, c.h, 4);
      FillRandom(src, static_cast<uint32_t>(c.w * 31 + c.h + c.orientation));
      Image got = MakeImage(c.dst, DstW(c), DstH(c), 4);
      Image want = MakeImage(c.dst, DstW(c), DstH(c), 4);
      ASSERT_EQ(mpp_test::Convert(got, src, Param(0, c.orientation, block)), MERR_NONE) << c.name;
      c.oracle(src, want);
      EXPECT_TRUE(mpp_test::SameData(got, want))
          << c.name << " " << c.w << "x" << c.h << " o" << c.orientation << " block " << block;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
