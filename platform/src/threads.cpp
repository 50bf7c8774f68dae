// Joinable worker threads over POSIX threads. The engine starts its
// workers with QMOR_MThreadCreate and joins them with
// QMOR_MWaitForSingleThread; the timeout never limits the join.
#include "platform/mthread.h"

#include <pthread.h>

static_assert(sizeof(pthread_t) <= sizeof(MTHREAD), "pthread_t must fit an MTHREAD");

namespace {

MERR_CODE JoinThread(MTHREAD thread) {
  if (thread == 0) return MERR_NONE;
  pthread_join(static_cast<pthread_t>(thread), nullptr);
  return MERR_NONE;
}

}  // namespace

extern "C" {

MTHREAD QMOR_MThreadCreate(QMOR_THREAD_ENTRY entry, void* arg) {
  if (entry == nullptr) return 0;
  pthread_t tid;
  if (pthread_create(&tid, nullptr, entry, arg) != 0) return 0;
  return static_cast<MTHREAD>(tid);
}

MERR_CODE QMOR_MWaitForSingleThread(MTHREAD thread, uint32_t) { return JoinThread(thread); }

MERR_CODE QMOR_MThreadExit(MTHREAD thread) { return JoinThread(thread); }

MERR_CODE QMOR_MThreadDestory(MTHREAD) { return MERR_NONE; }

}  // extern "C"
