// The face detector's table access. The trained tables are compiled in
// from facedetect/models (qf_face_model_tables.h declares the ten byte
// arrays under their table names, with their sizes).
#include "qf_model_tables.h"

#include "qf_face_model_tables.h"

namespace facedetect {

namespace {

// Finds a cascade table by role, in the compiled-in arrays or through a replacement function.
// FDGetModelTable asks g_source when it is set and EmbeddedTable otherwise, while
// FDEmbeddedModelTable skips the replacement. g_source is the only shared state and has no lock,
// so set it before other threads look up tables.
FDModelTableSource g_source = nullptr;  // constant-initialised

// A new role needs a case here too; without one it yields a null table of size 0.
FDModelTable EmbeddedTable(FDModelTableId id) {
  switch (id) {
    case kTableLutFrontal: return {qfFaceModelTable_smallface, qfFaceModelTable_smallface_size};
    case kTableLutYawPos: return {qfFaceModelTableyaw60_smallface, qfFaceModelTableyaw60_smallface_size};
    case kTableLutYawNeg: return {qfFaceModelTableyawn60_smallface, qfFaceModelTableyawn60_smallface_size};
    case kTableLutRollPos: return {qfFaceModelTableRoll30_smallface, qfFaceModelTableRoll30_smallface_size};
    case kTableLutRollNeg: return {qfFaceModelTableRolln30_smallface, qfFaceModelTableRolln30_smallface_size};
    case kTableSparseFrontal: return {qfSmallFaceSparseModelTable, qfSmallFaceSparseModelTable_size};
    case kTableSparseYawPos: return {qfSmallFaceSparseModelTableyaw60, qfSmallFaceSparseModelTableyaw60_size};
    case kTableSparseYawNeg: return {qfSmallFaceSparseModelTableyawn60, qfSmallFaceSparseModelTableyawn60_size};
    case kTableSparseRollPos: return {qfSmallFaceSparseModelTableRoll30, qfSmallFaceSparseModelTableRoll30_size};
    case kTableSparseRollNeg: return {qfSmallFaceSparseModelTableRolln30, qfSmallFaceSparseModelTableRolln30_size};
    default: break;
  }
  return {nullptr, 0};
}

}  // namespace

FDModelTable FDGetModelTable(FDModelTableId id) {
  // Checked before the source is called, so a replacement never sees an id out of range.
  if (id < 0 || id >= kModelTableCount) return {nullptr, 0};
  // A replacement's answer is final: if it returns a null table, the embedded one is not tried.
  return g_source ? g_source(id) : EmbeddedTable(id);
}

// A replacement source can call this to pass an embedded table through; calling FDGetModelTable
// there would lead back into itself.
FDModelTable FDEmbeddedModelTable(FDModelTableId id) {
  if (id < 0 || id >= kModelTableCount) return {nullptr, 0};
  return EmbeddedTable(id);
}

void FDSetModelTableSource(FDModelTableSource source) { g_source = source; }

}  // namespace facedetect
