// Motion between a reference frame and a tracked frame: the shared
// sampler and generator, the least-squares fits, the sanity check of a
// perspective model, the RANSAC estimators (perspective, affine,
// similarity with perspective, 3-D affine) with their iteration tables,
// and the displacement grid built from the fitted model.
#include "registration/motion_model.h"

#include "motion_model_internal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr double kCollinearFactor = 3.14 / 180.0;
constexpr double kEdgeAngle = 4.0 * 3.14 / 180.0;
constexpr double kInlierDistance2 = 1.0;
constexpr int32_t kSample = 5;
constexpr int32_t kMaxBudget = 1000;
constexpr uint32_t kTrackResultLimit = 45;

struct Model {
  double M[4];
  double T[2];
  double P[2];
};

Model Identity() { return Model{{1, 0, 0, 1}, {0, 0}, {0, 0}}; }

void Store(const Model& m, double M[4], double T[2], double P[2]) {
  std::memcpy(M, m.M, sizeof m.M);
  std::memcpy(T, m.T, sizeof m.T);
  std::memcpy(P, m.P, sizeof m.P);
}

// Multiply-with-carry generator seeded with all ones at every estimator call.
struct Generator {
  uint64_t state = ~uint64_t{0};
  uint32_t Next() {
    const uint64_t low = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(state & 0xFFFFFFFFu)));
    state = low * 4164903690ull + (state >> 32);
    return static_cast<uint32_t>(state);
  }
};

// The candidate (cx, cy) against every pair of points already taken.
bool IsCollinear(const float* sx, const float* sy, int32_t count, float cx, float cy) {
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      const float ux = cx - sx[i], uy = cy - sy[i];
      const float vx = sx[j] - sx[i], vy = sy[j] - sy[i];
      const double cross = double(vx) * uy - double(vy) * ux;
      const double dot = double(vx) * ux + double(vy) * uy;
      if (std::fabs(cross) < kCollinearFactor * std::fabs(dot)) return true;
    }
  }
  return false;
}

struct Matches {
  const float *x1, *y1, *x2, *y2;
  int32_t n;
};

struct SampleArrays {
  float *x1, *y1, *x2, *y2;
};

// What the sampler draws from: `arrays` parallel coordinate arrays copied
// into the sample, and the point pairs (two arrays each) that are tested
// for spacing and collinearity against the points already taken.
struct SampleSource {
  int32_t arrays;
  const float* in[6];
  float* out[6];
  int32_t pairs;
  int32_t pair[3][2];
  bool spaced;
  float spacing;
};

// Draws up to `size` well-spread, non-collinear points by continuing the
// in-place permutation of `index` over positions 0..n-1. Returns the count
// drawn.
int32_t DrawSample(uint32_t* index, int32_t n, const SampleSource& src, int32_t size, Generator* gen) {
  const int32_t want = n < size ? n : size;
  int32_t got = 0;
  for (int32_t k = 0; k < n && got < want; ++k) {
    const uint32_t j = static_cast<uint32_t>(k) + gen->Next() % static_cast<uint32_t>(n - k);
    const uint32_t t = index[k];
    index[k] = index[j];
    index[j] = t;
    const uint32_t c = index[k];
    bool reject = false;
    for (int32_t p = 0; p < src.pairs && !reject; ++p) {
      const int32_t ax = src.pair[p][0], ay = src.pair[p][1];
      const float cx = src.in[ax][c], cy = src.in[ay][c];
      for (int32_t i = 0; src.spaced && i < got && !reject; ++i)
        reject = std::fabs(cx - src.out[ax][i]) + std::fabs(cy - src.out[ay][i]) <= src.spacing;
      if (!reject) reject = IsCollinear(src.out[ax], src.out[ay], got, cx, cy);
    }
    if (reject) continue;
    for (int32_t a = 0; a < src.arrays; ++a) src.out[a][got] = src.in[a][c];
    ++got;
  }
  return got;
}

// The sampler over matches: reference and current points, both spaced.
int32_t DrawSample(uint32_t* index, const Matches& m, const SampleArrays& s, int32_t size, Generator* gen,
                   float spacing) {
  const SampleSource src{4,    {m.x1, m.y1, m.x2, m.y2}, {s.x1, s.y1, s.x2, s.y2}, 2, {{0, 1}, {2, 3}},
                         true, spacing};
  return DrawSample(index, m.n, src, size, gen);
}

float Spacing(int32_t W, int32_t H) {
  const int32_t m = W < H ? W : H;
  return m < 80 ? 4.0f : static_cast<float>(m >> 4);
}

// Budget tables: floor(ln 0.01 / ln(1 - w^k)) over inlier ratios w in
// steps of 0.005, the last entry 0. Table A is for 5-point samples from
// w = 0.25, table B for 4-point samples from w = 0.175.
enum class Table { kFivePoint, kFourPoint };

struct BudgetTable {
  int32_t entries;
  int32_t offset;  // index of the entry for ratio r is trunc(200 r + 0.5) - offset
  int32_t v[166];
};

