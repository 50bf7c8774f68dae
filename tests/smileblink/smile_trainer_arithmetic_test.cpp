// The smile trainer judges each 20 x 14 window on an integral of that
// window alone; the smile detector runs its cascades on the integral of the
// whole scaled patch. Both must give every trained table the same outcome
// at every window the runners visit, or the trainer would learn a different
// classifier from the one the detector runs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cascade_boosting.h"
#include "cascade_table_writer.h"
#include "cascade_tables.h"
#include "detector_calls.h"
#include "platform/mmem.h"
#include "qf_numeric.h"
#include "smile_windows.h"

namespace {

using namespace smileblink_tools;

// Mouth-like test patches: smooth random blobs, a dark band, noise.
std::vector<uint8_t> Patch(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(kPatchBytes);
  const double cx = 10 + rng() % 28, cy = 12 + rng() % 16, band = 2 + rng() % 5;
  for (int y = 0; y < kPatchH; ++y)
    for (int x = 0; x < kPatchW; ++x) {
      double v = 150 + 40 * std::sin(x * 0.2 + seed) * std::cos(y * 0.15);
      if (std::abs(y - cy - 0.02 * (x - cx) * (x - cx)) < band) v -= 90;
      v += static_cast<int>(rng() % 31) - 15;
      p[static_cast<size_t>(y) * kPatchW + x] = static_cast<uint8_t>(std::min(255.0, std::max(0.0, v)));
    }
  return p;
}

// Outcome the way the classifier reports it, from the trainer's arithmetic:
// 0 flat, the 1-based failing stage, or -1; margin as the classifier's.
int32_t TrainerOutcome(const CascadeTable& t, const uint8_t* win, int64_t* margin) {
  BoostPlan plan{kMouthWinW, kMouthWinH, kMouthWinW, kMouthWinH, 0, 0, false, 0, {}, {}, 0};
  WindowIntegral in;
  Integrate(win, plan, &in);
  const int32_t factor = Factor(in, plan);
  if (factor == 0) return 0;
  *margin = 0;
  for (size_t s = 0; s < t.stages.size(); ++s) {
    const int64_t sum = StageSum(t.stages[s], in, factor, false);
    if (sum <= t.stages[s].threshold) return static_cast<int32_t>(s + 1);
    *margin += sum - t.stages[s].threshold;
  }
  return -1;
}

TEST(SmileTrainerArithmetic, EveryTrainedTableAgreesWithTheDetectorAtEveryWindow) {
  std::vector<uint8_t> buffer(4 << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  ASSERT_NE(pool, nullptr);
  qsmbd::qfImage* sum16 = qsmbd::CreateClearedImage(64, 41, qsmbd::kDepth16S, pool);
  qsmbd::qfImage* sq32 = qsmbd::CreateClearedImage(49, 39, qsmbd::kDepth32S, pool);
  ASSERT_NE(sum16, nullptr);
  ASSERT_NE(sq32, nullptr);
  const char* names[] = {qsmbd::kTableSmile26, qsmbd::kTableKidSmile, qsmbd::kTableYawMouth,
                         qsmbd::kTableSmileState};
  int passedWindows = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const qsmbd::CascadeTableBytes bytes = qsmbd::QSMBD_TrainedCascadeTable(name);
    ASSERT_NE(bytes.words, nullptr);
    CascadeTable table;
    std::string why;
    ASSERT_TRUE(ReadCascadeTable(reinterpret_cast<const uint8_t*>(bytes.words), bytes.size, &table, &why));
    qsmbd::qfHidCascade* c = qsmbd::QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(bytes.words, 5, pool);
    ASSERT_NE(c, nullptr);
    qsmbd::BindCascade(c, sum16, sq32);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      const std::vector<uint8_t> patch = Patch(seed);
      ScaledPatch scaled;
      ScalePatch(patch.data(), &scaled);
      int lastScale = -1;
      for (const MouthWindow& w : RunnerWindows()) {
        if (w.scale != lastScale) {
          lastScale = w.scale;
          qsmbd::QSMBD_IntegralImage_8u16u_32s_C1R(scaled.pixels[w.scale], kPatchW,
                                                   reinterpret_cast<uint16_t*>(sum16->data), sum16->widthStep,
                                                   reinterpret_cast<int32_t*>(sq32->data), sq32->widthStep,
                                                   {scaled.width[w.scale], scaled.height[w.scale]});
        }
        int64_t detectorMargin = 0, trainerMargin = 0;
        int32_t factor = 0;
        const int32_t detector = qsmbd::QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(
            c, {w.x, w.y}, &detectorMargin, 0, &factor);
        uint8_t win[kMouthWinBytes];
        CutWindow(scaled, w, win);
        const int32_t trainer = TrainerOutcome(table, win, &trainerMargin);
        ASSERT_EQ(detector, trainer) << "seed " << seed << " scale " << w.scale << " at " << w.x << "," << w.y;
        if (detector != 0) {
          ASSERT_EQ(detectorMargin, trainerMargin);
        }
        passedWindows += detector == -1;
      }
    }
    qsmbd::QSMBD_qfFree(&c, pool);
  }
  // Some windows pass whole tables (the state table passes about half).
  EXPECT_GT(passedWindows, 0);
  qsmbd::QSMBD_qfReleaseImage(&sum16, pool);
  qsmbd::QSMBD_qfReleaseImage(&sq32, pool);
  MMemMgrDestroy(pool);
}

}  // namespace
