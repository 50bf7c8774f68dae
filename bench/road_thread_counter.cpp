// A pthread_create forward for the request benchmark program (never the
// library): it wraps the new thread's entry in a trampoline that notes how
// long the thread took to start, then runs the entry as it was given.
#include "road_thread_counter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>

namespace road_bench {
namespace {

std::atomic<int64_t> g_count{0};
std::atomic<int64_t> g_delaySum{0};
std::atomic<int64_t> g_delayMax{0};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Start {
  void* (*entry)(void*);
  void* arg;
  int64_t createdNs;
};

void* Trampoline(void* p) {
  Start s = *static_cast<Start*>(p);
  std::free(p);
  const int64_t delay = NowNs() - s.createdNs;
  g_count.fetch_add(1);
  g_delaySum.fetch_add(delay);
  int64_t m = g_delayMax.load();
  while (delay > m && !g_delayMax.compare_exchange_weak(m, delay)) {
  }
  return s.entry(s.arg);
}

using CreateFn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

CreateFn RealCreate() {
  static const CreateFn real = reinterpret_cast<CreateFn>(dlsym(RTLD_NEXT, "pthread_create"));
  return real;
}

}  // namespace

void ResetThreadStarts() {
  g_count = 0;
  g_delaySum = 0;
  g_delayMax = 0;
}

ThreadStarts ThreadStartsSoFar() { return {g_count.load(), g_delaySum.load(), g_delayMax.load()}; }

}  // namespace road_bench

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*),
                              void* arg) noexcept {
  const road_bench::CreateFn real = road_bench::RealCreate();
  auto* s = static_cast<road_bench::Start*>(std::malloc(sizeof(road_bench::Start)));
  if (real == nullptr || s == nullptr) {
    std::free(s);
    return real == nullptr ? EAGAIN : real(thread, attr, entry, arg);
  }
  *s = {entry, arg, road_bench::NowNs()};
  const int rc = real(thread, attr, road_bench::Trampoline, s);
  if (rc != 0) std::free(s);
  return rc;
}
