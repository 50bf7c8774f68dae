/* Threads, auto-reset events, mutexes and the millisecond time stamp:
   a thin layer over POSIX threads. */
#ifndef OPTASNAP_PLATFORM_MTHREAD_H
#define OPTASNAP_PLATFORM_MTHREAD_H

#include "platform/merror.h"

/* A joinable POSIX thread; 0 means no thread. */
typedef uint64_t MTHREAD;
/* An auto-reset event {mutex, condition, signalled flag}. */
typedef void* MEVENT;
/* A POSIX mutex with default attributes. */
typedef void* MMUTEX;

typedef void* (*QMOR_THREAD_ENTRY)(void* arg);

/* Infinite timeout of the event waits. */
#define MEVENT_INFINITE 0xFFFFFFFFu

OPTA_EXTERN_C_BEGIN

/* Threads. The wait joins whatever the timeout; a 0 handle is a no-op. */
OPTA_API MTHREAD QMOR_MThreadCreate(QMOR_THREAD_ENTRY entry, void* arg);
OPTA_API MERR_CODE QMOR_MWaitForSingleThread(MTHREAD thread, uint32_t timeout_ms);
OPTA_API MERR_CODE QMOR_MThreadExit(MTHREAD thread);
OPTA_API MERR_CODE QMOR_MThreadDestory(MTHREAD thread);

/* Events with their own codes: 0 success, -1 a mutex, condition or wait
   call failed (a finite wait that times out counts here), -2 null event. */
OPTA_API MEVENT QMOR_MEventCreate(void);
OPTA_API int32_t QMOR_MEventDestroy(void* reserved, MEVENT event);
OPTA_API int32_t QMOR_MEventWait(MEVENT event, int32_t timeout_ms);
OPTA_API int32_t QMOR_MEventSignal(MEVENT event);

/* Events with result codes: 0 signalled, 1 failure or time-out, 2 null. */
OPTA_API MEVENT MEventCreate(void);
OPTA_API MERR_CODE MEventDestroy(MEVENT event);
OPTA_API MERR_CODE MEventWait(MEVENT event, uint32_t timeout_ms);
OPTA_API MERR_CODE MEventSignal(MEVENT event);
OPTA_API MERR_CODE MEventReset(MEVENT event);

/* Mutexes. */
OPTA_API MMUTEX MMutexCreate(void);
OPTA_API MERR_CODE MMutexDestroy(MMUTEX mutex);
OPTA_API MERR_CODE MMutexLock(MMUTEX mutex);
OPTA_API MERR_CODE MMutexUnlock(MMUTEX mutex);

/* Wall-clock milliseconds modulo 2^32. */
OPTA_API uint32_t MGetCurTimeStamp(void);

OPTA_EXTERN_C_END

#endif
