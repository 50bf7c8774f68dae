// The YUV-to-YUV, 16-bit RGB, planar resample and rotate, packed YUYV and
// grey converter groups against the generic converter and against
// a per-pixel model of each member's own sampling and chroma pick: every
// pair, orientation, sampling and block unit the selector can choose, odd
// and even sizes, odd crops and pitches larger than the row. The driver is
// the real one; only the converter each pass calls is swapped.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "converter_chain.h"
#include "grey_selector.h"
#include "planar_resample_selector.h"
#include "rgb565_selector.h"
#include "mpp_driver.h"
#include "postprocess/mpaf_formats.h"
#include "yuv2yuv_selector.h"
#include "yuyv_selector.h"

namespace {

constexpr uint32_t kSp422 = 0x70000004u;

struct Picture {
  uint32_t code = 0;
  std::vector<uint8_t> data[3];
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  int32_t pitch[3] = {0, 0, 0};
};

// Planes as the callers of the library pass them: semi-planar pointers
// inside one interleaved plane with one pitch for all three.
Picture Make(uint32_t code, int32_t w, int32_t h, int32_t pad, uint32_t seed) {
  Picture p;
  p.code = code;
  const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  auto alloc = [&](int i, int32_t pitch, int32_t rows) {
    p.pitch[i] = pitch;
    p.data[i].resize(static_cast<size_t>(pitch) * rows);
    p.plane[i] = p.data[i].data();
  };
  if (code == MPAF_RGB16_R5G6B5 || code == MPAF_RGB16_B5G6R5) {
    alloc(0, 2 * w + pad, h);
  } else if (code == MPAF_RGB24_R8G8B8 || code == MPAF_RGB24_B8G8R8) {
    alloc(0, 3 * w + pad, h);
  } else if (code == MPAF_GRAY8) {
    alloc(0, w + pad, h);
  } else if (code == MPAF_YUYV) {
    alloc(0, 4 * cw + pad, h);
  } else if (code == MPAF_OTHERS_NV21 || code == MPAF_OTHERS_NV12 || code == kSp422) {
    const int32_t pitch = 2 * cw + pad;
    alloc(0, pitch, h);
    alloc(1, pitch, code == kSp422 ? h : ch);
    p.pitch[2] = pitch;
    uint8_t* base = p.data[1].data();
    p.plane[1] = code == MPAF_OTHERS_NV21 ? base + 1 : base;
    p.plane[2] = code == MPAF_OTHERS_NV21 ? base : base + 1;
  } else {
    const int32_t hf = static_cast<int32_t>(((code >> 4) & 0xF) + 1);
    const int32_t vf = static_cast<int32_t>((code & 0xF) + 1);
    alloc(0, w + pad, h);
    alloc(1, (w + hf - 1) / hf + pad, (h + vf - 1) / vf);
    alloc(2, (w + hf - 1) / hf + pad, (h + vf - 1) / vf);
  }
  std::mt19937 rng(seed);
  for (auto& d : p.data)
    for (auto& b : d) b = static_cast<uint8_t>(rng());
  return p;
}

// How a member samples the source and picks each cell's chroma, as the
// member descriptions state it.
// kBilinearCentred: rows centred like the columns (half a step less half
// a sample), as the groups that pass the bilinear start row do.
enum class Sampling { kUnit, kNearest, kNearestClamped, kBilinear, kBilinearCentred };
enum class Take { kFirst, kLast };
struct Rule {
  Sampling sampling;
  Take x, yU, yV;
  int groupX;        // source columns rounded down to pairs (the 4:2:2 turns)
  bool generic;      // the same arithmetic as the generic converter
  bool turn422R90;   // the clockwise 4:2:2 turn's own pair layout
};

constexpr Take F = Take::kFirst, L = Take::kLast;
const Rule kUnitLast = {Sampling::kUnit, L, L, L, 0, true, false};
const Rule kUnitFirst = {Sampling::kUnit, F, F, F, 0, false, false};

const std::map<std::string, Rule>& Rules() {
  static const std::map<std::string, Rule> rules = {
      {"YUV_TO_YUV_NORESAMPLE_NO_1x1", kUnitLast},
      {"I422_TO_I420_NORESAMPLE_4x4", kUnitLast},
      {"YUV_TO_YUV_NORESAMPLE_NO_4x4", {Sampling::kUnit, F, L, L, 0, false, false}},
      {"NV21toI420Fast_NORESAMPLE_R0_4x4", kUnitLast},
      {"NV21VtoI420Fast_NORESAMPLE_R270_2x2", kUnitFirst},
      {"NV21VtoI420Fast_NORESAMPLE_R270_4x4", kUnitFirst},
      {"YUYVtoI420Fast_NORESAMPLE_R0_4x4", {Sampling::kUnit, F, L, L, 0, false, false}},
      {"YUV422toI420Fast_NORESAMPLE_R0_4x4", kUnitFirst},
      {"NV21toNV21Fast_NORESAMPLE_R0_1x1", kUnitLast},
      {"NV21toNV21Fast_NORESAMPLE_V_Flip_4x4", kUnitFirst},
      {"NV21toNV21Fast_NORESAMPLE_H_Flip_4x4", kUnitFirst},
      {"NV21toNV21Fast_NORESAMPLE_R180_4x4", kUnitFirst},
      {"NV21toNV21Fast_NORESAMPLE_H_Flip_2x2", kUnitFirst},
      {"NV21toNV21Fast_NORESAMPLE_R90_4x4", kUnitFirst},
      {"NV21toNV21Fast_NORESAMPLE_R270_4x4", kUnitFirst},
      {"NV12_TO_NV12_NORESAMPLE_Rotate", kUnitLast},
      {"NV12_TO_NV12_NORESAMPLE_Rotate180", kUnitLast},
      {"NV12_TO_NV21_NORESAMPLE", kUnitLast},
      {"NV12_TO_NV21_NORESAMPLE_4x4", kUnitFirst},
      {"NV12_TO_NV21_NORESAMPLE_R180", kUnitLast},
      {"NV12_TO_NV21_NORESAMPLE_R180_4x4", kUnitFirst},
      {"NV12_TO_NV21_NORESAMPLE_Rotate", kUnitLast},
      {"NV21toI420Fast_Nearest_RESAMPLE_R0_1x1", {Sampling::kNearest, L, L, L, 0, false, false}},
      {"NV21toI420Fast_Nearest_RESAMPLE_R0_4x4", {Sampling::kNearest, F, F, F, 0, false, false}},
      {"NV21toNV21Fast_N_RESAMPLE_R0_4x4", {Sampling::kNearest, F, F, F, 0, false, false}},
      {"NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast", {Sampling::kBilinear, L, L, L, 0, false, false}},
      {"NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2", {Sampling::kBilinear, F, F, F, 0, false, false}},
      {"NV12_To_NV12_Fast_R90_2x2", {Sampling::kNearestClamped, L, F, F, 0, false, false}},
      {"NV12_To_NV12_Fast_Bilinear_R90_2x2", {Sampling::kBilinear, L, F, F, 0, false, false}},
      {"YUV422toYUV422Fast_N_RESAMPLE_R0_4x4", {Sampling::kNearest, F, F, F, 0, false, false}},
      {"YUYVtoYUYVFast_N_RESAMPLE_R0_4x4", {Sampling::kNearest, F, F, F, 0, false, false}},
      {"YUVtoNV21Fast_NORESAMPLE_R0_1x1", kUnitLast},
      {"YUVtoNV21Fast_NORESAMPLE_R0_4x4", kUnitFirst},
      {"YUVtoNV21Fast_NORESAMPLE_V_Flip_4x4", kUnitFirst},
      {"YUVtoNV21Fast_NORESAMPLE_H_Flip_4x4", kUnitFirst},
      {"YUVtoNV21Fast_NORESAMPLE_R180_4x4", kUnitFirst},
      {"YUVtoNV21Fast_NORESAMPLE_SwapXY_4x4", kUnitFirst},
      {"YUVtoNV21Fast_NORESAMPLE_R90_4x4", kUnitFirst},
      {"YUVtoNV21Fast_NORESAMPLE_R270_4x4", kUnitFirst},
      {"YUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4", kUnitFirst},
      {"YUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4", kUnitFirst},
      {"YUV422toYUV422Fast_NORESAMPLE_R180_4x4", kUnitFirst},
      {"YUV422toYUV422Fast_NORESAMPLE_R90_4x4", {Sampling::kUnit, F, F, F, 1, false, true}},
      {"YUV422toYUV422Fast_NORESAMPLE_R270_4x4", {Sampling::kUnit, F, F, L, 1, false, false}},
      {"YUVtoYUV422Fast_NORESAMPLE_R0_4x4", kUnitFirst},
      {"YUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4", kUnitFirst},
      {"YUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4", kUnitFirst},
      {"YUVtoYUV422Fast_NORESAMPLE_R180_4x4", kUnitFirst},
      {"YUVtoYUV422Fast_NORESAMPLE_SwapXY_4x4", {Sampling::kUnit, F, F, F, 1, false, false}},
      {"YUVtoYUV422Fast_NORESAMPLE_R90_4x4", {Sampling::kUnit, F, F, F, 1, false, false}},
      {"YUVtoYUV422Fast_NORESAMPLE_R270_4x4", {Sampling::kUnit, F, F, F, 1, false, false}},
      {"I420_To_YUYV_NOREAMPLE_ROTATE_Fast", kUnitLast},
      {"RGB24_To_YUYV_NOREAMPLE_ROTATE_Fast", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"Gray_To_YUYV_NOREAMPLE_ROTATE_Fast", kUnitLast},
      {"I420_To_YUYV_Fast", {Sampling::kNearestClamped, L, L, L, 0, false, false}},
      {"RGB24_To_YUYV_Fast", {Sampling::kNearestClamped, L, L, L, 0, false, false}},
      {"Gray_To_YUYV_Fast", {Sampling::kNearestClamped, L, L, L, 0, false, false}},
      {"RGB2YUVFast_NORESAMPLE_R5G6B5", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_2x2", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"RGB2NV12Fast_NORESAMPLE_R5G6B5", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"RGB2NV12Fast_NORESAMPLE_NOROTATE_R5G6B5_4x4", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"RGB2YUYVFast_NORESAMPLE_R5G6B5", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"BGR2YUYVFast_NORESAMPLE_B5G6R5", {Sampling::kUnit, L, L, L, 0, false, false}},
      {"RGB2YUVFast_R5G6B5", {Sampling::kBilinearCentred, L, L, L, 0, true, false}},
      {"YUV_To_YUV_NOREAMPLE_ROTATE_Fast", kUnitLast},
      {"I420_To_I422_Fast_NORESAMPLE_90", kUnitLast},
      {"I420_To_I422_Fast_90", {Sampling::kNearestClamped, L, L, L, 0, false, false}},
      {"I420_To_I420_REAMPLE_NOROTATE_Fast", {Sampling::kNearest, L, L, L, 0, false, false}},
      {"I422H_To_I422H_REAMPLE_NOROTATE_Fast", {Sampling::kNearest, L, L, L, 0, false, false}},
      {"I422V_To_I422V_REAMPLE_NOROTATE_Fast", {Sampling::kNearest, L, L, L, 0, false, false}},
      {"I444_To_I444_REAMPLE_NOROTATE_Fast", {Sampling::kNearest, L, L, L, 0, false, false}},
      {"I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast", {Sampling::kBilinearCentred, L, L, L, 0, false, false}},
      {"I422H_To_I422H_REAMPLE_NOROTATE_BILINEAR_Fast", {Sampling::kBilinearCentred, L, L, L, 0, false, false}},
      {"I422V_To_I422V_REAMPLE_BILINEAR_NOROTATE_Fast", {Sampling::kBilinearCentred, L, L, L, 0, false, false}},
      {"Gray2Gray_C_NORESAMPLE_FAST", kUnitLast},
      {"Gray_To_Gray_Nearest_Fast", {Sampling::kNearestClamped, L, L, L, 0, false, false}},
      {"Gray2Gray_C_RESAMPLE_NOROTATE_FAST", {Sampling::kNearest, L, L, L, 0, false, false}},
      {"Gray_To_Gray_BILINEAR_Fast", {Sampling::kBilinearCentred, L, L, L, 0, false, false}},
      {"Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST", {Sampling::kBilinearCentred, L, L, L, 0, false, false}},
      {"Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_4X4_FAST", {Sampling::kBilinearCentred, L, L, L, 0, false, false}},
  };
  return rules;
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// BT.601 limited range from blue, green, red bytes in 1/65536 units,
// truncated, low 8 bits: c 0 Y, 1 U, 2 V.
uint8_t RgbToYuv(const uint8_t* bgr, int c) {
  const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
  const int32_t sum = c == 0   ? 16763 * r + 32910 * g + 6391 * b + (16 << 16)
                      : c == 1 ? -9676 * r - 18999 * g + 28672 * b + (128 << 16)
                               : 28672 * r - 24012 * g - 4663 * b + (128 << 16);
  return static_cast<uint8_t>(sum >> 16);
}

// Component c of source pixel sx of an RGB row: three bytes, or a 16-bit
// word whose fields go to the top of each byte (red high unless the
// layout puts blue there).
std::array<uint8_t, 3> RgbBgr(const MPPConvContext* ctx, const uint8_t* row, int32_t sx) {
  if (ctx->pass.srcPlanes.bits != 16) return {row[3 * sx], row[3 * sx + 1], row[3 * sx + 2]};
  const uint32_t w = row[2 * sx] | row[2 * sx + 1] << 8;
  const uint8_t top = static_cast<uint8_t>((w >> 8) & 0xF8), mid = static_cast<uint8_t>(((w >> 5) & 63) << 2),
                low = static_cast<uint8_t>((w & 31) << 3);
  const bool blueHigh = ctx->srcChanShift[0] == 0 && ctx->srcChanShift[1] == 5 && ctx->srcChanShift[2] == 11;
  return {blueHigh ? top : low, mid, blueHigh ? low : top};
}
uint8_t RgbSample(const MPPConvContext* ctx, const uint8_t* row, int32_t sx, int c) {
  return RgbToYuv(RgbBgr(ctx, row, sx).data(), c);
}

// Source position of rect sample (x, y) with the member's sampling: the
// left/top taps and, for bilinear, the right/bottom taps and weights.
struct Pos {
  int32_t c0, c1, r0, r1;
  uint32_t fx, fy;
};

Pos Sample(const MPPPass& p, Sampling s, int32_t x, int32_t y) {
  Pos o{};
  if (s == Sampling::kUnit) {
    o.c0 = o.c1 = x - (p.dstOriginX - p.srcOriginX);
    o.r0 = o.r1 = y - (p.dstOriginY - p.srcOriginY);
    return o;
  }
  int32_t py = Wrap(int64_t{p.srcOriginY} * 65536 + int64_t{y - p.dstOriginY} * p.stepY);
  if (s == Sampling::kBilinearCentred) py = Wrap(int64_t{py} + ((p.stepY + 1) >> 1) - 0x8000);
  o.r0 = py >> 16;
  o.fy = static_cast<uint32_t>(py) & 0xFFFF;
  if (o.r0 < p.srcClip.top) {
    o.r0 = p.srcClip.top;
    o.fy = 0;
  }
  o.r1 = o.r0 < p.srcClip.bottom - 1 ? o.r0 + 1 : o.r0;
  if (o.r1 == o.r0) o.fy = 0;
  int32_t px = Wrap(int64_t{p.srcOriginX} * 65536 + int64_t{x - p.dstOriginX} * p.stepX);
  if (s == Sampling::kBilinear || s == Sampling::kBilinearCentred) px = Wrap(int64_t{px} + ((p.stepX + 1) >> 1) - 0x8000);
  o.c0 = px >> 16;
  o.c1 = o.c0 + 1;
  o.fx = static_cast<uint32_t>(px) & 0xFFFF;
  if (s == Sampling::kNearest) return o;
  if (x < p.safeRect.left) {
    o.c0 = o.c1 = p.srcClip.left;
    o.fx = 0;
  } else if (x >= p.safeRect.right - 1) {
    o.c0 = o.c1 = p.srcClip.right - 1;
    o.fx = 0;
  }
  return o;
}

uint8_t Lerp(uint32_t a, uint32_t b, uint32_t f) { return static_cast<uint8_t>((a * 65536u + (b - a) * f) >> 16); }

// Component c of the RGB colour sampled at s: the (r0, c0) pixel, or
// with bilinear sampling its widened channels blended one by one.
uint8_t RgbAt(const MPPConvContext* ctx, const uint8_t* plane, int32_t pitch, const Pos& s, bool bilinear, int c) {
  auto at = [&](int32_t r, int32_t cc) { return RgbBgr(ctx, plane + static_cast<intptr_t>(r) * pitch, cc); };
  std::array<uint8_t, 3> v = at(s.r0, s.c0);
  if (bilinear) {
    const auto b = at(s.r0, s.c1), e = at(s.r1, s.c0), f = at(s.r1, s.c1);
    for (int k = 0; k < 3; ++k) v[k] = Lerp(Lerp(v[k], b[k], s.fx), Lerp(e[k], f[k], s.fx), s.fy);
  }
  return RgbToYuv(v.data(), c);
}

// One axis of the destination's chroma cells, counted from the band's
// first coordinate; reflected axes count from the far edge.
struct CellAxis {
  bool reflected;
  int32_t far, shift, first;
  int32_t Index(int32_t v) const {
    return reflected ? ((far - first) >> shift) - ((far - v) >> shift) : (v >> shift) - (first >> shift);
  }
};

void Model(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], uint8_t* const src[3],
           const int32_t sp[3], const MPPConvContext* c, const Rule& rule) {
  const MPPPass& p = c->pass;
  const uint32_t S = p.srcPlanes.cls;
  const bool T = p.transpose != 0;
  intptr_t col[3], row[3];
  for (int i = 0; i < 3; ++i) {
    col[i] = p.dstPlanes.sampleBytes[i];
    row[i] = dp[i];
    if (T) std::swap(col[i], row[i]);
  }
  const int lumaStep = S == MPP_CLASS_YUYV ? 2 : 1;
  for (int32_t y = b->top; y < b->bottom; ++y) {
    for (int32_t x = b->left; x < b->right; ++x) {
      const Pos s = Sample(p, rule.sampling, x, y);
      const bool bilinear = rule.sampling == Sampling::kBilinear || rule.sampling == Sampling::kBilinearCentred;
      auto at = [&](int32_t r, int32_t cc) { return src[0][static_cast<intptr_t>(r) * sp[0] + cc * lumaStep]; };
      uint8_t v = S == MPP_CLASS_RGB ? RgbAt(c, src[0], sp[0], s, bilinear, 0) : at(s.r0, s.c0);
      if (bilinear && S != MPP_CLASS_RGB) {
        const uint8_t t = Lerp(at(s.r0, s.c0), at(s.r0, s.c1), s.fx);
        const uint8_t u = Lerp(at(s.r1, s.c0), at(s.r1, s.c1), s.fx);
        v = Lerp(t, u, s.fy);
      }
      dst[0][(x - b->left) * col[0] + (y - b->top) * row[0]] = v;
    }
  }
  if (p.dstPlanes.cls == MPP_CLASS_GRAY) return;
  const int32_t extentX = T ? c->dstFmt.height : c->dstFmt.width;
  const int32_t extentY = T ? c->dstFmt.width : c->dstFmt.height;
  const CellAxis ax = {(T ? p.flip : p.mirror) != 0, 2 * p.dstOriginX + extentX - 1,
                       static_cast<int32_t>(c->dstHSub[1]) - 1, b->left};
  const CellAxis ay = {(T ? p.mirror : p.flip) != 0, 2 * p.dstOriginY + extentY - 1,
                       static_cast<int32_t>(c->dstVSub[1]) - 1, b->top};
  // First and last coordinates of each cell, in visiting order.
  std::map<std::pair<intptr_t, intptr_t>, std::array<int32_t, 4>> cells;
  for (int32_t y = b->top; y < b->bottom; ++y)
    for (int32_t x = b->left; x < b->right; ++x) {
      auto key = std::make_pair(static_cast<intptr_t>(ax.Index(x)), static_cast<intptr_t>(ay.Index(y)));
      auto it = cells.find(key);
      if (it == cells.end()) {
        cells[key] = {x, x, y, y};
      } else {
        it->second[1] = x;
        it->second[3] = y;
      }
    }
  const int hS = static_cast<int>(c->srcHSub[1]) - 1, vS = static_cast<int>(c->srcVSub[1]) - 1;
  const int cstep = S == MPP_CLASS_YUYV ? 4 : ((S == MPP_CLASS_NV21 || S == MPP_CLASS_NV12 || S == kSp422) ? 2 : 1);
  auto chroma = [&](int pl, int32_t x, int32_t y) -> uint8_t {
    if (S == MPP_CLASS_GRAY) return 128;
    const Pos s = Sample(p, rule.sampling, x, y);
    if (S == MPP_CLASS_RGB)
      return RgbAt(c, src[0], sp[0], s, rule.sampling == Sampling::kBilinear || rule.sampling == Sampling::kBilinearCentred, pl);
    const int32_t sx = (s.c0 >> rule.groupX) << rule.groupX;
    return src[pl][static_cast<intptr_t>(s.r0 >> vS) * sp[pl] + (sx >> hS) * cstep];
  };
  for (const auto& [key, e] : cells) {
    const int32_t x = rule.x == Take::kFirst ? e[0] : e[1];
    const int32_t yu = rule.yU == Take::kFirst ? e[2] : e[3];
    const int32_t yv = rule.yV == Take::kFirst ? e[2] : e[3];
    dst[1][key.first * col[1] + key.second * row[1]] = chroma(1, x, yu);
    dst[2][key.first * col[2] + key.second * row[2]] = chroma(2, x, yv);
  }
  if (rule.turn422R90) {
    // Per 4x4 block every destination row of the block takes the pair of
    // the block's first column pair c (U of row y, V of row y + 2) at the
    // cell of row y and of pair c + 1 (U of row y + 1, V of row y + 3) at
    // the cell of row y + 2.
    for (int32_t y = b->top; y + 3 < b->bottom; y += 4)
      for (int32_t x = b->left; x + 3 < b->right; x += 4) {
        const Pos s = Sample(p, rule.sampling, x, y);
        const intptr_t cc = 2 * (s.c0 >> 1);
        auto U = [&](int32_t r, intptr_t off) { return src[1][static_cast<intptr_t>(s.r0 + r) * sp[1] + off]; };
        for (int32_t k = 0; k < 4; ++k) {
          uint8_t* o = dst[1] + (x + k - b->left) * col[1];
          o[ay.Index(y) * row[1]] = U(0, cc);
          o[ay.Index(y) * row[1] + 1] = U(2, cc + 1);
          o[ay.Index(y + 2) * row[1]] = U(1, cc + 2);
          o[ay.Index(y + 2) * row[1] + 1] = U(3, cc + 3);
        }
      }
  }
}

// The YUYV block writers: for each block pixel in the order (0, 0),
// (1, 0), (0, 1), (1, 1) the chroma byte it writes after its luma and the
// block pixel whose colour gives it ("U0" = U of pixel 0).
struct BlockRule {
  bool nearest;
  const char* slots;
};

const std::map<std::string, BlockRule>& BlockRules() {
  static const std::map<std::string, BlockRule> rules = [] {
    std::map<std::string, BlockRule> m = {
        {"I420toYUYVFast_NORESAMPLE", {false, "U0 V0 U1 V1"}},
        {"RGB24toYUYVFast_NORESAMPLE", {false, "U0 V0 U2 V2"}},
        {"GraytoYUYVFast_NORESAMPLE", {false, "U0 V1 U2 V3"}},
        {"I420toYUYVFast_NORESAMPLE_90", {false, "V0 V0 U0 U0"}},
        {"I420toYUYVFast_RESAMPLE", {true, "U0 V1 U0 V1"}},
        {"RGB24toYUYVFast_RESAMPLE", {true, "U0 V0 U2 V2"}},
        {"GraytoYUYVFast_RESAMPLE", {true, "U0 V1 U2 V3"}},
        {"YUYVtoYUYVFast_NORESAMPLE", {false, "U0 V0 U2 V2"}},
        {"YUYVtoYUYVFast_NORESAMPLE_90", {false, "V0 V2 U2 U0"}},
        {"YUYVtoYUYVFast_NORESAMPLE_180", {false, "V0 U0 V2 U2"}},
        {"YUYVtoYUYVFast_NORESAMPLE_270", {false, "U0 U2 V2 V0"}},
        {"RGB2YUYVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4", {false, "U0 V1 U2 V3"}},
        {"BGR2YUYVFast_NORESAMPLE_NOROTATE_B5G6R5_4x4", {false, "U0 V1 U2 V3"}},
    };
    const std::pair<const char*, const char*> orders[] = {
        {"", "U0 V1 U2 V3"},     {"_SXY", "U0 U1 V2 V3"}, {"_R270", "U0 U1 V2 V3"},
        {"_MLR", "V0 U1 V2 U3"}, {"_R180", "V0 U1 V2 U3"}, {"_R90", "V0 V1 U2 U3"}};
    for (const char* source : {"I420", "RGB24", "Gray"})
      for (bool nearest : {false, true})
        for (const auto& [suffix, slots] : orders)
          m[std::string(source) + (nearest ? "_To_YUYV_Fast_2x2" : "_To_YUYV_Fast_NORESAMPLE_2x2") + suffix] = {
              nearest, slots};
    return m;
  }();
  return rules;
}

void BlockModel(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], uint8_t* const src[3],
                const int32_t sp[3], const MPPConvContext* c, const BlockRule& rule) {
  const MPPPass& p = c->pass;
  const uint32_t S = p.srcPlanes.cls;
  intptr_t col = p.dstPlanes.sampleBytes[0], row = dp[0];
  if (p.transpose) std::swap(col, row);
  const int hS = static_cast<int>(c->srcHSub[1]) - 1, vS = static_cast<int>(c->srcVSub[1]) - 1;
  auto srcCol = [&](int32_t x, int i) -> int32_t {
    if (!rule.nearest) return x + i - (p.dstOriginX - p.srcOriginX);
    if (x < p.safeRect.left) return p.srcClip.left;
    if (x >= p.safeRect.right - 1) return p.srcClip.right - 1;
    return Wrap(int64_t{p.srcOriginX} * 65536 + int64_t{x + i - p.dstOriginX} * p.stepX) >> 16;
  };
  auto srcRow = [&](int32_t y) -> int32_t {
    if (!rule.nearest) return y - (p.dstOriginY - p.srcOriginY);
    const int32_t r = Wrap(int64_t{p.srcOriginY} * 65536 + int64_t{y - p.dstOriginY} * p.stepY) >> 16;
    return r < p.srcClip.top ? p.srcClip.top : r;
  };
  // Component c (0 Y, 1 U, 2 V) of source pixel (sx, sy).
  auto colour = [&](int comp, int32_t sx, int32_t sy) -> uint8_t {
    const uint8_t* r0 = src[0] + static_cast<intptr_t>(sy) * sp[0];
    switch (S) {
      case MPP_CLASS_RGB: return RgbSample(c, r0, sx, comp);
      case MPP_CLASS_GRAY: return comp == 0 ? r0[sx] : 128;
      case MPP_CLASS_YUYV: return comp == 0 ? r0[2 * sx] : r0[4 * (sx >> 1) + (comp == 1 ? 1 : 3)];
      default:
        return comp == 0 ? r0[sx] : src[comp][static_cast<intptr_t>(sy >> vS) * sp[comp] + (sx >> hS)];
    }
  };
  for (int32_t y = b->top; y < b->bottom; y += 2)
    for (int32_t x = b->left; x < b->right; x += 2)
      for (int k = 0; k < 4; ++k) {
        const int i = k & 1, j = k >> 1;
        if (x + i >= b->right || y + j >= b->bottom) continue;
        const char ch = rule.slots[3 * k];
        // A block cut by the band's edge takes chroma only from its pixels inside.
        int from = rule.slots[3 * k + 1] - '0';
        if (x + (from & 1) >= b->right) from &= 2;
        if (y + (from >> 1) >= b->bottom) from &= 1;
        uint8_t* d = dst[0] + (x + i - b->left) * col + (y + j - b->top) * row;
        d[0] = colour(0, srcCol(x, i), srcRow(y + j));
        d[1] = colour(ch == 'U' ? 1 : 2, srcCol(x, from & 1), srcRow(y + (from >> 1)));
      }
}

// The 16-bit RGB members from YUV: sampling, walk (per pixel; 2x2 blocks
// with the top-left pixel's chroma, visited by rows or down the columns),
// dither (0 no, 1 yes, 2 as the context says) and packing (red high, blue
// high, the destination's own shifts).
struct Rgb565Rule {
  Sampling sampling;
  char walk;  // 'p' pixel, 'r' block rows, 'c' block columns
  int dither;
  char pack;  // 'r', 'b', 's'
};

const std::map<std::string, Rgb565Rule>& Rgb565Rules() {
  using S = Sampling;
  static const std::map<std::string, Rgb565Rule> rules = {
      {"YUV2RGBFast_NORESAMPLE_R5G6B5", {S::kUnit, 'p', 2, 's'}},
      {"YUV2RGBFast_NORESAMPLE_B5G6R5", {S::kUnit, 'p', 2, 's'}},
      {"YUV2RGBFast_NORESAMPLE_R5G6B5_4x4", {S::kUnit, 'r', 0, 'r'}},
      {"YUV2RGBFast_NORESAMPLE_B5G6R5_4x4", {S::kUnit, 'r', 0, 'b'}},
      {"YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither", {S::kUnit, 'r', 1, 'r'}},
      {"NV21_To_RGB565_NoResample_1x1", {S::kUnit, 'p', 0, 'r'}},
      {"NV21_To_RGB565_NoResample_2x2", {S::kUnit, 'r', 0, 'r'}},
      {"NV21_To_RGB565_NoResample_2x2_Dither", {S::kUnit, 'r', 1, 'r'}},
      {"NV21_To_RGB565_NoResample_2x2_R270", {S::kUnit, 'r', 0, 'r'}},
      {"NV21_To_RGB565_NoResample_4x4_R270", {S::kUnit, 'r', 0, 'r'}},
      {"NV21_To_RGB565_NoResample_2x2_R270_Dither", {S::kUnit, 'c', 1, 'r'}},
      {"NV21_To_RGB565_NoResample_1x1_R90AndVertical", {S::kUnit, 'p', 0, 'r'}},
      {"NV21_TO_RGBFast_R5G6B5_NoResample", {S::kUnit, 'p', 0, 'r'}},
      {"NV21_TO_RGBFast_R5G6B5_NoResample_2x2", {S::kUnit, 'r', 0, 'r'}},
      {"NV21_TO_RGBFast_R5G6B5_Nearest", {S::kNearestClamped, 'p', 0, 'r'}},
      {"NV21_TO_RGBFast_R5G6B5_Nearest_2x2", {S::kNearest, 'r', 0, 'r'}},
      {"YUV2RGBFast_R5G6B5_Nearest", {S::kNearestClamped, 'p', 0, 'r'}},
      {"YUV2RGBFast_R5G6B5_Nearest_2x2", {S::kNearest, 'r', 0, 'r'}},
      {"YUV2RGBFast_B5G6R5_Nearest", {S::kNearestClamped, 'p', 0, 'b'}},
      {"YUV2RGBFast_R5G6B5", {S::kBilinearCentred, 'p', 2, 'r'}},
      {"YUV2RGBFast_R5G6B5_NODither", {S::kBilinearCentred, 'p', 0, 'r'}},
      {"YUV2RGBFast_R5G6B5_NODither_2x2", {S::kBilinearCentred, 'r', 0, 'r'}},
      {"YUV2RGBFast_B5G6R5", {S::kBilinearCentred, 'p', 2, 'b'}},
  };
  return rules;
}

// The 16-bit colour of the set-up's table: three words summed, clamp
// bytes indexed; with the carries, the bits lost to 5 and 6 bits added to
// the next pixel's sums.
struct Dither {
  uint32_t r = 3, g = 1, b = 3;
};
uint16_t Colour565(const MPPConvContext* c, uint8_t Y, uint8_t U, uint8_t V, Dither* d, char pack) {
  const uint8_t* lut = c->lut;
  auto word = [&](uint32_t index, uint8_t v) {
    uint32_t w;
    std::memcpy(&w, lut + 4 * (index + v), 4);
    return w;
  };
  const uint32_t yw = word(c->lutYIndex, Y), uw = word(c->lutCbIndex, U), vw = word(c->lutCrIndex, V);
  const uint32_t sR = (yw + vw) >> 20, sB = (yw + uw) >> 20, sG = (yw + ((uw + vw) << 16)) >> 20;
  uint32_t r, g, b;
  if (d == nullptr) {
    r = lut[sR >> 3];
    b = lut[sB >> 3];
    g = lut[sG >> 2];
  } else {
    r = lut[(sR + d->r) >> 3];
    b = lut[(sB + d->b) >> 3];
    g = lut[(sG + d->g) >> 2];
    d->r = (sR + d->r) & 7;
    d->b = (sB + d->b) & 7;
    d->g = (sG + d->g) & 3;
  }
  if (pack == 'b') return static_cast<uint16_t>(b << 11 | g << 5 | r);
  if (pack == 'r') return static_cast<uint16_t>(r << 11 | g << 5 | b);
  return static_cast<uint16_t>(r << c->dstChanShift[0] | g << c->dstChanShift[1] | b << c->dstChanShift[2]);
}

void Rgb565Model(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], uint8_t* const src[3],
                 const int32_t sp[3], const MPPConvContext* c, const Rgb565Rule& rule) {
  const MPPPass& p = c->pass;
  const bool nv = p.srcPlanes.cls == MPP_CLASS_NV21 || p.srcPlanes.cls == MPP_CLASS_NV12;
  const int hS = static_cast<int>(c->srcHSub[1]) - 1, vS = static_cast<int>(c->srcVSub[1]) - 1;
  intptr_t col = p.dstPlanes.sampleBytes[0], row = dp[0];
  if (p.transpose) std::swap(col, row);
  Dither carries;
  const bool dither = rule.dither == 1 || (rule.dither == 2 && p.dither != 0);
  auto luma = [&](int32_t x, int32_t y) -> uint8_t {
    const Pos s = Sample(p, rule.sampling, x, y);
    auto at = [&](int32_t r, int32_t cc) { return src[0][static_cast<intptr_t>(r) * sp[0] + cc]; };
    if (rule.sampling != Sampling::kBilinearCentred) return at(s.r0, s.c0);
    return Lerp(Lerp(at(s.r0, s.c0), at(s.r0, s.c1), s.fx), Lerp(at(s.r1, s.c0), at(s.r1, s.c1), s.fx), s.fy);
  };
  auto chroma = [&](int pl, int32_t x, int32_t y) -> uint8_t {
    const Pos s = Sample(p, rule.sampling, x, y);
    const int32_t cx = nv ? (s.c0 >> hS) << hS : s.c0 >> hS;
    return src[pl][static_cast<intptr_t>(s.r0 >> vS) * sp[pl] + cx];
  };
  auto put = [&](int32_t x, int32_t y, int32_t cx, int32_t cy) {
    const uint16_t w = Colour565(c, luma(x, y), chroma(1, cx, cy), chroma(2, cx, cy), dither ? &carries : nullptr, rule.pack);
    uint8_t* d = dst[0] + (x - b->left) * col + (y - b->top) * row;
    d[0] = static_cast<uint8_t>(w);
    d[1] = static_cast<uint8_t>(w >> 8);
  };
  if (rule.walk == 'p') {
    for (int32_t y = b->top; y < b->bottom; ++y)
      for (int32_t x = b->left; x < b->right; ++x) put(x, y, x, y);
    return;
  }
  for (int32_t y = b->top; y < b->bottom; y += 2)
    for (int32_t x = b->left; x < b->right; x += 2)
      for (int k = 0; k < 4; ++k) {
        const int i = rule.walk == 'r' ? k & 1 : k >> 1, j = rule.walk == 'r' ? k >> 1 : k & 1;
        if (x + i < b->right && y + j < b->bottom) put(x + i, y + j, x, y);
      }
}

