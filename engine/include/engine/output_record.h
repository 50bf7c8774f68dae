// The engine's output record (type 13), the start of its output buffer:
// the fields as the engine writes them and as the app host reads them
// back. Each list points at its words; its length is the count before it.
#pragma once

#include <stdint.h>

namespace opta_engine {

struct OutputRecordFields {
  uint32_t type;
  uint32_t recordSize;
  uint32_t totalSize;
  uint32_t listALength;
  uint32_t keptCount;
  const uint32_t* listA;
  uint32_t best;
  uint32_t rankCount;
  const uint32_t* ranks;
  uint32_t listCLength;
  const uint32_t* listC;
  uint32_t listDLength;
  uint32_t listDSecondLength;
  const uint32_t* listD;
  uint32_t actionCount;
  const uint32_t* actions;
  const uint32_t* newPositions;
  uint32_t sequenceCount;
  const uint32_t* sequence;
  uint32_t middle;
  uint32_t header[8];  // feature mask, n, W, H, nx, ny, L, processed flag
};

}  // namespace opta_engine
