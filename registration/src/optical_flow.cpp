// Pyramidal Lucas-Kanade tracking of the reference corners: integer steps
// on the coarse levels, 1/16-pixel steps with bilinear samples on level
// 0, the reference gradients throughout, and a descriptor check of each
// tracked point. Also the self-contained two-frame tracker.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "feature_track_internal.h"
#include "optical_flow_internal.h"
#include "registration/feature_track.h"

namespace opta_reg {

// The rows sum in 32 bits, in runs short enough that they cannot overflow
// (|e x g| is below 2^16 on the coarse levels and below 2^19.1 on level 0),
// and add each run to the 64-bit totals: the same sums, in a loop the
// compiler turns into 16-bit vector multiplies.
constexpr int32_t kRowRun = 2048;

// n may be 0, as it can be for a tail call from the vector twin; the totals then stay as they
// were. The totals are added to, not set, so the caller zeroes them once per window.
void CoarseWindowRow(const uint8_t* ref, const uint8_t* cur, const int8_t* gx, const int8_t* gy, int32_t n,
                     int64_t* sgx, int64_t* sgy) {
  // Worst case of one run here: 2048 x 255 x 128 = 66846720, far inside 32 bits.
  for (int32_t from = 0; from < n; from += kRowRun) {
    const int32_t to = std::min(n, from + kRowRun);
    int32_t sx = 0, sy = 0;
    for (int32_t u = from; u < to; ++u) {
      const int16_t e = CoarseError(ref, cur, u);
      sx += int32_t(e) * int32_t(int16_t(gx[u]));
      sy += int32_t(e) * int32_t(int16_t(gy[u]));
    }
    *sgx += sx;
    *sgy += sy;
  }
}

// Reads one column past the window (index n) in both cur0 and cur1, so the caller must clip the
// window with that extra column, and the extra row cur1, inside the image.
void FineWindowRow(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, const int8_t* gx, const int8_t* gy,
                   int32_t n, int32_t fx, int32_t fy, int64_t* sgx, int64_t* sgy) {
  // The fine error reaches 4080, so a full run can sum to 2048 x 4080 x 128 = 1069547520, about
  // half the 32-bit limit. Raising kRowRun fourfold would overflow here first.
  for (int32_t from = 0; from < n; from += kRowRun) {
    const int32_t to = std::min(n, from + kRowRun);
    int32_t sx = 0, sy = 0;
    const FineWeights w(fx, fy);
    for (int32_t u = from; u < to; ++u) {
      // Example with fx = 4, fy = 8, cur0 = 10, 20 and cur1 = 30, 40: top = 200, bottom = 520,
      // sample = (1600 + 4160 + 8) >> 4 = 360. A reference pixel of 25 gives e = 400 - 360 = 40,
      // that is 2.5 grey levels.
      const int16_t e = FineError(ref, cur0, cur1, u, w);
      sx += int32_t(e) * int32_t(int16_t(gx[u]));
      sy += int32_t(e) * int32_t(int16_t(gy[u]));
    }
    *sgx += sx;
    *sgy += sy;
  }
}

namespace {

// 2.5 becomes 3 and -2.5 becomes -3, so motion to the left and to the right rounds alike. The cast
// has no range check; callers must bound v first.
inline int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Truncated |det| for the determinant output; clamped so that the
// conversion stays defined.
inline int32_t TruncatedAbs(double v) { return int32_t(std::min(std::fabs(v), 2147483647.0)); }

// Window means of gx gx, gx gy and gy gy. The 2x2 matrix is symmetric, so one off-diagonal value
// is enough.
struct Moments {
  double xx, xy, yy;
};

// The dy plane is walked with dx's pitch, which is why PyramidUsable insists that both pitches are
// equal.
Moments MomentsAt(const ImageS8& dx, const ImageS8& dy, int32_t cx, int32_t cy, int32_t r) {
  double g[4];
  ImagePreprocess_CalcGradientMoments(&dx, dy.data, cx, cy, r, g);
  return {g[0], g[1], g[3]};
}

// Negative, so it cannot be confused with a descriptor distance or with the 0 of a point tracked
// without descriptors.
constexpr int32_t kRejected = -1;

}  // namespace

bool PyramidUsable(ImageU8* const* ref, ImageS8* const* dx, ImageS8* const* dy, ImageU8* const* cur,
                   int32_t levels) {
  // The array pointers and the level count are settled before the loop indexes them.
  if (!ref || !dx || !dy || !cur || levels < 1 || levels > FEATURE_TRACK_MAX_LEVELS) return false;
  for (int32_t l = 0; l < levels; ++l) {
    const ImageU8* a = ref[l];
    const ImageU8* b = cur[l];
    const ImageS8* gx = dx[l];
    const ImageS8* gy = dy[l];
    if (!a || !b || !gx || !gy || !a->data || !b->data || !gx->data || !gy->data) return false;
    if (a->pitch < a->width || b->pitch < b->width || gx->pitch < gx->width) return false;
    // TrackPoint clips its windows with the reference size alone and uses the same bounds for the
    // current image and the gradients, so a size mismatch would let it read outside a plane. The
    // equal-pitch test also extends the pitch >= width check from gx to gy.
    if (a->width < 1 || a->height < 1 || b->width != a->width || b->height != a->height ||
        gx->width != a->width || gx->height != a->height || gy->width != a->width || gy->height != a->height ||
        gx->pitch != gy->pitch)
      return false;
  }
  return true;
}

// Goes from the coarsest level to level 1 in whole pixels, then refines on level 0. The outputs
// are preset to the start position and overwritten on success, so a lost point reports where it
// began. *det_out keeps the determinant of the last level reached, or 0 if the point failed before
// any.
int32_t TrackPoint(ImageU8* const* ref, ImageS8* const* gdx, ImageS8* const* gdy, ImageU8* const* cur,
                   int32_t levels, int32_t R, float x, float y, float* x_out, float* y_out,
                   const BriefDescriptor* ref_desc, BriefDescriptor* cur_desc, int32_t* det_out) {
  *det_out = 0;
  *x_out = x;
  *y_out = y;
  // NaN and infinity have no defined integer conversion, and the 1e8 bound keeps the rounding
  // below within int32_t.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8f || std::fabs(y) > 1e8f) return kRejected;
  const int32_t W0 = ref[0]->width, H0 = ref[0]->height;
  // Windows are centred on the rounded pixel. The fraction of x is not lost: the displacement
  // found is added to the unrounded x at the end.
  const int32_t px = RoundHalfAway(x), py = RoundHalfAway(y);
  // Border test first: the texture test's window would be empty outside.
  if (px < 2 || py < 2 || px >= W0 - 2 || py >= H0 - 1) return kRejected;
  {
    // Texture test: t approximates the smaller eigenvalue of the moment matrix, ((a + c) - sqrt((a
    // - c)^2 + 4 b^2)) / 2, in integers. It is small on flat areas and along straight edges, where
    // the displacement is not determined.
    const Moments g = MomentsAt(*gdx[0], *gdy[0], px, py, R);
    const int64_t a = int64_t(g.xx), b = int64_t(g.xy), c = int64_t(g.yy);
    const int64_t p = std::llabs(a - c), q = std::llabs(2 * b);
    const int64_t big = std::max(p, q), small = std::min(p, q);
    const int64_t magnitude =
        53 * big < 128 * small ? (145 * small + 217 * big + 255) >> 8 : big + ((51 * small + 255) >> 8);
    // The min keeps t from going negative when the approximation overshoots. A pure edge such as a
    // = 100, b = c = 0 gives magnitude 100 and t = 0, so it is rejected.
    const int64_t t = ((a + c) - std::min(magnitude, a + c)) >> 1;
    if (t < 10) return kRejected;
  }

  // Coarse levels: integer displacement.
  int32_t dx = 0, dy = 0;
  // dx and dy are in pixels of level l, so they double on each step down to a finer level. After
  // the loop they are in level 1 pixels.
  for (int32_t l = levels - 1; l >= 1; --l) {
    if (l < levels - 1) {
      dx *= 2;
      dy *= 2;
    }
    // Where this level starts, kept for the drift test after the iterations.
    const int32_t sx = dx, sy = dy;
    const ImageU8& I = *ref[l];
    const ImageU8& J = *cur[l];
    const ImageS8& GX = *gdx[l];
    const ImageS8& GY = *gdy[l];
    const int32_t Wl = I.width, Hl = I.height;
    const int32_t qx = px >> l, qy = py >> l;
    // The gradients come from the reference, which does not move, so moments and determinant are
    // computed once per level instead of once per iteration.
    const Moments g = MomentsAt(GX, GY, qx, qy, R);
    const double det = g.xx * g.yy - g.xy * g.xy;
    *det_out = TruncatedAbs(det);
    // Both solutions below divide by det; a value near 0 would turn noise into huge steps.
    if (std::fabs(det) < 10) return kRejected;
    for (int iter = 1; iter <= 10; ++iter) {
      // The margins trim the window until it lies inside the reference and, shifted by (dx, dy),
      // inside the current image. With R = 10, qx = 6, dx = -3: kl = 7 and u0 = 3, which reads
      // column 0 of the current image.
      const int32_t kl = std::max(0, R - qx - std::min(dx, 0));
      const int32_t kr = std::max(0, std::max(dx, 0) + R + qx + 1 - Wl);
      const int32_t kt = std::max(0, R - qy - std::min(dy, 0));
      const int32_t kb = std::max(0, std::max(dy, 0) + R + qy + 1 - Hl);
      const int32_t u0 = qx - R + kl, u1 = qx + R - kr, v0 = qy - R + kt, v1 = qy + R - kb;
      if (u1 < u0 || v1 < v0) return kRejected;
      // Pixels left after clipping. Dividing by this count makes the mismatch a mean, like the
      // moments, so a trimmed window does not shrink the step.
      const int32_t n = (u1 - u0 + 1) * (v1 - v0 + 1);
      int64_t sgx = 0, sgy = 0;
      for (int32_t v = v0; v <= v1; ++v)
        kCoarseWindowRow(I.data + ptrdiff_t(v) * I.pitch + u0, J.data + ptrdiff_t(v + dy) * J.pitch + dx + u0,
                         GX.data + ptrdiff_t(v) * GX.pitch + u0, GY.data + ptrdiff_t(v) * GY.pitch + u0, u1 - u0 + 1,
                         &sgx, &sgy);
      const double bx = double(sgx) / n, by = double(sgy) / n;
      // Cramer's rule for the 2x2 system of moments times step = mean mismatch. The error is
      // reference minus current, so the step is added to the displacement.
      const double ddx = (g.yy * bx - g.xy * by) / det;
      const double ddy = (g.xx * by - g.xy * bx) / det;
      // Bounds the sum so that the conversion to int32_t in the rounding stays defined.
      const double nx = std::clamp(dx + ddx, -1e8, 1e8), ny = std::clamp(dy + ddy, -1e8, 1e8);
      dx = RoundHalfAway(nx);
      dy = RoundHalfAway(ny);
      // dx and dy are integers, so steps below 0.4 have just rounded back to the same values: the
      // position is settled at this level. Running out of iterations is not a failure; the next
      // level continues from the last value.
      if (std::fabs(ddx) < 0.4 && std::fabs(ddy) < 0.4) {
        if (!(qx + dx >= 1 && qx + dx < Wl - 1)) return kRejected;
        break;
      }
      if (qx + dx < 1) return kRejected;
      if (qx + dx >= Wl - 1) return kRejected;
      // Leaving vertically just ends the loop; the test after it does the rejecting. The
      // horizontal range has been tested on each way out of the loop.
      if (qy + dy < 1 || qy + dy >= Hl) break;
    }
    if (!(qy + dy >= 1 && qy + dy < Hl)) return kRejected;
    // Lost when the point moved R or more within this level and is also R or more from zero
    // displacement. With R = 10, going from 12 to 14 is kept (moved 2), and so is going from 12 to
    // 1 (total 1).
    if ((std::abs(dx - sx) >= R || std::abs(dy - sy) >= R) && (std::abs(dx) >= R || std::abs(dy) >= R))
      return kRejected;
  }

  // Level 0 in 1/16 pixel.
  const ImageU8& I = *ref[0];
  const ImageU8& J = *cur[0];
  const ImageS8& GX = *gdx[0];
  const ImageS8& GY = *gdy[0];
  // Factor 32 is 2 for the step from level 1 to level 0 and 16 for the sub-pixel unit: dx = 3
  // becomes 96, or 6 pixels. 64 bits because one update can add up to 1e9 before the border tests
  // run.
  int64_t Dx = levels > 1 ? 32 * int64_t(dx) : 0, Dy = levels > 1 ? 32 * int64_t(dy) : 0;
  const int64_t D0x = Dx, D0y = Dy;
  const Moments g = MomentsAt(GX, GY, px, py, R);
  const double det = g.xx * g.yy - g.xy * g.xy;
  *det_out = TruncatedAbs(det);
  if (std::fabs(det) < 10) return kRejected;
  int64_t X = 0, Y = 0;
  for (int iter = 1; iter <= 10; ++iter) {
    // The shift floors and the & 15 below gives the matching non-negative remainder, also for
    // negative motion: px = 50, Dx = -5 gives X = 49 and fx = 11, and 49 + 11/16 = 50 - 5/16.
    X = (16 * int64_t(px) + Dx) >> 4;
    Y = (16 * int64_t(py) + Dy) >> 4;
    const int32_t fx = int32_t(Dx & 15), fy = int32_t(Dy & 15);
    const int64_t kl = std::max<int64_t>(0, R - std::min<int64_t>(px, X));
    // X + 1 leaves room for the right-hand neighbour that the bilinear sample reads. With W0 =
    // 100, px = X = 95, R = 10: kr = 7 and u1 = 98, so the last read is column 99. The bottom
    // margin does the same for the row below.
    const int64_t kr = std::max<int64_t>(0, std::max<int64_t>(px, X + 1) + R + 1 - W0);
    const int64_t kt = std::max<int64_t>(0, R - std::min<int64_t>(py, Y));
    const int64_t kb = std::max<int64_t>(0, std::max<int64_t>(py, Y + 1) + R + 1 - H0);
    const int64_t u0 = px - R + kl, u1 = px + R - kr, v0 = py - R + kt, v1 = py + R - kb;
    if (u1 < u0 || v1 < v0) return kRejected;
    const int64_t n = (u1 - u0 + 1) * (v1 - v0 + 1);
    int64_t sgx = 0, sgy = 0;
    for (int64_t v = v0; v <= v1; ++v) {
      const uint8_t* j0 = J.data + (v + Y - py) * J.pitch + (X - px) + u0;
      kFineWindowRow(I.data + v * I.pitch + u0, j0, j0 + J.pitch, GX.data + v * GX.pitch + u0,
                     GY.data + v * GY.pitch + u0, int32_t(u1 - u0 + 1), fx, fy, &sgx, &sgy);
    }
    // The fine errors are in 1/16 grey levels; 0.0625 brings them back to the scale of the
    // moments.
    const double bx = double(sgx) * 0.0625 / double(n), by = double(sgy) * 0.0625 / double(n);
    const double ddx = (g.yy * bx - g.xy * by) / det;
    const double ddy = (g.xx * by - g.xy * bx) / det;
    Dx += int64_t(std::clamp(16 * ddx + 0.5, -1e9, 1e9));
    Dy += int64_t(std::clamp(16 * ddy + 0.5, -1e9, 1e9));
    if (std::fabs(ddx) < 0.04 && std::fabs(ddy) < 0.04) {
      // Dx and Dy have just changed, so X and Y are recomputed; the border test and the descriptor
      // below must use the final position.
      X = (16 * int64_t(px) + Dx) >> 4;
      Y = (16 * int64_t(py) + Dy) >> 4;
      if (X < 3) return kRejected;
      break;
    }
    X = (16 * int64_t(px) + Dx) >> 4;
    if (X < 3) return kRejected;
    if (X >= W0 - 3) break;
    Y = (16 * int64_t(py) + Dy) >> 4;
    if (Y < 3 || Y >= H0 - 2) break;
  }
  // X >= 3 needs no test here, since both the converged and the unconverged path have already
  // rejected smaller values.
  if (!(Y >= 3 && X < W0 - 3 && Y < H0 - 2)) return kRejected;
  // Same rule as on the coarse levels: staying within R of either the coarse estimate or zero
  // displacement is enough.
  const bool near_start = std::llabs((Dx - D0x) >> 4) < R && std::llabs((Dy - D0y) >> 4) < R;
  const bool near_origin = std::llabs(Dx >> 4) < R && std::llabs(Dy >> 4) < R;
  if (!near_start && !near_origin) return kRejected;
  int32_t result = 0;
  // The distance is returned without a limit being applied, so judging a poor match is left to the
  // caller. The descriptor is taken at the whole pixel (X, Y), not at the sub-pixel position.
  if (ref_desc && cur_desc) {
    ImagePreprocess_ExtractBriefDescriptor(J.data, J.pitch, J.width, J.height, int32_t(X), int32_t(Y),
                                           cur_desc->bits);
    result = ImagePreprocess_GetHammingDist(ref_desc->bits, cur_desc->bits);
  }
  *x_out = x + float(Dx) * 0.0625f;
  *y_out = y + float(Dy) * 0.0625f;
  return result;
}

// Checks nothing itself; callers must have run PyramidUsable and checked the arrays. Coordinates
// are passed by value, so x_out and y_out may be the same arrays as x and y.
int32_t OpticalFlow(ImageU8* const* ref, ImageS8* const* dx, ImageS8* const* dy, ImageU8* const* cur,
                    int32_t levels, int32_t radius, const float* x, const float* y, int32_t n, float* x_out,
                    float* y_out, int32_t* result, const BriefDescriptor* ref_desc, BriefDescriptor* cur_desc) {
  const bool describe = ref_desc && cur_desc;
  int32_t tracked = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t det;
    result[i] = TrackPoint(ref, dx, dy, cur, levels, radius, x[i], y[i], &x_out[i], &y_out[i],
                           describe ? ref_desc + i : nullptr, describe ? cur_desc + i : nullptr, &det);
    if (result[i] >= 0) ++tracked;
  }
  return tracked;
}

}  // namespace opta_reg

