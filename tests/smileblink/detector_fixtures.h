// Hand-made cascade tables and drawn grey images for the smile and blink
// detector tests. The tables are built with the trainer's writer and
// installed by name in place of the trained tables; each stage holds one
// left-minus-right (or top-minus-bottom) feature over the window, so a
// stage can pass everything that is not flat, reject everything, or fire
// only on one sign of the drawn pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/qsvl_offscreen.h"
#include "cascade_table_writer.h"
#include "cascade_tables.h"

namespace sbtest {

using smileblink_tools::CascadeFeature;
using smileblink_tools::CascadeStage;
using smileblink_tools::CascadeTable;

enum class Fires { kAll, kNone, kPositive, kNegative };

// One stage over a W x H window: kind 0 (left minus right) or kind 1 (top
// minus bottom); lookup values chosen by the sign of the feature value.
inline CascadeStage MakeStage(int w, int h, Fires fires, int kind = 0, int32_t value = 1) {
  CascadeFeature f;
  f.kind = kind;
  f.x1 = 1;
  f.y1 = 1;
  f.w = kind == 0 ? (w - 2) / 2 : w - 2;
  f.h = kind == 0 ? h - 2 : (h - 2) / 2;
  f.offset = 0;
  f.scale = 4096;
  for (int b = 0; b < smileblink_tools::kBins; ++b) {
    switch (fires) {
      case Fires::kAll: f.lut[b] = value; break;
      case Fires::kNone: f.lut[b] = 0; break;
      case Fires::kPositive: f.lut[b] = b >= 2 ? value : -1; break;
      case Fires::kNegative: f.lut[b] = b == 0 ? value : -1; break;
    }
  }
  CascadeStage s;
  s.threshold = 0;
  s.features.push_back(f);
  return s;
}

inline std::vector<uint32_t> MakeTable(int w, int h, const std::vector<CascadeStage>& stages) {
  CascadeTable t;
  t.width = static_cast<uint32_t>(w);
  t.height = static_cast<uint32_t>(h);
  t.stages = stages;
  const std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
  std::vector<uint32_t> words((bytes.size() + 3) / 4 + 1, 0u);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  words.back() = static_cast<uint32_t>(bytes.size());  // length kept past the table
  return words;
}

// The tables the tests install, by name.
inline std::map<std::string, std::vector<uint32_t>>& Tables() {
  static std::map<std::string, std::vector<uint32_t>> tables;
  return tables;
}

inline qsmbd::CascadeTableBytes FromTests(const char* name) {
  auto it = Tables().find(name);
  if (it == Tables().end()) return {nullptr, 0};
  return {it->second.data(), it->second.back()};
}

// Installs the given tables for the life of the object.
class InstalledTables {
 public:
  InstalledTables() { qsmbd::QSMBD_SetCascadeTableSource(FromTests); }
  ~InstalledTables() {
    qsmbd::QSMBD_SetCascadeTableSource(nullptr);
    Tables().clear();
  }
  void Set(const char* name, std::vector<uint32_t> words) { Tables()[name] = std::move(words); }
};

// An 8-bit grey image with its descriptor.
struct GreyImage {
  GreyImage(int w, int h, uint8_t fill) : width(w), height(h), px(size_t(w) * h, fill) {}
  uint8_t& at(int x, int y) { return px[size_t(y) * width + x]; }
  void Fill(int l, int t, int r, int b, uint8_t v) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) at(x, y) = v;
  }
  QSVL_OFFSCREEN View(uint32_t format = QSVL_FORMAT_GRAY) {
    QSVL_OFFSCREEN o{};
    o.u32PixelArrayFormat = format;
    o.i32Width = width;
    o.i32Height = height;
    o.ppu8Plane[0] = px.data();
    o.pi32Pitch[0] = width;
    return o;
  }
  int width, height;
  std::vector<uint8_t> px;
};

}  // namespace sbtest