// RGB to 16-bit RGB: 'c' copies 16-bit words (scaled: their three fields
// at the top of a byte, blended one by one and cut back), 'p' cuts
// blue-green-red bytes to R5G6B5, 'q' packs the first byte high, 'd' cuts
// with the carries (saturating past a byte). Sampled as stated; the
// members marked generic give the generic converter's bytes (the free
// nearest columns of N_Resize too: without a source clip narrower than
// the window they fall where the clamped ones do).
struct WordRule {
  char kind;
  Sampling sampling;
  bool generic;
};

const std::map<std::string, WordRule>& WordRules() {
  using S = Sampling;
  static const std::map<std::string, WordRule> rules = {
      {"RGB2RGBFast_NORESAMPLE_R5G6B5", {'c', S::kUnit, false}},
      {"RGB2RGBFast_NORESAMPLE_R5G6B5_2x2_R90", {'c', S::kUnit, false}},
      {"RGB888Fast_NORESAMPLE_R5G6B5", {'p', S::kUnit, false}},
      {"RGB888Fast_NORESAMPLE_R5G6B5_Dither", {'d', S::kUnit, false}},
      {"RGB888Fast_R5G6B5", {'p', S::kNearestClamped, true}},
      {"RGB888Fast_R5G6B5_Resample", {'p', S::kNearestClamped, true}},
      {"RGB888Fast_R5G6B5_Resample_4x4", {'p', S::kNearestClamped, true}},
      {"BGR888Fast_R5G6B5_Resample_4x4", {'q', S::kNearestClamped, true}},
      {"RGB888Fast_R5G6B5_Resample_BILINEAR_1x1", {'p', S::kBilinearCentred, true}},
      {"RGB888Fast_R5G6B5_Resample_BILINEAR_2x2", {'p', S::kBilinearCentred, true}},
      {"RGB2RGBFast_R5G6B5", {'c', S::kBilinearCentred, true}},
      {"RGB2RGBFast_R5G6B5_BILINAR_RESIZE_2x2", {'c', S::kBilinearCentred, true}},
      {"RGB2RGBFast_R5G6B5_N_Resize", {'c', S::kNearest, true}},
      {"RGB2RGBFast_R5G6B5_N_RESIZE_4x4", {'c', S::kNearest, true}},
  };
  return rules;
}

