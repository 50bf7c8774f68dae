// The live-instance list: an intrusive list through the instance records,
// guarded by one process-wide mutex, with a condition a waiting tear-down
// sleeps on. Both are statically initialised (no constructor runs at load).
#include "instance_registry.h"

#include <pthread.h>

namespace opta_app {

namespace {

// Keeps a record listed from RegisterInstance until WithdrawInstance, with BeginRequest and
// EndRequest bracketing the work done on it in between. The list and the request fields change
// only under g_lock. Membership is tested by comparing addresses, so an unlisted pointer is
// refused without being followed. No record is freed here: the results of EndRequest and
// WithdrawInstance tell the caller when to release it.
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_requestEnded = PTHREAD_COND_INITIALIZER;
tag_GLOBAL_REFERENCE* g_live = nullptr;

class Locked {
 public:
  Locked() { pthread_mutex_lock(&g_lock); }
  ~Locked() { pthread_mutex_unlock(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

bool Listed(const tag_GLOBAL_REFERENCE* record) {
  for (const tag_GLOBAL_REFERENCE* r = g_live; r != nullptr; r = r->nextLive)
    if (r == record) return true;
  return false;
}

void Unlist(tag_GLOBAL_REFERENCE* record) {
  for (tag_GLOBAL_REFERENCE** link = &g_live; *link != nullptr; link = &(*link)->nextLive) {
    if (*link == record) {
      *link = record->nextLive;
      record->nextLive = nullptr;
      return;
    }
  }
}

}  // namespace

void RegisterInstance(tag_GLOBAL_REFERENCE* record) {
  if (record == nullptr) return;
  Locked lock;
  record->nextLive = g_live;
  g_live = record;
}

bool IsLiveInstance(const tag_GLOBAL_REFERENCE* record) {
  if (record == nullptr) return false;
  Locked lock;
  return Listed(record);
}

RequestEntry BeginRequest(tag_GLOBAL_REFERENCE* record) {
  Locked lock;
  if (record == nullptr || !Listed(record)) return RequestEntry::kUnknown;
  if (record->requestRunning) return RequestEntry::kBusy;
  record->requestRunning = true;
  record->requestThread = pthread_self();
  return RequestEntry::kStarted;
}

bool EndRequest(tag_GLOBAL_REFERENCE* record) {
  Locked lock;
  record->requestRunning = false;
  // The condition is shared by all records, so every waiter must wake and recheck its own
  // requestRunning.
  pthread_cond_broadcast(&g_requestEnded);
  return record->releaseAfterRequest;
}

Withdrawal WithdrawInstance(tag_GLOBAL_REFERENCE* record) {
  Locked lock;
  if (record == nullptr || !Listed(record)) return Withdrawal::kUnknown;
  // Unlisting comes before the wait: from here BeginRequest gives kUnknown, so no new request can
  // start on the record.
  Unlist(record);
  // Waiting for the calling thread's own request would never end, so the release is left to
  // EndRequest's caller.
  if (record->requestRunning && pthread_equal(record->requestThread, pthread_self())) {
    record->releaseAfterRequest = true;
    return Withdrawal::kReleasedAfterRequest;
  }
  while (record->requestRunning) pthread_cond_wait(&g_requestEnded, &g_lock);
  return Withdrawal::kReleaseNow;
}

}  // namespace opta_app
