// Hard negatives of the eye tables, mined through the detector's own scan:
// every 24 x 17 window the eye search can visit on the six level images of
// a training eye (smileblink_eye_cut's levels.u8) is run through a pair of
// trained tables, and the windows that the table of the wrong state lets
// through are kept. On an open eye these are the windows where the
// closed-eye table would answer; on a closed eye the windows where the
// open-eye table (behind the closed table's two gate stages) would. The
// next tables train against them, where the trainer's own windows around
// each eye are only a small random sample of what the scan meets.
//
// Usage: smileblink_eye_miner <mine list> <table dir> <out dir> [threads] [depth] [per eye] [earlier dir]
//   mine list: lines "<levels.u8> <face index> <eye 0|1> <state 1 open|0 closed>"
//              (prepare_face_eye_windows.py windows writes mine_list.txt)
//   table dir: closed.bin and open.bin (a trainer's work folder)
//   out dir:   mined_neg_closed.u8 (open eyes' windows the closed table
//              passes), mined_neg_open.u8 (closed eyes' windows the open
//              table passes)
//   depth:     a window counts when it passes all but this many of the
//              table's last stages (default 0: the whole table)
//   per eye:   at most this many windows of one eye (default 30; chosen
//              at random, seeded, when more pass)
//   earlier dir: mined_neg_*.u8 of an earlier round, kept beside the new
//              windows (the tables mined with were trained against them)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_boosting.h"
#include "cascade_table_writer.h"
#include "eye_mine_list.h"
#include "eye_window_plans.h"

namespace {

using smileblink_tools::BoostPlan;
using smileblink_tools::CascadeTable;

constexpr int kW = smileblink_tools::kEyeSampleW, kH = smileblink_tools::kEyeSampleH;
using Item = smileblink_tools::EyeListItem;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <mine list> <table dir> <out dir> [threads] [depth] [per eye] [earlier dir]\n",
                 argv[0]);
    return 2;
  }
  const std::string listPath = argv[1], tables = argv[2], out = argv[3];
  const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4;
  const size_t depth = argc > 5 ? static_cast<size_t>(std::max(0, std::atoi(argv[5]))) : 0;
  const size_t perEye = argc > 6 ? static_cast<size_t>(std::max(1, std::atoi(argv[6]))) : 30;
  CascadeTable closed, open;
  if (!smileblink_tools::LoadEyeTable(tables + "/closed.bin", &closed) ||
      !smileblink_tools::LoadEyeTable(tables + "/open.bin", &open))
    return 1;
  if (closed.stages.size() < 2 + depth || open.stages.size() < 1 + depth) {
    std::fprintf(stderr, "tables too short for depth %zu\n", depth);
    return 1;
  }
  const BoostPlan closedPlan = smileblink_tools::ClosedEyePlan();
  const BoostPlan openPlan = smileblink_tools::OpenEyePlan();

  const std::vector<Item> items = smileblink_tools::ReadEyeList(listPath);

  std::vector<std::vector<uint8_t>> found(items.size());
  smileblink_tools::ForEachListedEye(items, threads, [&](size_t i, const uint8_t* const* level) {
    const Item& it = items[i];
    std::vector<uint8_t> kept;
    uint8_t win[kW * kH];
    for (int k = 0; k < 6; ++k) {
      const int s = smileblink_tools::kEyeLevelSizes[k];
      const uint8_t* img = level[k];
      for (int y = 0; y + 18 <= s; ++y)
        for (int x = 0; x + 26 <= s; ++x) {
          for (int r = 0; r < kH; ++r)
            std::copy(img + (y + r) * s + x, img + (y + r) * s + x + kW, win + r * kW);
          const bool hit =
              it.state == 1
                  ? smileblink_tools::Passes(closed, 0, closed.stages.size() - depth, win, closedPlan)
                  : smileblink_tools::Passes(closed, 0, 2, win, closedPlan) &&
                        smileblink_tools::Passes(open, 0, open.stages.size() - depth, win, openPlan);
          if (hit) kept.insert(kept.end(), win, win + kW * kH);
        }
    }
    const size_t n = kept.size() / (kW * kH);
    if (n > perEye) {
      // A seeded random choice of perEye of them (the same for any thread count).
      std::mt19937 rng(static_cast<uint32_t>(i * 2654435761u));
      std::vector<size_t> order(n);
      for (size_t k = 0; k < n; ++k) order[k] = k;
      std::shuffle(order.begin(), order.end(), rng);
      std::vector<uint8_t> pick;
      for (size_t k = 0; k < perEye; ++k)
        pick.insert(pick.end(), kept.begin() + order[k] * kW * kH, kept.begin() + (order[k] + 1) * kW * kH);
      kept.swap(pick);
    }
    found[i].swap(kept);
  });
  std::vector<uint8_t> forClosed, forOpen;
  if (argc > 7) {
    forClosed = smileblink_tools::ReadFile(std::string(argv[7]) + "/mined_neg_closed.u8");
    forOpen = smileblink_tools::ReadFile(std::string(argv[7]) + "/mined_neg_open.u8");
    forClosed.resize(forClosed.size() / (kW * kH) * (kW * kH));
    forOpen.resize(forOpen.size() / (kW * kH) * (kW * kH));
  }
  const size_t earlier[2] = {forOpen.size() / (kW * kH), forClosed.size() / (kW * kH)};
  size_t eyes[2] = {0, 0}, eyesHit[2] = {0, 0};
  for (size_t i = 0; i < items.size(); ++i) {
    std::vector<uint8_t>& dst = items[i].state == 1 ? forClosed : forOpen;
    dst.insert(dst.end(), found[i].begin(), found[i].end());
    ++eyes[items[i].state];
    eyesHit[items[i].state] += !found[i].empty();
  }
  // Shuffled (seeded), so that the trainer's first windows of each kind
  // come from every set and every face.
  for (std::vector<uint8_t>* set : {&forClosed, &forOpen}) {
    const size_t n = set->size() / (kW * kH);
    std::mt19937 rng(n + 7);
    for (size_t i = n; i > 1; --i) {
      const size_t j = std::uniform_int_distribution<size_t>(0, i - 1)(rng);
      std::swap_ranges(set->begin() + (i - 1) * kW * kH, set->begin() + i * kW * kH, set->begin() + j * kW * kH);
    }
  }
  if (!smileblink_tools::WriteFile(out + "/mined_neg_closed.u8", forClosed) ||
      !smileblink_tools::WriteFile(out + "/mined_neg_open.u8", forOpen)) {
    std::fprintf(stderr, "cannot write to %s\n", out.c_str());
    return 1;
  }
  std::printf("open eyes: %zu, %zu with windows the closed table passes (%zu windows, %zu more of the earlier round)\n",
              eyes[1], eyesHit[1], forClosed.size() / (kW * kH) - earlier[1], earlier[1]);
  std::printf("closed eyes: %zu, %zu with windows the open table passes (%zu windows, %zu more of the earlier round)\n",
              eyes[0], eyesHit[0], forOpen.size() / (kW * kH) - earlier[0], earlier[0]);
  return 0;
}
