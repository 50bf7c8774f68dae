// The feature-track object: creation from the reference frame (pyramid,
// gradients, corners, descriptors, worker slots), reset onto a new
// reference, release, and access to the reference corners.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "feature_track_internal.h"
#include "registration/feature_track.h"

namespace opta_reg {

void CopyPlaneToImageU8(const QSVL_OFFSCREEN& src, ImageU8& dst) {
  // The rows are copied one at a time because the two pitches may differ. The destination sets the
  // size, so the source must be at least as large.
  for (int32_t y = 0; y < dst.height; ++y)
    std::memcpy(dst.data + ptrdiff_t(y) * dst.pitch, src.ppu8Plane[0] + ptrdiff_t(y) * src.pi32Pitch[0],
                size_t(dst.width));
}

bool LumaUsable(const QSVL_OFFSCREEN* img) {
  return img && img->ppu8Plane[0] && img->i32Width >= 1 && img->i32Height >= 1 &&
         img->pi32Pitch[0] >= img->i32Width;
}

void BuildReferencePyramid(TFeatureTrack& t, uint32_t* scratch) {
  // The order from fine to coarse matters: each call receives the next level as its output, and
  // the following call takes that level as its input. The last level has no successor and passes
  // null.
  for (int32_t l = 0; l < t.levels; ++l)
    ImagePreprocess_CalcDownSampleAndDxDy(scratch, t.refPyramid[l], t.refDx[l], t.refDy[l],
                                          l + 1 < t.levels ? t.refPyramid[l + 1] : nullptr);
}

int32_t DetectReferenceCorners(MMEM_POOL pool, TFeatureTrack& t) {
  const int32_t w = t.refPyramid[0]->width, h = t.refPyramid[0]->height;
  // The suppression radius is a quarter of the nominal cell size along the longer side: 1280 x 720
  // with a 16 x 9 grid gives 1280 / 16 / 4 = 20.
  const int32_t radius = (std::max(w, h) / std::max(t.gridColumns, t.gridRows)) / 4;
  // The 10 pixel margin leaves an empty rectangle, and so no corners, when a side is 20 pixels or
  // less.
  const int32_t rect[4] = {10, 10, std::max(w - 10, 10), std::max(h - 10, 10)};
  uint32_t* xs = reinterpret_cast<uint32_t*>(t.refX);
  uint32_t* ys = reinterpret_cast<uint32_t*>(t.refY);
  const int32_t n = ImagePreprocess_CalcHarrisPoints(pool, t.refPyramid, t.refDx, t.refDy, t.levels, radius,
                                                     t.gridColumns, t.gridRows, t.pointsPerCell, t.maxPoints,
                                                     xs, ys, rect);
  // The detector wrote integers into the float arrays' storage, so each entry is read as an
  // integer and rewritten in place as a float.
  for (int32_t i = 0; i < n; ++i) {
    t.refX[i] = float(xs[i]);
    t.refY[i] = float(ys[i]);
  }
  return n;
}

void DescribeReferencePoints(TFeatureTrack& t) {
  const ImageU8& l0 = *t.refPyramid[0];
  for (int32_t i = 0; i < t.pointCount; ++i)
    ImagePreprocess_ExtractBriefDescriptor(l0.data, l0.pitch, l0.width, l0.height, int32_t(t.refX[i]),
                                           int32_t(t.refY[i]), t.refDescriptors[i].bits);
}

}  // namespace opta_reg

using namespace opta_reg;

