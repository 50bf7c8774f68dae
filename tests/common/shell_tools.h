// Runs the command-line tools the tests use as judges (exiftool, exiv2,
// djpeg): a command's standard output, whether a tool is installed, and
// a working folder of the test's own for their files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace opta_test {

// The command's standard output; its standard error is discarded.
inline std::string Shell(const std::string& cmd) {
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  pclose(p);
  return out;
}

inline bool HasTool(const char* name) { return !Shell(std::string("command -v ") + name).empty(); }

// A folder name for one test of this process under the temporary folder:
// checkouts side by side run the same tests at the same time.
inline std::string ProcessTempDir(const std::string& prefix, const std::string& test) {
  return ::testing::TempDir() + prefix + std::to_string(getpid()) + "_" + test;
}

}  // namespace opta_test
