// Hand-made cascade tables and drawn grey images for the smile and blink
// detector tests. The tables are built with the trainer's writer and
// installed by name in place of the trained tables; each stage holds one
// left-minus-right (or top-minus-bottom) feature over the window, so a
// stage can pass everything that is not flat, reject everything, or fire
// only on one sign of the drawn pattern.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "platform/qsvl_offscreen.h"
#include "cascade_table_writer.h"
#include "cascade_tables.h"
#include "platform/mmem.h"
#include "smileblink/qsmbd_types.h"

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

// A horizontal ramp: every unmirrored window has its left half darker
// than its right, every mirrored one the other way round.
inline GreyImage Ramp(int w = 200, int h = 200) {
  GreyImage img(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = static_cast<uint8_t>(20 + x * 200 / w);
  return img;
}

// Point (x, y) of an upright N x N scene as it lies once the scene is
// turned for the orientation code: 2 head towards the image's left, 3
// towards its right, 4 upside down (scenes are symmetric left-right).
inline std::pair<int, int> Turn(int n, uint32_t code, int x, int y) {
  switch (code) {
    case 2: return {y, n - 1 - x};
    case 3: return {n - 1 - y, x};
    case 4: return {x, n - 1 - y};
    default: return {x, y};
  }
}

inline MRECT TurnRect(int n, uint32_t code, MRECT r) {
  const auto a = Turn(n, code, r.left, r.top);
  const auto b = Turn(n, code, r.right, r.bottom);
  return MRECT{std::min(a.first, b.first), std::min(a.second, b.second),
               std::max(a.first, b.first), std::max(a.second, b.second)};
}

inline GreyImage TurnScene(const GreyImage& upright, uint32_t code) {
  GreyImage img(upright.width, upright.height, 0);
  for (int y = 0; y < upright.height; ++y)
    for (int x = 0; x < upright.width; ++x) {
      const auto p = Turn(upright.width, code, x, y);
      img.at(p.first, p.second) = upright.px[size_t(y) * upright.width + x];
    }
  return img;
}

// A callback that counts its calls, asks to stop from call stopAt on (0:
// never) and samples the pool's largest free block.
struct Counter {
  int calls = 0;
  int stopAt = 0;
  MMEM_POOL pool = nullptr;
  int64_t leastFree = INT64_MAX;
};

inline int32_t Count(int32_t first, void* arg) {
  Counter* c = static_cast<Counter*>(arg);
  EXPECT_EQ(first, 0);
  ++c->calls;
  if (c->pool) c->leastFree = std::min<int64_t>(c->leastFree, GetMaxAllocMemSize(c->pool));
  return c->stopAt && c->calls >= c->stopAt ? 1 : 0;
}

typedef MERR_CODE (*DetectFn)(void*, QSVL_OFFSCREEN*, QSMBD_FACEINPUT*, QSMBD_RESULT*,
                              QSMBD_CancelCallback, void*);

struct Call {
  MERR_CODE status;
  QSMBD_RESULT result;
};

// One face through a detection call.
inline Call DetectOne(DetectFn detect, void* engine, GreyImage& img, MRECT face, uint32_t code,
                      QSMBD_CancelCallback cb = nullptr, void* arg = nullptr) {
  QSVL_OFFSCREEN view = img.View();
  QSMBD_FACEINPUT in{&face, &code, 1};
  Call c{};
  c.status = detect(engine, &view, &in, &c.result, cb, arg);
  return c;
}

// Runs the upright scene and its turns for codes 2, 3 and 4: returns the
// upright result rectangle (value checked by the caller's predicate) and
// expects every turned rectangle to be the upright one turned the same way,
// within the rounding of the crops.
inline MRECT ExpectTurnsFollow(DetectFn detect, void* engine, const GreyImage& upright,
                               MRECT face, int32_t wantValue) {
  MRECT reference{};
  for (uint32_t code : {1u, 2u, 3u, 4u}) {
    GreyImage img = TurnScene(upright, code);
    const Call call = DetectOne(detect, engine, img, TurnRect(img.width, code, face), code);
    EXPECT_EQ(call.status, MERR_NONE);
    EXPECT_EQ(call.result.i32FoundCount, 1) << code;
    EXPECT_EQ(call.result.pi32Values[0], wantValue) << code;
    const MRECT got = call.result.prtResults[0];
    if (code == 1) {
      reference = got;
      continue;
    }
    const MRECT want = TurnRect(img.width, code, reference);
    EXPECT_NEAR(got.left, want.left, 3) << code;
    EXPECT_NEAR(got.top, want.top, 3) << code;
    EXPECT_NEAR(got.right, want.right, 3) << code;
    EXPECT_NEAR(got.bottom, want.bottom, 3) << code;
  }
  return reference;
}

// Three faces of a 640 x 480 ramp through one call whose callback samples
// the pool; returns the least free block seen.
inline int64_t LeastFreeDuringDetection(DetectFn detect, void* engine, MMEM_POOL pool,
                                        QSMBD_RESULT* out) {
  GreyImage img = Ramp(640, 480);
  Counter watch;
  watch.pool = pool;
  MRECT faces[3] = {{100, 100, 299, 299}, {300, 150, 500, 400}, {10, 10, 60, 60}};
  uint32_t codes[3] = {1, 7, 3};
  QSVL_OFFSCREEN view = img.View();
  QSMBD_FACEINPUT in{faces, codes, 3};
  EXPECT_EQ(detect(engine, &view, &in, out, Count, &watch), MERR_NONE);
  return watch.leastFree;
}

// The argument checks both detection calls share: every refused call
// returns MERR_INVALID_PARAM and leaves the result record as it was.
inline void CheckDetectionArguments(DetectFn detect, void* engine) {
  GreyImage img(100, 80, 0);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) img.at(x, y) = static_cast<uint8_t>(x * 2 + y);
  using Mutate = std::function<void(QSVL_OFFSCREEN&, QSMBD_FACEINPUT&, MRECT*, uint32_t*)>;
  struct Case {
    const char* what;
    Mutate mutate;
    MERR_CODE want;
  };
  const Case cases[] = {
      {"valid", [](auto&, auto&, auto*, auto*) {}, MERR_NONE},
      {"width 0", [](auto& v, auto&, auto*, auto*) { v.i32Width = 0; }, MERR_INVALID_PARAM},
      {"height 0", [](auto& v, auto&, auto*, auto*) { v.i32Height = 0; }, MERR_INVALID_PARAM},
      {"no plane", [](auto& v, auto&, auto*, auto*) { v.ppu8Plane[0] = nullptr; }, MERR_INVALID_PARAM},
      {"pitch 0", [](auto& v, auto&, auto*, auto*) { v.pi32Pitch[0] = 0; }, MERR_INVALID_PARAM},
      {"format 0x602", [](auto& v, auto&, auto*, auto*) { v.u32PixelArrayFormat = 0x602; }, MERR_INVALID_PARAM},
      {"format 0x604", [](auto& v, auto&, auto*, auto*) { v.u32PixelArrayFormat = 0x604; }, MERR_INVALID_PARAM},
      {"format 0x204", [](auto& v, auto&, auto*, auto*) { v.u32PixelArrayFormat = 0x204; }, MERR_INVALID_PARAM},
      {"format 0xB03", [](auto& v, auto&, auto*, auto*) { v.u32PixelArrayFormat = 0xB03; }, MERR_NONE},
      {"format NV21", [](auto& v, auto&, auto*, auto*) { v.u32PixelArrayFormat = 0x802; }, MERR_NONE},
      {"count 0", [](auto&, auto& f, auto*, auto*) { f.u32FaceCount = 0; }, MERR_INVALID_PARAM},
      {"count 51", [](auto&, auto& f, auto*, auto*) { f.u32FaceCount = 51; }, MERR_INVALID_PARAM},
      {"count 50", [](auto&, auto& f, auto*, auto*) { f.u32FaceCount = 50; }, MERR_NONE},
      {"no rects", [](auto&, auto& f, auto*, auto*) { f.prtFaces = nullptr; }, MERR_INVALID_PARAM},
      {"no codes", [](auto&, auto& f, auto*, auto*) { f.pu32Orient = nullptr; }, MERR_INVALID_PARAM},
      {"code 0", [](auto&, auto&, auto*, auto* c) { c[7] = 0; }, MERR_INVALID_PARAM},
      {"code 14", [](auto&, auto&, auto*, auto* c) { c[7] = 14; }, MERR_INVALID_PARAM},
      {"code 13", [](auto&, auto&, auto*, auto* c) { c[7] = 13; }, MERR_NONE},
      {"right = width", [](auto&, auto&, auto* r, auto*) { r[3].right = 100; }, MERR_INVALID_PARAM},
      {"right = width - 1", [](auto&, auto&, auto* r, auto*) { r[3].right = 99; }, MERR_NONE},
      {"bottom = height", [](auto&, auto&, auto* r, auto*) { r[3].bottom = 80; }, MERR_INVALID_PARAM},
      {"bottom = height - 1", [](auto&, auto&, auto* r, auto*) { r[3].bottom = 79; }, MERR_NONE},
      {"left < 0", [](auto&, auto&, auto* r, auto*) { r[3].left = -1; }, MERR_INVALID_PARAM},
      {"top < 0", [](auto&, auto&, auto* r, auto*) { r[3].top = -1; }, MERR_INVALID_PARAM},
      {"left = right", [](auto&, auto&, auto* r, auto*) { r[3].left = r[3].right; }, MERR_INVALID_PARAM},
      {"top = bottom", [](auto&, auto&, auto* r, auto*) { r[3].top = r[3].bottom; }, MERR_INVALID_PARAM},
  };
  for (const Case& c : cases) {
    MRECT rects[50];
    uint32_t codes[50];
    for (int i = 0; i < 50; ++i) {
      rects[i] = {10 + i % 5, 10, 40 + i % 7, 40 + i % 3};
      codes[i] = 1 + i % 12;
    }
    QSVL_OFFSCREEN view = img.View();
    QSMBD_FACEINPUT in{rects, codes, 20};
    c.mutate(view, in, rects, codes);
    QSMBD_RESULT out;
    std::memset(&out, 0xA5, sizeof out);
    const MERR_CODE st = detect(engine, &view, &in, &out, nullptr, nullptr);
    EXPECT_EQ(st, c.want) << c.what;
    if (st != MERR_NONE) {
      QSMBD_RESULT untouched;
      std::memset(&untouched, 0xA5, sizeof untouched);
      EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0) << c.what;
    } else {
      EXPECT_EQ(out.i32FaceCount, static_cast<int32_t>(in.u32FaceCount)) << c.what;
      EXPECT_LE(out.i32FoundCount, out.i32FaceCount) << c.what;
    }
  }
  MRECT r{10, 10, 40, 40};
  uint32_t code = 1;
  QSVL_OFFSCREEN view = img.View();
  QSMBD_FACEINPUT in{&r, &code, 1};
  QSMBD_RESULT out{};
  EXPECT_EQ(detect(nullptr, &view, &in, &out, nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(detect(engine, nullptr, &in, &out, nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(detect(engine, &view, nullptr, &out, nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(detect(engine, &view, &in, nullptr, nullptr, nullptr), MERR_INVALID_PARAM);
}

}  // namespace sbtest
