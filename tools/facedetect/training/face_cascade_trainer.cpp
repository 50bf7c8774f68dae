// Trainer of the face detector's cascades: real boosting over 48-bin lookup
// tables for the sparse (scanning) and LUT Haar (verification) families,
// stage by stage, with negatives bootstrapped from face-free scenes through
// the cascade trained so far. Every feature value, norm and bin comes from
// the detector's own integer code (qfFeatureBin, qfHaarFeatureValue,
// qfWindowRoot), so what is learnt is what the detector computes.
//
// The partial cascade is checkpointed after every stage as a table (the
// detector's own format) in the work folder; a run started again with the
// same arguments resumes after the last finished stage.
//
//   face_cascade_trainer --family sparse|haar --pose frontal|roll30|yaw60
//       --data DIR --work DIR --out FILE [--threads 6] [--candidates 1500]
//       [--negatives 8000] [--from TABLE --keep N] [--late-hit 0.995]
//       [--late-false 0.2] [--late-budget N] [--plain-negatives]
//       [--turned-negatives] [--near-negatives] [--extra-positives]
//       [--scale-jitter 0.08] [--scene-side 320] [--seed 0] [--stages N]
//
// Positives are the crops of DATA/frontal_train.u8 (DATA/yaw_train.u8 for
// yaw60); --extra-positives adds DATA/frontal_extra_train.u8 (LFW, GENKI-4K
// and SMILEsmileD faces framed the same way) to the frontal and roll30 ones.
//
// Negatives come from DATA/neg_train and, when present, DATA/neg_extra and
// DATA/neg_more (prepare_more_negatives.py), each scene mirrored, half-step shifted and quarter-turned
// (--plain-negatives: DATA/neg_train alone, mirrored and shifted, the
// first pass of train_all.sh). --from TABLE
// --keep N starts, when the work folder holds no checkpoint yet, from the
// first N stages of an earlier cascade and trains the rest again (on the
// negatives of this run); --late-hit and --late-false set the
// hit rate and false-alarm rate every stage from the fourth (hit) and the
// seventh (false) on must reach; --late-budget N allows N features to every
// stage from the seventh on; --turned-negatives adds the training faces
// turned by quarter and half turns to every stage's negatives; --stages N
// stops after the first N stages (a later run with --from finishes them).
// --scene-side N bootstraps from the scenes scaled to a longest side of N
// (320 unless given) and their ladder below it.
// --seed N draws other candidate features and bootstrap orders (0, the
// default, gives the committed tables).
// --near-negatives adds windows around the faces of
// DATA/frontal_context_train.u8 that hold part of a face or a face at the
// wrong size (intersection over union with the face below 0.35) to every
// stage's negatives: the search runs from coarse to fine and takes the first
// group it finds, so a window twice the face's size that passes the scan
// reports the face with the wrong rectangle and hides the right one.
// --scale-jitter R renders each positive at a scale drawn uniformly from
// 1 - R to 1 + R (the window side over the framed face side; the turned
// faces among the negatives keep +-0.08).
// --from TABLE --tighten-from S --tighten-hit R trains nothing: it keeps
// every stage of TABLE and raises the thresholds of stages S and later to
// the stage rule's threshold at hit rate R (the operating point), on the
// same positives.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <vector>

#include "cascade_tables.h"
#include "face_samples.h"
#include "qf_cascade_math.h"
#include "qf_haar_eval.h"
#include "qf_sqrt.h"

namespace facetrain {
namespace {

using facedetect_tables::HaarCascadeSpec;
using facedetect_tables::HaarFeatureSpec;
using facedetect_tables::HaarRect;
using facedetect_tables::HaarStageSpec;
using facedetect_tables::Lut;
using facedetect_tables::SparseCascadeSpec;
using facedetect_tables::SparseFeatureSpec;
using facedetect_tables::SparsePoint;
using facedetect_tables::SparseStageSpec;

constexpr int kBins = 48;
// Fixed-point scale of the lookup tables: one unit of log-odds. Responses are
// clamped to +-2 log-odds, inside the i16 range.
constexpr double kQ = 16384.0;
constexpr double kMaxLogit = 1.99;

struct Options {
  std::string family = "sparse", pose = "frontal", data, work, out;
  int threads = 6;
  int candidates = 1500;
  int negatives = 8000;
  std::string from;
  int keep = 0;
  double late_hit = 0.995;
  double late_false = 0.2;
  bool plain_negatives = false;
  int late_budget = 0;
  bool turned_negatives = false;
  bool near_negatives = false;
  // Longest side of the scenes' finest level: 320 is the detection image of
  // a 640 x 480 frame at the engine's scale 16; a larger engine scale looks
  // at finer texture.
  int scene_side = 320;
  // Draws another sequence of candidate features and bootstrap orders (0:
  // the one every table so far was trained with).
  int seed = 0;
  bool extra_positives = false;
  // Positives are rendered at 1 + scale_jitter * u, u uniform in [-1, 1].
  double scale_jitter = 0.08;
  int stages = 0;  // stop after this many stages (0: the full cascade)
  // Operating point: stages from this index on get the threshold that keeps
  // tighten_hit of the positives still accepted (-1: train as usual).
  int tighten_from = -1;
  double tighten_hit = 0.99;
};

int32_t StageCount(const Options& o) {
  if (o.stages > 0) return o.stages;
  if (o.family == "sparse") return o.pose == "yaw60" ? 13 : 12;
  return o.pose == "roll30" ? 13 : 14;
}

// Feature budget of stage i: small early stages (the scan's pre-filter),
// growing later.
int32_t MaxFeatures(const Options& o, int32_t i) {
  static const int sparse[] = {6, 10, 16, 24, 32, 40, 48, 56, 64, 72, 80, 80, 80};
  static const int haar[] = {10, 16, 24, 32, 40, 48, 56, 64, 72, 80, 80, 80, 80, 80};
  if (i >= 6 && o.late_budget > 0) return o.late_budget;
  return o.family == "sparse" ? sparse[i] : haar[i];
}
double StageHitRate(const Options& o, int32_t i) { return i < 3 ? 0.998 : o.late_hit; }
double StageFalseRate(const Options& o, int32_t i) {
  static const double rate[] = {0.5, 0.45, 0.35, 0.3, 0.25, 0.25};
  return i < 6 ? rate[i] : o.late_false;
}

// ---------------------------------------------------------------- binning

struct BinChoice {
  int32_t offset = 0;  // as the detector uses it (LUT Haar: 8192 - stored)
  int32_t scale = 0;
  double z = 1e30;
};

// Bin range of a feature from its values: the 1st to 99th percentile of
// phi = V n / 2^28 over a subset of the samples.
BinChoice ChooseRange(const std::vector<int32_t>& values, const std::vector<int32_t>& norms) {
  std::vector<double> phi;
  phi.reserve(values.size() / 4 + 1);
  for (size_t i = 0; i < values.size(); i += 4)
    phi.push_back(static_cast<double>(values[i]) * norms[i] / 268435456.0);
  const size_t lo = phi.size() / 100, hi = phi.size() - 1 - phi.size() / 100;
  std::nth_element(phi.begin(), phi.begin() + lo, phi.end());
  const double p0 = phi[lo];
  std::nth_element(phi.begin(), phi.begin() + hi, phi.end());
  double p1 = phi[hi];
  double f0 = std::max(-7.5, std::min(7.5, p0));
  p1 = std::max(-7.5, std::min(7.5, p1));
  if (p1 - f0 < 1e-4) p1 = f0 + 1e-4;
  BinChoice c;
  c.scale = static_cast<int32_t>(std::min(2.0e6, std::round(6016.0 / (p1 - f0))));
  // Rounded offset: bin = round(47 (phi - phi0) / (phi1 - phi0)).
  c.offset = 8192 - static_cast<int32_t>(std::round(268435456.0 * f0));
  return c;
}

struct Scored {
  BinChoice bins;
  Lut lut{};
};

// Real-boosting response of a binned feature: Z and the quantised table.
Scored ScoreBins(const uint8_t* bin, const std::vector<int8_t>& label, const std::vector<double>& weight,
                 const BinChoice& choice) {
  double wp[kBins] = {}, wn[kBins] = {};
  for (size_t i = 0; i < label.size(); ++i) (label[i] > 0 ? wp : wn)[bin[i]] += weight[i];
  Scored s;
  s.bins = choice;
  double z = 0, tp = 0, tn = 0;
  for (int b = 0; b < kBins; ++b) {
    z += std::sqrt(wp[b] * wn[b]);
    tp += wp[b];
    tn += wn[b];
  }
  s.bins.z = 2 * z;
  const double eps = 1e-4 * (tp + tn) / kBins;
  for (int b = 0; b < kBins; ++b) {
    double h = 0.5 * std::log((wp[b] + eps) / (wn[b] + eps));
    h = std::max(-kMaxLogit, std::min(kMaxLogit, h));
    s.lut[b] = static_cast<int16_t>(std::lround(h * kQ));
  }
  return s;
}

// ---------------------------------------------------------------- features

struct SparseCand {
  std::vector<SparsePoint> pos, neg;
};

SparsePoint RandomPoint(std::mt19937& rng) {
  SparsePoint p;
  p.level = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 3)(rng));
  const int lim = 20 - (1 << p.level);
  p.x = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, lim)(rng));
  p.y = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, lim)(rng));
  return p;
}

