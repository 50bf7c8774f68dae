// The two 32-bit RGB converter groups against the generic converter: every
// pair, orientation, sampling and block unit their selectors can choose, odd
// and even sizes, crops and pitches larger than the row. The driver is the
// real one; only the converter each pass calls is swapped. Where a member's
// rule differs from the generic converter's the oracle is the generic
// converter all the same, told the difference: no column clamp for the
// plain nearest members, the pass's alpha byte for 24-bit sources, and for
// the YUYV writers the generic converter's per-pixel colour put into pairs
// as each writer pairs its chroma. A 32-bit word is read as memory bytes
// B, G, R, A for MPAF_RGB32_R8G8B8 and R, G, B, A for MPAF_RGB32_B8G8R8.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "converter_chain.h"
#include "mpp_driver.h"
#include "mpp_test_image.h"
#include "postprocess/mpaf_formats.h"
#include "rgb32_selector.h"

namespace {

using mpp_test::Image;
using mpp_test::MakeImage;

// How a member's result is built from the generic converter's.
enum class Oracle {
  kGeneric,    // the same arithmetic
  kUnclamped,  // nearest without the column clamp outside the safe rectangle
  kAlpha,      // 24-bit source: the pass's alpha byte where the generic writes 0
  kUnclampedAlpha,
  kCentredRows,  // clamped nearest columns, rows of the bilinear form, alpha
  kPairs,        // a YUYV writer: per-pixel colour paired as the writer pairs it
};

struct PairRule {
  bool transposed, mirrored, partner;
};

struct MemberRule {
  Oracle oracle;
  PairRule pairs;
};

const std::map<std::string, MemberRule>& Rules() {
  const PairRule none = {false, false, false};
  static const std::map<std::string, MemberRule> rules = {
      {"RGB2RGBFast_BGR32_N_RESIZE_4x4", {Oracle::kUnclamped, none}},
      {"RGB2RGBFast_BGR32_N_RESIZE_4x4_R0", {Oracle::kUnclamped, none}},
      {"RGB2RGBFast_BGR32_N_RESIZE_1x1", {Oracle::kUnclamped, none}},
      {"RGB2RGBFast_RGB32_N_RESIZE", {Oracle::kUnclamped, none}},
      {"RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1", {Oracle::kGeneric, none}},
      {"RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4", {Oracle::kGeneric, none}},
      {"RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4", {Oracle::kUnclamped, none}},
      {"RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1", {Oracle::kGeneric, none}},
      {"RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2", {Oracle::kGeneric, none}},
      {"RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial", {Oracle::kAlpha, none}},
      {"RGB2RGBFast_RGB24_TO_RGB32__NoResample", {Oracle::kAlpha, none}},
      {"RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4", {Oracle::kUnclampedAlpha, none}},
      {"RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2", {Oracle::kCentredRows, none}},
      {"RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1", {Oracle::kAlpha, none}},
      {"NV12_TO_RGB32Fast_NORESAMPLE_4x4", {Oracle::kGeneric, none}},
      {"NV21_TO_RGB32Fast_NORESAMPLE_4x4", {Oracle::kGeneric, none}},
      {"NV12_TO_RGB32Fast_NORESAMPLE", {Oracle::kGeneric, none}},
      {"NV21_TO_RGB32Fast_NORESAMPLE", {Oracle::kGeneric, none}},
      {"NV21toRGB32_Fast_BilNear", {Oracle::kGeneric, none}},
      {"I444_TO_RGB32Fast_NORESAMPLE", {Oracle::kGeneric, none}},
      {"I444toBGR32_Fast_BilNear", {Oracle::kGeneric, none}},
      {"RGB32toYUYV_Fast_NORESAMPLE", {Oracle::kPairs, {false, false, false}}},
      {"BGR32toYUYV_Fast_NORESAMPLE", {Oracle::kPairs, {false, false, false}}},
      {"RGB32toYUYV_Fast_NORESAMPLE_180", {Oracle::kPairs, {false, true, false}}},
      {"BGR32toYUYV_Fast_NORESAMPLE_HFlip", {Oracle::kPairs, {false, true, true}}},
      {"RGB32toYUYV_Fast_NORESAMPLE_90", {Oracle::kPairs, {true, true, false}}},
      {"RGB32toYUYV_Fast_NORESAMPLE_270", {Oracle::kPairs, {true, false, false}}},
      {"RGB32toNV12_Fast_NORESAMPLE_4x4", {Oracle::kGeneric, none}},
      {"RGB32toNV12_Fast_NORESAMPLE", {Oracle::kGeneric, none}},
      {"RGB32toNV21_Fast_NORESAMPLE_4x4", {Oracle::kGeneric, none}},
      {"RGB32toNV21_Fast_NORESAMPLE", {Oracle::kGeneric, none}},
      {"YUYVtoRGB32_Fast_NORESAMPLE", {Oracle::kGeneric, none}},
      {"YUYVtoBGR32_Fast_NORESAMPLE", {Oracle::kGeneric, none}},
  };
  return rules;
}

enum class Run { kGroup, kOracle, kGeneric };
Run g_run = Run::kGroup;
std::set<int> g_rows;  // YUYV_RGB32_FAST rows first, then ANY_ANY_C_FAST_RGB32's
std::set<std::string> g_members;
std::string g_calledNow;
// Per-pixel Y, U, V of the current source (I444 by the generic converter).
const Image* g_colour = nullptr;
constexpr int kAllRows = kYuyvRgb32RowCount + kRgb32RowCount;

struct Chosen {
  MPPRgbChoice choice;
  int row;
};

// The two groups in chain order: YUYV_RGB32_FAST, then ANY_ANY_C_FAST_RGB32.
Chosen Choose(const MPPConvContext* ctx) {
  const MPPRgbChoice yuyv = YUYV_RGB32_Select(ctx);
  if (yuyv.member != nullptr) return {yuyv, yuyv.row};
  const MPPRgbChoice rgb = RGB32_Select(ctx);
  return {rgb, rgb.member != nullptr ? kYuyvRgb32RowCount + rgb.row : -1};
}

// Byte offset of the alpha byte in a 32-bit destination pixel.
int AlphaByte(const MPPConvContext* c) {
  return static_cast<int>(48 - c->dstChanShift[0] - c->dstChanShift[1] - c->dstChanShift[2]) / 8;
}

// Band pixel (x, y) at dst + (y - top) * row + (x - left) * col.
void Steps(const MPPConvContext* c, int32_t pitch, intptr_t* row, intptr_t* col) {
  *col = c->pass.dstPlanes.sampleBytes[0];
  *row = pitch;
  if (c->pass.transpose) std::swap(*col, *row);
}

// The generic converter's alpha byte (0 for a 24-bit source) replaced by
// the pass's.
void FillAlpha(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], const MPPConvContext* c) {
  intptr_t row, col;
  Steps(c, dp[0], &row, &col);
  const int a = AlphaByte(c);
  for (int32_t y = b->top; y < b->bottom; ++y)
    for (int32_t x = b->left; x < b->right; ++x) {
      uint8_t* p = dst[0] + (y - b->top) * row + (x - b->left) * col + a;
      EXPECT_EQ(*p, 0) << "generic alpha at " << x << "," << y;
      *p = static_cast<uint8_t>(c->pass.alpha);
    }
}

