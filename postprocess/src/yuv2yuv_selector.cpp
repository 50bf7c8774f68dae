// The YUV2YUV_Fast group selector: a fixed decision tree on a handful of
// context words that picks one member of the YUV-to-YUV group (layout
// moves without colour arithmetic) or declines the band.
#include "yuv2yuv_selector.h"

#include "converter_chain.h"

namespace {

using u32 = uint32_t;

// Each macro fills one table entry: the member's name as text, then one function pointer out of
// three slots, then two flags. The slot that is not null is how YUV2YUV_Fast later knows which
// argument list to call with, so an entry must set exactly one. The flag scaled passes on the
// context's steps, and startY asks for a computed start row.
#define OPTA_POS(n, scaled, startY) const MPPYuvMember k##n = {#n, n, nullptr, nullptr, scaled, startY};
#define OPTA_PAIR(n, scaled, startY) const MPPYuvMember k##n = {#n, nullptr, n, nullptr, scaled, startY};
// No flags to choose here: the factor call passes fixed unit steps and has no start row argument,
// so both stay false.
#define OPTA_FAC(n) const MPPYuvMember k##n = {#n, nullptr, nullptr, n, false, false};

// Each entry takes the form that matches its function's parameter list; the wrong macro fails to
// compile because the pointer types differ.
OPTA_FAC(YUV_TO_YUV_NORESAMPLE_NO_1x1)
OPTA_FAC(YUV_TO_YUV_NORESAMPLE_NO_4x4)
OPTA_FAC(I422_TO_I420_NORESAMPLE_4x4)
OPTA_POS(NV21toI420Fast_NORESAMPLE_R0_4x4, false, false)
OPTA_POS(NV21VtoI420Fast_NORESAMPLE_R270_2x2, false, false)
OPTA_POS(NV21VtoI420Fast_NORESAMPLE_R270_4x4, false, false)
OPTA_POS(YUYVtoI420Fast_NORESAMPLE_R0_4x4, false, false)
OPTA_POS(YUV422toI420Fast_NORESAMPLE_R0_4x4, false, false)
OPTA_PAIR(NV21toNV21Fast_NORESAMPLE_R0_1x1, false, false)
OPTA_PAIR(NV21toNV21Fast_NORESAMPLE_V_Flip_4x4, false, false)
OPTA_PAIR(NV21toNV21Fast_NORESAMPLE_H_Flip_4x4, false, false)
OPTA_PAIR(NV21toNV21Fast_NORESAMPLE_R180_4x4, false, false)
OPTA_PAIR(NV21toNV21Fast_NORESAMPLE_H_Flip_2x2, false, false)
OPTA_PAIR(NV21toNV21Fast_NORESAMPLE_R90_4x4, false, false)
OPTA_PAIR(NV21toNV21Fast_NORESAMPLE_R270_4x4, false, false)
OPTA_FAC(NV12_TO_NV12_NORESAMPLE_Rotate)
OPTA_FAC(NV12_TO_NV12_NORESAMPLE_Rotate180)
OPTA_FAC(NV12_TO_NV21_NORESAMPLE)
OPTA_FAC(NV12_TO_NV21_NORESAMPLE_4x4)
OPTA_FAC(NV12_TO_NV21_NORESAMPLE_R180)
OPTA_FAC(NV12_TO_NV21_NORESAMPLE_R180_4x4)
OPTA_FAC(NV12_TO_NV21_NORESAMPLE_Rotate)
OPTA_POS(NV21toI420Fast_Nearest_RESAMPLE_R0_1x1, true, false)
OPTA_POS(NV21toI420Fast_Nearest_RESAMPLE_R0_4x4, true, false)
OPTA_PAIR(NV21toNV21Fast_N_RESAMPLE_R0_4x4, true, true)
OPTA_POS(NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast, true, true)
OPTA_POS(NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2, true, true)
OPTA_POS(NV12_To_NV12_Fast_R90_2x2, true, true)
OPTA_POS(NV12_To_NV12_Fast_Bilinear_R90_2x2, true, true)
OPTA_POS(YUV422toYUV422Fast_N_RESAMPLE_R0_4x4, true, false)
OPTA_POS(YUYVtoYUYVFast_N_RESAMPLE_R0_4x4, true, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_R0_1x1, false, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_R0_4x4, false, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_V_Flip_4x4, false, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_H_Flip_4x4, false, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_R180_4x4, false, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_SwapXY_4x4, false, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_R90_4x4, false, false)
OPTA_PAIR(YUVtoNV21Fast_NORESAMPLE_R270_4x4, false, false)
OPTA_POS(YUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4, false, false)
OPTA_POS(YUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4, false, false)
OPTA_POS(YUV422toYUV422Fast_NORESAMPLE_R180_4x4, false, false)
OPTA_POS(YUV422toYUV422Fast_NORESAMPLE_R90_4x4, false, false)
OPTA_POS(YUV422toYUV422Fast_NORESAMPLE_R270_4x4, false, false)
OPTA_POS(YUVtoYUV422Fast_NORESAMPLE_R0_4x4, false, false)
OPTA_POS(YUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4, false, false)
OPTA_POS(YUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4, false, false)
OPTA_POS(YUVtoYUV422Fast_NORESAMPLE_R180_4x4, false, false)
OPTA_POS(YUVtoYUV422Fast_NORESAMPLE_SwapXY_4x4, false, false)
OPTA_POS(YUVtoYUV422Fast_NORESAMPLE_R90_4x4, false, false)
OPTA_POS(YUVtoYUV422Fast_NORESAMPLE_R270_4x4, false, false)

#undef OPTA_POS
#undef OPTA_PAIR
#undef OPTA_FAC

constexpr u32 kI420 = MPP_CLASS_I420, kI422V = MPP_CLASS_I422V, kI422H = MPP_CLASS_I422H;
constexpr u32 kNv21 = MPP_CLASS_NV21, kNv12 = MPP_CLASS_NV12, kSp422 = MPP_CLASS_SP422;
constexpr u32 kYuyv = MPP_CLASS_YUYV, kGrey = MPP_CLASS_GRAY;

// Orientation as bits: 1 transpose, 2 mirror, 4 flip.
enum : u32 { kT = 1, kM = 2, kF = 4 };

// A range test, so it depends on the numeric order of the class constants: any class numbered
// between I420 and I444 counts as planar.
bool Planar(u32 cls) { return cls >= MPP_CLASS_I420 && cls <= MPP_CLASS_I444; }
bool Nv(u32 cls) { return cls == kNv21 || cls == kNv12; }

// The row is kept beside the member because one member can serve several rows, as the I422/I420
// member does in both directions.
MPPYuvChoice Pick(MPPYuvRow row, const MPPYuvMember* m) { return {row, m}; }
// Declining is signalled by the null member, which is what YUV2YUV_Fast tests.
constexpr MPPYuvChoice kNone = {kRowNone, nullptr};

// NV21 to NV21 or NV12 to NV12. The 1:1 switch returns in every case, so the code after it sees
// scaled passes only.
MPPYuvChoice SameSemiPlanar(u32 o, u32 block, bool one, bool bilinear) {
  if (one) {
    switch (o) {
      case 0: return Pick(kRowNvSameR0, &kNV21toNV21Fast_NORESAMPLE_R0_1x1);
      case kM:
        // A mirror alone has members for block modes 3 and 2 only; other modes decline, whereas
        // the half turn and quarter turns below fall back to a general member.
        if (block == 3) return Pick(kRowNvSameMirror, &kNV21toNV21Fast_NORESAMPLE_H_Flip_4x4);
        if (block == 2) return Pick(kRowNvSameMirror, &kNV21toNV21Fast_NORESAMPLE_H_Flip_2x2);
        return kNone;
      case kF:
        return block == 3 ? Pick(kRowNvSameFlip, &kNV21toNV21Fast_NORESAMPLE_V_Flip_4x4) : kNone;
      case kM | kF:
        return Pick(kRowNvSameHalfTurn, block == 3 ? &kNV21toNV21Fast_NORESAMPLE_R180_4x4
                                                   : &kNV12_TO_NV12_NORESAMPLE_Rotate180);
      case kT | kM:
        return Pick(kRowNvSameR90, block == 3 ? &kNV21toNV21Fast_NORESAMPLE_R90_4x4
                                              : &kNV12_TO_NV12_NORESAMPLE_Rotate);
      case kT | kF:
        // Both quarter turns share the same fallback member, which can tell them apart only
        // through the context it is given.
        return Pick(kRowNvSameR270, block == 3 ? &kNV21toNV21Fast_NORESAMPLE_R270_4x4
                                               : &kNV12_TO_NV12_NORESAMPLE_Rotate);
      // Reached by a transpose alone (1) and by all three bits together (7).
      default: return kNone;
    }
  }
  if (o == 0) {
    // Upright bilinear scaling is accepted in every block mode, while nearest scaling needs mode
    // 3.
    if (bilinear)
      return Pick(kRowNvSameBilinear, block == 3 ? &kNV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2
                                                 : &kNV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast);
    return block == 3 ? Pick(kRowNvSameScaled, &kNV21toNV21Fast_N_RESAMPLE_R0_4x4) : kNone;
  }
  // The only turn that can be combined with scaling: transpose plus mirror, 1 | 2 = 3.
  if (o == (kT | kM) && (block == 2 || block == 3)) {
    return bilinear ? Pick(kRowNvSameBilinearR90, &kNV12_To_NV12_Fast_Bilinear_R90_2x2)
                    : Pick(kRowNvSameScaledR90, &kNV12_To_NV12_Fast_R90_2x2);
  }
  return kNone;
}

// Takes no steps, so the caller must already have established a 1:1 pass. Upright bands are taken
// in any block mode, turned ones only in mode 3.
MPPYuvChoice PlanarToNv(u32 o, u32 block) {
  if (o == 0)
    return Pick(kRowPlanarToNv, block == 3 ? &kYUVtoNV21Fast_NORESAMPLE_R0_4x4
                                           : &kYUVtoNV21Fast_NORESAMPLE_R0_1x1);
  if (block != 3) return kNone;
  switch (o) {
    case kF: return Pick(kRowPlanarToNv, &kYUVtoNV21Fast_NORESAMPLE_V_Flip_4x4);
    case kM: return Pick(kRowPlanarToNv, &kYUVtoNV21Fast_NORESAMPLE_H_Flip_4x4);
    case kM | kF: return Pick(kRowPlanarToNv, &kYUVtoNV21Fast_NORESAMPLE_R180_4x4);
    case kT: return Pick(kRowPlanarToNv, &kYUVtoNV21Fast_NORESAMPLE_SwapXY_4x4);
    case kT | kM: return Pick(kRowPlanarToNv, &kYUVtoNV21Fast_NORESAMPLE_R90_4x4);
    case kT | kF: return Pick(kRowPlanarToNv, &kYUVtoNV21Fast_NORESAMPLE_R270_4x4);
    default: return kNone;
  }
}

// The caller has checked both the 1:1 steps and block mode 3. Seven of the eight orientations have
// a member; transpose with mirror and flip (7) declines.
MPPYuvChoice PlanarTo422(u32 o) {
  switch (o) {
    case 0: return Pick(kRowPlanarTo422, &kYUVtoYUV422Fast_NORESAMPLE_R0_4x4);
    case kF: return Pick(kRowPlanarTo422, &kYUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4);
    case kM: return Pick(kRowPlanarTo422, &kYUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4);
    case kM | kF: return Pick(kRowPlanarTo422, &kYUVtoYUV422Fast_NORESAMPLE_R180_4x4);
    case kT: return Pick(kRowPlanarTo422, &kYUVtoYUV422Fast_NORESAMPLE_SwapXY_4x4);
    case kT | kM: return Pick(kRowPlanarTo422, &kYUVtoYUV422Fast_NORESAMPLE_R90_4x4);
    case kT | kF: return Pick(kRowPlanarTo422, &kYUVtoYUV422Fast_NORESAMPLE_R270_4x4);
    default: return kNone;
  }
}

// Orientation 0 has no case, so an upright 1:1 copy between these layouts is declined, as is a
// bare transpose.
MPPYuvChoice Turns422(u32 o) {
  switch (o) {
    case kF: return Pick(kRow422Turns, &kYUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4);
    case kM: return Pick(kRow422Turns, &kYUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4);
    case kM | kF: return Pick(kRow422Turns, &kYUV422toYUV422Fast_NORESAMPLE_R180_4x4);
    case kT | kM: return Pick(kRow422Turns, &kYUV422toYUV422Fast_NORESAMPLE_R90_4x4);
    case kT | kF: return Pick(kRow422Turns, &kYUV422toYUV422Fast_NORESAMPLE_R270_4x4);
    default: return kNone;
  }
}

}  // namespace

