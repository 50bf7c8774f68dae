// Access to the ten compiled-in cascade tables of the face detector, by
// role. A build that embeds trained tables provides them under their table
// names; tests can put their own tables in place of the embedded ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace facedetect {

enum FDModelTableId {
  kTableLutFrontal = 0,
  kTableLutYawPos,
  kTableLutYawNeg,   // mirror of the yaw +60 table
  kTableLutRollPos,
  kTableLutRollNeg,  // mirror of the roll +30 table
  kTableSparseFrontal,
  kTableSparseYawPos,
  kTableSparseYawNeg,
  kTableSparseRollPos,
  kTableSparseRollNeg,
  kModelTableCount
};

struct FDModelTable {
  const uint8_t* data;  // null when the build embeds no such table
  size_t size;
};

// The table of a role: the override's when one is set, else the embedded one.
FDModelTable FDGetModelTable(FDModelTableId id);

// The compiled-in table of a role, whatever source is set.
FDModelTable FDEmbeddedModelTable(FDModelTableId id);

// Replaces the table source (null restores the embedded tables). For tests.
using FDModelTableSource = FDModelTable (*)(FDModelTableId id);
void FDSetModelTableSource(FDModelTableSource source);

}  // namespace facedetect
