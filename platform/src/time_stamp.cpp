// The wall-clock millisecond time stamp used for step timings.
#include "time_stamp.h"

#include "platform/mthread.h"

#include <sys/time.h>

extern "C" uint32_t MGetCurTimeStamp(void) {
  timeval now;
  gettimeofday(&now, nullptr);
  return opta_platform::MillisecondsOf(now.tv_sec, now.tv_usec);
}
