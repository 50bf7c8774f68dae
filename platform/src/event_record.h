// The auto-reset event record shared by the two event flavours, and the
// deadline arithmetic of their timed waits.
#pragma once

#include <pthread.h>
#include <stdint.h>
#include <time.h>

namespace opta_platform {

struct EventRecord {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  int64_t signalled;  // 0 or 1
};

// Heap record with mutex and condition initialised; null on failure.
EventRecord* NewEvent();
void DeleteEvent(EventRecord* ev);

// Absolute wall-clock deadline timeout_ms after (now_sec, now_usec).
timespec DeadlineAfter(int64_t now_sec, int64_t now_usec, uint32_t timeout_ms);

enum class WaitOutcome { kSignalled, kTimedOut, kFailed };

// Waits under the event's mutex until the flag is set (consuming it) or,
// for a finite timeout, until the deadline passes. Spurious wake-ups do not
// count as the signal. The flag is always clear afterwards.
WaitOutcome WaitForSignal(EventRecord* ev, bool infinite, uint32_t timeout_ms);

// Sets the flag under the mutex and wakes one waiter; false when the
// lock or the wake-up failed.
bool SignalEvent(EventRecord* ev);

}  // namespace opta_platform
