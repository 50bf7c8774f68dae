// First-fit pool: layout of a new pool, split and merge rules of
// allocation, free and resize, and the largest-free-block query.
#include "platform/mmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Header {
  int64_t size;
  int64_t used;
};

// A pool over an 8-aligned buffer of the given size.
class Pool {
 public:
  explicit Pool(size_t bytes) : storage_(bytes / 8 + 2) {
    pool_ = MMemMgrCreate(storage_.data(), bytes);
  }
  MMEM_POOL get() const { return pool_; }
  uint8_t* base() { return reinterpret_cast<uint8_t*>(storage_.data()); }
  static const Header* HeaderOf(const void* payload) {
    return reinterpret_cast<const Header*>(static_cast<const uint8_t*>(payload) - 16);
  }
  // (size, used) of every block in chain order, end marker excluded.
  std::vector<std::pair<int64_t, int64_t>> Chain() const {
    std::vector<std::pair<int64_t, int64_t>> out;
    const uint8_t* p = static_cast<const uint8_t*>(pool_);
    for (;;) {
      const Header* h = reinterpret_cast<const Header*>(p);
      if (h->size == -1) break;
      out.emplace_back(h->size, h->used);
      p += 16 + h->size;
    }
    return out;
  }

 private:
  std::vector<uint64_t> storage_;
  MMEM_POOL pool_;
};

using Chain = std::vector<std::pair<int64_t, int64_t>>;

TEST(MemoryPool, CreationSizesAndAlignment) {
  Pool small(40);
  ASSERT_NE(small.get(), nullptr);
  EXPECT_EQ(small.Chain(), (Chain{{8, 0}}));
  const Header* end = reinterpret_cast<const Header*>(small.base() + 24);
  EXPECT_EQ(end->size, -1);
  EXPECT_EQ(end->used, 0);

  Pool tiny(32);
  EXPECT_EQ(tiny.get(), nullptr);
  EXPECT_EQ(MMemMgrCreate(nullptr, 4096), nullptr);

  // An unaligned start loses bytes at both ends: 3 + 101 bytes from an
  // aligned base gives start base+8 and usable (104 - 8) & ~7 = 96.
  std::vector<uint64_t> buf(16);
  uint8_t* raw = reinterpret_cast<uint8_t*>(buf.data()) + 3;
  MMEM_POOL p = MMemMgrCreate(raw, 101);
  ASSERT_EQ(p, reinterpret_cast<uint8_t*>(buf.data()) + 8);
  EXPECT_EQ(GetMaxAllocMemSize(p), 96 - 32);
}

TEST(MemoryPool, AllocationRoundsAndSplits) {
  Pool pool(16 + 64 + 16);  // one free block of 64 bytes
  ASSERT_EQ(pool.Chain(), (Chain{{64, 0}}));
  EXPECT_EQ(MMemAllocStatic(pool.get(), 0), nullptr);
  EXPECT_EQ(MMemAllocStatic(nullptr, 8), nullptr);

  // 24 bytes: rest = 64 - 24 - 16 = 24 < 32, whole block handed out.
  void* a = MMemAllocStatic(pool.get(), 24);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pool.Chain(), (Chain{{64, 1}}));
  EXPECT_EQ(MMemAllocStatic(pool.get(), 1), nullptr);  // full
  EXPECT_EQ(GetMaxAllocMemSize(pool.get()), 0);
  MMemFreeStatic(pool.get(), a);

  // 16 bytes: rest = 32, split into 16 + a free 32-byte block.
  void* b = MMemAllocStatic(pool.get(), 16);
  EXPECT_EQ(pool.Chain(), (Chain{{16, 1}, {32, 0}}));
  // 1 byte takes an 8-byte payload from the remainder... which cannot split.
  void* c = MMemAllocStatic(pool.get(), 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(c) - static_cast<uint8_t*>(b), 32);
  EXPECT_EQ(pool.Chain(), (Chain{{16, 1}, {32, 1}}));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
}

TEST(MemoryPool, OneByteGetsEightAndSizesOver32BitsFail) {
  Pool pool(4096);
  void* p = MMemAllocStatic(pool.get(), 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Pool::HeaderOf(p)->size, 8);
  EXPECT_EQ(MMemAllocStatic(pool.get(), 0xFFFFFFF9u), nullptr);
  // Through the routing call: 4 GiB + 16 must not become a 16-byte block.
  EXPECT_EQ(MMemAlloc(pool.get(), (uint64_t{1} << 32) + 16), nullptr);
  void* q = nullptr;
  EXPECT_EQ(MMemRealloc(pool.get(), p, (uint64_t{1} << 32) + 8), q);
  EXPECT_EQ(Pool::HeaderOf(p)->used, 1);  // p untouched
}

