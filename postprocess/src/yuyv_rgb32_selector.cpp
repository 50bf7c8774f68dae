// The YUYV_RGB32_FAST group selector: at 1:1 only, 32-bit RGB to packed
// YUYV (upright, mirrored and in quarter turns where a member exists),
// BGR32 to NV12 and NV21, and packed YUYV to 32-bit RGB.
#include "rgb32_selector.h"

namespace {

using u32 = uint32_t;
using namespace rgbsel;

constexpr u32 kWordBits = kRgb32Bits;

// Every member of this group is a 1:1 one.
#define OPTA_PICK(row, member) OPTA_RGB_PICK(row, member, true)

// The caller has already established 1:1 sampling, a 32-bit source and a packed YUYV destination,
// so what is left to decide is channel order, block mode and orientation.
MPPRgbChoice ToYuyv(const MPPConvContext* c, u32 o) {
  const bool b4 = c->blockMode == kBlock4x4;
  if (RedLow(c->srcChanShift)) {
    // The red-low order matches on the exact orientation: upright or kM alone. A flip or a
    // transpose added to either gives kNone, while the red-high order below has turned members
    // instead.
    if (o == 0 && b4) return OPTA_PICK(kYuyvRgb32RowBgrUpright, BGR32toYUYV_Fast_NORESAMPLE);
    if (o == kM && b4) return OPTA_PICK(kYuyvRgb32RowBgrMirrored, BGR32toYUYV_Fast_NORESAMPLE_HFlip);
    return kNone;
  }
  if (!RedHigh(c->srcChanShift) || !b4) return kNone;
  // The flip of a clockwise turn goes in the pitch.
  if ((o & (kT | kM)) == (kT | kM)) return OPTA_PICK(kYuyvRgb32RowRgbTurnedClockwise, RGB32toYUYV_Fast_NORESAMPLE_90);
  // The clockwise test above masks kF out, so it accepts that turn with or without the flip. This
  // test and the two after it compare the whole of o, so kF alone, kM alone and kT alone end in
  // kNone.
  if (o == (kM | kF)) return OPTA_PICK(kYuyvRgb32RowRgbHalfTurn, RGB32toYUYV_Fast_NORESAMPLE_180);
  if (o == (kT | kF)) return OPTA_PICK(kYuyvRgb32RowRgbTurnedAnticlockwise, RGB32toYUYV_Fast_NORESAMPLE_270);
  if (o == 0) return OPTA_PICK(kYuyvRgb32RowRgbUpright, RGB32toYUYV_Fast_NORESAMPLE);
  return kNone;
}

// Block mode picks between two members here and rejects nothing: 4x4 takes the block member and
// other modes take the plain one. Orientation has to be upright.
MPPRgbChoice ToNv(const MPPConvContext* c, u32 o) {
  const MPPPass& p = c->pass;
  if (!p.dstPlanes.planar || p.srcPlanes.bits != kWordBits || !RedLow(c->srcChanShift) || o != 0) return kNone;
  const bool b4 = c->blockMode == kBlock4x4;
  if (p.dstPlanes.cls == MPP_CLASS_NV12)
    return b4 ? OPTA_PICK(kYuyvRgb32RowNv12Blocks, RGB32toNV12_Fast_NORESAMPLE_4x4)
              : OPTA_PICK(kYuyvRgb32RowNv12, RGB32toNV12_Fast_NORESAMPLE);
  // NV21 is assumed rather than tested, because YUYV_RGB32_Select lets just NV12 and NV21 through.
  // Another class admitted there would be written by the NV21 members.
  return b4 ? OPTA_PICK(kYuyvRgb32RowNv21Blocks, RGB32toNV21_Fast_NORESAMPLE_4x4)
            : OPTA_PICK(kYuyvRgb32RowNv21, RGB32toNV21_Fast_NORESAMPLE);
}

// The channel order is read from dstChanShift, since RGB is the destination in this direction.
MPPRgbChoice FromYuyv(const MPPConvContext* c, u32 o) {
  const MPPPass& p = c->pass;
  if (p.srcPlanes.planar || p.dstPlanes.bits != kWordBits || o != 0 || c->blockMode != kBlock4x4) return kNone;
  if (RedLow(c->dstChanShift)) return OPTA_PICK(kYuyvRgb32RowToBgr32, YUYVtoBGR32_Fast_NORESAMPLE);
  if (RedHigh(c->dstChanShift)) return OPTA_PICK(kYuyvRgb32RowToRgb32, YUYVtoRGB32_Fast_NORESAMPLE);
  return kNone;
}

#undef OPTA_PICK

}  // namespace

// Scaled passes are turned away first because OPTA_PICK marks each choice as 1:1. The result
// depends on the context alone, not on the band.
MPPRgbChoice YUYV_RGB32_Select(const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  const u32 S = p.srcPlanes.cls, D = p.dstPlanes.cls;
  const u32 o = Orientation(p);
  const bool one = OneToOne(p);
  if (!one) return kNone;
  if (c->kind == MPP_KIND_RGB_YUV && S == MPP_CLASS_RGB) {
    if (D == MPP_CLASS_YUYV && !p.dstPlanes.planar)
      return p.srcPlanes.bits == kWordBits ? ToYuyv(c, o) : kNone;
    if (D == MPP_CLASS_NV21 || D == MPP_CLASS_NV12) return ToNv(c, o);
    return kNone;
  }
  if (c->kind == MPP_KIND_YUV_RGB && D == MPP_CLASS_RGB && S == MPP_CLASS_YUYV) return FromYuyv(c, o);
  return kNone;
}

MERR_CODE YUYV_RGB32_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                          uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  return MPPRunRgbChoice(YUYV_RGB32_Select(ctx), band, dstPitch, srcPitch, dstPlane, srcPlane, ctx);
}
