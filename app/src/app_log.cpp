// Process-wide diagnostic switches, step timing and the text log file.
#include "app_log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>

namespace opta_app {

std::atomic<uint8_t> g_EnableLog{0};
std::atomic<uint8_t> g_EnableDump{0};
char g_DumpPath[256] = {};
uint8_t g_writeLogFile = 0;
char g_writeLogPath[256] = "/storage/emulated/0/Optasnap_WriteLog.txt";

int64_t gettime() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + static_cast<int64_t>(tv.tv_usec) / 1000;
}

void StepTimer::Done() const {
  const int32_t ms = static_cast<int32_t>(gettime() - start_);
  OPTA_LOGD("%s cost time = %dms", name_, ms);
}

void WriteLog(const char* format, ...) {
  if (g_writeLogPath[0] == '\0' || !g_writeLogFile || format == nullptr) return;
  char text[512] = {};
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::FILE* f = std::fopen(g_writeLogPath, "at+");
  if (f == nullptr) return;
  std::fputs(text, f);
  std::fputs("\r\n", f);
  std::fclose(f);
}

}  // namespace opta_app
