// Boosted cascade trainer of the blink detector's eye tables: Real
// AdaBoost over 48-bin lookup tables, every bin computed with the
// detectors' own window arithmetic (cascade_window_eval.h) on the halved
// 16-bit integral the eye detector builds. Trains one stage at a time,
// bootstrapping negatives from the windows the stages so far let through,
// and writes the partial table after every stage, so that a stopped run
// resumes at the next stage.
//
// Usage: smileblink_cascade_trainer closed|open <data dir> <work dir> [threads] [hit rate]
//   data dir: eye_train_{open,closed}.u8, eye_neg.u8 (24 x 17 windows,
//             prepare_face_eye_windows.py) and, when present,
//             eye_hard_neg_{open,closed}.u8 (windows around eyes of the
//             other state: more negatives for the open / closed table)
//   work dir: <table>.bin (the table so far) is read on start and
//             rewritten after every stage; the open table reads the closed
//             table's first two stages from closed.bin (its pre-filter).
//   hit rate: share of the positives every stage after the second keeps
//             (default 0.995); lower makes the table stricter.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cascade_table_writer.h"
#include "cascade_window_eval.h"
#include "qf_numeric.h"

namespace {

using smileblink_tools::CascadeFeature;
using smileblink_tools::CascadeStage;
using smileblink_tools::CascadeTable;

constexpr int kSrcW = 24, kSrcH = 17;  // stored window (closed-eye size)
constexpr double kLutScale = 1 << 20;  // integer LUT units per unit of confidence
constexpr int kPoolFeatures = 2500;

struct Plan {
  int width, height, offX, offY;  // trained window inside the stored one
  int stages;
  std::vector<int> maxFeatures;   // per stage
  std::vector<double> hitRate;    // per stage
  double stageFalseAlarm;
};

// A sample's window integral: halved 16-bit sums and exact squares, the
// layout the eye detector binds (64-cell rows).
struct WindowIntegral {
  uint16_t sum[(kSrcH + 3) * qsmbd::kIntegralRow];
  int32_t sq[(kSrcH + 1) * qsmbd::kIntegralRow];
};

void Integrate(const uint8_t* win, const Plan& p, WindowIntegral* in) {
  uint8_t sub[kSrcW * kSrcH];
  for (int y = 0; y < p.height; ++y)
    std::memcpy(sub + y * p.width, win + (y + p.offY) * kSrcW + p.offX, p.width);
  qsmbd::QSMBD_IntegralImage_8u16u_32s_C1R_Compress(sub, p.width, in->sum, qsmbd::kIntegralRow * 2,
                                                    in->sq, qsmbd::kIntegralRow * 4,
                                                    {p.width, p.height});
}

// The detector's normalisation factor over the window shrunk by one pixel.
int32_t Factor(const WindowIntegral& in, const Plan& p) {
  const int R = qsmbd::kIntegralRow;
  const int x0 = 1, y0 = 1, x1 = p.width - 1, y1 = p.height - 1;
  int32_t s = static_cast<uint16_t>(in.sum[y0 * R + x0] - in.sum[y0 * R + x1] - in.sum[y1 * R + x0] +
                                    in.sum[y1 * R + x1]);
  const int32_t q = qsmbd::Wrap32(static_cast<uint32_t>(in.sq[y0 * R + x0]) -
                                  static_cast<uint32_t>(in.sq[y0 * R + x1]) -
                                  static_cast<uint32_t>(in.sq[y1 * R + x0]) +
                                  static_cast<uint32_t>(in.sq[y1 * R + x1]));
  return qsmbd::NormalisationFactor((p.width - 2) * (p.height - 2), 2 * s, q);
}

uint32_t Word(const CascadeFeature& f) {
  const auto g = smileblink_tools::GeometryRecord(f);
  return qsmbd::PackGeometry(f.kind, g.data());
}

int Bin(const CascadeFeature& f, uint32_t word, const WindowIntegral& in, int32_t factor) {
  return qsmbd::WindowFeatureBin<true>(f.kind, word, in.sum, f.offset, f.scale, factor);
}

// Span factor of a kind along x and y (the rectangle the kind reads).
void KindSpan(int kind, int* sx, int* sy) {
  static const int kx[13] = {2, 1, 3, 1, 2, 1, 1, 3, 1, 4, 1, 2, 1};
  static const int ky[13] = {1, 2, 1, 3, 2, 1, 1, 1, 3, 1, 4, 1, 2};
  *sx = kx[kind];
  *sy = ky[kind];
}

// A random feature inside the window whose rectangles stay within the
// exact range of the halved 16-bit sums (514 pixels).
CascadeFeature RandomFeature(std::mt19937& rng, const Plan& p) {
  for (;;) {
    CascadeFeature f;
    f.kind = static_cast<int>(rng() % 13);
    int sx, sy;
    KindSpan(f.kind, &sx, &sy);
    f.w = 1 + static_cast<int>(rng() % (p.width / sx));
    f.h = 1 + static_cast<int>(rng() % (p.height / sy));
    if (f.w > 31 || f.h > 31) continue;
    const int spanW = f.w * sx, spanH = f.h * sy;
    if (spanW * spanH > 514) continue;
    f.x1 = static_cast<int>(rng() % (p.width - spanW + 1));
    f.y1 = static_cast<int>(rng() % (p.height - spanH + 1));
    f.x2 = f.x1;
    f.y2 = f.y1;
    if (f.kind == 5 || f.kind == 6) {
      const int w2 = f.kind == 6 ? f.h : f.w, h2 = f.kind == 6 ? f.w : f.h;
      if (w2 > p.width || h2 > p.height) continue;
      f.x2 = static_cast<int>(rng() % (p.width - w2 + 1));
      f.y2 = static_cast<int>(rng() % (p.height - h2 + 1));
      if (f.x2 == f.x1 && f.y2 == f.y1) continue;
    } else if (f.kind >= 7) {
      // Inner rectangle anywhere along the span.
      if (f.kind % 2 == 1) f.x2 = f.x1 + static_cast<int>(rng() % (spanW - f.w + 1));
      else f.y2 = f.y1 + static_cast<int>(rng() % (spanH - f.h + 1));
    }
    return f;
  }
}

template <typename Fn>
void Parallel(int threads, size_t n, Fn fn) {
  std::vector<std::thread> pool;
  std::atomic<size_t> next{0};
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(64)) < n;)
        for (size_t k = i; k < std::min(n, i + 64); ++k) fn(k);
    });
  for (auto& th : pool) th.join();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Stage sum of one window (the detector's sum of LUT entries).
int64_t StageSum(const CascadeStage& s, const WindowIntegral& in, int32_t factor) {
  int64_t sum = 0;
  for (const auto& f : s.features) sum += f.lut[Bin(f, Word(f), in, factor)];
  return sum;
}

// True when the window passes stages [first, last).
bool Passes(const CascadeTable& t, size_t first, size_t last, const uint8_t* win, const Plan& p) {
  WindowIntegral in;
  Integrate(win, p, &in);
  const int32_t factor = Factor(in, p);
  if (factor == 0) return false;
  for (size_t s = first; s < last && s < t.stages.size(); ++s)
    if (StageSum(t.stages[s], in, factor) <= t.stages[s].threshold) return false;
  return true;
}

struct Samples {
  std::vector<const uint8_t*> win;
  std::vector<int8_t> label;  // +1 / -1
};

// Trains one stage on the samples with Real AdaBoost.
CascadeStage TrainStage(const Samples& S, const Plan& p, int stageIndex, int threads) {
  const size_t n = S.win.size();
  std::mt19937 rng(1000 + stageIndex);
  std::vector<CascadeFeature> pool(kPoolFeatures);
  for (auto& f : pool) f = RandomFeature(rng, p);
  // Window integrals and factors, then each pool feature's value x factor
  // to choose its bin pair from the 1st..99th percentile.
  std::vector<WindowIntegral> ins(n);
  std::vector<int32_t> factors(n);
  Parallel(threads, n, [&](size_t i) {
    Integrate(S.win[i], p, &ins[i]);
    factors[i] = Factor(ins[i], p);
  });
  Parallel(threads, pool.size(), [&](size_t k) {
    CascadeFeature& f = pool[k];
    const uint32_t w = Word(f);
    std::vector<int64_t> prod;
    for (size_t i = 0; i < n; i += std::max<size_t>(1, n / 4000))
      prod.push_back(int64_t(2) * qsmbd::FeatureValue(f.kind, w, ins[i].sum) * factors[i]);
    std::sort(prod.begin(), prod.end());
    const int64_t lo = prod[prod.size() / 100], hi = prod[prod.size() * 99 / 100];
    const int64_t clampedLo = std::max<int64_t>(lo, -(int64_t(1) << 30));
    f.offset = static_cast<int32_t>(-clampedLo);
    const int64_t span = std::max<int64_t>(1, (hi - clampedLo) >> 14);
    f.scale = static_cast<int32_t>(std::max<int64_t>(1, (int64_t(48) << 20) / span));
  });
  std::vector<uint8_t> bins(pool.size() * n);
  Parallel(threads, pool.size(), [&](size_t k) {
    const uint32_t w = Word(pool[k]);
    for (size_t i = 0; i < n; ++i)
      bins[k * n + i] = static_cast<uint8_t>(Bin(pool[k], w, ins[i], factors[i]));
  });
  size_t npos = 0;
  for (auto l : S.label) npos += l > 0;
  std::vector<double> weight(n);
  for (size_t i = 0; i < n; ++i) weight[i] = S.label[i] > 0 ? 0.5 / npos : 0.5 / (n - npos);
  std::vector<int64_t> sums(n, 0);
  CascadeStage stage;
  const double hit = p.hitRate[stageIndex];
  for (int round = 0; round < p.maxFeatures[stageIndex]; ++round) {
    std::vector<double> z(pool.size());
    Parallel(threads, pool.size(), [&](size_t k) {
      double wp[48] = {}, wn[48] = {};
      const uint8_t* b = &bins[k * n];
      for (size_t i = 0; i < n; ++i) (S.label[i] > 0 ? wp : wn)[b[i]] += weight[i];
      double s = 0;
      for (int j = 0; j < 48; ++j) s += std::sqrt(wp[j] * wn[j]);
      z[k] = s;
    });
    const size_t best = static_cast<size_t>(std::min_element(z.begin(), z.end()) - z.begin());
    double wp[48] = {}, wn[48] = {};
    const uint8_t* b = &bins[best * n];
    for (size_t i = 0; i < n; ++i) (S.label[i] > 0 ? wp : wn)[b[i]] += weight[i];
    CascadeFeature f = pool[best];
    const double eps = 1.0 / (4.0 * n);
    double h[48];
    for (int j = 0; j < 48; ++j) {
      h[j] = std::max(-4.0, std::min(4.0, 0.5 * std::log((wp[j] + eps) / (wn[j] + eps))));
      f.lut[j] = static_cast<int32_t>(std::lround(h[j] * kLutScale));
    }
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
      weight[i] *= std::exp(-S.label[i] * h[b[i]]);
      total += weight[i];
      sums[i] += f.lut[b[i]];
    }
    for (auto& w : weight) w /= total;
    stage.features.push_back(f);
    // Threshold keeping the hit rate on the positives; stop once the
    // negatives' pass rate is low enough.
    std::vector<int64_t> ps;
    for (size_t i = 0; i < n; ++i)
      if (S.label[i] > 0) ps.push_back(sums[i]);
    std::sort(ps.begin(), ps.end());
    const int64_t thr = ps[static_cast<size_t>((1.0 - hit) * ps.size())] - 1;
    size_t fa = 0;
    for (size_t i = 0; i < n; ++i) fa += S.label[i] < 0 && sums[i] > thr;
    stage.threshold = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, thr)));
    const double far = double(fa) / (n - npos);
    std::printf("  stage %d feature %d kind %d z %.4f false alarms %.4f\n", stageIndex + 1, round + 1,
                f.kind, z[best], far);
    std::fflush(stdout);
    if (far <= p.stageFalseAlarm && round >= 2) break;
  }
  return stage;
}

