// Prepared mouth patches and the windows the smile runners visit (see
// smile_windows.h).
#include "smile_windows.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "cascade_boosting.h"
#include "face_crop.h"
#include "scale_ladder.h"

namespace smileblink_tools {

// Loads prepared mouth patches with their face rows and teacher labels, and supplies the scaled
// patches and window positions a smile runner works on. ReadMouthData joins the tables, and
// MouthInPatch carries a mouth from canvas to patch pixels. ScalePatch fills the scales that
// RunnerWindows enumerates, and CutWindow copies one such window out. Each face's patch pointers
// lead into data->bytes, so that vector must stay unchanged while they are in use.
bool ReadMouthData(const std::string& dir, MouthData* data) {
  data->bytes = ReadFile(dir + "/patches.u8");
  data->faces.clear();
  std::ifstream f(dir + "/patches.tsv");
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    MouthFace m;
    int index = 0, smile = 0, held = 0;
    in >> index >> m.set >> m.name >> smile >> m.yaw >> held >> m.code >> m.face.left >> m.face.top >>
        m.face.right >> m.face.bottom;
    for (auto& c : m.crop)
      for (auto& v : c) in >> v;
    in >> m.mouthX >> m.mouthY >> m.mouthW >> m.zoom >> m.pad;
    if (!in) return false;
    // A training variant's placement of the photo (smile_prepare_patches).
    PhotoVariant v;
    int canvasSide = 0, side = 0;
    // These five columns are optional: a plain photo's row ends before them, the read fails and
    // variant is left as it was.
    if (in >> v.angle >> v.shiftX >> v.shiftY >> canvasSide >> side) {
      v.scale = m.zoom;
      m.variant = true;
      m.placement = v;
      m.canvasSide = canvasSide;
      m.photoSide = side;
    }
    m.smile = smile;
    m.heldOut = held == 1;
    m.validation = held == 2;
    data->faces.push_back(m);
  }
  const size_t per = static_cast<size_t>(kCropModes) * kPatchBytes;
  // Checked before any pointer is formed, since the faces are matched to the bytes by position
  // alone.
  if (data->faces.empty() || data->bytes.size() != data->faces.size() * per) return false;
  // A photo's variants share its name and its teacher labels.
  std::multimap<std::string, size_t> byName;
  for (size_t i = 0; i < data->faces.size(); ++i) {
    MouthFace& m = data->faces[i];
    for (int k = 0; k < kCropModes; ++k) m.patch[k] = data->bytes.data() + i * per + k * kPatchBytes;
    byName.emplace(m.set + "/" + m.name, i);
  }
  std::ifstream t(dir + "/teacher.tsv");
  for (std::string line; std::getline(t, line);) {
    std::istringstream in(line);
    std::string set, name;
    int big = -1, child = -1;
    double mx = -1, my = -1, mw = -1;
    if (!(in >> set >> name >> big >> child >> mx >> my >> mw)) continue;
    double happy = -1;
    // A failed parse can store 0, which would pass for a real score, so -1 is restored.
    if (!(in >> happy)) happy = -1;
    const auto range = byName.equal_range(set + "/" + name);
    for (auto it = range.first; it != range.second; ++it) {
      MouthFace& m = data->faces[it->second];
      m.bigSmile = big;
      m.child = child;
      m.happy = happy;
      // Without a teacher mouth the labels still apply, but the position from patches.tsv stays.
      if (mw <= 0) continue;
      if (m.variant) {
        PhotoToCanvas(m.placement, m.photoSide, m.canvasSide, mx, my, &m.mouthX, &m.mouthY);
      } else {
        m.mouthX = m.pad + mx * m.zoom;
        m.mouthY = m.pad + my * m.zoom;
      }
      m.mouthW = mw * m.zoom;
      m.mouthFromTeacher = true;
    }
  }
  return true;
}

void MouthInPatch(const MouthFace& f, int mode, double* x, double* y, double* w) {
  const int32_t* c = f.crop[mode];
  // A crop 96 wide gives sx = 0.5, so a mouth 60 pixels from its left edge lands at x = 30, or at
  // 48 - 30 = 18 in mirrored mode 2. The max avoids dividing by zero for an empty crop.
  const double sx = double(kPatchW) / std::max(1, c[2]), sy = double(kPatchH) / std::max(1, c[3]);
  *x = (f.mouthX - c[0]) * sx;
  *y = (f.mouthY - c[1]) * sy;
  *w = f.mouthW * sx;
  if (mode == 2) *x = kPatchW - *x;
}

// Rows stay kPatchW apart at every scale, however narrow the picture; CutWindow relies on that
// stride.
void ScalePatch(const uint8_t* patch, ScaledPatch* out) {
  for (int k = 0; k < kMouthScales; ++k) {
    const int sw = qsmbd::ScaleQ24(kPatchW, qsmbd::negfactorTable115[k]);
    const int sh = qsmbd::ScaleQ24(kPatchH, qsmbd::negfactorTable115[k]);
    out->width[k] = sw;
    out->height[k] = sh;
    if (k == 0)
      std::memcpy(out->pixels[0], patch, kPatchBytes);
    else
      qsmbd::QSMBD_Zoom_bilinear(out->pixels[k], kPatchW, qsmbd::kZoomStep115[k], kPatchW, patch, sw, sh,
                                 kPatchW, kPatchH);
  }
}

const std::vector<MouthWindow>& RunnerWindows() {
  // Built once, on the first call; later calls return the same list.
  static const std::vector<MouthWindow> windows = [] {
    std::vector<MouthWindow> w;
    for (int k = kMouthScales - 1; k >= 0; --k) {
      const int64_t f = qsmbd::factorTable115[k];
      const int sw = qsmbd::ScaleQ24(kPatchW, qsmbd::negfactorTable115[k]);
      const int sh = qsmbd::ScaleQ24(kPatchH, qsmbd::negfactorTable115[k]);
      const int ny = sh - kMouthWinH - 1, nx = sw - kMouthWinW - 2;
      // Q24 fixed point: a factor of 1.5 takes x = 3 to (0.75 + 4.5 + 0.5), cut to 5. The 64-bit
      // type keeps x * f from overflowing.
      const int64_t half = f >> 1, round = int64_t(1) << 23;
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
          w.push_back({k, x, y, static_cast<int>((half + x * f + round) >> 24),
                       static_cast<int>((half + y * f + round) >> 24), qsmbd::ScaleQ24(kMouthWinW, f),
                       qsmbd::ScaleQ24(kMouthWinH, f)});
    }
    return w;
  }();
  return windows;
}

// w.x and w.y count in the scaled picture's pixels, and out needs room for kMouthWinW * kMouthWinH
// bytes.
void CutWindow(const ScaledPatch& s, const MouthWindow& w, uint8_t* out) {
  for (int y = 0; y < kMouthWinH; ++y)
    std::memcpy(out + y * kMouthWinW, s.pixels[w.scale] + (w.y + y) * kPatchW + w.x, kMouthWinW);
}

}  // namespace smileblink_tools
