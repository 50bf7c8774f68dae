// Process-wide diagnostic switches, step timing and the text log file.
#include "app_log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace opta_app {

std::atomic<uint8_t> g_EnableLog{0};
std::atomic<uint8_t> g_EnableDump{0};
std::atomic<uint8_t> g_writeLogFile{0};
char g_DumpPath[256] = {};
char g_writeLogPath[256] = "/storage/emulated/0/Optasnap_WriteLog.txt";
std::mutex g_PathLock;

void SetDumpPath(const char (&text)[256]) {
  // The copy takes all 256 bytes under the lock, so a thread in CopyDumpPath sees either the old
  // prefix or the new one, not a mix of both.
  std::lock_guard<std::mutex> hold(g_PathLock);
  std::memcpy(g_DumpPath, text, sizeof g_DumpPath);
}

void CopyDumpPath(char (&out)[256]) {
  std::lock_guard<std::mutex> hold(g_PathLock);
  std::memcpy(out, g_DumpPath, sizeof out);
}

void ClearLogPath() {
  std::lock_guard<std::mutex> hold(g_PathLock);
  std::memset(g_writeLogPath, 0, sizeof g_writeLogPath);
}

int64_t gettime() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // Seconds are widened before the multiplication, so a 32-bit time_t cannot overflow it:
  // 1700000000 s and 250999 us give 1700000000250.
  return static_cast<int64_t>(tv.tv_sec) * 1000 + static_cast<int64_t>(tv.tv_usec) / 1000;
}

void StepTimer::Done() const {
  const int32_t ms = static_cast<int32_t>(gettime() - start_);
  OPTA_LOGD("%s cost time = %dms", name_, ms);
}

void WriteLog(const char* format, ...) {
  if (!g_writeLogFile || format == nullptr) return;
  char path[sizeof g_writeLogPath];
  {
    // The path is copied out so that formatting and file access below run without g_PathLock, and
    // a slow disk does not hold up threads setting paths.
    std::lock_guard<std::mutex> hold(g_PathLock);
    std::memcpy(path, g_writeLogPath, sizeof path);
  }
  if (path[0] == '\0') return;
  char text[512] = {};
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // Opening in append mode and closing on each call keeps no handle between calls, so a changed
  // path applies from the next line.
  std::FILE* f = std::fopen(path, "at+");
  if (f == nullptr) return;
  std::fputs(text, f);
  std::fputs("\r\n", f);
  std::fclose(f);
}

}  // namespace opta_app
