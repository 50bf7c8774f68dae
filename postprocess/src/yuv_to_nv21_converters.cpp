// Planar YUV (I420, I422V, I422H, I444) and grey to NV21 or NV12 at 1:1
// in seven orientations; chroma picked once per 2x2 destination cell,
// neutral 128 from grey.
#include "yuv2yuv_members.h"

using namespace yuvk;

OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_R0_1x1, kUpright, kPickLast)
OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_R0_4x4, kUpright, kPickFirst)
OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_V_Flip_4x4, kUpright, kPickFirst)
OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_H_Flip_4x4, kMirrored, kPickFirst)
OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_R180_4x4, kMirrored, kPickFirst)
OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_SwapXY_4x4, kTransposed, kPickFirst)
OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_R270_4x4, kTransposed, kPickFirst)
OPTA_UNIT_PAIRED(YUVtoNV21Fast_NORESAMPLE_R90_4x4, kTransposedMirrored, kPickFirst)
