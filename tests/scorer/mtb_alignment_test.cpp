// Median-threshold bitmap alignment: known shifts of crops of a real photo,
// agreement with OpenCV's AlignMTB on real burst pairs, the sliding pair,
// and the checks of the driver and its exported building blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filters_oracle.h"
#include "scorer/qopc_alignment.h"

namespace {

using filters_oracle::Grey;

constexpr const char* kLargePhoto = "exif/Reconyx_HC500_Hyperfire.jpg";  // 2048 x 1536
constexpr const char* kStreetDir = "bursts/street_frames_320x240";
constexpr const char* kTalkingHead = "bursts/talking_head_640x360.mp4";

// A frame of the given format whose luma is a w x h window of a photo.
struct Frame {
  std::vector<uint8_t> plane;
  QSVL_OFFSCREEN desc{};
  Frame(const Grey& g, int x0, int y0, int w, int h, uint32_t format = QSVL_FORMAT_NV21) {
    const int bpp = format == QSVL_FORMAT_YUYV ? 2 : 1;
    const int pitch = w * bpp + 8;
    plane.assign(static_cast<size_t>(pitch) * h, 128);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) plane[y * pitch + x * bpp] = g.pixels[(y0 + y) * g.width + x0 + x];
    desc.u32PixelArrayFormat = format;
    desc.i32Width = w;
    desc.i32Height = h;
    desc.ppu8Plane[0] = plane.data();
    desc.pi32Pitch[0] = pitch;
  }
  explicit Frame(const Grey& g, uint32_t format = QSVL_FORMAT_NV21) : Frame(g, 0, 0, g.width, g.height, format) {}
};

struct Aligner {
  QNH_QBDEBLUR* state = nullptr;
  Aligner() { EXPECT_EQ(Alignment_Init(nullptr, &state), MERR_NONE); }
  ~Aligner() { Alignment_Uninit(&state); }
  // Shift of b against a (the reference).
  MERR_CODE Shift(Frame& a, Frame& b, int64_t out[2], int64_t fresh = 1) {
    QNH_NS_INPUTINFO in{2, {&a.desc, &b.desc}};
    int64_t p0[2] = {99, 99};
    int64_t* pairs[2] = {p0, out};
    const MERR_CODE rc = Image_Alignment_Video(state, &in, 0, pairs, fresh);
    if (rc == MERR_NONE) {
      EXPECT_TRUE(p0[0] == 0 && p0[1] == 0) << "the reference moved";
    }
    return rc;
  }
};

Grey LoadOrFail(const char* relative) {
  Grey g;
  if (!filters_oracle::LoadPhoto(relative, &g)) ADD_FAILURE() << "cannot load " << relative;
  return g;
}

// Frames of several scale counts, cut from one photo at known offsets: the
// frame's pixel (x - dx, y - dy) shows the reference's (x, y).
TEST(MtbAlignment, FindsKnownShiftsExactly) {
  if (!filters_oracle::Available()) GTEST_SKIP() << "python3-opencv missing";
  OPTA_REQUIRE_DATA(kLargePhoto);
  const Grey g = LoadOrFail(kLargePhoto);
  struct Case {
    int w, h;      // frame size; the search reaches 2^(L+1) - 1
    int dx, dy;
    uint32_t format;
  } cases[] = {
      {1600, 1200, 0, 0, QSVL_FORMAT_NV21},    {1600, 1200, 37, -21, QSVL_FORMAT_NV21},
      {1600, 1200, -60, 58, QSVL_FORMAT_I420},  {1600, 1200, 5, 3, QSVL_FORMAT_YUYV},
      {640, 480, 1, 0, QSVL_FORMAT_NV21},       {640, 480, -13, 9, QSVL_FORMAT_NV12},
      {640, 480, 29, -30, QSVL_FORMAT_NV21},    {320, 240, 7, -11, QSVL_FORMAT_NV21},
      {320, 240, -14, 13, QSVL_FORMAT_I422H},   {200, 120, -5, 4, QSVL_FORMAT_NV21},
      {100, 100, 2, -3, QSVL_FORMAT_NV21},      {60, 50, 1, -1, QSVL_FORMAT_NV21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " shift " + std::to_string(c.dx) +
                 "," + std::to_string(c.dy) + " format " + std::to_string(c.format));
    const int x0 = 300, y0 = 200;
    Frame ref(g, x0, y0, c.w, c.h, c.format);
    Frame frm(g, x0 + c.dx, y0 + c.dy, c.w, c.h, c.format);
    Aligner a;
    int64_t s[2] = {0, 0};
    ASSERT_EQ(a.Shift(ref, frm, s), MERR_NONE);
    EXPECT_EQ(s[0], c.dx);
    EXPECT_EQ(s[1], c.dy);
  }
}

