// Confirmation windows of the eye tables, cut as the eye search scores
// them. The search scans a level (4, 2, 1) and keeps a record of every
// window that comes near to passing (the closed table beyond its seventh
// stage, the open table beyond its fifth); it then maps each record to the
// next level (5, 3, 0) and runs the whole table there, but with the
// normalisation factor of the scan level's window, not the confirm level's.
// This tool walks the six level images of every training eye
// (smileblink_eye_cut's levels.u8) through a pair of tables, keeps the
// records as the search does and writes the confirm level's windows with
// the scan level's factors:
//   confirm_closed_pos   closed records of closed eyes, near the eye's centre
//   confirm_closed_neg   closed records of open eyes
//   confirm_open_pos     open records of open eyes, near the eye's centre
//   confirm_open_neg     open records of closed eyes
// each as <name>.u8 (24 x 17 windows; an open window is the 19 x 12 part at
// (2, 2), its border copied from the nearest pixels) and <name>.fac (one
// little-endian int32 factor a window).
//
// Usage: smileblink_eye_confirm <mine list> <table dir> <out dir> [threads] [per eye]
//   mine list: lines "<levels.u8> <face index> <eye 0|1> <state 1 open|0 closed>
//              <centre x> <centre y> <corner distance>" (the eye in the 60 x 60
//              patch's pixels; prepare_face_eye_windows.py windows writes
//              mine_list.txt)
//   table dir: closed.bin and open.bin
//   per eye:   at most this many windows of one eye in each file (default
//              30; a seeded choice when more)
//   EYE_CONFIRM_DIM_RATIO=r (environment, default 0: none): the framed
//              windows of every closed eye at the confirm levels are also
//              kept as positives with their own factor times a ratio drawn
//              from 1 .. r (the search's factor ratios are larger on dim
//              video faces than on the training photos), mirrored too.
#include <algorithm>
#include <climits>
#include <cmath>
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
using smileblink_tools::WindowIntegral;

constexpr int kW = smileblink_tools::kEyeSampleW, kH = smileblink_tools::kEyeSampleH;
constexpr const int* kSizes = smileblink_tools::kEyeLevelSizes;
// Scan level and the level its records are confirmed at, in the search's order.
constexpr int kScan[3][2] = {{4, 5}, {2, 3}, {1, 0}};
// A record is kept when the table passes at least this many stages there.
constexpr int kClosedRecordDepth = 7, kOpenRecordDepth = 5;
// Framing of an own-state record at the confirm level: the window's
// centre within this many pixels of the eye's and the eye's corner
// distance within this share of the framed 12 pixels.
constexpr double kNearCentre = 2.0, kNearScale = 0.25, kFramedDistance = 12.0;

using Item = smileblink_tools::EyeListItem;

struct Found {
  std::vector<uint8_t> win;
  std::vector<int32_t> fac;
};

// Number of stages of [first, table end) the window passes with the
// factor (all of them: the table's length).
size_t Depth(const CascadeTable& t, size_t first, const WindowIntegral& in, int32_t factor,
             const BoostPlan& p) {
  size_t s = first;
  while (s < t.stages.size() && smileblink_tools::StageSum(t.stages[s], in, factor, p.compress) >
                                    t.stages[s].threshold)
    ++s;
  return s;
}

// The search's mapping of a record to the confirm level (down: to the
// smaller level; up: from level 1 to the patch itself), in 8.24 fixed point.
void MapRecord(int x, int y, bool closedTable, bool down, int* mx, int* my) {
  int64_t mul, ax, ay;
  if (down) {
    mul = 14588883;
    ax = closedTable ? -17871382 : -12400544;
    ay = closedTable ? -10212218 : -4741409;
  } else {
    mul = 19293798;
    ax = closedTable ? 38587597 : 32296141;
    ay = closedTable ? 29779558 : 23488102;
  }
  *mx = static_cast<int>((x * mul + ax) >> 24);
  *my = static_cast<int>((y * mul + ay) >> 24);
}

// The stored 24 x 17 sample whose part at (offX, offY) of size w x h is the
// level image's window at (x, y); pixels outside that part are copied from
// the nearest inside it (the tables never read them).
void CutSample(const uint8_t* img, int s, int x, int y, int offX, int offY, int w, int h, uint8_t* out) {
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      const int rr = std::clamp(r - offY, 0, h - 1), cc = std::clamp(c - offX, 0, w - 1);
      out[r * kW + c] = img[(y + rr) * s + x + cc];
    }
}

