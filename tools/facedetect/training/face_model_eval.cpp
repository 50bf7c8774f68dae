// Window-level evaluation of the trained face tables through the
// detector's own loaders, binding and classifiers: hit rate on held-out
// faces (upright and turned into each rotation class, and the negative-angle
// mirrors on mirrored faces), false alarms per window and per frame on
// held-out face-free scenes, the mean score of accepted faces, and the time
// per window; the frontal scan's hit rate against the face's size.
//
//   face_model_eval DATA_DIR MODELS_DIR
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "face_samples.h"
#include "platform/mmem.h"
#include "qf_cascade.h"
#include "qf_haar_eval.h"
#include "qf_integral.h"
#include "qf_sparse_eval.h"

namespace {

using facetrain::GreyImage;

std::vector<uint8_t> Load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The image turned the way rotation class c turns the window: the pixel
// (u, v) of the upright image lands at (v, n-1-u) for class 2, (n-1-v, u) for
// class 3 and (n-1-u, n-1-v) for class 4.
GreyImage Turn(const GreyImage& g, int c) {
  const int n = g.width;
  GreyImage out = g;
  for (int v = 0; v < n; ++v)
    for (int u = 0; u < n; ++u) {
      int x = u, y = v;
      if (c == 2) { x = v; y = n - 1 - u; }
      if (c == 3) { x = n - 1 - v; y = u; }
      if (c == 4) { x = n - 1 - u; y = n - 1 - v; }
      out.pixels[y * n + x] = g.pixels[v * n + u];
    }
  return out;
}

// The engine's images of one scanned level: 16-bit integral and squared sums
// with 1024-element rows, and the four planes in one block.
struct Level {
  int w, h, step;
  std::vector<uint16_t> sum16;
  std::vector<uint32_t> sq;
  std::vector<int32_t> sum32;
  std::vector<uint8_t> planes;
  facedetect::qfImage isum16, isq, isum32, level[4];
  facedetect::qfImage* ptrs[4];
  explicit Level(const GreyImage& g) : w(g.width), h(g.height) {
    using namespace facedetect;
    const int R = QF_SPARSE_ROW;
    sum16.assign(static_cast<size_t>(R) * (h + 3), 0);
    sq.assign(static_cast<size_t>(R) * (h + 3), 0);
    sum32.assign(static_cast<size_t>(R) * (h + 1), 0);
    iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(g.pixels.data(), w, sum16.data(), 2 * R, sq.data(), 4 * R,
                                                  qfSize{w, h});
    isum16 = qfImage{32, w + 1, h + 1, QF_DEPTH_16S, 1, 2 * R, reinterpret_cast<uint8_t*>(sum16.data())};
    isq = qfImage{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * R, reinterpret_cast<uint8_t*>(sq.data())};
    isum32 = qfImage{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * R, reinterpret_cast<uint8_t*>(sum32.data())};
    step = (w + 3) / 4 * 4;
    const int plane = step * h;
    planes.assign(4 * static_cast<size_t>(plane), 0);
    for (int y = 0; y < h; ++y) std::memcpy(&planes[y * step], &g.pixels[y * w], w);
    for (int l = 0; l < 4; ++l) {
      level[l] = qfImage{32, w, h, QF_DEPTH_8U, 1, step, planes.data() + l * plane};
      ptrs[l] = &level[l];
      if (l > 0) fpqf_ComputeimgpyramidbasedonIntegral(&level[l], &isum16, w, h, l, 0, 0);
    }
  }
};

struct Tables {
  std::vector<uint8_t> data[10];
};

const char* kNames[10] = {"qfFaceModelTable_smallface",        "qfFaceModelTableyaw60_smallface",
                          "qfFaceModelTableyawn60_smallface",  "qfFaceModelTableRoll30_smallface",
                          "qfFaceModelTableRolln30_smallface", "qfSmallFaceSparseModelTable",
                          "qfSmallFaceSparseModelTableyaw60",  "qfSmallFaceSparseModelTableyawn60",
                          "qfSmallFaceSparseModelTableRoll30", "qfSmallFaceSparseModelTableRolln30"};

// Runs sparse cascade `which` (0 frontal .. 4 roll -30) of the five on every
// 20 x 20 window of `g` in class c; returns passes, adds the scores.
struct SparseSet {
  MMEM_POOL pool;
  facedetect::qfSparseCascade* c[5] = {};
  SparseSet(MMEM_POOL p, Tables& t) : pool(p) {
    using namespace facedetect;
    const int base[5] = {-1, -1, 1, -1, 3};
    for (int i = 0; i < 5; ++i)
      if (!t.data[5 + i].empty() && (base[i] < 0 || c[base[i]]))
        c[i] = fpqf_LoadLUTHidSparseCascade(pool, base[i] < 0 ? nullptr : c[base[i]], t.data[5 + i].data(), 5);
  }
  // Scans all windows of a level; counts passes of pose `which`.
  int64_t Scan(Level& lv, int which, int cls, int64_t* windows, int64_t* score_sum, int64_t* high = nullptr,
               std::vector<std::pair<int, int>>* passed = nullptr) {
    using namespace facedetect;
    qfSparseCascade* k = c[which];
    if (!k) return 0;
    if (!qfInitialSparseCascade_32shift(k, &lv.isum32, &lv.isq, &lv.isum16, lv.ptrs)) return -1;
    qfSetImagesForSparseClassifierCascade(k, nullptr, 1.0);
    const int32_t full = k->count;
    if (which == 0) k->count = full - 2;  // the frontal scan runs 10 of 12 stages
    int64_t pass = 0;
    std::vector<qfSparseWindow> ws;
    for (int y = 0; y + 20 <= lv.h; ++y)
      for (int x = 0; x + 20 <= lv.w; ++x) ws.push_back({static_cast<uint32_t>((y << 10) | x), 0});
    if (!ws.empty()) fpqf_ComputeSparseInvVar_32shift(k, 4, ws.data(), static_cast<uint32_t>(ws.size()));
    for (const qfSparseWindow& w : ws) {
      int32_t score = 0;
      if (runSparseClassifier_32shift(k, &w, cls, &score, 0) == 1) {
        pass++;
        *score_sum += score;
        if (high && score >= 101) (*high)++;
        if (passed) passed->push_back({static_cast<int>(w.position & 0x3FF), static_cast<int>(w.position >> 10)});
      }
    }
    *windows += static_cast<int64_t>(ws.size());
    k->count = full;
    return pass;
  }
};

struct HaarSet {
  MMEM_POOL pool;
  facedetect::qfHaarCascade* c[5] = {};
  HaarSet(MMEM_POOL p, Tables& t) : pool(p) {
    using namespace facedetect;
    const int base[5] = {-1, -1, 1, -1, 3};
    for (int i = 0; i < 5; ++i)
      if (!t.data[i].empty() && (base[i] < 0 || c[base[i]]))
        c[i] = fpqf_LoadLUTHidCascade(pool, base[i] < 0 ? nullptr : c[base[i]], t.data[i].data(), 5);
  }
  // Every window of scale index s (side N) of g at step `step`.
  int64_t Scan(const GreyImage& g, int which, int cls, int s, int step, int64_t* windows, int64_t* score_sum) {
    using namespace facedetect;
    const int w = g.width, h = g.height;
    std::vector<uint32_t> sum((w + 1) * (h + 1)), sq((w + 1) * (h + 1));
    std::vector<uint16_t> s16((w + 1) * (h + 1));
    qfImage src{32, w, h, QF_DEPTH_8U, 1, w, const_cast<uint8_t*>(g.pixels.data())};
    qfImage isum{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * (w + 1), reinterpret_cast<uint8_t*>(sum.data())};
    qfImage isq{32, w + 1, h + 1, QF_DEPTH_32S, 1, 4 * (w + 1), reinterpret_cast<uint8_t*>(sq.data())};
    qfImage i16{32, w + 1, h + 1, QF_DEPTH_16S, 1, 2 * (w + 1), reinterpret_cast<uint8_t*>(s16.data())};
    fpqf_qfIntegral_smallrect(&src, &isum, &isq);
    qfHaarCascade* k = c[which];
    if (!k) return 0;
    if (!fpqf_qfInitialCascade(k, &isum, &isq, &i16)) return -1;
    qfSetImagesForHaarClassifierCascade(k, qfHaarScaleFactor(5, s));
    const int n = static_cast<int>(qfHaarScaleFactor(5, s) * 20 + 0.5);
    int64_t pass = 0;
    for (int y = 0; y + n <= h; y += step)
      for (int x = 0; x + n <= w; x += step) {
        int32_t score = 0;
        (*windows)++;
        if (qfRunLUTHaarClassifierCascade(k, qfPackPoint(x, y), cls, s, &score) == 1) {
          pass++;
          *score_sum += score;
        }
      }
    return pass;
  }
};

// Verification of a scan window as the driver does it, without the
// grouping: a 50 x 50 bilinear cut-out around the window at zoom
// width / 29, the LUT Haar cascade of the same pose at its five scales over
// every position; confirmed when at least two windows pass.
bool Verify(HaarSet& haar, int which, const GreyImage& image, double cx, double cy, double width) {
  GreyImage cut;
  cut.width = cut.height = 50;
  cut.pixels.resize(2500);
  const double z = width / 29.0;
  for (int v = 0; v < 50; ++v)
    for (int u = 0; u < 50; ++u) {
      double x = cx + (u + 0.5 - 25) * z - 0.5, y = cy + (v + 0.5 - 25) * z - 0.5;
      x = std::min(std::max(x, 0.0), image.width - 1.0);
      y = std::min(std::max(y, 0.0), image.height - 1.0);
      const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
      const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
      const double fx = x - x0, fy = y - y0;
      const double p = (image.at(x0, y0) * (1 - fx) + image.at(x1, y0) * fx) * (1 - fy) +
                       (image.at(x0, y1) * (1 - fx) + image.at(x1, y1) * fx) * fy;
      cut.pixels[v * 50 + u] = static_cast<uint8_t>(p + 0.5);
    }
  int64_t passes = 0;
  for (int s = 0; s < 5 && passes < 2; ++s) {
    int64_t wn = 0, sc = 0;
    passes += haar.Scan(cut, which, 1, s, 1, &wn, &sc);
  }
  return passes >= 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATA_DIR MODELS_DIR\n", argv[0]);
    return 2;
  }
  const std::string data = argv[1], models = argv[2];
  Tables t;
  for (int i = 0; i < 10; ++i) {
    t.data[i] = Load(models + "/" + kNames[i] + ".bin");
    if (t.data[i].empty()) std::printf("table %s missing: its pose is left out\n", kNames[i]);
  }
  std::vector<uint8_t> buffer(256u << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  SparseSet sparse(pool, t);
  HaarSet haar(pool, t);
  const std::vector<GreyImage> frontal = facetrain::ReadCrops(data + "/frontal_val.u8", 36);
  const std::vector<GreyImage> lfw = facetrain::ReadCrops(data + "/lfw_val.u8", 36);
  const std::vector<GreyImage> yaw = facetrain::ReadCrops(data + "/yaw_val.u8", 36);
  const std::vector<GreyImage> genki = facetrain::ReadCrops(data + "/genki_val.u8", 36);
  const std::vector<GreyImage> smiled = facetrain::ReadCrops(data + "/smiled_val.u8", 36);
  const std::vector<std::string> scenes = facetrain::ListPgm(data + "/neg_val");
  std::printf("held out: %zu Caltech faces, %zu LFW faces, %zu GENKI-4K faces, %zu SMILEsmileD faces, %zu turned "
              "faces, %zu scenes\n",
              frontal.size(), lfw.size(), genki.size(), smiled.size(), yaw.size(), scenes.size());

  // Hits: a face counts when its centred window or one of its 8 neighbours
  // (1 pixel) passes, over a 22 x 22 render.
  struct Set {
    const char* name;
    const std::vector<GreyImage>* faces;
    double degrees;
    bool mirror;
    int pose;    // the pose table the set belongs to
    bool turns;  // also scanned turned into classes 2 to 4
  };
  std::vector<Set> sets = {{"Caltech frontal", &frontal, 0, false, 0, true},
                           {"LFW frontal", &lfw, 0, false, 0, false},
                           {"turned (yaw)", &yaw, 0, false, 1, false},
                           {"turned (yaw), mirrored", &yaw, 0, true, 2, false},
                           {"Caltech rolled +30", &frontal, 30, false, 3, true},
                           {"Caltech rolled -30", &frontal, -30, false, 4, false}};
  // The tight 64 x 64 crops of the smile sets, framed like the others.
  if (!genki.empty()) sets.push_back({"GENKI-4K frontal", &genki, 0, false, 0, false});
  if (!smiled.empty()) sets.push_back({"SMILEsmileD", &smiled, 0, false, 0, false});
  const int nsets = static_cast<int>(sets.size());
  std::printf("\nsparse (scan) hit rates, the window or a 1-pixel neighbour, by pose table and class:\n");
  for (int si = 0; si < nsets; ++si) {
    for (int cls = 1; cls <= 4; ++cls) {
      if (cls > 1 && !sets[si].turns) continue;
      int hits[5] = {};
      for (const GreyImage& f : *sets[si].faces) {
        const GreyImage w = Turn(facetrain::RenderWindow(f, 22, 22.0 / 20.0, 0, 0, sets[si].degrees, sets[si].mirror), cls);
        Level lv(w);
        for (int p = 0; p < 5; ++p) {
          int64_t n = 0, sc = 0;
          if (sparse.Scan(lv, p, cls, &n, &sc) > 0) hits[p]++;
        }
      }
      const double n = static_cast<double>(sets[si].faces->size());
      std::printf("  %-24s class %d: frontal %.3f  yaw+60 %.3f  yaw-60 %.3f  roll+30 %.3f  roll-30 %.3f  (own pose %.3f)\n",
                  sets[si].name, cls, hits[0] / n, hits[1] / n, hits[2] / n, hits[3] / n, hits[4] / n,
                  hits[sets[si].pose] / n);
    }
  }

  // The frontal scan against the face's size: the search meets a face at
  // fresh windows 1.44 apart (every second level of its 1.2 ladder), so the
  // window side over the framed face side ranges over about 0.83 to 1.2.
  std::printf("\nfrontal scan hit rate by window side over framed face side (rel > 1: a smaller face):\n");
  for (int si = 0; si < 2; ++si) {
    std::printf("  %-16s", sets[si].name);
    for (int r = 0; r <= 9; ++r) {
      const double rel = 0.8 + 0.05 * r;
      int hits = 0;
      for (const GreyImage& f : *sets[si].faces) {
        Level lv(facetrain::RenderWindow(f, 22, rel * 22.0 / 20.0, 0, 0, 0, false));
        int64_t n = 0, sc = 0;
        if (sparse.Scan(lv, 0, 1, &n, &sc) > 0) hits++;
      }
      std::printf(" %.2f: %.3f", rel, hits / static_cast<double>(sets[si].faces->size()));
    }
    std::printf("\n");
  }

  std::printf("\nsparse false alarms on held-out scenes (longest side 320, ladder 1.2, every window):\n");
  int64_t windows = 0, fa[5] = {}, sc[5] = {}, high[5] = {};
  size_t frames = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (const std::string& path : scenes) {
    GreyImage g;
    if (!facetrain::ReadPgm(path, &g)) continue;
    frames++;
    for (const GreyImage& lvimg : facetrain::Ladder(g)) {
      Level lv(lvimg);
      for (int p = 0; p < 5; ++p) {
        int64_t wn = 0;
        fa[p] += sparse.Scan(lv, p, 1, &wn, &sc[p], &high[p]);
        if (p == 0) windows += wn;
      }
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const char* pose_names[5] = {"frontal", "yaw+60", "yaw-60", "roll+30", "roll-30"};
  for (int p = 0; p < 5; ++p)
    std::printf("  %-8s %lld windows of %lld pass (%.2e per window, %.2f per frame), mean score %.1f, %lld score >= 101\n",
                pose_names[p], static_cast<long long>(fa[p]), static_cast<long long>(windows),
                static_cast<double>(fa[p]) / windows, static_cast<double>(fa[p]) / frames,
                fa[p] ? static_cast<double>(sc[p]) / fa[p] : 0.0, static_cast<long long>(high[p]));
  std::printf("  time: %.2f ms per frame for integrals, planes and the five scans of class 1 (%zu frames, every window, no skin mask)\n",
              1000 * secs / frames, frames);

  // Verification: faces at each of the five scales, 1-pixel neighbourhood.
  std::printf("\nLUT Haar (verification) hit rates per scale index (window 41, 35, 29, 24, 20):\n");
  for (int si = 0; si < nsets; ++si) {
    std::printf("  %-24s", sets[si].name);
    for (int s = 0; s < 5; ++s) {
      const int n = static_cast<int>(facedetect::qfHaarScaleFactor(5, s) * 20 + 0.5);
      int hits = 0;
      for (const GreyImage& f : *sets[si].faces) {
        const GreyImage w = facetrain::RenderWindow(f, n + 2, (n + 2.0) / n, 0, 0, sets[si].degrees, sets[si].mirror);
        int64_t wn = 0, sc2 = 0;
        if (haar.Scan(w, sets[si].pose, 1, s, 1, &wn, &sc2) > 0) hits++;
      }
      std::printf(" %.3f", hits / static_cast<double>(sets[si].faces->size()));
    }
    std::printf("\n");
  }
  std::printf("  frontal, turned into class 2/3/4 at scale index 2:");
  for (int cls = 2; cls <= 4; ++cls) {
    int hits = 0;
    for (const GreyImage& f : frontal) {
      const GreyImage w = Turn(facetrain::RenderWindow(f, 31, 31.0 / 29, 0, 0, 0, false), cls);
      int64_t wn = 0, sc2 = 0;
      if (haar.Scan(w, 0, cls, 2, 1, &wn, &sc2) > 0) hits++;
    }
    std::printf(" %.3f", hits / static_cast<double>(frontal.size()));
  }
  std::printf("\n\nLUT Haar false alarms on held-out scenes (every window, all five scales):\n");
  int64_t hw = 0, hfa[5] = {}, hsc = 0;
  for (const std::string& path : scenes) {
    GreyImage g;
    if (!facetrain::ReadPgm(path, &g)) continue;
    const GreyImage small = facetrain::ResizeBilinear(g, 160, 160 * g.height / g.width);
    for (int p = 0; p < 5; ++p)
      for (int s = 0; s < 5; ++s) {
        int64_t wn = 0;
        hfa[p] += haar.Scan(small, p, 1, s, 1, &wn, &hsc);
        if (p == 0) hw += wn;
      }
  }
  for (int p = 0; p < 5; ++p)
    std::printf("  %-8s %lld of %lld windows pass (%.2e per window)\n", pose_names[p],
                static_cast<long long>(hfa[p]), static_cast<long long>(hw), static_cast<double>(hfa[p]) / hw);

  // Mean score of accepted frontal faces (the scan's score scale).
  int64_t ssum = 0, spass = 0, shigh = 0;
  for (const GreyImage& f : frontal) {
    Level lv(facetrain::RenderWindow(f, 20, 1.0, 0, 0, 0, false));
    int64_t n = 0;
    spass += sparse.Scan(lv, 0, 1, &n, &ssum, &shigh);
  }
  // Scan and verification together, per pose: faces found (a scan window
  // within 2 pixels of the face's place that verifies) and verified false
  // alarms on the scenes.
  std::printf("\nscan + verification (no grouping, no skin mask):\n");
  for (int si = 0; si < nsets; ++si) {
    const int p = sets[si].pose;
    if (!sparse.c[p] || !haar.c[p]) continue;
    int found = 0;
    for (const GreyImage& f : *sets[si].faces) {
      const GreyImage img = facetrain::RenderWindow(f, 64, 3.2, 0, 0, sets[si].degrees, sets[si].mirror);
      Level lv(img);
      std::vector<std::pair<int, int>> at;
      int64_t n = 0, sc2 = 0;
      sparse.Scan(lv, p, 1, &n, &sc2, nullptr, &at);
      for (const auto& xy : at) {
        if (std::abs(xy.first - 22) > 2 || std::abs(xy.second - 22) > 2) continue;
        if (Verify(haar, p, img, xy.first + 10.0, xy.second + 10.0, 20.0)) {
          found++;
          break;
        }
      }
    }
    std::printf("  %-24s found %.3f\n", sets[si].name, found / static_cast<double>(sets[si].faces->size()));
  }
  for (int p = 0; p < 5; ++p) {
    if (!sparse.c[p] || !haar.c[p]) continue;
    int64_t verified = 0, scanned = 0;
    for (const std::string& path : scenes) {
      GreyImage g;
      if (!facetrain::ReadPgm(path, &g)) continue;
      const std::vector<GreyImage> levels = facetrain::Ladder(g);
      for (const GreyImage& lvimg : levels) {
        Level lv(lvimg);
        std::vector<std::pair<int, int>> at;
        int64_t n = 0, sc2 = 0;
        sparse.Scan(lv, p, 1, &n, &sc2, nullptr, &at);
        const double k = static_cast<double>(levels[0].width) / lvimg.width;
        for (const auto& xy : at) {
          scanned++;
          verified += Verify(haar, p, levels[0], (xy.first + 10) * k, (xy.second + 10) * k, 20 * k);
        }
      }
    }
    std::printf("  %-8s on scenes: %lld scan windows, %lld verified (%.2f per frame)\n", pose_names[p],
                static_cast<long long>(scanned), static_cast<long long>(verified),
                static_cast<double>(verified) / frames);
  }

  std::printf("\nmean scan score of accepted centred frontal faces: %.1f (%lld faces, %lld of them >= 101)\n",
              spass ? static_cast<double>(ssum) / spass : 0.0, static_cast<long long>(spass),
              static_cast<long long>(shigh));
  MMemMgrDestroy(pool);
  return 0;
}