// The three fields of source pixel (col, row), high field first: a word's
// fields at the top of a byte, or bytes 2, 1, 0 ('q': 0, 1, 2).
std::array<uint32_t, 3> Fields(const uint8_t* src, int32_t pitch, int32_t row, int32_t col, char kind) {
  const uint8_t* q = src + static_cast<intptr_t>(row) * pitch;
  if (kind == 'c') {
    const uint32_t w = q[2 * col] | q[2 * col + 1] << 8;
    return {(w >> 8) & 0xF8, ((w >> 5) & 63) << 2, (w & 31) << 3};
  }
  q += 3 * col;
  return kind == 'q' ? std::array<uint32_t, 3>{q[0], q[1], q[2]} : std::array<uint32_t, 3>{q[2], q[1], q[0]};
}

void WordModel(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], uint8_t* const src[3],
               const int32_t sp[3], const MPPConvContext* c, const WordRule& rule) {
  const MPPPass& p = c->pass;
  intptr_t col = p.dstPlanes.sampleBytes[0], row = dp[0];
  if (p.transpose) std::swap(col, row);
  const char fields = rule.kind == 'c' ? 'c' : (rule.kind == 'q' ? 'q' : 'p');
  uint32_t carry[3] = {3, 1, 3};  // red, green, blue
  for (int32_t y = b->top; y < b->bottom; ++y)
    for (int32_t x = b->left; x < b->right; ++x) {
      const Pos s = Sample(p, rule.sampling, x, y);
      std::array<uint32_t, 3> f = Fields(src[0], sp[0], s.r0, s.c0, fields);
      if (rule.sampling == Sampling::kBilinearCentred) {
        const auto f01 = Fields(src[0], sp[0], s.r0, s.c1, fields);
        const auto f10 = Fields(src[0], sp[0], s.r1, s.c0, fields);
        const auto f11 = Fields(src[0], sp[0], s.r1, s.c1, fields);
        for (int k = 0; k < 3; ++k) f[k] = Lerp(Lerp(f[k], f01[k], s.fx), Lerp(f10[k], f11[k], s.fx), s.fy);
      }
      for (int k = 0; k < 3; ++k) {
        const int lost = k == 1 ? 2 : 3;
        if (rule.kind == 'd') {
          f[k] += carry[k];
          carry[k] = f[k] & ((1u << lost) - 1);
          if (f[k] > 255) f[k] = 255;
        }
        f[k] >>= lost;
      }
      const uint32_t w = f[0] << 11 | f[1] << 5 | f[2];
      uint8_t* d = dst[0] + (x - b->left) * col + (y - b->top) * row;
      d[0] = static_cast<uint8_t>(w);
      d[1] = static_cast<uint8_t>(w >> 8);
    }
}