// The generic converter keeps the alpha byte only of sources with red at
// bit 16 or 0; the word copies keep every source's (R8G8B8A8's bottom byte
// too): the byte from the unclamped nearest source pixel.
void CopySourceAlpha(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], uint8_t* const src[3],
                     const int32_t sp[3], const MPPConvContext* c) {
  if (c->srcChanShift[0] == 16 || c->srcChanShift[0] == 0) return;
  const MPPPass& p = c->pass;
  intptr_t row, col;
  Steps(c, dp[0], &row, &col);
  const int a = AlphaByte(c);
  for (int32_t y = b->top; y < b->bottom; ++y) {
    int32_t sy = static_cast<int32_t>((int64_t{p.srcOriginY} * 65536 + int64_t{y - p.dstOriginY} * p.stepY) >> 16);
    sy = std::max<int32_t>(p.srcClip.top, std::min<int32_t>(sy, p.srcClip.bottom - 1));
    for (int32_t x = b->left; x < b->right; ++x) {
      const int32_t sx = static_cast<int32_t>((int64_t{p.srcOriginX} * 65536 + int64_t{x - p.dstOriginX} * p.stepX) >> 16);
      dst[0][(y - b->top) * row + (x - b->left) * col + a] = src[0][static_cast<intptr_t>(sy) * sp[0] + 4 * sx + a];
    }
  }
}

