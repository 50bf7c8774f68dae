// Multi-view search and tracking on planted patterns, with tables that
// accept the pattern in place of the embedded ones.
#include <gtest/gtest.h>

#include <cstdlib>

#include "detector_test_support.h"
#include "platform/mmem.h"

namespace {

using namespace detector_test;

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buffer_.resize(48 << 20);
    pool_ = MMemMgrCreate(buffer_.data(), buffer_.size());
    ASSERT_NE(pool_, nullptr);
    free_before_ = GetMaxAllocMemSize(pool_);
  }
  void TearDown() override {
    if (engine_) {
      EXPECT_EQ(QFD_UninitialFaceEngine(pool_, engine_), 0u);
    }
    RemoveTables();
    EXPECT_EQ(GetMaxAllocMemSize(pool_), free_before_);
    MMemMgrDestroy(pool_);
  }
  void Create(int priority, bool roll = false) {
    InstallTables(roll);
    ASSERT_EQ(QFD_InitialFaceEngine(pool_, &engine_, priority, 16, 10), 0u);
  }
  facedetect::FDState* State() { return static_cast<facedetect::FDHandle*>(engine_)->state; }
  MERR_CODE Detect(Scene& sc, Faces& f, int32_t refresh = 8) {
    sc.Refresh();
    int32_t r = refresh;
    return QFD_StillImageFaceDetection(pool_, engine_, &sc.img, &f.res, nullptr, nullptr, 0, &r);
  }
  std::vector<uint8_t> buffer_;
  MMEM_POOL pool_ = nullptr;
  int64_t free_before_ = 0;
  QFD_ENGINE engine_ = nullptr;
};

// The face whose centre is nearest (cx, cy), or -1.
int Nearest(const Faces& f, int cx, int cy) {
  int best = -1, bd = 1 << 30;
  for (int i = 0; i < f.res.i32FaceCount; ++i) {
    const MRECT& r = f.rects[i];
    const int d = std::abs((r.left + r.right) / 2 - cx) + std::abs((r.top + r.bottom) / 2 - cy);
    if (d < bd) best = i, bd = d;
  }
  return best;
}

void ExpectFaceAt(const Faces& f, int x0, int y0, int side, int orient) {
  const int i = Nearest(f, x0 + side / 2, y0 + side / 2);
  ASSERT_GE(i, 0) << "no face near (" << x0 << ", " << y0 << ")";
  const MRECT& r = f.rects[i];
  EXPECT_NEAR((r.left + r.right) / 2, x0 + side / 2, side / 5);
  EXPECT_NEAR((r.top + r.bottom) / 2, y0 + side / 2, side / 5);
  EXPECT_NEAR(r.right - r.left + 1, side, side / 4);
  EXPECT_EQ(f.orient[i], orient);
}

TEST_F(DriverTest, FindsPlantedUprightPattern) {
  Create(2);
  Scene sc(320, 240);
  sc.Plant(100, 60, 60);
  Faces f;
  ASSERT_EQ(Detect(sc, f), 0u);
  ASSERT_EQ(f.res.i32FaceCount, 1);
  ExpectFaceAt(f, 100, 60, 60, 1);
  EXPECT_GT(f.score[0], 0);
  EXPECT_GE(f.neighbours[0], 2);
}

}  // namespace