SparseCand RandomSparse(std::mt19937& rng) {
  static const int kWeights[] = {25, 35, 25, 15};
  std::discrete_distribution<int> kd(std::begin(kWeights), std::end(kWeights));
  const int k = kd(rng) + 1;
  SparseCand c;
  for (int i = 0; i < k; ++i) c.pos.push_back(RandomPoint(rng));
  for (int i = 0; i < k; ++i) c.neg.push_back(RandomPoint(rng));
  return c;
}

SparseCand MutateSparse(const SparseCand& base, std::mt19937& rng) {
  SparseCand c = base;
  auto& side = (rng() & 1) ? c.pos : c.neg;
  SparsePoint& p = side[rng() % side.size()];
  const int what = static_cast<int>(rng() % 3);
  if (what == 0) {
    p = RandomPoint(rng);
  } else {
    const int lim = 20 - (1 << p.level);
    const int d = (rng() & 1) ? 1 : -1;
    if (what == 1) p.x = static_cast<uint8_t>(std::max(0, std::min(lim, p.x + d)));
    else p.y = static_cast<uint8_t>(std::max(0, std::min(lim, p.y + d)));
  }
  return c;
}

// Feature value at a window whose top-left in plane 0 is p0; plane L
// starts L x plane bytes after plane 0, rows `stride` bytes apart.
int32_t SparseValueAt(const SparseCand& c, const uint8_t* p0, int32_t plane, int32_t stride) {
  int32_t v = 0;
  for (size_t i = 0; i < c.pos.size(); ++i) {
    v += p0[c.pos[i].level * plane + c.pos[i].y * stride + c.pos[i].x];
    v -= p0[c.neg[i].level * plane + c.neg[i].y * stride + c.neg[i].x];
  }
  return v;
}

int32_t SparseValue(const SparseCand& c, const SparseSample& s) { return SparseValueAt(c, s.planes, 400, 20); }

struct HaarCand {
  int kind = 2;
  HaarRect a, b, c;
  // Class-1 offsets per scale index over a sample integral (stride N + 1).
  int32_t off[kHaarScales][6] = {};
  bool ok = false;
};

facedetect::qfHaarFeature Packed(const HaarCand& c) {
  auto pack = [](const HaarRect& r) {
    return static_cast<uint64_t>(r.x | (r.y << 8) | (r.w << 16) | (static_cast<uint32_t>(r.h) << 24));
  };
  facedetect::qfHaarFeature f;
  f.rect[0] = pack(c.a);
  f.rect[1] = pack(c.b);
  f.rect[2] = pack(c.c);
  return f;
}

// Offsets of a candidate at every scale; false when a scaled rectangle
// leaves its window.
bool BindHaar(HaarCand* c, int32_t stride_extra = 1) {
  const facedetect::qfHaarFeature f = Packed(*c);
  for (int32_t s = 0; s < kHaarScales; ++s) {
    facedetect::qfHaarGeometry g;
    if (!facedetect::qfHaarScaledGeometry(c->kind, f, HaarFactor(s), &g)) return false;
    const int32_t n = HaarWindowSide(s);
    for (int r = 0; r < g.rect_count; ++r) {
      if (g.rect[r][0] < 0 || g.rect[r][1] < 0 || g.rect[r][2] <= 0 || g.rect[r][3] <= 0 ||
          g.rect[r][0] + g.rect[r][2] > n || g.rect[r][1] + g.rect[r][3] > n)
        return false;
    }
    facedetect::qfHaarClassOffsets(g, 1, n, n + stride_extra, c->off[s], nullptr);
  }
  c->ok = true;
  return true;
}