TEST(MemoryPool, FreeMergesBothNeighbours) {
  Pool pool(4096);
  void* a = MMemAllocStatic(pool.get(), 64);
  void* b = MMemAllocStatic(pool.get(), 64);
  void* c = MMemAllocStatic(pool.get(), 64);
  void* d = MMemAllocStatic(pool.get(), 64);
  ASSERT_TRUE(a && b && c && d);
  MMemFreeStatic(pool.get(), a);
  MMemFreeStatic(pool.get(), c);
  const int64_t tail = pool.Chain().back().first;
  EXPECT_EQ(pool.Chain(), (Chain{{64, 0}, {64, 1}, {64, 0}, {64, 1}, {tail, 0}}));
  // b lies between two free blocks: one free block spans all three.
  MMemFreeStatic(pool.get(), b);
  EXPECT_EQ(pool.Chain(), (Chain{{64 * 3 + 32, 0}, {64, 1}, {tail, 0}}));
  // Freeing the last used block leaves a single free block of usable - 32.
  MMemFreeStatic(pool.get(), d);
  EXPECT_EQ(pool.Chain(), (Chain{{4096 - 32, 0}}));
  // Pointers that are no payload of the pool are ignored.
  MMemFreeStatic(pool.get(), pool.base() + 3);
  MMemFreeStatic(pool.get(), nullptr);
  MMemFreeStatic(nullptr, a);
  EXPECT_EQ(pool.Chain(), (Chain{{4096 - 32, 0}}));
}

TEST(MemoryPool, FirstBlockFreeAbsorbsFreeSuccessor) {
  Pool pool(4096);
  void* a = MMemAllocStatic(pool.get(), 32);
  void* b = MMemAllocStatic(pool.get(), 32);
  void* c = MMemAllocStatic(pool.get(), 32);
  MMemFreeStatic(pool.get(), b);
  MMemFreeStatic(pool.get(), a);
  const int64_t tail = pool.Chain().back().first;
  EXPECT_EQ(pool.Chain(), (Chain{{80, 0}, {32, 1}, {tail, 0}}));
  // First fit: the merged first block serves the next request.
  EXPECT_EQ(MMemAllocStatic(pool.get(), 80), a);
  (void)c;
}

TEST(MemoryPool, ShrinkSplitsOnlyAboveThirtyTwo) {
  Pool pool(16 + 64 + 16);
  void* p = MMemAllocStatic(pool.get(), 64);
  ASSERT_NE(p, nullptr);
  // To 16: rest = 32, no split (a shrink needs 33).
  EXPECT_EQ(MMemReallocStatic(pool.get(), p, 16), p);
  EXPECT_EQ(pool.Chain(), (Chain{{64, 1}}));
  // To 8: rest = 40, a free 40-byte block splits off.
  EXPECT_EQ(MMemReallocStatic(pool.get(), p, 8), p);
  EXPECT_EQ(pool.Chain(), (Chain{{8, 1}, {40, 0}}));
}

TEST(MemoryPool, ShrinkRemainderMergesWithFreeSuccessor) {
  Pool pool(4096);
  void* a = MMemAllocStatic(pool.get(), 128);
  void* b = MMemAllocStatic(pool.get(), 64);
  void* c = MMemAllocStatic(pool.get(), 64);
  MMemFreeStatic(pool.get(), b);
  EXPECT_EQ(MMemReallocStatic(pool.get(), a, 64), a);
  // 128 -> 64 leaves a 48-byte remainder, which takes in b's 64 bytes.
  const int64_t tail = pool.Chain().back().first;
  EXPECT_EQ(pool.Chain(), (Chain{{64, 1}, {48 + 16 + 64, 0}, {64, 1}, {tail, 0}}));
  (void)c;
}