const BudgetTable& IterationTable(Table which) {
  struct Tables {
    BudgetTable t[2];
    static void Fill(BudgetTable* b, int32_t entries, int32_t offset, double first, int power) {
      b->entries = entries;
      b->offset = offset;
      for (int i = 0; i + 1 < entries; ++i) {
        const double w = first + 0.005 * i;
        b->v[i] = static_cast<int32_t>(std::floor(std::log(0.01) / std::log(1.0 - std::pow(w, power))));
      }
      b->v[entries - 1] = 0;
    }
    Tables() : t() {
      Fill(&t[0], 151, 50, 0.25, 5);
      Fill(&t[1], 166, 35, 0.175, 4);
    }
  };
  static const Tables tables;
  return tables.t[which == Table::kFivePoint ? 0 : 1];
}

int32_t TableEntry(double ratio, Table which = Table::kFivePoint) {
  const BudgetTable& t = IterationTable(which);
  int32_t i = static_cast<int32_t>(200.0 * ratio + 0.5) - t.offset;
  if (i < 0) i = 0;
  if (i > t.entries - 1) i = t.entries - 1;
  return t.v[i];
}

int32_t Budget(double ratio, Table which = Table::kFivePoint) {
  const int32_t b = TableEntry(ratio, which);
  return b > kMaxBudget ? kMaxBudget : b;
}

// A model with more inliers than the best becomes the best; true when it
// explains every match (the search ends), else the budget follows its
// inlier ratio.
template <class ModelT>
bool TakeIfBetter(const ModelT& cur, int32_t count, int32_t n, Table table, ModelT* best, int32_t* bestCount,
                  int32_t* budget) {
  if (count <= *bestCount) return false;
  *best = cur;
  *bestCount = count;
  if (count == n) return true;
  *budget = Budget(static_cast<double>(count) / n, table);
  return false;
}

bool Project(const Model& m, double x, double y, double* px, double* py) {
  const double D = 1.0 - m.P[0] * x - m.P[1] * y;
  if (std::fabs(D) < 1e-12) return false;
  *px = (m.M[0] * x + m.M[1] * y + m.T[0]) / D;
  *py = (m.M[2] * x + m.M[3] * y + m.T[1]) / D;
  return true;
}

// The similarity-with-perspective model: E = M[0] x + M[1] y + M[2],
// s = M[3], x' = (x - s y + tx) / E, y' = (s x + y + ty) / E.
bool ProjectSimilar(const Model& m, double x, double y, double* px, double* py) {
  const double E = m.M[0] * x + m.M[1] * y + m.M[2];
  if (std::fabs(E) < 1e-12) return false;
  *px = (x - m.M[3] * y + m.T[0]) / E;
  *py = (m.M[3] * x + y + m.T[1]) / E;
  return true;
}

Model SimilarIdentity() { return Model{{0, 0, 1, 0}, {0, 0}, {0, 0}}; }

using ProjectFn = bool (*)(const Model&, double, double, double*, double*);

bool IsInlier(const Model& m, const Matches& mt, int32_t i, ProjectFn project) {
  double px, py;
  if (!project(m, mt.x1[i], mt.y1[i], &px, &py)) return false;
  const double ex = px - mt.x2[i], ey = py - mt.y2[i];
  return ex * ex + ey * ey <= kInlierDistance2;
}

int32_t CountInliers(const Model& m, const Matches& mt, ProjectFn project = Project) {
  int32_t c = 0;
  for (int32_t i = 0; i < mt.n; ++i) c += IsInlier(m, mt, i, project) ? 1 : 0;
  return c;
}

int32_t CollectInliers(const Model& m, const Matches& mt, const SampleArrays& s, ProjectFn project = Project) {
  int32_t c = 0;
  for (int32_t i = 0; i < mt.n; ++i) {
    if (!IsInlier(m, mt, i, project)) continue;
    s.x1[c] = mt.x1[i];
    s.y1[c] = mt.y1[i];
    s.x2[c] = mt.x2[i];
    s.y2[c] = mt.y2[i];
    ++c;
  }
  return c;
}

bool Valid(int32_t W, int32_t H, const Model& m) {
  return ImagePreprocess_IsPerspectiveValid(W, H, m.M, m.T, m.P) != 0;
}

// Mean (x2 - x1, y2 - y1) over the matches (0 for none).
Model MeanTranslation(const Matches& m) {
  Model r = Identity();
  if (m.n < 1) return r;
  double sx = 0, sy = 0;
  for (int32_t i = 0; i < m.n; ++i) {
    sx += double(m.x2[i]) - m.x1[i];
    sy += double(m.y2[i]) - m.y1[i];
  }
  r.T[0] = sx / m.n;
  r.T[1] = sy / m.n;
  return r;
}

// Inner product <a, b> of two terms after regressing out two others with
// Gram matrix [n11 n12; n12 n22] of determinant det; a1, a2 (b1, b2) are
// the inner products of a (b) with those two.
double Partial(double n11, double n12, double n22, double det, double a1, double a2, double b1, double b2,
               double ab) {
  return ab - (a1 * (n22 * b1 - n12 * b2) + a2 * (n11 * b2 - n12 * b1)) / det;
}

// Means over n >= 1 matches of the coordinates (x, y reference, u, v
// current) and of the cross terms x u, y u, x v, y v.
struct CrossMeans {
  double x, y, u, v, xu, yu, xv, yv;
};

CrossMeans MeansOf(const float* x1, const float* y1, const float* x2, const float* y2, int32_t n) {
  CrossMeans m{};
  for (int32_t i = 0; i < n; ++i) {
    const double x = x1[i], y = y1[i], u = x2[i], v = y2[i];
    m.x += x, m.y += y, m.u += u, m.v += v;
    m.xu += x * u, m.yu += y * u, m.xv += x * v, m.yv += y * v;
  }
  const double inv = 1.0 / n;
  m.x *= inv, m.y *= inv, m.u *= inv, m.v *= inv, m.xu *= inv, m.yu *= inv, m.xv *= inv, m.yv *= inv;
  return m;
}

