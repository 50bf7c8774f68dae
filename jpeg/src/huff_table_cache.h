// A small cache of built Huffman decode tables shared by the decoders of
// one thread: files from one camera carry the same DHT segments, and a
// built AC table with its fast look-up costs more to make than to copy.
// Entries are keyed by the segment's bytes (class, counts and symbols) and
// copied in and out; each thread holds a fixed number of them (thread-local
// plain data: no lock, and nothing to set up at load).
#pragma once

#include <cstdint>

#include "decoder_context.h"

namespace qjl {

// Bytes of a built table: the decode table, and for AC its fast look-up.
inline uint32_t HuffBlockBytes(bool isDC) {
  return isDC ? uint32_t(kHuffTableEntries * sizeof(uint16_t)) : kHuffBlockBytes;
}

// Copies the table built from these counts and symbols into table; false
// when not held.
bool FindCachedHuffTable(const JpgHuffSpec& dht, bool isDC, uint16_t* table);

// Keeps a copy of a table built from these counts and symbols (replacing
// the oldest entry when full).
void StoreCachedHuffTable(const JpgHuffSpec& dht, bool isDC, const uint16_t* table);

}  // namespace qjl
