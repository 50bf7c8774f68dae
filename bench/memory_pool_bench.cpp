// Pool allocation and release against malloc/free, for the allocation
// patterns the engine has: a burst of same-size blocks freed in order, and
// a mixed-size working set where first fit walks a longer chain.
#include "platform/mmem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// Times a pool that hands out blocks from one fixed arena against the C heap, using the same sizes
// and the same order of calls. The batch benchmarks fill a table of equal blocks and empty it
// again in each iteration, while the mixed ones keep the table and replace one random slot. The
// largest batch needs 4096 * 4096 bytes, 16 MiB, which leaves most of the arena free.
constexpr size_t kArena = 64u << 20;

struct Arena {
  // The pool lives inside bytes, so the vector must not be resized or destroyed while blocks are
  // in use.
  Arena() : bytes(kArena) { pool = MMemMgrCreate(bytes.data(), bytes.size()); }
  std::vector<unsigned char> bytes;
  MMEM_POOL pool;
};

void BM_PoolAllocFreeBatch(benchmark::State& state) {
  Arena arena;
  const int n = static_cast<int>(state.range(0));
  std::vector<void*> blocks(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) blocks[i] = MMemAlloc(arena.pool, 4096);
    // Blocks go back in reverse order, last allocated first.
    for (int i = n - 1; i >= 0; --i) MMemFree(arena.pool, blocks[i]);
    benchmark::DoNotOptimize(blocks.data());
  }
  // One item is an allocation together with its release.
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_MallocFreeBatch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<void*> blocks(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) blocks[i] = std::malloc(4096);
    for (int i = n - 1; i >= 0; --i) std::free(blocks[i]);
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

template <bool kPool>
void MixedWorkingSet(benchmark::State& state) {
  Arena arena;
  const int n = static_cast<int>(state.range(0));
  // Slots start null, so the first visit to each one passes null to the release call.
  std::vector<void*> blocks(n, nullptr);
  uint32_t seed = 1;
  for (auto _ : state) {
    // The fixed seed gives both allocators the same sequence. The first step yields 1015568748,
    // which with n = 16 picks slot 9 and a size of 1446.
    seed = seed * 1664525u + 1013904223u;
    int i = static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    // Sizes run from 16 to 8207 bytes.
    size_t size = 16 + ((seed >> 4) % 8192);
    if (kPool) {
      MMemFree(arena.pool, blocks[i]);
      blocks[i] = MMemAlloc(arena.pool, size);
    } else {
      std::free(blocks[i]);
      blocks[i] = std::malloc(size);
    }
    benchmark::DoNotOptimize(blocks[i]);
  }
  for (void* p : blocks) kPool ? MMemFree(arena.pool, p) : std::free(p);
}

void BM_PoolMixed(benchmark::State& state) { MixedWorkingSet<true>(state); }
void BM_MallocMixed(benchmark::State& state) { MixedWorkingSet<false>(state); }

}  // namespace

BENCHMARK(BM_PoolAllocFreeBatch)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_MallocFreeBatch)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_PoolMixed)->Arg(16)->Arg(256)->Arg(2048);
BENCHMARK(BM_MallocMixed)->Arg(16)->Arg(256)->Arg(2048);

BENCHMARK_MAIN();
