// End-to-end evaluation of the face detector on whole frames: runs the
// library's QFD_* driver, created the way the selection engine creates it
// (orientation priority 8, scale 16, at most 10 faces), on the validation
// frames that opencv_reference.py writes (LFW faces pasted into held-out
// face-free scenes at 640 x 480, plus the scenes alone) and on turned
// copies of them, and prints detection rate, false positives and time per
// frame. opencv_reference.py prints OpenCV's numbers on the same frames
// with the same matching rule.
//
//   face_detector_eval DATA_DIR [ORIENT_PRIORITY [--upright]]
//       (DATA_DIR/composite/truth.txt, DATA_DIR/yaw_val.u8 and, when
//       present, DATA_DIR/yaw_val_framed.u8, DATA_DIR/{genki,smiled}_val_64.u8;
//       priority 8 unless given; --upright: the upright frames alone;
//       FDE_DUMP=DIR writes every false positive as a PGM, FDE_LIST=1 prints
//       every face frame's outcome and matched rectangle, FDE_RECTS=1
//       every frame's rectangles, FDE_SCALE=N the engine's scale, 16
//       unless given)
//
// The grey frames are handed over as NV21 with a constant skin-toned
// chroma (see kSkinU). Every frame gets a new engine (see Detector::Run),
// so every frame is a full search of its own, tracked from nothing and
// locked to no rotation class. A face counts as found when a reported rectangle (right and
// bottom inclusive) overlaps its truth square with intersection over union
// of at least 0.4; each face takes at most one rectangle, every other
// rectangle is a false positive.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "face_samples.h"
#include "facedetect/qfd_face_detector.h"
#include "fd_engine.h"
#include "platform/mmem.h"

namespace {

using facetrain::GreyImage;

constexpr double kIouMin = 0.4;
constexpr int32_t kSizes[4] = {32, 48, 72, 110};
// The frames are grey. The detector only searches where the chroma passes
// its skin test, so the frames go in with a constant skin-toned chroma
// (Cb 110, Cr 155, skin to the test at every brightness): the gate is open
// everywhere and the cascades alone decide, as for OpenCV on the grey
// frames. Neutral chroma (128, 128) closes the gate everywhere.
constexpr uint8_t kSkinU = 110, kSkinV = 155;

struct Box {
  double x = 0, y = 0, side = 0;  // truth square, left/top and side
};

struct Frame {
  std::string name;
  GreyImage image;
  bool has_face = false;
  Box face;
};

// A named set of frames and the orientation codes a face of it should get.
struct FrameSet {
  std::string name;
  std::vector<Frame> frames;
  std::vector<int32_t> codes;
};

double Iou(const MRECT& r, const Box& b) {
  const double l = r.left, t = r.top, rr = r.right + 1.0, bb = r.bottom + 1.0;
  const double iw = std::min(rr, b.x + b.side) - std::max(l, b.x);
  const double ih = std::min(bb, b.y + b.side) - std::max(t, b.y);
  if (iw <= 0 || ih <= 0) return 0.0;
  const double inter = iw * ih;
  return inter / ((rr - l) * (bb - t) + b.side * b.side - inter);
}

// Quarter and half turns of a whole frame and its truth square, as viewed:
// turns = 1 counter-clockwise (the crown goes to the left edge), 3
// clockwise (to the right edge), 2 upside down.
Frame TurnQuarter(const Frame& f, int turns) {
  const GreyImage& s = f.image;
  const int32_t W = s.width, H = s.height;
  Frame o;
  o.name = f.name;
  o.has_face = f.has_face;
  GreyImage& d = o.image;
  d.width = turns == 2 ? W : H;
  d.height = turns == 2 ? H : W;
  d.pixels.resize(static_cast<size_t>(W) * H);
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) {
      int32_t sx = 0, sy = 0;
      if (turns == 1) sx = W - 1 - y, sy = x;
      else if (turns == 3) sx = y, sy = H - 1 - x;
      else sx = W - 1 - x, sy = H - 1 - y;
      d.pixels[static_cast<size_t>(y) * d.width + x] = s.at(sx, sy);
    }
  const Box& b = f.face;
  o.face.side = b.side;
  if (turns == 1) o.face.x = b.y, o.face.y = W - (b.x + b.side);
  else if (turns == 3) o.face.x = H - (b.y + b.side), o.face.y = b.x;
  else o.face.x = W - (b.x + b.side), o.face.y = H - (b.y + b.side);
  return o;
}

