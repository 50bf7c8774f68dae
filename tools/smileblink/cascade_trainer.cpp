// Boosted cascade trainer of the blink detector's eye tables: Real
// AdaBoost over 48-bin lookup tables (cascade_boosting.h), every bin
// computed with the detectors' own window arithmetic on the halved 16-bit
// integral the eye detector builds. Trains one stage at a time,
// bootstrapping negatives from the windows the stages so far let through,
// and writes the partial table after every stage, so that a stopped run
// resumes at the next stage.
//
// Usage: smileblink_cascade_trainer closed|open <data dir> <work dir> [threads] [hit rate]
//   data dir: eye_train_{open,closed}.u8, eye_neg.u8 (24 x 17 windows,
//             prepare_face_eye_windows.py) and, when present,
//             eye_hard_neg_{open,closed}.u8 (windows around eyes of the
//             other state: more negatives for the open / closed table) and
//             eye_half_neg_open.u8 (framed half-open eyes: every one a
//             negative of the open table and an eye of the gate stages)
//   work dir: <table>.bin (the table so far) is read on start and
//             rewritten after every stage; the open table reads the closed
//             table's first two stages from closed.bin (its pre-filter);
//             mined_neg_{open,closed}.u8 there, when present, are more
//             negatives (smileblink_eye_miner: the windows an earlier
//             table pair wrongly passed in the detector's scan of
//             training eyes).
//   hit rate: share of the positives every stage after the second keeps
//             (default 0.995); lower makes the table stricter.
//   EYE_FEATURE_BUDGET=x (environment) multiplies the feature limits of
//             the stages after the second.
//   EYE_MINED_LIMIT=n (environment): mined windows taken as negatives a
//             stage (default 16,000).
//   EYE_SEED=n (environment): stage s draws its feature pool from seed
//             n + s (default 1000), to see how much a change of seeds moves
//             the tables.
//   confirm_{closed,open}_{pos,neg}.{u8,fac} in the work dir, when present
//             (smileblink_eye_confirm): the windows the search confirms
//             at the next level, scored with the scan level's factors;
//             more positives and negatives of each table.
//   EYE_CONFIRM_LIMIT=n (environment): confirmation negatives a stage
//             (default 16,000); EYE_CONFIRM_OPEN_POSITIVES=n: the open
//             table's confirmation positives a stage (default all).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cascade_boosting.h"
#include "cascade_table_writer.h"
#include "eye_window_plans.h"