// Clamped nearest columns, rows from the bilinear first-row coordinate:
// the source's three channels at the destination's positions, alpha.
void CentredRows(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], uint8_t* const src[3],
                 const int32_t sp[3], const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  intptr_t row, col;
  Steps(c, dp[0], &row, &col);
  for (int32_t y = b->top; y < b->bottom; ++y) {
    const int64_t py = int64_t{p.srcOriginY} * 65536 - 0x8000 - static_cast<int32_t>(p.stepY) / 2 +
                       int64_t{y - p.dstOriginY + 1} * p.stepY;
    int32_t sy = static_cast<int32_t>(static_cast<uint32_t>(py)) >> 16;
    if (sy < p.srcClip.top) sy = p.srcClip.top;
    for (int32_t x = b->left; x < b->right; ++x) {
      int32_t sx = static_cast<int32_t>((int64_t{p.srcOriginX} * 65536 + int64_t{x - p.dstOriginX} * p.stepX) >> 16);
      if (x < p.safeRect.left) sx = p.srcClip.left;
      if (x >= p.safeRect.right - 1) sx = p.srcClip.right - 1;
      const uint8_t* s = src[0] + static_cast<intptr_t>(sy) * sp[0] + 3 * sx;
      const uint32_t w = s[0] | s[1] << 8 | s[2] << 16;
      uint32_t out = c->pass.alpha << (8 * AlphaByte(c));
      for (int k = 0; k < 3; ++k) out |= ((w >> c->srcChanShift[k]) & 0xFF) << c->dstChanShift[k];
      std::memcpy(dst[0] + (y - b->top) * row + (x - b->left) * col, &out, 4);
    }
  }
}

// The YUYV writers: pixels paired along a band row (down a band column
// when transposed); forward p0 is Y0 and p1 Y1, mirrored the other way
// round with the pair two bytes before p0. Each pixel writes its luma and
// the chroma byte after it (Cb after Y0, Cr after Y1), from its own colour
// or its partner's; a pixel without a partner writes from its own.
void Pairs(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], const MPPConvContext* c, const PairRule& k) {
  const MPPPass& p = c->pass;
  const int32_t dx = p.dstOriginX - p.srcOriginX, dy = p.dstOriginY - p.srcOriginY;
  auto yuv = [&](int32_t x, int32_t y, int plane) { return g_colour->at(plane, x - dx, y - dy); };
  const int32_t w = b->right - b->left, h = b->bottom - b->top;
  const int32_t nAlong = k.transposed ? h : w, nAcross = k.transposed ? w : h;
  for (int32_t a = 0; a < nAcross; ++a)
    for (int32_t i = 0; i < nAlong; ++i) {
      const int32_t partner = (i & 1) ? i - 1 : (i + 1 < nAlong ? i + 1 : i);
      const int32_t from = k.partner ? partner : i;
      auto at = [&](int32_t along, int32_t* x, int32_t* y) {
        *x = b->left + (k.transposed ? a : along);
        *y = b->top + (k.transposed ? along : a);
      };
      int32_t x, y, fx, fy;
      at(i, &x, &y);
      at(from, &fx, &fy);
      uint8_t* q = dst[0] + static_cast<intptr_t>(a) * dp[0] + (k.mirrored ? -2 : 2) * static_cast<intptr_t>(i);
      const bool y0Slot = ((i & 1) == 0) != k.mirrored;
      q[0] = yuv(x, y, 0);
      q[1] = yuv(fx, fy, y0Slot ? 1 : 2);
    }
}