// An estimator's scratch of 5 words per match: the index array, filled
// with 0..n-1, then the sample (or inlier) arrays x1, y1, x2, y2.
SampleArrays StartScratch(uint32_t* index, int32_t n) {
  for (int32_t i = 0; i < n; ++i) index[i] = static_cast<uint32_t>(i);
  float* base = reinterpret_cast<float*>(index + n);
  const size_t nn = static_cast<size_t>(n);
  return SampleArrays{base, base + nn, base + 2 * nn, base + 3 * nn};
}

bool MatchesUsable(const float* x1, const float* y1, const float* x2, const float* y2) {
  return x1 && y1 && x2 && y2;
}

// A 3-D affine map: row k gives target coordinate k from (x, y, z, 1).
struct Affine3 {
  double a[3][4];
};

// Solves the map exactly from four source points (sample arrays 0..2) and
// their targets (arrays 3..5) by Gaussian elimination with partial
// pivoting; false when the determinant of the rows (x, y, z, 1) is within
// 1e-15 of zero.
bool SolveAffine3(const float (*sample)[4], Affine3* out) {
  double m[4][7];
  for (int r = 0; r < 4; ++r) {
    m[r][0] = sample[0][r], m[r][1] = sample[1][r], m[r][2] = sample[2][r], m[r][3] = 1.0;
    m[r][4] = sample[3][r], m[r][5] = sample[4][r], m[r][6] = sample[5][r];
  }
  double det = 1.0;
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
    if (p != c) {
      for (int k = 0; k < 7; ++k) std::swap(m[p][k], m[c][k]);
      det = -det;
    }
    det *= m[c][c];
    if (m[c][c] == 0.0) break;
    for (int r = c + 1; r < 4; ++r) {
      const double f = m[r][c] / m[c][c];
      for (int k = c; k < 7; ++k) m[r][k] -= f * m[c][k];
    }
  }
  if (!(std::fabs(det) > 1e-15)) return false;
  for (int t = 0; t < 3; ++t) {
    double sol[4];
    for (int r = 3; r >= 0; --r) {
      double v = m[r][4 + t];
      for (int k = r + 1; k < 4; ++k) v -= m[r][k] * sol[k];
      sol[r] = v / m[r][r];
    }
    for (int k = 0; k < 4; ++k) out->a[t][k] = sol[k];
  }
  return true;
}

}  // namespace

int32_t opta_reg::FourPointIterationsFromRatio(double ratio) { return TableEntry(ratio, Table::kFourPoint); }