HaarCand RandomHaar(std::mt19937& rng) {
  auto R = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (;;) {
    HaarCand c;
    c.kind = R(2, 12);
    const int mw = c.kind == 4 || c.kind == 9 ? 3 : (c.kind == 11 ? 4 : (c.kind == 2 || c.kind == 6 ? 2 : 1));
    const int mh = c.kind == 5 || c.kind == 10 ? 3 : (c.kind == 12 ? 4 : (c.kind == 3 || c.kind == 6 ? 2 : 1));
    const int w = mw * R(1, 18 / mw), h = mh * R(1, 18 / mh);
    if (w > 18 || h > 18) continue;
    const int x = R(1, 19 - w), y = R(1, 19 - h);
    c.a = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(w), static_cast<uint8_t>(h)};
    auto rect = [](int rx, int ry, int rw, int rh) {
      return HaarRect{static_cast<uint8_t>(rx), static_cast<uint8_t>(ry), static_cast<uint8_t>(rw),
                      static_cast<uint8_t>(rh)};
    };
    const bool last = rng() & 1;
    switch (c.kind) {
      case 2: c.b = rect(x, y, w / 2, h); break;
      case 3: c.b = rect(x, y, w, h / 2); break;
      case 4: c.b = rect(x + w / 3, y, w / 3, h); break;
      case 5: c.b = rect(x, y + h / 3, w, h / 3); break;
      case 6:
        c.b = rect(x, y, w / 2, h / 2);
        c.c = rect(x + w / 2, y + h / 2, w / 2, h / 2);
        break;
      case 7: {
        // Same size, in A's row or column, apart.
        const int bx = (rng() & 1) ? R(1, 19 - w) : x;
        const int by = bx == x ? R(1, 19 - h) : y;
        if (bx == x && by == y) continue;
        c.b = rect(bx, by, w, h);
        break;
      }
      case 8: {
        if (w == h) continue;
        const int bx = last ? x + w : x - h;
        const int by = y + h;
        if (bx < 1 || by < 1 || bx + h > 19 || by + w > 19) continue;
        c.b = rect(bx, by, h, w);
        break;
      }
      case 9: c.b = rect(last ? x + 2 * w / 3 : x, y, w / 3, h); break;
      case 10: c.b = rect(x, last ? y + 2 * h / 3 : y, w, h / 3); break;
      case 11: c.b = rect(last ? x + 3 * w / 4 : x, y, w / 4, h); break;
      case 12: c.b = rect(x, last ? y + 3 * h / 4 : y, w, h / 4); break;
      default: break;
    }
    if (BindHaar(&c)) return c;
  }
}

int32_t HaarValue(const HaarCand& c, const HaarSample& s) {
  return facedetect::qfHaarFeatureValue(c.kind, c.off[s.scale_index], s.integral.data());
}

// ---------------------------------------------------------------- samples

struct Family {
  bool sparse = true;
  std::vector<SparseSample> sp;
  std::vector<HaarSample> hs;
  size_t size() const { return sparse ? sp.size() : hs.size(); }
  int32_t norm(size_t i) const { return sparse ? sp[i].norm : hs[i].norm; }
};

double PoseAngle(const Options& o) { return o.pose == "roll30" ? 30.0 : 0.0; }

void AddPositive(const Options& o, const GreyImage& crop, std::mt19937& rng, Family* fam, bool jitter) {
  std::uniform_real_distribution<double> u(-1, 1);
  const double sc = jitter ? 1.0 + o.scale_jitter * u(rng) : 1.0;
  const double dx = jitter ? 1.0 * u(rng) : 0, dy = jitter ? 1.0 * u(rng) : 0;
  const double ang = PoseAngle(o) + (jitter ? 5.0 * u(rng) : 0.0);
  const bool mirror = o.pose != "yaw60" && (rng() & 1);
  if (fam->sparse) {
    const GreyImage w = RenderWindow(crop, 20, sc, dx, dy, ang, mirror);
    fam->sp.push_back(MakeSparseSample(w.pixels.data(), 20));
  } else {
    const int32_t s = static_cast<int32_t>(rng() % kHaarScales);
    const int32_t n = HaarWindowSide(s);
    const GreyImage w = RenderWindow(crop, n, sc, dx * n / 20.0, dy * n / 20.0, ang, mirror);
    HaarSample hs = MakeHaarSample(w.pixels.data(), n, s);
    if (hs.valid) fam->hs.push_back(std::move(hs));
  }
}

// ---------------------------------------------------------------- cascades

struct SparseModel {
  struct F {
    SparseCand c;
    int32_t offset, scale;
    Lut lut;
  };
  struct S {
    int32_t threshold;
    std::vector<F> f;
  };
  std::vector<S> stages;
  // 1 when the window passes every stage.
  bool Pass(const SparseSample& s) const { return PassAt(s.planes, 400, 20, s.norm); }
  bool PassAt(const uint8_t* p0, int32_t plane, int32_t stride, int32_t norm) const {
    for (const S& st : stages)
      if (SumAt(st, p0, plane, stride, norm) - st.threshold <= 0) return false;
    return true;
  }
  // The sum of one stage's responses on a window.
  static int32_t SumAt(const S& st, const uint8_t* p0, int32_t plane, int32_t stride, int32_t norm) {
    int32_t sum = 0;
    for (const F& f : st.f)
      sum += f.lut[facedetect::qfFeatureBin(SparseValueAt(f.c, p0, plane, stride), norm, f.offset, f.scale)];
    return sum;
  }
  static int32_t Sum(const S& st, const SparseSample& s) { return SumAt(st, s.planes, 400, 20, s.norm); }
};

struct HaarModel {
  struct F {
    HaarCand c;
    int32_t offset, scale;
    Lut lut;
  };
  struct S {
    int32_t threshold;
    std::vector<F> f;
  };
  std::vector<S> stages;
  // Class-1 offsets of every feature for an integral of `stride` elements
  // a row, per scale index (features in stage order).
  std::vector<std::array<int32_t, 6>> OffsetsFor(int32_t scale_index, int32_t stride) const {
    std::vector<std::array<int32_t, 6>> out;
    for (const S& st : stages)
      for (const F& f : st.f) {
        HaarCand c = f.c;
        BindHaar(&c, stride - HaarWindowSide(scale_index));
        std::array<int32_t, 6> o;
        std::copy(c.off[scale_index], c.off[scale_index] + 6, o.begin());
        out.push_back(o);
      }
    return out;
  }
  bool PassAt(const uint32_t* window, int32_t norm, const std::vector<std::array<int32_t, 6>>& off) const {
    size_t j = 0;
    for (const S& st : stages) {
      int32_t sum = 0;
      for (const F& f : st.f) {
        const int32_t v = facedetect::qfHaarFeatureValue(f.c.kind, off[j++].data(), window);
        sum += f.lut[facedetect::qfFeatureBin(v, norm, f.offset, f.scale)];
      }
      if (sum - st.threshold <= 0) return false;
    }
    return true;
  }
  bool Pass(const HaarSample& s) const {
    if (!s.valid) return false;
    for (const S& st : stages)
      if (Sum(st, s) - st.threshold <= 0) return false;
    return true;
  }
  // The sum of one stage's responses on a valid window.
  static int32_t Sum(const S& st, const HaarSample& s) {
    int32_t sum = 0;
    for (const F& f : st.f) sum += f.lut[facedetect::qfFeatureBin(HaarValue(f.c, s), s.norm, f.offset, f.scale)];
    return sum;
  }
};

