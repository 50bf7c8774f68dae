// The YUV_RGB32_C_FAST group selector, sixth in the chain: planar 4:2:0
// and 4:2:2, YV12, I444, NV21 and grey sources into 32-bit RGB32 or BGR32
// by sampling, orientation, block unit (the pass's, and for three cases
// the one the pass was created for) and source class; and RGB32 words
// copied with nearest scaling. Everything else goes on down the chain.
#include "yuv_rgb32_selector.h"

namespace {

using u32 = uint32_t;
using namespace rgbsel;

// The word size both layouts must report for a plain word copy; YUV sources have it tested on the
// destination alone.
constexpr u32 kWordBits = kRgb32Bits;

// What every rule below tests, read once.
struct Case {
  u32 o;       // orientation bits
  bool one;    // 1:1
  bool bl;     // bilinear
  // False for both 4:2:2 classes as well, so a rule that asks for it keeps them away from the
  // 4:2:0 block members.
  bool i420;   // source class I420
  u32 B, PB;   // the pass's block unit, and the one it was created for
  bool turned;  // transpose with mirror, flip either way
};

// Always yields a member: whatever misses the upright I420 4x4 case falls to one that takes its
// orientation from the context, so mirrors and turns need no rows of their own.
MPPRgbChoice ToBgr32(const Case& k) {
  if (k.one)
    return k.o == 0 && k.B == kBlock4x4 && k.i420
               ? OPTA_RGB_PICK(k32RowBgrUnitBlocks, I420toBGR32_Fast_NORESAMPLE, true)
               : OPTA_RGB_PICK(k32RowBgrUnit, I420toBGR32_Any_Fast_1x1, true);
  if (k.bl) return OPTA_RGB_PICK(k32RowBgrBilinear, I420toBGR32_Fast_BilNear, false);
  return k.o == 0 && k.B == kBlock4x4 && k.i420 ? OPTA_RGB_PICK(k32RowBgrNearestBlocks, I420toBGR32_Fast_4x4, false)
                                                : OPTA_RGB_PICK(k32RowBgrNearest, I420toBGR32_Any_Fast_1x1, false);
}

// OR-ing the edges keeps any low bit set in one of them, so a single odd edge fails the band: 0,
// 0, 1920, 1080 passes, while a bottom of 1084 leaves 4 and fails.
bool EdgesOf8(const MRECT& b) { return ((b.left | b.top | b.right | b.bottom) & 7) == 0; }

// The block members share one chroma pair per 2x2 block, which would drop chroma rows or columns
// of a 4:2:2 source; hence the I420 test ahead of them. Only the upright block case looks at the
// band.
MPPRgbChoice ToRgb32Unit(const Case& k, const MRECT& band) {
  if (k.o == 0) {
    if (!k.i420) return OPTA_RGB_PICK(k32RowUnitNotI420, I420toRGB32_Any_Fast_1x1, true);
    if (k.B != kBlock4x4) return OPTA_RGB_PICK(k32RowUnitPixels, I420toRGB32_Fast_NORESAMPLE_1x1, true);
    return EdgesOf8(band) ? OPTA_RGB_PICK(k32RowUnitBlocks, I420toRGB32_Fast_NORESAMPLE, true)
                          : OPTA_RGB_PICK(k32RowUnitEdgesOff8, I420toRGB32_Any_Fast_1x1, true);
  }
  // The block member has the transposed and mirrored orientation built in, so no other orientation
  // may reach it.
  if (k.turned)
    return k.B == kBlock4x4 && k.i420 ? OPTA_RGB_PICK(k32RowUnitTurnedBlocks, I420toRGB32_Fast_NORESAMPLE_90, true)
                                      : OPTA_RGB_PICK(k32RowUnitTurned, I420toRGB32_Any_Fast_1x1, true);
  return OPTA_RGB_PICK(k32RowUnitOriented, I420toRGB32_Any_Fast_1x1, true);
}

MPPRgbChoice ToRgb32Scaled(const Case& k) {
  if (k.turned) {
    if (!k.bl && k.i420)
      return k.B == kBlock4x4 ? OPTA_RGB_PICK(k32RowTurnedNearestBlocks, I420toRGB32_Fast_90, false)
                              : OPTA_RGB_PICK(k32RowTurnedNearest, I420toRGB32_Fast_90_1x1, false);
    // Reached by bilinear passes and by 4:2:2 sources on nearest ones; the member reads the
    // context's bilinear flag and centres its columns only when that is set.
    return OPTA_RGB_PICK(k32RowTurnedInterpolated, I420toRGB32_Fast_BilNear, false);
  }
  if (k.o == 0) {
    if (!k.bl && k.i420 && k.B == kBlock4x4) return OPTA_RGB_PICK(k32RowNearestBlocks, I420toRGB32_Fast, false);
    // This choice goes by the creation block unit, unlike the nearest one above, which goes by the
    // pass's.
    if (k.bl)
      return k.PB == kBlock4x4 && k.i420 ? OPTA_RGB_PICK(k32RowBilinearBlocks, I420toRGB32_R0_Fast_BilNear_4x4, false)
                                         : OPTA_RGB_PICK(k32RowBilinear, I420toRGB32_Fast_BilNear, false);
    // 4:2:2 sources with nearest scaling take the interpolating member,
    // which then interpolates at the nearest positions.
    return k.i420 ? OPTA_RGB_PICK(k32RowNearestPixels, I420toRGB32_Fast_1x1, false)
                  : OPTA_RGB_PICK(k32RowNearestNotI420, I420toRGB32_Fast_BilNear, false);
  }
  // Left here are mirrors, flips, half turns and transposes without a mirror; both members take
  // the orientation from the context.
  return k.bl ? OPTA_RGB_PICK(k32RowOrientedBilinear, I420toRGB32_Fast_BilNear, false)
              : OPTA_RGB_PICK(k32RowOrientedNearest, I420toRGB32_Any_Fast_1x1, false);
}

MPPRgbChoice Words(const MPPConvContext* c, const Case& k) {
  const MPPPlaneLayout& sl = c->pass.srcPlanes;
  const MPPPlaneLayout& dl = c->pass.dstPlanes;
  // The member copies each word unchanged, so every channel must sit at the same shift on both
  // sides.
  const bool same = c->srcChanShift[0] == c->dstChanShift[0] && c->srcChanShift[1] == c->dstChanShift[1] &&
                    c->srcChanShift[2] == c->dstChanShift[2];
  const bool served = sl.cls == MPP_CLASS_RGB && dl.cls == MPP_CLASS_RGB && sl.bits == kWordBits &&
                      dl.bits == kWordBits && k.PB == kBlock4x4 && !k.bl && !k.one && same &&
                      !RedLow(c->srcChanShift);
  return served ? OPTA_RGB_PICK(k32RowWords, RGB2RGBFast_RGBA_N_RESIZE_4x4, false) : kNone;
}

}  // namespace