// The converter each pass calls in the three runs.
enum class Run { kGroup, kGeneric, kModel };
Run g_run = Run::kGroup;
std::set<int> g_rows;
std::set<std::string> g_members;
std::set<std::string> g_calledNow;

// The group that serves a context in chain order, its member and its
// selection row; the rows of the groups are numbered one after the other.
struct Chosen {
  int row;
  const char* name;
  MPPConverter group;
};
constexpr int kAllRows = kRowCount + k565RowCount + kPlanarRowCount + kYuyvRowCount + kGreyRowCount;

Chosen Choose(const MPPConvContext* ctx) {
  const MPPYuvChoice yuv = YUV2YUV_Select(ctx);
  if (yuv.member != nullptr) return {yuv.row, yuv.member->name, YUV2YUV_Fast};
  const MPPRgbChoice rgb565 = RGB565_Select(ctx);
  if (rgb565.member != nullptr) return {kRowCount + rgb565.row, rgb565.name, ANY_ANY_C_FAST_R5G6B5};
  int row = kRowCount + k565RowCount;
  const MPPPlanarChoice planar = PlanarResample_Select(ctx);
  if (planar.name != nullptr) return {row + planar.row, planar.name, I420_To_I422_Fast};
  row += kPlanarRowCount;
  const MPPYuyvChoice yuyv = YUYV_Select(ctx);
  if (yuyv.member != nullptr) return {row + yuyv.row, yuyv.member->name, YUYV_Convert};
  row += kYuyvRowCount;
  const MPPGreyChoice grey = Gray2Gray_Select(ctx);
  if (grey.member != nullptr) return {row + grey.row, grey.member->name, Gray2Gray_C_FAST};
  return {-1, nullptr, nullptr};
}