// The tests run in order and the first matching layout pair decides, with no retry further down.
// The result depends on the context alone, not on the band, and points at constants of static
// lifetime, so it may be kept.
MPPYuvChoice YUV2YUV_Select(const MPPConvContext* c) {
  // Members carry sample values over without range conversion, so a pass that asks for one cannot
  // be served here.
  if (c->rangeAdjust != 0 || c->kind != MPP_KIND_YUV_YUV) return kNone;
  const MPPPass& p = c->pass;
  const u32 S = p.srcPlanes.cls, D = p.dstPlanes.cls;
  const u32 o = (p.transpose ? kT : 0u) | (p.mirror ? kM : 0u) | (p.flip ? kF : 0u);
  const u32 block = c->blockMode;
  // Steps are 16.16, so 0x10000 moves exactly one source sample per destination sample. Both axes
  // must match: 0x10000 by 0x8000 already counts as scaled.
  const bool one = p.stepX == 0x10000u && p.stepY == 0x10000u;
  const bool bilinear = c->bilinear != 0;
  const bool upright = (o & (kT | kM)) == 0;  // a flip alone travels in the pitch

  // A flip is accepted (4 & 3 = 0), but mirror with flip is not (6 & 3 = 2).
  if ((S == kI422V || S == kI422H) && D == kI420)
    return one && upright ? Pick(kRowI422ToI420, &kI422_TO_I420_NORESAMPLE_4x4) : kNone;
  // The same member as the opposite direction; the factor form receives the subsampling of both
  // sides from the context.
  if (S == kI420 && (D == kI422V || D == kI422H))
    return one && upright ? Pick(kRowI420ToI422, &kI422_TO_I420_NORESAMPLE_4x4) : kNone;
  if (S == D && Planar(S)) {
    // Stricter than the two pairs above: here even a flip alone declines.
    if (!one || o != 0) return kNone;
    return Pick(kRowPlanarSame, block == 3 && (S == kI420 || S == kI422H)
                                    ? &kYUV_TO_YUV_NORESAMPLE_NO_4x4
                                    : &kYUV_TO_YUV_NORESAMPLE_NO_1x1);
  }
  if (S == kNv21 && D == kI420) {
    // Must precede the orientation test below, which would decline this turn.
    if (one && o == (kT | kF)) {
      if (block == 3) return Pick(kRowNv21ToI420R270, &kNV21VtoI420Fast_NORESAMPLE_R270_4x4);
      if (block == 2) return Pick(kRowNv21ToI420R270, &kNV21VtoI420Fast_NORESAMPLE_R270_2x2);
      return kNone;
    }
    if (o != 0) return kNone;
    // Outside block mode 3 the nearest member does the plain copy too. Its entry is marked scaled,
    // so it receives the context's steps, both 0x10000 here. The bilinear setting is tested only
    // afterwards and so has no effect at 1:1.
    if (one)
      return Pick(kRowNv21ToI420, block == 3 ? &kNV21toI420Fast_NORESAMPLE_R0_4x4
                                             : &kNV21toI420Fast_Nearest_RESAMPLE_R0_1x1);
    if (bilinear) return kNone;
    return Pick(kRowNv21ToI420Scaled, block == 3 ? &kNV21toI420Fast_Nearest_RESAMPLE_R0_4x4
                                                 : &kNV21toI420Fast_Nearest_RESAMPLE_R0_1x1);
  }
  if (S == kYuyv && D == kI420)
    return one && o == 0 && block == 3 ? Pick(kRowYuyvToI420, &kYUYVtoI420Fast_NORESAMPLE_R0_4x4)
                                       : kNone;
  // Shares the NV21 members, whose positional form has no pair order argument. Unlike NV21,
  // scaling and turns are declined.
  if (S == kNv12 && D == kI420) {
    if (!one || o != 0) return kNone;
    return Pick(kRowNv12ToI420, block == 3 ? &kNV21toI420Fast_NORESAMPLE_R0_4x4
                                           : &kNV21toI420Fast_Nearest_RESAMPLE_R0_1x1);
  }
  // Must stay ahead of the next test, which equal semi-planar classes would also satisfy.
  if (Nv(S) && S == D) return SameSemiPlanar(o, block, one, bilinear);
  if (Nv(S) && Nv(D)) {
    if (!one) return kNone;
    if (o == 0)
      return Pick(kRowNvCrossed, block == 3 ? &kNV12_TO_NV21_NORESAMPLE_4x4 : &kNV12_TO_NV21_NORESAMPLE);
    if (o == (kM | kF))
      return Pick(kRowNvCrossed,
                  block == 3 ? &kNV12_TO_NV21_NORESAMPLE_R180_4x4 : &kNV12_TO_NV21_NORESAMPLE_R180);
    // Takes all remaining orientations, single mirror or flip as well as the transposed ones, in
    // any block mode; the member gets the orientation through the context.
    return Pick(kRowNvCrossed, &kNV12_TO_NV21_NORESAMPLE_Rotate);
  }
  // A grey source goes the same way as the planar ones.
  if ((Planar(S) || S == kGrey) && Nv(D)) return one ? PlanarToNv(o, block) : kNone;
  if (S == kSp422 && D == kI420)
    return one && o == 0 && block == 3 ? Pick(kRow422ToI420, &kYUV422toI420Fast_NORESAMPLE_R0_4x4)
                                       : kNone;
  if (S == kSp422 && D == kSp422) {
    // Scaling is limited to upright nearest sampling in block mode 3.
    if (!one)
      return !bilinear && o == 0 && block == 3
                 ? Pick(kRow422Scaled, &kYUV422toYUV422Fast_N_RESAMPLE_R0_4x4)
                 : kNone;
    return block == 3 ? Turns422(o) : kNone;
  }
  if ((Planar(S) || S == kGrey) && D == kSp422) return one && block == 3 ? PlanarTo422(o) : kNone;
  // Only scaled passes match; a 1:1 copy is declined.
  if (S == kYuyv && D == kYuyv)
    return !one && !bilinear && o == 0 && block == 2
               ? Pick(kRowYuyvScaled, &kYUYVtoYUYVFast_N_RESAMPLE_R0_4x4)
               : kNone;
  return kNone;
}

