// Test-time JPEG fixtures from the libjpeg-turbo command-line tools
// (cjpeg, jpegtran): a deterministic picture of any size in grey or
// colour, encoded with the arguments given. Empty results when the tools
// are absent; tests then skip.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg_test_util.h"

namespace jpeg_test {

inline bool ToolAvailable(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/optasnap_" + std::to_string(getpid()) + "_" + name;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Gradients, edges and noise, with a flat band (long runs of empty
// blocks) in the lower third.
inline std::vector<uint8_t> TestPicture(uint32_t w, uint32_t h, bool grey) {
  const uint32_t c = grey ? 1 : 3;
  std::string head = std::string(grey ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t k = 0; k < c; ++k) {
        seed = seed * 1103515245u + 12345u;
        int v = int((x * (3 + k) + y * (5 - k)) % 256);
        if (((x / 7) + (y / 5)) % 3 == k) v = 255 - v;
        v += int((seed >> 16) % 23) - 11;
        if (y > 2 * h / 3) v = 90 + 40 * int(k);
        out.push_back(uint8_t(v < 0 ? 0 : v > 255 ? 255 : v));
      }
  return out;
}

inline std::vector<uint8_t> RunTool(const std::string& command, const std::string& output) {
  if (std::system((command + " 2>/dev/null").c_str()) != 0) return {};
  std::vector<uint8_t> bytes = ReadFile(output);
  std::remove(output.c_str());
  return bytes;
}

// cjpeg with `args` on the test picture; a scan script is written to a
// file and passed with -scans.
inline std::vector<uint8_t> Cjpeg(const std::string& args, uint32_t w, uint32_t h, bool grey,
                                  const std::string& scanScript = "") {
  if (!ToolAvailable("cjpeg")) return {};
  const std::string in = TempPath("in.pnm"), out = TempPath("out.jpg"), script = TempPath("scans.txt");
  WriteFile(in, TestPicture(w, h, grey));
  std::string cmd = "cjpeg " + args;
  if (!scanScript.empty()) {
    WriteFile(script, std::vector<uint8_t>(scanScript.begin(), scanScript.end()));
    cmd += " -scans " + script;
  }
  std::vector<uint8_t> bytes = RunTool(cmd + " -outfile " + out + " " + in, out);
  std::remove(in.c_str());
  std::remove(script.c_str());
  return bytes;
}

inline std::vector<uint8_t> Jpegtran(const std::string& args, const std::vector<uint8_t>& jpeg) {
  if (!ToolAvailable("jpegtran") || jpeg.empty()) return {};
  const std::string in = TempPath("tran_in.jpg"), out = TempPath("tran_out.jpg");
  WriteFile(in, jpeg);
  std::vector<uint8_t> bytes = RunTool("jpegtran " + args + " -outfile " + out + " " + in, out);
  std::remove(in.c_str());
  return bytes;
}

}  // namespace jpeg_test
