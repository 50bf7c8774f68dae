// A small per-thread cache of built Huffman decode tables (see
// huff_table_cache.h).
#include "huff_table_cache.h"

#include <cstring>

namespace qjl {

namespace {

constexpr int kSlots = 8;

struct Slot {
  bool used;
  bool isDC;
  uint8_t counts[16];
  uint32_t symbols;
  uint8_t values[256];
  alignas(8) uint8_t block[kHuffBlockBytes];
};

// The entries of this thread: plain data, so no code runs to set them up
// or tear them down, and no lock is needed.
struct Cache {
  Slot slots[kSlots];
  int next;
};
thread_local Cache tCache;

// Symbols of a DHT table; above 256 when its counts are not a valid table.
uint32_t SymbolCount(const JpgHuffSpec& dht) {
  uint32_t n = 0;
  for (uint8_t c : dht.counts) n += c;
  return n;
}

bool Matches(const Slot& s, const JpgHuffSpec& dht, bool isDC, uint32_t n) {
  return s.used && s.isDC == isDC && s.symbols == n && std::memcmp(s.counts, dht.counts, 16) == 0 &&
         std::memcmp(s.values, dht.values, n) == 0;
}

}  // namespace

bool FindCachedHuffTable(const JpgHuffSpec& dht, bool isDC, uint16_t* table) {
  const uint32_t n = SymbolCount(dht);
  if (n > 256) return false;
  for (const Slot& s : tCache.slots) {
    if (!Matches(s, dht, isDC, n)) continue;
    std::memcpy(table, s.block, HuffBlockBytes(isDC));
    return true;
  }
  return false;
}

void StoreCachedHuffTable(const JpgHuffSpec& dht, bool isDC, const uint16_t* table) {
  const uint32_t n = SymbolCount(dht);
  if (n > 256) return;
  Cache& c = tCache;
  for (const Slot& s : c.slots)
    if (Matches(s, dht, isDC, n)) return;
  Slot& s = c.slots[c.next];
  c.next = (c.next + 1) % kSlots;
  s.used = true;
  s.isDC = isDC;
  std::memcpy(s.counts, dht.counts, 16);
  s.symbols = n;
  std::memcpy(s.values, dht.values, n);
  std::memcpy(s.block, table, HuffBlockBytes(isDC));
}

}  // namespace qjl
