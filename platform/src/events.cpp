// Auto-reset events in two flavours over one record: QMOR_MEvent* with
// the codes 0 / -1 / -2, and MEvent* with result codes. A signal given
// before the wait is kept in the flag; one signal releases one wait.
#include "event_record.h"

#include "platform/mthread.h"

#include <cstdlib>
#include <errno.h>
#include <new>
#include <sys/time.h>

namespace opta_platform {

EventRecord* NewEvent() {
  EventRecord* ev = static_cast<EventRecord*>(std::malloc(sizeof(EventRecord)));
  if (ev == nullptr) return nullptr;
  if (pthread_mutex_init(&ev->mutex, nullptr) != 0) {
    std::free(ev);
    return nullptr;
  }
  // A failure here has to undo the mutex too, so that a null result leaves nothing behind.
  if (pthread_cond_init(&ev->cond, nullptr) != 0) {
    pthread_mutex_destroy(&ev->mutex);
    std::free(ev);
    return nullptr;
  }
  ev->signalled = 0;
  return ev;
}

// No thread may still wait on the event, since POSIX leaves destroying a condition variable in use
// undefined.
void DeleteEvent(EventRecord* ev) {
  pthread_cond_destroy(&ev->cond);
  pthread_mutex_destroy(&ev->mutex);
  std::free(ev);
}

timespec DeadlineAfter(int64_t now_sec, int64_t now_usec, uint32_t timeout_ms) {
  timespec ts;
  int64_t sec = now_sec + timeout_ms / 1000;
  int64_t nsec = now_usec * 1000 + static_cast<int64_t>(timeout_ms % 1000) * 1000000;
  // pthread_cond_timedwait requires nanoseconds below one second. At 900000 microseconds with a
  // timeout of 1500, 900000000 + 500000000 carries to 400000000 and two seconds more. One carry is
  // enough, since both parts are below a second.
  if (nsec >= 1000000000) {
    nsec -= 1000000000;
    sec += 1;
  }
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(nsec);
  return ts;
}

WaitOutcome WaitForSignal(EventRecord* ev, bool infinite, uint32_t timeout_ms) {
  if (pthread_mutex_lock(&ev->mutex) != 0) return WaitOutcome::kFailed;
  timespec deadline{};
  if (!infinite) {
    timeval now;
    // The condition variable has default attributes and so measures against the wall clock, which
    // this reads. The deadline is absolute, so repeated wake-ups don't lengthen the wait.
    gettimeofday(&now, nullptr);
    deadline = DeadlineAfter(now.tv_sec, now.tv_usec, timeout_ms);
  }
  WaitOutcome outcome = WaitOutcome::kSignalled;
  // A flag that is already set skips the wait. With a timeout of 0 and a clear flag the deadline
  // has already come, so the call acts as a poll.
  while (ev->signalled == 0) {
    int rc = infinite ? pthread_cond_wait(&ev->cond, &ev->mutex)
                      : pthread_cond_timedwait(&ev->cond, &ev->mutex, &deadline);
    if (rc == ETIMEDOUT) {
      // The signal may arrive just as the time runs out; the flag decides, and the wait then
      // counts as signalled.
      if (ev->signalled == 0) outcome = WaitOutcome::kTimedOut;
      break;
    }
    if (rc != 0) {
      outcome = WaitOutcome::kFailed;
      break;
    }
  }
  // Cleared while the mutex is still held, so one signal can't release two waits.
  ev->signalled = 0;
  if (pthread_mutex_unlock(&ev->mutex) != 0) return WaitOutcome::kFailed;
  return outcome;
}

bool SignalEvent(EventRecord* ev) {
  if (pthread_mutex_lock(&ev->mutex) != 0) return false;
  // The flag is no counter: two signals before a wait release just one.
  ev->signalled = 1;
  int rc = pthread_cond_signal(&ev->cond);
  pthread_mutex_unlock(&ev->mutex);
  return rc == 0;
}

}  // namespace opta_platform

using opta_platform::EventRecord;
using opta_platform::WaitOutcome;

extern "C" {

MEVENT QMOR_MEventCreate(void) { return opta_platform::NewEvent(); }

int32_t QMOR_MEventDestroy(void*, MEVENT event) {
  if (event == nullptr) return -2;
  opta_platform::DeleteEvent(static_cast<EventRecord*>(event));
  return 0;
}

int32_t QMOR_MEventWait(MEVENT event, int32_t timeout_ms) {
  if (event == nullptr) return -2;
  // Only -1 waits without limit. Other negative values turn into large unsigned timeouts, -2 into
  // 4294967294 milliseconds.
  const bool infinite = timeout_ms == -1;
  WaitOutcome r = opta_platform::WaitForSignal(static_cast<EventRecord*>(event), infinite,
                                               static_cast<uint32_t>(timeout_ms));
  // A timeout and a failed wait both give -1, so callers can't tell them apart.
  return r == WaitOutcome::kSignalled ? 0 : -1;
}

int32_t QMOR_MEventSignal(MEVENT event) {
  if (event == nullptr) return -2;
  return opta_platform::SignalEvent(static_cast<EventRecord*>(event)) ? 0 : -1;
}

MEVENT MEventCreate(void) { return opta_platform::NewEvent(); }

MERR_CODE MEventDestroy(MEVENT event) {
  if (event == nullptr) return MERR_INVALID_PARAM;
  opta_platform::DeleteEvent(static_cast<EventRecord*>(event));
  return MERR_NONE;
}

MERR_CODE MEventWait(MEVENT event, uint32_t timeout_ms) {
  if (event == nullptr) return MERR_INVALID_PARAM;
  WaitOutcome r = opta_platform::WaitForSignal(static_cast<EventRecord*>(event),
                                               timeout_ms == MEVENT_INFINITE, timeout_ms);
  // MERR_FAILED stands for a timeout as well as for a failed wait.
  return r == WaitOutcome::kSignalled ? MERR_NONE : MERR_FAILED;
}

MERR_CODE MEventSignal(MEVENT event) {
  if (event == nullptr) return MERR_INVALID_PARAM;
  return opta_platform::SignalEvent(static_cast<EventRecord*>(event)) ? MERR_NONE : MERR_FAILED;
}

MERR_CODE MEventReset(MEVENT event) {
  if (event == nullptr) return MERR_INVALID_PARAM;
  EventRecord* ev = static_cast<EventRecord*>(event);
  pthread_mutex_lock(&ev->mutex);
  // Drops a signal that no wait has taken yet. Threads already waiting go on waiting.
  ev->signalled = 0;
  pthread_mutex_unlock(&ev->mutex);
  return MERR_NONE;
}

}  // extern "C"