extern "C" {

int32_t ImagePreprocess_RansacIterationsFromRatio(double ratio) { return TableEntry(ratio); }

int32_t ImagePreprocess_FitPerspectiveLSQ(const float* x1, const float* y1, const float* x2, const float* y2,
                                          int32_t n, double M[4], double T[2], double P[2]) {
  if (n < 4 || !MatchesUsable(x1, y1, x2, y2) || !M || !T || !P) return REGISTRATION_FIT_TOO_FEW;
  // Means of the coordinates and of the cross terms p = x x', q = y x',
  // r = x y', s = y y'.
  const CrossMeans cm = MeansOf(x1, y1, x2, y2, n);
  const double mx = cm.x, my = cm.y, mu = cm.u, mv = cm.v, mp = cm.xu, mq = cm.yu, mr = cm.xv, ms = cm.yv;
  const double inv = 1.0 / n;
  // Centred moments (over n) of the regressors x, y against every term.
  double Sxx = 0, Sxy = 0, Syy = 0;
  double Sxu = 0, Syu = 0, Sxv = 0, Syv = 0;
  double Sxp = 0, Syp = 0, Sxq = 0, Syq = 0, Sxr = 0, Syr = 0, Sxs = 0, Sys = 0;
  double Spp = 0, Spq = 0, Sqq = 0, Srr = 0, Srs = 0, Sss = 0;
  double Spu = 0, Squ = 0, Srv = 0, Ssv = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double x = x1[i], y = y1[i], u = x2[i], v = y2[i];
    const double cx = x - mx, cy = y - my, cu = u - mu, cv = v - mv;
    const double cp = x * u - mp, cq = y * u - mq, cr = x * v - mr, cs = y * v - ms;
    Sxx += cx * cx, Sxy += cx * cy, Syy += cy * cy;
    Sxu += cx * cu, Syu += cy * cu, Sxv += cx * cv, Syv += cy * cv;
    Sxp += cx * cp, Syp += cy * cp, Sxq += cx * cq, Syq += cy * cq;
    Sxr += cx * cr, Syr += cy * cr, Sxs += cx * cs, Sys += cy * cs;
    Spp += cp * cp, Spq += cp * cq, Sqq += cq * cq, Srr += cr * cr, Srs += cr * cs, Sss += cs * cs;
    Spu += cp * cu, Squ += cq * cu, Srv += cr * cv, Ssv += cs * cv;
  }
  Sxx *= inv, Sxy *= inv, Syy *= inv, Sxu *= inv, Syu *= inv, Sxv *= inv, Syv *= inv;
  Sxp *= inv, Syp *= inv, Sxq *= inv, Syq *= inv, Sxr *= inv, Syr *= inv, Sxs *= inv, Sys *= inv;
  Spp *= inv, Spq *= inv, Sqq *= inv, Srr *= inv, Srs *= inv, Sss *= inv;
  Spu *= inv, Squ *= inv, Srv *= inv, Ssv *= inv;

  const double det = Sxx * Syy - Sxy * Sxy;
  if (std::fabs(det) <= 1e-12) {
    Model m = Identity();
    m.T[0] = mu - mx;
    m.T[1] = mv - my;
    Store(m, M, T, P);
    return REGISTRATION_FIT_DEGENERATE;
  }
  // Residual inner product of two terms after regressing out (1, x, y):
  // <a, b> - [Sxa Sya] S^-1 [Sxb Syb]^T.
  auto res = [&](double sxa, double sya, double sxb, double syb, double sab) {
    return Partial(Sxx, Sxy, Syy, det, sxa, sya, sxb, syb, sab);
  };
  // Normal equations for (g, h): the x equation carries p, q against u,
  // the y equation r, s against v (x' - g p - h q = a x + b y + tx).
  const double A11 = res(Sxp, Syp, Sxp, Syp, Spp) + res(Sxr, Syr, Sxr, Syr, Srr);
  const double A12 = res(Sxp, Syp, Sxq, Syq, Spq) + res(Sxr, Syr, Sxs, Sys, Srs);
  const double A22 = res(Sxq, Syq, Sxq, Syq, Sqq) + res(Sxs, Sys, Sxs, Sys, Sss);
  const double B1 = res(Sxp, Syp, Sxu, Syu, Spu) + res(Sxr, Syr, Sxv, Syv, Srv);
  const double B2 = res(Sxq, Syq, Sxu, Syu, Squ) + res(Sxs, Sys, Sxv, Syv, Ssv);
  const double det2 = A11 * A22 - A12 * A12;
  double g = 0, h = 0;
  if (std::fabs(det2) >= 1e-12) {
    // x' (1 - g x - h y) = a x + b y + tx, so p and q enter with +g, +h:
    // x' = a x + b y + tx + g p + h q.
    g = (A22 * B1 - A12 * B2) / det2;
    h = (A11 * B2 - A12 * B1) / det2;
  }
  // Affine part: regress z = x' - g p - h q on (x, y), and w likewise.
  const double Sxz = Sxu - g * Sxp - h * Sxq, Syz = Syu - g * Syp - h * Syq;
  const double Sxw = Sxv - g * Sxr - h * Sxs, Syw = Syv - g * Syr - h * Sys;
  const double a = (Syy * Sxz - Sxy * Syz) / det, b = (Sxx * Syz - Sxy * Sxz) / det;
  const double c = (Syy * Sxw - Sxy * Syw) / det, d = (Sxx * Syw - Sxy * Sxw) / det;
  Model m;
  m.M[0] = a, m.M[1] = b, m.M[2] = c, m.M[3] = d;
  m.T[0] = (mu - g * mp - h * mq) - a * mx - b * my;
  m.T[1] = (mv - g * mr - h * ms) - c * mx - d * my;
  // The equations were written with x' = ... + g p + h q, which is the
  // model's D = 1 - g x - h y.
  m.P[0] = g, m.P[1] = h;
  Store(m, M, T, P);
  return REGISTRATION_FIT_OK;
}

int32_t ImagePreprocess_IsPerspectiveValid(int32_t W, int32_t H, const double M[4], const double T[2],
                                           const double P[2]) {
  if (!M || !T || !P) return 0;
  const double a = M[0], b = M[1], c = M[2], d = M[3], tx = T[0], ty = T[1], g = P[0], h = P[1];
  const double w = W, hh = H;
  const double D1 = 1 - g * w, D2 = 1 - h * hh, D3 = 1 - g * w - h * hh;
  const double A1 = a + g * tx, C1 = c + g * ty;
  const double B1 = d + h * ty, C2 = b + h * tx;
  const double B2 = D1 * d + h * (c * w + ty), C3 = h * (a * w + tx) + D1 * b;
  const double A2 = D2 * a + g * (b * hh + tx), C4 = D2 * c + g * (d * hh + ty);
  if (!(D1 > 0.05 && D2 > 0.05 && D1 * D3 > 0.05 && D2 * D3 > 0.05)) return 0;
  if (!(A1 > 0 && B1 > 0 && B2 > 0 && A2 > 0)) return 0;
  if (!(std::fabs(C1) <= kEdgeAngle * A1 && std::fabs(C2) <= kEdgeAngle * B1 && std::fabs(C3) <= kEdgeAngle * B2 &&
        std::fabs(C4) <= kEdgeAngle * A2))
    return 0;
  const double hi = 1.0526315789473684;
  auto within = [hi](double v, double ref) { return 0.95 * ref < v && v < ref * hi; };
  if (!(within(A1, D1) && within(B1, D2) && within(B2, D1 * D3) && within(A2, D2 * D3))) return 0;
  return 1;
}

