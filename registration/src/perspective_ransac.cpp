// Motion between a reference frame and a tracked frame: the shared
// sampler and generator, the least-squares fits, the sanity check of a
// perspective model, perspective and affine RANSAC with the iteration
// table, and the displacement grid built from the fitted model.
#include "registration/motion_model.h"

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

// Draws up to `size` well-spread, non-collinear matches by continuing the
// in-place permutation of `index`. Returns the count drawn.
int32_t DrawSample(uint32_t* index, const Matches& m, const SampleArrays& s, int32_t size, Generator* gen,
                   float spacing) {
  const int32_t want = m.n < size ? m.n : size;
  int32_t got = 0;
  for (int32_t k = 0; k < m.n && got < want; ++k) {
    const uint32_t j = static_cast<uint32_t>(k) + gen->Next() % static_cast<uint32_t>(m.n - k);
    const uint32_t t = index[k];
    index[k] = index[j];
    index[j] = t;
    const uint32_t c = index[k];
    const float ax = m.x1[c], ay = m.y1[c], bx = m.x2[c], by = m.y2[c];
    bool reject = false;
    for (int32_t i = 0; i < got && !reject; ++i)
      reject = std::fabs(ax - s.x1[i]) + std::fabs(ay - s.y1[i]) <= spacing ||
               std::fabs(bx - s.x2[i]) + std::fabs(by - s.y2[i]) <= spacing;
    if (reject || IsCollinear(s.x1, s.y1, got, ax, ay) || IsCollinear(s.x2, s.y2, got, bx, by)) continue;
    s.x1[got] = ax;
    s.y1[got] = ay;
    s.x2[got] = bx;
    s.y2[got] = by;
    ++got;
  }
  return got;
}

float Spacing(int32_t W, int32_t H) {
  const int32_t m = W < H ? W : H;
  return m < 80 ? 4.0f : static_cast<float>(m >> 4);
}

// Budget tables: floor(ln 0.01 / ln(1 - w^k)) over ratio steps of 0.005.
const int32_t* IterationTable() {
  static const struct Table {
    int32_t v[151];
    Table() : v() {
      for (int i = 0; i < 150; ++i) {
        const double w = 0.25 + 0.005 * i;
        v[i] = static_cast<int32_t>(std::floor(std::log(0.01) / std::log(1.0 - std::pow(w, 5))));
      }
      v[150] = 0;
    }
  } table;
  return table.v;
}

int32_t TableEntry(double ratio) {
  int32_t i = static_cast<int32_t>(200.0 * ratio + 0.5) - 50;
  if (i < 0) i = 0;
  if (i > 150) i = 150;
  return IterationTable()[i];
}

int32_t Budget(double ratio) {
  const int32_t b = TableEntry(ratio);
  return b > kMaxBudget ? kMaxBudget : b;
}

bool Project(const Model& m, double x, double y, double* px, double* py) {
  const double D = 1.0 - m.P[0] * x - m.P[1] * y;
  if (std::fabs(D) < 1e-12) return false;
  *px = (m.M[0] * x + m.M[1] * y + m.T[0]) / D;
  *py = (m.M[2] * x + m.M[3] * y + m.T[1]) / D;
  return true;
}

bool IsInlier(const Model& m, const Matches& mt, int32_t i) {
  double px, py;
  if (!Project(m, mt.x1[i], mt.y1[i], &px, &py)) return false;
  const double ex = px - mt.x2[i], ey = py - mt.y2[i];
  return ex * ex + ey * ey <= kInlierDistance2;
}

int32_t CountInliers(const Model& m, const Matches& mt) {
  int32_t c = 0;
  for (int32_t i = 0; i < mt.n; ++i) c += IsInlier(m, mt, i) ? 1 : 0;
  return c;
}

int32_t CollectInliers(const Model& m, const Matches& mt, const SampleArrays& s) {
  int32_t c = 0;
  for (int32_t i = 0; i < mt.n; ++i) {
    if (!IsInlier(m, mt, i)) continue;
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

bool MatchesUsable(const float* x1, const float* y1, const float* x2, const float* y2) {
  return x1 && y1 && x2 && y2;
}

}  // namespace

extern "C" {

int32_t ImagePreprocess_RansacIterationsFromRatio(double ratio) { return TableEntry(ratio); }

int32_t ImagePreprocess_FitPerspectiveLSQ(const float* x1, const float* y1, const float* x2, const float* y2,
                                          int32_t n, double M[4], double T[2], double P[2]) {
  if (n < 4 || !MatchesUsable(x1, y1, x2, y2) || !M || !T || !P) return REGISTRATION_FIT_TOO_FEW;
  // Means of the coordinates and of the cross terms p = x x', q = y x',
  // r = x y', s = y y'.
  double mx = 0, my = 0, mu = 0, mv = 0, mp = 0, mq = 0, mr = 0, ms = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double x = x1[i], y = y1[i], u = x2[i], v = y2[i];
    mx += x, my += y, mu += u, mv += v;
    mp += x * u, mq += y * u, mr += x * v, ms += y * v;
  }
  const double inv = 1.0 / n;
  mx *= inv, my *= inv, mu *= inv, mv *= inv, mp *= inv, mq *= inv, mr *= inv, ms *= inv;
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
    return sab - (sxa * (Syy * sxb - Sxy * syb) + sya * (Sxx * syb - Sxy * sxb)) / det;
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
  float* base = reinterpret_cast<float*>(scratch + n);
  const SampleArrays s{base, base + n, base + 2 * static_cast<size_t>(n), base + 3 * static_cast<size_t>(n)};
  for (int32_t i = 0; i < n; ++i) index[i] = static_cast<uint32_t>(i);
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
  float* base = reinterpret_cast<float*>(scratch + n);
  const SampleArrays s{base, base + n, base + 2 * static_cast<size_t>(n), base + 3 * static_cast<size_t>(n)};
  for (int32_t i = 0; i < n; ++i) index[i] = static_cast<uint32_t>(i);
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
    if (count > bestCount) {
      best = cur;
      bestCount = count;
      if (count == n) break;
      budget = Budget(static_cast<double>(count) / n);
    }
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
