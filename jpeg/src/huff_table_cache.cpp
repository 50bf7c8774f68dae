// A small process-wide cache of built Huffman decode tables (see
// huff_table_cache.h).
#include "huff_table_cache.h"

#include <cstring>
#include <mutex>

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

// Constant-initialised: no constructor runs at load.
std::mutex gLock;
Slot gSlots[kSlots];
int gNext = 0;

// Symbols of a spec; above 256 when its counts are not a valid table.
uint32_t SymbolCount(const JpgHuffSpec& spec) {
  uint32_t n = 0;
  for (uint8_t c : spec.counts) n += c;
  return n;
}

bool Matches(const Slot& s, const JpgHuffSpec& spec, bool isDC, uint32_t n) {
  return s.used && s.isDC == isDC && s.symbols == n && std::memcmp(s.counts, spec.counts, 16) == 0 &&
         std::memcmp(s.values, spec.values, n) == 0;
}

}  // namespace

bool FindCachedHuffTable(const JpgHuffSpec& spec, bool isDC, uint16_t* table) {
  const uint32_t n = SymbolCount(spec);
  if (n > 256) return false;
  std::lock_guard<std::mutex> hold(gLock);
  for (const Slot& s : gSlots) {
    if (!Matches(s, spec, isDC, n)) continue;
    std::memcpy(table, s.block, HuffBlockBytes(isDC));
    return true;
  }
  return false;
}

void StoreCachedHuffTable(const JpgHuffSpec& spec, bool isDC, const uint16_t* table) {
  const uint32_t n = SymbolCount(spec);
  if (n > 256) return;
  std::lock_guard<std::mutex> hold(gLock);
  for (const Slot& s : gSlots)
    if (Matches(s, spec, isDC, n)) return;
  Slot& s = gSlots[gNext];
  gNext = (gNext + 1) % kSlots;
  s.used = true;
  s.isDC = isDC;
  std::memcpy(s.counts, spec.counts, 16);
  s.symbols = n;
  std::memcpy(s.values, spec.values, n);
  std::memcpy(s.block, table, HuffBlockBytes(isDC));
}

}  // namespace qjl