MERR_CODE YUV2YUV_Fast(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                       uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  const MPPYuvChoice choice = YUV2YUV_Select(ctx);
  const MPPYuvMember* m = choice.member;
  // Returned before any member runs, so a declined band leaves the destination untouched.
  if (m == nullptr) return MERR_UNSUPPORTED;
  const MPPPass& p = ctx->pass;
  // Entries not marked scaled were chosen only for 1:1 passes, so the constant equals the
  // context's step.
  const u32 stepX = m->scaled ? p.stepX : 0x10000u;
  const u32 stepY = m->scaled ? p.stepY : 0x10000u;
  // The 16.16 source row one step before the band's first row; the kernels add a step before use.
  // With both origins 0, top 10 and step 0x18000 (1.5 rows), this gives 9 * 1.5 = 13.5, and the
  // first row then reads 15. At top 0 the result is negative, which is why the arithmetic is
  // unsigned and wraps before the cast back.
  const int32_t startY =
      m->startY ? static_cast<int32_t>(static_cast<u32>(p.srcOriginY) * 65536u +
                                       static_cast<u32>(band->top - p.dstOriginY - 1) * stepY)
                : 0;
  // Members take the source before the destination.
  if (m->positional != nullptr) {
    m->positional(band, srcPlane, dstPlane, srcPitch, dstPitch, startY, stepX, stepY, ctx);
  } else if (m->paired != nullptr) {
    // The extra last argument gives the destination's pair order: 1 for NV21, 0 otherwise.
    m->paired(band, srcPlane, dstPlane, srcPitch, dstPitch, startY, stepX, stepY, ctx,
              p.dstPlanes.cls == kNv21 ? 1u : 0u);
  } else {
    // Here the subsampling factors take the place of the start row, and the steps are literal
    // because factor entries are never scaled.
    m->factor(band, srcPlane, dstPlane, srcPitch, dstPitch, ctx->srcHSub, ctx->srcVSub,
              ctx->dstHSub, ctx->dstVSub, 0x10000, 0x10000, ctx);
  }
  return MERR_NONE;
}
