// Calls into the OpenCV oracle (warp_oracle.py) for the motion-model and
// warp tests, and PGM writing for the images handed to it.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../common/test_data.h"
#include "tracking_support.h"

namespace oracle_test {

using H8 = std::array<double, 8>;  // row-major homography without h22 = 1

inline bool OracleAvailable() {
  const std::string cmd = std::string(opta_test::kSystemPython) + " -c 'import cv2' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

#define OPTA_REQUIRE_ORACLE()                                                  \
  do {                                                                         \
    if (!oracle_test::OracleAvailable()) GTEST_SKIP() << "python3-opencv missing"; \
  } while (0)

inline std::string TempPath(const std::string& name) {
  return "/tmp/opta_reg_" + std::to_string(::getpid()) + "_" + name;
}

inline bool SavePgm(const std::string& path, const tracking_test::Grey& g) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << g.w << " " << g.h << "\n255\n";
  f.write(reinterpret_cast<const char*>(g.px.data()), std::streamsize(g.px.size()));
  return bool(f);
}

inline std::string Run(const std::string& args) {
  const std::string cmd = std::string(opta_test::kSystemPython) + " " +
                          opta_test::SourcePath("tests/registration/warp_oracle.py") + " " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// Runs an oracle command on matches written to a temporary file.
inline std::string RunOnMatches(const std::string& cmd, const std::string& matches) {
  const std::string path = TempPath("matches.txt");
  std::ofstream(path) << matches;
  const std::string out = Run(cmd + " " + path);
  std::remove(path.c_str());
  return out;
}

inline std::string Args(const H8& h) {
  std::string s;
  char buf[64];
  for (double v : h) {
    std::snprintf(buf, sizeof buf, " %.17g", v);
    s += buf;
  }
  return s;
}

// cv2.warpPerspective of g: "warp" moves the frame by H, "pull" samples g at H x.
inline tracking_test::Grey Warp(const tracking_test::Grey& g, const H8& h, const char* mode) {
  const std::string in = TempPath("in.pgm"), out = TempPath("out.pgm");
  SavePgm(in, g);
  Run(std::string(mode) + " " + in + " " + out + Args(h));
  tracking_test::Grey r;
  tracking_test::LoadPgm(out, &r);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return r;
}

// Gaussian blur of g (sigma in pixels) by OpenCV.
inline tracking_test::Grey Blur(const tracking_test::Grey& g, double sigma) {
  const std::string in = TempPath("bin.pgm"), out = TempPath("bout.pgm");
  SavePgm(in, g);
  Run("blur " + in + " " + out + " " + std::to_string(sigma));
  tracking_test::Grey r;
  tracking_test::LoadPgm(out, &r);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return r;
}

// Maps (x, y) by the homography.
inline void Map(const H8& h, double x, double y, double* u, double* v) {
  const double w = h[6] * x + h[7] * y + 1.0;
  *u = (h[0] * x + h[1] * y + h[2]) / w;
  *v = (h[3] * x + h[4] * y + h[5]) / w;
}

// The homography of a perspective model (D = 1 - g x - h y).
inline H8 FromModel(const double M[4], const double T[2], const double P[2]) {
  return H8{M[0], M[1], T[0], M[2], M[3], T[1], -P[0], -P[1]};
}

}  // namespace oracle_test