// Reads the context into a Case, then lets the source class and the destination's red position
// pick the rule set. It keeps no state, so the same context and band give the same choice.
MPPRgbChoice YUV_RGB32_Select(const MPPConvContext* c, const MRECT& band) {
  const MPPPass& p = c->pass;
  if (c->kind != MPP_KIND_YUV_RGB && c->kind != MPP_KIND_RGB_RGB) return kNone;
  const u32 S = p.srcPlanes.cls;
  Case k;
  k.o = Orientation(p);
  k.one = OneToOne(p);
  k.bl = c->bilinear != 0;
  k.i420 = S == MPP_CLASS_I420;
  k.B = c->blockMode;
  k.PB = c->param.dwBlockMode;
  // Masking leaves the flip bit out, so a turn counts with or without it.
  k.turned = (k.o & (kT | kM)) == (kT | kM);
  // RGB sources leave before the planar test below, which is meant for YUV input; Words makes its
  // own layout tests.
  if (c->kind == MPP_KIND_RGB_RGB) return Words(c, k);
  const MPPPlaneLayout& dl = p.dstPlanes;
  if (dl.cls != MPP_CLASS_RGB || dl.bits != kWordBits || !p.srcPlanes.planar) return kNone;
  const bool rgb32 = RedHigh(c->dstChanShift), bgr32 = RedLow(c->dstChanShift);
  switch (S) {
    case MPP_CLASS_I420:
    case MPP_CLASS_I422V:
    case MPP_CLASS_I422H:
      if (bgr32) return ToBgr32(k);
      if (!rgb32) return kNone;
      return k.one ? ToRgb32Unit(k, band) : ToRgb32Scaled(k);
    case MPP_CLASS_GRAY:
      // One member covers every scale and orientation, interpolating at the nearest positions when
      // the pass is not bilinear.
      return bgr32 ? OPTA_RGB_PICK(k32RowGrey, GreytoBGR32_Fast_BilNear, false) : kNone;
    case MPP_CLASS_NV21:
      return bgr32 && k.bl && k.o == 0
                 ? OPTA_RGB_PICK(k32RowNv21Bilinear, NV21toBGR32_Fast_BilNear, false)
                 : kNone;
    case MPP_CLASS_YV12:
      if (!rgb32 || !k.one) return kNone;
      if (k.o != 0)
        return OPTA_RGB_PICK(k32RowYv12Oriented, I420toRGB32_Any_Fast_1x1, true);
      return k.PB == kBlock4x4
                 ? OPTA_RGB_PICK(k32RowYv12Blocks, YV12toRGB32_Fast_NORESAMPLE_4x4, true)
                 : OPTA_RGB_PICK(k32RowYv12Pixels, YV12toRGB32_Fast_NORESAMPLE_1x1, true);
    case MPP_CLASS_I444:
      return bgr32 && !k.bl && k.o == 0
                 ? OPTA_RGB_PICK(k32RowI444, I444toRGB32_Any_Fast_1x1, k.one)
                 : kNone;
    default:
      return kNone;
  }
}

// Selects anew for each band, so bands of one pass can get different members: at 1:1, upright I420
// in 4x4 blocks to RGB32, rows 0 to 512 of a 1920-wide image run the block member, and a last band
// ending at 1084 the per-pixel one. The band is dereferenced here and must not be null.
MERR_CODE YUV_RGB32_C_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                           uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  return MPPRunRgbChoice(YUV_RGB32_Select(ctx, *band), band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
}
