// Moving-region detection: a patch that moves between two frames of a
// real photo, with and without a shift of the whole frame, identical
// frames, and the record's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "filters_oracle.h"
#include "scorer/qopc_roi.h"

namespace {

using filters_oracle::Grey;

constexpr const char* kLargePhoto = "exif/Reconyx_HC500_Hyperfire.jpg";  // 2048 x 1536

struct Nv21 {
  std::vector<uint8_t> luma, chroma;
  QSVL_OFFSCREEN desc{};
  Nv21(int w, int h, int pitch) : luma(static_cast<size_t>(pitch) * h), chroma(static_cast<size_t>(pitch) * h / 2, 128) {
    desc.u32PixelArrayFormat = QSVL_FORMAT_NV21;
    desc.i32Width = w;
    desc.i32Height = h;
    desc.ppu8Plane[0] = luma.data();
    desc.ppu8Plane[1] = chroma.data();
    desc.pi32Pitch[0] = desc.pi32Pitch[1] = pitch;
  }
  uint8_t& at(int x, int y) { return luma[static_cast<size_t>(y) * desc.pi32Pitch[0] + x]; }
};

// The photo's window at (x0, y0), with a pw x ph block of value v at
// (px, py) of the frame when pw > 0.
Nv21 Window(const Grey& g, int x0, int y0, int w, int h, int pw = 0, int ph = 0, uint8_t v = 0,
            int px = 0, int py = 0) {
  Nv21 f(w, h, w + 12);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.at(x, y) = g.pixels[(y0 + y) * g.width + x0 + x];
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) f.at(px + x, py + y) = v;
  return f;
}

// A block value far from the photo's grey around (x0, y0).
uint8_t Contrasting(const Grey& g, int x0, int y0, int w, int h) {
  int64_t sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) sum += g.pixels[(y0 + y) * g.width + x0 + x];
  return sum / (int64_t{w} * h) < 128 ? 250 : 5;
}

struct Roi {
  ROI_HANDLE h = nullptr;
  Roi(int64_t w, int64_t hgt) { EXPECT_EQ(roiInit(nullptr, w, hgt, QSVL_FORMAT_NV21, &h), MERR_NONE); }
  ~Roi() { roiUninit(&h); }
};

TEST(RoiDetection, BoxCoversAMovedPatch) {
  if (!filters_oracle::Available()) GTEST_SKIP() << "python3-opencv missing";
  OPTA_REQUIRE_DATA(kLargePhoto);
  Grey g;
  ASSERT_TRUE(filters_oracle::LoadPhoto(kLargePhoto, &g));
  const int w = 800, h = 600, pw = 90, ph = 70;
  struct Case {
    int dx, dy;          // shift of the whole second frame
    int ax, ay, bx, by;  // the patch in the first frame and in the second
  } cases[] = {{0, 0, 200, 150, 260, 190}, {6, -4, 420, 300, 380, 330}, {-9, 7, 100, 400, 100, 440}};
  const QOPC_ALIGNMENT align{0};
  for (const Case& c : cases) {
    SCOPED_TRACE("shift " + std::to_string(c.dx) + "," + std::to_string(c.dy));
    const int x0 = 500, y0 = 400;
    const uint8_t v = Contrasting(g, x0, y0, w, h);
    Nv21 a = Window(g, x0, y0, w, h, pw, ph, v, c.ax, c.ay);
    Nv21 b = Window(g, x0 + c.dx, y0 + c.dy, w, h, pw, ph, v, c.bx, c.by);
    Roi roi(w, h);
    ROI_INFO info{};
    ASSERT_EQ(roiCalculate(roi.h, &a.desc, &b.desc, &align, &info), MERR_NONE);
    EXPECT_EQ(info.dx, c.dx);
    EXPECT_EQ(info.dy, c.dy);
    // The map is in the second frame's pixels: the first frame's patch
    // lies at (ax - dx, ay - dy) there.
    const int l = std::min(c.ax - c.dx, c.bx), t = std::min(c.ay - c.dy, c.by);
    const int r = std::max(c.ax - c.dx, c.bx) + pw, btm = std::max(c.ay - c.dy, c.by) + ph;
    EXPECT_LE(info.box.left, std::min(c.bx, c.ax - c.dx) + 3);
    EXPECT_LE(info.box.top, std::min(c.by, c.ay - c.dy) + 3);
    EXPECT_GE(info.box.right, std::max(c.bx, c.ax - c.dx) + pw - 3);
    EXPECT_GE(info.box.bottom, std::max(c.by, c.ay - c.dy) + ph - 3);
    // ... and little else: inside the union of both patches and a margin.
    const int margin = 24;
    EXPECT_GE(info.box.left, l - margin);
    EXPECT_GE(info.box.top, t - margin);
    EXPECT_LE(info.box.right, r + margin);
    EXPECT_LE(info.box.bottom, btm + margin);
    const float area = static_cast<float>(info.box.right - info.box.left) * (info.box.bottom - info.box.top);
    EXPECT_GT(info.ratio, 0.5f * pw * ph / (w * h));
    EXPECT_LE(info.ratio, area / (w * h));
  }
}

