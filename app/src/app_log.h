// The app host's diagnostics: the process-wide log and dump switches, the
// Android log calls behind the log switch, wall-clock step timing and the
// optional text log file.
#pragma once

#include <android/log.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace opta_app {

// Process-wide switches; zero when the library is loaded. Every
// native_Init sets the two flags while other instances' threads read them,
// so they are atomic.
extern std::atomic<uint8_t> g_EnableLog;
extern std::atomic<uint8_t> g_EnableDump;
extern std::atomic<uint8_t> g_writeLogFile;
// The dump path prefix and the text log's path: native_Init and
// native_Uninit write them while other instances' threads read them, so
// both are read and written under g_PathLock (the functions below).
extern char g_DumpPath[256];
extern char g_writeLogPath[256];
extern std::mutex g_PathLock;

// Sets the dump path prefix (256 bytes, NUL-padded).
void SetDumpPath(const char (&text)[256]);
// Copies the dump path prefix into out.
void CopyDumpPath(char (&out)[256]);
// Empties the text log's path.
void ClearLogPath();

constexpr const char* kLogTag = "Kelvora_Optasnap_JNI";
constexpr const char* kJniVersion = "JNI_3.0.0.15.20151230";

// Wall clock in milliseconds: seconds * 1000 + microseconds / 1000.
int64_t gettime();

// Appends a formatted line (cut at 511 characters) and CR LF to the text
// log file, when its switch is set and its path is not empty.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Measures one named step; Done() logs "<name> cost time = <n>ms" when
// logging is on.
class StepTimer {
 public:
  explicit StepTimer(const char* name) : name_(name), start_(gettime()) {}
  void Done() const;

 private:
  const char* name_;
  int64_t start_;
};

}  // namespace opta_app

// Progress lines (priority 3) and failures (priority 6), written only while
// the log switch is on.
#define OPTA_LOGD(...)                                                                          \
  do {                                                                                          \
    if (::opta_app::g_EnableLog) __android_log_print(ANDROID_LOG_DEBUG, ::opta_app::kLogTag, __VA_ARGS__); \
  } while (0)
#define OPTA_LOGE(...)                                                                          \
  do {                                                                                          \
    if (::opta_app::g_EnableLog) __android_log_print(ANDROID_LOG_ERROR, ::opta_app::kLogTag, __VA_ARGS__); \
  } while (0)
// The bitmap export's lines (priority 4), behind the same switch.
#define OPTA_LOGI(...)                                                                          \
  do {                                                                                          \
    if (::opta_app::g_EnableLog) __android_log_print(ANDROID_LOG_INFO, ::opta_app::kLogTag, __VA_ARGS__); \
  } while (0)
// The two version lines are written whatever the switch.
#define OPTA_LOG_ALWAYS(...) __android_log_print(ANDROID_LOG_DEBUG, ::opta_app::kLogTag, __VA_ARGS__)
