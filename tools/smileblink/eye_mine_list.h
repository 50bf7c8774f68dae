// The training eyes' list that the eye miner and the confirmation-window
// tool walk (prepare_face_eye_windows.py windows writes mine_list.txt): one
// eye a line, "<levels.u8> <face index> <eye 0|1> <state 1 open|0 closed>"
// and, on lists that carry them, the eye's centre and corner distance in the
// 60 x 60 patch's pixels; plus the layout of smileblink_eye_cut's levels.u8
// (the six level images of each eye, face after face) and the table loader
// both tools share.
#pragma once

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cascade_boosting.h"
#include "cascade_table_writer.h"

namespace smileblink_tools {

constexpr int kEyeLevelSizes[6] = {60, 52, 45, 39, 34, 30};
constexpr size_t kEyeLevelsPerEye = 60 * 60 + 52 * 52 + 45 * 45 + 39 * 39 + 34 * 34 + 30 * 30;

struct EyeListItem {
  std::string levels;
  size_t face = 0;
  int eye = 0, state = 0;
  bool hasCentre = false;
  double cx = 0, cy = 0, dist = 0;
};

// The list's well-formed lines, in order.
inline std::vector<EyeListItem> ReadEyeList(const std::string& path) {
  std::vector<EyeListItem> items;
  std::ifstream list(path);
  for (std::string line; std::getline(list, line);) {
    std::istringstream s(line);
    EyeListItem it;
    if (!(s >> it.levels >> it.face >> it.eye >> it.state) || (it.eye != 0 && it.eye != 1) ||
        (it.state != 0 && it.state != 1))
      continue;
    it.hasCentre = static_cast<bool>(s >> it.cx >> it.cy >> it.dist);
    items.push_back(it);
  }
  return items;
}

// Runs fn(i, level) on the given number of threads for every listed eye
// i whose face its levels file holds, level[k] being the eye's level-k
// image (kEyeLevelSizes[k] square); each levels file is read once, in the
// order the list names them.
template <typename Fn>
void ForEachListedEye(const std::vector<EyeListItem>& items, int threads, Fn fn) {
  for (size_t done = 0; done < items.size();) {
    const std::string& file = items[done].levels;
    const std::vector<uint8_t> levels = ReadFile(file);
    std::vector<size_t> mine;
    for (size_t i = done; i < items.size() && items[i].levels == file; ++i) mine.push_back(i);
    done += mine.size();
    Parallel(threads, mine.size(), [&](size_t m) {
      const EyeListItem& it = items[mine[m]];
      if (it.face >= levels.size() / (2 * kEyeLevelsPerEye)) return;  // not in this levels file
      const uint8_t* level[6];
      size_t base = (2 * it.face + static_cast<size_t>(it.eye)) * kEyeLevelsPerEye;
      for (int k = 0; k < 6; ++k) {
        level[k] = levels.data() + base;
        base += static_cast<size_t>(kEyeLevelSizes[k]) * kEyeLevelSizes[k];
      }
      fn(mine[m], level);
    });
  }
}

inline bool LoadEyeTable(const std::string& path, CascadeTable* t) {
  const auto bytes = ReadFile(path);
  std::string why;
  if (ReadCascadeTable(bytes.data(), bytes.size(), t, &why)) return true;
  std::fprintf(stderr, "%s: %s\n", path.c_str(), why.c_str());
  return false;
}

}  // namespace smileblink_tools