double Bilinear(const GreyImage& s, double x, double y) {
  x = std::clamp(x, 0.0, s.width - 1.0);
  y = std::clamp(y, 0.0, s.height - 1.0);
  const int32_t x0 = std::min(static_cast<int32_t>(x), s.width - 2), y0 = std::min(static_cast<int32_t>(y), s.height - 2);
  const double fx = x - x0, fy = y - y0;
  return (s.at(x0, y0) * (1 - fx) + s.at(x0 + 1, y0) * fx) * (1 - fy) +
         (s.at(x0, y0 + 1) * (1 - fx) + s.at(x0 + 1, y0 + 1) * fx) * fy;
}

// The frame turned by `degrees` counter-clockwise as viewed about its face's
// centre (borders replicate); the truth square keeps its centre and side.
Frame TurnAboutFace(const Frame& f, double degrees) {
  Frame o = f;
  const double a = degrees * M_PI / 180.0, c = std::cos(a), sn = std::sin(a);
  const double cx = f.face.x + f.face.side / 2, cy = f.face.y + f.face.side / 2;
  for (int32_t y = 0; y < o.image.height; ++y)
    for (int32_t x = 0; x < o.image.width; ++x) {
      const double u = x + 0.5 - cx, v = y + 0.5 - cy;
      const double sx = cx + u * c - v * sn - 0.5, sy = cy + u * sn + v * c - 0.5;
      o.image.pixels[static_cast<size_t>(y) * o.image.width + x] =
          static_cast<uint8_t>(std::lround(Bilinear(f.image, sx, sy)));
    }
  return o;
}

// Turned (yaw) faces of the held-out crops pasted into the scenes: each
// crop as it is and mirrored, its framing square at 32, 48, 72 or 110
// pixels, at a seeded random place.
std::vector<Frame> YawFrames(const std::vector<GreyImage>& crops, const std::vector<Frame>& scenes) {
  std::vector<Frame> out;
  if (scenes.empty()) return out;
  uint32_t seed = 12345;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  int32_t i = 0;
  for (const GreyImage& crop : crops)
    for (int mirror = 0; mirror < 2; ++mirror, ++i) {
      GreyImage c = crop;
      if (mirror)
        for (int32_t y = 0; y < c.height; ++y) std::reverse(c.pixels.begin() + y * c.width, c.pixels.begin() + (y + 1) * c.width);
      const int32_t size = kSizes[(i / 2) % 4];
      const double k = size / facetrain::kFrameSide;
      const int32_t n = static_cast<int32_t>(std::lround(36 * k));
      const GreyImage big = facetrain::ResizeBilinear(c, n, n);
      Frame f = scenes[static_cast<size_t>(i) % scenes.size()];
      const int32_t half = n / 2 + 1;
      const int32_t px = half + next(f.image.width - 2 * half), py = half + next(f.image.height - 2 * half);
      // Place the crop so that its framing centre lands at (px, py).
      const int32_t ox = px - static_cast<int32_t>(std::lround(facetrain::kFrameCx * k));
      const int32_t oy = py - static_cast<int32_t>(std::lround(facetrain::kFrameCy * k));
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const int32_t X = ox + x, Y = oy + y;
          if (X >= 0 && Y >= 0 && X < f.image.width && Y < f.image.height)
            f.image.pixels[static_cast<size_t>(Y) * f.image.width + X] = big.at(x, y);
        }
      char name[32];
      std::snprintf(name, sizeof(name), "yaw_%04d.pgm", i);
      f.name = name;
      f.has_face = true;
      f.face.side = size;
      f.face.x = px - size / 2.0;
      f.face.y = py - size / 2.0;
      out.push_back(std::move(f));
    }
  return out;
}

