// The writer of the engine's output record (type 13) at the start of its
// output buffer, and the little-endian word store the buffer's other
// parts use.
#pragma once

#include "engine/output_record.h"

#include <stdint.h>

namespace opta_engine {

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