TEST(MemoryPool, GrowInPlaceMovedAndFull) {
  Pool pool(3 * (16 + 64) + 16);  // exactly three 64-byte blocks
  void* a = MMemAllocStatic(pool.get(), 64);
  void* b = MMemAllocStatic(pool.get(), 64);
  void* c = MMemAllocStatic(pool.get(), 64);
  ASSERT_TRUE(a && b && c);
  std::memset(a, 0xA5, 64);
  MMemFreeStatic(pool.get(), b);

  // a's successor b is free: grow in place to 64 + 64 = 128, no split left.
  EXPECT_EQ(MMemReallocStatic(pool.get(), a, 128), a);
  EXPECT_EQ(pool.Chain(), (Chain{{144, 1}, {64, 1}}));
  EXPECT_EQ(static_cast<uint8_t*>(a)[63], 0xA5);

  // Full pool: growing fails and leaves the block and its data alone.
  EXPECT_EQ(MMemReallocStatic(pool.get(), a, 400), nullptr);
  EXPECT_EQ(pool.Chain(), (Chain{{144, 1}, {64, 1}}));
  EXPECT_EQ(static_cast<uint8_t*>(a)[0], 0xA5);

  // Resize to 0 returns null and leaves the block allocated.
  EXPECT_EQ(MMemReallocStatic(pool.get(), a, 0), nullptr);
  EXPECT_EQ(Pool::HeaderOf(a)->used, 1);
}

TEST(MemoryPool, GrowIntoUsedSuccessorMoves) {
  Pool pool(4096);
  uint8_t* a = static_cast<uint8_t*>(MMemAllocStatic(pool.get(), 32));
  void* b = MMemAllocStatic(pool.get(), 32);
  for (int i = 0; i < 32; ++i) a[i] = static_cast<uint8_t>(i);
  uint8_t* moved = static_cast<uint8_t*>(MMemReallocStatic(pool.get(), a, 256));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, a);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(moved[i], i);
  EXPECT_EQ(Pool::HeaderOf(a)->used, 0);  // the old block is free again
  // Resize of null allocates.
  void* fresh = MMemReallocStatic(pool.get(), nullptr, 8);
  EXPECT_EQ(fresh, a);
  (void)b;
}

TEST(MemoryPool, LargestFreeBlock) {
  Pool pool(1024);
  EXPECT_EQ(GetMaxAllocMemSize(pool.get()), 1024 - 32);
  EXPECT_EQ(GetMaxAllocMemSize(nullptr), 2);
  void* a = MMemAllocStatic(pool.get(), 100);
  void* b = MMemAllocStatic(pool.get(), 200);
  MMemFreeStatic(pool.get(), a);
  EXPECT_EQ(GetMaxAllocMemSize(pool.get()), 1024 - 32 - 104 - 16 - 200 - 16);
  (void)b;
}

// Random allocation, resize and free against a model: the pool's
// invariants (contiguous chain, no two adjacent free blocks, payload
// contents kept) hold after every step.
TEST(MemoryPool, RandomSequenceKeepsInvariants) {
  Pool pool(64 * 1024);
  struct Live {
    uint8_t* p;
    uint32_t n;
    uint8_t tag;
  };
  std::vector<Live> live;
  uint32_t seed = 12345;
  auto rnd = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int step = 0; step < 4000; ++step) {
    uint32_t op = rnd() % 3;
    if (op == 0 || live.empty()) {
      uint32_t n = 1 + rnd() % 700;
      uint8_t* p = static_cast<uint8_t*>(MMemAlloc(pool.get(), n));
      if (p) {
        uint8_t tag = static_cast<uint8_t>(rnd());
        std::memset(p, tag, n);
        live.push_back({p, n, tag});
      }
    } else if (op == 1) {
      size_t i = rnd() % live.size();
      uint32_t n = 1 + rnd() % 900;
      uint8_t* p = static_cast<uint8_t*>(MMemRealloc(pool.get(), live[i].p, n));
      if (p) {
        uint32_t keep = std::min(n, live[i].n);
        for (uint32_t k = 0; k < keep; ++k) ASSERT_EQ(p[k], live[i].tag);
        std::memset(p, live[i].tag, n);
        live[i].p = p;
        live[i].n = n;
      }
    } else {
      size_t i = rnd() % live.size();
      for (uint32_t k = 0; k < live[i].n; ++k) ASSERT_EQ(live[i].p[k], live[i].tag);
      MMemFree(pool.get(), live[i].p);
      live.erase(live.begin() + static_cast<long>(i));
    }
    Chain chain = pool.Chain();
    int64_t total = 0;
    for (size_t k = 0; k < chain.size(); ++k) {
      ASSERT_EQ(chain[k].first % 8, 0);
      total += 16 + chain[k].first;
      if (k > 0) {
        ASSERT_FALSE(chain[k].second == 0 && chain[k - 1].second == 0) << "step " << step;
      }
    }
    ASSERT_EQ(total + 16, 64 * 1024);
  }
}

}  // namespace
