// The engine's output record (type 13) and the layout of its output
// buffer: record, dx grids, dy grids, face records, directory, private
// blocks.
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

// Bytes the record takes: 4 x (31 + L + S + 2E + F).
uint32_t OutputRecordSize(const OutputRecordFields& f);
// Writes the record's words little-endian at out; returns its size.
uint32_t WriteOutputRecord(const OutputRecordFields& f, uint8_t* out);

// Stores a u32 little-endian.
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace opta_engine