void Keep(Found* f, const uint8_t* win, int32_t fac) {
  f->win.insert(f->win.end(), win, win + kW * kH);
  f->fac.push_back(fac);
}

// A seeded random order of the windows, cut to at most limit.
void Subsample(Found* f, size_t limit, uint32_t seed) {
  const size_t n = f->fac.size();
  limit = std::min(limit, n);
  std::mt19937 rng(seed);
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = k;
  std::shuffle(order.begin(), order.end(), rng);
  Found pick;
  for (size_t k = 0; k < limit; ++k) Keep(&pick, f->win.data() + order[k] * kW * kH, f->fac[order[k]]);
  *f = std::move(pick);
}

bool Write(const std::string& base, const Found& f) {
  std::vector<uint8_t> fac(f.fac.size() * 4);
  for (size_t i = 0; i < f.fac.size(); ++i)
    for (int b = 0; b < 4; ++b) fac[4 * i + b] = static_cast<uint8_t>(static_cast<uint32_t>(f.fac[i]) >> (8 * b));
  return smileblink_tools::WriteFile(base + ".u8", f.win) && smileblink_tools::WriteFile(base + ".fac", fac);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <mine list> <table dir> <out dir> [threads] [per eye]\n", argv[0]);
    return 2;
  }
  const std::string listPath = argv[1], tables = argv[2], out = argv[3];
  const int threads = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4;
  const size_t perEye = argc > 5 ? static_cast<size_t>(std::max(1, std::atoi(argv[5]))) : 30;
  const char* dimEnv = std::getenv("EYE_CONFIRM_DIM_RATIO");
  const double dimRatio = dimEnv ? std::atof(dimEnv) : 0;
  CascadeTable closed, open;
  if (!smileblink_tools::LoadEyeTable(tables + "/closed.bin", &closed) ||
      !smileblink_tools::LoadEyeTable(tables + "/open.bin", &open))
    return 1;
  if (closed.stages.size() < 2) {
    std::fprintf(stderr, "closed table needs its two gate stages\n");
    return 1;
  }
  const BoostPlan closedPlan = smileblink_tools::ClosedEyePlan();
  const BoostPlan openPlan = smileblink_tools::OpenEyePlan();

  // Only the eyes whose centre the list gives.
  std::vector<Item> items;
  for (const Item& it : smileblink_tools::ReadEyeList(listPath))
    if (it.hasCentre) items.push_back(it);

  // Per eye: [0] records of its own state near its centre, [1] records of
  // the other state's table.
  std::vector<Found> own(items.size()), other(items.size());
  smileblink_tools::ForEachListedEye(items, threads, [&](size_t i, const uint8_t* const* level) {
    const Item& it = items[i];
    uint8_t win[kW * kH];
    for (const auto& sc : kScan) {
      const int s = kSizes[sc[0]], s2 = kSizes[sc[1]];
      const bool down = sc[1] != 0;
      const double a = s2 / 60.0;
      const double ex = it.cx * a, ey = it.cy * a;
      const bool inScale = std::fabs(it.dist * a / kFramedDistance - 1) <= kNearScale;
      auto near = [&](double wx, double wy) {
        return inScale && std::fabs(wx - ex) <= kNearCentre && std::fabs(wy - ey) <= kNearCentre;
      };
      for (int y = 0; y < s - 18; ++y)
        for (int x = 0; x < s - 26; ++x) {
          for (int r = 0; r < kH; ++r)
            std::copy(level[sc[0]] + (y + r) * s + x, level[sc[0]] + (y + r) * s + x + kW, win + r * kW);
          WindowIntegral cin, oin;
          smileblink_tools::Integrate(win, closedPlan, &cin);
          const int32_t fac = smileblink_tools::Factor(cin, closedPlan);
          if (fac == 0 || Depth(closed, 0, cin, fac, closedPlan) < 2) continue;  // the gate
          int mx, my;
          uint8_t cut[kW * kH];
          if (Depth(closed, 2, cin, fac, closedPlan) >= static_cast<size_t>(kClosedRecordDepth)) {
            MapRecord(x, y, true, down, &mx, &my);
            if (mx >= 0 && my >= 0 && mx + 24 <= s2 && my + 17 <= s2) {
              CutSample(level[sc[1]], s2, mx, my, 0, 0, 24, 17, cut);
              if (it.state == 1)
                Keep(&other[i], cut, fac);
              else if (near(mx + 12.0, my + 8.5))
                Keep(&own[i], cut, fac);
            }
          }
          smileblink_tools::Integrate(win, openPlan, &oin);
          const int32_t ofac = smileblink_tools::Factor(oin, openPlan);
          if (ofac != 0 && Depth(open, 0, oin, ofac, openPlan) >= static_cast<size_t>(kOpenRecordDepth)) {
            MapRecord(x + 2, y + 2, false, down, &mx, &my);
            if (mx >= 0 && my >= 0 && mx + 19 <= s2 && my + 12 <= s2) {
              CutSample(level[sc[1]], s2, mx, my, 2, 2, 19, 12, cut);
              if (it.state == 0)
                Keep(&other[i], cut, ofac);
              else if (near(mx + 9.5, my + 6.0))
                Keep(&own[i], cut, ofac);
            }
          }
        }
    }
    if (it.state == 0 && dimRatio > 1) {
      Found dim;
      std::mt19937 rng(static_cast<uint32_t>(i * 2654435761u + 2));
      std::uniform_real_distribution<double> ratio(1.0, dimRatio);
      for (const auto& sc : kScan) {
        const int s2 = kSizes[sc[1]];
        const double a = s2 / 60.0;
        if (std::fabs(it.dist * a / kFramedDistance - 1) > kNearScale) continue;
        for (int y = 0; y + 17 <= s2; ++y)
          for (int x = 0; x + 24 <= s2; ++x) {
            if (std::fabs(x + 12.0 - it.cx * a) > kNearCentre || std::fabs(y + 8.5 - it.cy * a) > kNearCentre)
              continue;
            CutSample(level[sc[1]], s2, x, y, 0, 0, 24, 17, win);
            WindowIntegral in;
            smileblink_tools::Integrate(win, closedPlan, &in);
            const int32_t own = smileblink_tools::Factor(in, closedPlan);
            if (own == 0) continue;
            const int32_t fac = static_cast<int32_t>(std::min(double(INT32_MAX), own * ratio(rng)));
            Keep(&dim, win, fac);
            uint8_t mirror[kW * kH];
            for (int r = 0; r < kH; ++r)
              for (int c = 0; c < kW; ++c) mirror[r * kW + c] = win[r * kW + kW - 1 - c];
            Keep(&dim, mirror, fac);
          }
      }
      Subsample(&dim, perEye, static_cast<uint32_t>(i * 2654435761u + 3));
      own[i].win.insert(own[i].win.end(), dim.win.begin(), dim.win.end());
      own[i].fac.insert(own[i].fac.end(), dim.fac.begin(), dim.fac.end());
    }
    Subsample(&own[i], it.state == 0 && dimRatio > 1 ? 2 * perEye : perEye,
              static_cast<uint32_t>(i * 2654435761u));
    Subsample(&other[i], perEye, static_cast<uint32_t>(i * 2654435761u + 1));
  });
  // [state][own / other]
  Found sets[2][2];
  size_t eyes[2] = {0, 0}, eyesWith[2][2] = {{0, 0}, {0, 0}};
  for (size_t i = 0; i < items.size(); ++i) {
    const int st = items[i].state;
    ++eyes[st];
    const Found* both[2] = {&own[i], &other[i]};
    for (int k = 0; k < 2; ++k) {
      eyesWith[st][k] += !both[k]->fac.empty();
      for (size_t w = 0; w < both[k]->fac.size(); ++w) Keep(&sets[st][k], both[k]->win.data() + w * kW * kH, both[k]->fac[w]);
    }
  }
  // Shuffled (seeded), so that a limited share of a set comes from every face.
  for (auto& row : sets)
    for (Found& f : row) Subsample(&f, f.fac.size(), static_cast<uint32_t>(f.fac.size() + 7));
  const bool ok = Write(out + "/confirm_closed_pos", sets[0][0]) && Write(out + "/confirm_open_neg", sets[0][1]) &&
                  Write(out + "/confirm_open_pos", sets[1][0]) && Write(out + "/confirm_closed_neg", sets[1][1]);
  if (!ok) {
    std::fprintf(stderr, "cannot write to %s\n", out.c_str());
    return 1;
  }
  std::printf("closed eyes: %zu; %zu with closed records near the eye (%zu windows), %zu with open records (%zu)\n",
              eyes[0], eyesWith[0][0], sets[0][0].fac.size(), eyesWith[0][1], sets[0][1].fac.size());
  std::printf("open eyes: %zu; %zu with open records near the eye (%zu windows), %zu with closed records (%zu)\n",
              eyes[1], eyesWith[1][0], sets[1][0].fac.size(), eyesWith[1][1], sets[1][1].fac.size());
  return 0;
}