TEST(MtbAlignment, IdenticalFramesGiveNoShift) {
  OPTA_REQUIRE_DATA(kLargePhoto);
  if (!filters_oracle::Available()) GTEST_SKIP() << "python3-opencv missing";
  const Grey g = LoadOrFail(kLargePhoto);
  for (int w : {2048, 640, 320, 64}) {
    Frame a(g, 0, 0, w, w * 3 / 4), b(g, 0, 0, w, w * 3 / 4);
    Aligner al;
    int64_t s[2] = {7, 7};
    ASSERT_EQ(al.Shift(a, b, s), MERR_NONE) << w;
    EXPECT_EQ(s[0], 0) << w;
    EXPECT_EQ(s[1], 0) << w;
  }
  // A flat frame has nothing to align on: no shift either.
  Grey flat{160, 120, std::vector<uint8_t>(160 * 120, 90)};
  Frame a(flat), b(flat);
  Aligner al;
  int64_t s[2] = {7, 7};
  ASSERT_EQ(al.Shift(a, b, s), MERR_NONE);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 0);
}

// Mean absolute difference of two frames over their overlap under a shift.
double AlignmentError(const Grey& a, const Grey& b, int64_t dx, int64_t dy) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t y = std::max<int64_t>(0, dy); y < std::min<int64_t>(a.height, a.height + dy); ++y)
    for (int64_t x = std::max<int64_t>(0, dx); x < std::min<int64_t>(a.width, a.width + dx); ++x) {
      sum += std::abs(a.pixels[y * a.width + x] - b.pixels[(y - dy) * b.width + x - dx]);
      ++n;
    }
  return n > 0 ? sum / n : 0;
}

