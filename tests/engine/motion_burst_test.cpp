// Whole requests over synthetic bursts with known motion: a textured
// object moving across a real street photo, with small camera jitter,
// through the real alignment, background, change masks and action
// selection (face analysis off, so no detector or scorer is needed).
#include "engine/preprocessor.h"
#include "engine_context.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool LoadGrey(const std::string& jpg, std::vector<uint8_t>* out, int* w, int* h) {
  const std::string pgm = "/tmp/opta_motion_" + std::to_string(::getpid()) + ".pgm";
  const std::string cmd = "djpeg -grayscale -pnm " + jpg + " > " + pgm + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int maxv = 0;
  in >> magic >> *w >> *h >> maxv;
  in.get();
  out->resize(static_cast<size_t>(*w) * *h);
  in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(out->size()));
  std::remove(pgm.c_str());
  return magic == "P5" && in.good();
}

struct Burst {
  int w, h, n;
  std::vector<std::vector<uint8_t>> planes;
  std::vector<QSVL_OFFSCREEN> descs;
  std::vector<QSVL_OFFSCREEN*> ptrs;
};

// n frames of 2x the photo's size; the object (a side x side checkerboard of
// strong colour) moves by dx, dy per frame; the background shifts by up to
// one pixel from frame to frame.
Burst MakeBurst(const std::vector<uint8_t>& grey, int gw, int gh, int n, int x0, int y0, int dx, int dy,
                int side) {
  Burst b{2 * gw, 2 * gh, n, {}, {}, {}};
  const int jitter[][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};
  for (int f = 0; f < n; ++f) {
    std::vector<uint8_t> img(static_cast<size_t>(b.w) * b.h * 3 / 2, 128);
    const int jx = jitter[f % 8][0], jy = jitter[f % 8][1];
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x) {
        const int sx = std::min(std::max((x + jx) / 2, 0), gw - 1), sy = std::min(std::max((y + jy) / 2, 0), gh - 1);
        img[y * b.w + x] = grey[sy * gw + sx];
      }
    const int ox = x0 + dx * f, oy = y0 + dy * f;
    uint8_t* vu = img.data() + b.w * b.h;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int X = ox + x, Y = oy + y;
        if (X < 0 || Y < 0 || X >= b.w || Y >= b.h) continue;
        img[Y * b.w + X] = ((x / 8 + y / 8) % 2) ? 235 : 20;
        vu[(Y / 2) * b.w + (X & ~1)] = 230;  // V
        vu[(Y / 2) * b.w + (X & ~1) + 1] = 40;  // U
      }
    b.planes.push_back(std::move(img));
  }
  for (int f = 0; f < n; ++f) {
    uint8_t* y = b.planes[f].data();
    b.descs.push_back(QSVL_OFFSCREEN{0x802, b.w, b.h, {y, y + b.w * b.h, nullptr, nullptr}, {b.w, b.w, 0, 0}});
  }
  for (auto& d : b.descs) b.ptrs.push_back(&d);
  return b;
}

class MotionBurst : public ::testing::Test {
 protected:
  void SetUp() override {
    OPTA_REQUIRE_DATA("bursts/street_frames_320x240/frame_000100.jpg");
    if (!LoadGrey(opta_test::DataPath("bursts/street_frames_320x240/frame_000100.jpg"), &grey, &gw, &gh))
      GTEST_SKIP() << "djpeg is not available";
    PREPROCESSOR_SenEnablePortait(0);
    arena.resize((64u << 20) / 8);
    PREPROCESSOR_INIT_PARAM p{arena.data(), static_cast<int64_t>(arena.size() * 8), 0, 0};
    ASSERT_EQ(PREPROCESSOR_Init(&h, &p), MERR_NONE);
  }
  void TearDown() override {
    PREPROCESSOR_UnInit(&h);
    PREPROCESSOR_SenEnablePortait(1);
  }
  // Runs the request and reads the action flags and lists from the record.
  void Run(Burst& b) {
    PREPROCESSOR_OUTPUT out{};
    ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(h, b.ptrs.data(), b.n, &out), MERR_NONE);
    std::vector<uint32_t> w(out.u32Size / 4);
    std::memcpy(w.data(), out.pBuffer, w.size() * 4);
    size_t i = 3;
    const uint32_t L = w[i++];
    i += 1 + L;  // K, list A
    i += 1;      // best
    const uint32_t S = w[i++];
    i += S + 1 + 5 + 2 + 5;
    const uint32_t E = w[i++];
    actions.assign(w.begin() + i, w.begin() + i + E);
    mask = out.u32FeatureMask;
    kept.assign(out.pu32KeptList, out.pu32KeptList + out.u32KeptCount);
  }
  std::vector<uint8_t> grey;
  int gw = 0, gh = 0;
  std::vector<uint64_t> arena;
  PREPROCESSOR h = nullptr;
  std::vector<uint32_t> actions, kept;
  uint32_t mask = 0;
};

TEST_F(MotionBurst, ObjectMovingLeftToRightGivesAHorizontalActionList) {
  Burst b = MakeBurst(grey, gw, gh, 7, 20, 200, 85, 0, 72);
  Run(b);
  auto* c = static_cast<opta_engine::PreprocessorContext*>(h);
  EXPECT_EQ(mask & 8u, 8u) << "action list valid, mask " << mask;
  ASSERT_GE(actions.size(), 5u);
  // The action frames, as burst frames, rise with the list.
  uint32_t prev = 0;
  for (size_t k = 0; k < actions.size(); ++k) {
    const uint32_t frame = kept.at(actions[k] & 0xFFFF);
    if (k) {
      EXPECT_GT(frame, prev);
    }
    prev = frame;
  }
  // The change mask of frame 5 covers the object and not the far corner.
  const QSVL_OFFSCREEN* m = c->maskA[5];
  ASSERT_NE(m, nullptr);
  const int scale = (b.w) / m->i32Width;  // frame pixels per mask pixel
  const int cx = (20 + 85 * 5 + 36) / scale, cy = (200 + 36) / scale;
  EXPECT_EQ(m->ppu8Plane[0][cy * m->pi32Pitch[0] + cx], 255);
  EXPECT_EQ(m->ppu8Plane[0][5 * m->pi32Pitch[0] + 5], 0);
}

TEST_F(MotionBurst, ObjectMovingTopToBottom) {
  Burst b = MakeBurst(grey, gw, gh, 7, 300, 10, 0, 60, 72);
  Run(b);
  EXPECT_EQ(mask & 8u, 8u) << "mask " << mask;
}

}  // namespace