namespace {

using smileblink_tools::BoostPlan;
using smileblink_tools::CascadeTable;
using smileblink_tools::Parallel;
using smileblink_tools::Passes;
using smileblink_tools::ReadFile;
using smileblink_tools::Samples;

constexpr int kSrcW = smileblink_tools::kEyeSampleW, kSrcH = smileblink_tools::kEyeSampleH;

struct WindowSet {
  std::vector<uint8_t> bytes;
  // Confirmation windows: the factor each is scored with (empty: their own).
  std::vector<int32_t> factor = {};
  size_t count() const { return bytes.size() / (kSrcW * kSrcH); }
  const uint8_t* at(size_t i) const { return bytes.data() + i * kSrcW * kSrcH; }
  int32_t factorAt(size_t i) const { return factor.empty() ? 0 : factor[i]; }
};

// smileblink_eye_confirm's <base>.u8 and <base>.fac; empty when absent or
// when the two do not hold the same number of windows.
WindowSet ReadConfirmSet(const std::string& base) {
  WindowSet set{ReadFile(base + ".u8"), {}};
  const std::vector<uint8_t> fac = ReadFile(base + ".fac");
  if (fac.size() != 4 * set.count()) return {};
  set.factor.resize(set.count());
  for (size_t i = 0; i < set.count(); ++i)
    set.factor[i] = static_cast<int32_t>(uint32_t(fac[4 * i]) | uint32_t(fac[4 * i + 1]) << 8 |
                                         uint32_t(fac[4 * i + 2]) << 16 | uint32_t(fac[4 * i + 3]) << 24);
  return set;
}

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
  BoostPlan plan;
  if (closed) {
    plan = smileblink_tools::ClosedEyePlan(0.4);
    plan.maxFeatures = {8, 12, 40, 60, 80, 90, 100, 100, 100, 100, 100};
    plan.hitRate = std::vector<double>(11, hitRate);
    plan.hitRate[0] = plan.hitRate[1] = 0.998;
  } else {
    plan = smileblink_tools::OpenEyePlan(0.4);
    plan.maxFeatures = {30, 45, 60, 80, 90, 100, 100, 100, 100, 100};
    plan.hitRate = std::vector<double>(10, hitRate);
  }
  if (const char* seed = std::getenv("EYE_SEED")) plan.seedBase = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
  if (const char* budget = std::getenv("EYE_FEATURE_BUDGET")) {
    const double x = std::atof(budget);
    for (size_t s = 2; x > 0 && s < plan.maxFeatures.size(); ++s)
      plan.maxFeatures[s] = std::max(plan.minFeatures, static_cast<int>(plan.maxFeatures[s] * x + 0.5));
  }
  WindowSet open{ReadFile(data + "/eye_train_open.u8")};
  WindowSet shut{ReadFile(data + "/eye_train_closed.u8")};
  WindowSet neg{ReadFile(data + "/eye_neg.u8")};
  // Optional: windows around eyes of the other state (near misses and
  // other scales), negatives for each state's table.
  WindowSet hardForOpen{ReadFile(data + "/eye_hard_neg_open.u8")};
  WindowSet hardForClosed{ReadFile(data + "/eye_hard_neg_closed.u8")};
  // Optional: framed half-open eyes that must not read as open, every one
  // a negative of the open table (and an eye of the gate stages).
  WindowSet halfForOpen{ReadFile(data + "/eye_half_neg_open.u8")};
  WindowSet minedForOpen{ReadFile(work + "/mined_neg_open.u8")};
  WindowSet minedForClosed{ReadFile(work + "/mined_neg_closed.u8")};
  // Optional: the search's confirmation windows with the scan level's
  // factors (smileblink_eye_confirm), positives and negatives of each table.
  const WindowSet confirmClosedPos = ReadConfirmSet(work + "/confirm_closed_pos");
  const WindowSet confirmClosedNeg = ReadConfirmSet(work + "/confirm_closed_neg");
  const WindowSet confirmOpenPos = ReadConfirmSet(work + "/confirm_open_pos");
  const WindowSet confirmOpenNeg = ReadConfirmSet(work + "/confirm_open_neg");
  const char* confirmEnv = std::getenv("EYE_CONFIRM_LIMIT");
  const size_t confirmLimit =
      confirmEnv && std::atol(confirmEnv) > 0 ? static_cast<size_t>(std::atol(confirmEnv)) : 16000;
  // EYE_CONFIRM_OPEN_POSITIVES=n: at most n open-table confirmation positives a stage (default all).
  const char* openPosEnv = std::getenv("EYE_CONFIRM_OPEN_POSITIVES");
  const size_t confirmOpenPosLimit = openPosEnv ? static_cast<size_t>(std::max(0L, std::atol(openPosEnv))) : SIZE_MAX;
  std::printf("confirmation windows: closed %zu / %zu, open %zu / %zu (positives / negatives)\n",
              confirmClosedPos.count(), confirmClosedNeg.count(), confirmOpenPos.count(), confirmOpenNeg.count());
  // Mined windows taken a stage (EYE_MINED_LIMIT, default 16,000).
  const char* minedEnv = std::getenv("EYE_MINED_LIMIT");
  const size_t minedLimit = minedEnv && std::atol(minedEnv) > 0 ? static_cast<size_t>(std::atol(minedEnv)) : 16000;
  if (!open.count() || !shut.count() || !neg.count()) {
    std::fprintf(stderr, "missing training windows in %s\n", data.c_str());
    return 1;
  }
  // The open table runs only where the closed table's first two stages pass.
  CascadeTable gate;
  const BoostPlan closedPlan = smileblink_tools::ClosedEyePlan();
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
  if (smileblink_tools::ResumeTable(out, plan, &table) > 0)
    std::printf("resuming %s after stage %zu\n", out.c_str(), table.stages.size());
  for (int s = static_cast<int>(table.stages.size()); s < plan.stages; ++s) {
    // Positives: every eye for the closed table's two gate stages, then
    // the target state; negatives: background windows (and eyes of the
    // other state) that the table so far lets through.
    Samples S;
    // A confirmation window is scored by the whole table with its given
    // factor and, for the open table, without the gate (the search confirms
    // open records with the open table alone).
    auto addIf = [&](const WindowSet& set, int8_t label, size_t limit) {
      std::vector<char> keep(set.count());
      const bool confirm = !set.factor.empty();
      Parallel(threads, set.count(), [&](size_t i) {
        const uint8_t* w = set.at(i);
        keep[i] = (closed || confirm || Passes(gate, 0, 2, w, closedPlan)) &&
                  smileblink_tools::PassesWithFactor(table, 0, table.stages.size(), w, plan, set.factorAt(i));
      });
      size_t added = 0;
      for (size_t i = 0; i < set.count() && added < limit; ++i)
        if (keep[i]) {
          S.win.push_back(set.at(i));
          S.label.push_back(label);
          S.factor.push_back(set.factorAt(i));
          ++added;
        }
      return added;
    };
    size_t pos, negs;
    if (closed && s < 2) {
      pos = addIf(open, 1, SIZE_MAX) + addIf(shut, 1, SIZE_MAX) + addIf(halfForOpen, 1, SIZE_MAX) +
            addIf(confirmClosedPos, 1, SIZE_MAX);
      negs = addIf(neg, -1, 12000);
    } else if (closed) {
      pos = addIf(shut, 1, SIZE_MAX) + addIf(confirmClosedPos, 1, SIZE_MAX);
      negs = addIf(open, -1, SIZE_MAX) + addIf(hardForClosed, -1, 8000) + addIf(neg, -1, 8000) +
             addIf(minedForClosed, -1, minedLimit) + addIf(confirmClosedNeg, -1, confirmLimit);
    } else {
      pos = addIf(open, 1, SIZE_MAX) + addIf(confirmOpenPos, 1, confirmOpenPosLimit);
      negs = addIf(shut, -1, SIZE_MAX) + addIf(halfForOpen, -1, SIZE_MAX) + addIf(hardForOpen, -1, 16000) +
             addIf(neg, -1, 16000) +
             addIf(minedForOpen, -1, minedLimit) + addIf(confirmOpenNeg, -1, confirmLimit);
    }
    std::printf("%s stage %d: %zu positives, %zu negatives\n", which.c_str(), s + 1, pos, negs);
    std::fflush(stdout);
    if (negs == 0) {
      std::printf("no negatives left; stopping\n");
      break;
    }
    table.stages.push_back(smileblink_tools::TrainStage(S, plan, s, threads));
    if (!smileblink_tools::WriteFile(out, smileblink_tools::WriteCascadeTable(table))) {
      std::fprintf(stderr, "cannot write %s\n", out.c_str());
      return 1;
    }
  }
  std::printf("%s: %zu stages in %s\n", which.c_str(), table.stages.size(), out.c_str());
  return 0;
}