int32_t ImagePreprocess_RansacPerspective(uint32_t* scratch, int32_t W, int32_t H, const float* x1,
                                          const float* y1, const float* x2, const float* y2, int32_t n,
                                          double M[4], double T[2], double P[2]) {
  if (!M || !T || !P) return REGISTRATION_FIT_TOO_FEW;
  Store(Identity(), M, T, P);
  if (n < 0 || !MatchesUsable(x1, y1, x2, y2) || (n > 0 && !scratch)) n = 0;
  const Matches mt{x1, y1, x2, y2, n};
  if (n < kSample) {
    Model m = MeanTranslation(mt);
    if (!Valid(W, H, m)) m = Identity();
    Store(m, M, T, P);
    return REGISTRATION_FIT_TOO_FEW;
  }
  uint32_t* index = scratch;
  const SampleArrays s = StartScratch(index, n);
  Generator gen;
  const float spacing = Spacing(W, H);
  Model best = Identity();
  int32_t bestCount = 0;
  bool haveBest = false;
  int32_t budget = kMaxBudget;
  Model cur = Identity();
  int32_t sampleCount = 0;
  enum { kCollect, kRefitSample } next = kCollect;
  for (int32_t iter = 1;; ++iter) {
    sampleCount = DrawSample(index, mt, s, kSample, &gen, spacing);
    if (sampleCount < kSample) {
      // A short sample ends the search; a model already found is kept.
      if (!haveBest) {
        Store(cur, M, T, P);
        return REGISTRATION_FIT_TOO_FEW;
      }
      next = kCollect;
      break;
    }
    const int32_t rc = ImagePreprocess_FitPerspectiveLSQ(s.x1, s.y1, s.x2, s.y2, sampleCount, cur.M, cur.T, cur.P);
    if (rc != REGISTRATION_FIT_OK) {
      // A degenerate sample likewise keeps the best model found so far.
      if (!haveBest) {
        Store(cur, M, T, P);
        return rc;
      }
      next = kCollect;
      break;
    }
    const int32_t count = CountInliers(cur, mt);
    if (count > bestCount && Valid(W, H, cur)) {
      best = cur;
      haveBest = true;
      if (count == n) {
        bestCount = count;
        next = kCollect;
        break;
      }
      bestCount = count;
      budget = Budget(static_cast<double>(count) / n);
    }
    if (iter >= budget) {
      if (bestCount == 0) {
        Store(best, M, T, P);
        return REGISTRATION_FIT_NO_MODEL;
      }
      next = bestCount < kSample ? kRefitSample : kCollect;
      break;
    }
  }
  int32_t fitCount = sampleCount;
  if (next == kCollect) fitCount = CollectInliers(best, mt, s);
  Model refit = best;
  const int32_t rc = ImagePreprocess_FitPerspectiveLSQ(s.x1, s.y1, s.x2, s.y2, fitCount, refit.M, refit.T, refit.P);
  if (rc == REGISTRATION_FIT_OK && Valid(W, H, refit)) {
    Store(refit, M, T, P);
    return rc;
  }
  // The refit is unusable: the best model stands, and a model was found.
  Store(best, M, T, P);
  return REGISTRATION_FIT_OK;
}

int32_t ImagePreprocess_RansacPerspectiveH(MMEM_POOL pool, int32_t W, int32_t H, const float* x1, const float* y1,
                                           const float* x2, const float* y2, int32_t n, double M[4], double T[2],
                                           double P[2]) {
  const int32_t count = n > 0 ? n : 0;
  uint32_t* scratch = static_cast<uint32_t*>(MMemAlloc(pool, static_cast<size_t>(count) * 20 + 4));
  if (!scratch) return MERR_NO_MEMORY;
  const int32_t rc = ImagePreprocess_RansacPerspective(scratch, W, H, x1, y1, x2, y2, n, M, T, P);
  MMemFree(pool, scratch);
  return rc;
}

int32_t ImagePreprocess_FitAffineLSQ(const float* x1, const float* y1, const float* x2, const float* y2, int32_t n,
                                     double M[4], double T[2]) {
  if (!M || !T) return 3;
  const Model id = Identity();
  std::memcpy(M, id.M, sizeof id.M);
  T[0] = T[1] = 0;
  if (n < 1 || !MatchesUsable(x1, y1, x2, y2)) return 3;
  double mx = 0, my = 0, mu = 0, mv = 0;
  for (int32_t i = 0; i < n; ++i) mx += x1[i], my += y1[i], mu += x2[i], mv += y2[i];
  mx /= n, my /= n, mu /= n, mv /= n;
  double Sxx = 0, Sxy = 0, Syy = 0, Cux = 0, Cuy = 0, Cvx = 0, Cvy = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float cx = static_cast<float>(x1[i] - mx), cy = static_cast<float>(y1[i] - my);
    const float cu = static_cast<float>(x2[i] - mu), cv = static_cast<float>(y2[i] - mv);
    Sxx += cx * cx, Sxy += cx * cy, Syy += cy * cy;
    Cux += cu * cx, Cuy += cu * cy, Cvx += cv * cx, Cvy += cv * cy;
  }
  const double det = Sxx * Syy - Sxy * Sxy;
  if (std::fabs(det) < 1e-12) {
    T[0] = mu - mx;
    T[1] = mv - my;
    return 3;
  }
  M[0] = (Syy * Cux - Sxy * Cuy) / det;
  M[1] = (Sxx * Cuy - Sxy * Cux) / det;
  M[2] = (Syy * Cvx - Sxy * Cvy) / det;
  M[3] = (Sxx * Cvy - Sxy * Cvx) / det;
  T[0] = mu - M[0] * mx - M[1] * my;
  T[1] = mv - M[2] * mx - M[3] * my;
  return 0;
}

