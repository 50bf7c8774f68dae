// Faces and eye patches as the real pipeline makes them: the library's face
// detector (QFD_*) finds the face in a grey photo, and the blink
// detector's own working box, eye regions, crops and 1.15 zoom ladder
// turn each eye into the six level images its eye search scans. The eye
// trainer's windows are cut from these levels (prepare_face_eye_windows.py),
// so they have the size and the sharpness the detector sees; the face
// list it writes feeds smileblink_eval with QFD_* boxes.
//
// Usage: smileblink_eye_cut <in list> <out dir>
//   in list: lines "<image> <label> <hint cx> <hint cy> [<hint side>]"
//            (grey PGM, or colour PPM whose chroma the face detector then
//            sees): the face kept is the detected upright face whose centre
//            lies nearest the hint (a teacher's face centre; -1 -1: the
//            image centre), within a third of its side, and with a hint
//            side, of a side within a factor 1.6 of it. Four more numbers
//            (left top right bottom) give the face box instead.
//   out dir: faces.txt, one line per face kept:
//              "<image> <left> <top> <right> <bottom> <label> <input line>
//               <x0 y0 rw rh of eye 1> <x0 y0 rw rh of eye 2>"
//            (the first six columns are smileblink_eval's list format);
//            levels.u8, per face and eye (1 then 2, eye 2 mirrored as the
//            detector mirrors it) the level images 0..5 of the 60 x 60
//            patch, row by row (11,906 bytes per eye).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qsvl_offscreen.h"
#include "face_crop.h"
#include "netpbm_image.h"
#include "qfd_frame_faces.h"
#include "facedetect/qfd_face_detector.h"
#include "scale_ladder.h"

