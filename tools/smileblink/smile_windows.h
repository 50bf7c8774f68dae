// The smile trainer's and evaluation's view of the prepared mouth patches
// (smile_prepare_patches): each face's labels, its crops, where its mouth
// lies in each patch, and the windows the smile detector's runners visit
// on a patch: five scales of the 1.15 ladder (the patch zoomed with the
// detector's bilinear zoom), every 20 x 14 window of each scale, and the
// window's rectangle in patch coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "smile_patch_maker.h"

namespace smileblink_tools {

constexpr int kMouthWinW = 20, kMouthWinH = 14, kMouthWinBytes = kMouthWinW * kMouthWinH;
constexpr int kMouthScales = 5;

struct MouthFace {
  std::string set, name;
  int smile = 0;       // 1 smiling
  double yaw = 0;      // radians (GENKI), 0 unknown
  bool heldOut = false;
  bool validation = false;  // a training face of the validation part
  int bigSmile = -1;   // 1 mouth open, 0 closed, -1 unknown
  int child = -1;      // 1 younger than 13, 0 older, -1 unknown
  double happy = -1;   // the teacher's "happy" score, -1 unknown
  uint32_t code = 0;
  MRECT face{0, 0, 0, 0};
  int32_t crop[kCropModes][4] = {};
  double mouthX = 0, mouthY = 0, mouthW = 0;  // in the canvas
  bool mouthFromTeacher = false;  // else where the set's photos hold it on average
  double zoom = 1, pad = 0;       // photo to canvas
  bool variant = false;           // a training variant of a photo: placed as below
  PhotoVariant placement;
  int canvasSide = 0, photoSide = 0;
  const uint8_t* patch[kCropModes] = {};
};

struct MouthData {
  std::vector<uint8_t> bytes;
  std::vector<MouthFace> faces;
};

// Reads DIR/patches.u8 and DIR/patches.tsv; optional teacher labels are
// merged from DIR/teacher.tsv (prepare_smile_teacher.py: set, name, big
// smile 1/0/-1, child 1/0, mouth centre x, y and width in the photo, and
// optionally the "happy" score) when present. False when the files are
// missing or do not match.
bool ReadMouthData(const std::string& dir, MouthData* data);

// The mouth's centre and width in patch coordinates of crop mode m
// (mirrored for mode 2).
void MouthInPatch(const MouthFace& f, int mode, double* x, double* y, double* w);

// One visited window: scale index, position in the scaled patch, and its
// rectangle in patch coordinates.
struct MouthWindow {
  int scale, x, y;
  int px, py, pw, ph;
};

// The scaled patches of one patch, as the runner builds them.
struct ScaledPatch {
  int width[kMouthScales], height[kMouthScales];
  uint8_t pixels[kMouthScales][kPatchBytes];
};
void ScalePatch(const uint8_t* patch, ScaledPatch* out);

// Every window the runner visits (without its skips), scale 4 first.
const std::vector<MouthWindow>& RunnerWindows();

// Copies window w out of the scaled patch into 20 x 14 bytes.
void CutWindow(const ScaledPatch& s, const MouthWindow& w, uint8_t* out);

}  // namespace smileblink_tools