MERR_CODE Hook(const MRECT* b, const int32_t dp[3], const int32_t sp[3], uint8_t* dst[3], uint8_t* src[3],
               MPPPass* pass) {
  const MPPConvContext* ctx = pass->ctx;
  const Chosen chosen = Choose(ctx);
  const MPPRgbChoice& c = chosen.choice;
  if (c.member == nullptr || g_run == Run::kGeneric) return ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
  if (c.unit && (ctx->pass.stepX != 0x10000u || ctx->pass.stepY != 0x10000u)) ADD_FAILURE() << c.name;
  if (g_run == Run::kGroup) {
    const MERR_CODE r = MPPRunRgbChoice(c, b, dp, sp, dst, src, ctx);
    if (r != MERR_NONE) return ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
    g_rows.insert(chosen.row);
    g_members.insert(c.name);
    g_calledNow = c.name;
    return MERR_NONE;
  }
  const auto it = Rules().find(c.name);
  if (it == Rules().end()) {
    ADD_FAILURE() << "no rule for " << c.name;
    return MERR_NONE;
  }
  MPPConvContext copy = *ctx;
  switch (it->second.oracle) {
    case Oracle::kGeneric: return ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
    case Oracle::kUnclamped:
    case Oracle::kUnclampedAlpha:
      copy.pass.safeRect.left = INT32_MIN / 2;
      copy.pass.safeRect.right = INT32_MAX / 2;
      ANY_ANY_C_SLOW(b, dp, sp, dst, src, &copy);
      if (it->second.oracle == Oracle::kUnclampedAlpha) FillAlpha(b, dp, dst, ctx);
      if (copy.pass.srcPlanes.bits == 32 && copy.pass.dstPlanes.bits == 32) CopySourceAlpha(b, dp, dst, src, sp, ctx);
      return MERR_NONE;
    case Oracle::kAlpha:
      ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
      FillAlpha(b, dp, dst, ctx);
      return MERR_NONE;
    case Oracle::kCentredRows:
      if (ctx->bilinear) {
        CentredRows(b, dp, dst, src, sp, ctx);
      } else {
        ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
        FillAlpha(b, dp, dst, ctx);
      }
      return MERR_NONE;
    case Oracle::kPairs: Pairs(b, dp, dst, ctx, it->second.pairs); return MERR_NONE;
  }
  return MERR_NONE;
}

struct Case {
  uint32_t src, dst;
  int32_t sw, sh, dw, dh;
  uint32_t orientation, resample, block;
  bool crop;
  int32_t originX = 0, originY = 0;  // of the source window in a larger source image
};

constexpr uint32_t kAlphaValue = 0xA5;

