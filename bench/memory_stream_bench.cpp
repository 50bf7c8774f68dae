// Growing memory streams: writing a file-sized payload in blocks of
// several sizes and reading it back (the chunk list is walked on every
// write's position update), against appending to a std::vector.
#include "platform/mstream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kPayload = 8u << 20;

void BM_GrowingStreamWriteRead(benchmark::State& state) {
  const size_t block = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> src(block, 0x5A), dst(block);
  for (auto _ : state) {
    MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
    for (size_t done = 0; done < kPayload; done += block) MStreamWrite(s, src.data(), block);
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
    for (size_t done = 0; done < kPayload; done += block) MStreamRead(s, dst.data(), block);
    benchmark::DoNotOptimize(dst.data());
    MStreamClose(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload * 2));
}
BENCHMARK(BM_GrowingStreamWriteRead)->Arg(256)->Arg(4096)->Arg(65536);

void BM_VectorAppendRead(benchmark::State& state) {
  const size_t block = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> src(block, 0x5A), dst(block);
  for (auto _ : state) {
    std::vector<uint8_t> v;
    for (size_t done = 0; done < kPayload; done += block) v.insert(v.end(), src.begin(), src.end());
    for (size_t done = 0; done < kPayload; done += block) std::memcpy(dst.data(), v.data() + done, block);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload * 2));
}
BENCHMARK(BM_VectorAppendRead)->Arg(256)->Arg(4096)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
