// The 24-bit RGB and the YUV-to-32-bit RGB converter groups against the
// generic converter and against a per-pixel model of each member's own
// sampling, chroma position, byte order and orientation: every pair,
// orientation, sampling and block unit the two selectors can choose, odd
// and even sizes, crops, padded pitches, source origins with a clip, and
// colour adjustments at their limits. The driver is the real one; only the
// converter each pass calls is swapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "converter_chain.h"
#include "mpp_driver.h"
#include "mpp_test_image.h"
#include "rgb24_selector.h"
#include "yuv2yuv_kernels.h"
#include "yuv_rgb32_selector.h"

namespace {

using mpp_test::Image;
using mpp_test::MakeImage;

// Keeps the low 32 bits and reads them as signed, so positions overflow by wrapping instead of
// being undefined. For example 32768 * 65536 = 2^31 becomes -2^31. Callers do the arithmetic in 64
// bits first and wrap once at the end, which gives the same result as wrapping at each step.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// ---- Model of the members ---------------------------------------------------

enum class Kind { kYuv, kRgb, kToYuv, kFrom32, kWords };
// kUnit moves by whole pixels between the two origins and ignores the step. The other three use
// the 16.16 position: kNearest takes its integer part with no clamping, kClamped also holds it
// inside the source clip, and kTaps keeps the fractions and blends up to four pixels.
enum class Samp { kUnit, kNearest, kClamped, kTaps };
// How the chroma position follows from the luma position. kFactors shifts it down by the
// subsampling. kPairs then rounds the column to the start of a two-byte pair. kShiftApart shifts
// the band coordinate and the origin offset separately, which gives another column when the offset
// is odd. kNeutral reads no chroma plane at all.
enum class Chroma { kFactors, kPairs, kShiftApart, kNeutral };
// The first four fix the byte order in memory; kPositions takes each channel's bit position from
// the context instead.
enum class Out { kBgrBytes, kRgbBytes, kRgb32, kBgr32, kPositions };
// With fromContext set, the other two flags are ignored and Model takes transpose and mirror from
// the pass. Otherwise the member has its orientation built in and the pass's flags are ignored.
struct Orient {
  bool fromContext, transpose, mirror;
};
constexpr Orient kAny = {true, false, false}, kUp = {false, false, false}, kSwap = {false, true, false},
                 kR90 = {false, true, true}, kMir = {false, false, true};
// When a member's result is the generic converter's: always, never, or on
// bilinear and 1:1 passes (the interpolating members on nearest passes
// interpolate where the generic converter samples).
enum class Generic { kYes, kNo, kNotNearest };

// Everything Model needs to imitate one member, plus the generic flag, which only the comparison
// test reads.
struct Rule {
  Kind kind;
  Samp samp;
  Chroma chroma;
  bool block;  // one chroma pair per 2x2 block, from its top-left pixel
  Out out;
  Orient orient;
  Generic generic;
  bool swap = false;  // red and blue bytes exchanged
};

// Keyed by the name the selectors return, so the spelling must match exactly: Convert reports a
// failure for a name it can't find. The big test also walks this table for coverage, so a new
// entry must either be selected by some case or be listed among the unselected names there.
const std::map<std::string, Rule>& Rules() {
  using K = Kind;
  using S = Samp;
  using C = Chroma;
  using O = Out;
  constexpr Generic Y = Generic::kYes, N = Generic::kNo, B = Generic::kNotNearest;
  static const std::map<std::string, Rule> rules = {
      {"RGB2YUVFast_NORESAMPLE", {K::kToYuv, S::kUnit, C::kFactors, false, O::kPositions, kAny, Y}},
      {"RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_2x2", {K::kToYuv, S::kUnit, C::kFactors, false, O::kPositions, kUp, Y}},
      {"RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4", {K::kToYuv, S::kUnit, C::kFactors, false, O::kPositions, kUp, Y}},
      {"RGB2YUVFast", {K::kToYuv, S::kTaps, C::kFactors, false, O::kPositions, kAny, Y}},
      {"RGB2RGBFast", {K::kRgb, S::kTaps, C::kFactors, false, O::kBgrBytes, kAny, Y}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kAny, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4_R0", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kUp, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4_VERTICAL", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kUp, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4_SwapXY", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kSwap, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4_R270", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kSwap, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4_R90", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kR90, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4_R180", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kMir, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE_4x4_HORIZONTAL", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kMir, N}},
      {"RGB2RGBFast_RGB888_N_RESIZE", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kAny, N}},
      {"BGR2RGBFast_RGB888_N_RESIZE_4x4", {K::kRgb, S::kNearest, C::kFactors, false, O::kBgrBytes, kAny, N, true}},
      {"RGB2RGBFast_RGB888_N_RESIZE_2x2", {K::kRgb, S::kTaps, C::kFactors, false, O::kBgrBytes, kAny, Y}},
      {"RGB2RGBFast_Nearest", {K::kRgb, S::kClamped, C::kFactors, false, O::kBgrBytes, kAny, Y}},
      {"RGB2RGBFast_NORESAMPLE", {K::kRgb, S::kUnit, C::kFactors, false, O::kBgrBytes, kAny, Y}},
      {"YUV2RGBFast", {K::kYuv, S::kTaps, C::kFactors, false, O::kBgrBytes, kAny, Y}},
      {"YUV2RGBFast_B8G8R8", {K::kYuv, S::kTaps, C::kFactors, false, O::kRgbBytes, kAny, Y}},
      {"YUV2RGBFast_NORESAMPLE", {K::kYuv, S::kUnit, C::kShiftApart, false, O::kBgrBytes, kAny, Y}},
      {"YUV2RGBFast_NORESAMPLE_B8G8R8", {K::kYuv, S::kUnit, C::kShiftApart, false, O::kRgbBytes, kAny, Y}},
      {"YUV2RGBFast_R8G8B8_Nearest", {K::kYuv, S::kClamped, C::kFactors, false, O::kBgrBytes, kAny, Y}},
      {"YUV2RGBFast_B8G8R8_Nearest", {K::kYuv, S::kClamped, C::kFactors, false, O::kRgbBytes, kAny, Y}},
      {"RGB2RGBFast_RGB32_TO_RGB24_NORESAMPLE", {K::kFrom32, S::kUnit, C::kFactors, false, O::kBgrBytes, kAny, Y}},
      {"NV21_To_RGB888_NoResample_1x1", {K::kYuv, S::kUnit, C::kPairs, false, O::kBgrBytes, kUp, Y}},
      {"I420toRGB32_Fast_NORESAMPLE_90", {K::kYuv, S::kUnit, C::kFactors, true, O::kRgb32, kR90, Y}},
      {"I420toRGB32_Fast_NORESAMPLE", {K::kYuv, S::kUnit, C::kFactors, true, O::kPositions, kUp, Y}},
      {"I420toRGB32_Fast_NORESAMPLE_1x1", {K::kYuv, S::kUnit, C::kFactors, false, O::kPositions, kUp, Y}},
      {"YV12toRGB32_Fast_NORESAMPLE_1x1", {K::kYuv, S::kUnit, C::kFactors, false, O::kPositions, kUp, Y}},
      {"YV12toRGB32_Fast_NORESAMPLE_4x4", {K::kYuv, S::kUnit, C::kFactors, true, O::kPositions, kUp, Y}},
      {"I420toBGR32_Fast_NORESAMPLE", {K::kYuv, S::kUnit, C::kFactors, true, O::kBgr32, kUp, Y}},
      {"I420toRGB32_Fast_90", {K::kYuv, S::kNearest, C::kFactors, false, O::kRgb32, kR90, N}},
      {"I420toRGB32_Fast_90_1x1", {K::kYuv, S::kNearest, C::kFactors, false, O::kRgb32, kAny, N}},
      {"I420toRGB32_Fast", {K::kYuv, S::kNearest, C::kFactors, false, O::kRgb32, kUp, N}},
      {"I420toBGR32_Fast_4x4", {K::kYuv, S::kNearest, C::kFactors, false, O::kBgr32, kUp, N}},
      {"I420toRGB32_Fast_1x1", {K::kYuv, S::kNearest, C::kFactors, false, O::kRgb32, kUp, N}},
      {"NV21toBGR32_Fast_BilNear", {K::kYuv, S::kTaps, C::kPairs, false, O::kBgr32, kAny, Y}},
      {"I420toRGB32_Fast_BilNear", {K::kYuv, S::kTaps, C::kFactors, false, O::kRgb32, kAny, B}},
      {"I420toBGR32_Fast_BilNear", {K::kYuv, S::kTaps, C::kFactors, false, O::kPositions, kAny, B}},
      {"GreytoBGR32_Fast_BilNear", {K::kYuv, S::kTaps, C::kNeutral, false, O::kPositions, kAny, B}},
      {"I420toRGB32_R0_Fast_BilNear_4x4", {K::kYuv, S::kTaps, C::kFactors, true, O::kRgb32, kUp, N}},
      {"I420toRGB32_Any_Fast_1x1", {K::kYuv, S::kClamped, C::kFactors, false, O::kRgb32, kAny, Y}},
      {"I444toRGB32_Any_Fast_1x1", {K::kYuv, S::kClamped, C::kFactors, false, O::kPositions, kAny, Y}},
      {"I420toBGR32_Any_Fast_1x1", {K::kYuv, S::kClamped, C::kFactors, false, O::kPositions, kAny, Y}},
      {"RGB2RGBFast_RGBA_N_RESIZE_4x4", {K::kWords, S::kNearest, C::kFactors, false, O::kPositions, kAny, N}},
      {"RGB32toRGB32_Fast_Resample_4x4", {K::kWords, S::kNearest, C::kFactors, false, O::kPositions, kAny, N}},
  };
  return rules;
}

// Source taps of band pixel (x, y): the 16.16 positions of the shared
// rules, written out from their formulas.
struct Taps {
  // Columns c0 and c1, rows r0 and r1, and the weights of the second tap of each in 1/65536. A
  // zero weight makes the second tap irrelevant, whatever index it holds.
  int32_t c0, c1, r0, r1;
  uint32_t fx, fy;
};

// Computes each pixel's position directly, with no running sums, so an error can't build up across
// a band. The band's top enters the row formula twice and cancels out: moving the band does not
// move the samples.
Taps Locate(const MPPConvContext* c, const MRECT& b, Samp s, int32_t x, int32_t y) {
  const MPPPass& p = c->pass;
  // Zeroed fractions matter: every path except kTaps leaves them at 0, and Lerp2 then returns the
  // first tap unchanged.
  Taps t{};
  if (s == Samp::kUnit) {
    // With a destination origin of 0 and a source origin of 1, band column 0 reads source column
    // 1. There is no clamping here, which is why Convert uses 1:1 members only on bands that stay
    // inside the clip.
    t.c0 = t.c1 = x - (p.dstOriginX - p.srcOriginX);
    t.r0 = t.r1 = y - (p.dstOriginY - p.srcOriginY);
    return t;
  }
  // Bilinear passes sample at pixel centres, the others at the pixel's leading edge.
  const bool centred = c->bilinear != 0;
  const int64_t sx = int64_t{p.stepX}, sy = int64_t{p.stepY};
  // Rearranged, the centred form is (i + 0.5) * step - 0.5 for the i-th pixel. For doubling, step
  // 0x8000 with both origins 0, pixel 0 gives -32768 - 16384 + 32768 = -16384, a quarter pixel
  // left of the first centre, and pixel 1 gives +16384. At step 0x10000 pixel 0 lands on exactly
  // 0.
  const int32_t X = centred ? Wrap(int64_t{p.srcOriginX} * 65536 - 0x8000 - (sx >> 1) + (x - p.dstOriginX + 1) * sx)
                            : Wrap(int64_t{p.srcOriginX} * 65536 + (x - p.dstOriginX) * sx);
  // This start lies one step before the band's first row; the step is added back when Y is formed
  // below.
  const int32_t start = centred ? Wrap(int64_t{p.srcOriginY} * 65536 - 0x8000 - (sy >> 1) + (b.top - p.dstOriginY) * sy)
                                : Wrap(int64_t{p.srcOriginY} * 65536 + (b.top - p.dstOriginY - 1) * sy);
  const int32_t Y = Wrap(int64_t{start} + (y - b.top + 1) * sy);
  // The shift rounds down, not toward zero: -16384 becomes row or column -1. The clamps further
  // down turn such values into the clip's edge.
  t.c0 = t.c1 = X >> 16;
  t.r0 = t.r1 = Y >> 16;
  if (s == Samp::kNearest) return t;
  // A position above the clip takes the top row with fy left at 0. For kTaps r1 may still become
  // the row below it, but at weight 0 it adds nothing.
  if (Y < p.srcClip.top * 65536) t.r0 = t.r1 = p.srcClip.top;
  else if (s == Samp::kTaps) t.fy = static_cast<uint32_t>(Y) & 0xFFFF;
  // At or below the clip's bottom row: that row alone (no read below the clip).
  if (static_cast<uint32_t>(t.r0) >= static_cast<uint32_t>(p.srcClip.bottom - 1)) {
    // With a clip bottom of 16, a position of 15.75 has r0 = 15 and would need row 16, so row 15
    // is used at full weight.
    t.r0 = t.r1 = p.srcClip.bottom - 1;
    t.fy = 0;
  } else if (s == Samp::kTaps) {
    t.r1 = t.r0 + 1;
  }
  // Columns are clamped by destination position, not by X: pixels left of the safe rectangle
  // repeat the clip's first column, and those from its last column onward repeat the clip's last.
  // Comparing X with the clip instead could pick different pixels at the edges.
  if (x < p.safeRect.left) {
    t.c0 = t.c1 = p.srcClip.left;
  } else if (x >= p.safeRect.right - 1) {
    t.c0 = t.c1 = p.srcClip.right - 1;
  } else if (s == Samp::kTaps) {
    // The low 16 bits fit the rounded-down column even for a negative position: -16384 is column
    // -1 plus 49152/65536.
    t.fx = static_cast<uint32_t>(X) & 0xFFFF;
    // The right tap never leaves the clip.
    t.c1 = t.c0 + 1 < p.srcClip.right ? t.c0 + 1 : t.c0;
  }
  return t;
}

uint8_t Lerp2(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy) {
  // Blends across each row first, then between the rows, and truncates after each stage; swapping
  // the order or blending in one go would round differently. When b is below a, the unsigned
  // difference wraps, but the sum is exact again: a = 200, b = 100, fx = 0x8000 gives 13107200 -
  // 3276800 = 9830400, which is 150 after the shift.
  const uint32_t t = (a * 65536u + (b - a) * fx) >> 16, u = (c * 65536u + (d - c) * fx) >> 16;
  return static_cast<uint8_t>((t * 65536u + (u - t) * fy) >> 16);
}

// Blue, green, red of Y, Cb, Cr through the pass's table.
void Colour(const MPPConvContext* c, uint8_t Y, uint8_t U, uint8_t V, uint8_t bgr[3]) {
  // The index counts four-byte entries while lut is addressed in bytes, hence the factor 4.
  // Copying the bytes avoids reading them through a pointer of another type.
  auto word = [&](uint32_t index, uint8_t v) {
    uint32_t w;
    std::memcpy(&w, c->lut + 4 * (index + v), 4);
    return w;
  };
  const uint32_t ty = word(c->lutYIndex, Y), tb = word(c->lutCbIndex, U), tr = word(c->lutCrIndex, V);
  // The top 12 bits of the sum, taken as signed, index the first 1280 bytes of the table. Limiting
  // the index to 0..1279 handles sums that went negative or too high, so the table itself does the
  // clamping to a colour byte.
  auto clamp = [&](uint32_t sum) {
    int32_t i = static_cast<int32_t>(sum) >> 20;
    i = i < 0 ? 0 : (i > 1279 ? 1279 : i);
    return c->lut[i];
  };
  bgr[0] = clamp(ty + tb);
  // Green's shares of Cb and Cr sit in the low halves of their words. The shift moves their sum to
  // the top and drops the blue and red shares held in the high halves.
  bgr[1] = clamp(ty + ((tb + tr) << 16));
  bgr[2] = clamp(ty + tr);
}

// Reference version of a converter call, one pixel at a time. On entry dst[0] must point at the
// output of the band's top-left pixel, wherever the orientation puts it, while the src pointers
// are indexed with absolute source rows and columns. A flip needs no term here: rows simply
// advance by the pitch passed in.
void Model(const MRECT* b, const int32_t dp[3], uint8_t* dst[3], uint8_t* const src[3], const int32_t sp[3],
           const MPPConvContext* c, const Rule& rule) {
  const MPPPass& p = c->pass;
  const bool T = rule.orient.fromContext ? p.transpose != 0 : rule.orient.transpose;
  const bool M = rule.orient.fromContext ? p.mirror != 0 : rule.orient.mirror;
  // Byte distances between neighbours along the band's x and y. Mirroring walks x backwards.
  // Transposing swaps the two, so with a pitch of 64, three-byte pixels and both flags set, x
  // advances by 64 and y by -3.
  intptr_t col = std::abs(p.dstPlanes.sampleBytes[0]) * (M ? -1 : 1), row = dp[0];
  if (T) std::swap(col, row);
  // Turns a subsampling factor into a shift: 1 gives 0 and 2 gives 1. It holds for those two
  // factors only.
  const int hS = static_cast<int>(c->srcHSub[1]) - 1, vS = static_cast<int>(c->srcVSub[1]) - 1;
  const int32_t offX = p.dstOriginX - p.srcOriginX, offY = p.dstOriginY - p.srcOriginY;
  const int sb = p.srcPlanes.sampleBytes[0];
  for (int32_t y = b->top; y < b->bottom; ++y)
    for (int32_t x = b->left; x < b->right; ++x) {
      const Taps t = Locate(c, *b, rule.samp, x, y);
      uint8_t* d = dst[0] + (x - b->left) * col + (y - b->top) * row;
      const uint8_t* q0 = src[0] + static_cast<intptr_t>(t.r0) * sp[0];
      const uint8_t* q1 = src[0] + static_cast<intptr_t>(t.r1) * sp[0];
      uint8_t bgr[3];
      // Word copiers move all four bytes as they are, so the pass's alpha is not applied and the
      // output step below is skipped.
      if (rule.kind == Kind::kWords) {
        std::memcpy(d, q0 + 4 * t.c0, 4);
        continue;
      }
      if (rule.kind == Kind::kFrom32) {
        const uint8_t* s = q0 + 4 * t.c0;
        // Assembled low byte first, so the channel shifts mean the same on any host. Entry 0 of
        // the shifts is red and entry 2 is blue.
        const uint32_t w = s[0] | s[1] << 8 | s[2] << 16 | static_cast<uint32_t>(s[3]) << 24;
        bgr[0] = static_cast<uint8_t>(w >> c->srcChanShift[2]);
        bgr[1] = static_cast<uint8_t>(w >> c->srcChanShift[1]);
        bgr[2] = static_cast<uint8_t>(w >> c->srcChanShift[0]);
      } else if (rule.kind == Kind::kRgb) {
        // The bytes are blended in stored order, which is blue first for these members. For
        // nearest rules both taps coincide and this is a plain copy.
        for (int k = 0; k < 3; ++k)
          bgr[k] = Lerp2(q0[t.c0 * sb + k], q0[t.c1 * sb + k], q1[t.c0 * sb + k], q1[t.c1 * sb + k], t.fx, t.fy);
        if (rule.swap) std::swap(bgr[0], bgr[2]);
      } else {
        const uint8_t Y = Lerp2(q0[t.c0], q0[t.c1], q1[t.c0], q1[t.c1], t.fx, t.fy);
        // 128 is zero colour difference, so a grey source keeps these values and its chroma planes
        // are never touched.
        uint8_t U = 128, V = 128;
        if (rule.chroma != Chroma::kNeutral) {
          // Blocks are counted from the band's corner, not the picture's. In a band starting at
          // column 1, pixel 4 belongs to the block starting at 1 + (3 & ~1) = 3. Its chroma
          // position is then located afresh for that corner pixel.
          const int32_t xb = rule.block ? b->left + ((x - b->left) & ~1) : x;
          const int32_t yb = rule.block ? b->top + ((y - b->top) & ~1) : y;
          const Taps tb = rule.block ? Locate(c, *b, rule.samp, xb, yb) : t;
          int32_t cr = tb.r0 >> vS, cc = tb.c0 >> hS;
          // Column 5 with halved chroma becomes 4, a byte offset to the start of a pair. Both
          // planes use the same offset, so Cb and Cr are told apart only by where src[1] and
          // src[2] point.
          if (rule.chroma == Chroma::kPairs) cc = (tb.c0 >> hS) << hS;
          // With a source origin of 1 and a destination origin of 0, offX is -1. Band column 0
          // then gives 0 - (-1) = 1 at halved chroma, where shifting the luma column gives 1 >> 1
          // = 0.
          if (rule.chroma == Chroma::kShiftApart) {
            cr = (yb >> vS) - (offY >> vS);
            cc = (xb >> hS) - (offX >> hS);
          }
          U = src[1][static_cast<intptr_t>(cr) * sp[1] + cc];
          V = src[2][static_cast<intptr_t>(cr) * sp[2] + cc];
        }
        Colour(c, Y, U, V, bgr);
      }
      const uint8_t alpha = static_cast<uint8_t>(p.alpha);
      switch (rule.out) {
        case Out::kBgrBytes: d[0] = bgr[0], d[1] = bgr[1], d[2] = bgr[2]; break;
        case Out::kRgbBytes: d[0] = bgr[2], d[1] = bgr[1], d[2] = bgr[0]; break;
        case Out::kRgb32: d[0] = bgr[0], d[1] = bgr[1], d[2] = bgr[2], d[3] = alpha; break;
        case Out::kBgr32: d[0] = bgr[2], d[1] = bgr[1], d[2] = bgr[0], d[3] = alpha; break;
        case Out::kPositions: {
          // The four channels occupy bit positions 0, 8, 16 and 24, which add up to 48.
          // Subtracting the three colour positions leaves alpha's: for 16, 8 and 0 it is 24.
          const uint32_t w = uint32_t{bgr[2]} << c->dstChanShift[0] | uint32_t{bgr[1]} << c->dstChanShift[1] |
                             uint32_t{bgr[0]} << c->dstChanShift[2] |
                             uint32_t{alpha} << (48 - c->dstChanShift[0] - c->dstChanShift[1] - c->dstChanShift[2]);
          for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(w >> (8 * k));
          break;
        }
      }
    }
}

// ---- The runs ----------------------------------------------------------------

enum class Run { kGroup, kGeneric, kModel, kForced };
// Convert has the fixed signature of the driver's callback and no argument for test state, so the
// mode travels through these globals. They must be set before MPProcess is called.
Run g_run = Run::kGroup;
MPPRgbChoice g_forced = {0, "forced", nullptr, false, 0};  // the member Run::kForced calls
std::set<int> g_rows;  // 24-bit rows, then the 32-bit rows after them
// g_members and g_rows grow over the whole comparison test and feed its coverage check.
// g_calledNow is cleared before each case and tells which members that case used.
std::set<std::string> g_members, g_calledNow;

// When neither group serves the band, row is -1 and group is null.
struct Chosen {
  int row;  // in the combined numbering
  MPPRgbChoice choice;
  MPPConverter group;
};

Chosen Choose(const MPPConvContext* ctx, const MRECT& band) {
  // The 24-bit group is asked first and the 32-bit group only if it declines, so the order matters
  // where both could serve. Rows of the second table are shifted by k24RowCount to keep the two
  // numberings apart.
  const MPPRgbChoice c24 = RGB24_Select(ctx);
  if (c24.member != nullptr) return {c24.row, c24, ANY_ANY_C_FAST_R8G8B8};
  const MPPRgbChoice c32 = YUV_RGB32_Select(ctx, band);
  if (c32.member != nullptr) return {k24RowCount + c32.row, c32, YUV_RGB32_C_FAST};
  return {-1, c32, nullptr};
}

// Installed in place of each pass's converter, it handles one band according to g_run. kGroup and
// kModel make the same choice for the same band, so their pictures differ only if a member and its
// model do.
MERR_CODE Convert(const MRECT* b, const int32_t dp[3], const int32_t sp[3], uint8_t* dst[3], uint8_t* src[3],
                  MPPPass* pass) {
  const MPPConvContext* ctx = pass->ctx;
  if (g_run == Run::kGeneric) return ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
  if (g_run == Run::kForced) {
    // A failed member is recorded as a test failure, yet success is returned so the conversion
    // carries on.
    EXPECT_EQ(MPPRunRgbChoice(g_forced, b, dp, sp, dst, src, ctx), MERR_NONE);
    return MERR_NONE;
  }
  const Chosen k = Choose(ctx, *b);
  // A 1:1 member whose band reaches past the clip leaves it to the chain.
  const bool served = k.group != nullptr && (!k.choice.unit || yuvk::UnitInsideClip(*b, ctx->pass));
  // Both the group and the model run take this route, so unserved bands match by construction.
  // They aren't recorded in g_calledNow either, and a case made only of such bands is skipped.
  if (!served) return ANY_ANY_Bilinear_No_Table(b, dp, sp, dst, src, ctx);
  if (g_run == Run::kGroup) {
    g_rows.insert(k.row);
    g_members.insert(k.choice.name);
    g_calledNow.insert(k.choice.name);
    EXPECT_EQ(k.group(b, dp, sp, dst, src, ctx), MERR_NONE);
    return MERR_NONE;
  }
  const auto it = Rules().find(k.choice.name);
  if (it == Rules().end()) {
    ADD_FAILURE() << "no model for " << k.choice.name;
    return MERR_NONE;
  }
  // Members writing planar YUV have no model of their own. The generic converter stands in, which
  // fits because their rules are all marked kYes.
  if (it->second.kind == Kind::kToYuv) return ANY_ANY_C_SLOW(b, dp, sp, dst, src, ctx);
  Model(b, dp, dst, src, sp, ctx, it->second);
  return MERR_NONE;
}

// Plain; a source window at (1, 2) of a larger image with a clip inside
// it; brightness and contrast at their limits.
enum class Variant { kPlain, kClipped, kAdjusted };

// The sizes are those given to the set-up. The source picture in memory is larger, and block may
// hold kForced4x4 as well as a real request.
struct Case {
  uint32_t src, dst;
  int32_t sw, sh, dw, dh;
  uint32_t orientation, resample, block;
  bool crop;
  Variant variant;
};

// The set-up lowers a 4x4 request to 2x2 for a scaled turned pass; the
// rows for the 4x4 unit in those orientations are reached by forcing it
// back into the pass's context.
constexpr uint32_t kForced4x4 = 5;

// Returns false when the set-up refuses the pair.
bool RunCase(const Case& k, Image* out, Run run, Image& src) {
  // The caller's picture has two more columns and three more rows than declared here, so the
  // clipped variant's shifted window still lies within it.
  MPP_IMAGEINFO di = {k.dst, k.dw, k.dh, nullptr}, si = {k.src, k.sw, k.sh, nullptr};
  MPP_PARAM param = mpp_test::Param(k.resample, k.orientation, k.block == kForced4x4 ? 3 : k.block);
  // An alpha that is neither 0 nor 255 makes a misplaced alpha byte easy to tell from a default
  // one.
  param.dwAlpha = 77;
  if (k.variant == Variant::kClipped) {
    param.lSrcOriginX = 1;
    param.lSrcOriginY = 2;
    // Left, top, right, bottom, the last two exclusive. The smallest source, 12 x 8, keeps columns
    // 2 to 10 and rows 3 to 7, so clamping is exercised on every side.
    param.rcSrcClip = {2, 3, k.sw - 1, k.sh};
  } else if (k.variant == Variant::kAdjusted) {
    param.lBrightness = 90;
    param.lContrast = 128;
    param.lSaturation = -60;
  }
  MPP_HANDLE h = nullptr;
  if (MPPCreate(&di, &si, &param, &h) != MERR_NONE) return false;
  // A conversion can have more than one pass, and unused slots are null. Each pass gets the
  // replacement converter, so a served band is checked in whichever pass it falls.
  for (MPPPass* pass : static_cast<MPPHandleRecord*>(h)->pPasses) {
    if (pass == nullptr) continue;
    pass->useOwnConverter = 1;
    pass->ownConverter = Convert;
    if (k.block == kForced4x4) pass->ctx->blockMode = 3;
  }
  g_run = run;
  *out = MakeImage(k.dst, k.dw, k.dh, 5);
  // The fixed seed gives every run of a case the same starting picture, so pixels outside a crop
  // can't cause a difference between runs.
  mpp_test::FillRandom(*out, 99);
  // The odd left and top put the crop off the 2x2 chroma grid. Even the smallest target, 7 x 5,
  // keeps 5 x 2 pixels.
  const MRECT rect = {1, 1, k.dw - 1, k.dh - 2};
  EXPECT_EQ(MPProcess(h, out->plane, k.crop ? &rect : nullptr, out->pitch, src.plane, src.pitch), MERR_NONE);
  MPPDestroy(h);
  return true;
}

// Where two pictures first differ, for the failure message.
std::string FirstDiff(const Image& a, const Image& b) {
  // Only the common length is compared, so the result is also empty when the sizes alone differ.
  // The offset is split by the plane's pitch, so the byte number counts bytes, not pixels.
  for (int p = 0; p < 3; ++p)
    for (size_t i = 0; i < a.data[p].size() && i < b.data[p].size(); ++i)
      if (a.data[p][i] != b.data[p][i])
        return " plane " + std::to_string(p) + " row " + std::to_string(i / a.pitch[p]) + " byte " +
               std::to_string(i % a.pitch[p]) + ": " + std::to_string(a.data[p][i]) + " vs " +
               std::to_string(b.data[p][i]);
  return "";
}

// The fields follow the order of Case, so a failing case can be rebuilt from the message. A block
// value of 5 is kForced4x4.
std::string Describe(const Case& k) {
  char s[160];
  std::snprintf(s, sizeof(s), "%08x->%08x %dx%d to %dx%d o%u r%u b%u%s v%d", k.src, k.dst, k.sw, k.sh, k.dw,
                k.dh, k.orientation, k.resample, k.block, k.crop ? " crop" : "", static_cast<int>(k.variant));
  return s;
}

// Runs each combination up to three times with the same source: through the selected members,
// through the generic converter and through the models. The members must always match the models,
// and must match the generic converter wherever the rules say so.
TEST(RgbGroups, MembersAgreeWithGenericOrTheirModel) {
  const uint32_t srcCodes[] = {MPAF_I420,         MPAF_I422V,        MPAF_I422H,        MPAF_I444,
                               MPAF_YV12,         MPAF_GRAY8,        MPAF_OTHERS_NV21,  MPAF_RGB24_R8G8B8,
                               MPAF_RGB24_B8G8R8, MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8};
  const uint32_t dstCodes[] = {MPAF_RGB24_R8G8B8, MPAF_RGB24_B8G8R8, MPAF_RGB32_R8G8B8, MPAF_RGB32_B8G8R8,
                               MPAF_I420,         MPAF_I422V,        MPAF_I422H,        MPAF_I444};
  struct Size {
    int32_t sw, sh, dw, dh;
  };
  // Three of the sizes are 1:1, one of them with odd edges. The others enlarge by unequal factors
  // on the two axes or shrink an odd size to an odd size.
  const Size sizes[] = {{16, 16, 16, 16}, {13, 9, 13, 9},  {16, 12, 24, 20},
                        {15, 11, 7, 5},   {12, 8, 30, 18}, {24, 16, 24, 16}};
  int compared = 0, againstGeneric = 0;
  for (uint32_t sc : srcCodes) {
    for (const Size& z : sizes) {
      // The whole source image holds the clipped variant's window at (1, 2).
      Image src = MakeImage(sc, z.sw + 2, z.sh + 3, 7);
      // Seeded by format and size, so all conversions of one source share one picture.
      mpp_test::FillRandom(src, sc ^ static_cast<uint32_t>(z.sw * 7 + z.sh));
      for (uint32_t dc : dstCodes)
        for (uint32_t o = 0; o < 8; ++o)
          for (uint32_t resample : {0u, MPP_RESAMPLE_BILINEAR})
            for (uint32_t block : {1u, 2u, 3u, MPP_BLOCK_AUTO, kForced4x4})
              for (int v = 0; v < 4; ++v) {
                // Forcing makes a difference only for scaled, turned passes, so upright and 1:1
                // cases are left out.
                if (block == kForced4x4 && (o == 0 || (z.sw == z.dw && z.sh == z.dh))) continue;
                // v stands for plain, cropped, clipped and adjusted in turn. The cropped and
                // adjusted cases run with the automatic block unit only.
                const bool crop = v == 1;
                const Variant variant = v == 2 ? Variant::kClipped : (v == 3 ? Variant::kAdjusted : Variant::kPlain);
                if ((crop || variant == Variant::kAdjusted) && block != MPP_BLOCK_AUTO) continue;
                // Odd orientations exchange the axes, so the target size is exchanged too and the
                // scaling per source axis stays the same: 16 x 12 to 24 x 20 becomes a 20 x 24
                // target.
                const bool t = (o & 1) != 0;
                const Case k = {sc, dc, z.sw, z.sh, t ? z.dh : z.dw, t ? z.dw : z.dh, o, resample, block, crop, variant};
                Image group, generic, model;
                g_calledNow.clear();
                // Skips pairs the set-up refuses and cases where no member ran, since those would
                // compare the fallback with itself. The group run must come first because it alone
                // fills g_calledNow.
                if (!RunCase(k, &group, Run::kGroup, src) || g_calledNow.empty()) continue;
                RunCase(k, &generic, Run::kGeneric, src);
                RunCase(k, &model, Run::kModel, src);
                std::string names;
                // One case can use several members, so every one of them has to agree with the
                // generic converter before the whole pictures are compared. A single kNo member,
                // or the clipped variant, rules that comparison out.
                bool allGeneric = variant != Variant::kClipped;
                for (const auto& n : g_calledNow) {
                  names += n + " ";
                  const Generic g = Rules().at(n).generic;
                  allGeneric = allGeneric && (g == Generic::kYes || (g == Generic::kNotNearest && resample != 0) ||
                                              (g == Generic::kNotNearest && z.sw == z.dw && z.sh == z.dh));
                }
                EXPECT_TRUE(mpp_test::SameData(group, model)) << names << Describe(k) << FirstDiff(group, model);
                if (allGeneric) {
                  EXPECT_TRUE(mpp_test::SameData(group, generic)) << names << Describe(k) << FirstDiff(group, generic);
                  ++againstGeneric;
                }
                ++compared;
              }
    }
  }
  // Guards against a test that passes by comparing little: it fails if too many rules are marked
  // as differing, and also if nothing was compared, since 0 > 0 is false.
  EXPECT_GT(againstGeneric, compared / 3);
  // Every row of the two selection tables and every member they name was used.
  std::string missing;
  for (int r = 0; r < k24RowCount + k32RowCount; ++r)
    if (!g_rows.count(r)) missing += "row " + std::to_string(r) + " ";
  // These members are run directly in UnselectedMembersMatchTheirTwins. The set only excuses their
  // absence here; it does not fail if a selector starts naming one.
  const std::set<std::string> unselected = {
      "RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_2x2", "RGB2RGBFast_RGB888_N_RESIZE_4x4_R90",
      "RGB2RGBFast_RGB888_N_RESIZE_4x4_R180",      "RGB2RGBFast_RGB888_N_RESIZE_4x4_HORIZONTAL",
      "RGB2RGBFast_Nearest",                       "RGB32toRGB32_Fast_Resample_4x4"};
  for (const auto& [name, rule] : Rules())
    if (!g_members.count(name) && !unselected.count(name)) missing += name + " ";
  EXPECT_TRUE(missing.empty()) << missing;
  std::printf("compared %d conversions (%d against the generic converter), %zu rows, %zu members\n", compared,
              againstGeneric, g_rows.size(), g_members.size());
}

// ---- Selection edge cases --------------------------------------------------------

// The first pass of a conversion, kept alive for its context.
struct Pass {
  // Owns the handle. ctx points into it, so it must not be used after this object is gone. If the
  // set-up fails, ctx stays null, and callers should check it before selecting.
  MPP_HANDLE h = nullptr;
  const MPPConvContext* ctx = nullptr;
  Pass(uint32_t dst, int32_t dw, int32_t dh, uint32_t src, int32_t sw, int32_t sh, const MPP_PARAM& p) {
    MPP_IMAGEINFO di = {dst, dw, dh, nullptr}, si = {src, sw, sh, nullptr};
    EXPECT_EQ(MPPCreate(&di, &si, &p, &h), MERR_NONE);
    if (h != nullptr) ctx = static_cast<MPPHandleRecord*>(h)->pPasses[0]->ctx;
  }
  ~Pass() { MPPDestroy(h); }
  // A copy would hold the same handle and destroy it a second time.
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
};

// The member the two groups choose, in chain order; "" when neither serves.
std::string Selected(const MPPConvContext* ctx, const MRECT& band) {
  // Asks in the same order as Choose but leaves out the clip check for 1:1 members, so it reports
  // the selectors' choice, not whether Convert would use it on that band.
  const MPPRgbChoice c24 = RGB24_Select(ctx);
  if (c24.member != nullptr) return c24.name;
  const MPPRgbChoice c32 = YUV_RGB32_Select(ctx, band);
  return c32.member != nullptr ? c32.name : "";
}

// Pins the choice itself, with no pixels converted. Many rows differ from a neighbour in one input
// only, such as the B24 to R24 exchange, served at block 3 and declined at block 1.
TEST(RgbGroups, SelectionEdgeCases) {
  constexpr uint32_t R24 = MPAF_RGB24_R8G8B8, B24 = MPAF_RGB24_B8G8R8, R32 = MPAF_RGB32_R8G8B8,
                     B32 = MPAF_RGB32_B8G8R8, BL = MPP_RESAMPLE_BILINEAR;
  struct Row {
    uint32_t src, dst;
    int32_t dw, dh;  // the source is 16 x 16
    // In orientation, 1 is transposed, 2 mirrored and 4 flipped, as the NV21 rows show.
    uint32_t resample, orientation, block;
    MRECT band;
    const char* want;
    const char* why;
  };
  // Bands are given by hand and needn't cover the target, because only their edges matter to the
  // selection. 12 is a multiple of 4 but not of 8, which is what separates the two I420 rows at
  // 1:1.
  const MRECT b16 = {0, 0, 16, 16}, b12 = {0, 0, 12, 12};
  const Row rows[] = {
      {B24, B24, 16, 16, 0, 0, 1, b16, "", "red-first copies at 1:1 go to the generic converter"},
      {R24, R24, 16, 16, 0, 0, 1, b16, "RGB2RGBFast_NORESAMPLE", "blue-first copies at 1:1 are served"},
      {R24, R24, 16, 17, 0, 0, 1, b16, "RGB2RGBFast_RGB888_N_RESIZE", "one step of 0x10000 alone is scaling"},
      {B24, R24, 32, 32, 0, 0, 3, b16, "BGR2RGBFast_RGB888_N_RESIZE_4x4", "the exchange, nearest in the 4x4 pass"},
      {B24, R24, 32, 32, 0, 0, 1, b16, "", "the exchange in any other pass"},
      {B24, R24, 16, 16, 0, 0, 3, b16, "", "the exchange at 1:1"},
      {B24, R24, 32, 32, BL, 0, 3, b16, "", "the exchange with bilinear sampling"},
      {R24, B24, 32, 32, 0, 0, 3, b16, "", "blue-first to red-first is never served"},
      {R24, MPAF_I420, 32, 32, 0, 0, 1, b16, "", "nearest scaling into planar YUV"},
      {R24, MPAF_I420, 32, 32, BL, 0, 1, b16, "RGB2YUVFast", "bilinear scaling into planar YUV"},
      {R24, MPAF_I420, 16, 16, 0, 0, 3, b16, "RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4", "1:1 upright in 4x4 blocks"},
      {R24, MPAF_I422H, 16, 16, 0, 0, 3, b16, "RGB2YUVFast_NORESAMPLE", "blocks only into I420"},
      {B24, MPAF_I420, 16, 16, 0, 0, 1, b16, "", "red-first sources into YUV"},
      {MPAF_OTHERS_NV21, R24, 16, 16, 0, 0, 1, b16, "NV21_To_RGB888_NoResample_1x1", "NV21 at 1:1"},
      {MPAF_OTHERS_NV21, R24, 16, 16, 0, 4, 1, b16, "NV21_To_RGB888_NoResample_1x1", "NV21 flipped"},
      {MPAF_OTHERS_NV21, R24, 16, 16, 0, 1, 1, b16, "", "NV21 transposed"},
      {MPAF_OTHERS_NV21, R24, 16, 16, 0, 2, 1, b16, "", "NV21 mirrored"},
      {MPAF_OTHERS_NV21, B24, 16, 16, 0, 0, 1, b16, "", "NV21 into red-first bytes"},
      {MPAF_OTHERS_NV21, R24, 32, 32, 0, 0, 1, b16, "", "NV21 scaled"},
      {MPAF_I420, R32, 16, 16, 0, 0, 3, b16, "I420toRGB32_Fast_NORESAMPLE", "1:1 blocks, edges multiples of 8"},
      {MPAF_I420, R32, 16, 16, 0, 0, 3, b12, "I420toRGB32_Any_Fast_1x1", "edges multiples of 4, not of 8"},
      {MPAF_OTHERS_NV21, R32, 16, 16, 0, 0, 1, b16, "", "NV21 at 1:1 into 32 bits"},
      {MPAF_OTHERS_NV21, B32, 32, 32, BL, 0, 1, b16, "NV21toBGR32_Fast_BilNear", "NV21 bilinear into BGR32"},
      {MPAF_OTHERS_NV21, B32, 32, 32, BL, 4, 1, b16, "", "NV21 bilinear, flipped"},
      {MPAF_OTHERS_NV21, B32, 32, 32, 0, 0, 1, b16, "", "NV21 nearest"},
      {MPAF_I444, B32, 32, 32, 0, 0, 1, b16, "I444toRGB32_Any_Fast_1x1", "I444 nearest into BGR32"},
      {MPAF_I444, B32, 16, 16, 0, 0, 1, b16, "I444toRGB32_Any_Fast_1x1", "I444 at 1:1 into BGR32"},
      {MPAF_I444, R32, 32, 32, 0, 0, 1, b16, "", "I444 into RGB32"},
      {MPAF_I444, B32, 32, 32, BL, 0, 1, b16, "", "I444 bilinear"},
      {MPAF_I444, B32, 32, 32, 0, 4, 1, b16, "", "I444 flipped"},
      {MPAF_I422H, R32, 32, 32, 0, 0, 1, b16, "I420toRGB32_Fast_BilNear", "4:2:2 nearest takes the interpolating member"},
      {R32, B32, 32, 32, 0, 0, 3, b16, "", "32-bit words between layouts"},
      {R32, R32, 32, 32, 0, 0, 3, b16, "RGB2RGBFast_RGBA_N_RESIZE_4x4", "32-bit words scaled, 4x4 request"},
      {B32, B32, 32, 32, 0, 0, 3, b16, "", "BGR32 words"},
      {R32, R24, 16, 16, 0, 0, 1, b16, "RGB2RGBFast_RGB32_TO_RGB24_NORESAMPLE", "32 to 24 bits at 1:1"},
      {R32, R24, 32, 32, 0, 0, 1, b16, "", "32 to 24 bits scaled"},
      {B32, R24, 16, 16, 0, 0, 1, b16, "", "BGR32 to 24 bits"},
  };
  for (const Row& r : rows) {
    Pass pass(r.dst, r.dw, r.dh, r.src, 16, 16, mpp_test::Param(r.resample, r.orientation, r.block));
    ASSERT_NE(pass.ctx, nullptr) << r.why;
    // want is compared as text, and an empty string means that neither group serves the
    // conversion.
    EXPECT_EQ(Selected(pass.ctx, r.band), r.want) << r.why;
  }
}

// Runs the conversion with every band handed to one member (as its group
// would call it).
Image ForcedRun(MPPRgbMember member, bool unit, uint32_t src, uint32_t dst, int32_t dw, int32_t dh, MPP_PARAM p,
                Image& in) {
  // A null member selects the generic converter below, so one helper produces both sides of a
  // comparison. Selection is bypassed altogether: the caller must pass a member that suits the
  // formats, scaling and orientation, and must set unit for 1:1 members.
  g_forced = {0, "forced", member, unit, 0};
  MPP_IMAGEINFO di = {dst, dw, dh, nullptr}, si = {src, in.w, in.h, nullptr};
  MPP_HANDLE h = nullptr;
  EXPECT_EQ(MPPCreate(&di, &si, &p, &h), MERR_NONE);
  auto* pass = static_cast<MPPHandleRecord*>(h)->pPasses[0];
  pass->useOwnConverter = 1;
  pass->ownConverter = Convert;
  g_run = member != nullptr ? Run::kForced : Run::kGeneric;
  Image out = MakeImage(dst, dw, dh, 3);
  // The same fill on every call keeps untouched bytes equal between two runs.
  mpp_test::FillRandom(out, 5);
  EXPECT_EQ(MPProcess(h, out.plane, nullptr, out.pitch, in.plane, in.pitch), MERR_NONE);
  MPPDestroy(h);
  return out;
}

// The exported members no selector row names write what their selected
// twins (or the generic converter) write for the orientation they serve.
TEST(RgbGroups, UnselectedMembersMatchTheirTwins) {
  Image rgb = MakeImage(MPAF_RGB24_R8G8B8, 12, 8, 3);
  mpp_test::FillRandom(rgb, 21);
  struct Twin {
    MPPRgbMember member, twin;  // twin null: the generic converter
    uint32_t orientation;
    const char* name;
  };
  // The members on the left with a built-in orientation ignore the pass's flags, while their twin
  // reads them, so the orientation listed must be the one the member has built in. The last entry
  // has no such twin and is held to the generic converter.
  const Twin twins[] = {
      {RGB2RGBFast_RGB888_N_RESIZE_4x4_R180, RGB2RGBFast_RGB888_N_RESIZE_4x4, 2, "R180"},
      {RGB2RGBFast_RGB888_N_RESIZE_4x4_HORIZONTAL, RGB2RGBFast_RGB888_N_RESIZE_4x4, 6, "HORIZONTAL"},
      {RGB2RGBFast_RGB888_N_RESIZE_4x4_R90, RGB2RGBFast_RGB888_N_RESIZE_4x4, 3, "R90"},
      {RGB2RGBFast_RGB888_N_RESIZE_4x4_R90, RGB2RGBFast_RGB888_N_RESIZE_4x4, 7, "R90 flipped"},
      {RGB2RGBFast_Nearest, nullptr, 5, "clamped nearest"},
  };
  for (const Twin& t : twins) {
    const bool T = (t.orientation & 1) != 0;
    const MPP_PARAM p = mpp_test::Param(0, t.orientation, 2);
    // Transposed cases swap the target to 12 x 20. From the 12 x 8 source, every case therefore
    // enlarges both axes by 5/3 and 3/2, or by 5/2 and 1 when the sides are not exchanged with the
    // axes.
    const Image a = ForcedRun(t.member, false, MPAF_RGB24_R8G8B8, MPAF_RGB24_R8G8B8, T ? 12 : 20, T ? 20 : 12, p, rgb);
    const Image b = ForcedRun(t.twin, false, MPAF_RGB24_R8G8B8, MPAF_RGB24_R8G8B8, T ? 12 : 20, T ? 20 : 12, p, rgb);
    EXPECT_TRUE(mpp_test::SameData(a, b)) << t.name << FirstDiff(a, b);
  }
  // RGB to I420 in 2x2 blocks as in 4x4 blocks, on bands of either size.
  const MPP_PARAM p = mpp_test::Param(0, 0, 1);
  // Equal sizes and orientation 0 make this a 1:1 upright pass, the only kind these two members
  // handle.
  const Image a = ForcedRun(RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_2x2, true, MPAF_RGB24_R8G8B8, MPAF_I420, 12, 8, p, rgb);
  const Image b = ForcedRun(RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4, true, MPAF_RGB24_R8G8B8, MPAF_I420, 12, 8, p, rgb);
  EXPECT_TRUE(mpp_test::SameData(a, b)) << FirstDiff(a, b);
  // The 2x2 word copier as the selected 4x4 one.
  Image words = MakeImage(MPAF_RGB32_R8G8B8, 12, 8, 4);
  mpp_test::FillRandom(words, 22);
  const MPP_PARAM q = mpp_test::Param(0, 3, 3);
  // Orientation 3 exchanges the axes, so the source width of 12 becomes the height of 28 and the
  // height of 8 becomes the width of 20.
  const Image c = ForcedRun(RGB32toRGB32_Fast_Resample_4x4, false, MPAF_RGB32_R8G8B8, MPAF_RGB32_R8G8B8, 20, 28, q, words);
  const Image d = ForcedRun(RGB2RGBFast_RGBA_N_RESIZE_4x4, false, MPAF_RGB32_R8G8B8, MPAF_RGB32_R8G8B8, 20, 28, q, words);
  EXPECT_TRUE(mpp_test::SameData(c, d)) << FirstDiff(c, d);
}

// BT.601 limited range from the standard's 16.16 coefficients, truncated.
uint8_t Cb601(int r, int g, int b) { return static_cast<uint8_t>((-9676 * r - 18999 * g + 28672 * b + (128 << 16)) >> 16); }
// The three weights sum to -3, as do those of Cb, so with truncation a grey other than black gives
// 127 instead of 128. For (200, 100, 50) the sum is 11488658, which is 175 after the shift.
uint8_t Cr601(int r, int g, int b) { return static_cast<uint8_t>((28672 * r - 24012 * g - 4663 * b + (128 << 16)) >> 16); }

// Chroma of a 2x2 block into I420 comes from its bottom-right pixel alone.
TEST(RgbGroups, BlockChromaFromTheBottomRightPixel) {
  Image rgb = MakeImage(MPAF_RGB24_R8G8B8, 4, 4, 0);
  // Only the last pixel gives the expected result: its Cb is 91, while the top-left pixel would
  // give 133, so a member sampling the wrong corner is caught.
  const uint8_t block[4][3] = {{10, 20, 30}, {0, 0, 0}, {0, 0, 0}, {200, 100, 50}};  // R, G, B
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const uint8_t* c = block[(y & 1) * 2 + (x & 1)];
      uint8_t* d = rgb.plane[0] + y * rgb.pitch[0] + 3 * x;
      // The table lists red first, but R8G8B8 pixels are stored blue first.
      d[0] = c[2], d[1] = c[1], d[2] = c[0];
    }
  // The third member serves any orientation and is not tied to blocks, yet it must pick the same
  // pixel.
  for (MPPRgbMember m : {RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_2x2, RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4,
                         RGB2YUVFast_NORESAMPLE}) {
    const Image out = ForcedRun(m, true, MPAF_RGB24_R8G8B8, MPAF_I420, 4, 4, mpp_test::Param(0, 0, 3), rgb);
    for (int32_t i = 0; i < 2; ++i)
      for (int32_t j = 0; j < 2; ++j) {
        EXPECT_EQ(out.at(1, i, j), Cb601(200, 100, 50));
        EXPECT_EQ(out.at(2, i, j), Cr601(200, 100, 50));
      }
  }
}

