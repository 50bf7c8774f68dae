// Runs the OpenCV oracle (filters_oracle.py) from the tests: raw images go
// through files in the test's temporary folder. Every call returns false
// when Python, OpenCV or the oracle fails; tests skip when Available() is
// false.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "test_data.h"

namespace filters_oracle {

// Tests run as parallel processes: each has files of its own.
inline std::string TempFile(const std::string& name) {
  return std::string(::testing::TempDir()) + "scorer_filters_" + std::to_string(getpid()) + "_" +
         name;
}

// Runs the oracle with the arguments; stdout into *out.
inline bool Run(const std::string& args, std::string* out = nullptr) {
  const std::string cmd = std::string(OPTASNAP_PYTHON) + " '" +
                          opta_test::SourcePath("tests/scorer/filters_oracle.py") + "' " + args +
                          " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  if (pclose(p) != 0) return false;
  if (out != nullptr) *out = text;
  return true;
}

inline bool Available() {
  static const int ok = [] {
    const std::string cmd = std::string(OPTASNAP_PYTHON) + " -c 'import cv2' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 ? 1 : 0;
  }();
  return ok == 1;
}

template <typename T>
bool WriteRaw(const std::string& path, const std::vector<T>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const size_t n = std::fwrite(data.data(), sizeof(T), data.size(), f);
  std::fclose(f);
  return n == data.size();
}

// Reads a file the oracle wrote and removes it.
template <typename T>
bool ReadRaw(const std::string& path, std::vector<T>* data) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  data->resize(static_cast<size_t>(size) / sizeof(T));
  const size_t n = std::fread(data->data(), sizeof(T), data->size(), f);
  std::fclose(f);
  std::remove(path.c_str());
  return n == data->size();
}

// A grey image, rows without padding.
struct Grey {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Grey decode of a photo below the shared data set.
inline bool LoadPhoto(const std::string& relative, Grey* out) {
  const std::string raw = TempFile("photo.raw");
  std::string text;
  if (!Run("load '" + opta_test::DataPath(relative) + "' '" + raw + "'", &text)) return false;
  if (std::sscanf(text.c_str(), "%d %d", &out->width, &out->height) != 2) return false;
  return ReadRaw(raw, &out->pixels) &&
         out->pixels.size() == static_cast<size_t>(out->width) * out->height;
}

// Grey frames a and b of a clip below the shared data set.
inline bool LoadFrames(const std::string& relative, int a, int b, Grey* fa, Grey* fb) {
  const std::string ra = TempFile("frame_a.raw"), rb = TempFile("frame_b.raw");
  std::string text;
  if (!Run("frames '" + opta_test::DataPath(relative) + "' " + std::to_string(a) + " " +
               std::to_string(b) + " '" + ra + "' '" + rb + "'",
           &text))
    return false;
  int w = 0, h = 0;
  if (std::sscanf(text.c_str(), "%d %d", &w, &h) != 2) return false;
  fa->width = fb->width = w;
  fa->height = fb->height = h;
  return ReadRaw(ra, &fa->pixels) && ReadRaw(rb, &fb->pixels);
}

}  // namespace filters_oracle