SparseCascadeSpec ToSpec(const SparseModel& m) {
  SparseCascadeSpec spec;
  for (const auto& st : m.stages) {
    SparseStageSpec s;
    s.threshold = st.threshold;
    for (const auto& f : st.f) {
      SparseFeatureSpec fs;
      fs.positive = f.c.pos;
      fs.negative = f.c.neg;
      fs.bin_offset = f.offset;
      fs.bin_scale = static_cast<uint32_t>(f.scale);
      fs.lut = f.lut;
      s.features.push_back(fs);
    }
    spec.stages.push_back(s);
  }
  return spec;
}

SparseModel FromSpec(const SparseCascadeSpec& spec) {
  SparseModel m;
  for (const auto& st : spec.stages) {
    SparseModel::S s;
    s.threshold = st.threshold;
    for (const auto& f : st.features)
      s.f.push_back({{f.positive, f.negative}, f.bin_offset, static_cast<int32_t>(f.bin_scale), f.lut});
    m.stages.push_back(s);
  }
  return m;
}

HaarCascadeSpec ToSpec(const HaarModel& m) {
  HaarCascadeSpec spec;
  for (const auto& st : m.stages) {
    HaarStageSpec s;
    s.threshold = st.threshold;
    for (const auto& f : st.f) {
      HaarFeatureSpec fs;
      fs.kind = f.c.kind;
      fs.a = f.c.a;
      fs.b = f.c.b;
      fs.c = f.c.c;
      fs.bin_offset = 8192 - f.offset;  // the loader turns it back
      fs.bin_scale = static_cast<uint32_t>(f.scale);
      fs.lut = f.lut;
      s.features.push_back(fs);
    }
    spec.stages.push_back(s);
  }
  return spec;
}

HaarModel FromSpec(const HaarCascadeSpec& spec) {
  HaarModel m;
  for (const auto& st : spec.stages) {
    HaarModel::S s;
    s.threshold = st.threshold;
    for (const auto& f : st.features) {
      HaarCand c;
      c.kind = f.kind;
      c.a = f.a;
      c.b = f.b;
      c.c = f.c;
      BindHaar(&c);
      s.f.push_back({c, 8192 - f.bin_offset, static_cast<int32_t>(f.bin_scale), f.lut});
    }
    m.stages.push_back(s);
  }
  return m;
}

std::vector<uint8_t> Serialize(const SparseModel& m) { return facedetect_tables::WriteSparseTable(ToSpec(m)); }
std::vector<uint8_t> Serialize(const HaarModel& m) { return facedetect_tables::WriteHaarTable(ToSpec(m)); }

// A model passes only samples of its own family.
template <typename Model, typename Sample>
bool PassSample(const Model& m, const Sample& s) {
  if constexpr (std::is_same<Model, SparseModel>::value == std::is_same<Sample, SparseSample>::value) {
    return m.Pass(s);
  } else {
    return false;
  }
}

