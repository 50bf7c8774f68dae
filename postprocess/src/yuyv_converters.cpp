// Packed YUYV writers for the 1x1 and 4x4 passes: per-pixel members in any
// orientation (1:1 or nearest), two-row word members upright or turned a
// quarter clockwise, and YUYV onto itself copied, mirrored and turned.
#include "yuyv_members.h"

using namespace yuyvk;
using yuvk::kTransposed;
using yuvk::kTransposedMirrored;
using yuvk::kUpright;
using yuvk::kMirrored;

namespace {

// Word members: which block pixel gives each pixel's chroma byte.
// Upright planar: both words from the first row's chroma, the second
// word at the right pixel's column; 24-bit RGB and YUYV: each row from
// its left pixel (its pixel group).
constexpr Block kPlanarRows = {{{kU, 0}, {kV, 0}, {kU, 1}, {kV, 1}}};
constexpr Block kLeftOfRow = {{{kU, 0}, {kV, 0}, {kU, 2}, {kV, 2}}};
// Scaled planar: U at the left column, V at the right, first row.
constexpr Block kPlanarScaled = {{{kU, 0}, {kV, 1}, {kU, 0}, {kV, 1}}};
// Turned: the lower source row lands on each pair's left pixel (U slot).
constexpr Block kPlanarTurned = {{{kV, 0}, {kV, 0}, {kU, 0}, {kU, 0}}};
constexpr Block kPlanarScaledTurned = {{{kV, 0}, {kV, 1}, {kU, 0}, {kU, 1}}};
// YUYV onto itself: mirrored pairs keep their group's chroma; the turns
// take U and V from the two rows crosswise.
constexpr Block kGroupMirrored = {{{kV, 0}, {kU, 0}, {kV, 2}, {kU, 2}}};
constexpr Block kGroupTurned = {{{kV, 0}, {kV, 2}, {kU, 2}, {kU, 0}}};
constexpr Block kGroupTransposed = {{{kU, 0}, {kU, 2}, {kV, 2}, {kV, 0}}};

}  // namespace

void I420toYUYVFast(OPTA_YUYV_ARGS, int32_t, uint32_t, uint32_t, const MPPConvContext*) {
  (void)r;
  (void)s;
  (void)d;
  (void)sp;
  (void)dp;
}

OPTA_YUYV_UNIT_BLOCKS(I420toYUYVFast_NORESAMPLE, kUpright, kPlanarRows)
OPTA_YUYV_UNIT_BLOCKS(RGB24toYUYVFast_NORESAMPLE, kUpright, kLeftOfRow)
OPTA_YUYV_UNIT_BLOCKS(GraytoYUYVFast_NORESAMPLE, kUpright, kOwnUpright)
OPTA_YUYV_UNIT_BLOCKS(I420toYUYVFast_NORESAMPLE_90, kTransposedMirrored, kPlanarTurned)
OPTA_YUYV_UNIT_BLOCKS(RGB24toYUYVFast_NORESAMPLE_90, kTransposedMirrored, kOwnTurned)
void GraytoYUYVFast_NORESAMPLE_90(OPTA_YUYV_ARGS, const MPPConvContext* ctx) {
  UnitBlocks(r, s, d, sp, dp, ctx, kTransposedMirrored, kOwnTurned);
}

OPTA_YUYV_NEAREST_BLOCKS(I420toYUYVFast_RESAMPLE, kUpright, kPlanarScaled)
OPTA_YUYV_NEAREST_BLOCKS(RGB24toYUYVFast_RESAMPLE, kUpright, kLeftOfRow)
OPTA_YUYV_NEAREST_BLOCKS(GraytoYUYVFast_RESAMPLE, kUpright, kOwnUpright)
OPTA_YUYV_NEAREST_BLOCKS(I420toYUYVFast_RESAMPLE_90, kTransposedMirrored, kPlanarScaledTurned)

OPTA_YUYV_UNIT_BLOCKS(YUYVtoYUYVFast_NORESAMPLE, kUpright, kLeftOfRow)
OPTA_YUYV_UNIT_BLOCKS(YUYVtoYUYVFast_NORESAMPLE_90, kTransposedMirrored, kGroupTurned)
OPTA_YUYV_UNIT_BLOCKS(YUYVtoYUYVFast_NORESAMPLE_180, kMirrored, kGroupMirrored)
OPTA_YUYV_UNIT_BLOCKS(YUYVtoYUYVFast_NORESAMPLE_270, kTransposed, kGroupTransposed)

namespace {

void UnitPixels(OPTA_YUYV_ARGS, const MPPConvContext* ctx) {
  OnePixel(*r, SourcePixels(ctx, s, sp), ctx, d, dp, yuvk::UnitCols(ctx->pass),
           yuvk::UnitRows(ctx->pass));
}
void NearestPixels(OPTA_YUYV_ARGS, int32_t startY, uint32_t stepX, uint32_t stepY,
                   const MPPConvContext* ctx) {
  OnePixel(*r, SourcePixels(ctx, s, sp), ctx, d, dp, yuvk::NearestCols{&ctx->pass, stepX, true},
           yuvk::RowsFromStart(ctx->pass, startY, stepY, r->top));
}

}  // namespace

#define OPTA_YUYV_UNIT_PIXELS(name)                                                             \
  void name(OPTA_YUYV_ARGS, int32_t, uint32_t, uint32_t, const MPPConvContext* ctx) {           \
    UnitPixels(r, s, d, sp, dp, ctx);                                                           \
  }
#define OPTA_YUYV_NEAREST_PIXELS(name)                                                          \
  void name(OPTA_YUYV_ARGS, int32_t startY, uint32_t stepX, uint32_t stepY,                     \
            const MPPConvContext* ctx) {                                                        \
    NearestPixels(r, s, d, sp, dp, startY, stepX, stepY, ctx);                                  \
  }

OPTA_YUYV_UNIT_PIXELS(I420_To_YUYV_NOREAMPLE_ROTATE_Fast)
OPTA_YUYV_UNIT_PIXELS(RGB24_To_YUYV_NOREAMPLE_ROTATE_Fast)
OPTA_YUYV_UNIT_PIXELS(Gray_To_YUYV_NOREAMPLE_ROTATE_Fast)
OPTA_YUYV_NEAREST_PIXELS(I420_To_YUYV_Fast)
OPTA_YUYV_NEAREST_PIXELS(RGB24_To_YUYV_Fast)
OPTA_YUYV_NEAREST_PIXELS(Gray_To_YUYV_Fast)