// False when the set-up refuses the pair.
bool RunCase(const Case& k, Image* out, Run run, Image& src) {
  MPP_IMAGEINFO di = {k.dst, k.dw, k.dh, nullptr}, si = {k.src, k.sw, k.sh, nullptr};
  MPP_PARAM param = {};
  param.dwResample = k.resample;
  param.dwOrientation = k.orientation;
  param.dwBlockMode = k.block;
  param.dwAlpha = kAlphaValue;
  param.lSrcOriginX = k.originX;
  param.lSrcOriginY = k.originY;
  MPP_HANDLE h = nullptr;
  if (MPPCreate(&di, &si, &param, &h) != MERR_NONE) return false;
  for (MPPPass* pass : static_cast<MPPHandleRecord*>(h)->pPasses) {
    if (pass == nullptr || pass->vectorPass) continue;
    pass->useOwnConverter = 1;
    pass->ownConverter = Hook;
  }
  g_run = run;
  *out = MakeImage(k.dst, k.dw, k.dh, 3);
  mpp_test::FillRandom(*out, 77);
  const MRECT rect = {1, 1, k.dw - 1, k.dh - 2};
  EXPECT_EQ(MPProcess(h, out->plane, k.crop ? &rect : nullptr, out->pitch, src.plane, src.pitch), MERR_NONE);
  MPPDestroy(h);
  return true;
}

// Y, U and V of every source pixel, by the generic converter.
Image ColourOf(Image& src, uint32_t yuvCode) {
  Image i444 = MakeImage(yuvCode, src.w, src.h, 0);
  MPP_IMAGEINFO di = {yuvCode, src.w, src.h, nullptr}, si = {src.code, src.w, src.h, nullptr};
  MPP_PARAM param = {};
  param.dwBlockMode = 1;
  MPP_HANDLE h = nullptr;
  if (MPPCreate(&di, &si, &param, &h) != MERR_NONE) return i444;
  for (MPPPass* pass : static_cast<MPPHandleRecord*>(h)->pPasses) {
    if (pass == nullptr) continue;
    pass->useOwnConverter = 1;
    pass->ownConverter = Hook;
  }
  g_run = Run::kGeneric;
  EXPECT_EQ(MPProcess(h, i444.plane, nullptr, i444.pitch, src.plane, src.pitch), MERR_NONE);
  MPPDestroy(h);
  return i444;
}

// 1 when a member of the groups served the case and agreed with its oracle.
int Compare(const Case& k, Image& src) {
  Image group, oracle;
  g_calledNow.clear();
  if (!RunCase(k, &group, Run::kGroup, src) || g_calledNow.empty()) return 0;
  RunCase(k, &oracle, Run::kOracle, src);
  EXPECT_TRUE(mpp_test::SameData(group, oracle))
      << g_calledNow << " " << std::hex << k.src << "->" << k.dst << std::dec << " " << k.sw << "x" << k.sh
      << " at " << k.originX << "," << k.originY << " to " << k.dw << "x" << k.dh << " o" << k.orientation
      << " r" << k.resample << " b" << k.block << (k.crop ? " crop" : "");
  return 1;
}

TEST(Rgb32Groups, MembersAgreeWithTheGenericConverter) {
  const uint32_t codes[] = {MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8, MPAF_RGB32_A8R8G8B8, MPAF_RGB32_R8G8B8A8,
                            MPAF_RGB24_R8G8B8, MPAF_RGB24_B8G8R8, MPAF_OTHERS_NV21,    MPAF_OTHERS_NV12,
                            MPAF_I444,         MPAF_YUYV};
  struct Size {
    int32_t sw, sh, dw, dh;
  };
  // 1:1 even and odd, up and down in both axes with unequal steps, equal steps.
  const Size sizes[] = {{16, 12, 16, 12}, {13, 9, 13, 9}, {16, 12, 24, 20},
                        {15, 11, 7, 5},   {12, 8, 30, 18}, {12, 8, 24, 16}};
  int compared = 0;
  for (uint32_t sc : codes)
    for (const Size& z : sizes) {
      Image src = MakeImage(sc, z.sw, z.sh, 5);
      mpp_test::FillRandom(src, sc ^ static_cast<uint32_t>(z.sw * 7 + z.sh));
      const Image colour = ColourOf(src, MPAF_I444);
      g_colour = &colour;
      for (uint32_t dc : codes)
        for (uint32_t o = 0; o < 8; ++o)
          for (uint32_t resample : {0u, MPP_RESAMPLE_BILINEAR})
            for (uint32_t block : {1u, 2u, 3u, MPP_BLOCK_AUTO})
              for (bool crop : {false, true}) {
                if (crop && block != MPP_BLOCK_AUTO) continue;
                const bool t = (o & 1) != 0;
                const Case k = {sc, dc, z.sw, z.sh, t ? z.dh : z.dw, t ? z.dw : z.dh, o, resample, block, crop};
                compared += Compare(k, src);
              }
      g_colour = nullptr;
    }
  std::string missing;
  for (int r = 0; r < kAllRows; ++r)
    if (!g_rows.count(r)) missing += "row " + std::to_string(r) + " ";
  for (const auto& [name, rule] : Rules())
    if (!g_members.count(name)) missing += name + " ";
  EXPECT_TRUE(missing.empty()) << missing;
  EXPECT_EQ(static_cast<int>(g_rows.size()), kAllRows);
  std::printf("compared %d conversions, %zu rows, %zu members\n", compared, g_rows.size(), g_members.size());
}

