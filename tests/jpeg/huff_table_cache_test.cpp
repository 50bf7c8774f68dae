// The per-thread cache of built Huffman tables: an entry comes back only
// for the same class, counts and symbols, the oldest go when it is full,
// and threads storing and finding at once each get their own tables.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "huff_table_cache.h"

namespace {

using qjl::FindCachedHuffTable;
using qjl::HuffBlockBytes;
using qjl::JpgHuffSpec;
using qjl::StoreCachedHuffTable;

// Four codes of length 2 carrying symbols seed, seed + 1, ...
JpgHuffSpec Dht(uint8_t seed) {
  JpgHuffSpec s;
  std::memset(&s, 0, sizeof(s));
  s.counts[1] = 4;
  for (int i = 0; i < 4; ++i) s.values[i] = static_cast<uint8_t>(seed + i);
  s.defined = true;
  return s;
}

// A block whose every byte tells which table it stands for.
std::vector<uint16_t> Block(uint16_t tag) { return std::vector<uint16_t>(HuffBlockBytes(false) / 2, tag); }

bool FindsBlock(const JpgHuffSpec& dht, bool isDC, uint16_t tag) {
  std::vector<uint16_t> got(HuffBlockBytes(false) / 2, 0xEEEE);
  if (!FindCachedHuffTable(dht, isDC, got.data())) return false;
  const size_t n = HuffBlockBytes(isDC) / 2;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != (i < n ? tag : 0xEEEE)) return false;  // nothing written past a DC table
  return true;
}

TEST(HuffTableCache, EntriesMatchClassCountsAndSymbols) {
  const JpgHuffSpec a = Dht(1), b = Dht(2);
  JpgHuffSpec longer = a;
  longer.counts[2] = 1;  // a fifth code: the same first symbols, another table
  longer.values[4] = 9;
  EXPECT_FALSE(FindsBlock(a, false, 1));
  StoreCachedHuffTable(a, false, Block(1).data());
  StoreCachedHuffTable(b, false, Block(2).data());
  StoreCachedHuffTable(a, true, Block(3).data());
  EXPECT_TRUE(FindsBlock(a, false, 1));
  EXPECT_TRUE(FindsBlock(b, false, 2));
  EXPECT_TRUE(FindsBlock(a, true, 3));
  EXPECT_FALSE(FindsBlock(longer, false, 1));
  JpgHuffSpec overfull = a;
  for (uint8_t& c : overfull.counts) c = 200;  // more than 256 symbols: never held
  StoreCachedHuffTable(overfull, false, Block(4).data());
  EXPECT_FALSE(FindsBlock(overfull, false, 4));
}

TEST(HuffTableCache, OldestEntriesGoWhenFull) {
  for (uint16_t t = 0; t < 20; ++t) StoreCachedHuffTable(Dht(uint8_t(10 * t)), false, Block(t).data());
  EXPECT_FALSE(FindsBlock(Dht(0), false, 0));
  for (uint16_t t = 12; t < 20; ++t) EXPECT_TRUE(FindsBlock(Dht(uint8_t(10 * t)), false, t)) << t;
  // Storing a held table again keeps one copy and evicts nothing.
  StoreCachedHuffTable(Dht(190), false, Block(19).data());
  EXPECT_TRUE(FindsBlock(Dht(120), false, 12));
}

TEST(HuffTableCache, ThreadsGetTheirOwnTables) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([k, &wrong] {
      for (int round = 0; round < 200; ++round) {
        const uint16_t tag = static_cast<uint16_t>(100 + 3 * k + round % 3);
        const JpgHuffSpec dht = Dht(static_cast<uint8_t>(tag));
        StoreCachedHuffTable(dht, false, Block(tag).data());
        std::vector<uint16_t> got(HuffBlockBytes(false) / 2, 0);
        // Each thread finds what it stored, whatever the others store.
        if (!FindCachedHuffTable(dht, false, got.data()) || got != Block(tag)) ++wrong[size_t(k)];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(wrong[size_t(k)], 0) << k;
}

}  // namespace