int32_t ImagePreprocess_RansacAffine(int32_t* scratch, int32_t W, int32_t H, const float* x1, const float* y1,
                                     const float* x2, const float* y2, int32_t n, double M[4], double T[2]) {
  if (!M || !T) return 3;
  Model out = Identity();
  auto store = [&](const Model& m) {
    std::memcpy(M, m.M, sizeof m.M);
    std::memcpy(T, m.T, sizeof m.T);
  };
  store(out);
  if (n < 0 || !MatchesUsable(x1, y1, x2, y2) || (n > 0 && !scratch)) n = 0;
  const Matches mt{x1, y1, x2, y2, n};
  if (n < 4) {
    store(MeanTranslation(mt));
    return 2;
  }
  uint32_t* index = reinterpret_cast<uint32_t*>(scratch);
  const SampleArrays s = StartScratch(index, n);
  Generator gen;
  const float spacing = Spacing(W, H);
  auto inlier = [&](const Model& m, int32_t i) {
    const double px = m.M[0] * x1[i] + m.M[1] * y1[i] + m.T[0], py = m.M[2] * x1[i] + m.M[3] * y1[i] + m.T[1];
    return std::fabs(px - x2[i]) + std::fabs(py - y2[i]) <= 1.0;
  };
  Model best = Identity(), cur = Identity();
  int32_t bestCount = 0, budget = kMaxBudget;
  for (int32_t iter = 1;; ++iter) {
    const int32_t got = DrawSample(index, mt, s, kSample, &gen, spacing);
    if (got < kSample) {
      if (bestCount == 0) return 3;  // a short sample keeps a model found so far
      break;
    }
    const int32_t rc = ImagePreprocess_FitAffineLSQ(s.x1, s.y1, s.x2, s.y2, got, cur.M, cur.T);
    if (rc != 0) {
      if (bestCount == 0) {
        store(cur);
        return rc;
      }
      break;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) count += inlier(cur, i) ? 1 : 0;
    if (TakeIfBetter(cur, count, n, Table::kFivePoint, &best, &bestCount, &budget)) break;
    if (iter >= budget) break;
  }
  const int32_t need = std::max(static_cast<int32_t>(0.2 * n), 8);
  if (bestCount < need) {
    store(best);
    return 3;
  }
  int32_t c = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!inlier(best, i)) continue;
    s.x1[c] = x1[i], s.y1[c] = y1[i], s.x2[c] = x2[i], s.y2[c] = y2[i];
    ++c;
  }
  if (c <= 2) {
    store(Identity());
    return 3;
  }
  return ImagePreprocess_FitAffineLSQ(s.x1, s.y1, s.x2, s.y2, c, M, T);
}

int32_t ImagePreprocess_RansacAffineH(MMEM_POOL pool, int32_t W, int32_t H, const float* x1, const float* y1,
                                      const float* x2, const float* y2, int32_t n, double M[4], double T[2]) {
  const int32_t count = n > 0 ? n : 0;
  int32_t* scratch = static_cast<int32_t*>(MMemAlloc(pool, static_cast<size_t>(count) * 20 + 4));
  if (!scratch) return MERR_NO_MEMORY;
  const int32_t rc = ImagePreprocess_RansacAffine(scratch, W, H, x1, y1, x2, y2, n, M, T);
  MMemFree(pool, scratch);
  return rc;
}

int32_t ImagePreprocess_FitSimilarPerspectiveLSQ(const float* x1, const float* y1, const float* x2,
                                                 const float* y2, int32_t n, double M[4], double T[2],
                                                 double P[2]) {
  if (n < 4 || !MatchesUsable(x1, y1, x2, y2) || !M || !T || !P) return REGISTRATION_FIT_TOO_FEW;
  // Unknowns g0 = M[0], g1 = M[1], e = M[2], s = M[3], tx, ty in
  //   g0 x x' + g1 y x' + e x' + s y - tx = x
  //   g0 x y' + g1 y y' + e y' - s x - ty = y.
  // Centring removes tx (x equations) and ty (y equations); (e, s) are
  // then eliminated and the 2 x 2 system left gives (g0, g1).
  const CrossMeans cm = MeansOf(x1, y1, x2, y2, n);
  const double mx = cm.x, my = cm.y, mu = cm.u, mv = cm.v, mxu = cm.xu, myu = cm.yu, mxv = cm.xv, myv = cm.yv;
  const double inv = 1.0 / n;
  // Gram matrix (over the 2n equations, divided by n) of the centred
  // columns of e, s, g0, g1 and the right-hand side.
  enum { kE, kS, kG0, kG1, kRhs, kCols };
  double G[kCols][kCols] = {};
  for (int32_t i = 0; i < n; ++i) {
    const double x = x1[i], y = y1[i], u = x2[i], v = y2[i];
    const double cx = x - mx, cy = y - my;
    const double row[2][kCols] = {{u - mu, cy, x * u - mxu, y * u - myu, cx},
                                  {v - mv, -cx, x * v - mxv, y * v - myv, cy}};
    for (const auto& r : row)
      for (int a = 0; a < kCols; ++a)
        for (int b = a; b < kCols; ++b) G[a][b] += r[a] * r[b];
  }
  for (int a = 0; a < kCols; ++a)
    for (int b = a; b < kCols; ++b) G[b][a] = G[a][b] *= inv;

  const double det1 = G[kE][kE] * G[kS][kS] - G[kE][kS] * G[kE][kS];
  if (std::fabs(det1) <= 1e-12) {
    Store(SimilarIdentity(), M, T, P);
    T[0] = mu - mx;
    T[1] = mv - my;
    return REGISTRATION_FIT_DEGENERATE;
  }
  auto res = [&](int a, int b) {
    return Partial(G[kE][kE], G[kE][kS], G[kS][kS], det1, G[a][kE], G[a][kS], G[b][kE], G[b][kS], G[a][b]);
  };
  const double A11 = res(kG0, kG0), A12 = res(kG0, kG1), A22 = res(kG1, kG1);
  const double B1 = res(kG0, kRhs), B2 = res(kG1, kRhs);
  const double det2 = A11 * A22 - A12 * A12;
  // Without a usable system for (g0, g1) they keep the values held.
  double g0 = M[0], g1 = M[1];
  if (std::fabs(det2) > 1e-12) {
    g0 = (A22 * B1 - A12 * B2) / det2;
    g1 = (A11 * B2 - A12 * B1) / det2;
  }
  const double r0 = G[kE][kRhs] - g0 * G[kE][kG0] - g1 * G[kE][kG1];
  const double r1 = G[kS][kRhs] - g0 * G[kS][kG0] - g1 * G[kS][kG1];
  const double e = (G[kS][kS] * r0 - G[kE][kS] * r1) / det1;
  const double sv = (G[kE][kE] * r1 - G[kE][kS] * r0) / det1;
  M[0] = g0, M[1] = g1, M[2] = e, M[3] = sv;
  T[0] = g0 * mxu + g1 * myu + e * mu + sv * my - mx;
  T[1] = g0 * mxv + g1 * myv + e * mv - sv * mx - my;
  P[0] = g0, P[1] = g1;
  return REGISTRATION_FIT_OK;
}

