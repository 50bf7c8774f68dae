// Counting replacements of malloc, calloc, realloc, free and the aligned
// allocators for the request benchmark program (never the library): each
// forwards to glibc's own entry points and keeps the live and peak byte
// counts in atomics, so every thread's allocations are seen.
#include "road_heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" {
// Tracks heap use by defining the allocation functions over glibc's internal ones, which also
// keeps the wrappers from calling themselves. Allocating wrappers report to Added and free reports
// to Removed; both count the usable size of the block, so what is added at allocation is taken off
// again at release. The Heap functions read or reset those counters, and can watch for the latest
// malloc of one exact size.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace road_bench {
namespace {

// Constant-initialised, so allocations made before other static constructors run are counted
// correctly.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};
std::atomic<size_t> g_watchSize{0};
std::atomic<void*> g_watched{nullptr};

void Added(void* p, size_t requested) {
  if (p == nullptr) return;
  // fetch_add returns the old total, so the size is added again to get the new one.
  const int64_t now = g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
                      static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  // Only malloc passes its size; the other wrappers pass 0 and never match the watch.
  if (requested != 0 && requested == g_watchSize.load(std::memory_order_relaxed))
    g_watched.store(p, std::memory_order_relaxed);
}

void Removed(void* p) {
  if (p != nullptr) g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

}  // namespace

int64_t HeapLiveBytes() { return g_live.load(); }
// The peak restarts from what is live now, not from zero.
void HeapResetPeak() { g_peak.store(g_live.load()); }
int64_t HeapPeakBytes() { return g_peak.load(); }
void* HeapLastBlockOfSize(size_t size) { return g_watchSize.load() == size ? g_watched.load() : nullptr; }
void HeapWatchSize(size_t size) {
  // Cleared before the new size is set, so a match made right afterwards is not wiped.
  g_watched.store(nullptr);
  g_watchSize.store(size);
}

}  // namespace road_bench

extern "C" {

void* malloc(size_t size) noexcept {
  void* p = __libc_malloc(size);
  road_bench::Added(p, size);
  return p;
}

void* calloc(size_t n, size_t size) noexcept {
  void* p = __libc_calloc(n, size);
  road_bench::Added(p, 0);
  return p;
}

void* realloc(void* old, size_t size) noexcept {
  // Read before the call, because the old block may be gone after it.
  const size_t before = old != nullptr ? malloc_usable_size(old) : 0;
  void* p = __libc_realloc(old, size);
  if (p == nullptr) return nullptr;  // the old block stays, counted as it was
  road_bench::g_live.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
  road_bench::Added(p, 0);
  return p;
}

void free(void* p) noexcept {
  // Must precede the release, since the size is read from the block itself.
  road_bench::Removed(p);
  __libc_free(p);
}

void* memalign(size_t alignment, size_t size) noexcept {
  void* p = __libc_memalign(alignment, size);
  road_bench::Added(p, 0);
  return p;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
  void* p = __libc_memalign(alignment, size);
  road_bench::Added(p, 0);
  return p;
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
  // The alignment must be a power of two no smaller than a pointer: 64 & 63 is 0 and passes, 24 &
  // 23 is 16 and fails. Errors are returned and *out stays untouched.
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  road_bench::Added(p, 0);
  *out = p;
  return 0;
}

// Counted once, inside memalign.
void* valloc(size_t size) noexcept { return memalign(4096, size); }

}  // extern "C"
