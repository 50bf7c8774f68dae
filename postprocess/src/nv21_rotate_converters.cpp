// NV21 and NV12 at 1:1 onto themselves or each other: copies, mirrors,
// flips (through the pitch), half and quarter turns, and the generic
// per-pixel orientation members that follow the context.
#include "yuv2yuv_members.h"

using namespace yuvk;

// Same format, the pair order given.
OPTA_UNIT_PAIRED(NV21toNV21Fast_NORESAMPLE_R0_1x1, kUpright, kPickLast)
OPTA_UNIT_PAIRED(NV21toNV21Fast_NORESAMPLE_V_Flip_4x4, kUpright, kPickFirst)
OPTA_UNIT_PAIRED(NV21toNV21Fast_NORESAMPLE_H_Flip_4x4, kMirrored, kPickFirst)
OPTA_UNIT_PAIRED(NV21toNV21Fast_NORESAMPLE_R180_4x4, kMirrored, kPickFirst)
OPTA_UNIT_PAIRED(NV21toNV21Fast_NORESAMPLE_H_Flip_2x2, kMirrored, kPickFirst)
OPTA_UNIT_PAIRED(NV21toNV21Fast_NORESAMPLE_R90_4x4, kTransposedMirrored, kPickFirst)
OPTA_UNIT_PAIRED(NV21toNV21Fast_NORESAMPLE_R270_4x4, kTransposed, kPickFirst)
// Per pixel, in the context's orientation.
OPTA_UNIT_FACTOR(NV12_TO_NV12_NORESAMPLE_Rotate, FromContext(ctx), kPickLast)
OPTA_UNIT_FACTOR(NV12_TO_NV12_NORESAMPLE_Rotate180, FromContext(ctx), kPickLast)
OPTA_UNIT_FACTOR(NV12_TO_NV21_NORESAMPLE_Rotate, FromContext(ctx), kPickLast)
// Crossed pair order: U and V each keep their own pointer.
OPTA_UNIT_FACTOR(NV12_TO_NV21_NORESAMPLE, kUpright, kPickLast)
OPTA_UNIT_FACTOR(NV12_TO_NV21_NORESAMPLE_4x4, kUpright, kPickFirst)
OPTA_UNIT_FACTOR(NV12_TO_NV21_NORESAMPLE_R180, kMirrored, kPickLast)
OPTA_UNIT_FACTOR(NV12_TO_NV21_NORESAMPLE_R180_4x4, kMirrored, kPickFirst)
