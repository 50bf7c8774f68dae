// Training samples of the face cascade trainer: grey images, the bilinear
// window sampler that frames positives, and the per-window data both cascade
// families evaluate (block-mean planes and norm for sparse windows,
// integrals and norm for LUT Haar windows), computed with the detector's own
// integer arithmetic.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace facetrain {

struct GreyImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Binary PGM (P5, 8-bit); false when the file is not one.
bool ReadPgm(const std::string& path, GreyImage* out);
bool WritePgm(const std::string& path, const GreyImage& image);
// Concatenated side x side crops; empty when the file is missing.
std::vector<GreyImage> ReadCrops(const std::string& path, int32_t side);
std::vector<std::string> ListPgm(const std::string& dir);

// Bilinear resize with pixel centres aligned (the detector's zoom rule).
GreyImage ResizeBilinear(const GreyImage& src, int32_t width, int32_t height);

// The scan ladder of a scene: longest side at most `side` (320, the
// detection image of a 640 x 480 frame at the engine's scale 16), then / 1.2
// per level down to 20 pixels. Variant bit 0 mirrors the scene, bit 1
// starts the ladder half a step lower (more distinct windows for
// bootstrapping), bits 2-3 turn it by that many quarter turns.
std::vector<GreyImage> Ladder(const GreyImage& scene, int variant = 0, int32_t side = 320);

// Framing of a face in a 36 x 36 crop: the window is the square of side
// kFrameSide centred at (kFrameCx, kFrameCy) in crop pixels.
constexpr double kFrameSide = 24.0;
constexpr double kFrameCx = 18.0;
constexpr double kFrameCy = 19.0;

// Renders an n x n window of a crop: the framed square, scaled by `scale`,
// shifted by (dx, dy) window pixels, turned by `degrees` counter-clockwise as
// viewed, mirrored first when asked; borders replicate. (cx, cy) is the
// framed square's centre in the crop (a context crop has it elsewhere).
GreyImage RenderWindow(const GreyImage& crop, int32_t n, double scale, double dx, double dy,
                       double degrees, bool mirror, double cx = kFrameCx, double cy = kFrameCy);

// A sparse window: the four block-mean planes (20 x 20 each, level L valid
// where the 2^L block fits) and the norm n = 2^28 / isqrt(324 sq - s^2) of
// its inner 18 x 18 square.
struct SparseSample {
  uint8_t planes[4 * 400];
  int32_t norm;
};
// From a 20 x 20 window (row step `step`).
SparseSample MakeSparseSample(const uint8_t* window, int32_t step);

// A LUT Haar window at scale index s (side N): its 32-bit integral of
// (N + 1)^2 elements and its norm; valid is false for a window without
// variance (the detector's result 0).
struct HaarSample {
  int32_t scale_index = 4;
  int32_t norm = 0;
  bool valid = false;
  std::vector<uint32_t> integral;
};
constexpr int32_t kHaarScales = 5;
int32_t HaarWindowSide(int32_t scale_index);
double HaarFactor(int32_t scale_index);
HaarSample MakeHaarSample(const uint8_t* window, int32_t step, int32_t scale_index);

}  // namespace facetrain
