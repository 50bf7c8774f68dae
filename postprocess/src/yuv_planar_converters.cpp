// YUV to planar YUV without resampling: planar copies and re-picks by the
// chroma factors, and NV21, NV12, YUYV or semi-planar 4:2:2 to I420,
// upright or turned anticlockwise (the flip travels in the pitch).
#include "yuv2yuv_members.h"

using namespace yuvk;

namespace {
// Every pixel rewrites its cell: the cell keeps its last pixel's chroma.
constexpr ChromaPick kEveryPixel = kPickLast;
// Two samples per four columns on every row: first column, last row.
constexpr ChromaPick kEveryRow = {kFirst, kLast, kLast, 0};
}  // namespace

OPTA_UNIT_FACTOR(YUV_TO_YUV_NORESAMPLE_NO_1x1, kUpright, kEveryPixel)
OPTA_UNIT_FACTOR(I422_TO_I420_NORESAMPLE_4x4, kUpright, kEveryPixel)
OPTA_UNIT_FACTOR(I422_TO_I420_NORESAMPLE, kUpright, kEveryPixel)
OPTA_UNIT_FACTOR(YUV_TO_YUV_NORESAMPLE_NO_4x4, kUpright, kEveryRow)
OPTA_UNIT_POSITIONAL(NV21toI420Fast_NORESAMPLE_R0_4x4, kUpright, kEveryPixel)
OPTA_UNIT_POSITIONAL(NV21VtoI420Fast_NORESAMPLE_R270_2x2, kTransposed, kPickFirst)
OPTA_UNIT_POSITIONAL(NV21VtoI420Fast_NORESAMPLE_R270_4x4, kTransposed, kPickFirst)
// Chroma of the second row of each row pair.
OPTA_UNIT_POSITIONAL(YUYVtoI420Fast_NORESAMPLE_R0_4x4, kUpright, kEveryRow)
// Chroma of the first row of each row pair.
OPTA_UNIT_POSITIONAL(YUV422toI420Fast_NORESAMPLE_R0_4x4, kUpright, kPickFirst)
