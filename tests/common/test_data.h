// Where tests find the shared data set (../shared/data beside the
// project). Tests that need it skip with a message when it is absent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace opta_test {

// Debian's python3, which has the test-only oracles (OpenCV, numpy); the
// python3 first on PATH may be another one.
constexpr const char* kSystemPython = "/usr/bin/python3";

inline bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Absolute path of a file or folder below the data set.
inline std::string DataPath(const std::string& relative) {
  return std::string(OPTASNAP_DATA_DIR) + "/" + relative;
}

// Absolute path of a file below the project's source tree (fixtures).
inline std::string SourcePath(const std::string& relative) {
  return std::string(OPTASNAP_SOURCE_DIR) + "/" + relative;
}

}  // namespace opta_test

// Skips the current test when the data file or folder is missing.
#define OPTA_REQUIRE_DATA(relative)                                         \
  do {                                                                      \
    if (!opta_test::PathExists(opta_test::DataPath(relative)))              \
      GTEST_SKIP() << "shared data not present: " << (relative);            \
  } while (0)