// Tight 64 x 64 face crops (the held-out GENKI-4K and SMILEsmileD faces) the
// way the smile and eye tools hand them to the detector: enlarged twice and
// padded by their side in their mean grey (a 384 x 384 frame). A face is
// found when a reported rectangle's centre lies in the middle half of the
// enlarged crop and its side is 0.4 to 1.5 of the crop's.
std::vector<Frame> CropFrames(const std::vector<GreyImage>& crops) {
  std::vector<Frame> out;
  for (const GreyImage& c : crops) {
    const GreyImage big = facetrain::ResizeBilinear(c, 2 * c.width, 2 * c.height);
    int64_t sum = 0;
    for (uint8_t p : big.pixels) sum += p;
    const uint8_t mean = static_cast<uint8_t>(sum / static_cast<int64_t>(std::max<size_t>(1, big.pixels.size())));
    Frame f;
    f.image.width = 3 * big.width;
    f.image.height = 3 * big.height;
    f.image.pixels.assign(static_cast<size_t>(f.image.width) * f.image.height, mean);
    for (int32_t y = 0; y < big.height; ++y)
      std::memcpy(&f.image.pixels[static_cast<size_t>(y + big.height) * f.image.width + big.width],
                  &big.pixels[static_cast<size_t>(y) * big.width], static_cast<size_t>(big.width));
    f.has_face = true;
    f.face.x = big.width;
    f.face.y = big.height;
    f.face.side = big.width;
    out.push_back(std::move(f));
  }
  return out;
}

bool CropMatch(const MRECT& r, const Box& b) {
  const double side = r.right - r.left + 1.0;
  const double cx = (r.left + r.right + 1.0) / 2, cy = (r.top + r.bottom + 1.0) / 2;
  return side >= 0.4 * b.side && side <= 1.5 * b.side && std::abs(cx - (b.x + b.side / 2)) <= b.side / 4 &&
         std::abs(cy - (b.y + b.side / 2)) <= b.side / 4;
}

// The engine's scale: the selection engine's 16 (a 320-pixel detection
// image) unless FDE_SCALE asks for another; read once, so the header and
// every engine agree.
int32_t EngineScale() {
  static const int32_t scale = [] {
    const char* env = std::getenv("FDE_SCALE");
    return env ? std::atoi(env) : 16;
  }();
  return scale;
}

struct Detector {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(64 << 20);
  MMEM_POOL pool = nullptr;
  QFD_ENGINE engine = nullptr;
  MRECT rects[10];
  int32_t orient[10], score[10], neighbours[10];
  // The driver's own neighbour count of each reported face (the interface
  // reports it for codes 1 to 4 only): 1 a fill-up window, 2 a pair the LUT
  // verification confirmed, 3 or more a group placed unverified.
  int32_t internal_neighbours[10];
  std::vector<uint8_t> chroma;
  uint8_t chroma_u = 0, chroma_v = 0;
  int32_t priority = 8;
  double init_ms = 0;
  int32_t inits = 0;
  bool Open(int32_t p) {
    priority = p;
    pool = MMemMgrCreate(buffer.data(), buffer.size());
    return pool != nullptr;
  }
  ~Detector() {
    if (engine) QFD_UninitialFaceEngine(pool, engine);
    if (pool) MMemMgrDestroy(pool);
  }
  // Detects on a grey frame handed over as NV21 with constant chroma
  // (u, v); returns the count (negative on an error) and adds the call's
  // time to *ms.
  int32_t Run(GreyImage& g, uint8_t u, uint8_t v, double* ms) {
    const size_t half = static_cast<size_t>(g.width) * (g.height / 2);
    if (chroma.size() != half || chroma_u != u || chroma_v != v) {
      chroma.resize(half);
      for (size_t i = 0; i + 1 < half; i += 2) chroma[i] = v, chroma[i + 1] = u;
      chroma_u = u, chroma_v = v;
    }
    QSVL_OFFSCREEN img{};
    img.u32PixelArrayFormat = QSVL_FORMAT_NV21;
    img.i32Width = g.width;
    img.i32Height = g.height;
    img.ppu8Plane[0] = g.pixels.data();
    img.pi32Pitch[0] = g.width;
    img.ppu8Plane[1] = chroma.data();
    img.pi32Pitch[1] = g.width;
    // A new engine for every frame: the first call of an engine is a full
    // search, and under priority 8 the first call that finds faces locks
    // the engine to their rotation class for its life, so a reused engine
    // would judge every later frame by the first one's orientation.
    if (engine) QFD_UninitialFaceEngine(pool, engine);
    engine = nullptr;
    const auto ti = std::chrono::steady_clock::now();
    if (QFD_InitialFaceEngine(pool, &engine, priority, EngineScale(), 10) != 0) {
      engine = nullptr;
      return -1;
    }
    init_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ti).count();
    ++inits;
    QFD_FACERES res{rects, 0, orient, score, neighbours};
    int32_t refresh = 8;  // as the selection engine passes it
    const auto t0 = std::chrono::steady_clock::now();
    const MERR_CODE rc = QFD_StillImageFaceDetection(pool, engine, &img, &res, nullptr, nullptr, 0, &refresh);
    *ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) return -1;
    const facedetect::FDFaceList* list = reinterpret_cast<facedetect::FDHandle*>(engine)->current;
    for (int32_t i = 0; i < res.i32FaceCount; ++i)
      internal_neighbours[i] = i < list->count ? list->neighbours[i] : 0;
    return res.i32FaceCount;
  }
};

