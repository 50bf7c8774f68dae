// Boosted cascade trainer of the smile detector's mouth tables: the
// smile tables of the five levels, the children's smile table, the
// turned-face mouth table and the single-stage smile-state table. The
// samples are 20 x 14 windows of the very patches and scales the smile
// runners visit (smile_windows.h) on faces the library's face detector
// found (smile_prepare_patches); boosting, bins and checkpoints are the
// shared core (cascade_boosting.h) on the plain 16-bit integral the smile
// detector builds.
//
// Windows are labelled by where they sit against the face's mouth: a
// window centred on the mouth (within a tenth of its width across and an
// eighth of its height down) and 1.1 to 1.9 times as wide as the mouth is
// a jittered mouth window; windows well away from it, or far off its size,
// are background; the windows in between are left out.
//   cascades: positives are the mouth windows of smiling faces; negatives
//             are every window of faces that do not smile and the
//             background windows of smiling faces, bootstrapped every stage
//             from the windows the stages so far let through.
//   state:    one stage telling ordinary smiles (high score) from big
//             smiles (mouth open: low score) on the mouth windows of
//             smiling faces, then shifted so that a window at the balanced
//             boundary has a state margin of kStateBoundaryMargin.
//
// Usage: smile_cascade_trainer TABLE DATA_DIR WORK_DIR [threads] [hit rate]
//   TABLE: smile26 smile27 smile28 smile30 kid yaw state
//   WORK_DIR/TABLE.bin holds the table so far; it is rewritten after every
//   stage and a new run resumes after its last stage. The hit rate of the
//   stages after the second defaults to the table's own (Spec).
//   SMILE_HOLD_VALIDATION=1 leaves the validation part of the training
//   faces out (to judge settings on it with smile_eval's valid split);
//   SMILE_DROP_DISAGREE=d leaves out training faces whose label and the
//   teacher's "happy" score differ by more than d (label noise);
//   SMILE_FEATURE_BUDGET=x multiplies every cascade stage's feature limit,
//   SMILE_SAMPLE_SCALE=x the positives and negatives drawn per stage.
//   To try other settings: SMILE_POOL=n random features per stage,
//   SMILE_SEED=k shifts every seed, SMILE_LABEL=teacher (or flip=d) trains
//   on the teacher's labels, SMILE_MIRROR=1 adds the mirrored mode-0
//   patches, SMILE_NEG_MOUTH_COPIES=k repeats the mouths of faces that do
//   not smile among the negatives, SMILE_MOUTH_BOX="dx dy rmin rmax" sets
//   the mouth window's bounds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cascade_boosting.h"
#include "cascade_table_writer.h"
#include "smile_decision.h"
#include "smile_windows.h"

