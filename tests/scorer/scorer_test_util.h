// Helpers of the scorer tests: owned test images, the engine's analysis
// block built byte by byte, and the OpenCV blur oracle run at test time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scorer/qopc_scorer.h"
#include "test_data.h"

namespace scorer_test {

// An NV21-style image whose planes the test owns.
struct OwnedImage {
  std::vector<uint8_t> luma, chroma;
  QSVL_OFFSCREEN desc{};

  OwnedImage(int w, int h, uint32_t format, uint8_t fill = 128, int pitch = 0) {
    if (pitch == 0) pitch = w;
    luma.assign(static_cast<size_t>(pitch) * h, fill);
    chroma.assign(static_cast<size_t>(pitch) * ((h + 1) / 2) + 16, 128);
    desc.u32PixelArrayFormat = format;
    desc.i32Width = w;
    desc.i32Height = h;
    desc.ppu8Plane[0] = luma.data();
    desc.ppu8Plane[1] = chroma.data();
    desc.ppu8Plane[2] = chroma.data();
    desc.pi32Pitch[0] = pitch;
    desc.pi32Pitch[1] = pitch;
    desc.pi32Pitch[2] = pitch;
  }
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  OwnedImage(OwnedImage&&) = default;  // vector moves keep their buffers
  uint8_t& at(int x, int y) { return luma[static_cast<size_t>(y) * desc.pi32Pitch[0] + x]; }
};

// One face as the engine writes it into a frame's face record.
struct EngineFace {
  int32_t left, top, right, bottom;
  int32_t orientation;
  int32_t smile;  // 0, 30, 80
  int32_t eye;    // 1 open, 0 closed or not determined
};

inline void PutWord(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The analysis block: header, n dx grids, n dy grids, n face records.
inline std::vector<uint8_t> AnalysisBlock(const std::vector<std::vector<EngineFace>>& faces,
                                          uint32_t W, uint32_t H, uint32_t nx = 3,
                                          uint32_t ny = 2) {
  const size_t n = faces.size(), cells = size_t{nx} * ny;
  std::vector<uint8_t> b(32 + n * cells * 8 + n * 412, 0);
  const uint32_t header[8] = {1, static_cast<uint32_t>(n), W, H, nx, ny, 7, 1};
  for (int i = 0; i < 8; ++i) PutWord(b, 4 * i, header[i]);
  for (size_t k = 0; k < n; ++k) {
    const size_t rec = 32 + n * cells * 8 + k * 412;
    for (size_t j = 0; j < faces[k].size(); ++j) {
      const EngineFace& f = faces[k][j];
      const int32_t words[10] = {f.left, f.top, f.right, f.bottom, f.orientation, f.smile, f.eye, 0, 0, 0};
      for (int w = 0; w < 10; ++w) PutWord(b, rec + (j * 10 + w) * 4, static_cast<uint32_t>(words[w]));
    }
    PutWord(b, rec + 400, static_cast<uint32_t>(faces[k].size()));
    PutWord(b, rec + 404, 1);
    PutWord(b, rec + 408, 1);
  }
  return b;
}

// 16-byte blur records with the given sharpness values.
struct BlurRecords {
  std::vector<QOPC_BLURINFO> records;
  std::vector<PREPROCESSOR_BLUR_DATA> holders;
  explicit BlurRecords(const std::vector<int32_t>& sharpness) {
    for (int32_t s : sharpness) records.push_back(QOPC_BLURINFO{320, 240, QSVL_FORMAT_NV21, s});
    for (auto& r : records)
      holders.push_back(PREPROCESSOR_BLUR_DATA{reinterpret_cast<uint8_t*>(&r), QOPC_BLURINFO_SIZE});
  }
};

// One image of the OpenCV oracle: a real frame blurred with sigma.
struct OracleImage {
  std::string path;
  int width = 0, height = 0;
  double sigma = 0, laplacianVariance = 0, cellMeasure = 0;
  std::vector<uint8_t> grey;
};

// Runs blur_oracle.py over the frames; empty when Python or OpenCV is
// missing (the caller skips).
inline std::vector<OracleImage> RunBlurOracle(const std::vector<std::string>& frames,
                                              const std::string& sigmas, const std::string& tag) {
  std::vector<OracleImage> out;
  const std::string dir = std::string(::testing::TempDir()) + "scorer_blur_" + tag;
  std::string cmd = "mkdir -p '" + dir + "' && " OPTASNAP_PYTHON " '" +
                    opta_test::SourcePath("tests/scorer/blur_oracle.py") + "' '" + dir + "' " +
                    sigmas;
  for (const auto& f : frames) cmd += " '" + f + "'";
  cmd += " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[1024];
  while (std::fgets(line, sizeof(line), p) != nullptr) {
    char name[900];
    OracleImage im;
    if (std::sscanf(line, "%899s %d %d %lf %lf %lf", name, &im.width, &im.height, &im.sigma,
                    &im.laplacianVariance, &im.cellMeasure) != 6)
      continue;
    im.path = name;
    im.grey.resize(static_cast<size_t>(im.width) * im.height);
    FILE* g = std::fopen(name, "rb");
    if (g == nullptr) continue;
    const size_t got = std::fread(im.grey.data(), 1, im.grey.size(), g);
    std::fclose(g);
    if (got == im.grey.size()) out.push_back(std::move(im));
  }
  if (pclose(p) != 0) out.clear();
  return out;
}

// A grey image wrapped as an NV21 frame (neutral chroma).
inline OwnedImage AsNv21(const OracleImage& im) {
  OwnedImage o(im.width, im.height, QSVL_FORMAT_NV21);
  o.luma = im.grey;
  o.desc.ppu8Plane[0] = o.luma.data();
  return o;
}

}  // namespace scorer_test