// 4:2:2 with nearest scaling into RGB32 takes the interpolating member,
// which interpolates at the nearest positions: on a smooth picture it
// stays within a luma step of the generic converter's nearest samples.
TEST(RgbGroups, NearestFourTwoTwoInterpolatesCloseToNearest) {
  // This layout halves chroma across only, so its chroma planes are 6 x 8 for a 12 x 8 picture.
  Image src = MakeImage(MPAF_I422H, 12, 8, 2);
  // A gentle ramp from 60 to 107 keeps neighbouring samples close, so interpolating can shift the
  // result only slightly. Random data would make the bound below meaningless.
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x) src.at(0, x, y) = static_cast<uint8_t>(60 + 3 * x + 2 * y);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      src.at(1, x, y) = static_cast<uint8_t>(110 + 2 * x);
      src.at(2, x, y) = static_cast<uint8_t>(140 - y);
    }
  const MPP_PARAM p = mpp_test::Param(0, 0, 1);
  // Confirms first that the selector really picks this member for the conversion, since ForcedRun
  // would run it regardless.
  Pass pass(MPAF_RGB32_R8G8B8, 30, 20, MPAF_I422H, 12, 8, p);
  ASSERT_EQ(Selected(pass.ctx, {0, 0, 30, 20}), "I420toRGB32_Fast_BilNear");
  const Image fast = ForcedRun(I420toRGB32_Fast_BilNear, false, MPAF_I422H, MPAF_RGB32_R8G8B8, 30, 20, p, src);
  const Image generic = ForcedRun(nullptr, false, MPAF_I422H, MPAF_RGB32_R8G8B8, 30, 20, p, src);
  int worst = 0, differing = 0;
  // Walks every byte of the plane; padding adds nothing because both runs start from the same
  // fill.
  for (size_t i = 0; i < fast.data[0].size(); ++i) {
    const int d = std::abs(fast.data[0][i] - generic.data[0][i]);
    worst = std::max(worst, d);
    differing += d != 0;
  }
  // If nothing differed, the member would be sampling like the generic converter and its
  // kNotNearest rule would be wrong.
  EXPECT_GT(differing, 0);  // it does interpolate
  EXPECT_LE(worst, 5);      // three luma levels through the 1.164 gain, and a rounding step
  std::printf("4:2:2 nearest through the interpolating member: %d bytes differ, at most by %d\n", differing, worst);
}

}  // namespace