namespace {

using namespace smileblink_tools;

constexpr int64_t kStateBoundaryMargin = 32500000;  // chosen on training faces through the detector
constexpr int32_t kStateThreshold = 1000000;
constexpr size_t kPositiveCap = 40000, kNegativeCap = 30000;  // samples per stage
// Random features each stage of a cascade table chooses its rounds from:
// four times the boosting core's default (the state table keeps it). For
// the turned-face table, which decides every face the smile table passes
// over at level 1, the larger pool gave the detector 0.006 and 0.002 more
// balanced accuracy on two validation folds; for smile26 and the
// children's table too, 0.002 more on each fold again.
constexpr int kCascadePool = 10000;

struct TableSpec {
  const char* name;
  int stages;
  std::vector<int> modes;  // crop modes whose patches it learns from
  double hitRate;
  uint32_t seed;
};

bool Spec(const std::string& name, TableSpec* s) {
  // Stages after the second keep hitRate of the mouth windows: a smiling
  // face offers dozens of them, so the face is still found when a few
  // percent go per stage, and the stages can cut deep into the mouths of
  // faces that do not smile.
  if (name == "smile26") *s = {"smile26", 10, {0}, 0.93, 2600};
  else if (name == "smile27") *s = {"smile27", 9, {0}, 0.92, 2700};
  else if (name == "smile28") *s = {"smile28", 8, {0}, 0.91, 2800};
  else if (name == "smile30") *s = {"smile30", 8, {0}, 0.91, 3000};
  // The children's table runs beside the smile table on every face: it
  // must stay quiet on adults, so it keeps fewer of its mouth windows.
  else if (name == "kid") *s = {"kid", 8, {0}, 0.7, 4000};
  else if (name == "yaw") *s = {"yaw", 12, {1, 2}, 0.94, 5000};
  else if (name == "state") *s = {"state", 1, {0}, 0.5, 6000};
  else return false;
  return true;
}

enum WindowClass { kMouth, kBetween, kBackground };

// The mouth window's bounds: offset across and down (in window widths and
// heights) and width against the mouth's. SMILE_MOUTH_BOX="dx dy rmin rmax"
// replaces them (to try other framings).
struct MouthBox {
  double dx = 0.1, dy = 0.125, rMin = 1.1, rMax = 1.9;
};

const MouthBox& Box() {
  static const MouthBox box = [] {
    MouthBox b;
    if (const char* v = std::getenv("SMILE_MOUTH_BOX"))
      std::sscanf(v, "%lf %lf %lf %lf", &b.dx, &b.dy, &b.rMin, &b.rMax);
    return b;
  }();
  return box;
}

WindowClass Classify(const MouthWindow& w, double mx, double my, double mw) {
  const double cx = w.px + w.pw / 2.0, cy = w.py + w.ph / 2.0;
  const double dx = std::fabs(cx - mx) / w.pw, dy = std::fabs(cy - my) / w.ph, r = w.pw / mw;
  const MouthBox& b = Box();
  if (dx <= b.dx && dy <= b.dy && r >= b.rMin && r <= b.rMax) return kMouth;
  if (dx <= 0.35 && dy <= 0.4 && r >= 0.8 && r <= 2.5) return kBetween;
  return kBackground;
}

// A window source: face index, crop mode, window index. Mode kMirrored is
// the mirror image of the face's mode-0 patch (a smile is symmetric, so
// every face is also a second, mirrored face for the mode-0 tables).
struct WindowRef {
  uint32_t face;
  uint8_t mode;
  uint32_t window;
};

constexpr uint8_t kMirrored = kCropModes;

// The mirrored mode-0 patches of every face (empty when not used).
struct MirrorBank {
  std::vector<uint8_t> bytes;
};

MirrorBank MirrorPatches(const MouthData& d) {
  MirrorBank m;
  m.bytes.resize(d.faces.size() * kPatchBytes);
  for (size_t i = 0; i < d.faces.size(); ++i) {
    const uint8_t* src = d.faces[i].patch[0];
    uint8_t* dst = m.bytes.data() + i * kPatchBytes;
    for (int y = 0; y < kPatchH; ++y)
      for (int x = 0; x < kPatchW; ++x) dst[y * kPatchW + x] = src[y * kPatchW + kPatchW - 1 - x];
  }
  return m;
}

const MirrorBank* g_mirror = nullptr;

const uint8_t* PatchOf(const MouthData& d, const WindowRef& r) {
  if (r.mode == kMirrored) return g_mirror->bytes.data() + size_t(r.face) * kPatchBytes;
  return d.faces[r.face].patch[r.mode];
}

struct Pools {
  std::vector<WindowRef> pos, neg;
};

struct FaceFilter {
  bool holdValidation = false;
  double dropDisagree = 2;  // above 1: keep every face
};

bool Trained(const MouthFace& f, const FaceFilter& filter) {
  if (f.heldOut || (filter.holdValidation && f.validation)) return false;
  return f.happy < 0 || std::fabs(f.smile - f.happy) <= filter.dropDisagree;
}

int NegativeMouthCopies() {
  const char* v = std::getenv("SMILE_NEG_MOUTH_COPIES");
  return v ? std::max(1, std::atoi(v)) : 1;
}

// Training faces' windows by role for the table.
Pools CollectWindows(const MouthData& d, const TableSpec& spec, bool state, const FaceFilter& filter) {
  Pools p;
  const auto& wins = RunnerWindows();
  for (uint32_t i = 0; i < d.faces.size(); ++i) {
    const MouthFace& f = d.faces[i];
    if (!Trained(f, filter)) continue;
    if (state && (!f.smile || f.bigSmile < 0)) continue;
    std::vector<int> modes = spec.modes;
    if (g_mirror && modes == std::vector<int>{0}) modes.push_back(kMirrored);
    for (int mode : modes) {
      double mx, my, mw;
      MouthInPatch(f, mode == kMirrored ? 0 : mode, &mx, &my, &mw);
      if (mode == kMirrored) mx = kPatchW - mx;
      for (uint32_t k = 0; k < wins.size(); ++k) {
        const WindowClass c = Classify(wins[k], mx, my, mw);
        const WindowRef ref{i, static_cast<uint8_t>(mode), k};
        if (state) {
          if (c == kMouth) (f.bigSmile ? p.neg : p.pos).push_back(ref);
        } else if (f.smile && c == kMouth) {
          // The children's table sees each child's smile ten times: the
          // photos hold about a hundred children among thousands of adults.
          const int copies = std::string(spec.name) == "kid" && f.child == 1 ? 10 : 1;
          for (int k = 0; k < copies; ++k) p.pos.push_back(ref);
        } else if (!f.smile || c == kBackground) {
          // The mouths of faces that do not smile are the windows a smile
          // table confuses: SMILE_NEG_MOUTH_COPIES=k puts each k times in
          // the pool the bootstrap draws from.
          const int copies = !f.smile && c != kBackground ? NegativeMouthCopies() : 1;
          for (int n = 0; n < copies; ++n) p.neg.push_back(ref);
        }
      }
    }
  }
  return p;
}

struct WindowBank {
  std::vector<uint8_t> bytes;
  size_t count() const { return bytes.size() / kMouthWinBytes; }
  const uint8_t* at(size_t i) const { return bytes.data() + i * kMouthWinBytes; }
};

void Cut(const MouthData& d, const WindowRef& r, uint8_t* out) {
  ScaledPatch s;
  ScalePatch(PatchOf(d, r), &s);
  CutWindow(s, RunnerWindows()[r.window], out);
}

// Windows of refs that the table passes, at most `limit` of them chosen
// at random (seeded). `alive` marks the refs that passed the stages before
// `first` (a window a stage rejected stays rejected), so each call only
// runs the stages added since the last one; refs are visited face by face
// so each face's scaled patches are built once.
WindowBank Bootstrap(const MouthData& d, const std::vector<WindowRef>& refs, std::vector<char>* alive,
                     size_t first, const CascadeTable& t, const BoostPlan& plan, size_t limit, uint32_t seed,
                     int threads, size_t* passed) {
  std::vector<char>& keep = *alive;
  // Group refs by face and mode (they were collected in that order).
  std::vector<size_t> starts;
  for (size_t i = 0; i < refs.size(); ++i)
    if (i == 0 || refs[i].face != refs[i - 1].face || refs[i].mode != refs[i - 1].mode) starts.push_back(i);
  starts.push_back(refs.size());
  Parallel(threads, starts.size() - 1, [&](size_t g) {
    if (std::find(keep.begin() + starts[g], keep.begin() + starts[g + 1], 1) == keep.begin() + starts[g + 1])
      return;
    ScaledPatch s;
    ScalePatch(PatchOf(d, refs[starts[g]]), &s);
    uint8_t win[kMouthWinBytes];
    for (size_t i = starts[g]; i < starts[g + 1]; ++i) {
      if (!keep[i]) continue;
      CutWindow(s, RunnerWindows()[refs[i].window], win);
      // Stage 0 of an empty table still drops flat windows (no factor).
      keep[i] = Passes(t, first, t.stages.size(), win, plan);
    }
  });
  std::vector<size_t> idx;
  for (size_t i = 0; i < refs.size(); ++i)
    if (keep[i]) idx.push_back(i);
  *passed = idx.size();
  std::mt19937 rng(seed);
  std::shuffle(idx.begin(), idx.end(), rng);
  if (idx.size() > limit) idx.resize(limit);
  std::sort(idx.begin(), idx.end());
  WindowBank bank;
  bank.bytes.resize(idx.size() * kMouthWinBytes);
  Parallel(threads, idx.size(), [&](size_t k) { Cut(d, refs[idx[k]], bank.bytes.data() + k * kMouthWinBytes); });
  return bank;
}

// Shifts the state stage so that its sums, thresholded at
// kStateThreshold, give margins of kStateBoundaryMargin at the score that
// best balances the two classes' window errors.
void CalibrateState(CascadeStage* st, const WindowBank& ordinary, const WindowBank& big,
                    const BoostPlan& plan) {
  auto scores = [&](const WindowBank& b) {
    std::vector<int64_t> s(b.count());
    for (size_t i = 0; i < b.count(); ++i) {
      WindowIntegral in;
      Integrate(b.at(i), plan, &in);
      const int32_t factor = Factor(in, plan);
      s[i] = factor ? StageSum(*st, in, factor, false) : INT64_MIN / 2;
    }
    std::sort(s.begin(), s.end());
    return s;
  };
  const auto o = scores(ordinary), g = scores(big);
  int64_t bestB = 0;
  double best = -1;
  for (size_t q = 1; q < 200; ++q) {
    const int64_t b = o[o.size() * q / 200];
    const double tpr = double(o.end() - std::upper_bound(o.begin(), o.end(), b)) / o.size();
    const double tnr = double(std::upper_bound(g.begin(), g.end(), b) - g.begin()) / g.size();
    if (tpr + tnr > best) best = tpr + tnr, bestB = b;
  }
  const int64_t shift = kStateBoundaryMargin + kStateThreshold - bestB;
  for (auto& v : st->features[0].lut) v = static_cast<int32_t>(v + shift);
  st->threshold = kStateThreshold;
  std::printf("state: boundary score %lld, window balanced accuracy %.3f, shift %lld\n",
              static_cast<long long>(bestB), best / 2, static_cast<long long>(shift));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s smile26|smile27|smile28|smile30|kid|yaw|state DATA_DIR WORK_DIR [threads]\n",
                 argv[0]);
    return 2;
  }
  TableSpec spec;
  if (!Spec(argv[1], &spec)) return 2;
  const std::string dataDir = argv[2], work = argv[3];
  const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4;
  if (argc > 5) spec.hitRate = std::atof(argv[5]);
  MouthData data;
  if (!ReadMouthData(dataDir, &data)) {
    std::fprintf(stderr, "cannot read the patches in %s\n", dataDir.c_str());
    return 1;
  }
  const bool state = spec.stages == 1;
  // SMILE_LABEL=teacher trains on the teacher's "happy" (at least 0.5) in
  // place of the sets' labels; SMILE_LABEL=flip=d flips a set's label where
  // the teacher's score differs from it by more than d.
  if (const char* v = std::getenv("SMILE_LABEL")) {
    const std::string how = v;
    const double flip = how.rfind("flip=", 0) == 0 ? std::atof(how.c_str() + 5) : -1;
    size_t changed = 0;
    for (MouthFace& f : data.faces) {
      if (f.heldOut || f.happy < 0) continue;
      const int was = f.smile;
      if (how == "teacher") f.smile = f.happy >= 0.5;
      else if (flip >= 0 && std::fabs(f.smile - f.happy) > flip) f.smile = !f.smile;
      changed += f.smile != was;
    }
    std::printf("%s: %zu training labels changed (%s)\n", spec.name, changed, v);
  }
  MirrorBank mirror;
  if (const char* v = std::getenv("SMILE_MIRROR"); v && std::atoi(v) != 0) {
    mirror = MirrorPatches(data);
    g_mirror = &mirror;
  }
  BoostPlan plan{kMouthWinW, kMouthWinH, kMouthWinW, kMouthWinH, 0, 0, false, spec.stages, {}, {}, 0.4};
  plan.seedBase = spec.seed;
  if (state) {
    plan.maxFeatures = {64};
    plan.hitRate = {0.5};
    plan.stageFalseAlarm = 0;  // spend the whole budget
    plan.lutScale = 1 << 22;
  } else {
    plan.poolFeatures = kCascadePool;
    const char* budget = std::getenv("SMILE_FEATURE_BUDGET");
    const double scale = budget ? std::max(0.1, std::atof(budget)) : 1.0;
    for (int s = 0; s < spec.stages; ++s) {
      plan.maxFeatures.push_back(static_cast<int>(std::lround(std::min(80, 12 + 8 * s) * scale)));
      plan.hitRate.push_back(s < 2 ? 0.998 : spec.hitRate);
    }
  }
  if (const char* v = std::getenv("SMILE_POOL")) plan.poolFeatures = std::max(100, std::atoi(v));
  if (const char* v = std::getenv("SMILE_SEED")) {
    spec.seed += static_cast<uint32_t>(std::atoi(v));
    plan.seedBase = spec.seed;
  }
  FaceFilter filter;
  if (const char* v = std::getenv("SMILE_HOLD_VALIDATION")) filter.holdValidation = std::atoi(v) != 0;
  if (const char* v = std::getenv("SMILE_DROP_DISAGREE")) filter.dropDisagree = std::atof(v);
  size_t trained = 0;
  for (const MouthFace& f : data.faces) trained += Trained(f, filter);
  std::printf("%s: %zu training faces of %zu\n", spec.name, trained, data.faces.size());
  const Pools pools = CollectWindows(data, spec, state, filter);
  std::printf("%s: %zu mouth windows, %zu other windows\n", spec.name, pools.pos.size(), pools.neg.size());
  const std::string out = work + "/" + spec.name + ".bin";
  CascadeTable table{0, kMouthWinW, kMouthWinH, {}};
  if (ResumeTable(out, plan, &table) > 0) std::printf("resuming %s after stage %zu\n", out.c_str(), table.stages.size());
  const char* sampleScale = std::getenv("SMILE_SAMPLE_SCALE");
  const double samples = sampleScale ? std::max(0.05, std::atof(sampleScale)) : 1.0;
  const size_t posCap = static_cast<size_t>(kPositiveCap * samples), negCap = static_cast<size_t>(kNegativeCap * samples);
  std::vector<char> posAlive(pools.pos.size(), 1), negAlive(pools.neg.size(), 1);
  size_t first = 0;  // stages the alive marks have not seen yet start here
  const auto started = std::chrono::steady_clock::now();
  for (int s = static_cast<int>(table.stages.size()); s < plan.stages; ++s) {
    size_t posPassed = 0, negPassed = 0;
    const WindowBank pos = Bootstrap(data, pools.pos, &posAlive, first, table, plan, posCap,
                                     spec.seed * 7 + s, threads, &posPassed);
    const WindowBank neg = Bootstrap(data, pools.neg, &negAlive, first, table, plan, negCap,
                                     spec.seed * 11 + s, threads, &negPassed);
    first = table.stages.size();
    std::printf("%s stage %d: %zu of %zu positives pass, %zu of %zu negatives pass; training on %zu + %zu"
                " (%.0f s)\n",
                spec.name, s + 1, posPassed, pools.pos.size(), negPassed, pools.neg.size(), pos.count(),
                neg.count(), std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    std::fflush(stdout);
    if (neg.count() == 0 || pos.count() == 0) {
      std::printf("no samples left; stopping\n");
      break;
    }
    Samples S;
    for (size_t i = 0; i < pos.count(); ++i) S.win.push_back(pos.at(i)), S.label.push_back(1);
    for (size_t i = 0; i < neg.count(); ++i) S.win.push_back(neg.at(i)), S.label.push_back(-1);
    CascadeStage stage = TrainStage(S, plan, s, threads);
    if (state) CalibrateState(&stage, pos, neg, plan);
    table.stages.push_back(stage);
    if (!WriteFile(out, WriteCascadeTable(table))) {
      std::fprintf(stderr, "cannot write %s\n", out.c_str());
      return 1;
    }
  }
  std::printf("%s: %zu stages in %s\n", spec.name, table.stages.size(), out.c_str());
  return 0;
}
