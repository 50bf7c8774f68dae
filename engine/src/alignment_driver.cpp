// The alignment driver: working scale and reference set-up on frame 0,
// then per frame the scale to working size, tracking of the reference
// corners, the RANSAC displacement grid, its smoothing, the block warp
// onto the reference and the half-size copy, on four workers.
#include "engine/alignment_driver.h"

#include <algorithm>
#include <cstring>

#include "alignment_driver.h"
#include "engine/background_codebook.h"
#include "engine/engine_images.h"
#include "platform/mthread.h"
#include "registration/block_warp.h"
#include "registration/feature_track.h"
#include "registration/image_resample.h"
#include "registration/motion_model.h"

namespace opta_engine {

namespace {

// Registers the frames of a burst onto frame 0 and leaves a half-size aligned copy, a displacement
// grid and a valid rectangle per frame in the context. ImagePreprocess_initProcessFrame must
// succeed first, since it builds the reference, corners and grid tables that the workers use.
// Frames then arrive either as an array shared out among workers, or one by one on the caller's
// thread, which also feeds the codebook; both ways go through AlignOneFrame. Jobs write only to
// their own frames' entries and count failures privately until the work is done.
constexpr int32_t kWorkers = 4;
constexpr int32_t kCornersPerCell = 8;
// The corner coordinates are floats stored 1024 bytes apart in cornerBuffers, which is exactly 256
// of them, so raising this means moving the y array as well.
constexpr int32_t kMaxCorners = 256;
// That is 20 floats per point: FitGrid fills 4 with coordinates and hands the solver the space
// behind them.
constexpr int32_t kScratchBytesPerPoint = 80;
constexpr int32_t kTableRows = 512;
// Holds the row pointers: 512 rows of 8 bytes fill the 4096 exactly, so the two constants must
// change together.
constexpr int32_t kTableHeader = 4096;

TFeatureTrack* Track(PreprocessorContext* c) { return reinterpret_cast<TFeatureTrack*>(c->track); }

int32_t GridCells(const PreprocessorContext* c) { return GridNodesPerRow(c) * GridNodeRows(c); }

// One worker's range and buffers. slot selects the tracker's output arrays for this worker, so
// jobs running at the same time need different slots.
struct AlignJob {
  int32_t first, count, slot;
  int32_t failures;
  PreprocessorContext* ctx;
  QSVL_OFFSCREEN* const* frames;  // indexed by frame number
  QSVL_OFFSCREEN* workA;
  QSVL_OFFSCREEN* workB;
  QSVL_OFFSCREEN* half;
  float* scratch;
};

// Row 0 and the last row become their least-squares lines; the rows
// between are blended from them.
void SmoothGrid(float* g, int32_t nx, int32_t ny) {
  const int32_t R = ny - 1;
  ImagePreprocess_FitGridRowLine(g, nx);
  // A grid with a single row is finished once its line is fitted.
  if (R < 1) return;
  float* last = g + static_cast<size_t>(R) * nx;
  ImagePreprocess_FitGridRowLine(last, nx);
  // The rows between are overwritten without being read, so only the outer two shape the result.
  // With ny = 5, row 1 is three quarters of row 0 plus a quarter of the last row.
  for (int32_t r = 1; r < R; ++r)
    for (int32_t c = 0; c < nx; ++c)
      g[static_cast<size_t>(r) * nx + c] = (g[c] * static_cast<float>(R - r) + last[c] * static_cast<float>(r)) /
                                           static_cast<float>(R);
}

// Fits frame i's grid from the tracked corners; false when the fit failed
// (its grid is then zero).
bool FitGrid(AlignJob* j, float* dx, float* dy, int32_t cells) {
  PreprocessorContext* c = j->ctx;
  TFeatureTrack* t = Track(c);
  // The tracked positions and results are read back below from the arrays of this job's slot.
  ImagePreprocess_GlobalMatchMT(t, j->workA, nullptr, nullptr, j->slot, 0);
  const int32_t np = t->pointCount;
  float* s = j->scratch;
  const size_t n = static_cast<size_t>(np);
  // The scratch holds four runs of np floats, reference x and y and then tracked x and y, with the
  // solver's work space starting at s + 4 * n.
  std::memcpy(s, t->refX, n * 4);
  std::memcpy(s + n, t->refY, n * 4);
  std::memcpy(s + 2 * n, t->workerX[j->slot], n * 4);
  std::memcpy(s + 3 * n, t->workerY[j->slot], n * 4);
  const int32_t rc = ImagePreprocess_CalcPerspectiveGrid(
      s + 4 * n, s, s + n, s + 2 * n, s + 3 * n, reinterpret_cast<const uint32_t*>(t->workerResults[j->slot]), np,
      c->workWidth, c->workHeight, c->gridLog2, dx, dy);
  if (rc == 0) return true;
  // A failed fit may have left partial values, so both grids go back to no displacement.
  std::memset(dx, 0, static_cast<size_t>(cells) * 4);
  std::memset(dy, 0, static_cast<size_t>(cells) * 4);
  return false;
}

void AlignOneFrame(AlignJob* j, int32_t i) {
  PreprocessorContext* c = j->ctx;
  const int32_t W = c->workWidth, H = c->workHeight, cells = GridCells(c);
  float* dx = FrameTableFloats(c->gridDx, cells, i);
  float* dy = FrameTableFloats(c->gridDy, cells, i);
  // Set before anything can fail, so that a refused frame still has a defined rectangle.
  c->validRect[i] = MRECT{0, 0, W, H};
  if (ImagePreprocess_ScaleCropImage(j->frames[i], j->workA, nullptr, c->scale) != MERR_NONE) {
    // A frame the scaler refuses is not registered: it keeps zero grids
    // and the copy of the reference as its small image.
    c->aligned[i] = 0;
    j->failures += 1;
    return;
  }
  // Too few reference corners for a fit: the frame is taken as it lies, with zero displacement,
  // and counts as aligned rather than as a failure.
  if (c->referencePoints < 3) {
    std::memset(dx, 0, static_cast<size_t>(cells) * 4);
    std::memset(dy, 0, static_cast<size_t>(cells) * 4);
    c->aligned[i] = 1;
  } else if (FitGrid(j, dx, dy, cells)) {
    c->aligned[i] = 1;
  } else {
    // A failed registration counts, so that the request can tell a burst
    // that could not be registered.
    c->aligned[i] = 0;
    j->failures += 1;
  }
  const int32_t nx = GridNodesPerRow(c), ny = GridNodeRows(c);
  // A failed fit gets here too. Its zero grid stays zero when smoothed, so the frame's small image
  // is still made, without displacement, while aligned stays 0.
  SmoothGrid(dx, nx, ny);
  SmoothGrid(dy, nx, ny);
  // Starting from the reference means that wherever the warp writes nothing, the reference shows
  // through instead of the previous frame.
  ImagePreprocess_CopyImage_QOD(j->workB, c->referenceImage);
  int32_t valid[4] = {0, 0, W, H};
  ImagePreprocess_AlignImageWithBlock(j->workA, j->workB, dx, dy, c->gridLog2, nullptr, valid);
  c->validRect[i] = MRECT{valid[0], valid[1], valid[2], valid[3]};
  ImagePreprocess_ScaleCropImage(j->workB, j->half, nullptr, 2);
  ImagePreprocess_CopyImage_QOD(c->smallImages[i], j->half);
}

void* AlignFramesThreadProc(void* arg) {
  AlignJob* j = static_cast<AlignJob*>(arg);
  for (int32_t i = j->first; i < j->first + j->count; ++i) AlignOneFrame(j, i);
  return nullptr;
}

// Covers what both ways of aligning need; the codebook and the half-size reference are checked
// only where single frames use them.
bool ReferenceReady(const PreprocessorContext* c) {
  return c->referenceImage && c->track && c->gridDx && c->gridDy && c->smallImages[0] && c->scale >= 1;
}

// What an earlier set-up of this handle left (a streamed reference that
// failed half-way), so that a new set-up does not leak it.
void ReleaseReference(PreprocessorContext* c) {
  // Pointers are cleared along with the release, so this can run again after a set-up that stopped
  // part-way. Of the small images only number 0 is released here; the aligning functions replace
  // the others.
  MMEM_POOL pool = c->mainPool;
  ImagePreprocess_FreeImage_QOD(&c->referenceImage, pool);
  ImagePreprocess_FreeImage_QOD(&c->background, pool);
  ImagePreprocess_FreeImage_QOD(&c->referenceHalf, pool);
  ImagePreprocess_FreeImage_QOD(&c->smallImages[0], pool);
  for (uint8_t** block : {&c->cornerBuffers, &c->gridDx, &c->gridDy}) {
    if (*block) MMemFree(pool, *block);
    *block = nullptr;
  }
  ImagePreprocess__FreeTrack(pool, Track(c));
  c->track = nullptr;
  ImagePreprocess__FreeCodeBook(pool, reinterpret_cast<IMAGEPREPROCESS_CODEBOOK*>(c->codebook));
  c->codebook = nullptr;
}

MERR_CODE CreateWorkImage(QSVL_OFFSCREEN** out, int32_t w, int32_t h, MMEM_POOL pool) {
  return ImagePreprocess_CreateImage_QOD(out, w, h, QSVL_FORMAT_I444, pool);
}

}  // namespace

int32_t WorkingScale(int32_t width, int32_t height) {
  const int32_t dw = width >= height ? 800 : 450, dh = width >= height ? 450 : 800;
  // Rounds up on each axis and takes the larger result: 4000 by 3000 gives max(5, 7) = 7. The cap
  // of 14 means a very large frame can stay above 800 by 450.
  const int32_t s = std::max((width + dw - 1) / dw, (height + dh - 1) / dh);
  return std::min(std::max(s, 1), 14);
}

float* FrameTableFloats(uint8_t* table, int32_t cells, int32_t i) {
  // Computes the row's address from the layout instead of reading the stored row pointers, so
  // cells must equal the value the table was created with.
  return reinterpret_cast<float*>(table + kTableHeader + static_cast<size_t>(i) * static_cast<size_t>(cells) * 4);
}

MERR_CODE AlignFramesWithWorkers(PreprocessorContext* c, QSVL_OFFSCREEN* const* frames, int32_t n,
                                 int32_t workers) {
  if (!c || !frames || n < 1 || n > kMaxFrames || workers < 1 || workers > kWorkers || !ReferenceReady(c))
    return MERR_INVALID_PARAM;
  // Frame 0 may be null: it is the reference and is not aligned again.
  for (int32_t i = 1; i < n; ++i)
    if (!frames[i]) return MERR_INVALID_PARAM;
  MMEM_POOL pool = c->mainPool;
  // At least one point, so that a reference without corners does not ask for an empty block.
  const int32_t points = std::max(Track(c)->pointCount, 1);
  const size_t perWorker = static_cast<size_t>(points) * kScratchBytesPerPoint;
  uint8_t* scratch = static_cast<uint8_t*>(MMemAlloc(pool, perWorker * kWorkers));
  if (!scratch) return MERR_NO_MEMORY;
  MERR_CODE rc = MERR_NONE;
  for (int32_t i = 1; i < n && rc == MERR_NONE; ++i) {
    ImagePreprocess_FreeImage_QOD(&c->smallImages[i], pool);
    // Starts each small image as a copy of the reference, which is what a frame refused by the
    // scaler keeps.
    rc = ImagePreprocess_CloneImage_QOD(&c->smallImages[i], c->smallImages[0], pool);
  }
  AlignJob jobs[kWorkers] = {};
  const int32_t q = n / workers, r = n % workers;
  for (int32_t w = 0; w < workers && rc == MERR_NONE; ++w) {
    AlignJob& j = jobs[w];
    j.first = w * q + std::min(w, r);
    j.count = q + (r > w ? 1 : 0);
    // Worker 0 gives up frame 0. With 10 frames and 4 workers the ranges are 1-2, 3-5, 6-7 and
    // 8-9.
    if (w == 0) {
      j.first += 1;
      j.count -= 1;
    }
    j.slot = w;
    j.ctx = c;
    j.frames = frames;
    j.scratch = reinterpret_cast<float*>(scratch + perWorker * static_cast<size_t>(w));
    rc = CreateWorkImage(&j.workA, c->workWidth, c->workHeight, pool);
    if (rc == MERR_NONE) rc = CreateWorkImage(&j.workB, c->workWidth, c->workHeight, pool);
    if (rc == MERR_NONE && CreateWorkImage(&j.half, c->halfWidth, c->halfHeight, pool) != MERR_NONE)
      rc = MERR_NO_MEMORY;
  }
  MTHREAD threads[kWorkers] = {};
  if (rc == MERR_NONE) {
    if (workers == 1) {
      AlignFramesThreadProc(&jobs[0]);
    } else {
      for (int32_t w = 0; w < workers; ++w) {
        threads[w] = QMOR_MThreadCreate(AlignFramesThreadProc, &jobs[w]);
        if (threads[w] == 0) {
          // Threads already started are still waited for below, because they use jobs and scratch.
          rc = MERR_THREAD_CREATE;
          break;
        }
      }
      for (int32_t w = 0; w < workers; ++w)
        if (threads[w] != 0) QMOR_MWaitForSingleThread(threads[w], 0xFFFFFFFFu);
    }
  }
  for (int32_t w = 0; w < workers; ++w) {
    // Added up only after the threads have ended, so the shared counter needs no lock.
    c->registrationFailures += jobs[w].failures;
    ImagePreprocess_FreeImage_QOD(&jobs[w].workA, pool);
    ImagePreprocess_FreeImage_QOD(&jobs[w].workB, pool);
    ImagePreprocess_FreeImage_QOD(&jobs[w].half, pool);
  }
  MMemFree(pool, scratch);
  return rc;
}

}  // namespace opta_engine

