// The trained tables compiled into the library: each walks exactly to its
// size with the stage count of its role, each mirrored table validates
// against its base, and the loaders build all ten cascades in the engine's
// order (mirrors on their bases).
#include <gtest/gtest.h>

#include <vector>

#include "cascade_tables.h"
#include "platform/mmem.h"
#include "qf_cascade.h"
#include "qf_cascade_math.h"
#include "qf_face_model_tables.h"

namespace {
using namespace facedetect;

struct TableCase {
  const char* name;
  const uint8_t* table;
  uint32_t size;
  bool haar;
  int32_t stages;
  int base;  // index of the base table in the list, -1 for a base itself
};

std::vector<TableCase> Tables() {
  return {
      {"frontal LUT Haar", qfFaceModelTable_smallface, qfFaceModelTable_smallface_size, true, 14, -1},
      {"yaw +60 LUT Haar", qfFaceModelTableyaw60_smallface, qfFaceModelTableyaw60_smallface_size, true, 14, -1},
      {"yaw -60 LUT Haar", qfFaceModelTableyawn60_smallface, qfFaceModelTableyawn60_smallface_size, true, 14, 1},
      {"roll +30 LUT Haar", qfFaceModelTableRoll30_smallface, qfFaceModelTableRoll30_smallface_size, true, 13, -1},
      {"roll -30 LUT Haar", qfFaceModelTableRolln30_smallface, qfFaceModelTableRolln30_smallface_size, true, 13, 3},
      {"frontal sparse", qfSmallFaceSparseModelTable, qfSmallFaceSparseModelTable_size, false, 12, -1},
      {"yaw +60 sparse", qfSmallFaceSparseModelTableyaw60, qfSmallFaceSparseModelTableyaw60_size, false, 13, -1},
      {"yaw -60 sparse", qfSmallFaceSparseModelTableyawn60, qfSmallFaceSparseModelTableyawn60_size, false, 13, 6},
      {"roll +30 sparse", qfSmallFaceSparseModelTableRoll30, qfSmallFaceSparseModelTableRoll30_size, false, 12, -1},
      {"roll -30 sparse", qfSmallFaceSparseModelTableRolln30, qfSmallFaceSparseModelTableRolln30_size, false, 12, 8},
  };
}

TEST(FaceModelTables, WalkExactlyToTheirSizes) {
  const std::vector<TableCase> t = Tables();
  for (const TableCase& c : t) {
    SCOPED_TRACE(c.name);
    const uint8_t* base = c.base >= 0 ? t[c.base].table : nullptr;
    const size_t base_size = c.base >= 0 ? t[c.base].size : 0;
    const facedetect_tables::TableReport r =
        c.haar ? facedetect_tables::ValidateHaarTable(c.table, c.size, base, base_size)
               : facedetect_tables::ValidateSparseTable(c.table, c.size, base, base_size);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.walked, c.size);
    EXPECT_EQ(r.stages, c.stages);
    EXPECT_EQ(qfLoadI32(c.table + 8), 20);
    EXPECT_EQ(qfLoadI32(c.table + 12), 20);
    if (c.base >= 0) {
      // A mirror repeats its base's header and is much smaller.
      EXPECT_EQ(qfLoadI32(c.table), qfLoadI32(base));
      EXPECT_LT(c.size, base_size);
    }
  }
}

TEST(FaceModelTables, LoadInTheEngineOrder) {
  std::vector<uint8_t> buffer(16 << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  ASSERT_NE(pool, nullptr);
  const std::vector<TableCase> t = Tables();
  qfHaarCascade* haar[5] = {};
  qfSparseCascade* sparse[5] = {};
  for (int i = 0; i < 5; ++i) {
    haar[i] = fpqf_LoadLUTHidCascade(pool, t[i].base >= 0 ? haar[t[i].base] : nullptr, t[i].table, 5);
    ASSERT_NE(haar[i], nullptr) << t[i].name;
    EXPECT_EQ(haar[i]->count, t[i].stages);
  }
  for (int i = 0; i < 5; ++i) {
    sparse[i] = fpqf_LoadLUTHidSparseCascade(pool, t[5 + i].base >= 0 ? sparse[t[5 + i].base - 5] : nullptr,
                                             t[5 + i].table, 5);
    ASSERT_NE(sparse[i], nullptr) << t[5 + i].name;
    EXPECT_EQ(sparse[i]->count, t[5 + i].stages);
  }
  // A mirrored sparse cascade takes its bins and tables from its base.
  EXPECT_EQ(sparse[2]->stages[0].luts, sparse[1]->stages[0].luts);
  EXPECT_EQ(sparse[4]->stages[0].bins, sparse[3]->stages[0].bins);
  for (int i = 4; i >= 0; --i) {
    fpqf_ReleaseSparseCascade(pool, &sparse[i]);
    fpqf_ReleaseLUTHidCascade(pool, &haar[i]);
  }
  MMemMgrDestroy(pool);
}

}  // namespace
