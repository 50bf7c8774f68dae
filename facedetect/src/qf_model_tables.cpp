// The face detector's table access. Trained tables are embedded by a
// generated header, qf_trained_tables.h, that defines the ten byte arrays
// under their table names; without it the build has no tables and engine
// creation reports a table that failed to load.
#include "qf_model_tables.h"

#if __has_include("qf_trained_tables.h")
#include "qf_trained_tables.h"
#define OPTA_FD_HAVE_TRAINED_TABLES 1
#endif

namespace facedetect {

namespace {

FDModelTableSource g_source = nullptr;  // constant-initialised

FDModelTable EmbeddedTable(FDModelTableId id) {
#ifdef OPTA_FD_HAVE_TRAINED_TABLES
  switch (id) {
    case kTableLutFrontal: return {qfFaceModelTable_smallface, sizeof(qfFaceModelTable_smallface)};
    case kTableLutYawPos: return {qfFaceModelTableyaw60_smallface, sizeof(qfFaceModelTableyaw60_smallface)};
    case kTableLutYawNeg: return {qfFaceModelTableyawn60_smallface, sizeof(qfFaceModelTableyawn60_smallface)};
    case kTableLutRollPos: return {qfFaceModelTableRoll30_smallface, sizeof(qfFaceModelTableRoll30_smallface)};
    case kTableLutRollNeg: return {qfFaceModelTableRolln30_smallface, sizeof(qfFaceModelTableRolln30_smallface)};
    case kTableSparseFrontal: return {qfSmallFaceSparseModelTable, sizeof(qfSmallFaceSparseModelTable)};
    case kTableSparseYawPos: return {qfSmallFaceSparseModelTableyaw60, sizeof(qfSmallFaceSparseModelTableyaw60)};
    case kTableSparseYawNeg: return {qfSmallFaceSparseModelTableyawn60, sizeof(qfSmallFaceSparseModelTableyawn60)};
    case kTableSparseRollPos: return {qfSmallFaceSparseModelTableRoll30, sizeof(qfSmallFaceSparseModelTableRoll30)};
    case kTableSparseRollNeg: return {qfSmallFaceSparseModelTableRolln30, sizeof(qfSmallFaceSparseModelTableRolln30)};
    default: break;
  }
#else
  (void)id;
#endif
  return {nullptr, 0};
}

}  // namespace

FDModelTable FDGetModelTable(FDModelTableId id) {
  if (id < 0 || id >= kModelTableCount) return {nullptr, 0};
  return g_source ? g_source(id) : EmbeddedTable(id);
}

void FDSetModelTableSource(FDModelTableSource source) { g_source = source; }

}  // namespace facedetect
