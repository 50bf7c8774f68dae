// Semi-planar 4:2:2 (U V pairs at half width and full height) at 1:1:
// flips, mirrors and quarter turns of the class onto itself, and planar
// YUV or grey into it. A turned 4:2:2 image cannot keep every chroma
// sample, so the turns pick.
#include "yuv2yuv_members.h"

using namespace yuvk;

namespace {
// Turned cells take the first source row and the first column of each
// source column pair.
constexpr ChromaPick kTurnPick = {kFirst, kFirst, kFirst, 1};
// The anticlockwise turn of the class: U from the first and V from the
// second source row of each cell.
constexpr ChromaPick kSplitRows = {kFirst, kFirst, kLast, 1};
}  // namespace

OPTA_UNIT_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4, kUpright, kPickFirst)
OPTA_UNIT_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4, kMirrored, kPickFirst)
OPTA_UNIT_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_R180_4x4, kMirrored, kPickFirst)
OPTA_UNIT_POSITIONAL(YUV422toYUV422Fast_NORESAMPLE_R270_4x4, kTransposed, kSplitRows)
OPTA_UNIT_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R0_4x4, kUpright, kPickFirst)
OPTA_UNIT_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4, kUpright, kPickFirst)
OPTA_UNIT_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4, kMirrored, kPickFirst)
OPTA_UNIT_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R180_4x4, kMirrored, kPickFirst)
OPTA_UNIT_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_SwapXY_4x4, kTransposed, kTurnPick)
OPTA_UNIT_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R270_4x4, kTransposed, kTurnPick)
OPTA_UNIT_POSITIONAL(YUVtoYUV422Fast_NORESAMPLE_R90_4x4, kTransposedMirrored, kTurnPick)

// The clockwise turn of the class. Per 4x4 block (pairs c and c + 1 under
// the block's columns, source rows ys .. ys + 3) all four destination
// chroma rows take the same two pairs: the pair at the pointer side U of
// row ys and V of row ys + 2 of pair c, the pair to its left U of row
// ys + 1 and V of row ys + 3 of pair c + 1.
void YUV422toYUV422Fast_NORESAMPLE_R90_4x4(const MRECT* r, uint8_t* s[3], uint8_t* d[3],
                                           const int32_t sp[3], const int32_t dp[3], int32_t,
                                           uint32_t, uint32_t, const MPPConvContext* ctx) {
  LumaUnit(*r, SrcLuma(ctx, s, sp), DstLuma(ctx, d, dp, kTransposedMirrored), ctx->pass);
  const UnitMap col = UnitCols(ctx->pass), row = UnitRows(ctx->pass);
  const ChromaDst cd = DstChroma(ctx, d, dp, kTransposedMirrored);
  // Cells outside whole blocks (a rect that is not a multiple of 4) take
  // the chroma of their first source row and column pair.
  if (((r->right - r->left) & 3) != 0 || ((r->bottom - r->top) & 3) != 0)
    Chroma(*r, SrcChroma(ctx, s, sp), cd, kTurnPick, col, row);
  const intptr_t spc = sp[1];
  // Cell index along the turned axis of each source row.
  auto cell = [&](i32 y) {
    i32 n = 0;
    ForCells(cd.ay, r->top, y + 1, [&](i32 k, i32, i32) { n = k; });
    return static_cast<intptr_t>(n);
  };
  for (i32 y = r->top; y + 3 < r->bottom; y += 4) {
    const uint8_t* s0 = s[1] + static_cast<intptr_t>(row(y)) * spc;
    const intptr_t near = cell(y) * cd.rowU, far = cell(y + 2) * cd.rowU;
    for (i32 x = r->left; x + 3 < r->right; x += 4) {
      const intptr_t c = 2 * static_cast<intptr_t>(col(x) >> 1);
      const uint8_t pair0[2] = {s0[c], s0[2 * spc + c + 1]};
      const uint8_t pair1[2] = {s0[spc + c + 2], s0[3 * spc + c + 3]};
      for (i32 k = 0; k < 4; ++k) {
        uint8_t* o = cd.u + static_cast<intptr_t>(x + k - r->left) * cd.colU;
        o[near] = pair0[0];
        o[near + 1] = pair0[1];
        o[far] = pair1[0];
        o[far + 1] = pair1[1];
      }
    }
  }
}
