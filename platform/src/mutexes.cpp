// Plain mutexes: heap-allocated POSIX mutexes with default attributes.
#include "platform/mthread.h"

#include <cstdlib>
#include <pthread.h>

extern "C" {

MMUTEX MMutexCreate(void) {
  pthread_mutex_t* m = static_cast<pthread_mutex_t*>(std::malloc(sizeof(pthread_mutex_t)));
  if (m == nullptr) return nullptr;
  if (pthread_mutex_init(m, nullptr) != 0) {
    std::free(m);
    return nullptr;
  }
  return m;
}

MERR_CODE MMutexDestroy(MMUTEX mutex) {
  if (mutex == nullptr) return MERR_NONE;
  pthread_mutex_t* m = static_cast<pthread_mutex_t*>(mutex);
  pthread_mutex_destroy(m);
  std::free(m);
  return MERR_NONE;
}

MERR_CODE MMutexLock(MMUTEX mutex) {
  if (mutex == nullptr) return MERR_INVALID_PARAM;
  pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex));
  return MERR_NONE;
}

MERR_CODE MMutexUnlock(MMUTEX mutex) {
  if (mutex == nullptr) return MERR_INVALID_PARAM;
  pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
  return MERR_NONE;
}

}  // extern "C"
