// Mouth patches of the smile trainer and its evaluation, made the way the
// smile detector makes them: the library's face detector finds the face
// on a grey face photo zoomed and padded into a larger canvas (handed over as NV21
// with a constant skin-toned chroma, since the detector only scans
// skin-coloured areas), and the detector's own mouth crop and patch code
// cut the 48 x 38 mouth patches of the smile pass (crop mode 0) and of the
// turned-face passes (mode 1, and mode 2 mirrored).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/qsvl_offscreen.h"
#include "platform/qdk_geometry.h"
#include "qfd_frame_faces.h"

namespace smileblink_tools {

constexpr int kPatchW = 48, kPatchH = 38, kPatchBytes = kPatchW * kPatchH;
constexpr int kCropModes = 3;

// One face as the detector reported it and the patches cut from it.
struct FacePatches {
  bool found = false;
  MRECT face{0, 0, 0, 0};
  uint32_t code = 0;
  bool made[kCropModes] = {false, false, false};
  int32_t crop[kCropModes][4] = {};  // x, y, w, h of each mode's crop in the image
  uint8_t patch[kCropModes][kPatchBytes] = {};
};

// How a training variant lays the photo on the canvas and jitters its
// pixels, so that the detector's rectangle and the mouth crop vary as they
// do between real photos: the photo's scale, turn and place on the canvas,
// its contrast and brightness, a blur and sensor noise.
struct PhotoVariant {
  double scale = 2;                 // canvas pixels per photo pixel
  double angle = 0;                 // radians; positive turns x towards y
  double shiftX = 0, shiftY = 0;    // the photo's centre off the canvas centre
  double contrast = 1, brightness = 0;  // about the photo's mean grey
  double blur = 0;                  // Gaussian sigma in photo pixels (0: none)
  double noise = 0;                 // Gaussian sigma in grey levels (0: none)
  uint32_t seed = 0;                // of the noise
};

// A seeded random variant (scale 1.6-2.6, turn within 7 degrees, shift
// within 4 pixels, contrast 0.75-1.25, brightness within 20, a blur on
// two in five, noise on three in ten).
PhotoVariant RandomVariant(uint32_t seed);

// Where a photo point (px, py) of a side x side photo lands on the square
// canvas of canvasSide pixels under the variant.
void PhotoToCanvas(const PhotoVariant& v, int side, int canvasSide, double px, double py, double* cx,
                   double* cy);

// A face detector and the patch maker on one thread's own pool.
class PatchMaker {
 public:
  PatchMaker();
  ~PatchMaker();
  PatchMaker(const PatchMaker&) = delete;
  PatchMaker& operator=(const PatchMaker&) = delete;

  // Zooms the square grey face photo (side x side) by `zoom`, pads it by
  // `pad` mid-grey pixels on every side, detects faces and keeps the one
  // that overlaps the photo best (intersection over union at least 0.3),
  // or the given face box in photo pixels when there is one, then cuts its
  // patches. Returns false (and found = false) when no face qualifies.
  bool Make(const uint8_t* grey, int side, int zoom, int pad, FacePatches* out,
            const MRECT* truth = nullptr);

  // As Make, with the photo laid on a canvasSide x canvasSide mid-grey
  // canvas as the variant says; the face kept is the one that overlaps the
  // photo's upright bounding square best.
  bool MakeVariant(const uint8_t* grey, int side, int canvasSide, const PhotoVariant& v, FacePatches* out);

  // The face detector's orientation priority (the selection engine's 8).
  void SetPriority(int32_t priority) { finder_.priority = priority; }

  // The canvas the last Make built (the zoomed and padded photo, square).
  const std::vector<uint8_t>& canvas() const { return canvas_; }

  // Cuts the patches of a known face rectangle and code in a grey image
  // (width x height, handed over as NV21 with skin chroma).
  void Cut(const uint8_t* grey, int width, int height, const MRECT& face, uint32_t code,
           FacePatches* out);

 private:
  void Frame(const uint8_t* grey, int width, int height, QSVL_OFFSCREEN* img);
  // Detects on the n x n canvas, keeps the face overlapping `truth` best
  // and cuts its patches.
  bool DetectAndCut(int n, const MRECT& truth, FacePatches* out);
  FrameFaceFinder finder_;  // its pool also holds the patch images
  std::vector<uint8_t> canvas_;
  std::vector<uint8_t> chroma_;
};

}  // namespace smileblink_tools
