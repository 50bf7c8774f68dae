// Selection of the packed YUYV writers: by source (24-bit RGB in memory
// order blue, green, red; planar YUV; grey; YUYV), by 1:1 or nearest
// sampling, by block unit and by orientation. A flip alone is left to the
// driver's negative pitch wherever the rows say "flip any".
#include "yuyv_selector.h"

#include "yuv2yuv_kernels.h"

namespace {

using u32 = uint32_t;

// Defines the constant k plus the member's name, pairing that name as text with the function. In
// OPTA_W6 the suffix is pasted before OPTA_W expands, so the text carries the full suffixed name.
#define OPTA_W(n) const MPPYuyvMember k##n = {#n, n};
#define OPTA_W6(p) OPTA_W(p) OPTA_W(p##_SXY) OPTA_W(p##_R270) OPTA_W(p##_MLR) OPTA_W(p##_R180) OPTA_W(p##_R90)

OPTA_W(I420toYUYVFast_NORESAMPLE)
OPTA_W(RGB24toYUYVFast_NORESAMPLE)
OPTA_W(GraytoYUYVFast_NORESAMPLE)
OPTA_W(I420toYUYVFast_NORESAMPLE_90)
OPTA_W(I420toYUYVFast_RESAMPLE)
OPTA_W(RGB24toYUYVFast_RESAMPLE)
OPTA_W(GraytoYUYVFast_RESAMPLE)
OPTA_W(YUYVtoYUYVFast_NORESAMPLE)
OPTA_W(YUYVtoYUYVFast_NORESAMPLE_90)
OPTA_W(YUYVtoYUYVFast_NORESAMPLE_180)
OPTA_W(YUYVtoYUYVFast_NORESAMPLE_270)
OPTA_W(I420_To_YUYV_NOREAMPLE_ROTATE_Fast)
OPTA_W(RGB24_To_YUYV_NOREAMPLE_ROTATE_Fast)
OPTA_W(Gray_To_YUYV_NOREAMPLE_ROTATE_Fast)
OPTA_W(I420_To_YUYV_Fast)
OPTA_W(RGB24_To_YUYV_Fast)
OPTA_W(Gray_To_YUYV_Fast)
OPTA_W6(I420_To_YUYV_Fast_NORESAMPLE_2x2)
OPTA_W6(RGB24_To_YUYV_Fast_NORESAMPLE_2x2)
OPTA_W6(Gray_To_YUYV_Fast_NORESAMPLE_2x2)
OPTA_W6(I420_To_YUYV_Fast_2x2)
OPTA_W6(RGB24_To_YUYV_Fast_2x2)
OPTA_W6(Gray_To_YUYV_Fast_2x2)

#undef OPTA_W6
#undef OPTA_W

enum Column { kRgb, kPlanar, kGrey, kColumns };
// The table's rows by source column; orientation members in the order
// none, transpose, transpose + flip, mirror, mirror + flip, transpose + mirror.
struct Columns {
  // Word and pixel members are single pointers; block members come in sixes indexed by BlockIndex.
  // The scaled fields repeat the same three groups for passes that are not 1:1.
  const MPPYuyvMember* words;
  const MPPYuyvMember* blocks[6];
  const MPPYuyvMember* pixels;
  const MPPYuyvMember* scaledWords;
  const MPPYuyvMember* scaledBlocks[6];
  const MPPYuyvMember* scaledPixels;
};
// This order is a contract with BlockIndex, which returns 0 to 5 in the same sequence. Reordering
// one without the other picks a member of the wrong orientation.
#define OPTA_SIX(p) {&k##p, &k##p##_SXY, &k##p##_R270, &k##p##_MLR, &k##p##_R180, &k##p##_R90}
// Indexed by Column, so the rows have to stay in the order kRgb, kPlanar, kGrey.
const Columns kTable[kColumns] = {
    {&kRGB24toYUYVFast_NORESAMPLE, OPTA_SIX(RGB24_To_YUYV_Fast_NORESAMPLE_2x2),
     &kRGB24_To_YUYV_NOREAMPLE_ROTATE_Fast, &kRGB24toYUYVFast_RESAMPLE,
     OPTA_SIX(RGB24_To_YUYV_Fast_2x2), &kRGB24_To_YUYV_Fast},
    {&kI420toYUYVFast_NORESAMPLE, OPTA_SIX(I420_To_YUYV_Fast_NORESAMPLE_2x2),
     &kI420_To_YUYV_NOREAMPLE_ROTATE_Fast, &kI420toYUYVFast_RESAMPLE,
     OPTA_SIX(I420_To_YUYV_Fast_2x2), &kI420_To_YUYV_Fast},
    {&kGraytoYUYVFast_NORESAMPLE, OPTA_SIX(Gray_To_YUYV_Fast_NORESAMPLE_2x2),
     &kGray_To_YUYV_NOREAMPLE_ROTATE_Fast, &kGraytoYUYVFast_RESAMPLE,
     OPTA_SIX(Gray_To_YUYV_Fast_2x2), &kGray_To_YUYV_Fast},
};
#undef OPTA_SIX

// Orientation as bits: 1 transpose, 2 mirror, 4 flip.
enum : u32 { kT = 1, kM = 2, kF = 4 };
constexpr u32 kBlock2x2 = 2, kBlock4x4 = 3;
constexpr u32 kRgb24Bits = 24;
// The null member is what YUYV_Convert tests to report an unsupported case.
constexpr MPPYuyvChoice kNone = {kYuyvRowNone, nullptr, false};

// Index of the block member for an orientation.
int BlockIndex(u32 o) {
  // Flip changes the index only when exactly one of transpose and mirror is set. For example o = 5
  // (transpose + flip) gives 2 and o = 6 (mirror + flip) gives 4, while o = 4 gives 0 and o = 7
  // gives 5, the same as without the flip.
  if ((o & (kT | kM)) == 0) return 0;
  if ((o & (kT | kM)) == (kT | kM)) return 5;
  if (o & kT) return (o & kF) ? 2 : 1;
  return (o & kF) ? 4 : 3;
}

// YUYV to YUYV is served at 1:1 with 4x4 blocks in four orientations. A lone flip, mirror or
// transpose has no member and returns kNone.
MPPYuyvChoice FromYuyv(u32 o, u32 block, bool one) {
  if (!one || block != kBlock4x4) return kNone;
  if (o == 0) return {kYuyvRowYuyvCopy, &kYUYVtoYUYVFast_NORESAMPLE, false};
  if ((o & (kT | kM)) == (kT | kM)) return {kYuyvRowYuyvR90, &kYUYVtoYUYVFast_NORESAMPLE_90, false};
  if (o == (kM | kF)) return {kYuyvRowYuyvR180, &kYUYVtoYUYVFast_NORESAMPLE_180, false};
  if (o == (kT | kF)) return {kYuyvRowYuyvR270, &kYUYVtoYUYVFast_NORESAMPLE_270, false};
  return kNone;
}

}  // namespace

