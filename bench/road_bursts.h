// Bursts for the request benchmarks, made from the shared clips the way a
// camera app would hand them over: for every photo a JPEG file with an
// EXIF thumbnail and a "zqbd" blur block (input mode 1), and the frame
// itself in NV21 with its 16-byte blur record (input mode 2).
#pragma once

#include "platform/qsvl_offscreen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace road_bench {

struct Nv21Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // width * height luma, then the VU rows
};

// An NV21 descriptor over the image's bytes (it does not own them).
QSVL_OFFSCREEN Nv21Descriptor(const Nv21Image& img);

struct BurstPhoto {
  std::string jpegPath;       // photo with EXIF thumbnail and zqbd block
  Nv21Image frame;            // the full frame
  Nv21Image thumbnail;        // the frame at thumbnail size
  std::vector<uint8_t> blur;  // 16-byte blur record of the full frame
};

struct BurstSource {
  std::string name;    // "street" (no faces) or "faces"
  bool available = false;
  std::string reason;  // why the source is not available
  std::vector<BurstPhoto> photos;
};

// Largest burst the benchmarks use; smaller bursts are its first photos.
constexpr int kMaxBurst = 20;

// The two bursts, made once per process under `cacheDir` (reused while
// the cache holds a complete set). Each source is unavailable, with a
// reason, when its data or a tool is missing.
const std::vector<BurstSource>& RoadBursts(const std::string& dataDir, const std::string& cacheDir);

}  // namespace road_bench
