// Binding of a LUT Haar cascade to its integral images: for every feature,
// scale and rotation class the element offsets that the stage sums read,
// and the packed base-scale descriptors. Parts of a feature are kept equal
// after scaling by deriving the part size from the scaled whole and scaling
// one anchor point; the rotation classes turn the scaled geometry by quarter
// turns inside the N x N window.
#include <cstring>

#include "qf_cascade.h"
#include "qf_cascade_math.h"
#include "qf_haar_eval.h"

namespace facedetect {

namespace {
struct Rect {
  int32_t x, y, w, h;
};

Rect Unpack(uint64_t slot) {
  const uint32_t v = static_cast<uint32_t>(slot);
  return {static_cast<int32_t>(v & 0xFF), static_cast<int32_t>((v >> 8) & 0xFF),
          static_cast<int32_t>((v >> 16) & 0xFF), static_cast<int32_t>(v >> 24)};
}

struct Builder {
  qfHaarGeometry* g;
  void Point(int32_t x, int32_t y) { Add(x, y, true); }
  void Vec(int32_t x, int32_t y) { Add(x, y, false); }
  void Add(int32_t x, int32_t y, bool point) {
    g->xy[g->count][0] = x;
    g->xy[g->count][1] = y;
    g->is_point[g->count] = point;
    g->count++;
  }
  void Read(int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t* r = g->rect[g->rect_count++];
    r[0] = x;
    r[1] = y;
    r[2] = w;
    r[3] = h;
  }
};
}  // namespace

double qfHaarScaleFactor(int32_t scale_count, int32_t s) {
  double f = 1.0;
  for (int32_t i = 1; i < scale_count; ++i) f *= 1.2;
  for (int32_t i = 0; i < s && f > 0.99; ++i) f *= 0.8333333333333334;
  return f;
}

namespace {
// The base-scale coordinates of a feature scaled by 1024 * factor, rounded
// the way every kind's geometry reads them.
struct Scaler {
  int32_t k;
  int32_t Scaled(int32_t c) const { return (k * c + 512) >> 10; }
  int32_t ScaledHalf(int32_t c) const { return (((k * 2 * c + 512) >> 10) + 1) >> 1; }
  static int32_t Third(int32_t scaled) { return (scaled * 1365 + 2048) >> 12; }
};

// Kind 2: two parts side by side, split at the scaled edge between them.
void GeometryTwoAcross(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t p = (s.Scaled(A.w) + 1) >> 1;
  const int32_t h = s.Scaled(B.h);
  const int32_t split = s.Scaled(A.x + B.w);
  const int32_t y = s.Scaled(A.y);
  b.Point(split - p, y);
  b.Vec(p, 0);
  b.Vec(0, h);
  b.Read(split - p, y, 2 * p, h);
}

// Kind 3: two parts one above the other.
void GeometryTwoDown(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t p = (s.Scaled(A.h) + 1) >> 1;
  const int32_t w = s.Scaled(B.w);
  const int32_t split = s.Scaled(A.y + B.h);
  const int32_t x = s.Scaled(A.x);
  b.Point(x, split - p);
  b.Vec(w, 0);
  b.Vec(0, p);
  b.Read(x, split - p, w, 2 * p);
}

// Kind 4: three parts across, anchored on the middle one.
void GeometryThreeAcross(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t t = Scaler::Third(s.Scaled(A.w));
  const int32_t x = s.Scaled(B.x) - t;
  const int32_t y = s.Scaled(B.y);
  const int32_t h = s.Scaled(B.h);
  b.Point(x, y);
  b.Vec(t, 0);
  b.Vec(0, h);
  b.Read(x, y, 3 * t, h);
}

// Kind 5: three parts down, anchored on the middle one.
void GeometryThreeDown(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t t = Scaler::Third(s.Scaled(A.h));
  const int32_t x = s.Scaled(B.x);
  const int32_t y = s.Scaled(B.y) - t;
  const int32_t w = s.Scaled(B.w);
  b.Point(x, y);
  b.Vec(w, 0);
  b.Vec(0, t);
  b.Read(x, y, w, 3 * t);
}

// Kind 6: a two by two checker, anchored on its centre.
void GeometryChecker(const Scaler& s, const Rect& A, const Rect& C, Builder& b) {
  const int32_t p = (s.Scaled(A.w) + 1) >> 1;
  const int32_t q = (s.Scaled(A.h) + 1) >> 1;
  const int32_t x = s.Scaled(C.x) - p;
  const int32_t y = s.Scaled(C.y) - q;
  b.Point(x, y);
  b.Vec(p, 0);
  b.Vec(0, q);
  b.Read(x, y, 2 * p, 2 * q);
}

// Anchors of two parts meeting at a corner. When B lies right of A the
// first part (w x h) ends at B's scaled corner, where the second starts;
// otherwise the first starts at B's scaled right edge and the second,
// back_w wide, ends there.
void DiagonalAnchors(const Scaler& s, const Rect& A, const Rect& B, int32_t w, int32_t h, int32_t back_w,
                     int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by) {
  if (B.x > A.x) {
    *bx = s.Scaled(B.x);
    *by = s.Scaled(B.y);
    *ax = *bx - w;
    *ay = *by - h;
  } else {
    const int32_t px = s.Scaled(B.x + B.w);
    const int32_t py = s.Scaled(B.y);
    *ax = px;
    *ay = py - h;
    *bx = px - back_w;
    *by = py;
  }
}

// Kind 7: two equal parts at two positions (in line, offset by half a
// part, or diagonal).
void GeometryTwoPositions(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  int32_t w, h, ax, ay, bx, by;
  if (B.x == A.x || B.y == A.y) {
    w = s.ScaledHalf(A.w);
    h = s.ScaledHalf(A.h);
    ax = s.Scaled(A.x);
    ay = s.Scaled(A.y);
    if (B.x == A.x) {
      bx = ax;
      by = s.Scaled(B.y);
    } else {
      bx = s.Scaled(B.x);
      by = ay;
    }
  } else if (B.y - A.y == (A.h >> 1)) {
    w = s.ScaledHalf(B.w);
    h = s.ScaledHalf(A.h);
    ax = s.Scaled(A.x);
    ay = s.Scaled(A.y);
    bx = s.Scaled(B.x);
    by = s.Scaled(B.y);
  } else {
    w = s.ScaledHalf(B.w);
    h = s.ScaledHalf(A.h);
    DiagonalAnchors(s, A, B, w, h, w, &ax, &ay, &bx, &by);
  }
  b.Point(ax, ay);
  b.Vec(w, 0);
  b.Vec(0, h);
  b.Point(bx, by);
  b.Read(ax, ay, w, h);
  b.Read(bx, by, w, h);
}

// Kind 8: a part and its quarter-turned copy meeting at a corner.
void GeometryCornerPair(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t aw = s.Scaled(A.w);
  const int32_t ah = s.Scaled(A.h);
  int32_t ax, ay, bx, by;
  DiagonalAnchors(s, A, B, aw, ah, ah, &ax, &ay, &bx, &by);
  b.Point(ax, ay);
  b.Vec(aw, 0);
  b.Vec(0, ah);
  b.Point(bx, by);
  b.Vec(ah, 0);
  b.Vec(0, aw);
  b.Read(ax, ay, aw, ah);
  b.Read(bx, by, ah, aw);
}

// Kinds 9 (across) and 10 (down): a third of the whole at one of its ends.
void GeometryEndThird(bool across_x, const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t t = Scaler::Third(s.Scaled(across_x ? A.w : A.h));
  const int32_t x = s.Scaled(A.x);
  const int32_t y = s.Scaled(A.y);
  const bool first = across_x ? B.x == A.x : B.y == A.y;
  if (across_x) {
    const int32_t h = s.Scaled(A.h);
    b.Point(x, y);
    b.Vec(t, 0);
    b.Vec(0, h);
    b.Point(first ? x : x + 2 * t, y);
    b.Read(x, y, 3 * t, h);
  } else {
    const int32_t w = s.Scaled(A.w);
    b.Point(x, y);
    b.Vec(w, 0);
    b.Vec(0, t);
    b.Point(x, first ? y : y + 2 * t);
    b.Read(x, y, w, 3 * t);
  }
}

// Kind 11: a quarter of the whole across, next to or at its end.
void GeometryQuarterAcross(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t q = (s.k * A.w + 512) >> 12;
  const int32_t x = s.Scaled(A.x);
  const int32_t y = s.Scaled(A.y);
  const int32_t h = s.Scaled(A.h);
  const bool first = B.x == A.x;
  b.Point(first ? x + q : x, y);
  b.Vec(q, 0);
  b.Vec(0, h);
  b.Point(first ? x : x + 3 * q, y);
  b.Read(x, y, 4 * q, h);
}

// Kind 12: a quarter of the whole down, at its first or last position.
void GeometryQuarterDown(const Scaler& s, const Rect& A, const Rect& B, Builder& b) {
  const int32_t q = (s.k * A.h + 512) >> 12;
  const int32_t x = s.Scaled(A.x);
  const int32_t y = s.Scaled(A.y);
  const int32_t w = s.Scaled(A.w);
  const bool first = B.y == A.y;
  b.Point(x, y);
  b.Vec(w, 0);
  b.Vec(0, q);
  b.Point(x, first ? y : y + 3 * q);
  b.Read(x, y, w, 4 * q);
}
}  // namespace

bool qfHaarScaledGeometry(int kind, const qfHaarFeature& feature, double factor,
                          qfHaarGeometry* geometry) {
  std::memset(geometry, 0, sizeof(*geometry));
  const Rect A = Unpack(feature.rect[0]);
  const Rect B = Unpack(feature.rect[1]);
  const Rect C = Unpack(feature.rect[2]);
  const Scaler s{static_cast<int32_t>(1024 * factor)};
  Builder b{geometry};
  switch (kind) {
    case 2: GeometryTwoAcross(s, A, B, b); return true;
    case 3: GeometryTwoDown(s, A, B, b); return true;
    case 4: GeometryThreeAcross(s, A, B, b); return true;
    case 5: GeometryThreeDown(s, A, B, b); return true;
    case 6: GeometryChecker(s, A, C, b); return true;
    case 7: GeometryTwoPositions(s, A, B, b); return true;
    case 8: GeometryCornerPair(s, A, B, b); return true;
    case 9:
    case 10: GeometryEndThird(kind == 9, s, A, B, b); return true;
    case 11: GeometryQuarterAcross(s, A, B, b); return true;
    case 12: GeometryQuarterDown(s, A, B, b); return true;
    default: return false;
  }
}

namespace {
// Maps a window point (a pixel corner in [0, N]) or a step vector into a
// rotation class. Negative coordinates of mapped points are clamped to 0.
void MapPoint(int cls, int32_t n, int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
  int32_t mx = x, my = y;
  switch (cls) {
    case 2: mx = y; my = n - x; break;
    case 3: mx = n - y; my = x; break;
    case 4: mx = n - x; my = n - y; break;
    default: break;
  }
  *ox = mx < 0 ? 0 : mx;
  *oy = my < 0 ? 0 : my;
}

uint32_t Bits(int32_t v, int width) { return static_cast<uint32_t>(v) & ((1u << width) - 1); }

// Packed descriptor: bits 0-4 x of the first position, 5-9 x of the second,
// 10-14 y of the first, 15-19 y of the second, 20-24 part width, 25-29 part
// height; single-position kinds keep x in bits 0-9 and y in bits 10-19.
uint32_t PackDescriptor(const int32_t (*pos)[2], int positions, int32_t part_w, int32_t part_h) {
  uint32_t d;
  if (positions == 1) {
    d = Bits(pos[0][0], 10) | (Bits(pos[0][1], 10) << 10);
  } else {
    d = Bits(pos[0][0], 5) | (Bits(pos[1][0], 5) << 5) | (Bits(pos[0][1], 5) << 10) |
        (Bits(pos[1][1], 5) << 15);
  }
  return d | (Bits(part_w, 5) << 20) | (Bits(part_h, 5) << 25);
}
}  // namespace

int32_t qfHaarClassOffsets(const qfHaarGeometry& g, int32_t rotation_class, int32_t n, int32_t stride,
                           int32_t* out, uint32_t* descriptor) {
  int32_t pos[2][2] = {{0, 0}, {0, 0}};
  int positions = 0;
  int32_t part[2] = {0, 0};
  for (int32_t o = 0; o < g.count; ++o) {
    int32_t mx, my;
    if (g.is_point[o]) {
      MapPoint(rotation_class, n, g.xy[o][0], g.xy[o][1], &mx, &my);
      if (positions < 2) {
        pos[positions][0] = mx;
        pos[positions][1] = my;
        positions++;
      }
    } else {
      qfMapHaarVector(rotation_class, g.xy[o][0], g.xy[o][1], &mx, &my);
      if (o == 1 || o == 2) {
        part[0] += mx < 0 ? -mx : mx;
        part[1] += my < 0 ? -my : my;
      }
    }
    out[o] = mx + my * stride;
  }
  if (descriptor) *descriptor = PackDescriptor(pos, positions, part[0], part[1]);
  return g.count;
}

int32_t qfHaarUnboundFeatureValue(int kind, const qfHaarFeature& feature, double factor,
                                  int32_t rotation_class, const uint32_t* window, int32_t stride) {
  qfHaarGeometry g;
  if (!qfHaarScaledGeometry(kind, feature, factor, &g)) return 0;
  int32_t offsets[6];
  qfHaarClassOffsets(g, rotation_class, static_cast<int32_t>(factor * 20 + 0.5), stride, offsets, nullptr);
  const int32_t v = qfHaarFeatureValue(kind, offsets, window);
  return rotation_class == 2 || rotation_class == 3 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

int32_t qfBindHaarViews(qfHaarCascade* cascade, const void* sum, const void* sqsum, const void* sum16) {
  if (!cascade) return 0;
  qfMat views[3];
  if (!qfGetViews(sum, sqsum, sum16, views)) return 0;
  if (qfMatType(views[0]) != 3) return 0;  // the sums must be 32-bit
  cascade->sum = views[0];
  cascade->sqsum = views[1];
  cascade->sum16 = views[2];
  return 1;
}

int32_t qfBindHaarOffsets(qfHaarCascade* cascade, int32_t stride) {
  if (!cascade) return 0;
  const int32_t S = cascade->scaleCount;
  for (int32_t s = 0; s < S; ++s) {
    const double f = qfHaarScaleFactor(S, s);
    const int32_t n = static_cast<int32_t>(f * cascade->W + 0.5);
    for (int32_t i = 0; i < cascade->count; ++i) {
      qfHaarStage& st = cascade->stages[i];
      int32_t written = 0;
      int32_t feature = 0;
      for (int kk = 0; kk < QF_HAAR_KINDS; ++kk) {
        const int kind = kk + 2;
        for (int32_t j = 0; j < st.kindCount[kk]; ++j, ++feature) {
          qfHaarGeometry g;
          if (!qfHaarScaledGeometry(kind, st.features[feature], f, &g)) return 0;
          for (int cls = 1; cls <= 4; ++cls) {
            uint32_t descriptor;
            qfHaarClassOffsets(g, cls, n, stride, st.offsets[cls - 1][s] + written, &descriptor);
            if (s == S - 1) (*st.descriptors[cls - 1])[feature] = descriptor;
          }
          written += g.count;
        }
      }
    }
  }
  return 1;
}

qfHaarBoundBlocks qfHaarBlocks(const qfHaarCascade& cascade) {
  qfHaarBoundBlocks b{nullptr, 0, nullptr, 0};
  if (cascade.count <= 0 || !cascade.stages || !cascade.stages[0].offsets[0] || !cascade.stages[0].descriptors[0])
    return b;
  uint64_t features = 0;
  uint64_t offsets = 0;
  for (int32_t i = 0; i < cascade.count; ++i) {
    const qfHaarStage& st = cascade.stages[i];
    features += static_cast<uint64_t>(st.count);
    for (int k = 0; k < QF_HAAR_KINDS; ++k)
      offsets += static_cast<uint64_t>(st.kindCount[k]) * static_cast<uint64_t>(kHaarOffsetsPerKind[k]);
  }
  b.offsets = cascade.stages[0].offsets[0][0];
  b.offsetCount = 4 * static_cast<uint64_t>(cascade.scaleCount) * offsets;
  b.descriptors = *cascade.stages[0].descriptors[0];
  b.descriptorCount = 4 * features;
  return b;
}

int32_t fpqf_qfInitialCascade(qfHaarCascade* cascade, const void* sum, const void* sqsum,
                              const void* sum16) {
  if (!qfBindHaarViews(cascade, sum, sqsum, sum16)) return 0;
  return qfBindHaarOffsets(cascade, cascade->sum.cols);
}

qfHaarCascade* qfSetImagesForHaarClassifierCascade(qfHaarCascade* cascade, double factor) {
  if (!cascade || factor <= 0) return cascade;
  const int32_t w = cascade->W, h = cascade->H;
  qfSetInnerWindowCorners(cascade->sqsum, qfMatType(cascade->sqsum) == 6 ? 8 : 4, factor, w, h,
                          cascade->sqCorner);
  qfSetInnerWindowCorners(cascade->sum, 4, factor, w, h, cascade->sumCorner);
  qfSetInnerWindowCorners(cascade->sum16, 2, factor, w, h, cascade->sum16Corner);
  return cascade;
}

}  // namespace facedetect