// A source window at an odd origin inside a larger image: the 1:1 members
// take each pixel's chroma from the pair or cell that holds it, as the
// generic converter does, and read nothing outside the image.
TEST(Rgb32Groups, SourceWindowAtAnOddOrigin) {
  const uint32_t sources[] = {MPAF_OTHERS_NV21, MPAF_OTHERS_NV12, MPAF_I444,         MPAF_YUYV,
                              MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8, MPAF_RGB24_R8G8B8};
  const uint32_t dests[] = {MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8, MPAF_YUYV, MPAF_OTHERS_NV12, MPAF_OTHERS_NV21};
  int compared = 0;
  for (uint32_t sc : sources)
    for (int32_t origin : {1, 3}) {
      const int32_t sw = 12, sh = 8;
      Image src = MakeImage(sc, sw + origin, sh + origin, 0);
      mpp_test::FillRandom(src, sc + static_cast<uint32_t>(origin));
      const Image colour = ColourOf(src, MPAF_I444);
      g_colour = &colour;
      for (uint32_t dc : dests)
        for (uint32_t o : {0u, 2u, 3u, 5u, 6u})
          for (uint32_t block : {1u, 3u, MPP_BLOCK_AUTO}) {
            const bool t = (o & 1) != 0;
            Case k = {sc, dc, sw, sh, t ? sh : sw, t ? sw : sh, o, 0, block, false};
            k.originX = k.originY = origin;
            compared += Compare(k, src);
          }
      g_colour = nullptr;
    }
  EXPECT_GT(compared, 40);
}

// The nearest 24-to-32-bit member that no row selects keeps the three
// bytes in their order whatever the layouts say, the pass's alpha on top.
TEST(Rgb32Groups, UnselectedNearestMemberKeepsTheByteOrder) {
  for (uint32_t code : {MPAF_RGB24_R8G8B8, MPAF_RGB24_B8G8R8}) {
    MPP_IMAGEINFO di = {MPAF_RGB32_B8G8R8, 20, 12, nullptr}, si = {code, 12, 8, nullptr};
    MPP_PARAM param = {};
    param.dwBlockMode = 1;
    param.dwAlpha = kAlphaValue;
    MPP_HANDLE h = nullptr;
    ASSERT_EQ(MPPCreate(&di, &si, &param, &h), MERR_NONE);
    const MPPConvContext* ctx = static_cast<MPPHandleRecord*>(h)->pPasses[0]->ctx;
    const MPPPass& p = ctx->pass;
    Image src = MakeImage(code, 12, 8, 3), out = MakeImage(MPAF_RGB32_B8G8R8, 20, 12, 4);
    mpp_test::FillRandom(src, 3);
    const MRECT band = {2, 1, 20, 12};
    const int32_t startY = static_cast<int32_t>(int64_t{band.top - 1} * p.stepY);
    uint8_t* d[3] = {out.plane[0] + band.top * out.pitch[0] + 4 * band.left, nullptr, nullptr};
    RGB2RGBFast_RGB24_TO_RGB32__Nearest_RESIZE_1x1(&band, src.plane, d, src.pitch, out.pitch, startY, p.stepX,
                                                   p.stepY, 0, 0, ctx);
    for (int32_t y = band.top; y < band.bottom; ++y)
      for (int32_t x = band.left; x < band.right; ++x) {
        const int32_t sx = static_cast<int32_t>((int64_t{x} * p.stepX) >> 16);
        const int32_t sy = static_cast<int32_t>((int64_t{y} * p.stepY) >> 16);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(out.at(0, 4 * x + k, y), src.at(0, 3 * sx + k, sy)) << x << "," << y;
        EXPECT_EQ(out.at(0, 4 * x + 3, y), kAlphaValue);
      }
    MPPDestroy(h);
  }
}

