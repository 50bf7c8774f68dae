// Auto-reset events in both flavours: signals before the wait, time-outs,
// deadline carry, cross-thread release, and null handles.
#include "event_record.h"
#include "platform/mthread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock ignores changes to the system time. The cast drops fractions, so 119.9 ms
// counts as 119.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(Events, SignalBeforeWaitIsKeptAndConsumed) {
  MEVENT ev = MEventCreate();
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(MEventSignal(ev), MERR_NONE);
  EXPECT_EQ(MEventWait(ev, 0), MERR_NONE);   // returns at once
  EXPECT_EQ(MEventWait(ev, 0), MERR_FAILED);  // auto-reset: clear now
  EXPECT_EQ(MEventSignal(ev), MERR_NONE);
  // A reset discards a signal nobody has waited for, so the poll below finds nothing.
  EXPECT_EQ(MEventReset(ev), MERR_NONE);
  EXPECT_EQ(MEventWait(ev, 0), MERR_FAILED);
  EXPECT_EQ(MEventDestroy(ev), MERR_NONE);
}

TEST(Events, FiniteTimeoutIsHonoured) {
  MEVENT ev = MEventCreate();
  auto t0 = Clock::now();
  EXPECT_EQ(MEventWait(ev, 120), MERR_FAILED);
  long ms = ElapsedMs(t0);
  // The lower bound leaves 10 ms for timer rounding, the upper one plenty for a busy machine.
  EXPECT_GE(ms, 110);
  EXPECT_LT(ms, 5000);
  MEventDestroy(ev);

  MEVENT q = QMOR_MEventCreate();
  t0 = Clock::now();
  // This flavour reports a time-out as -1 and success as 0, not with MERR codes.
  EXPECT_EQ(QMOR_MEventWait(q, 120), -1);
  EXPECT_GE(ElapsedMs(t0), 110);
  EXPECT_EQ(QMOR_MEventSignal(q), 0);
  EXPECT_EQ(QMOR_MEventWait(q, 120), 0);
  EXPECT_EQ(QMOR_MEventDestroy(nullptr, q), 0);
}

TEST(Events, SignalFromAnotherThreadReleasesOneWait) {
  for (int flavour = 0; flavour < 2; ++flavour) {
    MEVENT ev = flavour ? QMOR_MEventCreate() : MEventCreate();
    std::thread signaller([ev, flavour] {
      // The delay lets the main thread block first. If it is late, the kept signal still releases
      // it, so the test does not depend on timing.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (flavour) QMOR_MEventSignal(ev); else MEventSignal(ev);
    });
    if (flavour) {
      EXPECT_EQ(QMOR_MEventWait(ev, -1), 0);
      EXPECT_EQ(QMOR_MEventWait(ev, 0), -1);
    } else {
      EXPECT_EQ(MEventWait(ev, MEVENT_INFINITE), MERR_NONE);
      EXPECT_EQ(MEventWait(ev, 0), MERR_FAILED);
    }
    // The wait can return while the signaller is still inside its call, so the event may only be
    // destroyed after the join.
    signaller.join();
    if (flavour) QMOR_MEventDestroy(nullptr, ev); else MEventDestroy(ev);
  }
}

// A wake-up without a signal (here a broadcast on the condition with the
// flag still clear) must not be taken for the signal.
TEST(Events, SpuriousWakeupIsNotTheSignal) {
  MEVENT ev = MEventCreate();
  // Relies on the handle being a pointer to the record, to reach its mutex and condition.
  auto* rec = static_cast<opta_platform::EventRecord*>(ev);
  std::thread waker([rec] {
    // The broadcasts come at about 20 to 100 ms, well inside the 300 ms wait. A wait fooled by the
    // first would return far too early.
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_mutex_lock(&rec->mutex);
      pthread_cond_broadcast(&rec->cond);
      pthread_mutex_unlock(&rec->mutex);
    }
  });
  auto t0 = Clock::now();
  EXPECT_EQ(MEventWait(ev, 300), MERR_FAILED);
  EXPECT_GE(ElapsedMs(t0), 290);
  waker.join();
  MEventDestroy(ev);
}

TEST(Events, DeadlineCarriesIntoSeconds) {
  timespec ts = opta_platform::DeadlineAfter(100, 999999, 999);
  EXPECT_EQ(ts.tv_sec, 101);
  // 999999 microseconds plus 999 ms make 1998999000 ns. One second is carried, leaving 998999000,
  // since a timespec needs less than a full second here.
  EXPECT_EQ(ts.tv_nsec, 999999000L + 999000000L - 1000000000L);
  ts = opta_platform::DeadlineAfter(100, 0, 2500);
  EXPECT_EQ(ts.tv_sec, 102);
  EXPECT_EQ(ts.tv_nsec, 500000000L);
  ts = opta_platform::DeadlineAfter(7, 250, 0);
  EXPECT_EQ(ts.tv_sec, 7);
  EXPECT_EQ(ts.tv_nsec, 250000L);
}

TEST(Events, NullHandles) {
  // The first argument is not null, so the -2 comes from the null event. It differs from the -1 of
  // a time-out.
  EXPECT_EQ(QMOR_MEventDestroy(reinterpret_cast<void*>(0x1234), nullptr), -2);
  EXPECT_EQ(QMOR_MEventWait(nullptr, -1), -2);
  EXPECT_EQ(QMOR_MEventSignal(nullptr), -2);
  EXPECT_EQ(MEventDestroy(nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MEventWait(nullptr, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(MEventSignal(nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MEventReset(nullptr), MERR_INVALID_PARAM);
}

}  // namespace