MERR_CODE Convert(const MRECT* b, const int32_t dp[3], const int32_t sp[3], uint8_t* dst[3],
                  uint8_t* src[3], MPPPass* pass) {
  const MPPConvContext* ctx = pass->ctx;
  const Chosen choice = Choose(ctx);
  if (choice.name == nullptr || g_run == Run::kGeneric) return ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
  if (g_run == Run::kGroup) {
    g_rows.insert(choice.row);
    g_members.insert(choice.name);
    g_calledNow.insert(choice.name);
    return choice.group(b, dp, sp, dst, src, ctx);
  }
  const auto wordRule = WordRules().find(choice.name);
  if (wordRule != WordRules().end()) {
    WordModel(b, dp, dst, src, sp, ctx, wordRule->second);
    return MERR_NONE;
  }
  const auto rgb565Rule = Rgb565Rules().find(choice.name);
  if (rgb565Rule != Rgb565Rules().end()) {
    Rgb565Model(b, dp, dst, src, sp, ctx, rgb565Rule->second);
    return MERR_NONE;
  }
  const auto blockRule = BlockRules().find(choice.name);
  if (blockRule != BlockRules().end()) {
    BlockModel(b, dp, dst, src, sp, ctx, blockRule->second);
    return MERR_NONE;
  }
  const auto it = Rules().find(choice.name);
  if (it == Rules().end()) {
    ADD_FAILURE() << "no model for " << choice.name;
    return MERR_NONE;
  }
  Model(b, dp, dst, src, sp, ctx, it->second);
  return MERR_NONE;
}