// Real burst pairs against OpenCV's AlignMTB: the shift is within one pixel
// of OpenCV's on each axis, or it aligns the pair at least as well (mean
// absolute difference over the overlap). Two talking-head pairs, where the
// speaker moves before a still background, come out 3 pixels apart in x
// with a slightly larger difference than OpenCV's: the tiles at the centre
// of the frame follow the speaker. The test holds that figure.
TEST(MtbAlignment, AgreesWithOpenCvOnRealPairs) {
  if (!filters_oracle::Available()) GTEST_SKIP() << "python3-opencv missing";
  OPTA_REQUIRE_DATA(kStreetDir);
  OPTA_REQUIRE_DATA(kTalkingHead);
  std::vector<std::pair<Grey, Grey>> pairs;
  // Pairs close enough in time for one translation to describe them.
  for (auto ab : {std::pair<int, int>{100, 101}, {100, 102}, {110, 113}, {120, 122}, {130, 132},
                  {140, 141}, {160, 162}, {170, 172}, {190, 191}, {200, 202}, {220, 221}}) {
    Grey a = LoadOrFail((std::string(kStreetDir) + "/frame_000" + std::to_string(ab.first) + ".jpg").c_str());
    Grey b = LoadOrFail((std::string(kStreetDir) + "/frame_000" + std::to_string(ab.second) + ".jpg").c_str());
    pairs.emplace_back(std::move(a), std::move(b));
  }
  for (auto ab : {std::pair<int, int>{0, 3}, {10, 12}, {80, 81}, {120, 122}, {200, 201}, {250, 252}}) {
    Grey a, b;
    ASSERT_TRUE(filters_oracle::LoadFrames(kTalkingHead, ab.first, ab.second, &a, &b));
    pairs.emplace_back(std::move(a), std::move(b));
  }
  int index = 0, within1 = 0, better = 0, worse = 0;
  for (auto& p : pairs) {
    SCOPED_TRACE("pair " + std::to_string(index++));
    const std::string ra = filters_oracle::TempFile("mtb_a.raw"), rb = filters_oracle::TempFile("mtb_b.raw");
    ASSERT_TRUE(filters_oracle::WriteRaw(ra, p.first.pixels));
    ASSERT_TRUE(filters_oracle::WriteRaw(rb, p.second.pixels));
    std::string text;
    ASSERT_TRUE(filters_oracle::Run("mtb '" + ra + "' '" + rb + "' " + std::to_string(p.first.width) +
                                        " " + std::to_string(p.first.height),
                                    &text));
    std::remove(ra.c_str());
    std::remove(rb.c_str());
    int cx = 0, cy = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %d", &cx, &cy), 2);
    Frame a(p.first), b(p.second);
    Aligner al;
    int64_t s[2];
    ASSERT_EQ(al.Shift(a, b, s), MERR_NONE);
    const double ours = AlignmentError(p.first, p.second, s[0], s[1]);
    const double theirs = AlignmentError(p.first, p.second, cx, cy);
    if (std::llabs(s[0] - cx) <= 1 && std::llabs(s[1] - cy) <= 1) {
      ++within1;
    } else if (ours <= theirs) {
      ++better;
    } else {
      ++worse;
      EXPECT_LE(std::llabs(s[0] - cx), 3);
      EXPECT_LE(std::llabs(s[1] - cy), 3);
      EXPECT_LE(ours, theirs * 1.4);
    }
    RecordProperty("pair" + std::to_string(index),
                   std::to_string(s[0]) + "," + std::to_string(s[1]) + " cv " + std::to_string(cx) +
                       "," + std::to_string(cy) + " error " + std::to_string(ours) + " cv " +
                       std::to_string(theirs));
  }
  RecordProperty("within1", within1);
  RecordProperty("better", better);
  EXPECT_LE(worse, 2) << within1 << " within 1 pixel, " << better << " better aligned than OpenCV";
}

// A sliding pair: frames[0] of the second call is the first call's
// frames[1]; keeping its maps gives what computing them again gives. A call
// with another frame size starts over.
TEST(MtbAlignment, SlidingPairAndSizeChange) {
  if (!filters_oracle::Available()) GTEST_SKIP() << "python3-opencv missing";
  OPTA_REQUIRE_DATA(kLargePhoto);
  const Grey g = LoadOrFail(kLargePhoto);
  Frame f0(g, 400, 300, 640, 480), f1(g, 410, 296, 640, 480), f2(g, 397, 310, 640, 480);
  Aligner sliding, fresh;
  int64_t s[2], t[2];
  ASSERT_EQ(sliding.Shift(f0, f1, s), MERR_NONE);
  EXPECT_EQ(s[0], 10);
  EXPECT_EQ(s[1], -4);
  ASSERT_EQ(sliding.Shift(f1, f2, s, 0), MERR_NONE);
  ASSERT_EQ(fresh.Shift(f1, f2, t, 1), MERR_NONE);
  EXPECT_EQ(s[0], t[0]);
  EXPECT_EQ(s[1], t[1]);
  EXPECT_EQ(s[0], -13);
  EXPECT_EQ(s[1], 14);
  Frame small0(g, 400, 300, 320, 240), small1(g, 405, 302, 320, 240);
  ASSERT_EQ(sliding.Shift(small0, small1, s, 0), MERR_NONE);
  EXPECT_EQ(s[0], 5);
  EXPECT_EQ(s[1], 2);
}

