// Input stage: skin test, zoom to the grey detection image, the mask from
// each chroma layout, and the verification cut-out at the image edges.
#include <gtest/gtest.h>

#include <cstring>

#include "bilinear_model.h"
#include "detector_test_support.h"
#include "platform/mmem.h"

namespace {

using namespace detector_test;
using facedetect::FDIsSkinYUV;
using facedetect::FDState;

TEST(SkinTest, TypicalToneAndGreys) {
  EXPECT_EQ(FDIsSkinYUV(150, 110, 160), 1);
  for (int y = 0; y < 256; y += 5) EXPECT_EQ(FDIsSkinYUV(y, 128, 128), 0) << y;
  EXPECT_EQ(FDIsSkinYUV(150, 160, 110), 0);  // bluish
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.resize(32 << 20);
    pool_ = MMemMgrCreate(buffer_.data(), buffer_.size());
    InstallTables(false);
    ASSERT_EQ(QFD_InitialFaceEngine(pool_, &e_, 2, 16, 10), 0u);
    s_ = static_cast<facedetect::FDHandle*>(e_)->state;
  }
  void TearDown() override {
    QFD_UninitialFaceEngine(pool_, e_);
    RemoveTables();
    MMemMgrDestroy(pool_);
  }
  MERR_CODE Run(QSVL_OFFSCREEN* img) {
    Faces f;
    int32_t r = 1;
    return QFD_StillImageFaceDetection(pool_, e_, img, &f.res, nullptr, nullptr, 0, &r);
  }
  uint8_t Grey(int x, int y) const { return s_->grey->imageData[y * s_->grey->widthStep + x]; }
  uint8_t Mask(int x, int y) const { return s_->candMask->imageData[y * s_->candMask->widthStep + x]; }
  std::vector<uint8_t> buffer_;
  MMEM_POOL pool_ = nullptr;
  QFD_ENGINE e_ = nullptr;
  FDState* s_ = nullptr;
};

TEST_F(InputTest, ZoomOneCopiesTheLumaPlane) {
  Scene sc(200, 150);
  for (size_t i = 0; i < sc.y.size(); ++i) sc.y[i] = static_cast<uint8_t>((i * 37) % 251);
  ASSERT_EQ(Run(&sc.img), 0u);
  ASSERT_EQ(s_->detW, 200);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(Grey(x, y), sc.y[y * 200 + x]) << x << "," << y;
}

TEST_F(InputTest, ZoomTwoSamplesPixelCentres) {
  // A ramp of 2 per column: destination column i samples source 2i + 0.5.
  Scene sc(640, 320);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x) sc.y[y * 640 + x] = static_cast<uint8_t>((x / 3) & 0xFF);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 128; ++x) sc.y[y * 640 + x] = static_cast<uint8_t>(2 * x);
  ASSERT_EQ(Run(&sc.img), 0u);
  ASSERT_FLOAT_EQ(s_->zoom, 2.0f);
  ASSERT_EQ(s_->detW, 320);
  ASSERT_EQ(s_->detH, 160);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(Grey(i, 50), 4 * i + 1) << i;
}