TEST(RoiDetection, IdenticalFramesChangeNothing) {
  if (!filters_oracle::Available()) GTEST_SKIP() << "python3-opencv missing";
  OPTA_REQUIRE_DATA(kLargePhoto);
  Grey g;
  ASSERT_TRUE(filters_oracle::LoadPhoto(kLargePhoto, &g));
  Nv21 a = Window(g, 100, 100, 640, 480), b = Window(g, 100, 100, 640, 480);
  Roi roi(640, 480);
  const QOPC_ALIGNMENT align{0};
  ROI_INFO info{MRECT{1, 2, 3, 4}, 9.0f, 5, 6};
  ASSERT_EQ(roiCalculate(roi.h, &a.desc, &b.desc, &align, &info), MERR_NONE);
  EXPECT_EQ(info.dx, 0);
  EXPECT_EQ(info.dy, 0);
  EXPECT_EQ(info.box.left | info.box.top | info.box.right | info.box.bottom, 0);
  EXPECT_EQ(info.ratio, 0.0f);
}

TEST(RoiDetection, Checks) {
  ROI_HANDLE h = nullptr;
  EXPECT_EQ(roiInit(nullptr, 64, 64, QSVL_FORMAT_NV21, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(roiInit(nullptr, 0, 64, QSVL_FORMAT_NV21, &h), MERR_INVALID_PARAM);
  EXPECT_EQ(roiInit(nullptr, 64, -1, QSVL_FORMAT_NV21, &h), MERR_INVALID_PARAM);
  EXPECT_EQ(roiInit(nullptr, 64, 64, QSVL_FORMAT_YUYV, &h), MERR_INVALID_PARAM);
  EXPECT_EQ(h, nullptr);
  alignas(8) unsigned char buf[1024];
  MMEM_POOL pool = MMemMgrCreate(buf, sizeof buf);
  const int64_t before = GetMaxAllocMemSize(pool);
  EXPECT_EQ(roiInit(pool, 200, 200, QSVL_FORMAT_NV21, &h), MERR_NO_MEMORY);
  EXPECT_EQ(GetMaxAllocMemSize(pool), before);
  roiUninit(nullptr);
  roiUninit(&h);

  Roi roi(200, 150);
  Nv21 a(200, 150, 200), b(200, 150, 200), other(200, 140, 200);
  std::fill(a.luma.begin(), a.luma.end(), 80);
  std::fill(b.luma.begin(), b.luma.end(), 80);
  const QOPC_ALIGNMENT align{0};
  ROI_INFO info{};
  EXPECT_EQ(roiCalculate(roi.h, &a.desc, &other.desc, &align, &info), MERR_INVALID_PARAM) << "size";
  EXPECT_EQ(roiCalculate(roi.h, &a.desc, &b.desc, nullptr, &info), MERR_INVALID_PARAM) << "no align record";
  EXPECT_EQ(roiCalculate(nullptr, &a.desc, &b.desc, &align, &info), MERR_INVALID_PARAM);
  b.desc.u32PixelArrayFormat = QSVL_FORMAT_NV12;
  EXPECT_EQ(roiCalculate(roi.h, &a.desc, &b.desc, &align, &info), MERR_INVALID_PARAM) << "formats differ";
  b.desc.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  b.desc.ppu8Plane[0] = nullptr;
  EXPECT_EQ(roiCalculate(roi.h, &a.desc, &b.desc, &align, &info), MERR_INVALID_PARAM) << "no luma";
  b.desc.ppu8Plane[0] = b.luma.data();
  ASSERT_EQ(roiCalculate(roi.h, &a.desc, &b.desc, &align, &info), MERR_NONE);
  EXPECT_EQ(info.box.right, 0);
  // Frames whose smaller side is below 100 have a clean-up radius of 0,
  // which the opening refuses.
  Roi small(120, 90);
  Nv21 c(120, 90, 120), d(120, 90, 120);
  EXPECT_EQ(roiCalculate(small.h, &c.desc, &d.desc, &align, &info), MERR_INVALID_PARAM);
}

}  // namespace