TEST(MtbAlignment, RejectsWhatTheTwoSlotStateCannotHold) {
  Grey flat{64, 48, std::vector<uint8_t>(64 * 48, 50)};
  Frame a(flat), b(flat), other(Grey{32, 48, std::vector<uint8_t>(32 * 48, 50)});
  Aligner al;
  int64_t p0[2], p1[2];
  int64_t* pairs[2] = {p0, p1};
  QNH_NS_INPUTINFO in{2, {&a.desc, &b.desc}};
  EXPECT_EQ(Image_Alignment_Video(nullptr, &in, 0, pairs, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(Image_Alignment_Video(al.state, nullptr, 0, pairs, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(Image_Alignment_Video(al.state, &in, 0, nullptr, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(Image_Alignment_Video(al.state, &in, 2, pairs, 1), MERR_INVALID_PARAM) << "reference 2";
  EXPECT_EQ(Image_Alignment_Video(al.state, &in, -1, pairs, 1), MERR_INVALID_PARAM);
  for (int64_t count : {0, 1, 3}) {
    QNH_NS_INPUTINFO c{count, {&a.desc, &b.desc}};
    EXPECT_EQ(Image_Alignment_Video(al.state, &c, 0, pairs, 1), MERR_INVALID_PARAM) << count;
  }
  QNH_NS_INPUTINFO sizes{2, {&a.desc, &other.desc}};
  EXPECT_EQ(Image_Alignment_Video(al.state, &sizes, 0, pairs, 1), MERR_INVALID_PARAM);
  b.desc.u32PixelArrayFormat = QSVL_FORMAT_I420;
  EXPECT_EQ(Image_Alignment_Video(al.state, &in, 0, pairs, 1), MERR_INVALID_PARAM) << "formats differ";
  a.desc.u32PixelArrayFormat = b.desc.u32PixelArrayFormat = QSVL_FORMAT_RGB24_BGR;
  EXPECT_EQ(Image_Alignment_Video(al.state, &in, 0, pairs, 1), MERR_INVALID_PARAM) << "no luma plane";
  a.desc.u32PixelArrayFormat = b.desc.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  b.desc.pi32Pitch[0] = a.desc.pi32Pitch[0] = 10;
  EXPECT_EQ(Image_Alignment_Video(al.state, &in, 0, pairs, 1), MERR_INVALID_PARAM) << "pitch";
  EXPECT_EQ(Alignment_Init(nullptr, nullptr), MERR_INVALID_PARAM);
  QNH_QBDEBLUR* none = nullptr;
  EXPECT_EQ(Alignment_Uninit(&none), MERR_NONE);
  EXPECT_EQ(Alignment_Uninit(nullptr), MERR_NONE);
  // A pool too small for the maps: 4, and the pool is whole again.
  alignas(8) unsigned char buf[4096];
  MMEM_POOL pool = MMemMgrCreate(buf, sizeof buf);
  QNH_QBDEBLUR* st = nullptr;
  ASSERT_EQ(Alignment_Init(pool, &st), MERR_NONE);
  const int64_t before = GetMaxAllocMemSize(pool);
  Grey big{400, 300, std::vector<uint8_t>(400 * 300, 50)};
  Frame c(big), d(big);
  QNH_NS_INPUTINFO cd{2, {&c.desc, &d.desc}};
  EXPECT_EQ(Image_Alignment_Video(st, &cd, 0, pairs, 1), MERR_NO_MEMORY);
  EXPECT_EQ(GetMaxAllocMemSize(pool), before);
  EXPECT_EQ(Alignment_Uninit(&st), MERR_NONE);
  EXPECT_EQ(st, nullptr);
}

// The median threshold: one below the median level when the half falls in
// the lower part of that level's bin.
TEST(MtbAlignment, MedianThreshold) {
  std::vector<uint8_t> px(10 * 10);
  for (size_t i = 0; i < px.size(); ++i) px[i] = i < 30 ? 10 : (i < 70 ? 20 : 200);
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
  f.i32Width = f.i32Height = 10;
  f.ppu8Plane[0] = px.data();
  f.pi32Pitch[0] = 10;
  int64_t hist[256], thr = 0;
  // Grey has no luma plane of the listed formats: -1.
  ASSERT_EQ(QABInterThreshold(nullptr, &f, nullptr, &thr, 10, 10, 10, hist), MERR_NONE);
  EXPECT_EQ(thr, -1);
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  // half = 50: c(20) = 70 reaches it; 70 - 50 = 20 is not above 40 / 2.
  ASSERT_EQ(QABInterThreshold(nullptr, &f, nullptr, &thr, 10, 10, 10, hist), MERR_NONE);
  EXPECT_EQ(thr, 20);
  EXPECT_EQ(hist[10], 30);
  for (size_t i = 0; i < px.size(); ++i) px[i] = i < 45 ? 10 : (i < 70 ? 20 : 200);
  // c(20) - 50 = 20 is above 25 / 2: one below.
  ASSERT_EQ(QABInterThreshold(nullptr, &f, nullptr, &thr, 10, 10, 10, hist), MERR_NONE);
  EXPECT_EQ(thr, 19);
  EXPECT_EQ(QABInterThreshold(nullptr, &f, nullptr, &thr, 10, 10, 9, hist), MERR_INVALID_PARAM);
  EXPECT_EQ(QABInterThreshold(nullptr, &f, nullptr, &thr, 1, 1, 10, hist), MERR_NONE);
  EXPECT_EQ(thr, -1) << "a single sample has no half";
}

// Halving with level counter 3 needs three of four bits; an even counter two.
TEST(MtbAlignment, BitmapHalvingAndShiftCounts) {
  // 4 x 3 bitmap rows (RowBytes(4) = 8).
  std::vector<uint8_t> in(3 * 8, 0), out(2 * 8, 0xFF);
  in[0] = 0b0111;  // row 0: bits 0, 1, 2
  in[8] = 0b0101;  // row 1: bits 0, 2
  in[16] = 0b0011;  // row 2 (the last, doubled)
  ASSERT_EQ(BitImageShrink2(in.data(), 3, 4, 8, out.data(), 2, 2, 8, 3), MERR_NONE);
  EXPECT_EQ(out[0], 0b01);  // bits 0,1 of rows 0,1: three set; bits 2,3: two set
  EXPECT_EQ(out[8], 0b01);  // row 2 doubled: bits 0,1 four set
  EXPECT_EQ(out[1], 0) << "bytes after the produced bits are 0";
  ASSERT_EQ(BitImageShrink2(in.data(), 3, 4, 8, out.data(), 2, 2, 8, 2), MERR_NONE);
  EXPECT_EQ(out[0], 0b11);
  EXPECT_EQ(BitImageShrink2(in.data(), 3, 4, 8, out.data(), 3, 2, 8, 3), MERR_INVALID_PARAM);

  // Shift counts: b equal to a shifted one bit gives 0 in that count only.
  const uint32_t wa[2] = {0x5A5AA5A5u, 0x0F0F3C3Cu};
  uint32_t wb[3];
  for (int k = 0; k < 2; ++k) wb[k] = wa[k] << 1;  // b bit i+1 = a bit i: the dx - 1 count
  int64_t c0 = 0, c1 = 0, c2 = 0;
  ASSERT_EQ(BitmapShiftErrors(reinterpret_cast<const uint8_t*>(wa), reinterpret_cast<const uint8_t*>(wb),
                              2, &c0, &c1, &c2),
            MERR_NONE);
  EXPECT_EQ(c0, 0);
  EXPECT_GT(c1, 0);
  EXPECT_GT(c2, 0);
  // The same words read from bit offset 4 of a displaced row.
  const uint64_t joined = (static_cast<uint64_t>(wb[1]) << 32) | wb[0];
  uint32_t wd[3] = {static_cast<uint32_t>(joined << 4), static_cast<uint32_t>(joined >> 28),
                    static_cast<uint32_t>(joined >> 60)};
  int64_t d0 = 0, d1 = 0, d2 = 0;
  ASSERT_EQ(BitmapShiftErrorsOffset(reinterpret_cast<const uint8_t*>(wa), reinterpret_cast<const uint8_t*>(wd),
                                    2, 4, &d0, &d1, &d2),
            MERR_NONE);
  EXPECT_EQ(d0, c0);
  EXPECT_EQ(d1, c1);
  EXPECT_EQ(d2, c2);
  EXPECT_EQ(BitmapShiftErrorsOffset(reinterpret_cast<const uint8_t*>(wa), reinterpret_cast<const uint8_t*>(wd),
                                    2, 0, &d0, &d1, &d2),
            MERR_INVALID_PARAM);
}

}  // namespace