MPPYuyvChoice YUYV_Select(const MPPConvContext* c) {
  const MPPPass& p = c->pass;
  const MPPPlaneLayout& sl = p.srcPlanes;
  const MPPPlaneLayout& dl = p.dstPlanes;
  if (dl.cls != MPP_CLASS_YUYV || !dl.packed) return kNone;
  const u32 o = (p.transpose ? kT : 0u) | (p.mirror ? kM : 0u) | (p.flip ? kF : 0u);
  const u32 block = c->blockMode;
  // Steps are 16.16 fixed point, so 0x10000 is one source pixel per destination pixel. Both axes
  // must match; a pass scaled on one axis alone goes to the scaled members.
  const bool one = p.stepX == 0x10000u && p.stepY == 0x10000u;
  Column col;
  if (c->kind == MPP_KIND_RGB_YUV) {
    // Only the memory order blue, green, red.
    const bool redFirst = c->srcChanShift[0] == 0 && c->srcChanShift[1] == 8 && c->srcChanShift[2] == 16;
    // The 24-bit reader takes blue from byte 0 and red from byte 2, so shifts of 0, 8, 16 are
    // refused here.
    if (sl.cls != MPP_CLASS_RGB || sl.bits != kRgb24Bits || redFirst) return kNone;
    col = kRgb;
  } else if (c->kind != MPP_KIND_YUV_YUV) {
    return kNone;
  } else if (sl.cls >= MPP_CLASS_I420 && sl.cls <= MPP_CLASS_I444 && sl.planar) {
    // The class test is a numeric range, so it relies on the order of the class enumerators from
    // I420 to I444.
    col = kPlanar;
  } else if (sl.cls == MPP_CLASS_GRAY && sl.planar) {
    col = kGrey;
  } else if (sl.cls == MPP_CLASS_YUYV && sl.packed) {
    // Returns directly because kTable has no column for a YUYV source.
    return FromYuyv(o, block, one);
  } else {
    return kNone;
  }
  const Columns& t = kTable[col];
  // Flip is left out of this test, so a flipped but otherwise upright 1:1 pass still gets the word
  // member.
  const bool upright = (o & (kT | kM)) == 0;
  const bool blocks = block == kBlock2x2 || block == kBlock4x4;
  if (one) {
    if (upright && block == kBlock4x4) return {kYuyvRowWords, t.words, false};
    // Limited to I420: the other planar classes in this orientation continue to the block member
    // at index 5.
    if ((o & (kT | kM)) == (kT | kM) && block == kBlock4x4 && sl.cls == MPP_CLASS_I420)
      return {kYuyvRowWordsTurned, &kI420toYUYVFast_NORESAMPLE_90, false};
    if (blocks) return {kYuyvRowBlocks, t.blocks[BlockIndex(o)], false};
    return {kYuyvRowPixels, t.pixels, false};
  }
  // Tested after the 1:1 cases, so the bilinear flag does not affect them; the scaled members
  // sample nearest.
  if (c->bilinear) return kNone;
  // Unlike the 1:1 case, this needs o to be exactly 0. A scaled pass with a lone flip takes
  // scaledBlocks[0] instead.
  if (o == 0 && block == kBlock4x4) return {kYuyvRowScaledWords, t.scaledWords, true};
  if (blocks) return {kYuyvRowScaledBlocks, t.scaledBlocks[BlockIndex(o)], true};
  return {kYuyvRowScaledPixels, t.scaledPixels, true};
}

// Selection runs again for each band, and both refusals come before the member is called, so an
// unsupported result means nothing was written here.
MERR_CODE YUYV_Convert(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                       uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx) {
  const MPPYuyvChoice choice = YUYV_Select(ctx);
  if (choice.member == nullptr) return MERR_UNSUPPORTED;
  const MPPPass& p = ctx->pass;
  // The 1:1 members read without clamping.
  if (!choice.scaled && !yuvk::UnitInsideClip(*band, p)) return MERR_UNSUPPORTED;
  const u32 stepX = choice.scaled ? p.stepX : 0x10000u;
  const u32 stepY = choice.scaled ? p.stepY : 0x10000u;
  // Derived from the band, so that a band starting partway down the image gets its own start row.
  const int32_t startY = yuvk::GroupStartY(p, *band, stepY, false);
  // Members take the source before the destination.
  choice.member->convert(band, srcPlane, dstPlane, srcPitch, dstPitch, startY, stepX, stepY, ctx);
  // Members return nothing, so success means that one was found and run.
  return MERR_NONE;
}
