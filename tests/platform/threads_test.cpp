// Worker threads, mutexes and the millisecond time stamp.
#include "platform/mthread.h"
#include "time_stamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs worker functions on threads and checks what the caller can see once a wait has returned.
// SlowWorker sets its flag only after 150 ms, so a flag that reads 1 proves that the call really
// joined the thread. The mutex test has four threads add to one shared Counter, and the last test
// covers the rounding and wrap of the millisecond stamp. The flags and the Counter live on the
// test's stack, so the threads have to be joined before the test returns.
void* SlowWorker(void* arg) {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  static_cast<std::atomic<int>*>(arg)->store(1);
  return nullptr;
}

struct Counter {
  MMUTEX mutex;
  // A plain long, not an atomic: while workers run it may be touched only with the mutex held.
  long value;
};

void* AddMany(void* arg) {
  Counter* c = static_cast<Counter*>(arg);
  for (int i = 0; i < 20000; ++i) {
    // Locking once per increment, not once around the loop, lets the workers interleave and
    // compete for the mutex.
    MMutexLock(c->mutex);
    c->value++;
    MMutexUnlock(c->mutex);
  }
  return nullptr;
}

TEST(Threads, JoinWaitsWhateverTheTimeout) {
  std::atomic<int> done{0};
  MTHREAD t = QMOR_MThreadCreate(SlowWorker, &done);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(QMOR_MWaitForSingleThread(t, 1), MERR_NONE);  // 1 ms does not limit it
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(QMOR_MThreadDestory(t), MERR_NONE);
}

TEST(Threads, ZeroHandlesAndNullEntry) {
  EXPECT_EQ(QMOR_MThreadCreate(nullptr, nullptr), 0u);
  EXPECT_EQ(QMOR_MWaitForSingleThread(0, 0xFFFFFFFFu), MERR_NONE);
  EXPECT_EQ(QMOR_MThreadExit(0), MERR_NONE);
  EXPECT_EQ(QMOR_MThreadDestory(0), MERR_NONE);
  std::atomic<int> done{0};
  MTHREAD t = QMOR_MThreadCreate(SlowWorker, &done);
  EXPECT_EQ(QMOR_MThreadExit(t), MERR_NONE);  // joins as well
  EXPECT_EQ(done.load(), 1);
}

TEST(Mutexes, FourWorkersCountExactly) {
  Counter c{MMutexCreate(), 0};
  ASSERT_NE(c.mutex, nullptr);
  MTHREAD t[4];
  for (auto& h : t) h = QMOR_MThreadCreate(AddMany, &c);
  for (auto h : t) {
    ASSERT_NE(h, 0u);
    QMOR_MWaitForSingleThread(h, 0xFFFFFFFFu);
    QMOR_MThreadDestory(h);
  }
  // Read without the lock, which is sound only because the loop above has waited for the workers.
  EXPECT_EQ(c.value, 4 * 20000);
  EXPECT_EQ(MMutexDestroy(c.mutex), MERR_NONE);
  EXPECT_EQ(MMutexDestroy(nullptr), MERR_NONE);
  EXPECT_EQ(MMutexLock(nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MMutexUnlock(nullptr), MERR_INVALID_PARAM);
}

TEST(TimeStamp, RoundsToTheNearestMillisecondAndWraps) {
  // Half a millisecond is the limit: 1499 us rounds down to 1 ms and 1500 us up to 2 ms.
  EXPECT_EQ(opta_platform::MillisecondsOf(2, 1499), 2001u);
  EXPECT_EQ(opta_platform::MillisecondsOf(2, 1500), 2002u);
  EXPECT_EQ(opta_platform::MillisecondsOf(0, 999999), 1000u);
  // 2^32 ms is 4,294,967.296 s: one second later has wrapped.
  EXPECT_EQ(opta_platform::MillisecondsOf(4294968, 0), 4294968000u - 4294967296u);
  uint32_t a = MGetCurTimeStamp();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint32_t b = MGetCurTimeStamp();
  // Unsigned subtraction gives the elapsed time even if the stamp wraps between the two calls.
  EXPECT_GE(static_cast<uint32_t>(b - a), 15u);
}

}  // namespace