namespace {

constexpr int32_t kPatch = 60;

int32_t LevelSize(int k) { return qsmbd::ScaleQ24(kPatch, qsmbd::negfactorTable115[k]); }

struct Region {
  int32_t x0, y0, rw, rh;
};

// The blink detector's working box and eye regions for an upright face
// (codes 1 and 13): the face widened by a twelfth on each side (or, near
// the border, the largest square about its centre), and the two eye
// squares of 59/128 of the box side, clipped to the box and the image.
bool EyeRegions(const MRECT& f, int32_t wi, int32_t hi, Region* r1, Region* r2) {
  const int32_t fw = f.right - f.left, fh = f.bottom - f.top;
  const int32_t dx = fw / 12, dy = fh / 12;
  const int32_t l = f.left - dx, r = f.right + dx, t = f.top - dy, b = f.bottom + dy;
  int32_t L, T, w, h;
  if (l >= 1 && t >= 1 && r < wi && b < hi) {
    L = l, T = t, w = r - l, h = b - t;
  } else {
    const int32_t cx = (f.left + f.right) >> 1, cy = (f.top + f.bottom) >> 1;
    int32_t d = cx < cy ? cx : cy;
    if (d >= wi - cx) d = wi - cx - 1;
    if (d >= hi - cy) d = hi - cy - 1;
    L = cx - d + 1, T = cy - d + 1, w = 2 * d - 2, h = 2 * d - 2;
  }
  const int32_t n = w > h ? (59 * w) >> 7 : (59 * h) >> 7;
  const Region raw[2] = {{L + ((5 * w) >> 6), T + ((3 * h) >> 5), n + 1, n},
                         {L + ((59 * w) >> 7), T + ((12 * h) >> 7), n + 1, n}};
  Region* out[2] = {r1, r2};
  for (int e = 0; e < 2; ++e) {
    const int32_t x1 = std::max(raw[e].x0, std::max(L, 0)), y1 = std::max(raw[e].y0, std::max(T, 0));
    const int32_t x2 = std::min(raw[e].x0 + raw[e].rw, std::min(L + w + 1, wi));
    const int32_t y2 = std::min(raw[e].y0 + raw[e].rh, std::min(T + h + 1, hi));
    *out[e] = {x1, y1, x2 - x1, y2 - y1};
    if (out[e]->rw < 1 || out[e]->rh < 1) return false;
  }
  return true;
}

// The six level images of one eye region, as the eye search makes them.
void Levels(const std::vector<uint8_t>& grey, int32_t w, int32_t h, const Region& g, int32_t mirror,
            std::vector<uint8_t>* out) {
  std::vector<uint8_t> patch(kPatch * kPatch, 0), level(kPatch * kPatch, 0);
  QSVL_OFFSCREEN img{};
  img.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
  img.i32Width = w;
  img.i32Height = h;
  img.ppu8Plane[0] = const_cast<uint8_t*>(grey.data());
  img.pi32Pitch[0] = w;
  qsmbd::qfImage p{32, kPatch, kPatch, qsmbd::kDepth8U, 1, kPatch, patch.data()};
  qsmbd::QSMBD_qfCvtSizeColor(&p, {g.x0, g.y0}, {g.rw, g.rh}, &img, mirror, 1);
  for (int k = 0; k < qsmbd::kLadderLevels; ++k) {
    const int32_t s = LevelSize(k);
    if (k == 0) {
      out->insert(out->end(), patch.begin(), patch.end());
      continue;
    }
    qsmbd::QSMBD_Zoom_bilinear(level.data(), kPatch, qsmbd::kZoomStep115[k], s, patch.data(), s, s,
                               kPatch, kPatch);
    out->insert(out->end(), level.begin(), level.begin() + s * s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <in list> <out dir>\n", argv[0]);
    return 2;
  }
  std::ifstream list(argv[1]);
  const std::string dir = argv[2];
  std::FILE* faces = std::fopen((dir + "/faces.txt").c_str(), "w");
  std::FILE* levels = std::fopen((dir + "/levels.u8").c_str(), "wb");
  if (!list || !faces || !levels) {
    std::fprintf(stderr, "cannot open the list or write to %s\n", dir.c_str());
    return 1;
  }
  smileblink_tools::FrameFaceFinder finder;
  std::string line;
  long lineNo = -1, kept = 0, missed = 0;
  while (std::getline(list, line)) {
    ++lineNo;
    std::istringstream in(line);
    std::string path;
    int label = -1;
    double hx = -1, hy = -1, hs = -1;
    if (!(in >> path >> label >> hx >> hy)) continue;
    if (!(in >> hs)) hs = -1;
    // A given face box (a detection made on another copy of the photo)
    // takes the detector's place.
    MRECT given{};
    const bool hasBox = static_cast<bool>(in >> given.left >> given.top >> given.right >> given.bottom);
    smileblink_tools::NetpbmImage image;
    if (!smileblink_tools::ReadNetpbm(path, &image)) {
      std::fprintf(stderr, "%s: not a PGM or PPM image\n", path.c_str());
      continue;
    }
    const int w = image.width, h = image.height;
    const std::vector<uint8_t>& grey = image.luma;
    // The face detector takes even sizes; crop the odd last row or column.
    const int32_t ew = w & ~1, eh = h & ~1;
    std::vector<uint8_t> even(static_cast<size_t>(ew) * eh);
    for (int32_t y = 0; y < eh; ++y) std::memcpy(&even[static_cast<size_t>(y) * ew], &grey[static_cast<size_t>(y) * w], ew);
    if (hx < 0) hx = w / 2.0, hy = h / 2.0;
    const int32_t n = hasBox ? 0 : finder.Run(even, image.vu, w, ew, eh);
    if (std::getenv("EYE_CUT_DEBUG")) for (int32_t i = 0; i < n; ++i) std::fprintf(stderr, "%s %d: %d %d %d %d code %d score %d\n", path.c_str(), i, finder.rects[i].left, finder.rects[i].top, finder.rects[i].right, finder.rects[i].bottom, finder.orient[i], finder.score[i]);
    int best = -1;
    double bestD = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (finder.orient[i] != 1 && finder.orient[i] != 13) continue;
      const MRECT& r = finder.rects[i];
      const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
      const double d = std::hypot(cx - hx, cy - hy);
      // The face must hold the hint: its centre within a third of its side.
      if (d > (r.right - r.left) / 3.0) continue;
      // And, with a hint side, a size within a factor 1.6 of it.
      const double side = r.right - r.left;
      if (hs > 0 && (side > 1.6 * hs || side * 1.6 < hs)) continue;
      if (best < 0 || d < bestD) best = i, bestD = d;
    }
    if (best < 0 && !hasBox) {
      ++missed;
      continue;
    }
    const MRECT face = hasBox ? given : finder.rects[best];
    Region g1, g2;
    if (!EyeRegions(face, w, h, &g1, &g2)) {
      ++missed;
      continue;
    }
    std::vector<uint8_t> bytes;
    Levels(grey, w, h, g1, 0, &bytes);
    Levels(grey, w, h, g2, 1, &bytes);
    std::fwrite(bytes.data(), 1, bytes.size(), levels);
    std::fprintf(faces, "%s %d %d %d %d %d %ld %d %d %d %d %d %d %d %d\n", path.c_str(), face.left, face.top,
                 face.right, face.bottom, label, lineNo, g1.x0, g1.y0, g1.rw, g1.rh, g2.x0, g2.y0, g2.rw, g2.rh);
    ++kept;
  }
  std::fclose(faces);
  std::fclose(levels);
  std::printf("%ld faces kept, %ld without an upright face at the hint\n", kept, missed);
  return 0;
}
