// Log stand-in: formats like the Android logger and writes
// "<priority letter>/<tag>: <text>" to standard error.
#include <android/log.h>

#include "androidshim/log_capture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace androidshim {
namespace {

// Function-local statics: the library runs no static constructors.
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

struct CaptureState {
  bool active = false;
  bool quiet = false;
  std::vector<LogEntry> entries;
};

CaptureState& State() {
  static CaptureState s;
  return s;
}

char PriorityLetter(int prio) {
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= 8) ? kLetters[prio] : '?';
}

}  // namespace

void StartLogCapture() {
  std::lock_guard<std::mutex> lock(LogMutex());
  State().active = true;
  State().entries.clear();
}

std::vector<LogEntry> StopLogCapture() {
  std::lock_guard<std::mutex> lock(LogMutex());
  State().active = false;
  std::vector<LogEntry> out;
  out.swap(State().entries);
  return out;
}

void SetLogQuiet(bool quiet) {
  std::lock_guard<std::mutex> lock(LogMutex());
  State().quiet = quiet;
}

}  // namespace androidshim

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  const char* t = tag ? tag : "";
  const char* s = text ? text : "";
  std::lock_guard<std::mutex> lock(androidshim::LogMutex());
  androidshim::CaptureState& st = androidshim::State();
  if (st.active) st.entries.push_back({prio, t, s});
  if (!st.quiet) std::fprintf(stderr, "%c/%s: %s\n", androidshim::PriorityLetter(prio), t, s);
  return 1;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  // The Android logger keeps up to about 4 KiB of a message; so does this.
  char buf[4096];
  buf[0] = '\0';
  if (fmt != nullptr) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
  }
  return __android_log_write(prio, tag, buf);
}