extern "C" {

// Also releases a partly built track, which is why creation zeroes the object first. refX owns the
// block shared by the points and all descriptors, and workerScratch[0] owns the block of all
// worker slots; the other pointers into them, and the cur pointers, must not be freed separately.
OPTA_API void ImagePreprocess__FreeTrack(MMEM_POOL pool, TFeatureTrack* track) {
  if (!track) return;
  for (int l = 0; l < FEATURE_TRACK_MAX_LEVELS; ++l) {
    ImagePreprocess__FreeImageU8(pool, track->refPyramid[l]);
    ImagePreprocess__FreeImageS8(pool, track->refDx[l]);
    ImagePreprocess__FreeImageS8(pool, track->refDy[l]);
    for (int s = 0; s < FEATURE_TRACK_MAX_WORKERS; ++s) ImagePreprocess__FreeImageU8(pool, track->workerPyramid[s][l]);
  }
  if (track->refX) MMemFree(pool, track->refX);
  if (track->workerScratch[0]) MMemFree(pool, track->workerScratch[0]);
  MMemFree(pool, track);
}

// The returned track must be released with ImagePreprocess__FreeTrack. x and y are optional, need
// room for maxPoints entries, and may already be filled when a later allocation fails and null is
// returned.
OPTA_API TFeatureTrack* ImagePreprocess_CreateTrackMT(MMEM_POOL pool, const QSVL_OFFSCREEN* reference,
                                                      int32_t columns, int32_t rows, int32_t perCell,
                                                      int32_t maxPoints, int32_t workers, float* x, float* y) {
  if (workers < 1 || workers > FEATURE_TRACK_MAX_WORKERS || !LumaUsable(reference)) return nullptr;
  if (columns < 1 || rows < 1 || perCell < 0 || maxPoints < 0) return nullptr;
  const int32_t w = reference->i32Width, h = reference->i32Height;
  // The larger grid count follows the longer image side: a 16 x 9 grid on a 720 x 1280 image
  // becomes 9 x 16. Square images keep the grid as given.
  if ((columns > rows && w < h) || (columns < rows && w > h)) std::swap(columns, rows);

  TFeatureTrack* t = static_cast<TFeatureTrack*>(MMemAlloc(pool, sizeof(TFeatureTrack)));
  if (!t) return nullptr;
  std::memset(t, 0, sizeof *t);
  // The limit is exclusive, so 1280 x 720, exactly 921600 pixels, gets 3 levels and 1920 x 1080
  // gets 4.
  t->levels = int64_t(w) * h > 921600 ? 4 : 3;
  t->workers = workers;
  t->gridColumns = columns;
  t->gridRows = rows;
  t->pointsPerCell = perCell;
  t->maxPoints = maxPoints;
  auto fail = [&]() -> TFeatureTrack* {
    ImagePreprocess__FreeTrack(pool, t);
    return nullptr;
  };
  for (int32_t l = 0; l < t->levels; ++l) {
    t->refPyramid[l] = ImagePreprocess_CreateImageU8(pool, w >> l, h >> l);
    t->refDx[l] = ImagePreprocess_CreateImageS8(pool, w >> l, h >> l);
    t->refDy[l] = ImagePreprocess_CreateImageS8(pool, w >> l, h >> l);
    if (!t->refPyramid[l] || !t->refPyramid[l]->data || !t->refDx[l] || !t->refDx[l]->data || !t->refDy[l] ||
        !t->refDy[l]->data)
      return fail();
  }
  const uint64_t max = uint64_t(maxPoints);
  // Layout: all x, all y, the reference descriptors, then one descriptor array per worker. For 100
  // points and 2 workers that is 4000 + 6400 = 10400 bytes; the minimum of 8 keeps the request
  // from being empty when maxPoints is 0.
  const uint64_t point_bytes = max * (4 + 4 + 32) + uint64_t(workers) * max * 32;
  uint8_t* points = static_cast<uint8_t*>(MMemAlloc(pool, std::max<uint64_t>(point_bytes, 8)));
  if (!points) return fail();
  t->refX = reinterpret_cast<float*>(points);
  t->refY = t->refX + max;
  t->refDescriptors = reinterpret_cast<BriefDescriptor*>(t->refY + max);
  for (int32_t s = 0; s < workers; ++s) t->workerDescriptors[s] = t->refDescriptors + max * (1 + uint64_t(s));

  CopyPlaneToImageU8(*reference, *t->refPyramid[0]);
  uint32_t* scratch = static_cast<uint32_t*>(MMemAlloc(pool, uint64_t(w) * 3 * 4));
  if (!scratch) return fail();
  BuildReferencePyramid(*t, scratch);
  MMemFree(pool, scratch);
  t->pointCount = DetectReferenceCorners(pool, *t);
  DescribeReferencePoints(*t);
  if (x && y)
    for (int32_t i = 0; i < t->pointCount; ++i) {
      x[i] = t->refX[i];
      y[i] = t->refY[i];
    }

  // Each slot holds 4 scratch words per image column, then x, y and result arrays of maxPoints
  // entries. A width of 1280 and 100 points take 20480 + 1200 = 21680 bytes.
  const uint64_t slot_bytes = uint64_t(w) * 16 + max * 12;
  uint8_t* slots = static_cast<uint8_t*>(MMemAlloc(pool, slot_bytes * uint64_t(workers)));
  if (!slots) return fail();
  for (int32_t s = 0; s < workers; ++s) {
    uint8_t* base = slots + slot_bytes * uint64_t(s);
    t->workerScratch[s] = reinterpret_cast<uint32_t*>(base);
    t->workerX[s] = reinterpret_cast<float*>(base + uint64_t(w) * 16);
    t->workerY[s] = t->workerX[s] + max;
    t->workerResults[s] = reinterpret_cast<int32_t*>(t->workerY[s] + max);
    for (int32_t l = 0; l < t->levels; ++l) {
      t->workerPyramid[s][l] = ImagePreprocess_CreateImageU8(pool, w >> l, h >> l);
      if (!t->workerPyramid[s][l] || !t->workerPyramid[s][l]->data) return fail();
    }
  }
  // The current set only aliases slot 0 and owns nothing.
  t->curPyramid = t->workerPyramid[0];
  t->curX = t->workerX[0];
  t->curY = t->workerY[0];
  t->curResults = t->workerResults[0];
  t->curDescriptors = t->workerDescriptors[0];
  return t;
}

OPTA_API TFeatureTrack* ImagePreprocess_CreateTrack(MMEM_POOL pool, const QSVL_OFFSCREEN* reference,
                                                    int32_t columns, int32_t rows, int32_t perCell,
                                                    int32_t maxPoints, float* x, float* y) {
  return ImagePreprocess_CreateTrackMT(pool, reference, columns, rows, perCell, maxPoints, 1, x, y);
}

// Reuses all buffers, so the new reference must match the original size; a mismatch returns 0 and
// leaves the track unchanged. Slot 0's scratch is overwritten, so no worker may be using it
// meanwhile.
OPTA_API int32_t ImagePreprocess_ResetTrack(MMEM_POOL pool, TFeatureTrack* track, const QSVL_OFFSCREEN* reference,
                                            const float* x, const float* y, int32_t count) {
  if (!track || !track->refPyramid[0] || !LumaUsable(reference)) return 0;
  if (reference->i32Width != track->refPyramid[0]->width || reference->i32Height != track->refPyramid[0]->height)
    return 0;
  CopyPlaneToImageU8(*reference, *track->refPyramid[0]);
  // Slot 0's scratch (4 x width words) serves the pyramid.
  BuildReferencePyramid(*track, track->workerScratch[0]);
  // Supplied points replace detection and are cut to maxPoints, with no margin or spacing applied.
  // Without them the corners are detected anew and can be read through
  // ImagePreprocess_GetRefPoints.
  if (x && y && count >= 1) {
    const int32_t n = std::min(count, track->maxPoints);
    // (v + 0.5) truncated; values that are not numbers or lie far outside
    // any image are kept in range first (descriptors clamp to the image).
    auto to_int = [](float v) {
      // For example 12.5 becomes 13 and -0.7 becomes 0. Infinities become 0 like NaN, not the
      // limit of the range, and the clamp keeps the integer conversion defined.
      const float c = std::isfinite(v) ? std::clamp(v + 0.5f, -1e6f, 1e6f) : 0.0f;
      return float(int32_t(c));
    };
    for (int32_t i = 0; i < n; ++i) {
      track->refX[i] = to_int(x[i]);
      track->refY[i] = to_int(y[i]);
    }
    track->pointCount = n;
  } else {
    track->pointCount = DetectReferenceCorners(pool, *track);
    if (track->pointCount < 1) return track->pointCount;
  }
  DescribeReferencePoints(*track);
  return track->pointCount;
}

// Both arrays need room for pointCount entries, which never exceeds the track's maxPoints.
OPTA_API int32_t ImagePreprocess_GetRefPoints(const TFeatureTrack* track, float* x, float* y) {
  if (!track || !x || !y) return 0;
  for (int32_t i = 0; i < track->pointCount; ++i) {
    x[i] = track->refX[i];
    y[i] = track->refY[i];
  }
  return track->pointCount;
}

}  // extern "C"