struct Case {
  uint32_t src, dst;
  int32_t sw, sh, dw, dh;
  uint32_t orientation, resample, block;
  bool crop;
  uint32_t dither;
};

// A block request the set-up never keeps for a scaled packed pair or a
// scaled turn (it lowers the 4x4 unit to 2x2): the 2x2 pass run with the
// 4x4 unit forced into its context, so that the rows for it are reached
// too.
constexpr uint32_t kForced4x4 = 5;

// Returns false when the pair is not accepted by the set-up.
bool RunCase(const Case& k, Picture* out, Run run, Picture& src) {
  MPP_IMAGEINFO di = {k.dst, k.dw, k.dh, nullptr}, si = {k.src, k.sw, k.sh, nullptr};
  MPP_PARAM param = {};
  param.dwResample = k.resample;
  param.dwOrientation = k.orientation;
  param.dwBlockMode = k.block == kForced4x4 ? 2 : k.block;
  param.dwDither = k.dither;
  MPP_HANDLE h = nullptr;
  if (MPPCreate(&di, &si, &param, &h) != MERR_NONE) return false;
  auto* rec = static_cast<MPPHandleRecord*>(h);
  for (MPPPass* pass : rec->pPasses) {
    if (pass == nullptr) continue;
    pass->useOwnConverter = 1;
    pass->ownConverter = Convert;
    if (k.block == kForced4x4) pass->ctx->blockMode = 3;
  }
  g_run = run;
  *out = Make(k.dst, k.dw, k.dh, 3, 77);
  const MRECT rect = {1, 1, k.dw - 1, k.dh - 2};
  EXPECT_EQ(MPProcess(h, out->plane, k.crop ? &rect : nullptr, out->pitch, src.plane, src.pitch), MERR_NONE);
  MPPDestroy(h);
  return true;
}

bool Same(const Picture& a, const Picture& b) {
  for (int i = 0; i < 3; ++i)
    if (a.data[i] != b.data[i]) return false;
  return true;
}

TEST(Yuv2YuvGroup, MembersAgreeWithGenericOrTheirModel) {
  const uint32_t srcCodes[] = {MPAF_I420, MPAF_I422V, MPAF_I422H, MPAF_I444, MPAF_GRAY8,
                               MPAF_OTHERS_NV21, MPAF_OTHERS_NV12, MPAF_YUYV, kSp422,
                               MPAF_RGB24_R8G8B8, MPAF_RGB24_B8G8R8, MPAF_RGB16_R5G6B5,
                               MPAF_RGB16_B5G6R5};
  const uint32_t dstCodes[] = {MPAF_I420,        MPAF_I422V,       MPAF_I422H, MPAF_I444,
                               MPAF_GRAY8,       MPAF_OTHERS_NV21, MPAF_OTHERS_NV12, MPAF_YUYV,
                               kSp422,           MPAF_RGB16_R5G6B5, MPAF_RGB16_B5G6R5};
  struct Size {
    int32_t sw, sh, dw, dh;
  };
  const Size sizes[] = {{16, 12, 16, 12}, {13, 9, 13, 9},  {16, 12, 24, 20},
                        {15, 11, 7, 5},   {12, 8, 30, 18}, {12, 8, 18, 12}};
  int compared = 0, againstGeneric = 0, nearestAgainstGeneric = 0;
  for (uint32_t sc : srcCodes) {
    for (const Size& z : sizes) {
      Picture src = Make(sc, z.sw, z.sh, 5, sc ^ static_cast<uint32_t>(z.sw * 7 + z.sh));
      for (uint32_t dc : dstCodes)
        for (uint32_t o = 0; o < 8; ++o)
          for (uint32_t resample : {0u, MPP_RESAMPLE_BILINEAR})
            for (uint32_t block : {1u, 2u, 3u, MPP_BLOCK_AUTO, kForced4x4})
              for (bool crop : {false, true})
                for (uint32_t dither : {0u, 1u}) {
                if (crop && block != MPP_BLOCK_AUTO) continue;
                const bool words = dc == MPAF_RGB16_R5G6B5 || dc == MPAF_RGB16_B5G6R5;
                if (block == kForced4x4 && ((dc != MPAF_YUYV && !words) || z.sw == z.dw)) continue;
                if (dither && !words) continue;
                const bool t = (o & 1) != 0;
                const Case k = {sc, dc, z.sw, z.sh, t ? z.dh : z.dw, t ? z.dw : z.dh, o, resample, block, crop, dither};
                Picture group, generic, model;
                g_calledNow.clear();
                if (!RunCase(k, &group, Run::kGroup, src)) continue;
                if (g_calledNow.empty()) continue;
                RunCase(k, &generic, Run::kGeneric, src);
                RunCase(k, &model, Run::kModel, src);
                std::string names;
                bool allGeneric = true;
                for (const auto& n : g_calledNow) {
                  names += n + " ";
                  const auto it = Rules().find(n);
                  const auto word = WordRules().find(n);
                  allGeneric = allGeneric && ((it != Rules().end() && it->second.generic) ||
                                              (word != WordRules().end() && word->second.generic));
                }
                const std::string what = names + std::to_string(sc) + "->" + std::to_string(dc) + " " +
                                         std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " +
                                         std::to_string(k.dw) + "x" + std::to_string(k.dh) + " o" +
                                         std::to_string(o) + " r" + std::to_string(resample) + " b" +
                                         std::to_string(block) + (crop ? " crop" : "");
                EXPECT_TRUE(Same(group, model)) << what << " d" << dither;
                if (allGeneric) {
                  EXPECT_TRUE(Same(group, generic)) << what;
                  ++againstGeneric;
                }
                // NV21 with equal steps takes the nearest member whatever
                // the sampling, dither and orientation ask: the generic
                // converter's undithered nearest result.
                if (g_calledNow == std::set<std::string>{"NV21_TO_RGBFast_R5G6B5_Nearest"}) {
                  Case plain = k;
                  plain.resample = 0;
                  plain.dither = 0;
                  Picture nearest;
                  RunCase(plain, &nearest, Run::kGeneric, src);
                  EXPECT_TRUE(Same(group, nearest)) << what << " d" << dither;
                  ++nearestAgainstGeneric;
                }
                ++compared;
              }
    }
  }
  EXPECT_GT(againstGeneric, 100);
  EXPECT_GT(nearestAgainstGeneric, 10);
  // Every row of the selection table and every member it names was used.
  std::string missing;
  for (int r = 0; r < kAllRows; ++r)
    if (!g_rows.count(r)) missing += "row " + std::to_string(r) + " ";
  for (const auto& [name, rule] : Rules())
    if (!g_members.count(name)) missing += name + " ";
  for (const auto& [name, rule] : BlockRules())
    if (!g_members.count(name)) missing += name + " ";
  for (const auto& [name, rule] : Rgb565Rules())
    if (!g_members.count(name)) missing += name + " ";
  for (const auto& [name, rule] : WordRules())
    if (!g_members.count(name)) missing += name + " ";
  EXPECT_TRUE(missing.empty()) << missing;
  EXPECT_EQ(static_cast<int>(g_rows.size()), kAllRows);
  std::printf("compared %d conversions (%d against the generic converter), %zu rows, %zu members\n",
              compared, againstGeneric, g_rows.size(), g_members.size());
}