// Windows of the training scenes that pass the cascade so far, up to
// `want`, taken from scenes in a random order with a random grid phase.
template <typename Model>
void Bootstrap(const Options& o, const std::vector<std::string>& scenes, const Model& model, bool sparse,
               size_t want, std::mt19937& rng, Family* out) {
  // Mirror x half step, times four quarter turns unless plain.
  const size_t variants = o.plain_negatives ? 4 : 16;
  std::vector<size_t> order(scenes.size() * variants);
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), rng);
  std::mutex mu;
  std::atomic<size_t> next{0};
  std::atomic<size_t> have{0};
  std::atomic<uint64_t> tested{0};
  // Windows the level scan passes but their own sample does not: both roads
  // must agree, so this stays 0.
  std::atomic<uint64_t> mismatches{0};
  const size_t base = out->size();
  want += base;
  // Keep 1 in `keep` passing windows so that one scene does not fill the set.
  const bool first = model.stages.empty();
  auto worker = [&](unsigned seed) {
    std::mt19937 r(seed);
    for (;;) {
      const size_t k = next++;
      if (k >= order.size() || have >= want) return;
      GreyImage scene;
      if (!ReadPgm(scenes[order[k] / variants], &scene)) continue;
      std::vector<SparseSample> sp;
      std::vector<HaarSample> hs;
      const std::vector<GreyImage> levels = Ladder(scene, static_cast<int>(order[k] % variants), o.scene_side);
      for (const GreyImage& lv : levels) {
        const int32_t W = lv.width, H = lv.height;
        // Integrals of the level for the window norms (and the LUT Haar
        // features), 64-bit so nothing wraps.
        std::vector<uint32_t> I(static_cast<size_t>(W + 1) * (H + 1), 0);
        std::vector<uint64_t> Q(I.size(), 0);
        for (int32_t y = 0; y < H; ++y) {
          uint32_t rs = 0;
          uint64_t rq = 0;
          for (int32_t x = 0; x < W; ++x) {
            const uint32_t p = lv.pixels[static_cast<size_t>(y) * W + x];
            rs += p;
            rq += p * p;
            I[(y + 1) * (W + 1) + x + 1] = I[y * (W + 1) + x + 1] + rs;
            Q[(y + 1) * (W + 1) + x + 1] = Q[y * (W + 1) + x + 1] + rq;
          }
        }
        auto box = [&](const auto& T, int32_t x, int32_t y, int32_t n) {
          const int32_t s1 = W + 1;
          return static_cast<int64_t>(T[y * s1 + x] + T[(y + n) * s1 + x + n] - T[y * s1 + x + n] - T[(y + n) * s1 + x]);
        };
        if (sparse) {
          if constexpr (std::is_same<Model, SparseModel>::value) {
            const int32_t plane = W * H;
            std::vector<uint8_t> planes(4 * static_cast<size_t>(plane), 0);
            for (int32_t level = 0; level < 4; ++level) {
              const int32_t b = 1 << level;
              for (int32_t y = 0; y + b <= H; ++y)
                for (int32_t x = 0; x + b <= W; ++x)
                  planes[level * plane + y * W + x] = static_cast<uint8_t>(box(I, x, y, b) >> (2 * level));
            }
            for (int32_t y = 0; y + 20 <= H; ++y)
              for (int32_t x = 0; x + 20 <= W; ++x) {
                if (first && r() % 40 != 0) continue;
                const int64_t sum = box(I, x + 1, y + 1, 18), sq = box(Q, x + 1, y + 1, 18);
                const int64_t v = sq * 324 - sum * sum;
                const int32_t norm = v == 0 ? 0 : facedetect::qfNormFromRoot(facedetect::qfWindowRoot(v));
                tested++;
                if (model.PassAt(planes.data() + y * W + x, plane, W, norm)) {
                  sp.push_back(MakeSparseSample(lv.pixels.data() + y * W + x, W));
                  if (!model.Pass(sp.back())) mismatches++;
                }
              }
          }
        } else {
          if constexpr (std::is_same<Model, HaarModel>::value) {
            for (int32_t si = 0; si < kHaarScales; ++si) {
              const int32_t n = HaarWindowSide(si);
              const int32_t step = std::max(1, n / 16);
              const int32_t ph = static_cast<int32_t>(r() % step);
              const auto off = model.OffsetsFor(si, W + 1);
              const double f = HaarFactor(si);
              const int32_t b = static_cast<int32_t>(f + 0.5);
              const int32_t q = static_cast<int32_t>(18 * f + 0.5);
              double fa = 1.0;
              for (int32_t k2 = 0; k2 < kHaarScales - 1 - si; ++k2) fa *= 1.2;
              const int64_t qa = static_cast<int32_t>(18 * fa + 0.5);
              for (int32_t y = ph; y + n <= H; y += step)
                for (int32_t x = ph; x + n <= W; x += step) {
                  if (first && r() % 10 != 0) continue;
                  const int64_t sum = box(I, x + b, y + b, q), sq = box(Q, x + b, y + b, q);
                  const int64_t v = sq * qa * qa - sum * sum;
                  if (v <= 0) continue;
                  const int32_t norm = facedetect::qfNormFromRoot(facedetect::qfWindowRoot(v));
                  tested++;
                    if (model.PassAt(I.data() + y * (W + 1) + x, norm, off)) {
                    hs.push_back(MakeHaarSample(lv.pixels.data() + y * W + x, W, si));
                    if (!model.Pass(hs.back())) mismatches++;
                  }
                }
            }
          }
        }
      }
      std::lock_guard<std::mutex> lock(mu);
      if (sparse) {
        std::shuffle(sp.begin(), sp.end(), r);
        const size_t cap = std::max<size_t>(want / 40, 50);
        for (size_t i = 0; i < sp.size() && i < cap && out->sp.size() < want; ++i) out->sp.push_back(sp[i]);
        have = out->sp.size();
      } else {
        std::shuffle(hs.begin(), hs.end(), r);
        const size_t cap = std::max<size_t>(want / 40, 50);
        for (size_t i = 0; i < hs.size() && i < cap && out->hs.size() < want; ++i) out->hs.push_back(hs[i]);
        have = out->hs.size();
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < o.threads; ++t) pool.emplace_back(worker, static_cast<unsigned>(rng()));
  for (auto& t : pool) t.join();
  std::fprintf(stderr, "  bootstrap: %zu negatives from %llu windows tested (%llu disagreements)\n",
               out->size() - base, static_cast<unsigned long long>(tested.load()),
               static_cast<unsigned long long>(mismatches.load()));
}

// A window rendered from `crop` (its framed square centred at (cx, cy), the
// shift given for a 20-pixel window and scaled to the LUT Haar window
// drawn) for the family being trained, added to the negatives unless
// `reject` turns it down or the cascade so far rejects it; true when added.
template <typename Model, typename Reject>
bool AddRenderedNegative(const Model& model, const GreyImage& crop, double sc, double dx, double dy, double ang,
                         bool mirror, double cx, double cy, Reject reject, std::mt19937& rng, Family* fam) {
  if (fam->sparse) {
    if constexpr (std::is_same<Model, SparseModel>::value) {
      const GreyImage w = RenderWindow(crop, 20, sc, dx, dy, ang, mirror, cx, cy);
      if (reject(w)) return false;
      SparseSample s = MakeSparseSample(w.pixels.data(), 20);
      if (!model.Pass(s)) return false;
      fam->sp.push_back(s);
      return true;
    }
  } else {
    if constexpr (std::is_same<Model, HaarModel>::value) {
      const int32_t si = static_cast<int32_t>(rng() % kHaarScales);
      const int32_t n = HaarWindowSide(si);
      const GreyImage w = RenderWindow(crop, n, sc, dx * n / 20.0, dy * n / 20.0, ang, mirror, cx, cy);
      if (reject(w)) return false;
      HaarSample s = MakeHaarSample(w.pixels.data(), n, si);
      if (!model.Pass(s)) return false;
      fam->hs.push_back(std::move(s));
      return true;
    }
  }
  return false;
}

// Faces turned by a quarter or a half turn (and the roll pose's angle) that
// pass the cascade so far, as negatives: the other rotation classes find
// them, so the upright cascade must not, or a face comes out with the code
// of the wrong class. At most 1/8 of a stage's negatives.
template <typename Model>
size_t AddTurnedFaces(const Options& o, const std::vector<GreyImage>& crops, const Model& model, std::mt19937& rng,
                      Family* fam) {
  const size_t cap = static_cast<size_t>(o.negatives) / 8;
  size_t added = 0, tried = 0;
  std::uniform_real_distribution<double> u(-1, 1);
  static const double kTurns[] = {90.0, 180.0, 270.0};
  for (int rep = 0; rep < 4 && added < cap; ++rep)
    for (size_t i = 0; i < crops.size() && added < cap; ++i) {
      const double ang = PoseAngle(o) + kTurns[rng() % 3] + 5.0 * u(rng);
      const double sc = 1.0 + 0.08 * u(rng), dx = u(rng), dy = u(rng);
      const bool mirror = rng() & 1;
      ++tried;
      added += AddRenderedNegative(model, crops[i], sc, dx, dy, ang, mirror, kFrameCx, kFrameCy,
                                   [](const GreyImage&) { return false; }, rng, fam);
    }
  std::fprintf(stderr, "  turned faces: %zu negatives of %zu tried\n", added, tried);
  return added;
}

// A window of the context crops that reaches into the black corners of the
// aligned LFW photos (mirrored into the context): more than 3 % black.
bool Blackish(const GreyImage& w) {
  size_t black = 0;
  for (uint8_t p : w.pixels) black += p <= 2;
  return black * 100 > w.pixels.size() * 3;
}

// Windows near a face that the search must not report as it: the window's
// side is drawn from 0.5 to 2 face sides (log-uniform) and its centre
// within 0.7 of the larger side of the face's; kept when its intersection
// over union with the framed face is below 0.35 while it covers at least a
// fifth of the face (or the face a fifth of it), when it is not
// Blackish, and when the cascade so far passes it. At most 1/8 of a
// stage's negatives.
template <typename Model>
size_t AddNearFaces(const Options& o, const std::vector<GreyImage>& context, const Model& model, std::mt19937& rng,
                    Family* fam) {
  const size_t cap = static_cast<size_t>(o.negatives) / 8;
  size_t added = 0, tried = 0;
  std::uniform_real_distribution<double> u(-1, 1);
  const double c = context.empty() ? 0 : context[0].width / 2.0, cy = c + (kFrameCy - kFrameCx);
  for (int rep = 0; rep < 16 && added < cap; ++rep)
    for (size_t i = 0; i < context.size() && added < cap; ++i) {
      // In face sides: the window's side r and its centre's offset (ox, oy).
      const double r = std::exp(std::log(0.5) + (std::log(2.0) - std::log(0.5)) * (0.5 + 0.5 * u(rng)));
      const double reach = 0.7 * std::max(1.0, r), ox = reach * u(rng), oy = reach * u(rng);
      const double ix = std::max(0.0, std::min(0.5, ox + r / 2) - std::max(-0.5, ox - r / 2));
      const double iy = std::max(0.0, std::min(0.5, oy + r / 2) - std::max(-0.5, oy - r / 2));
      const double inter = ix * iy, iou = inter / (1 + r * r - inter);
      if (iou >= 0.35 || inter < 0.2 * std::min(1.0, r * r)) continue;
      const bool mirror = rng() & 1;
      ++tried;
      // The face centre lies -(ox, oy) / r window sides from the window's.
      added += AddRenderedNegative(model, context[i], r, -ox * 20 / r, -oy * 20 / r, 0, mirror, c, cy, Blackish,
                                   rng, fam);
    }
  std::fprintf(stderr, "  near-face windows: %zu negatives of %zu tried\n", added, tried);
  return added;
}

// ---------------------------------------------------------------- boosting

struct Best {
  double z = 1e30;
  size_t index = 0;
  Scored scored;
};

template <typename Cand, typename ValueFn>
Best Evaluate(const Options& o, const std::vector<Cand>& cands, const Family& fam,
              const std::vector<int8_t>& label, const std::vector<double>& weight, ValueFn value,
              std::vector<double>* zs) {
  std::vector<Best> per(o.threads);
  std::atomic<size_t> next{0};
  zs->assign(cands.size(), 1e30);
  auto worker = [&](int t) {
    std::vector<int32_t> v(fam.size()), n(fam.size());
    std::vector<uint8_t> bins(fam.size());
    for (size_t i = 0; i < fam.size(); ++i) n[i] = fam.norm(i);
    for (;;) {
      const size_t c = next++;
      if (c >= cands.size()) return;
      for (size_t i = 0; i < fam.size(); ++i) v[i] = value(cands[c], i);
      const BinChoice bc = ChooseRange(v, n);
      for (size_t i = 0; i < fam.size(); ++i)
        bins[i] = static_cast<uint8_t>(facedetect::qfFeatureBin(v[i], n[i], bc.offset, bc.scale));
      const Scored s = ScoreBins(bins.data(), label, weight, bc);
      (*zs)[c] = s.bins.z;
      if (s.bins.z < per[t].z) per[t] = {s.bins.z, c, s};
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < o.threads; ++t) pool.emplace_back(worker, t);
  for (auto& t : pool) t.join();
  Best best;
  for (const Best& b : per)
    if (b.z < best.z) best = b;
  return best;
}

void Mkdirs(const std::string& path) {
  std::string p;
  for (size_t i = 0; i < path.size(); ++i) {
    p += path[i];
    if (path[i] == '/' || i + 1 == path.size()) mkdir(p.c_str(), 0755);
  }
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  out->resize(n > 0 ? static_cast<size_t>(n) : 0);
  const bool ok = std::fread(out->data(), 1, out->size(), f) == out->size();
  std::fclose(f);
  return ok;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  if (std::fclose(f) != 0 || !ok) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// The stage rule: the threshold that keeps `hit` of the positives whose
// stage sums are `sorted` (ascending): the sum of the first one it may
// lose, minus 1.
int32_t StageThreshold(const std::vector<int32_t>& sorted, double hit) {
  const size_t miss = static_cast<size_t>(std::floor((1.0 - hit) * sorted.size()));
  return sorted[std::min(miss, sorted.size() - 1)] - 1;
}

// Moves the operating point of a trained cascade without training: every
// stage from o.tighten_from on gets the threshold the stage rule gives at a
// hit rate of o.tighten_hit (the positives' quantile minus 1, over the
// positives the stages before it, tightened ones included, still accept),
// and never a lower one than it had, so a stage only becomes stricter.
template <typename Model>
int Tighten(const Options& o, Model model, const Family& pos) {
  std::vector<size_t> alive(pos.size());
  for (size_t i = 0; i < alive.size(); ++i) alive[i] = i;
  for (size_t si = 0; si < model.stages.size(); ++si) {
    auto& st = model.stages[si];
    std::vector<int32_t> sums(alive.size());
    for (size_t k = 0; k < alive.size(); ++k) {
      if constexpr (std::is_same<Model, SparseModel>::value) sums[k] = Model::Sum(st, pos.sp[alive[k]]);
      else sums[k] = Model::Sum(st, pos.hs[alive[k]]);
    }
    const int32_t old_threshold = st.threshold;
    if (static_cast<int>(si) >= o.tighten_from && !sums.empty()) {
      std::vector<int32_t> sorted = sums;
      std::sort(sorted.begin(), sorted.end());
      st.threshold = std::max(st.threshold, StageThreshold(sorted, o.tighten_hit));
    }
    std::vector<size_t> next;
    for (size_t k = 0; k < alive.size(); ++k)
      if (sums[k] - st.threshold > 0) next.push_back(alive[k]);
    std::fprintf(stderr, "  stage %zu: %zu features, threshold %d -> %d (%+.2f log-odds), positives %zu -> %zu\n", si,
                 st.f.size(), old_threshold, st.threshold, (st.threshold - old_threshold) / kQ, alive.size(),
                 next.size());
    alive.swap(next);
  }
  const std::vector<uint8_t> table = Serialize(model);
  if (table.empty() || !WriteFile(o.out, table)) {
    std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
    return 1;
  }
  std::fprintf(stderr, "wrote %s: %zu of %zu training positives pass\n", o.out.c_str(), alive.size(), pos.size());
  return 0;
}

template <typename Model, typename Cand, typename RandomFn, typename MutateFn, typename ValueFn, typename AddFn>
int Train(const Options& o, Model model, RandomFn random_cand, MutateFn mutate, ValueFn value_of,
          AddFn add_feature, bool sparse) {
  const std::string tag = o.family + "_" + o.pose;
  const std::string dir = o.work + "/" + tag;
  Mkdirs(dir);
  const int32_t total = StageCount(o);
  const std::string posfile = o.data + (o.pose == "yaw60" ? "/yaw_train.u8" : "/frontal_train.u8");
  std::vector<GreyImage> crops = ReadCrops(posfile, 36);
  std::vector<GreyImage> context;
  if (o.near_negatives) {
    context = ReadCrops(o.data + "/frontal_context_train.u8", 108);
    if (context.empty()) {
      std::fprintf(stderr, "no context crops in %s\n", o.data.c_str());
      return 1;
    }
  }
  if (o.extra_positives && o.pose != "yaw60") {
    const std::vector<GreyImage> extra = ReadCrops(o.data + "/frontal_extra_train.u8", 36);
    if (extra.empty()) {
      std::fprintf(stderr, "no %s/frontal_extra_train.u8\n", o.data.c_str());
      return 1;
    }
    crops.insert(crops.end(), extra.begin(), extra.end());
  }
  std::vector<std::string> scenes = ListPgm(o.data + "/neg_train");
  if (!o.plain_negatives)
    for (const char* sub : {"/neg_extra", "/neg_more"})
      for (const std::string& f : ListPgm(o.data + sub)) scenes.push_back(f);
  if (crops.empty() || scenes.empty()) {
    std::fprintf(stderr, "no training data in %s\n", o.data.c_str());
    return 1;
  }
  std::mt19937 prng(12345);
  Family pos;
  pos.sparse = sparse;
  // At least 10,000 positives, every face at least twice (once when there
  // are that many faces).
  const int copies = crops.size() >= 10000 ? 1 : std::max<int>(2, static_cast<int>(10000 / crops.size()));
  for (int rep = 0; rep < copies; ++rep)
    for (const GreyImage& c : crops) AddPositive(o, c, prng, &pos, true);
  std::fprintf(stderr, "%s: %zu positives from %zu faces, %zu scenes; %zu stages done of %d\n", tag.c_str(),
               pos.size(), crops.size(), scenes.size(), model.stages.size(), total);
  // How many positives each kept stage lets through (a resumed or seeded
  // cascade meets these positives for the first time).
  if (!model.stages.empty()) {
    Model prefix;
    for (const auto& st : model.stages) {
      prefix.stages.push_back(st);
      size_t n = 0;
      for (size_t i = 0; i < pos.size(); ++i) n += sparse ? PassSample(prefix, pos.sp[i]) : PassSample(prefix, pos.hs[i]);
      std::fprintf(stderr, "  after stage %zu: %zu positives\n", prefix.stages.size() - 1, n);
    }
  }

  if (o.tighten_from >= 0) return Tighten(o, model, pos);

  while (static_cast<int32_t>(model.stages.size()) < total) {
    const int32_t si = static_cast<int32_t>(model.stages.size());
    std::mt19937 rng(static_cast<uint32_t>(1000 + si) + 100003u * static_cast<uint32_t>(o.seed));
    // Positives still accepted by the cascade so far.
    Family fam;
    fam.sparse = sparse;
    for (size_t i = 0; i < pos.size(); ++i) {
      if (sparse && PassSample(model, pos.sp[i])) fam.sp.push_back(pos.sp[i]);
      if (!sparse && PassSample(model, pos.hs[i])) fam.hs.push_back(pos.hs[i]);
    }
    const size_t np = fam.size();
    // Rendered negatives (turned faces, near-face windows) first; the
    // scenes fill the rest.
    size_t rendered = 0;
    if (o.turned_negatives) rendered = AddTurnedFaces(o, crops, model, rng, &fam);
    if (o.near_negatives) rendered += AddNearFaces(o, context, model, rng, &fam);
    Bootstrap(o, scenes, model, sparse, static_cast<size_t>(o.negatives) - rendered, rng, &fam);
    const size_t nn = fam.size() - np;
    if (nn < 50) {
      std::fprintf(stderr, "  too few negatives left (%zu); stopping\n", nn);
      return 2;
    }
    std::vector<int8_t> label(fam.size(), -1);
    std::vector<double> weight(fam.size());
    for (size_t i = 0; i < np; ++i) label[i] = 1;
    for (size_t i = 0; i < fam.size(); ++i) weight[i] = i < np ? 0.5 / np : 0.5 / nn;
    std::vector<int32_t> sum(fam.size(), 0);
    typename Model::S stage;
    stage.threshold = 0;
    std::vector<Cand> keep;  // best few of the last round, for local search
    double fpr = 1;
    for (int32_t t = 0; t < MaxFeatures(o, si); ++t) {
      std::vector<Cand> cands;
      for (int i = 0; i < o.candidates; ++i) cands.push_back(random_cand(rng));
      for (const Cand& k : keep)
        for (int j = 0; j < 40; ++j) cands.push_back(mutate(k, rng));
      std::vector<double> zs;
      auto value = [&](const Cand& c, size_t i) { return value_of(c, fam, i); };
      const Best best = Evaluate(o, cands, fam, label, weight, value, &zs);
      std::vector<size_t> idx(cands.size());
      for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
      std::partial_sort(idx.begin(), idx.begin() + 8, idx.end(), [&](size_t a, size_t b) { return zs[a] < zs[b]; });
      keep.clear();
      for (int i = 0; i < 8; ++i) keep.push_back(cands[idx[i]]);
      const Cand& c = cands[best.index];
      add_feature(&stage, c, best.scored);
      double wsum = 0;
      for (size_t i = 0; i < fam.size(); ++i) {
        const int32_t b = facedetect::qfFeatureBin(value_of(c, fam, i), fam.norm(i), best.scored.bins.offset,
                                                   best.scored.bins.scale);
        const int32_t h = best.scored.lut[b];
        sum[i] += h;
        weight[i] *= std::exp(-label[i] * h / kQ);
        wsum += weight[i];
      }
      for (double& w : weight) w /= wsum;
      std::vector<int32_t> ps(sum.begin(), sum.begin() + np);
      std::sort(ps.begin(), ps.end());
      stage.threshold = StageThreshold(ps, StageHitRate(o, si));
      size_t fa = 0;
      for (size_t i = np; i < fam.size(); ++i) fa += sum[i] > stage.threshold;
      fpr = static_cast<double>(fa) / nn;
      if (fpr <= StageFalseRate(o, si) && t + 1 >= 2) break;
    }
    std::fprintf(stderr, "  stage %d: %zu features, threshold %d, false rate %.3f on %zu negatives, %zu positives\n", si,
                 stage.f.size(), stage.threshold, fpr, nn, np);
    model.stages.push_back(stage);
    const std::vector<uint8_t> table = Serialize(model);
    if (!WriteFile(dir + "/partial.bin", table)) {
      std::fprintf(stderr, "cannot write checkpoint in %s\n", dir.c_str());
      return 1;
    }
  }
  // The cascade itself, not the checkpoint: a seeded run that keeps every
  // stage trains none and writes no checkpoint.
  const std::vector<uint8_t> table = Serialize(model);
  if (table.empty() || !WriteFile(o.out, table)) {
    std::fprintf(stderr, "cannot write %s\n", o.out.c_str());
    return 1;
  }
  std::fprintf(stderr, "%s: wrote %s (%zu bytes)\n", tag.c_str(), o.out.c_str(), table.size());
  return 0;
}

int Run(const Options& o) {
  const std::string dir = o.work + "/" + o.family + "_" + o.pose;
  std::vector<uint8_t> partial;
  // Tightening reads the whole --from table and never a checkpoint.
  bool resume = o.tighten_from < 0 && ReadFile(dir + "/partial.bin", &partial);
  // A fresh run may start from the first stages of an earlier cascade.
  const bool seeded = !resume && !o.from.empty();
  if (seeded && !ReadFile(o.from, &partial)) {
    std::fprintf(stderr, "cannot read %s\n", o.from.c_str());
    return 1;
  }
  resume = resume || seeded;
  auto cut = [&](auto* stages) {
    if (seeded && o.tighten_from < 0 && stages->size() > static_cast<size_t>(o.keep))
      stages->resize(static_cast<size_t>(o.keep));
  };
  facedetect_tables::TableReport report;
  if (o.family == "sparse") {
    SparseModel m;
    if (resume) {
      SparseCascadeSpec spec;
      if (!facedetect_tables::ReadSparseTable(partial.data(), partial.size(), nullptr, 0, &spec, &report)) {
        std::fprintf(stderr, "bad checkpoint: %s\n", report.error.c_str());
        return 1;
      }
      m = FromSpec(spec);
      cut(&m.stages);
    }
    auto value = [](const SparseCand& c, const Family& f, size_t i) { return SparseValue(c, f.sp[i]); };
    auto add = [](SparseModel::S* st, const SparseCand& c, const Scored& s) {
      st->f.push_back({c, s.bins.offset, s.bins.scale, s.lut});
    };
    // The sparse offset is used as stored: 8192 - round(2^28 phi0), as the
    // range chooser gives it.
    return Train<SparseModel, SparseCand>(o, m, RandomSparse, MutateSparse, value, add, true);
  }
  HaarModel m;
  if (resume) {
    HaarCascadeSpec spec;
    if (!facedetect_tables::ReadHaarTable(partial.data(), partial.size(), nullptr, 0, &spec, &report)) {
      std::fprintf(stderr, "bad checkpoint: %s\n", report.error.c_str());
      return 1;
    }
    m = FromSpec(spec);
    cut(&m.stages);
  }
  auto value = [](const HaarCand& c, const Family& f, size_t i) { return HaarValue(c, f.hs[i]); };
  auto add = [](HaarModel::S* st, const HaarCand& c, const Scored& s) {
    st->f.push_back({c, s.bins.offset, s.bins.scale, s.lut});
  };
  auto mutate = [](const HaarCand& base, std::mt19937& rng) {
    (void)base;
    return RandomHaar(rng);
  };
  return Train<HaarModel, HaarCand>(o, m, RandomHaar, mutate, value, add, false);
}

}  // namespace
}  // namespace facetrain

int main(int argc, char** argv) {
  facetrain::Options o;
  for (int i = 1; i < argc; i += 2) {
    if (std::string(argv[i]) == "--extra-positives") {
      o.extra_positives = true;
      --i;
      continue;
    }
    if (std::string(argv[i]) == "--near-negatives") {
      o.near_negatives = true;
      --i;
      continue;
    }
    if (std::string(argv[i]) == "--plain-negatives" || std::string(argv[i]) == "--turned-negatives") {
      (std::string(argv[i]) == "--plain-negatives" ? o.plain_negatives : o.turned_negatives) = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\n", argv[i]);
      return 1;
    }
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--family") o.family = v;
    else if (k == "--pose") o.pose = v;
    else if (k == "--data") o.data = v;
    else if (k == "--work") o.work = v;
    else if (k == "--out") o.out = v;
    else if (k == "--threads") o.threads = std::max(1, std::atoi(v.c_str()));
    else if (k == "--candidates") o.candidates = std::max(10, std::atoi(v.c_str()));
    else if (k == "--negatives") o.negatives = std::max(200, std::atoi(v.c_str()));
    else if (k == "--from") o.from = v;
    else if (k == "--late-budget") o.late_budget = std::min(400, std::max(0, std::atoi(v.c_str())));
    else if (k == "--seed") o.seed = std::max(0, std::atoi(v.c_str()));
    else if (k == "--scene-side") o.scene_side = std::min(1024, std::max(40, std::atoi(v.c_str())));
    else if (k == "--scale-jitter") o.scale_jitter = std::min(0.4, std::max(0.0, std::atof(v.c_str())));
    else if (k == "--stages") o.stages = std::min(14, std::max(1, std::atoi(v.c_str())));
    else if (k == "--keep") o.keep = std::max(0, std::atoi(v.c_str()));
    else if (k == "--late-hit") o.late_hit = std::min(0.9999, std::max(0.9, std::atof(v.c_str())));
    else if (k == "--late-false") o.late_false = std::min(0.9, std::max(0.02, std::atof(v.c_str())));
    else if (k == "--tighten-from") o.tighten_from = std::max(0, std::atoi(v.c_str()));
    else if (k == "--tighten-hit") o.tighten_hit = std::min(0.9999, std::max(0.5, std::atof(v.c_str())));
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 1;
    }
  }
  if ((o.family != "sparse" && o.family != "haar") ||
      (o.pose != "frontal" && o.pose != "roll30" && o.pose != "yaw60") || o.data.empty() || o.work.empty() ||
      o.out.empty() || (o.tighten_from >= 0 && o.from.empty())) {
    std::fprintf(stderr,
                 "usage: face_cascade_trainer --family sparse|haar --pose frontal|roll30|yaw60 --data DIR "
                 "--work DIR --out FILE [--threads N] [--candidates N] [--negatives N] [--from TABLE --keep N] "
                 "[--late-hit R] [--late-false R] [--late-budget N] [--plain-negatives] "
                 "[--turned-negatives] [--near-negatives] [--extra-positives] [--scale-jitter R] [--scene-side N] [--seed N] [--stages N] "
                 "[--from TABLE --tighten-from S --tighten-hit R]\n");
    return 1;
  }
  return facetrain::Run(o);
}
