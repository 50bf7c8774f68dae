// Live-heap accounting of the request benchmark: the benchmark program
// replaces malloc and its relatives with counting forwards to the C
// library's allocator, so the peak of live heap bytes during one request
// can be read beside the engine's arena.
#pragma once

#include <cstddef>
#include <cstdint>

namespace road_bench {

// Bytes allocated and not yet freed (usable sizes), now.
int64_t HeapLiveBytes();
// Restarts the peak at the current live bytes.
void HeapResetPeak();
// Highest live bytes since the last reset.
int64_t HeapPeakBytes();
// Address of the last block of exactly `size` bytes handed out (the arena
// of the request driver is found this way); null when there was none.
void* HeapLastBlockOfSize(size_t size);
// Sets the size HeapLastBlockOfSize watches for.
void HeapWatchSize(size_t size);

}  // namespace road_bench