// The selections the groups are defined by, each for one pass.
TEST(Rgb32Groups, Selections) {
  const struct {
    uint32_t src, dst;
    int32_t sw, sh, dw, dh;
    uint32_t orientation, resample, block;
    const char* member;  // null: neither group serves the pass
  } cases[] = {
      // 32-bit copies keep the word, alpha included; layouts that differ go on.
      {MPAF_RGB32_R8G8B8, MPAF_RGB32_R8G8B8, 16, 12, 16, 12, 0, 0, 3, "RGB2RGBFast_RGB32_N_RESIZE"},
      {MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8, 16, 12, 16, 12, 0, 0, 3, nullptr},
      {MPAF_RGB32_B8G8R8, MPAF_RGB32_B8G8R8, 16, 12, 16, 12, 0, 0, 3, "RGB2RGBFast_BGR32_N_RESIZE_4x4_R0"},
      {MPAF_RGB32_B8G8R8, MPAF_RGB32_B8G8R8, 16, 12, 16, 12, 4, 0, 3, "RGB2RGBFast_BGR32_N_RESIZE_4x4"},
      // NV12 and NV21: uniform scaling is not served, unequal bilinear is.
      {MPAF_OTHERS_NV21, MPAF_RGB32_R8G8B8, 16, 12, 24, 18, 0, MPP_RESAMPLE_BILINEAR, 2, nullptr},
      {MPAF_OTHERS_NV12, MPAF_RGB32_R8G8B8, 16, 12, 24, 20, 0, MPP_RESAMPLE_BILINEAR, 2, "NV21toRGB32_Fast_BilNear"},
      {MPAF_OTHERS_NV21, MPAF_RGB32_B8G8R8, 16, 12, 16, 12, 0, 0, 3, "NV21_TO_RGB32Fast_NORESAMPLE_4x4"},
      {MPAF_OTHERS_NV21, MPAF_RGB32_B8G8R8, 16, 12, 16, 12, 2, 0, 3, nullptr},
      // 24 to 32 bits at 1:1: mirror alone or transpose alone go on.
      {MPAF_RGB24_R8G8B8, MPAF_RGB32_R8G8B8, 16, 12, 16, 12, 2, 0, 3, nullptr},
      {MPAF_RGB24_R8G8B8, MPAF_RGB32_R8G8B8, 16, 12, 12, 16, 1, 0, 3, nullptr},
      {MPAF_RGB24_R8G8B8, MPAF_RGB32_R8G8B8, 16, 12, 12, 16, 3, 0, 3, "RGB2RGBFast_RGB24_TO_RGB32__NoResample"},
      {MPAF_RGB24_R8G8B8, MPAF_RGB32_R8G8B8, 16, 12, 12, 16, 3, 0, 2, "RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2"},
      // YUYV writers: 1:1 only; RGB32 with mirror alone goes on, BGR32 is
      // served; RGB32 with mirror and flip is served, BGR32 is not.
      {MPAF_RGB32_R8G8B8, MPAF_YUYV, 16, 12, 24, 18, 0, 0, 3, nullptr},
      {MPAF_RGB32_R8G8B8, MPAF_YUYV, 16, 12, 16, 12, 2, 0, 3, nullptr},
      {MPAF_RGB32_B8G8R8, MPAF_YUYV, 16, 12, 16, 12, 2, 0, 3, "BGR32toYUYV_Fast_NORESAMPLE_HFlip"},
      {MPAF_RGB32_R8G8B8, MPAF_YUYV, 16, 12, 16, 12, 6, 0, 3, "RGB32toYUYV_Fast_NORESAMPLE_180"},
      {MPAF_RGB32_B8G8R8, MPAF_YUYV, 16, 12, 16, 12, 6, 0, 3, nullptr},
      {MPAF_RGB32_R8G8B8, MPAF_YUYV, 16, 12, 12, 16, 7, 0, 3, "RGB32toYUYV_Fast_NORESAMPLE_90"},
      // NV writers take BGR32 only.
      {MPAF_RGB32_R8G8B8, MPAF_OTHERS_NV12, 16, 12, 16, 12, 0, 0, 3, nullptr},
      {MPAF_RGB32_B8G8R8, MPAF_OTHERS_NV12, 16, 12, 16, 12, 0, 0, 3, "RGB32toNV12_Fast_NORESAMPLE_4x4"},
      {MPAF_RGB32_B8G8R8, MPAF_OTHERS_NV21, 16, 12, 16, 12, 0, 0, 1, "RGB32toNV21_Fast_NORESAMPLE"},
      {MPAF_YUYV, MPAF_RGB32_B8G8R8, 16, 12, 16, 12, 0, 0, 3, "YUYVtoBGR32_Fast_NORESAMPLE"},
      {MPAF_YUYV, MPAF_RGB32_R8G8B8, 16, 12, 16, 12, 0, 0, 1, nullptr},
  };
  for (const auto& k : cases) {
    MPP_IMAGEINFO di = {k.dst, k.dw, k.dh, nullptr}, si = {k.src, k.sw, k.sh, nullptr};
    MPP_PARAM param = {};
    param.dwOrientation = k.orientation;
    param.dwResample = k.resample;
    param.dwBlockMode = k.block;
    MPP_HANDLE h = nullptr;
    ASSERT_EQ(MPPCreate(&di, &si, &param, &h), MERR_NONE);
    const MPPRgbChoice c = Choose(static_cast<MPPHandleRecord*>(h)->pPasses[0]->ctx).choice;
    EXPECT_STREQ(c.name, k.member) << std::hex << k.src << "->" << k.dst << " o" << k.orientation << " b"
                                   << k.block;
    MPPDestroy(h);
  }
}

// A 32-bit layout of 6-bit fields (blue bits 0-5, green 6-11, red 12-17):
// the members that write by the destination's positions cut each channel
// to its field, as the generic converter does, and put alpha in byte 3.
TEST(Rgb32Groups, NarrowFieldsAreCutToTheirSize) {
  constexpr uint32_t kSixBitFields = 0x17000555u;
  int compared = 0;
  for (uint32_t sc : {MPAF_I444, MPAF_RGB24_R8G8B8, MPAF_RGB24_B8G8R8})
    for (const auto& z : {std::array<int32_t, 2>{13, 9}, std::array<int32_t, 2>{20, 14}}) {
      Image src = MakeImage(sc, 13, 9, 2);
      mpp_test::FillRandom(src, sc);
      for (uint32_t resample : {0u, MPP_RESAMPLE_BILINEAR})
        for (uint32_t block : {1u, MPP_BLOCK_AUTO})
          compared += Compare({sc, kSixBitFields, 13, 9, z[0], z[1], 0, resample, block, false}, src);
    }
  EXPECT_GE(compared, 10);
}

}  // namespace