TEST_F(InputTest, MaskMarksSkinInEveryChromaLayout) {
  const int w = 160, h = 120;
  Scene base(w, h);
  base.Skin(40, 40, 100, 80);
  for (auto& p : base.y) p = 150;
  // The same chroma in each layout.
  std::vector<uint8_t> nv12(w * h / 2), nv21(w * h / 2), i422u(w / 2 * h), i422v(w / 2 * h), yuyv(w * h * 2),
      bgr(w * h * 3);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      const uint8_t u = base.u[y * (w / 2) + x], v = base.v[y * (w / 2) + x];
      nv12[y * w + 2 * x] = u, nv12[y * w + 2 * x + 1] = v;
      nv21[y * w + 2 * x] = v, nv21[y * w + 2 * x + 1] = u;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w / 2; ++x) {
      const uint8_t u = base.u[(y / 2) * (w / 2) + x], v = base.v[(y / 2) * (w / 2) + x];
      i422u[y * (w / 2) + x] = u, i422v[y * (w / 2) + x] = v;
      uint8_t* q = &yuyv[y * w * 2 + 4 * x];
      q[0] = q[2] = 150, q[1] = u, q[3] = v;
      for (int k = 0; k < 2; ++k) {
        // Skin-like BGR where the chroma is skin, grey elsewhere.
        uint8_t* b = &bgr[(y * w + 2 * x + k) * 3];
        const bool skin = u == 110;
        b[0] = skin ? 120 : 150, b[1] = skin ? 140 : 150, b[2] = skin ? 200 : 150;
      }
    }
  struct Layout {
    uint32_t fmt;
    uint8_t* p0;
    int pitch0;
    uint8_t* p1;
    int pitch1;
    uint8_t* p2;
    int pitch2;
  };
  const Layout layouts[] = {
      {QSVL_FORMAT_I420, base.y.data(), w, base.u.data(), w / 2, base.v.data(), w / 2},
      {QSVL_FORMAT_NV12, base.y.data(), w, nv12.data(), w, nullptr, 0},
      {QSVL_FORMAT_NV21, base.y.data(), w, nv21.data(), w, nullptr, 0},
      {QSVL_FORMAT_I422H, base.y.data(), w, i422u.data(), w / 2, i422v.data(), w / 2},
      {QSVL_FORMAT_YUYV, yuyv.data(), 2 * w, nullptr, 0, nullptr, 0},
      {QSVL_FORMAT_RGB24_BGR, bgr.data(), 3 * w, nullptr, 0, nullptr, 0},
  };
  for (const Layout& l : layouts) {
    QSVL_OFFSCREEN img{};
    img.u32PixelArrayFormat = l.fmt;
    img.i32Width = w;
    img.i32Height = h;
    img.ppu8Plane[0] = l.p0, img.ppu8Plane[1] = l.p1, img.ppu8Plane[2] = l.p2;
    img.pi32Pitch[0] = l.pitch0, img.pi32Pitch[1] = l.pitch1, img.pi32Pitch[2] = l.pitch2;
    ASSERT_EQ(Run(&img), 0u) << std::hex << l.fmt;
    // Inside the skin box the mask is 1, well outside it 0.
    EXPECT_EQ(Mask(35, 30), 1) << std::hex << l.fmt;
    EXPECT_EQ(Mask(25, 25), 1) << std::hex << l.fmt;
    EXPECT_EQ(Mask(5, 5), 0) << std::hex << l.fmt;
    EXPECT_EQ(Mask(70, 55), 0) << std::hex << l.fmt;
  }
}

TEST(CutOut, EdgesKeepEarlierPixelsAndStayInside) {
  // A 40 x 30 source; a 50 x 50 cut-out about the corner at zoom 1.5.
  std::vector<uint8_t> src(40 * 30);
  for (int i = 0; i < 40 * 30; ++i) src[i] = static_cast<uint8_t>(100 + i % 7);
  std::vector<uint8_t> dst(50 * 50, 7);
  facedetect::ZoomFDYUV420Y_bilinear_rect(1.5f, dst.data(), 50, src.data(), 40, 40, 30, 50, 50, 2, 2);
  EXPECT_EQ(dst[0], 7);              // before the source: untouched
  EXPECT_EQ(dst[49 * 50 + 49], 7);   // beyond it: untouched
  EXPECT_GE(dst[30 * 50 + 30], 100);  // inside: sampled
  EXPECT_LE(dst[30 * 50 + 30], 106);
  // Zoom 1 about the centre of a large source copies it.
  std::vector<uint8_t> big(100 * 100);
  for (int i = 0; i < 100 * 100; ++i) big[i] = static_cast<uint8_t>(i * 13);
  facedetect::ZoomFDYUV420Y_bilinear_rect(1.0f, dst.data(), 50, big.data(), 100, 100, 100, 50, 50, 50, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(dst[y * 50 + x], big[(y + 25) * 100 + x + 25]);
}

}  // namespace

