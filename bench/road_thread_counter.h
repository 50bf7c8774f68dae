// Thread starts during one request of the benchmark: the benchmark program
// puts a forward in front of pthread_create that counts the threads made
// and the delay from the create call until the new thread runs (the wait
// for a free core, which a busy machine makes long).
#pragma once

#include <cstdint>

namespace road_bench {

struct ThreadStarts {
  int64_t count;
  int64_t delaySumNs;
  int64_t delayMaxNs;
};

void ResetThreadStarts();
ThreadStarts ThreadStartsSoFar();

}  // namespace road_bench