// A pass with a range table is never served by the group, whatever the layouts.
TEST(Yuv2YuvGroup, RangeTableIsNeverServed) {
  MPP_IMAGEINFO di = {MPAF_OTHERS_NV21, 16, 16, nullptr}, si = {MPAF_I420 | MPAF_BT601_YCBCR, 16, 16, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = 3;
  MPP_HANDLE h = nullptr;
  ASSERT_EQ(MPPCreate(&di, &si, &param, &h), MERR_NONE);
  auto* rec = static_cast<MPPHandleRecord*>(h);
  EXPECT_EQ(YUV2YUV_Select(rec->pPasses[0]->ctx).member, nullptr);
  MPPDestroy(h);
}

}  // namespace

// The grey 1:1 word copier, which no row selects, copies like the member
// the 1:1 row selects on even bands, and writes nothing past an odd one.
TEST(GreyGroup, WordCopierMatchesTheSelectedCopy) {
  MPP_IMAGEINFO di = {MPAF_GRAY8, 12, 10, nullptr}, si = {MPAF_GRAY8, 12, 10, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = 3;
  MPP_HANDLE h = nullptr;
  ASSERT_EQ(MPPCreate(&di, &si, &param, &h), MERR_NONE);
  const MPPConvContext* ctx = static_cast<MPPHandleRecord*>(h)->pPasses[0]->ctx;
  EXPECT_EQ(Gray2Gray_Select(ctx).member->factor, &Gray2Gray_C_NORESAMPLE_FAST);
  Picture src = Make(MPAF_GRAY8, 12, 10, 4, 5);
  for (const MRECT band : {MRECT{0, 0, 12, 10}, MRECT{4, 2, 8, 6}, MRECT{1, 1, 10, 9}}) {
    Picture a = Make(MPAF_GRAY8, 12, 10, 4, 9), b = Make(MPAF_GRAY8, 12, 10, 4, 9);
    const uint32_t one = 1;
    uint8_t* da[3] = {a.plane[0] + band.top * a.pitch[0] + band.left, nullptr, nullptr};
    uint8_t* db[3] = {b.plane[0] + band.top * b.pitch[0] + band.left, nullptr, nullptr};
    Gray2Gray_C_NORESAMPLE_FAST(&band, src.plane, da, src.pitch, a.pitch, &one, &one, &one, &one,
                                0x10000, 0x10000, ctx);
    Gray2Gray_C_NORESAMPLE_FAST_4x4(&band, src.plane, db, src.pitch, b.pitch, &one, &one, &one,
                                    &one, 0x10000, 0x10000, ctx);
    EXPECT_TRUE(Same(a, b)) << band.left << "," << band.top;
  }
  MPPDestroy(h);
}

// 24-bit RGB through the set-up's own table: black and white at the
// table's truncating sums, in the 4x4 and the per-pixel passes.
TEST(YuyvGroup, RgbExtremesThroughTheTable) {
  for (uint32_t block : {1u, 3u}) {
    MPP_IMAGEINFO di = {MPAF_YUYV, 4, 2, nullptr}, si = {MPAF_RGB24_R8G8B8, 4, 2, nullptr};
    MPP_PARAM param = {};
    param.dwBlockMode = block;
    MPP_HANDLE h = nullptr;
    ASSERT_EQ(MPPCreate(&di, &si, &param, &h), MERR_NONE);
    Picture src = Make(MPAF_RGB24_R8G8B8, 4, 2, 0, 1), dst = Make(MPAF_YUYV, 4, 2, 0, 2);
    for (int y = 0; y < 2; ++y) std::memset(src.plane[0] + y * src.pitch[0], y == 0 ? 0 : 255, 12);
    ASSERT_EQ(MPProcess(h, dst.plane, nullptr, dst.pitch, src.plane, src.pitch), MERR_NONE);
    const uint8_t black[4] = {16, 128, 16, 128}, white[4] = {234, 127, 234, 127};
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(dst.plane[0][x], black[x % 4]) << "b" << block << " " << x;
      EXPECT_EQ(dst.plane[0][dst.pitch[0] + x], white[x % 4]) << "b" << block << " " << x;
    }
    MPPDestroy(h);
  }
}

// The turned word members no row selects write what the selected turned
// block members write; the placeholder writes nothing.
TEST(YuyvGroup, UnselectedMembersMatchTheirTwins) {
  for (uint32_t code : {MPAF_RGB24_R8G8B8, MPAF_GRAY8}) {
    MPP_IMAGEINFO di = {MPAF_YUYV, 8, 12, nullptr}, si = {code, 12, 8, nullptr};
    MPP_PARAM param = {};
    param.dwBlockMode = 3;
    param.dwOrientation = 3;  // transpose + mirror: a clockwise quarter turn
    MPP_HANDLE h = nullptr;
    ASSERT_EQ(MPPCreate(&di, &si, &param, &h), MERR_NONE);
    const MPPConvContext* ctx = static_cast<MPPHandleRecord*>(h)->pPasses[0]->ctx;
    ASSERT_EQ(YUYV_Select(ctx).row, kYuyvRowBlocks);
    Picture src = Make(code, 12, 8, 3, 4);
    Picture a = Make(MPAF_YUYV, 8, 12, 0, 6), b = Make(MPAF_YUYV, 8, 12, 0, 6);
    const MRECT band = {0, 0, 12, 8};
    // The band's first pixel lands on the right pixel of the first row's last pair.
    auto at = [&](Picture& p) -> std::array<uint8_t*, 3> {
      uint8_t* pair = p.plane[0] + 4 * 3;
      return {pair + 2, pair + 1, pair + 3};
    };
    auto da = at(a), db = at(b);
    YUYV_Select(ctx).member->convert(&band, src.plane, da.data(), src.pitch, a.pitch, 0, 0x10000,
                                     0x10000, ctx);
    if (code == MPAF_GRAY8) {
      GraytoYUYVFast_NORESAMPLE_90(&band, src.plane, db.data(), src.pitch, b.pitch, ctx);
    } else {
      RGB24toYUYVFast_NORESAMPLE_90(&band, src.plane, db.data(), src.pitch, b.pitch, 0, 0x10000,
                                    0x10000, ctx);
    }
    EXPECT_TRUE(Same(a, b)) << code;
    I420toYUYVFast(&band, src.plane, db.data(), src.pitch, b.pitch, 0, 0x10000, 0x10000, ctx);
    EXPECT_TRUE(Same(a, b)) << code;
    MPPDestroy(h);
  }
}

