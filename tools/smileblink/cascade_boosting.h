// Boosting core of the smile and blink cascade trainers: the random
// feature pool, each feature's bin pair, Real AdaBoost rounds over 48-bin
// lookup tables, the stage threshold, and the checkpoint files. Every
// feature value, normalisation factor and bin is computed with the
// detectors' own window arithmetic (smileblink/src/cascade_window_eval.h)
// on the integral the detector builds: the halved 16-bit integral of the
// eye detector (compress) or the plain one of the smile detector.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cascade_table_writer.h"
#include "cascade_window_eval.h"

namespace smileblink_tools {

constexpr int kMaxWindowH = 17;  // tallest stored window (closed-eye size)

// What a trainer trains: the window inside each stored sample, the
// integral it is evaluated on and the stages' budgets.
struct BoostPlan {
  int srcW, srcH;                 // stored sample window
  int width, height, offX, offY;  // trained window inside the stored one
  bool compress;                  // halved integral (eyes) or plain (mouth)
  int stages;
  std::vector<int> maxFeatures;   // per stage
  std::vector<double> hitRate;    // per stage
  double stageFalseAlarm;
  double lutScale = 1 << 20;      // integer LUT units per unit of confidence
  int poolFeatures = 2500;
  int minFeatures = 3;            // a stage takes at least this many
  uint32_t seedBase = 1000;       // stage s draws its pool from seedBase + s
};

// A sample's window integral in the layout the detector binds (64-cell
// rows): 16-bit sums (halved when compress) and exact squares.
struct WindowIntegral {
  uint16_t sum[(kMaxWindowH + 3) * qsmbd::kIntegralRow];
  int32_t sq[(kMaxWindowH + 1) * qsmbd::kIntegralRow];
};

void Integrate(const uint8_t* win, const BoostPlan& p, WindowIntegral* in);

// The detector's normalisation factor over the window shrunk by one
// pixel; 0 for a flat window.
int32_t Factor(const WindowIntegral& in, const BoostPlan& p);

uint32_t Word(const CascadeFeature& f);

int Bin(const CascadeFeature& f, uint32_t word, const WindowIntegral& in, int32_t factor,
        bool compress);

// Stage sum of one window (the detector's sum of LUT entries).
int64_t StageSum(const CascadeStage& s, const WindowIntegral& in, int32_t factor, bool compress);

// True when the window passes stages [first, last) of the table.
bool Passes(const CascadeTable& t, size_t first, size_t last, const uint8_t* win,
            const BoostPlan& p);

// The same with a given normalisation factor in place of the window's own
// (0: the window's own), as the eye search scores a window carried from
// one level to the next with the factor of the level it was found on.
bool PassesWithFactor(const CascadeTable& t, size_t first, size_t last, const uint8_t* win,
                      const BoostPlan& p, int32_t factor);

struct Samples {
  std::vector<const uint8_t*> win;
  std::vector<int8_t> label;  // +1 / -1
  // Optional, one per window when not empty: the factor the window is
  // scored with (0: its own).
  std::vector<int32_t> factor;
};

// Trains stage stageIndex on the samples with Real AdaBoost: features are
// added until the negatives' pass rate is at most the plan's stage false
// alarm rate (after minFeatures) or the stage's budget is spent; the
// threshold keeps the stage's hit rate of the positives.
CascadeStage TrainStage(const Samples& S, const BoostPlan& p, int stageIndex, int threads);

std::vector<uint8_t> ReadFile(const std::string& path);
// Writes through a temporary file and a rename, so a stopped run never
// leaves a half-written checkpoint.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Reads the checkpoint table at path when it holds a valid table of the
// plan's window; returns the number of stages read (0 when none).
size_t ResumeTable(const std::string& path, const BoostPlan& p, CascadeTable* table);

// Runs fn(i) for i in [0, n) on the given number of threads.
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

}  // namespace smileblink_tools
