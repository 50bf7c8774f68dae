// Helpers of the detector tests and benchmark: cascade tables that accept a drawn face
// pattern (written with the table writer and put in place of the embedded
// tables), I420 scenes with planted patterns, and an engine fixture.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "cascade_tables.h"
#include "facedetect/qfd_face_detector.h"
#include "fd_engine.h"
#include "qf_model_tables.h"

namespace detector_test {

using namespace facedetect_tables;

// The pattern in a 20 x 20 window: background 90; the face square of rows
// and columns 4..15, its upper half bright (250 on the left, 150 on the
// right) and its lower half dark (30). Rotation class c turns it as the
// detector turns its features: class 2 puts the crown at the left edge,
// class 3 at the right edge, class 4 at the bottom.
inline int PatternValue(int u, int v) {
  if (u < 4 || u > 15 || v < 4 || v > 15) return 90;
  if (v >= 10) return 30;
  return u < 10 ? 250 : 150;
}

inline void PatternCoords(int c, int x, int y, int* u, int* v) {
  // (x, y) in the turned window back to the upright (u, v).
  switch (c) {
    case 2: *u = 19 - y; *v = x; return;
    case 3: *u = y; *v = 19 - x; return;
    case 4: *u = 19 - x; *v = 19 - y; return;
    default: *u = x; *v = y; return;
  }
}

inline Lut StepLut(int first_pass_bin, int16_t pass, int16_t fail) {
  Lut l{};
  for (int b = 0; b < kBins; ++b) l[b] = b >= first_pass_bin ? pass : fail;
  return l;
}

inline SparseFeatureSpec SparseFeature(SparsePoint pos, SparsePoint neg) {
  SparseFeatureSpec f;
  f.positive = {pos};
  f.negative = {neg};
  f.bin_offset = 8192;     // phi range starts at 0
  f.bin_scale = 601600;    // phi range 0 .. 0.01
  f.lut = StepLut(5, 30000, -30000);
  return f;
}

// A sparse cascade that accepts the upright pattern: five block
// comparisons, each twice, that all must hold; with_tilt adds the
// comparison of the two bright quarters (which its mirror fails).
inline SparseCascadeSpec AcceptingSparse(int stages, bool with_tilt) {
  SparseStageSpec st;
  const SparsePoint top{8, 5, 2};
  std::vector<SparseFeatureSpec> f = {
      SparseFeature(top, {8, 11, 2}), SparseFeature(top, {0, 5, 2}), SparseFeature(top, {16, 5, 2}),
      SparseFeature(top, {8, 0, 2}), SparseFeature({8, 16, 2}, {8, 11, 2}),
      // The face square's edges, two pixels apart.
      SparseFeature({5, 5, 1}, {1, 5, 1}), SparseFeature({1, 12, 1}, {5, 12, 1}),
      SparseFeature({13, 5, 1}, {17, 5, 1}), SparseFeature({17, 12, 1}, {13, 12, 1}),
      SparseFeature({9, 5, 1}, {9, 1, 1}), SparseFeature({9, 17, 1}, {9, 13, 1})};
  if (with_tilt) f.push_back(SparseFeature({4, 5, 2}, {12, 5, 2}));
  for (int r = 0; r < 2; ++r)
    for (const auto& x : f) st.features.push_back(x);
  st.threshold = static_cast<int32_t>(30000 * st.features.size()) - 120000 + 10000;
  SparseCascadeSpec c;
  for (int i = 0; i < stages; ++i) c.stages.push_back(st);
  return c;
}

inline SparseCascadeSpec RejectingSparse(int stages) {
  SparseFeatureSpec f = SparseFeature({0, 0, 0}, {1, 1, 0});
  f.lut = StepLut(48, 0, -30000);
  SparseStageSpec st;
  st.features = {f};
  st.threshold = 0;
  SparseCascadeSpec c;
  for (int i = 0; i < stages; ++i) c.stages.push_back(st);
  return c;
}

inline HaarCascadeSpec AcceptingHaar() {
  HaarFeatureSpec f;
  f.kind = 3;
  f.a = {4, 4, 12, 12};
  f.b = {4, 4, 12, 6};
  f.bin_offset = 0;
  f.bin_scale = 3008;  // phi range 0 .. 2
  f.lut = StepLut(5, 30000, -30000);
  HaarStageSpec st;
  st.features = {f};
  st.threshold = 0;
  HaarCascadeSpec c;
  c.stages = {st, st};
  return c;
}

inline HaarCascadeSpec RejectingHaar() {
  HaarCascadeSpec c = AcceptingHaar();
  for (auto& st : c.stages) st.features[0].lut = StepLut(48, 0, -30000);
  return c;
}

// Which poses accept the pattern.
struct TableSet {
  std::vector<uint8_t> t[facedetect::kModelTableCount];
};

inline TableSet& Tables() {
  static TableSet set;
  return set;
}

inline facedetect::FDModelTable FromSet(facedetect::FDModelTableId id) {
  const auto& v = Tables().t[id];
  if (v.empty()) return {nullptr, 0};
  return {v.data(), v.size()};
}

// Installs tables in which the frontal cascades (or the roll +30 ones)
// accept the pattern and all others reject it.
inline void InstallTables(bool roll) {
  TableSet& s = Tables();
  const HaarCascadeSpec acc = AcceptingHaar(), rej = RejectingHaar();
  s.t[facedetect::kTableLutFrontal] = WriteHaarTable(roll ? rej : acc);
  s.t[facedetect::kTableLutYawPos] = WriteHaarTable(rej);
  s.t[facedetect::kTableLutYawNeg] = WriteHaarTable(MirrorHaarCascade(rej), true);
  s.t[facedetect::kTableLutRollPos] = WriteHaarTable(roll ? acc : rej);
  s.t[facedetect::kTableLutRollNeg] = WriteHaarTable(MirrorHaarCascade(roll ? acc : rej), true);
  // The frontal sparse cascade runs two stages fewer than its table holds.
  s.t[facedetect::kTableSparseFrontal] = WriteSparseTable(roll ? RejectingSparse(3) : AcceptingSparse(3, false));
  s.t[facedetect::kTableSparseYawPos] = WriteSparseTable(RejectingSparse(1));
  s.t[facedetect::kTableSparseYawNeg] = WriteSparseTable(MirrorSparseCascade(RejectingSparse(1)), true);
  const SparseCascadeSpec roll_spec = roll ? AcceptingSparse(1, true) : RejectingSparse(1);
  s.t[facedetect::kTableSparseRollPos] = WriteSparseTable(roll_spec);
  s.t[facedetect::kTableSparseRollNeg] = WriteSparseTable(MirrorSparseCascade(roll_spec), true);
  facedetect::FDSetModelTableSource(FromSet);
}

inline void RemoveTables() { facedetect::FDSetModelTableSource(nullptr); }

// An I420 image: grey luma and neutral chroma (no skin) until patterns are
// planted.
struct Scene {
  int w, h;
  std::vector<uint8_t> y, u, v;
  QSVL_OFFSCREEN img{};
  Scene(int width, int height, int luma = 90)
      : w(width), h(height), y(w * h, static_cast<uint8_t>(luma)), u((w / 2) * (h / 2), 128),
        v((w / 2) * (h / 2), 128) {
    Refresh();
  }
  void Refresh() {
    img.u32PixelArrayFormat = QSVL_FORMAT_I420;
    img.i32Width = w;
    img.i32Height = h;
    img.ppu8Plane[0] = y.data();
    img.ppu8Plane[1] = u.data();
    img.ppu8Plane[2] = v.data();
    img.pi32Pitch[0] = w;
    img.pi32Pitch[1] = img.pi32Pitch[2] = w / 2;
  }
  // Skin chroma over a box (caller pixels).
  void Skin(int x0, int y0, int x1, int y1) {
    for (int yy = std::max(y0, 0) / 2; yy < std::min(y1, h) / 2; ++yy)
      for (int xx = std::max(x0, 0) / 2; xx < std::min(x1, w) / 2; ++xx) {
        u[yy * (w / 2) + xx] = 110;
        v[yy * (w / 2) + xx] = 160;
      }
  }
  // The pattern of class c in the window (x0, y0, side), with skin around it.
  void Plant(int x0, int y0, int side, int c = 1) {
    for (int yy = 0; yy < side; ++yy)
      for (int xx = 0; xx < side; ++xx) {
        int uu, vv;
        PatternCoords(c, xx * 20 / side, yy * 20 / side, &uu, &vv);
        const int X = x0 + xx, Y = y0 + yy;
        if (X >= 0 && Y >= 0 && X < w && Y < h) y[Y * w + X] = static_cast<uint8_t>(PatternValue(uu, vv));
      }
    Skin(x0 - side / 2, y0 - side / 2, x0 + side + side / 2, y0 + side + side / 2);
  }
};

// Result arrays of ten faces.
struct Faces {
  MRECT rects[10]{};
  int32_t orient[10]{}, score[10]{}, neighbours[10]{};
  QFD_FACERES res{rects, 0, orient, score, neighbours};
};

}  // namespace detector_test