struct WindowSet {
  std::vector<uint8_t> bytes;
  size_t count() const { return bytes.size() / (kSrcW * kSrcH); }
  const uint8_t* at(size_t i) const { return bytes.data() + i * kSrcW * kSrcH; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s closed|open <data dir> <work dir> [threads] [hit rate]\n", argv[0]);
    return 2;
  }
  const std::string which = argv[1], data = argv[2], work = argv[3];
  const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  const double hitRate = argc > 5 ? std::atof(argv[5]) : 0.995;
  const bool closed = which == "closed";
  if (!closed && which != "open") return 2;
  Plan plan;
  if (closed) {
    plan = {24, 17, 0, 0, 11, {}, {}, 0.4};
    plan.maxFeatures = {8, 12, 40, 60, 80, 90, 100, 100, 100, 100, 100};
    plan.hitRate = std::vector<double>(11, hitRate);
    plan.hitRate[0] = plan.hitRate[1] = 0.998;
  } else {
    plan = {19, 12, 2, 2, 10, {}, {}, 0.4};
    plan.maxFeatures = {30, 45, 60, 80, 90, 100, 100, 100, 100, 100};
    plan.hitRate = std::vector<double>(10, hitRate);
  }
  WindowSet open{ReadFile(data + "/eye_train_open.u8")};
  WindowSet shut{ReadFile(data + "/eye_train_closed.u8")};
  WindowSet neg{ReadFile(data + "/eye_neg.u8")};
  // Optional: windows around eyes of the other state (near misses and
  // other scales), negatives for each state's table.
  WindowSet hardForOpen{ReadFile(data + "/eye_hard_neg_open.u8")};
  WindowSet hardForClosed{ReadFile(data + "/eye_hard_neg_closed.u8")};
  if (!open.count() || !shut.count() || !neg.count()) {
    std::fprintf(stderr, "missing training windows in %s\n", data.c_str());
    return 1;
  }
  // The open table runs only where the closed table's first two stages pass.
  CascadeTable gate;
  const Plan closedPlan{24, 17, 0, 0, 11, {}, {}, 0};
  if (!closed) {
    const auto g = ReadFile(work + "/closed.bin");
    std::string why;
    if (!smileblink_tools::ReadCascadeTable(g.data(), g.size(), &gate, &why) || gate.stages.size() < 2) {
      std::fprintf(stderr, "open table needs closed.bin with two stages first\n");
      return 1;
    }
  }
  const std::string out = work + "/" + which + ".bin";
  CascadeTable table{0, static_cast<uint32_t>(plan.width), static_cast<uint32_t>(plan.height), {}};
  {
    const auto prev = ReadFile(out);
    std::string why;
    if (!prev.empty() && smileblink_tools::ReadCascadeTable(prev.data(), prev.size(), &table, &why))
      std::printf("resuming %s after stage %zu\n", out.c_str(), table.stages.size());
  }
  for (int s = static_cast<int>(table.stages.size()); s < plan.stages; ++s) {
    // Positives: every eye for the closed table's two gate stages, then
    // the target state; negatives: background windows (and eyes of the
    // other state) that the table so far lets through.
    Samples S;
    auto addIf = [&](const WindowSet& set, int8_t label, size_t limit) {
      std::vector<char> keep(set.count());
      Parallel(threads, set.count(), [&](size_t i) {
        const uint8_t* w = set.at(i);
        keep[i] = (closed || Passes(gate, 0, 2, w, closedPlan)) && Passes(table, 0, table.stages.size(), w, plan);
      });
      size_t added = 0;
      for (size_t i = 0; i < set.count() && added < limit; ++i)
        if (keep[i]) {
          S.win.push_back(set.at(i));
          S.label.push_back(label);
          ++added;
        }
      return added;
    };
    size_t pos, negs;
    if (closed && s < 2) {
      pos = addIf(open, 1, SIZE_MAX) + addIf(shut, 1, SIZE_MAX);
      negs = addIf(neg, -1, 12000);
    } else if (closed) {
      pos = addIf(shut, 1, SIZE_MAX);
      negs = addIf(open, -1, SIZE_MAX) + addIf(hardForClosed, -1, 8000) + addIf(neg, -1, 8000);
    } else {
      pos = addIf(open, 1, SIZE_MAX);
      negs = addIf(shut, -1, SIZE_MAX) + addIf(hardForOpen, -1, 16000) + addIf(neg, -1, 16000);
    }
    std::printf("%s stage %d: %zu positives, %zu negatives\n", which.c_str(), s + 1, pos, negs);
    std::fflush(stdout);
    if (negs == 0) {
      std::printf("no negatives left; stopping\n");
      break;
    }
    table.stages.push_back(TrainStage(S, plan, s, threads));
    if (!WriteFile(out, smileblink_tools::WriteCascadeTable(table))) {
      std::fprintf(stderr, "cannot write %s\n", out.c_str());
      return 1;
    }
  }
  std::printf("%s: %zu stages in %s\n", which.c_str(), table.stages.size(), out.c_str());
  return 0;
}
