// YUV, NV21 and NV12 to 16-bit RGB members: each one line naming its
// sampling (1:1, nearest clamped or not, bilinear luma), its walk (per
// pixel, or 2x2 blocks row by row or down their columns), whether it
// dithers and how it packs the word. Every orientation comes from the
// destination addressing, so the members named for a turn share bodies.
#include "postprocess/rgb565_converters.h"

#include "rgb565_kernels.h"

using namespace rgb565k;

namespace {

// The value selects which sampler type Run builds. kClamped and kUnclamped share NearestSampler
// and differ only in the flag handed to its column walk.
enum Sampling { kUnitSampling, kClamped, kUnclamped, kBilinearLuma };

// Turns the runtime choice of sampling into one of three instantiations of Convert, so the sampler
// calls in the pixel loop are resolved at compile time. Walk stays a runtime value that Convert
// tests itself.
void Run(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3], const int32_t dp[3],
         int32_t startY, uint32_t stepX, uint32_t stepY, uint32_t hShift, uint32_t vShift,
         const MPPConvContext* ctx, Sampling sampling, Walk w) {
  const MPPPass& p = ctx->pass;
  const u32 cls = p.srcPlanes.cls;
  // U and V keep their own pointers even when interleaved, so NV21 and NV12 need no separate path:
  // the byte order lies in s[1] and s[2]. The flag changes only the column offset. With hShift 1,
  // luma column 5 reads byte (5 >> 1) << 1 = 4 of an interleaved plane, but byte 2 of a planar
  // one.
  const ChromaPlanes c{s[1], s[2], sp[1], sp[2], hShift, vShift,
                       cls == MPP_CLASS_NV21 || cls == MPP_CLASS_NV12};
  const Table t = TableOf(ctx);
  switch (sampling) {
    case kUnitSampling:
      // The origin difference is subtracted from destination coordinates: with dstOriginX 10 and
      // srcOriginX 4, column 12 reads luma column 6. startY and both steps are unused here.
      return Convert(*r, UnitSampler{s[0], sp[0], p.dstOriginX - p.srcOriginX, p.dstOriginY - p.srcOriginY},
                     c, t, ctx, d[0], dp[0], w);
    case kClamped:
    case kUnclamped:
      // Rows are set up alike for both values. They are anchored at r->top, so startY must belong
      // to this same band.
      return Convert(*r,
                     NearestSampler{s[0], sp[0], yuvk::NearestCols{&p, stepX, sampling == kClamped},
                                    yuvk::RowsFromStart(p, startY, stepY, r->top)},
                     c, t, ctx, d[0], dp[0], w);
    case kBilinearLuma:
      // Only luma is blended; chroma comes from the top-left tap, unweighted.
      return Convert(*r, BilinearSampler{s[0], sp[0], yuvk::BilinearLuma{&p, stepX, stepY, startY, r->top}},
                     c, t, ctx, d[0], dp[0], w);
  }
}

}  // namespace

// The dither argument is pasted into the body, so it may be an expression on ctx, read afresh on
// each call.
#define OPTA_565(name, sampling, unit, dither, pack)                                           \
  void name(const MRECT* r, uint8_t* s[3], uint8_t* d[3], const int32_t sp[3],                 \
            const int32_t dp[3], int32_t startY, uint32_t stepX, uint32_t stepY,                \
            uint32_t hShift, uint32_t vShift, const MPPConvContext* ctx) {                      \
    Run(r, s, d, sp, dp, startY, stepX, stepY, hShift, vShift, ctx, sampling,                   \
        Walk{unit, dither, pack});                                                              \
  }

// Error carries follow the visiting order, so swapping kBlockRows and kBlockColumns alters
// dithered output but not undithered. Blocks are counted from the band's top-left corner: a band
// starting at row 3 pairs rows 3 and 4.
OPTA_565(YUV2RGBFast_NORESAMPLE_R5G6B5, kUnitSampling, kPixel, ctx->pass.dither != 0, kOwnShifts)
OPTA_565(YUV2RGBFast_NORESAMPLE_B5G6R5, kUnitSampling, kPixel, ctx->pass.dither != 0, kOwnShifts)
OPTA_565(YUV2RGBFast_NORESAMPLE_R5G6B5_4x4, kUnitSampling, kBlockRows, false, kRedHigh)
OPTA_565(YUV2RGBFast_NORESAMPLE_B5G6R5_4x4, kUnitSampling, kBlockRows, false, kBlueHigh)
OPTA_565(YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither, kUnitSampling, kBlockRows, true, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_1x1, kUnitSampling, kPixel, false, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_2x2, kUnitSampling, kBlockRows, false, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_4x4, kUnitSampling, kBlockRows, false, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_2x2_Dither, kUnitSampling, kBlockRows, true, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_2x2_R270, kUnitSampling, kBlockRows, false, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_4x4_R270, kUnitSampling, kBlockRows, false, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_2x2_R270_Dither, kUnitSampling, kBlockColumns, true, kRedHigh)
OPTA_565(NV21_To_RGB565_NoResample_1x1_R90AndVertical, kUnitSampling, kPixel, false, kRedHigh)
OPTA_565(NV21_TO_RGBFast_R5G6B5_NoResample, kUnitSampling, kPixel, false, kRedHigh)
OPTA_565(NV21_TO_RGBFast_R5G6B5_NoResample_2x2, kUnitSampling, kBlockRows, false, kRedHigh)
OPTA_565(NV21_TO_RGBFast_R5G6B5_Nearest, kClamped, kPixel, false, kRedHigh)
OPTA_565(NV21_TO_RGBFast_R5G6B5_Nearest_2x2, kUnclamped, kBlockRows, false, kRedHigh)
OPTA_565(YUV2RGBFast_R5G6B5_Nearest, kClamped, kPixel, false, kRedHigh)
OPTA_565(YUV2RGBFast_R5G6B5_Nearest_2x2, kUnclamped, kBlockRows, false, kRedHigh)
OPTA_565(YUV2RGBFast_B5G6R5_Nearest, kClamped, kPixel, false, kBlueHigh)
OPTA_565(YUV2RGBFast_R5G6B5, kBilinearLuma, kPixel, ctx->pass.dither != 0, kRedHigh)
OPTA_565(YUV2RGBFast_R5G6B5_NODither, kBilinearLuma, kPixel, false, kRedHigh)
OPTA_565(YUV2RGBFast_R5G6B5_NODither_2x2, kBilinearLuma, kBlockRows, false, kRedHigh)
OPTA_565(YUV2RGBFast_B5G6R5, kBilinearLuma, kPixel, ctx->pass.dither != 0, kBlueHigh)
