// Test access to the log stand-in: while a capture is active, every
// message is recorded as (priority, tag, text) as well as printed.
#pragma once

#include <string>
#include <vector>

namespace androidshim {

struct LogEntry {
  int priority;
  std::string tag;
  std::string text;
};

void StartLogCapture();
// Returns what was captured since StartLogCapture and stops capturing.
std::vector<LogEntry> StopLogCapture();
// When quiet, messages are only captured, not printed to standard error.
void SetLogQuiet(bool quiet);

}  // namespace androidshim