int32_t ImagePreprocess_RansacSimilarPerspective(uint32_t* scratch, int32_t W, int32_t H, const float* x1,
                                                 const float* y1, const float* x2, const float* y2, int32_t n,
                                                 double M[4], double T[2], double P[2]) {
  constexpr int32_t kSimilarSample = 4;
  if (!M || !T || !P) return REGISTRATION_FIT_TOO_FEW;
  Store(SimilarIdentity(), M, T, P);
  if (n < 0 || !MatchesUsable(x1, y1, x2, y2) || (n > 0 && !scratch)) n = 0;
  const Matches mt{x1, y1, x2, y2, n};
  if (n < kSimilarSample) {
    Model m = SimilarIdentity();
    std::memcpy(m.T, MeanTranslation(mt).T, sizeof m.T);
    Store(m, M, T, P);
    return REGISTRATION_FIT_TOO_FEW;
  }
  uint32_t* index = scratch;
  const SampleArrays s = StartScratch(index, n);
  Generator gen;
  const float spacing = Spacing(W, H);
  Model best = SimilarIdentity(), cur = SimilarIdentity();
  int32_t bestCount = 0, budget = kMaxBudget, sampleCount = 0;
  enum { kCollect, kRefitSample } next = kCollect;
  auto fit = [&](int32_t count, Model* m) {
    return ImagePreprocess_FitSimilarPerspectiveLSQ(s.x1, s.y1, s.x2, s.y2, count, m->M, m->T, m->P);
  };
  for (int32_t iter = 1;; ++iter) {
    sampleCount = DrawSample(index, mt, s, kSimilarSample, &gen, spacing);
    // A short or degenerate sample ends the search; a model already found
    // is kept and refitted.
    if (sampleCount < kSimilarSample) {
      if (bestCount == 0) {
        Store(cur, M, T, P);
        return REGISTRATION_FIT_TOO_FEW;
      }
      break;
    }
    const int32_t rc = fit(sampleCount, &cur);
    if (rc != REGISTRATION_FIT_OK) {
      if (bestCount == 0) {
        Store(cur, M, T, P);
        return rc;
      }
      break;
    }
    const int32_t count = CountInliers(cur, mt, ProjectSimilar);
    if (TakeIfBetter(cur, count, n, Table::kFourPoint, &best, &bestCount, &budget)) break;
    if (iter >= budget) {
      if (bestCount == 0) return REGISTRATION_FIT_NO_MODEL;  // outputs still hold the identity
      next = bestCount <= kSimilarSample ? kRefitSample : kCollect;
      break;
    }
  }
  const int32_t fitCount = next == kCollect ? CollectInliers(best, mt, s, ProjectSimilar) : sampleCount;
  // The refit starts from the last fitted model: its perspective terms
  // stand when the points cannot determine them.
  Model refit = cur;
  if (fit(fitCount, &refit) == REGISTRATION_FIT_OK) {
    Store(refit, M, T, P);
    return REGISTRATION_FIT_OK;
  }
  // The refit is unusable: the best model stands, and a model was found.
  Store(best, M, T, P);
  return REGISTRATION_FIT_OK;
}

int32_t ImagePreprocess_RansacSimilarPerspectiveH(MMEM_POOL pool, int32_t W, int32_t H, const float* x1,
                                                  const float* y1, const float* x2, const float* y2, int32_t n,
                                                  double M[4], double T[2], double P[2]) {
  const int32_t count = n > 1 ? n : 1;
  uint32_t* scratch = static_cast<uint32_t*>(MMemAlloc(pool, static_cast<size_t>(count) * 20));
  if (!scratch) return MERR_NO_MEMORY;
  const int32_t rc = ImagePreprocess_RansacSimilarPerspective(scratch, W, H, x1, y1, x2, y2, n, M, T, P);
  MMemFree(pool, scratch);
  return rc;
}