void Evaluate(Detector& det, FrameSet& set, uint8_t u = kSkinU, uint8_t v = kSkinV, bool crops = false) {
  int32_t faces = 0, found = 0, found_code = 0, fp = 0, fp_scene = 0, scenes = 0, errors = 0;
  int32_t by_size[4][2] = {};
  std::map<int32_t, int32_t> codes_seen;
  // Faces by how the driver made them, from the neighbours it reports for
  // orientation codes 1 to 4 (0 for the others): 1 is a window of the
  // fill-up (score 101 or more, never verified), 2 a group the LUT
  // verification confirmed, 3 or more a group placed without verification.
  int32_t fp_kind[4] = {}, found_kind[4] = {};
  auto kind = [](int32_t code, int32_t neighbours) {
    return code < 1 || code > 4 ? 3 : std::min(2, std::max(0, neighbours - 1));
  };
  std::map<int32_t, int32_t> fp_codes;
  // False positives of codes 5 to 13 by the driver's path: [code][kind].
  std::map<int32_t, std::array<int32_t, 3>> fp_turned, found_turned;
  double ms = 0;
  for (Frame& f : set.frames) {
    const int32_t n = det.Run(f.image, u, v, &ms);
    if (n < 0) {
      ++errors;
      continue;
    }
    int32_t best = -1;
    double best_iou = kIouMin;
    if (f.has_face)
      for (int32_t i = 0; i < n; ++i) {
        if (crops) {
          if (best < 0 && CropMatch(det.rects[i], f.face)) best = i;
          continue;
        }
        const double v = Iou(det.rects[i], f.face);
        if (v >= best_iou) best = i, best_iou = v;
      }
    // FDE_RECTS=1 prints every frame's reported rectangles with their codes
    // (to compare two sets of tables rectangle by rectangle).
    if (std::getenv("FDE_RECTS")) {
      std::printf("  rects %s:", f.name.c_str());
      for (int32_t i = 0; i < n; ++i)
        std::printf(" %d@%d,%d,%d,%d", det.orient[i], det.rects[i].left, det.rects[i].top, det.rects[i].right,
                    det.rects[i].bottom);
      std::printf("\n");
    }
    fp += n - (best >= 0 ? 1 : 0);
    for (int32_t i = 0; i < n; ++i)
      if (i != best) {
        ++fp_kind[kind(det.orient[i], det.neighbours[i])];
        ++fp_codes[det.orient[i]];
        if (det.orient[i] >= 5) ++fp_turned[det.orient[i]][std::min(2, std::max(0, det.internal_neighbours[i] - 1))];
        // FDE_DUMP=DIR writes every false positive's rectangle (with a
        // quarter of its side around it) as a PGM, for looking at them.
        if (const char* dump = std::getenv("FDE_DUMP")) {
          const MRECT& r = det.rects[i];
          const int32_t side = r.right - r.left + 1, m = side / 4;
          GreyImage g;
          g.width = g.height = side + 2 * m;
          g.pixels.assign(static_cast<size_t>(g.width) * g.height, 0);
          for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
              const int32_t fx = r.left - m + x, fy = r.top - m + y;
              if (fx >= 0 && fy >= 0 && fx < f.image.width && fy < f.image.height)
                g.pixels[static_cast<size_t>(y) * g.width + x] = f.image.pixels[static_cast<size_t>(fy) * f.image.width + fx];
            }
          facetrain::WritePgm(std::string(dump) + "/" + f.name.substr(0, f.name.size() - 4) + "_" + std::to_string(i) +
                                  "_c" + std::to_string(det.orient[i]) + "_n" + std::to_string(det.internal_neighbours[i]) +
                                  ".pgm", g);
        }
      }
    if (!f.has_face) {
      ++scenes;
      fp_scene += n;
      continue;
    }
    ++faces;
    // FDE_LIST=1 prints every face frame's outcome: index, found, code and
    // the matched rectangle (left, top, right, bottom; zeros when none), so
    // two table sets can be compared face by face.
    if (std::getenv("FDE_LIST")) {
      const MRECT none{0, 0, 0, 0};
      const MRECT& r = best >= 0 ? det.rects[best] : none;
      std::printf("  frame %td %d %d %d %d %d %d\n", &f - set.frames.data(), best >= 0 ? 1 : 0,
                  best >= 0 ? det.orient[best] : 0, r.left, r.top, r.right, r.bottom);
    }
    int32_t si = 0;
    while (si < 3 && kSizes[si] != static_cast<int32_t>(f.face.side)) ++si;
    ++by_size[si][1];
    if (best < 0) continue;
    ++found;
    ++found_kind[kind(det.orient[best], det.neighbours[best])];
    if (det.orient[best] >= 5) ++found_turned[det.orient[best]][std::min(2, std::max(0, det.internal_neighbours[best] - 1))];
    ++by_size[si][0];
    ++codes_seen[det.orient[best]];
    if (std::find(set.codes.begin(), set.codes.end(), det.orient[best]) != set.codes.end()) ++found_code;
  }
  const double nf = static_cast<double>(std::max<size_t>(1, set.frames.size()));
  std::printf("%s (%zu frames, %d faces, %d scenes)\n", set.name.c_str(), set.frames.size(), faces, scenes);
  std::printf("  found %d (%.3f), with code", found, found / std::max(1.0, 1.0 * faces));
  for (int32_t c : set.codes) std::printf(" %d", c);
  std::printf(": %d (%.3f)\n", found_code, found_code / std::max(1.0, 1.0 * faces));
  std::printf("  false positives %.3f per frame (%.3f on scenes alone, %.3f on face frames); %.1f ms per frame",
              fp / nf, fp_scene / std::max(1.0, 1.0 * scenes), (fp - fp_scene) / std::max(1.0, 1.0 * faces), ms / nf);
  if (errors) std::printf("; %d calls failed", errors);
  std::printf("\n  by face size:");
  for (int s = 0; s < 4 && !crops; ++s)
    if (by_size[s][1]) std::printf(" %d px %d/%d", kSizes[s], by_size[s][0], by_size[s][1]);
  std::printf("\n  codes of found faces:");
  for (const auto& [code, count] : codes_seen) std::printf(" %d:%d", code, count);
  std::printf("\n  found faces, codes 1-4: fill-up %d, verified pairs %d, unverified groups of 3+ %d; codes 5-13 %d",
              found_kind[0], found_kind[1], found_kind[2], found_kind[3]);
  std::printf("\n  false positives, codes 1-4: fill-up %d, verified pairs %d, unverified groups of 3+ %d; codes 5-13 "
              "%d; by code", fp_kind[0], fp_kind[1], fp_kind[2], fp_kind[3]);
  for (const auto& [code, count] : fp_codes) std::printf(" %d:%d", code, count);
  std::printf("\n  found faces of codes 5-13 (fill-up/verified pairs/unverified groups of 3+):");
  for (const auto& [code, k] : found_turned) std::printf(" %d:%d/%d/%d", code, k[0], k[1], k[2]);
  std::printf("\n  false positives of codes 5-13 (fill-up/verified pairs/unverified groups of 3+):");
  for (const auto& [code, k] : fp_turned) std::printf(" %d:%d/%d/%d", code, k[0], k[1], k[2]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const bool upright_only = argc == 4 && std::string(argv[3]) == "--upright";
  if (argc != 2 && argc != 3 && !upright_only) {
    std::fprintf(stderr, "usage: %s DATA_DIR [ORIENT_PRIORITY [--upright]]\n", argv[0]);
    return 2;
  }
  // The selection engine's priority 8 searches all four rotation classes;
  // 3..6 search class 1..4 alone (for looking at one class).
  const int32_t priority = argc >= 3 ? std::atoi(argv[2]) : 8;
  const std::string data = argv[1], dir = data + "/composite";
  std::map<std::string, Box> truth;
  {
    std::ifstream t(dir + "/truth.txt");
    std::string line;
    while (std::getline(t, line)) {
      std::istringstream ls(line);
      std::string name;
      Box b;
      if (ls >> name >> b.x >> b.y >> b.side) truth[name] = b;
    }
  }
  if (truth.empty()) {
    std::fprintf(stderr, "no truth in %s/truth.txt\n", dir.c_str());
    return 1;
  }
  FrameSet upright{"upright", {}, {1}};
  std::vector<Frame> scenes;
  for (const std::string& path : facetrain::ListPgm(dir)) {
    Frame f;
    f.name = path.substr(path.rfind('/') + 1);
    if (!facetrain::ReadPgm(path, &f.image) || f.image.width < 2 || f.image.height < 2) {
      std::fprintf(stderr, "unreadable frame %s\n", path.c_str());
      return 1;
    }
    const auto it = truth.find(f.name);
    f.has_face = it != truth.end();
    if (f.has_face) f.face = it->second;
    else scenes.push_back(f);
    upright.frames.push_back(std::move(f));
  }
  Detector det;
  if (!det.Open(priority)) {
    std::fprintf(stderr, "the detector engine could not be created\n");
    return 1;
  }
  std::printf("QFD detector: a new engine (%d, %d, 10) per frame, refresh interval 8 (its first call, a full "
              "search); found = IoU >= %.1f; time per frame is the detection call alone\n", priority, EngineScale(),
              kIouMin);
  Evaluate(det, upright);
  if (upright_only) return 0;
  FrameSet neutral{"upright, neutral chroma (no skin anywhere)", upright.frames, {1}};
  Evaluate(det, neutral, 128, 128);
  const struct {
    const char* name;
    int turns;
    int32_t code;
  } quarter[3] = {{"quarter turn counter-clockwise (crown to the left edge)", 1, 2},
                  {"quarter turn clockwise (crown to the right edge)", 3, 3},
                  {"half turn", 2, 4}};
  for (const auto& q : quarter) {
    FrameSet s{q.name, {}, {q.code}};
    for (const Frame& f : upright.frames) s.frames.push_back(TurnQuarter(f, q.turns));
    Evaluate(det, s);
  }
  const struct {
    const char* name;
    double degrees;
    int32_t code;
  } tilt[2] = {{"turned +30 degrees (crown to the upper left)", 30.0, 5},
               {"turned -30 degrees (crown to the upper right)", -30.0, 12}};
  for (const auto& t : tilt) {
    FrameSet s{t.name, {}, {t.code}};
    for (const Frame& f : upright.frames)
      if (f.has_face) s.frames.push_back(TurnAboutFace(f, t.degrees));
    Evaluate(det, s);
  }
  // Crop sets: the turned faces pasted into the scenes (yaw_val.u8 as the
  // first preparation framed it, about half of its GENKI-4K crops boxed on
  // border streaks; yaw_val_framed.u8, when present, the same held-out
  // people and photos framed with the box check) and the tight 64 x 64
  // crops padded as the smile and eye tools pad them.
  const struct {
    const char* file;
    int32_t side;
    int32_t code;
    bool padded;
    const char* name;
  } crop_sets[4] = {
      {"/yaw_val.u8", 36, 13, false, "turned (yaw) faces, held out, as they are and mirrored"},
      {"/yaw_val_framed.u8", 36, 13, false,
       "turned (yaw) faces framed with the box check, held out, as they are and mirrored"},
      {"/genki_val_64.u8", 64, 1, true, "held-out GENKI-4K frontal crops, enlarged twice and padded"},
      {"/smiled_val_64.u8", 64, 1, true, "held-out SMILEsmileD crops, enlarged twice and padded"}};
  for (const auto& t : crop_sets) {
    const std::vector<GreyImage> crops = facetrain::ReadCrops(data + t.file, t.side);
    if (crops.empty()) continue;
    FrameSet s{t.name, t.padded ? CropFrames(crops) : YawFrames(crops, scenes), {t.code}};
    Evaluate(det, s, kSkinU, kSkinV, t.padded);
  }
  std::printf("engine creation %.2f ms on average (%d engines)\n", det.init_ms / std::max(1, det.inits), det.inits);
  return 0;
}