// A flat area whose red sum leaves 5 in its three lost bits: the carries,
// starting at 3, give the red steps v+1, v, v+1, v, v+1, v+1, v, v+1 and
// repeat them, running on from one row into the next; undithered, the
// area stays flat.
TEST(Rgb565Group, DitherOfAFlatArea) {
  constexpr int32_t w = 12, h = 3;
  const uint8_t steps[8] = {1, 0, 1, 0, 1, 1, 0, 1};
  for (uint32_t dither : {0u, 1u}) {
    MPP_IMAGEINFO di = {MPAF_RGB16_R5G6B5, w, h, nullptr}, si = {MPAF_I420, w, h, nullptr};
    MPP_PARAM param = {};
    param.dwBlockMode = 1;
    param.dwDither = dither;
    MPP_HANDLE h2 = nullptr;
    ASSERT_EQ(MPPCreate(&di, &si, &param, &h2), MERR_NONE);
    const MPPConvContext* ctx = static_cast<MPPHandleRecord*>(h2)->pPasses[0]->ctx;
    // A grey level whose red sum has 5 in its low three bits.
    uint32_t words[3];
    int level = -1;
    for (int v = 40; v < 220 && level < 0; ++v) {
      std::memcpy(&words[0], ctx->lut + 4 * (ctx->lutYIndex + v), 4);
      std::memcpy(&words[2], ctx->lut + 4 * (ctx->lutCrIndex + 128), 4);
      if ((((words[0] + words[2]) >> 20) & 7) == 5) level = v;
    }
    ASSERT_GE(level, 0);
    const uint8_t base = ctx->lut[((words[0] + words[2]) >> 20) >> 3];
    Picture src = Make(MPAF_I420, w, h, 2, 3), dst = Make(MPAF_RGB16_R5G6B5, w, h, 2, 4);
    std::fill(src.data[0].begin(), src.data[0].end(), static_cast<uint8_t>(level));
    std::fill(src.data[1].begin(), src.data[1].end(), 128);
    std::fill(src.data[2].begin(), src.data[2].end(), 128);
    ASSERT_EQ(MPProcess(h2, dst.plane, nullptr, dst.pitch, src.plane, src.pitch), MERR_NONE);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = dst.plane[0] + y * dst.pitch[0] + 2 * x;
        const int red = p[1] >> 3;
        EXPECT_EQ(red, base + (dither ? steps[(y * w + x) % 8] : 0)) << x << "," << y << " d" << dither;
      }
    MPPDestroy(h2);
  }
}

// The planar members no row selects: the per-pixel twin and the bilinear
// 1x1 and four-column members write what the selected members write; the
// turned YUYV writer puts source pixel (x, y) at (x - left) rows down and
// 2 (y - top) bytes left of its pointer.
TEST(PlanarResampleGroup, UnselectedMembers) {
  auto context = [](uint32_t code, int32_t dw, int32_t dh, uint32_t resample, uint32_t block, MPP_HANDLE* h) {
    MPP_IMAGEINFO di = {code, dw, dh, nullptr}, si = {code, 12, 8, nullptr};
    MPP_PARAM param = {};
    param.dwResample = resample;
    param.dwBlockMode = block;
    EXPECT_EQ(MPPCreate(&di, &si, &param, h), MERR_NONE);
    return static_cast<MPPHandleRecord*>(*h)->pPasses[0]->ctx;
  };
  Picture src = Make(MPAF_I420, 12, 8, 3, 8);
  const struct {
    int32_t dw, dh;
    uint32_t resample, block;
    MPPPlanarMember twin;
  } cases[] = {{12, 8, 0, 3, YUV_To_YUV_NOREAMPLE_ROTATE_Fast_4x4},
               {20, 12, MPP_RESAMPLE_BILINEAR, 2, I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_1x1},
               {20, 12, MPP_RESAMPLE_BILINEAR, 2, I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast_4x4}};
  for (const auto& k : cases) {
    MPP_HANDLE h = nullptr;
    const MPPConvContext* ctx = context(MPAF_I420, k.dw, k.dh, k.resample, k.block, &h);
    const MPPPlanarChoice chosen = PlanarResample_Select(ctx);
    ASSERT_NE(chosen.member, nullptr);
    Picture a = Make(MPAF_I420, k.dw, k.dh, 2, 1), b = Make(MPAF_I420, k.dw, k.dh, 2, 1);
    const MRECT band = {0, 0, k.dw, k.dh};
    const int32_t startY = Wrap(int64_t{ctx->pass.srcOriginY} * 65536 - 0x8000 -
                                static_cast<int32_t>(ctx->pass.stepY) / 2 - int64_t{ctx->pass.dstOriginY} * ctx->pass.stepY);
    chosen.member(&band, src.plane, a.plane, src.pitch, a.pitch, ctx->srcHSub, ctx->srcVSub, ctx->dstHSub,
                  ctx->dstVSub, startY, ctx->pass.stepX, ctx->pass.stepY, ctx);
    k.twin(&band, src.plane, b.plane, src.pitch, b.pitch, ctx->srcHSub, ctx->srcVSub, ctx->dstHSub,
           ctx->dstVSub, startY, ctx->pass.stepX, ctx->pass.stepY, ctx);
    EXPECT_TRUE(Same(a, b)) << chosen.name;
    MPPDestroy(h);
  }
  // 12x8 I420 turned into an 8-wide, 12-high YUYV picture.
  Picture out = Make(MPAF_YUYV, 8, 12, 0, 2);
  uint8_t* d[3] = {out.plane[0] + 2 * 7, nullptr, nullptr};
  const MRECT band = {0, 0, 12, 8};
  I420_To_YUYV_Fast_NORESAMPLE_90(&band, src.plane, d, src.pitch, out.pitch);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x) {
      const uint8_t* pair = out.plane[0] + x * out.pitch[0] + 4 * ((7 - y) / 2);
      EXPECT_EQ(pair[2 * ((7 - y) & 1)], src.plane[0][y * src.pitch[0] + x]) << x << "," << y;
      // Both bytes of chroma of a pair from the source block of its two pixels.
      EXPECT_EQ(pair[1], src.plane[1][(y / 2) * src.pitch[1] + x / 2]) << x << "," << y;
      EXPECT_EQ(pair[3], src.plane[2][(y / 2) * src.pitch[2] + x / 2]) << x << "," << y;
    }
  I420_To_YUYV_Fast_90();
}

// A 16-bit picture enlarged twice across with a source clip narrower than
// the picture: the nearest member samples outside the clip (white there),
// the bilinear member stays inside it (black), up to both edges.
TEST(Rgb565Group, SourceClipAndTheNearestWordResize) {
  constexpr int32_t sw = 8, h = 2, dw = 16;
  Picture src = Make(MPAF_RGB16_R5G6B5, sw, h, 0, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      const uint8_t v = x >= 2 && x < 6 ? 0x00 : 0xFF;
      src.plane[0][y * src.pitch[0] + 2 * x] = src.plane[0][y * src.pitch[0] + 2 * x + 1] = v;
    }
  for (uint32_t resample : {0u, MPP_RESAMPLE_BILINEAR}) {
    MPP_IMAGEINFO di = {MPAF_RGB16_R5G6B5, dw, h, nullptr}, si = {MPAF_RGB16_R5G6B5, sw, h, nullptr};
    MPP_PARAM param = {};
    param.dwResample = resample;
    param.dwBlockMode = 1;
    param.rcSrcClip = {2, 0, 6, h};
    MPP_HANDLE handle = nullptr;
    ASSERT_EQ(MPPCreate(&di, &si, &param, &handle), MERR_NONE);
    const MPPRgbChoice chosen = RGB565_Select(static_cast<MPPHandleRecord*>(handle)->pPasses[0]->ctx);
    ASSERT_NE(chosen.name, nullptr);
    EXPECT_STREQ(chosen.name, resample ? "RGB2RGBFast_R5G6B5" : "RGB2RGBFast_R5G6B5_N_Resize");
    Picture dst = Make(MPAF_RGB16_R5G6B5, dw, h, 0, 2);
    ASSERT_EQ(MPProcess(handle, dst.plane, nullptr, dst.pitch, src.plane, src.pitch), MERR_NONE);
    for (int32_t x = 0; x < dw; ++x) {
      const uint8_t* p = dst.plane[0] + 2 * x;
      const bool outside = x / 2 < 2 || x / 2 >= 6;
      EXPECT_EQ(p[0] | p[1] << 8, resample == 0 && outside ? 0xFFFF : 0) << "x " << x << " r" << resample;
    }
    MPPDestroy(handle);
  }
}