using namespace opta_engine;

extern "C" {

void ImagePreprocess_FitGridRowLine(float* v, int32_t m) {
  if (!v || m < 1) return;
  float sx = 0, sy = 0;
  for (int32_t c = 0; c < m; ++c) {
    sx += static_cast<float>(c);
    sy += v[c];
  }
  const float fm = static_cast<float>(m);
  float num = 0, den = 0;
  for (int32_t c = 0; c < m; ++c) {
    const float a = fm * static_cast<float>(c) - sx;
    num += a * (fm * v[c] - sy);
    den += a * a;
  }
  // With one value den is 0; the slope becomes 0 and the value is unchanged.
  const float b = den > 0 ? num / den : 0.0f;
  const float a = (sy - b * sx) / fm;
  for (int32_t c = 0; c < m; ++c) v[c] = a + b * static_cast<float>(c);
}

uint8_t* ImagePreprocess_CreateFrameTable(MMEM_POOL pool, int32_t m) {
  // The upper limit keeps the row data at 2 GiB or less.
  if (m < 1 || m > (1 << 20)) return nullptr;
  const size_t bytes = kTableHeader + static_cast<size_t>(kTableRows) * static_cast<size_t>(m) * 4;
  uint8_t* t = static_cast<uint8_t*>(MMemAlloc(pool, bytes));
  if (!t) return nullptr;
  // Zero means no displacement, which is what frames without a registration rely on.
  std::memset(t, 0, bytes);
  for (int32_t i = 0; i < kTableRows; ++i) {
    uint8_t* row = t + kTableHeader + static_cast<size_t>(i) * static_cast<size_t>(m) * 4;
    std::memcpy(t + static_cast<size_t>(i) * sizeof(row), &row, sizeof(row));
  }
  return t;
}

MERR_CODE ImagePreprocess_initProcessFrame(PREPROCESSOR handle, const QSVL_OFFSCREEN* frame, int32_t width,
                                           int32_t height, uint32_t multiThreaded) {
  if (!handle || !frame) return MERR_INVALID_PARAM;
  PreprocessorContext* c = static_cast<PreprocessorContext*>(handle);
  MMEM_POOL pool = c->mainPool;
  // Comes first because the pointers are overwritten below. A failure later on leaves the finished
  // parts in the context for the next set-up to release.
  ReleaseReference(c);
  c->gridLog2 = kGridLog2;
  c->frameCapacity = kFrameCapacity;
  c->frameCount = 0;
  c->frameWidth = width;
  c->frameHeight = height;
  const int32_t fw = frame->i32Width, fh = frame->i32Height;
  if (fw < 4 || fh < 4) return MERR_INVALID_PARAM;
  const int32_t s = WorkingScale(fw, fh);
  c->scale = s;
  // Sizes are rounded down to even numbers: 4000 by 3000 at scale 7 gives 570 by 428 to work on,
  // and 284 by 214 at half size.
  c->workWidth = (fw / (2 * s)) * 2;
  c->workHeight = (fh / (2 * s)) * 2;
  c->halfWidth = (fw / (4 * s)) * 2;
  c->halfHeight = (fh / (4 * s)) * 2;
  if (c->halfWidth < 2 || c->halfHeight < 2) return MERR_INVALID_PARAM;

  if (CreateWorkImage(&c->referenceImage, c->workWidth, c->workHeight, pool) != MERR_NONE) return MERR_NO_MEMORY;
  MERR_CODE rc = ImagePreprocess_ScaleCropImage(frame, c->referenceImage, nullptr, s);
  if (rc != MERR_NONE) return rc;

  c->cornerBuffers = static_cast<uint8_t*>(MMemAlloc(pool, 4096));
  if (!c->cornerBuffers) return MERR_NO_MEMORY;
  std::memset(c->cornerBuffers, 0, 4096);
  // AlignOneFrame finds its rows with the same cell count, so the working size must not change
  // while these tables are in use.
  const int32_t cells = GridCells(c);
  c->gridDx = ImagePreprocess_CreateFrameTable(pool, cells);
  c->gridDy = ImagePreprocess_CreateFrameTable(pool, cells);
  if (!c->gridDx || !c->gridDy) return MERR_NO_MEMORY;
  const bool landscape = c->workWidth >= c->workHeight;
  // Either way there are 20 cells, and at 8 corners per cell that makes 160, within kMaxCorners.
  const int32_t cols = landscape ? 5 : 4, rows = landscape ? 4 : 5;
  float* x = reinterpret_cast<float*>(c->cornerBuffers);
  float* y = reinterpret_cast<float*>(c->cornerBuffers + 1024);
  TFeatureTrack* track =
      multiThreaded ? ImagePreprocess_CreateTrackMT(pool, c->referenceImage, cols, rows, kCornersPerCell, kMaxCorners,
                                                    kWorkers, x, y)
                    : ImagePreprocess_CreateTrack(pool, c->referenceImage, cols, rows, kCornersPerCell, kMaxCorners, x, y);
  if (!track) return MERR_NO_MEMORY;
  c->track = reinterpret_cast<FeatureTrack*>(track);
  c->referencePoints = track->pointCount;

  if (CreateWorkImage(&c->background, c->halfWidth, c->halfHeight, pool) != MERR_NONE ||
      CreateWorkImage(&c->referenceHalf, c->halfWidth, c->halfHeight, pool) != MERR_NONE)
    return MERR_NO_MEMORY;
  rc = ImagePreprocess_ScaleCropImage(c->referenceImage, c->referenceHalf, nullptr, 2);
  if (rc != MERR_NONE) return rc;
  // A separate copy is needed, because ImagePreprocess_AlignScaleImage later overwrites
  // referenceHalf while smallImages[0] must keep the reference.
  if (ImagePreprocess_CloneImage_QOD(&c->smallImages[0], c->referenceHalf, pool) != MERR_NONE) return MERR_NO_MEMORY;
  IMAGEPREPROCESS_CODEBOOK* cb = ImagePreprocess_CreateCodeBook(pool, c->halfWidth, c->halfHeight);
  if (!cb) return MERR_NO_MEMORY;
  c->codebook = reinterpret_cast<CodeBook*>(cb);
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_AlignScaleImageArray(PREPROCESSOR handle, QSVL_OFFSCREEN* const* frames, int32_t n) {
  return AlignFramesWithWorkers(static_cast<PreprocessorContext*>(handle), frames, n, kWorkers);
}

// Registers one frame on the caller's thread. A frame that cannot be registered still returns
// MERR_NONE; c->aligned[index] and the failure count tell the difference.
MERR_CODE ImagePreprocess_AlignScaleImage(PREPROCESSOR handle, QSVL_OFFSCREEN* frame, int32_t index) {
  PreprocessorContext* c = static_cast<PreprocessorContext*>(handle);
  if (!c || !frame || index < 1 || index >= kMaxFrames || !ReferenceReady(c) || !c->referenceHalf || !c->codebook)
    return MERR_INVALID_PARAM;
  MMEM_POOL pool = c->mainPool;
  c->aligned[index] = 0;
  // The job looks frames up by number, so the frame is entered in the context's table; the pointer
  // stays there after the return.
  c->inputFrames[index] = frame;
  ImagePreprocess_FreeImage_QOD(&c->smallImages[index], pool);
  MERR_CODE rc = ImagePreprocess_CloneImage_QOD(&c->smallImages[index], c->smallImages[0], pool);
  if (rc != MERR_NONE) return rc;
  const size_t scratchBytes = static_cast<size_t>(std::max(Track(c)->pointCount, 1)) * kScratchBytesPerPoint;
  float* scratch = static_cast<float*>(MMemAlloc(pool, scratchBytes));
  if (!scratch) return MERR_NO_MEMORY;
  AlignJob j{};
  j.first = index;
  j.count = 1;
  j.slot = 0;
  j.ctx = c;
  j.frames = c->inputFrames;
  j.half = c->referenceHalf;  // afterwards holds this frame's aligned half image
  j.scratch = scratch;
  rc = CreateWorkImage(&j.workA, c->workWidth, c->workHeight, pool);
  if (rc == MERR_NONE) rc = CreateWorkImage(&j.workB, c->workWidth, c->workHeight, pool);
  if (rc == MERR_NONE) {
    AlignFramesThreadProc(&j);
    c->registrationFailures += j.failures;
    // Only a registered frame may enter the codebook. After a refused frame, referenceHalf still
    // holds earlier content.
    if (c->aligned[index])
      ImagePreprocess_CodeBook_SetFrame(reinterpret_cast<IMAGEPREPROCESS_CODEBOOK*>(c->codebook), c->referenceHalf);
  }
  // j.half is not released here, since it is the context's own image.
  ImagePreprocess_FreeImage_QOD(&j.workA, pool);
  ImagePreprocess_FreeImage_QOD(&j.workB, pool);
  MMemFree(pool, scratch);
  return rc;
}

}  // extern "C"
