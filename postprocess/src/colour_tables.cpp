// Colour tables of a conversion pass: the 16.16 matrices of BT.601/BT.709
// in full and limited range, the contrast/saturation gains, and the three
// table layouts the converters index.
#include "colour_tables.h"

#include <cstdint>
#include <cstring>

#include "platform/mmem.h"

namespace {

// One matrix row in 16.16. The offsets are stored as magnitudes: oR and oB are subtracted and oG
// is added. Each folds in the chroma centre of 128 and, in limited range, the black level of 16.
// For BT.601 full, oR is about 128 * crR.
struct YuvToRgbRow {
  int32_t gY, crR, crG, cbB, cbG, oR, oG, oB;
};
// BT.601 full, BT.709 full, BT.709 limited, BT.601 limited.
constexpr YuvToRgbRow kYuvToRgb[4] = {
    {65536, 91881, 46802, 116130, 22554, 11760828, 8877496, 14864613},
    {65536, 103206, 30677, 121609, 12275, 13210380, 5497894, 15565901},
    {76605, 117952, 35062, 138982, 14031, 16323497, 5058226, 19015401},
    {76605, 105048, 53510, 132796, 25788, 14671780, 8924535, 18223517},
};

// 16.16 weights, all stored positive. uR, uG, vG and vB are negated when the table is built.
struct RgbToYuvRow {
  int32_t yR, yG, yB, uR, uG, uB, vR, vG, vB;
};
// The rows follow the same order as kYuvToRgb, because MatrixRow indexes both.
constexpr RgbToYuvRow kRgbToYuv[4] = {
    {19595, 38470, 7471, 11058, 21710, 32768, 32768, 27439, 5329},
    {13933, 46871, 4732, 7510, 25258, 32768, 32768, 29766, 3005},
    {11921, 40095, 4050, 6573, 22099, 28672, 28672, 26044, 2629},
    {16763, 32910, 6391, 9676, 18999, 28672, 28672, 24012, 4663},
};

// Row of a colour space; anything unknown is BT.601 limited, recorded so.
int MatrixRow(uint32_t* colorSpace) {
  switch (*colorSpace) {
    case MPP_CS_601_FULL: return 0;
    case MPP_CS_709_FULL: return 1;
    case MPP_CS_709_LIMITED: return 2;
    default: *colorSpace = MPP_CS_601_LIMITED; return 3;
  }
}

// Negative settings count half, so -128 becomes -64 and brings a gain of (level + 64) * 4 to
// exactly 0. The shift rounds down, so -1 stays -1.
int32_t HalfIfNegative(int32_t level) { return level < 0 ? (level >> 1) : level; }

uint32_t U32(int64_t v) { return static_cast<uint32_t>(v); }
int32_t I32(uint32_t v) { return static_cast<int32_t>(v); }

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The context owns the block and MPPFreePass releases it. lutSize changes only on success.
uint8_t* AllocTable(MPPConvContext* ctx, uint32_t size) {
  ctx->lut = static_cast<uint8_t*>(MMemAlloc(nullptr, size));
  if (ctx->lut == nullptr) return nullptr;
  std::memset(ctx->lut, 0, size);
  ctx->lutSize = size;
  return ctx->lut;
}

// Lays out clamp bytes, then 256 32-bit entries each for Y, Cb and Cr. The top 12 bits of a sum
// index the clamp bytes. Neutral BT.601 full with Y = Cb = 128: y gives 128 and cb gives 512 for
// blue, so t[640] = 128.
MERR_CODE BuildYuvToRgb(MPPConvContext* ctx) {
  const int32_t b = ctx->param.lBrightness;
  if (ctx->srcFmt.cls == MPP_CLASS_GRAY) {
    ctx->param.lContrast = 0;
    ctx->param.lSaturation = 0;
  }
  // Read after the gray case has zeroed the settings, so that the zeros take effect.
  const int32_t c = ctx->param.lContrast;
  const int32_t s = ctx->param.lSaturation;
  const YuvToRgbRow& m = kYuvToRgb[MatrixRow(&ctx->srcFmt.colorSpace)];

  const int32_t g = MPPScaleCoef(c, s, m.gY, false);
  const int32_t kR = MPPScaleCoef(c, s, m.crR, true);
  const int32_t kCbG = MPPScaleCoef(c, s, -m.cbG, true);
  const int32_t kCrG = MPPScaleCoef(c, s, -m.crG, true);
  const int32_t kB = MPPScaleCoef(c, s, m.cbB, true);
  const int32_t fR = MPPScaleOffset(c, s, I32(U32(int64_t{m.gY} * b - m.oR)), m.crR);
  // Green carries its rounding half through the contrast scaling, whereas red and blue get theirs
  // when rs and bs are formed. Both chroma terms pull green down, hence the negative coefficient.
  const int32_t fG = MPPScaleOffset(c, s, I32(U32(int64_t{m.gY} * b + m.oG + 32768)),
                                    -m.cbG - m.crG);
  const int32_t fB = MPPScaleOffset(c, s, I32(U32(int64_t{m.gY} * b - m.oB)), m.cbB);

  const bool rgb16 = ctx->dstFmt.bitCount == 16;
  uint32_t shift[3], bias[3];
  for (int ch = 0; ch < 3; ++ch) {
    if (rgb16) {
      // The bias counts entries of the reduced clamp table. Five bits use 64 entries of underflow
      // room; six bits use 288, which is the 160 five-bit entries to skip plus 128 of underflow
      // room.
      shift[ch] = ctx->dstChanBits[ch] == 5 ? 3 : 2;
      bias[ch] = ctx->dstChanBits[ch] == 5 ? 64 : 288;
    } else {
      shift[ch] = 0;
      bias[ch] = 512;
    }
  }
  const uint32_t size = rgb16 ? kClampBytes16 + 3072 : kClampBytes + 3072;
  uint8_t* t = AllocTable(ctx, size);
  if (t == nullptr) return MERR_NO_MEMORY;
  if (rgb16) {
    for (int k = 0; k < 160; ++k) t[k] = static_cast<uint8_t>(k < 64 ? 0 : (k - 64 > 31 ? 31 : k - 64));
    for (int k = 0; k < 320; ++k)
      t[160 + k] = static_cast<uint8_t>(k < 128 ? 0 : (k - 128 > 63 ? 63 : k - 128));
  } else {
    for (int k = 0; k < 1280; ++k) t[k] = ClampByte(k - 512);
  }
  // Indices count 32-bit entries. Both clamp sizes, 480 and 1280, must stay multiples of 4, or
  // these divisions and the uint32_t pointers below would be off.
  ctx->lutYIndex = (size - 3072) / 4;
  ctx->lutCbIndex = (size - 2048) / 4;
  ctx->lutCrIndex = (size - 1024) / 4;

  const uint32_t rs = (bias[0] << (shift[0] + 16)) + U32(fR) + 32768u;
  const uint32_t gs = (bias[1] << (shift[1] + 16)) + U32(fG);
  const uint32_t bs = (bias[2] << (shift[2] + 16)) + U32(fB) + 32768u;
  uint32_t* y = reinterpret_cast<uint32_t*>(t + (size - 3072));
  uint32_t* cb = reinterpret_cast<uint32_t*>(t + (size - 2048));
  uint32_t* cr = reinterpret_cast<uint32_t*>(t + (size - 1024));
  for (uint32_t i = 0; i < 256; ++i) {
    y[i] = (i * U32(g)) << 4;
    // Blue's contribution sits in the upper 16 bits with four fraction bits, and the mask keeps
    // its lower fraction out of green's half. Blue's bias is in cb, red's and green's in cr, so
    // adding one entry of each table counts every bias once.
    const uint32_t cbHigh = ((bs + i * U32(kB)) << 4) & 0xFFFF0000u;
    const uint32_t cbLow = U32(I32(i * U32(kCbG)) >> 12) & 0xFFFFu;
    cb[i] = cbHigh | cbLow;
    const uint32_t crHigh = ((rs + i * U32(kR)) << 4) & 0xFFFF0000u;
    const uint32_t crLow = U32(I32(gs + i * U32(kCrG)) >> 12) & 0xFFFFu;
    cr[i] = crHigh | crLow;
  }
  return MERR_NONE;
}

MERR_CODE BuildRgbToYuv(MPPConvContext* ctx) {
  const RgbToYuvRow& m = kRgbToYuv[MatrixRow(&ctx->dstFmt.colorSpace)];
  // Must follow MatrixRow, which may have rewritten the colour space.
  const bool limited = (ctx->dstFmt.colorSpace & 3u) == 1;
  uint8_t* bytes = AllocTable(ctx, 8192);
  if (bytes == nullptr) return MERR_NO_MEMORY;
  int32_t* t = reinterpret_cast<int32_t*>(bytes);
  for (int32_t v = 0; v < 256; ++v) {
    // The offsets 16 and 128 sit in one term of each sum, so adding the terms applies them once.
    // Table 5 serves both U from blue and V from red.
    t[0 * 256 + v] = v * m.yR + (limited ? 16 * 65536 : 0);
    t[1 * 256 + v] = v * m.yG;
    t[2 * 256 + v] = v * m.yB;
    t[3 * 256 + v] = -v * m.uR;
    t[4 * 256 + v] = -v * m.uG;
    t[5 * 256 + v] = 128 * 65536 + v * m.vR;  // uB equals vR in every row
    t[6 * 256 + v] = -v * m.vG;
    t[7 * 256 + v] = -v * m.vB;
  }
  return MERR_NONE;
}

// Fills t[i] with (i * k + f) rounded to an integer and clamped to a byte; k and f are 16.16.
void FillRange(uint8_t* t, int32_t k, int32_t f) {
  const int64_t first = int64_t{f} + 32768, span = 255 * int64_t{k}, last = first + span;
  if (first >= INT32_MIN && first <= INT32_MAX && last >= INT32_MIN && last <= INT32_MAX && span >= -INT32_MAX &&
      span <= INT32_MAX) {
    // Every product i k and every sum fits 32 bits (the ends bound the
    // sums): the same values in a loop that vectorises.
    const int32_t base = static_cast<int32_t>(first);
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t v = (base + i * k) >> 16;
      t[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    return;
  }
  for (int64_t i = 0; i < 256; ++i) t[i] = ClampByte((f + 32768 + i * k) >> 16);
}

// Whether prior holds the range table that ctx would build.
bool SameRangeTable(const MPPConvContext* ctx, const MPPConvContext* prior) {
  // Compares with the spaces recorded before the build, since BuildRangeTable may rewrite those in
  // the formats.
  return prior != nullptr && prior->kind == MPP_KIND_YUV_YUV && prior->rangeAdjust != 0 && prior->lut != nullptr &&
         prior->lutSize == 512 && prior->rangeSrcCs == ctx->srcFmt.colorSpace &&
         prior->rangeDstCs == ctx->dstFmt.colorSpace && prior->param.lBrightness == ctx->param.lBrightness &&
         prior->param.lContrast == ctx->param.lContrast && prior->param.lSaturation == ctx->param.lSaturation;
}

MERR_CODE BuildRangeTable(MPPConvContext* ctx, const MPPConvContext* prior) {
  const int32_t b = ctx->param.lBrightness;
  const int32_t c = ctx->param.lContrast;
  const int32_t s = ctx->param.lSaturation;
  // Evaluated before the colour spaces below can change.
  const bool same = SameRangeTable(ctx, prior);
  uint8_t* t = AllocTable(ctx, 512);
  if (t == nullptr) return MERR_NO_MEMORY;
  uint32_t& srcCs = ctx->srcFmt.colorSpace;
  uint32_t& dstCs = ctx->dstFmt.colorSpace;
  ctx->rangeSrcCs = srcCs;
  ctx->rangeDstCs = dstCs;
  if (same) {
    // The bytes are copied, not shared, because each context frees its own table. The prior's
    // final colour spaces come along, as a fresh build would have set them.
    std::memcpy(t, prior->lut, 512);
    srcCs = prior->srcFmt.colorSpace;
    dstCs = prior->dstFmt.colorSpace;
    return MERR_NONE;
  }
  // Full to limited: neutral luma 0 becomes 16 and 255 becomes 234. Chroma shrinks by 0.875 about
  // its centre: 128 * 0.875 + 16 = 128.
  if ((srcCs & 2u) != 0 && (dstCs & 1u) != 0) {
    FillRange(t, MPPScaleCoef(c, s, 56066, false), MPPScaleOffset(c, s, (b + 16) * 65536, 0));
    FillRange(t + 256, MPPScaleCoef(c, s, 57344, true), MPPScaleOffset(c, s, 16 * 65536, 57344));
  } else if ((srcCs & 1u) != 0 && (dstCs & 2u) != 0) {
    // Limited to full: 1225728 is 16 * 76608, so luma 16 lands on 0, while 235 reaches 256 and is
    // clamped to 255.
    FillRange(t, MPPScaleCoef(c, s, 76608, false), MPPScaleOffset(c, s, b * 65536 - 1225728, 0));
    FillRange(t + 256, MPPScaleCoef(c, s, 74901, true), MPPScaleOffset(c, s, -1198372, 74901));
  } else {
    // No range change: the ramps carry just the adjustments, and both spaces are recorded with low
    // bits 01.
    srcCs = (srcCs & ~3u) + 1;
    dstCs = (dstCs & ~3u) + 1;
    FillRange(t, MPPScaleCoef(c, s, 65536, false), MPPScaleOffset(c, s, b * 65536, 0));
    FillRange(t + 256, MPPScaleCoef(c, s, 65536, true), MPPScaleOffset(c, s, 0, 65536));
  }
  return MERR_NONE;
}

}  // namespace

// Computes a * b / 256, rounding halves away from zero. Splitting b avoids a 64-bit product; a
// should be the small gain, as ua * 255 must fit 32 bits. Negating as unsigned also handles
// INT32_MIN.
int32_t MPPFixMul(int32_t a, int32_t b) {
  const uint32_t ua = a < 0 ? 0u - U32(a) : U32(a);
  const uint32_t ub = b < 0 ? 0u - U32(b) : U32(b);
  const uint32_t r = ua * (ub >> 8) + ((ua * (ub & 255u) + 128u) >> 8);
  return (a < 0) != (b < 0) ? I32(0u - r) : I32(r);
}

// Gains are in 1/256 units: a setting of -128 gives 0, 0 gives 256 (unchanged) and 128 gives 768
// (three times).
int32_t MPPScaleCoef(int32_t contrast, int32_t saturation, int32_t k, bool chroma) {
  const int32_t gc = (HalfIfNegative(contrast) + 64) * 4;
  if (!chroma) return MPPFixMul(gc, k);
  const int32_t gs = (HalfIfNegative(saturation) + 64) * 4;
  return MPPFixMul(gc, MPPFixMul(gs, k));
}

int32_t MPPScaleOffset(int32_t contrast, int32_t saturation, int32_t offset, int32_t k) {
  // Keeps chroma 128 fixed as saturation changes the slope. For k = 65536, offset 0 and saturation
  // 128, the slope is 3 and this gives -256.0, so 128 * 3 - 256 = 128.
  const int32_t v = I32(U32(offset) + U32(I32(U32(-4 * HalfIfNegative(saturation)) * U32(k)) >> 1));
  // Contrast then pivots on output level 128 (0x800000 in 16.16). At contrast -128 the result is
  // exactly 128, a flat mid level, because the slope is 0 as well.
  return I32(U32(v) + U32(MPPFixMul(-4 * HalfIfNegative(contrast), I32(0x800000u - U32(v)))));
}

// Needs the kind, rangeAdjust and clamped adjustments set beforehand. Where no table is built, lut
// is left untouched.
MERR_CODE MPPBuildColourTable(MPPConvContext* ctx, const MPPConvContext* prior) {
  switch (ctx->kind) {
    case MPP_KIND_YUV_RGB: return BuildYuvToRgb(ctx);
    case MPP_KIND_RGB_YUV: return BuildRgbToYuv(ctx);
    case MPP_KIND_YUV_YUV: return ctx->rangeAdjust != 0 ? BuildRangeTable(ctx, prior) : MERR_NONE;
    default: return MERR_NONE;
  }
}
