// djpeg as a judge of written streams: its messages (warnings included)
// on a stream, empty when it reads the stream cleanly.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "encoder_test_util.h"

namespace jpeg_test {

inline bool HaveDjpeg() { return std::system("command -v djpeg >/dev/null 2>&1") == 0; }

// Tests run as parallel processes: each writes files of its own.
inline std::string DjpegMessages(const std::vector<uint8_t>& jpg, const std::string& name = "judged.jpg") {
  static int serial = 0;
  const std::string path =
      ::testing::TempDir() + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" + name;
  if (!enc_test::WriteFile(path, jpg)) return "cannot write " + path;
  FILE* pipe = popen(("djpeg -outfile /dev/null '" + path + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return "cannot run djpeg";
  std::string text;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  const int status = pclose(pipe);
  std::remove(path.c_str());
  if (status != 0 && text.empty()) text = "djpeg failed";
  return text;
}

}  // namespace jpeg_test
