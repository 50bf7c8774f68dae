// Helpers of the app host's native tests: NV21 frames in memory with their
// blur holders (input mode 2 as the Java side lays it out), the log
// capture and the engine's face-analysis switch.
#pragma once

#include "androidshim/log_capture.h"
#include "platform/qsvl_offscreen.h"
#include "engine/preprocessor.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace opta_app_test {

// n NV21 frames of w x h, each plane block its own vector, with 16-byte
// blur records {w, h, 0x802, sharpness}.
struct Burst {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<QSVL_OFFSCREEN> frames;
  std::vector<std::vector<uint8_t>> blurBytes;
  std::vector<PREPROCESSOR_BLUR_DATA> blur;

  Burst(int n, int w, int h) : pixels(n), frames(n), blurBytes(n), blur(n) {
    for (int i = 0; i < n; ++i) {
      pixels[i].assign(static_cast<size_t>(w) * h * 3 / 2, 0);
      for (size_t k = 0; k < pixels[i].size(); ++k) pixels[i][k] = static_cast<uint8_t>(16 + (k * 7 + i) % 200);
      QSVL_OFFSCREEN& f = frames[i];
      std::memset(&f, 0, sizeof f);
      f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
      f.i32Width = w;
      f.i32Height = h;
      f.ppu8Plane[0] = pixels[i].data();
      f.ppu8Plane[1] = pixels[i].data() + static_cast<size_t>(w) * h;
      f.pi32Pitch[0] = w;
      f.pi32Pitch[1] = w;
      const uint32_t rec[4] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h), QSVL_FORMAT_NV21,
                               static_cast<uint32_t>(5000 + i)};
      blurBytes[i].resize(16);
      std::memcpy(blurBytes[i].data(), rec, 16);
      blur[i].pBuf = blurBytes[i].data();
      blur[i].size = 16;
    }
  }
  int64_t FramesAddress() { return static_cast<int64_t>(reinterpret_cast<intptr_t>(frames.data())); }
  int64_t BlurAddress() { return static_cast<int64_t>(reinterpret_cast<intptr_t>(blur.data())); }
};

// Captures the log for the life of the object, quietly.
class LogCapture {
 public:
  LogCapture() {
    androidshim::SetLogQuiet(true);
    androidshim::StartLogCapture();
  }
  ~LogCapture() {
    if (!stopped_) Stop();
  }
  const std::vector<androidshim::LogEntry>& Stop() {
    entries_ = androidshim::StopLogCapture();
    stopped_ = true;
    return entries_;
  }
  static std::vector<std::string> Texts(const std::vector<androidshim::LogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.text);
    return out;
  }

 private:
  std::vector<androidshim::LogEntry> entries_;
  bool stopped_ = false;
};

// Turns the engine's face analysis off for the life of the object: the
// engine then initialises without a face detector.
class FaceAnalysisOff {
 public:
  FaceAnalysisOff() { PREPROCESSOR_SenEnablePortait(0); }
  ~FaceAnalysisOff() { PREPROCESSOR_SenEnablePortait(1); }
};

}  // namespace opta_app_test
