// Boosting core shared by the smile and blink cascade trainers (see
// cascade_boosting.h).
#include "cascade_boosting.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "qf_numeric.h"

namespace smileblink_tools {

namespace {

// Span factor of a kind along x and y (the rectangle the kind reads).
void KindSpan(int kind, int* sx, int* sy) {
  // Both tables are indexed by kind and multiply f.w and f.h: kind 9 with w = 3 spans 12 columns.
  // For kinds 5 and 6 they cover the first rectangle only; RandomFeature places the second one
  // itself.
  static const int kx[13] = {2, 1, 3, 1, 2, 1, 1, 3, 1, 4, 1, 2, 1};
  static const int ky[13] = {1, 2, 1, 3, 2, 1, 1, 1, 3, 1, 4, 1, 2};
  *sx = kx[kind];
  *sy = ky[kind];
}

// A random feature inside the window whose rectangles stay within the
// exact range of the 16-bit sums: 257 pixels of 255 for the plain
// integral, 514 for the halved one.
CascadeFeature RandomFeature(std::mt19937& rng, const BoostPlan& p) {
  const int maxArea = p.compress ? 514 : 257;
  for (;;) {
    CascadeFeature f;
    f.kind = static_cast<int>(rng() % 13);
    int sx, sy;
    KindSpan(f.kind, &sx, &sy);
    f.w = 1 + static_cast<int>(rng() % (p.width / sx));
    f.h = 1 + static_cast<int>(rng() % (p.height / sy));
    // ReadCascadeTable rejects fields above 31, so a larger size could not be read back from a
    // checkpoint.
    if (f.w > 31 || f.h > 31) continue;
    const int spanW = f.w * sx, spanH = f.h * sy;
    // A difference of wrapping 16-bit cells is exact only up to 65535, which is 257 * 255, or 514
    // * 255 halved.
    if (spanW * spanH > maxArea) continue;
    f.x1 = static_cast<int>(rng() % (p.width - spanW + 1));
    f.y1 = static_cast<int>(rng() % (p.height - spanH + 1));
    // The second corner starts on the first. Kinds 7 to 12 then move it along one axis only, and
    // GeometryRecord relies on that: it stores just the coordinate that moved.
    f.x2 = f.x1;
    f.y2 = f.y1;
    if (f.kind == 5 || f.kind == 6) {
      // Kind 6 turns its second rectangle, swapping width and height, so the fit has to be tested
      // again before the modulo below. A pair sharing one corner is drawn anew.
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

}  // namespace

// Cuts the trained window out of the stored sample into a packed buffer, then builds both
// integrals from it. The row steps are in bytes: kIntegralRow cells of 2 bytes for the sums and 4
// for the squares.
void Integrate(const uint8_t* win, const BoostPlan& p, WindowIntegral* in) {
  uint8_t sub[64 * kMaxWindowH];
  for (int y = 0; y < p.height; ++y)
    std::memcpy(sub + y * p.width, win + (y + p.offY) * p.srcW + p.offX, p.width);
  if (p.compress)
    qsmbd::QSMBD_IntegralImage_8u16u_32s_C1R_Compress(sub, p.width, in->sum, qsmbd::kIntegralRow * 2,
                                                      in->sq, qsmbd::kIntegralRow * 4,
                                                      {p.width, p.height});
  else
    qsmbd::QSMBD_IntegralImage_8u16u_32s_C1R(sub, p.width, in->sum, qsmbd::kIntegralRow * 2, in->sq,
                                             qsmbd::kIntegralRow * 4, {p.width, p.height});
}

int32_t Factor(const WindowIntegral& in, const BoostPlan& p) {
  const int R = qsmbd::kIntegralRow;
  // Corners at 1 and size - 1 leave out a one-pixel border, matching the pixel count passed below:
  // a 20 x 10 window counts 18 * 8 = 144 pixels.
  const int x0 = 1, y0 = 1, x1 = p.width - 1, y1 = p.height - 1;
  // The cells hold sums modulo 65536, and the cast undoes a wrap between corners: 10 - 65530 =
  // -65520 becomes 16.
  const int32_t s = static_cast<uint16_t>(in.sum[y0 * R + x0] - in.sum[y0 * R + x1] -
                                          in.sum[y1 * R + x0] + in.sum[y1 * R + x1]);
  const int32_t q = qsmbd::Wrap32(static_cast<uint32_t>(in.sq[y0 * R + x0]) -
                                  static_cast<uint32_t>(in.sq[y0 * R + x1]) -
                                  static_cast<uint32_t>(in.sq[y1 * R + x0]) +
                                  static_cast<uint32_t>(in.sq[y1 * R + x1]));
  // The halved sum is doubled back to pixel units, because the squares are not halved.
  return qsmbd::NormalisationFactor((p.width - 2) * (p.height - 2), p.compress ? 2 * s : s, q);
}

uint32_t Word(const CascadeFeature& f) {
  const auto g = GeometryRecord(f);
  return qsmbd::PackGeometry(f.kind, g.data());
}

// The caller passes word = Word(f), so a loop over many samples packs the geometry once. The
// template argument must match the integral that Integrate built.
int Bin(const CascadeFeature& f, uint32_t word, const WindowIntegral& in, int32_t factor,
        bool compress) {
  return compress ? qsmbd::WindowFeatureBin<true>(f.kind, word, in.sum, f.offset, f.scale, factor)
                  : qsmbd::WindowFeatureBin<false>(f.kind, word, in.sum, f.offset, f.scale, factor);
}

int64_t StageSum(const CascadeStage& s, const WindowIntegral& in, int32_t factor, bool compress) {
  int64_t sum = 0;
  for (const auto& f : s.features) sum += f.lut[Bin(f, Word(f), in, factor, compress)];
  return sum;
}

bool Passes(const CascadeTable& t, size_t first, size_t last, const uint8_t* win,
            const BoostPlan& p) {
  return PassesWithFactor(t, first, last, win, p, 0);
}

// A zero factor fails the window even when the stage range is empty. A stage sum must exceed the
// threshold; equality fails, which TrainStage allows for when it sets the threshold.
bool PassesWithFactor(const CascadeTable& t, size_t first, size_t last, const uint8_t* win,
                      const BoostPlan& p, int32_t given) {
  WindowIntegral in;
  Integrate(win, p, &in);
  const int32_t factor = given != 0 ? given : Factor(in, p);
  if (factor == 0) return false;
  for (size_t s = first; s < last && s < t.stages.size(); ++s)
    if (StageSum(t.stages[s], in, factor, p.compress) <= t.stages[s].threshold) return false;
  return true;
}

// Integrals, factors and a table of bins are computed once, so that each boosting round only reads
// bytes. Both labels must occur in S and the pool must not be empty, since their counts serve as
// divisors and the sorted lists are indexed directly.
CascadeStage TrainStage(const Samples& S, const BoostPlan& p, int stageIndex, int threads) {
  const size_t n = S.win.size();
  std::mt19937 rng(p.seedBase + static_cast<uint32_t>(stageIndex));
  std::vector<CascadeFeature> pool(static_cast<size_t>(p.poolFeatures));
  for (auto& f : pool) f = RandomFeature(rng, p);
  // Window integrals and factors, then each pool feature's value x factor
  // (as the classifier forms it) to choose its bin pair from the 1st..99th
  // percentile.
  std::vector<WindowIntegral> ins(n);
  std::vector<int32_t> factors(n);
  // Each call writes only slot i, so the threads need no lock.
  Parallel(threads, n, [&](size_t i) {
    Integrate(S.win[i], p, &ins[i]);
    factors[i] = !S.factor.empty() && S.factor[i] != 0 ? S.factor[i] : Factor(ins[i], p);
  });
  const int64_t valueMul = p.compress ? 2 : 1;
  // The plain classifier multiplies the stored scale by 48 / 47.
  const int64_t binSpan = p.compress ? 48 : 47;
  Parallel(threads, pool.size(), [&](size_t k) {
    CascadeFeature& f = pool[k];
    const uint32_t w = Word(f);
    std::vector<int64_t> prod;
    // Takes an even subsample of large sets: 10,000 samples give a step of 2 and 5,000 values,
    // while fewer than 8,000 are all used.
    for (size_t i = 0; i < n; i += std::max<size_t>(1, n / 4000))
      prod.push_back(valueMul * qsmbd::FeatureValue(f.kind, w, ins[i].sum) * factors[i]);
    std::sort(prod.begin(), prod.end());
    const int64_t lo = prod[prod.size() / 100], hi = prod[prod.size() * 99 / 100];
    // Limiting the low end keeps the offset at 2^30 or less, within int32_t.
    const int64_t clampedLo = std::max<int64_t>(lo, -(int64_t(1) << 30));
    f.offset = static_cast<int32_t>(-clampedLo);
    // The lower limit of 1 avoids a division by zero for a constant feature. With compress, a
    // range of 16,384,000 gives span 1000 and scale 50331648 / 1000 = 50331.
    const int64_t span = std::max<int64_t>(1, (hi - clampedLo) >> 14);
    f.scale = static_cast<int32_t>(std::max<int64_t>(1, (binSpan << 20) / span));
  });
  // One row of n bytes per pool feature, so 2,500 features over 40,000 samples take 100 million
  // bytes.
  std::vector<uint8_t> bins(pool.size() * n);
  Parallel(threads, pool.size(), [&](size_t k) {
    const uint32_t w = Word(pool[k]);
    for (size_t i = 0; i < n; ++i)
      bins[k * n + i] = static_cast<uint8_t>(Bin(pool[k], w, ins[i], factors[i], p.compress));
  });
  size_t npos = 0;
  for (auto l : S.label) npos += l > 0;
  std::vector<double> weight(n);
  // Each class starts with half the total weight whatever its size: 100 positives get 0.005 each,
  // 400 negatives 0.00125.
  for (size_t i = 0; i < n; ++i) weight[i] = S.label[i] > 0 ? 0.5 / npos : 0.5 / (n - npos);
  std::vector<int64_t> sums(n, 0);
  CascadeStage stage;
  const double hit = p.hitRate[static_cast<size_t>(stageIndex)];
  for (int round = 0; round < p.maxFeatures[static_cast<size_t>(stageIndex)]; ++round) {
    std::vector<double> z(pool.size());
    Parallel(threads, pool.size(), [&](size_t k) {
      double wp[48] = {}, wn[48] = {};
      const uint8_t* b = &bins[k * n];
      for (size_t i = 0; i < n; ++i) (S.label[i] > 0 ? wp : wn)[b[i]] += weight[i];
      double s = 0;
      // The sum is 0 when no bin holds weight of both classes and grows as they overlap, so the
      // smallest z marks the best feature.
      for (int j = 0; j < 48; ++j) s += std::sqrt(wp[j] * wn[j]);
      z[k] = s;
    });
    const size_t best = static_cast<size_t>(std::min_element(z.begin(), z.end()) - z.begin());
    double wp[48] = {}, wn[48] = {};
    const uint8_t* b = &bins[best * n];
    for (size_t i = 0; i < n; ++i) (S.label[i] > 0 ? wp : wn)[b[i]] += weight[i];
    // Works on a copy, so the pool entry stays as it was and can be picked again in a later round
    // with another lookup table.
    CascadeFeature f = pool[best];
    // Keeps the logarithm finite when a bin lacks one class, and gives 0 for a bin with neither.
    // With the default lutScale the limit of 4 bounds entries to 4 * 1048576 = 4194304 in
    // magnitude.
    const double eps = 1.0 / (4.0 * n);
    double h[48];
    for (int j = 0; j < 48; ++j) {
      h[j] = std::max(-4.0, std::min(4.0, 0.5 * std::log((wp[j] + eps) / (wn[j] + eps))));
      f.lut[static_cast<size_t>(j)] = static_cast<int32_t>(std::lround(h[j] * p.lutScale));
    }
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
      // A sample whose bin agrees with its label loses weight and a misjudged one gains it, which
      // steers the next round. The sums use the rounded integer entries, as StageSum does.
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
    // With 1,000 positives and a hit rate of 0.995 this takes the sorted sum at index 5, so at
    // most the five below it are lost. The 1 is subtracted because passing needs a sum strictly
    // above the threshold.
    const int64_t thr = ps[static_cast<size_t>((1.0 - hit) * ps.size())] - 1;
    size_t fa = 0;
    for (size_t i = 0; i < n; ++i) fa += S.label[i] < 0 && sums[i] > thr;
    stage.threshold = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, thr)));
    const double far = double(fa) / (n - npos);
    std::printf("  stage %d feature %d kind %d z %.4f false alarms %.4f\n", stageIndex + 1, round + 1,
                f.kind, z[best], far);
    std::fflush(stdout);
    if (far <= p.stageFalseAlarm && round + 1 >= p.minFeatures) break;
  }
  return stage;
}

// A file that cannot be opened gives an empty vector, the same as an empty file; ResumeTable
// treats both as no checkpoint.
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
  // The stream's block has ended, so the temporary file is closed before it takes the final name.
  // An earlier failure return leaves the file at path untouched.
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Parses into a local table and assigns it only after the window size matches, so on a return of 0
// from a check the caller's table is unchanged.
size_t ResumeTable(const std::string& path, const BoostPlan& p, CascadeTable* table) {
  const auto prev = ReadFile(path);
  std::string why;
  CascadeTable read;
  if (prev.empty() || !ReadCascadeTable(prev.data(), prev.size(), &read, &why)) return 0;
  if (read.width != static_cast<uint32_t>(p.width) || read.height != static_cast<uint32_t>(p.height))
    return 0;
  *table = read;
  return table->stages.size();
}

}  // namespace smileblink_tools