using namespace opta_reg;

extern "C" {

// G is filled row by row as a symmetric 2x2 matrix of means. Missing planes or a window wholly
// outside the image leave it at zero, which the tracker's texture and determinant tests then
// reject.
OPTA_API void ImagePreprocess_CalcGradientMoments(const ImageS8* dx, const int8_t* dyData, int32_t cx, int32_t cy,
                                                  int32_t radius, double* G) {
  if (!G) return;
  G[0] = G[1] = G[2] = G[3] = 0;
  if (!dx || !dx->data || !dyData) return;
  // Widened to 64 bits so that cx - radius and cx + radius cannot overflow for extreme arguments.
  const int64_t x0 = std::max<int64_t>(int64_t(cx) - radius, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(cx) + radius, int64_t(dx->width) - 1);
  const int64_t y0 = std::max<int64_t>(int64_t(cy) - radius, 0);
  const int64_t y1 = std::min<int64_t>(int64_t(cy) + radius, int64_t(dx->height) - 1);
  if (x1 < x0 || y1 < y0) return;
  int32_t sxx = 0, sxy = 0, syy = 0;
  for (int64_t y = y0; y <= y1; ++y) {
    const int8_t* gx = dx->data + ptrdiff_t(y) * dx->pitch;
    const int8_t* gy = dyData + ptrdiff_t(y) * dx->pitch;
    for (int64_t x = x0; x <= x1; ++x) {
      sxx += gx[x] * gx[x];
      sxy += gx[x] * gy[x];
      syy += gy[x] * gy[x];
    }
  }
  // Counts the clipped window, not the nominal one: radius 10 at cx = 4 covers columns 0 to 14, 15
  // instead of 21.
  const double n = double(x1 - x0 + 1) * double(y1 - y0 + 1);
  G[0] = sxx / n;
  G[1] = G[2] = sxy / n;
  G[3] = syy / n;
}

OPTA_API int32_t ImagePreprocess_TrackPointLK(ImageU8* const* refLevels, ImageS8* const* refDx,
                                              ImageS8* const* refDy, ImageU8* const* curLevels, int32_t levels,
                                              int32_t radius, float x, float y, float* xOut, float* yOut,
                                              const BriefDescriptor* refDescriptor,
                                              BriefDescriptor* curDescriptor, int32_t* determinant) {
  int32_t det = 0;
  // TrackPoint writes its outputs unconditionally, while here they are optional, so locals take
  // the values. They also supply the start position and determinant 0 when the pyramids or the
  // radius are refused.
  float xo = x, yo = y;
  int32_t r = -1;
  if (PyramidUsable(refLevels, refDx, refDy, curLevels, levels) && radius >= 0 && radius <= 1000)
    r = TrackPoint(refLevels, refDx, refDy, curLevels, levels, radius, x, y, &xo, &yo, refDescriptor,
                   curDescriptor, &det);
  if (xOut) *xOut = xo;
  if (yOut) *yOut = yo;
  if (determinant) *determinant = det;
  return r;
}

OPTA_API int32_t ImagePreprocess_GrayOpticalFlow(ImageU8* const* refLevels, ImageS8* const* refDx,
                                                 ImageS8* const* refDy, ImageU8* const* curLevels, int32_t levels,
                                                 int32_t radius, const float* x, const float* y, int32_t n,
                                                 float* xOut, float* yOut, int32_t* result,
                                                 const BriefDescriptor* refDescriptors,
                                                 BriefDescriptor* curDescriptors) {
  // Without usable arrays nothing is written. With an unusable pyramid or radius, the branch below
  // still fills the outputs, marking the points as lost at their start.
  if (!x || !y || !xOut || !yOut || !result || n < 1) return 0;
  if (!PyramidUsable(refLevels, refDx, refDy, curLevels, levels) || radius < 0 || radius > 1000) {
    for (int32_t i = 0; i < n; ++i) {
      xOut[i] = x[i];
      yOut[i] = y[i];
      result[i] = -1;
    }
    return 0;
  }
  return OpticalFlow(refLevels, refDx, refDy, curLevels, levels, radius, x, y, n, xOut, yOut, result,
                     refDescriptors, curDescriptors);
}

// Each slot has its own pyramid, scratch and result arrays, while the reference data is shared and
// just read unless swap takes effect. Concurrent calls on one track therefore need different
// slots.
OPTA_API int32_t ImagePreprocess_GlobalMatchMT(TFeatureTrack* track, const QSVL_OFFSCREEN* frame, float* x,
                                               float* y, int32_t slot, int32_t swap) {
  if (!track || !LumaUsable(frame) || slot < 0 || slot >= track->workers || !track->refPyramid[0]) return 0;
  if (frame->i32Width != track->refPyramid[0]->width || frame->i32Height != track->refPyramid[0]->height)
    return 0;
  ImageU8** pyr = track->workerPyramid[slot];
  CopyPlaneToImageU8(*frame, *pyr[0]);
  // The current frame needs no gradients for tracking, so its levels are only downsampled here.
  for (int32_t l = 1; l < track->levels; ++l)
    ImagePreprocess_CalcDownSample(track->workerScratch[slot], pyr[l - 1], pyr[l]);
  const int32_t n = track->pointCount;
  const int32_t tracked =
      OpticalFlow(track->refPyramid, track->refDx, track->refDy, pyr, track->levels, 10, track->refX, track->refY,
                  n, track->workerX[slot], track->workerY[slot], track->workerResults[slot],
                  track->refDescriptors, track->workerDescriptors[slot]);
  if (x && y)
    for (int32_t i = 0; i < n; ++i) {
      x[i] = track->workerX[slot][i];
      y[i] = track->workerY[slot][i];
    }
  // Makes this frame the new reference. That rewrites data which other slots would be reading, so
  // the request is ignored when the track has more than one worker.
  if (swap && track->workers == 1) {
    for (int32_t l = 0; l < track->levels; ++l) {
      // Gradients are taken from pyr[l] before the swap hands that image to the reference. The
      // swap exchanges pointers, so the old reference images become this slot's buffers for the
      // next frame.
      ImagePreprocess_CalcDownSampleAndDxDy(track->workerScratch[0], pyr[l], track->refDx[l], track->refDy[l],
                                            nullptr);
      std::swap(pyr[l], track->refPyramid[l]);
    }
    // Tracked points continue from their new positions; lost ones carry the unchanged position
    // that TrackPoint left in the output.
    std::memcpy(track->refX, track->workerX[0], sizeof(float) * size_t(n));
    std::memcpy(track->refY, track->workerY[0], sizeof(float) * size_t(n));
    std::memcpy(track->refDescriptors, track->workerDescriptors[0], sizeof(BriefDescriptor) * size_t(n));
  }
  return tracked;
}

OPTA_API int32_t ImagePreprocess_GlobalMatch(TFeatureTrack* track, const QSVL_OFFSCREEN* frame, float* x, float* y,
                                             int32_t swap) {
  return ImagePreprocess_GlobalMatchMT(track, frame, x, y, 0, swap);
}

// Builds both pyramids from the pool for this one call and frees them before returning.
// determinant is required, result is optional. x2 and y2 must not overlap x1 and y1, which are
// read again for the descriptor distances.
OPTA_API int32_t ImagePreprocess_BlockMatch(MMEM_POOL pool, const QSVL_OFFSCREEN* reference,
                                            const QSVL_OFFSCREEN* current, const float* x1, const float* y1,
                                            float* x2, float* y2, int32_t* result, int32_t* determinant, int32_t n) {
  if (!x1 || !y1 || !x2 || !y2 || !determinant || n < 1) return 0;
  auto fail_all = [&]() {
    for (int32_t i = 0; i < n; ++i) {
      x2[i] = x1[i];
      y2[i] = y1[i];
      determinant[i] = 0;
      if (result) result[i] = -1;
    }
    return 0;
  };
  if (!LumaUsable(reference) || !LumaUsable(current) || reference->i32Width != current->i32Width ||
      reference->i32Height != current->i32Height)
    return fail_all();
  constexpr int32_t kLevels = 3;
  const int32_t w = reference->i32Width, h = reference->i32Height;
  // Null from the start, because the allocation loop stops at the first failure and the cleanup
  // still visits all the levels.
  ImageU8* ref[kLevels] = {};
  ImageU8* cur[kLevels] = {};
  ImageS8* gx[kLevels] = {};
  ImageS8* gy[kLevels] = {};
  uint32_t* scratch = static_cast<uint32_t*>(MMemAlloc(pool, uint64_t(w) * 3 * 4));
  bool ok = scratch != nullptr;
  for (int32_t l = 0; l < kLevels && ok; ++l) {
    ref[l] = ImagePreprocess_CreateImageU8(pool, w >> l, h >> l);
    cur[l] = ImagePreprocess_CreateImageU8(pool, w >> l, h >> l);
    gx[l] = ImagePreprocess_CreateImageS8(pool, w >> l, h >> l);
    gy[l] = ImagePreprocess_CreateImageS8(pool, w >> l, h >> l);
    ok = ref[l] && cur[l] && gx[l] && gy[l] && ref[l]->data && cur[l]->data && gx[l]->data && gy[l]->data;
  }
  int32_t tracked = 0;
  if (ok) {
    CopyPlaneToImageU8(*reference, *ref[0]);
    CopyPlaneToImageU8(*current, *cur[0]);
    for (int32_t l = 0; l < kLevels; ++l) {
      // One pass yields the gradients of level l and the image of level l + 1, so levels must run
      // upwards. The last level has no successor and passes null.
      ImagePreprocess_CalcDownSampleAndDxDy(scratch, ref[l], gx[l], gy[l], l + 1 < kLevels ? ref[l + 1] : nullptr);
      if (l + 1 < kLevels) ImagePreprocess_CalcDownSample(scratch, cur[l], cur[l + 1]);
    }
    for (int32_t i = 0; i < n; ++i) {
      const int32_t r = TrackPoint(ref, gx, gy, cur, kLevels, 8, x1[i], y1[i], &x2[i], &y2[i], nullptr, nullptr,
                                   &determinant[i]);
      if (r >= 0) ++tracked;
      if (result) result[i] = r;
    }
    // Tracking ran without descriptors, so result holds 0 or -1 so far; tracked points now get the
    // distance between the patches at their rounded start and end positions.
    if (result)
      for (int32_t i = 0; i < n; ++i)
        if (result[i] >= 0)
          result[i] = ImagePreprocess_GetBriefDist(ref[0]->data, ref[0]->pitch, w, h, cur[0]->data, cur[0]->pitch, w,
                                                   h, RoundHalfAway(x1[i]), RoundHalfAway(y1[i]),
                                                   RoundHalfAway(x2[i]), RoundHalfAway(y2[i]));
  }
  for (int32_t l = 0; l < kLevels; ++l) {
    ImagePreprocess__FreeImageU8(pool, ref[l]);
    ImagePreprocess__FreeImageU8(pool, cur[l]);
    ImagePreprocess__FreeImageS8(pool, gx[l]);
    ImagePreprocess__FreeImageS8(pool, gy[l]);
  }
  if (scratch) MMemFree(pool, scratch);
  // Comes after the cleanup, since fail_all only fills the outputs and frees nothing.
  if (!ok) return fail_all();
  return tracked;
}

}  // extern "C"
