// The shared LUT Haar binding of the detector engines: made once per
// process from the compiled-in tables (a thread-safe local static, read-only
// afterwards, one record per pose), and copied into each engine's cascades.
#include "fd_shared_cascades.h"

#include <cstring>
#include <vector>

#include "fd_engine.h"
#include "qf_haar_eval.h"
#include "qf_model_tables.h"

namespace facedetect {

namespace {

struct SharedPose {
  const uint8_t* table = nullptr;  // null: not made
  std::vector<int32_t> offsets;
  std::vector<uint32_t> descriptors;
};

struct SharedHaar {
  SharedPose pose[kPoseCount];
};

// Loads the five compiled-in LUT tables on the heap as the engine loads
// them (mirrored roles on their base), binds each at the engine's row
// length, keeps the two blocks and releases the cascades.
SharedHaar MakeShared() {
  SharedHaar shared;
  qfHaarCascade* loaded[kPoseCount] = {};
  for (int i = 0; i < kPoseCount; ++i) {
    const FDModelTable t = FDEmbeddedModelTable(static_cast<FDModelTableId>(kTableLutFrontal + i));
    if (!t.data) continue;
    const qfHaarCascade* base = kPoseMirrorBase[i] >= 0 ? loaded[kPoseMirrorBase[i]] : nullptr;
    if (kPoseMirrorBase[i] >= 0 && !base) continue;
    loaded[i] = fpqf_LoadLUTHidCascade(nullptr, base, t.data, kEngineScaleCount);
    if (!loaded[i] || !qfBindHaarOffsets(loaded[i], kVerifyIntegralSide)) continue;
    const qfHaarBoundBlocks b = qfHaarBlocks(*loaded[i]);
    if (!b.offsets || !b.descriptors) continue;
    SharedPose& p = shared.pose[i];
    p.offsets.assign(b.offsets, b.offsets + b.offsetCount);
    p.descriptors.assign(b.descriptors, b.descriptors + b.descriptorCount);
    p.table = t.data;
  }
  // Mirrors before their bases: a mirror keeps pointers into its base.
  for (int i = kPoseCount - 1; i >= 0; --i) fpqf_ReleaseLUTHidCascade(nullptr, &loaded[i]);
  return shared;
}

const SharedHaar& Shared() {
  static const SharedHaar shared = MakeShared();
  return shared;
}

}  // namespace

int32_t FDBindEngineHaarCascade(int pose, qfHaarCascade* cascade, const uint8_t* table, const void* sum,
                                const void* sqsum, const void* sum16) {
  if (!qfBindHaarViews(cascade, sum, sqsum, sum16)) return 0;
  const SharedPose* p = pose >= 0 && pose < kPoseCount ? &Shared().pose[pose] : nullptr;
  if (p && p->table && p->table == table && cascade->scaleCount == kEngineScaleCount &&
      cascade->sum.cols == kVerifyIntegralSide) {
    const qfHaarBoundBlocks b = qfHaarBlocks(*cascade);
    if (b.offsets && b.descriptors && b.offsetCount == p->offsets.size() &&
        b.descriptorCount == p->descriptors.size()) {
      std::memcpy(b.offsets, p->offsets.data(), p->offsets.size() * sizeof(int32_t));
      std::memcpy(b.descriptors, p->descriptors.data(), p->descriptors.size() * sizeof(uint32_t));
      return 1;
    }
  }
  return qfBindHaarOffsets(cascade, cascade->sum.cols);
}

bool FDSharedHaarBindingReady(int pose) {
  return pose >= 0 && pose < kPoseCount && Shared().pose[pose].table != nullptr;
}

}  // namespace facedetect