int32_t ImagePreprocess_RansacAffine3D(const float* x1, const float* y1, const float* z1, const float* x2,
                                       const float* y2, const float* z2, int32_t n, uint8_t* inliers) {
  constexpr int32_t kMaxPoints = 256, kPoints = 4;
  if (n < kPoints || n > kMaxPoints || !x1 || !y1 || !z1 || !x2 || !y2 || !z2 || !inliers) return 2;
  uint32_t index[kMaxPoints];
  float sample[6][kPoints];
  // No spacing test; the source points must not be collinear in any
  // coordinate plane (a sample that is lies in one plane and is singular).
  const SampleSource src{6,
                         {x1, y1, z1, x2, y2, z2},
                         {sample[0], sample[1], sample[2], sample[3], sample[4], sample[5]},
                         3,
                         {{0, 1}, {1, 2}, {2, 0}},
                         false,
                         0.0f};
  const float* target[3] = {x2, y2, z2};
  for (int32_t i = 0; i < n; ++i) index[i] = static_cast<uint32_t>(i);
  Generator gen;
  Affine3 best{}, cur{};
  int32_t bestCount = 0, budget = 200;
  auto inlier = [&](const Affine3& m, int32_t i) {
    const double p[3] = {x1[i], y1[i], z1[i]};
    for (int k = 0; k < 3; ++k) {
      const double r = m.a[k][0] * p[0] + m.a[k][1] * p[1] + m.a[k][2] * p[2] + m.a[k][3] - target[k][i];
      if (!(std::fabs(r) < 1.5)) return false;
    }
    return true;
  };
  int32_t rc = 0;
  for (int32_t iter = 1;; ++iter) {
    // A short or singular sample ends the search; a model already found
    // stands.
    if (DrawSample(index, n, src, kPoints, &gen) < kPoints || !SolveAffine3(sample, &cur)) {
      if (bestCount == 0) rc = 2;
      break;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) count += inlier(cur, i) ? 1 : 0;
    if (TakeIfBetter(cur, count, n, Table::kFourPoint, &best, &bestCount, &budget)) break;
    if (iter >= budget) break;
  }
  for (int32_t i = 0; i < n; ++i) inliers[i] = bestCount > 0 && inlier(best, i) ? 1 : 0;
  if (rc != 0) return rc;
  return bestCount >= std::max(static_cast<int32_t>(0.2 * n), 8) ? 0 : 3;
}

int32_t ImagePreprocess_CalcPerspectiveGrid(float* scratch, const float* x1, const float* y1, const float* x2,
                                            const float* y2, const uint32_t* result, int32_t n, int32_t W,
                                            int32_t H, int32_t L, float* dx, float* dy) {
  if (n < 0 || !scratch || !result || !MatchesUsable(x1, y1, x2, y2)) n = 0;
  const size_t nn = static_cast<size_t>(n);
  float* kx1 = scratch;
  float* ky1 = n ? scratch + nn : nullptr;
  float* kx2 = n ? scratch + 2 * nn : nullptr;
  float* ky2 = n ? scratch + 3 * nn : nullptr;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (result[i] >= kTrackResultLimit) continue;
    kx1[kept] = x1[i];
    ky1[kept] = y1[i];
    kx2[kept] = x2[i];
    ky2[kept] = y2[i];
    ++kept;
  }
  double M[4], T[2], P[2];
  const int32_t rc = ImagePreprocess_RansacPerspective(n ? reinterpret_cast<uint32_t*>(scratch + 4 * nn) : nullptr,
                                                       W, H, kx1, ky1, kx2, ky2, kept, M, T, P);
  if (!dx || !dy || W < 1 || H < 1 || L < 0 || L > 15) return rc;
  const int32_t nx = ((W + (1 << L) - 1) >> L) + 1, ny = ((H + (1 << L) - 1) >> L) + 1;
  for (int32_t r = 0; r < ny; ++r) {
    for (int32_t c = 0; c < nx; ++c) {
      const double X = static_cast<double>(c << L), Y = static_cast<double>(r << L);
      double D = 1.0 - P[0] * X - P[1] * Y;
      if (D <= 0) D = 0.001;
      const double xp = (M[0] * X + M[1] * Y + T[0]) / D;
      const double yp = (M[2] * X + M[3] * Y + T[1]) / D;
      dx[r * nx + c] = static_cast<float>(X - xp);
      dy[r * nx + c] = static_cast<float>(Y - yp);
    }
  }
  return rc;
}

int32_t ImagePreprocess_CalcPerspectiveGridH(MMEM_POOL pool, const float* x1, const float* y1, const float* x2,
                                             const float* y2, const uint32_t* result, int32_t n, int32_t W,
                                             int32_t H, int32_t L, float* dx, float* dy) {
  const int32_t count = n > 0 ? n : 0;
  float* scratch = static_cast<float*>(MMemAlloc(pool, static_cast<size_t>(count) * 36 + 4));
  if (!scratch) return MERR_NO_MEMORY;
  const int32_t rc = ImagePreprocess_CalcPerspectiveGrid(scratch, x1, y1, x2, y2, result, n, W, H, L, dx, dy);
  MMemFree(pool, scratch);
  return rc;
}

}  // extern "C"