namespace {

// The skin mask of a noise image zoomed by 1.3 into a detection image 600
// pixels wide (mask rows of 300 pixels), against the per-pixel model of
// the chroma samples: the skin test on the grey pixel at twice the mask
// position and the modelled (U, V). (The candidate mask is the skin mask's
// copy once the call has converted the image.)
TEST(InputMasks, NoiseChromaMatchesThePerPixelModel) {
  std::vector<uint8_t> buffer(48 << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  InstallTables(false);
  QFD_ENGINE e = nullptr;
  ASSERT_EQ(QFD_InitialFaceEngine(pool, &e, 2, 30, 10), 0u);
  const FDState* s = static_cast<facedetect::FDHandle*>(e)->state;
  constexpr int W = 780, H = 520;
  Scene sc(W, H);
  uint32_t seed = 11;
  auto rnd = [&seed] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16); };
  for (auto* plane : {&sc.y, &sc.u, &sc.v})
    for (uint8_t& b : *plane) b = rnd();
  for (uint8_t& b : sc.u) b = static_cast<uint8_t>(64 + (b & 127));  // around the skin tones
  for (uint8_t& b : sc.v) b = static_cast<uint8_t>(96 + (b & 127));
  Faces f;
  int32_t r = 1;
  ASSERT_EQ(QFD_StillImageFaceDetection(pool, e, &sc.img, &f.res, nullptr, nullptr, 0, &r), 0u);
  ASSERT_EQ(s->detW, 600);
  const int mw = s->candMask->width, mh = s->candMask->height;
  ASSERT_EQ(mw, 300);
  const int64_t step = bilinear_model::Step(s->zoom);
  int wrong = 0, skin = 0;
  for (int m = 0; m < mh; ++m)
    for (int i = 0; i < mw; ++i) {
      const int64_t px = bilinear_model::Position(step, i), py = bilinear_model::Position(step, m);
      const int u = bilinear_model::Sample(sc.u.data(), W / 2, 1, W / 2, H / 2, px, py);
      const int v = bilinear_model::Sample(sc.v.data(), W / 2, 1, W / 2, H / 2, px, py);
      const int grey = s->grey->imageData[2 * m * s->grey->widthStep + 2 * i];
      const int is_skin = FDIsSkinYUV(grey, u, v);
      wrong += s->skinMask->imageData[m * s->skinMask->widthStep + i] != is_skin;
      skin += is_skin;
    }
  EXPECT_EQ(wrong, 0);
  // The test goes both ways on this chroma.
  EXPECT_GT(skin, mw * mh / 10);
  EXPECT_LT(skin, mw * mh * 9 / 10);
  QFD_UninitialFaceEngine(pool, e);
  RemoveTables();
  MMemMgrDestroy(pool);
}

// Noise images of awkward sizes in every accepted layout, each plane sized
// exactly to what its descriptor describes, so that the sanitizer lane
// catches any read outside them.
TEST_F(InputTest, NoiseImagesOfAwkwardSizesStayInsideTheirPlanes) {
  struct Size {
    int w, h;
  };
  const uint32_t formats[] = {QSVL_FORMAT_I420, QSVL_FORMAT_NV12, QSVL_FORMAT_NV21, QSVL_FORMAT_0x803,
                              QSVL_FORMAT_I422H, QSVL_FORMAT_YUYV, QSVL_FORMAT_RGB24_BGR};
  uint32_t seed = 1;
  auto rnd = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (const Size sz : {Size{2, 2}, Size{22, 20}, Size{40, 280}, Size{97, 61}, Size{321, 241}, Size{700, 100}}) {
    for (const uint32_t fmt : formats) {
      const int w = sz.w & ~1, h = sz.h & ~1;
      const bool half_rows = fmt == QSVL_FORMAT_I420 || fmt == QSVL_FORMAT_NV12 || fmt == QSVL_FORMAT_NV21;
      const int ch = half_rows ? h / 2 : h;
      std::vector<uint8_t> p0, p1, p2;
      QSVL_OFFSCREEN img{};
      img.u32PixelArrayFormat = fmt;
      img.i32Width = sz.w;
      img.i32Height = sz.h;
      if (fmt == QSVL_FORMAT_YUYV) {
        p0.resize(static_cast<size_t>(2 * w) * h);
        img.pi32Pitch[0] = 2 * w;
      } else if (fmt == QSVL_FORMAT_RGB24_BGR) {
        p0.resize(static_cast<size_t>(3 * w) * h);
        img.pi32Pitch[0] = 3 * w;
      } else {
        p0.resize(static_cast<size_t>(w) * h);
        img.pi32Pitch[0] = w;
        if (fmt == QSVL_FORMAT_I420 || fmt == QSVL_FORMAT_I422H) {
          p1.resize(static_cast<size_t>(w / 2) * ch);
          p2.resize(static_cast<size_t>(w / 2) * ch);
          img.pi32Pitch[1] = img.pi32Pitch[2] = w / 2;
        } else {
          p1.resize(static_cast<size_t>(w) * ch);
          img.pi32Pitch[1] = w;
        }
      }
      for (auto* v : {&p0, &p1, &p2})
        for (auto& b : *v) b = rnd();
      img.ppu8Plane[0] = p0.data();
      img.ppu8Plane[1] = p1.empty() ? nullptr : p1.data();
      img.ppu8Plane[2] = p2.empty() ? nullptr : p2.data();
      EXPECT_EQ(Run(&img), 0u) << sz.w << "x" << sz.h << " " << std::hex << fmt;
    }
  }
}

}  // namespace
