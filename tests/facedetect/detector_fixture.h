// Engine fixture of the detector tests: a pool whose balance is checked
// after each test, pattern tables in place of the embedded ones, and one
// engine with the selection engine's arguments.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "detector_test_support.h"
#include "platform/mmem.h"

namespace detector_test {

class EngineTest : public ::testing::Test {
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
    EXPECT_EQ(GetMaxAllocMemSize(pool_), free_before_) << "pool not balanced";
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

}  // namespace detector_test
