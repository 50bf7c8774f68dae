// The face detector's exported interface: engine creation and release,
// the per-call set-up (detection size, frame counter, tracking masks), the
// mapping of the face list to the caller's result record and the version.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fd_engine.h"
#include "fd_shared_cascades.h"
#include "qf_haar_eval.h"
#include "qf_model_tables.h"

namespace facedetect {

namespace {

// Turns a caller's image into face boxes in the caller's own coordinates, using an engine whose
// memory comes from the caller's pool. Creation builds one zeroed state, two face lists of equal
// capacity and a handle that ties them together. A detection call picks the working size, chooses
// between a full search and a search near earlier faces, converts the image, runs the cascades,
// then clamps, squares and scales the boxes. The face lists, frame counter and tracking fields
// carry over from one call to the next, so calls on one engine must not overlap and their order
// matters.
constexpr QFD_VERSION kVersion = {3, 0, 12523, 184, "Kelvora_FaceDetection_3.0.12523.184", "11/17/2015",
                                  "Copyright (c) Kelvora. All rights reserved."};

// The block is zeroed and no constructor runs, so T must be a plain type that is valid as all-zero
// bytes. ReleaseEngine relies on this: a field not yet created reads as null.
template <typename T>
T* PoolArray(MMEM_POOL pool, int32_t n) {
  void* p = fpqf_qfAlloc(static_cast<uint32_t>(sizeof(T) * static_cast<size_t>(n)), pool);
  if (p) std::memset(p, 0, sizeof(T) * static_cast<size_t>(n));
  return static_cast<T*>(p);
}

// Goes through a void* copy because the pool's free takes the address of one, then nulls the
// caller's own pointer.
template <typename T>
void PoolFree(MMEM_POOL pool, T*& p) {
  void* v = p;
  fpqf_qfFree(&v, pool);
  p = nullptr;
}

// One pool block holding the list header and its arrays.
FDFaceList* CreateFaceList(MMEM_POOL pool, int32_t capacity) {
  // Layout is header, rectangles, then the int arrays, so one PoolFree of the header releases
  // everything. With capacity 40, verified starts 40 ints after state, pose 80 and score 120.
  const size_t bytes = sizeof(FDFaceList) + sizeof(MRECT) * capacity + 6 * sizeof(int32_t) * capacity;
  uint8_t* block = static_cast<uint8_t*>(fpqf_qfAlloc(static_cast<uint32_t>(bytes), pool));
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  FDFaceList* list = reinterpret_cast<FDFaceList*>(block);
  list->capacity = capacity;
  list->rects = reinterpret_cast<MRECT*>(block + sizeof(FDFaceList));
  int32_t* ints = reinterpret_cast<int32_t*>(list->rects + capacity);
  list->state = ints;
  list->verified = ints + capacity;
  list->pose = ints + 2 * capacity;
  list->score = ints + 3 * capacity;
  list->neighbours = ints + 4 * capacity;
  return list;
}

// Budget for one image: its pixel rows, its header and 32 spare bytes. CreateImages adds these up
// before anything is carved from the manager.
int32_t ImageBytes(int32_t w, int32_t h, int32_t depth) {
  return qfImageWidthStep(w, depth, 1) * h + static_cast<int32_t>(sizeof(qfImage)) + 32;
}

// Finds the smallest k with 1.2^k >= m and starts one step lower, so the shorter side still has
// more than 20 pixels after shrinking. For 200 x 200, m is 9.95, k is 13 and the start is 1.2^12,
// about 8.92; k is odd, so the threshold equals the start. For 240 x 240, k is 14 and the
// threshold is 0. A shorter side of 21 or less starts at 1 / 1.2, which enlarges the image.
void ScaleLadderStart(FDState* s, int32_t w, int32_t h) {
  const double m = (std::min(w, h) - 1) / 20.0;
  if (m <= 1.0) {
    s->startScale = 1.0 / 1.2;
    s->startThreshold = 0.0;
    return;
  }
  double v = 1.0;
  int k = 0;
  while (v < m) {
    v *= 1.2;
    ++k;
  }
  s->startScale = std::pow(1.2, k - 1);
  s->startThreshold = (k & 1) ? s->startScale : 0.0;
}

// Also unwinds a half-built engine, since the state is zeroed at birth and the cascades, manager
// and storage are tested before release. Images and candidate arrays are not freed singly: they go
// with the manager. The state goes after everything reached through it.
void ReleaseEngine(MMEM_POOL pool, FDHandle* h, FDState* s, FDFaceList* cur, FDFaceList* prev) {
  if (s) {
    PoolFree(pool, s->out.prtFaces);
    PoolFree(pool, s->out.pi32Orient);
    PoolFree(pool, s->out.pi32Score);
    PoolFree(pool, s->out.pi32Neighbours);
    if (s->mgr) fpqf_qfDestroyMemManager(&s->mgr);
    if (s->storage) fpqf_qfReleaseMemStorage(&s->storage, pool);
    // Mirrored cascades were loaded on a base, so they are released from the highest role down,
    // and role 0 is held back until the sparse cascades are gone too.
    for (int i = kPoseCount - 1; i >= 0; --i)
      if (s->lut[i] && i > 0) fpqf_ReleaseLUTHidCascade(pool, &s->lut[i]);
    for (int i = kPoseCount - 1; i >= 0; --i)
      if (s->sparse[i]) fpqf_ReleaseSparseCascade(pool, &s->sparse[i]);
    if (s->lut[0]) fpqf_ReleaseLUTHidCascade(pool, &s->lut[0]);
    PoolFree(pool, s);
  }
  PoolFree(pool, cur);
  PoolFree(pool, prev);
  PoolFree(pool, h);
}

// Loads the ten tables; false at the first that fails. Mirrored roles load
// on their base.
bool LoadCascades(MMEM_POOL pool, FDState* s) {
  for (int i = 0; i < kPoseCount; ++i) {
    const FDModelTable t = FDGetModelTable(static_cast<FDModelTableId>(kTableLutFrontal + i));
    if (!t.data) return false;
    // A mirror base must have a lower index than the role that uses it: a later one would still be
    // null here and the role would load as if it had no base.
    const qfHaarCascade* base = kPoseMirrorBase[i] >= 0 ? s->lut[kPoseMirrorBase[i]] : nullptr;
    s->lut[i] = fpqf_LoadLUTHidCascade(pool, base, t.data, kEngineScaleCount);
    if (!s->lut[i]) return false;
    s->lutTable[i] = t.data;
  }
  for (int i = 0; i < kPoseCount; ++i) {
    const FDModelTable t = FDGetModelTable(static_cast<FDModelTableId>(kTableSparseFrontal + i));
    if (!t.data) return false;
    const qfSparseCascade* base = kPoseMirrorBase[i] >= 0 ? s->sparse[kPoseMirrorBase[i]] : nullptr;
    s->sparse[i] = fpqf_LoadLUTHidSparseCascade(pool, base, t.data, kEngineScaleCount);
    if (!s->sparse[i]) return false;
  }
  return true;
}

bool CreateImages(MMEM_POOL pool, FDState* s) {
  const int32_t D = s->D;
  const int32_t half = (D + 1) / 2;
  // Entries per candidate array: D = 240 gives 109 * 109 = 11881, and the smallest D, 40, gives
  // 81.
  s->candCapacity = ((D - 21) >> 1) * ((D - 21) >> 1);
  // This sum must cover each allocation made from the manager below, including four candidate
  // arrays of 8-byte entries. Anyone who adds or enlarges a buffer must raise it as well, or the
  // check of used against capacity refuses the engine.
  int64_t bytes = 3 * static_cast<int64_t>(ImageBytes(half, half, QF_DEPTH_8U)) + ImageBytes(50, 50, QF_DEPTH_8U) +
                  ImageBytes(D, D, QF_DEPTH_8U) + 4 * static_cast<int64_t>(ImageBytes(D, D, QF_DEPTH_8U)) +
                  2 * static_cast<int64_t>(ImageBytes(kVerifyIntegralSide, kVerifyIntegralSide, QF_DEPTH_32S)) +
                  ImageBytes(1024, D + 3, QF_DEPTH_32S) + ImageBytes(1024, D + 3, QF_DEPTH_16S) +
                  4 * static_cast<int64_t>(s->candCapacity) * 8 + 10096 + 3628;
  // The limit of 2^30 - 1 keeps the cast to int32_t on the next line exact.
  if (bytes > 0x3FFFFFFF) return false;
  s->mgr = fpqf_qfCreateMemManager(static_cast<int32_t>(bytes), pool);
  if (!s->mgr) return false;
  s->candMask = fpqf_qfCreateImage(half, half, QF_DEPTH_8U, 1, s->mgr);
  s->skinMask = fpqf_qfCreateImage(half, half, QF_DEPTH_8U, 1, s->mgr);
  s->trackMask = fpqf_qfCreateImage(half, half, QF_DEPTH_8U, 1, s->mgr);
  s->verify = fpqf_qfCreateImage(50, 50, QF_DEPTH_8U, 1, s->mgr);
  s->grey = fpqf_qfCreateImage(D, D, QF_DEPTH_8U, 1, s->mgr);
  const int32_t step = qfImageWidthStep(D, QF_DEPTH_8U, 1);
  // The four level planes share one block, plane l starting at l * step * D; with a step and D of
  // 240, plane 2 starts at byte 115200. Resample writes the scaled image into plane 0.
  uint8_t* level_block = static_cast<uint8_t*>(fpqf_qfAllocMem(static_cast<uint32_t>(4 * step * D), s->mgr));
  if (!level_block) return false;
  std::memset(level_block, 0, static_cast<size_t>(4 * step * D));
  for (int l = 0; l < 4; ++l) {
    s->planes[l] = fpqf_qfCreateImageHeader(D, D, QF_DEPTH_8U, 1, level_block + l * step * D, s->mgr);
    if (!s->planes[l]) return false;
  }
  s->sum51 = fpqf_qfCreateImage(kVerifyIntegralSide, kVerifyIntegralSide, QF_DEPTH_32S, 1, s->mgr);
  s->sq51 = fpqf_qfCreateImage(kVerifyIntegralSide, kVerifyIntegralSide, QF_DEPTH_32S, 1, s->mgr);
  s->sq32 = fpqf_qfCreateImage(1024, D + 3, QF_DEPTH_32S, 1, s->mgr);
  s->sum16 = fpqf_qfCreateImage(1024, D + 3, QF_DEPTH_16S, 1, s->mgr);
  for (int c = 0; c < kClassCount; ++c) {
    s->cand[c] = static_cast<qfSparseWindow*>(fpqf_qfAllocMem(static_cast<uint32_t>(s->candCapacity * 8), s->mgr));
    if (!s->cand[c]) return false;
  }
  // The images are tested together here because nothing above reads through them; the level
  // headers and candidate arrays were tested as they were made.
  if (!s->candMask || !s->skinMask || !s->trackMask || !s->verify || !s->grey || !s->sum51 || !s->sq51 ||
      !s->sq32 || !s->sum16)
    return false;
  // Everything must lie in the manager's own block, which it gives back whole.
  if (s->mgr->used > s->mgr->capacity) return false;
  // candMask and skinMask need no clearing here because Convert fills them on each call; trackMask
  // is cleared by the tracking set-up.
  std::memset(s->grey->imageData, 0, static_cast<size_t>(s->grey->widthStep) * D);
  std::memset(s->sq32->imageData, 0, static_cast<size_t>(s->sq32->widthStep) * (D + 3));
  std::memset(s->sum16->imageData, 0, static_cast<size_t>(s->sum16->widthStep) * (D + 3));
  std::memset(s->verify->imageData, 0, static_cast<size_t>(s->verify->widthStep) * 50);
  return true;
}

// Needs both LoadCascades and CreateImages to have succeeded, because it hands the image pointers
// to the cascades. Those images must then stay in place for the life of the engine.
bool BindCascades(FDState* s) {
  for (int i = 0; i < kPoseCount; ++i) {
    if (!FDBindEngineHaarCascade(i, s->lut[i], s->lutTable[i], s->sum51, s->sq51, s->sum16)) return false;
    if (!qfInitialSparseCascade_32shift(s->sparse[i], s->sum51, s->sq32, s->sum16, s->planes)) return false;
  }
  // Shortens the frontal sparse cascade by two after all roles are bound at full length, so 12
  // becomes 10. A count of 2 or less is kept, so it cannot drop to zero. A second run would
  // shorten it again.
  if (s->sparse[0]->count > 2) s->sparse[0]->count -= 2;
  return true;
}

// Marks the halved, clamped box in the tracking mask.
void MarkTrackBox(qfImage* m, int32_t l, int32_t t, int32_t r, int32_t b) {
  // The mask has half the detection resolution, and right and bottom are inclusive, hence the
  // limit of width - 1 and the + 1 in the fill. A box from -10 to 101 across marks columns 0 to
  // 50. A box wholly outside ends with r < l or b < t and writes nothing.
  l = std::max(l / 2, 0);
  t = std::max(t / 2, 0);
  r = std::min(r / 2, m->width - 1);
  b = std::min(b / 2, m->height - 1);
  for (int32_t y = t; y <= b; ++y)
    if (r >= l) std::memset(m->imageData + static_cast<int64_t>(y) * m->widthStep + l, 255, static_cast<size_t>(r - l + 1));
}

void ClearMask(qfImage* m) { std::memset(m->imageData, 0, static_cast<size_t>(m->widthStep) * m->height); }

// Tracking from the faces of the last call; false for a pose class above 4.
bool SetUpTrackingWithFaces(FDState* s, FDFaceList* cur, FDFaceList* prev) {
  // The boxes are copied because the current list is wiped before detection, and a later miss
  // needs them to search around. Both lists have the same capacity, so the copy fits.
  std::memcpy(prev->rects, cur->rects, sizeof(MRECT) * static_cast<size_t>(cur->count));
  prev->count = cur->count;
  // state[0] of the previous list serves as the miss counter. It restarts at 1 here, so the first
  // miss raises it to 2.
  prev->state[0] = 1;
  s->trackingCall = 1;
  s->trackingActive = 1;
  // Tracking three faces allows at most six results. This limit and the priority below are put
  // back at the end of the call, so the old priority must be saved before it is overwritten.
  s->faceCap = std::min(s->faceCap, 2 * cur->count);
  s->savedPriority = s->priority;
  s->priority = FDSingleClassPriority(s->lastClass);
  ClearMask(s->trackMask);
  int32_t mn = 0x7FFFFFFF, mx = 0;
  for (int32_t i = 0; i < cur->count; ++i) {
    const MRECT& r = cur->rects[i];
    const int32_t side = r.right - r.left + 1;
    mn = std::min(mn, side);
    mx = std::max(mx, side);
    const int32_t cls = cur->pose[i] >> 4;
    if (cls > 4) return false;
    // The search box reaches 1.5 sides along one axis and one side along the other. For classes 2
    // and 4 the longer reach is horizontal: a side of 40 gives 60 pixels left and right, 40 above
    // and below. The other classes swap the two.
    if (cls == 2 || cls == 4) {
      const int32_t e = static_cast<int32_t>(1.5 * side);
      MarkTrackBox(s->trackMask, r.left - e, r.top - side, r.right + e, r.bottom + side);
    } else {
      const int32_t e = static_cast<int32_t>(1.5 * side + 0.5);
      MarkTrackBox(s->trackMask, r.left - side, r.top - e, r.right + side, r.bottom + e);
    }
  }
  // Sizes run from half the smallest face to 1.5 times the largest, held between 20 and the
  // detection width. Sides of 40 and 60 give 20 to 90, and the loop counts nine sizes: 20, 24, 28,
  // 33, 39, 46, 55, 66, 79.
  s->sizeMin = std::max(static_cast<int32_t>(mn * 0.5), 20);
  s->sizeMax = std::min(static_cast<int32_t>(mx * 1.5), s->detW);
  s->sizeCount = 0;
  for (int32_t v = s->sizeMin; v <= s->sizeMax; v = static_cast<int32_t>(v * 1.2)) {
    ++s->sizeCount;
    // Guards against an endless loop: below 5 the truncated product equals v again, as 4 * 1.2
    // gives 4. The floor of 20 keeps v clear of that.
    if (static_cast<int32_t>(v * 1.2) == v) break;
  }
  return true;
}

// If no face has been tracked since the last full search, tracking is switched off for this call.
// Otherwise the search goes on around the last known boxes, with the saved priority instead of a
// single class.
bool SetUpTrackingAfterMiss(FDState* s, FDFaceList* cur, FDFaceList* prev) {
  if (!s->trackingActive) {
    prev->state[0] = 0;
    s->trackingCall = 0;
    s->trackingActive = 0;
    ClearMask(s->trackMask);
    return true;
  }
  s->trackingCall = 1;
  // The margins grow with each miss in a row. At the first, m is 2, so a face of side 40 is
  // searched 160 pixels out on the short axis and 240 on the long one.
  const int32_t m = ++prev->state[0];
  s->priority = s->savedPriority;
  ClearMask(s->trackMask);
  s->sizeMin = std::min(s->detW, s->detH);
  s->sizeMax = 0;
  for (int32_t i = 0; i < prev->count; ++i) {
    const MRECT& r = prev->rects[i];
    const int32_t side = r.right - r.left + 1;
    s->sizeMin = static_cast<int32_t>(std::min(s->sizeMin, side) * 0.5);
    s->sizeMax = static_cast<int32_t>(std::max(s->sizeMax, side) * 1.5);
    const int32_t cls = cur->pose[i] >> 4;
    if (cls > 4) return false;
    if (cls == 2 || cls == 4)
      MarkTrackBox(s->trackMask, r.left - 3 * m * side, r.top - 2 * m * side, r.right + 3 * m * side,
                   r.bottom + 2 * m * side);
    else
      MarkTrackBox(s->trackMask, r.left - 2 * m * side, r.top - 3 * m * side, r.right + 2 * m * side,
                   r.bottom + 3 * m * side);
  }
  return true;
}

}  // namespace

// A fixed share of the image on a 160 x 120 grid, columns 32 to 127 and rows 35 to 85, rounded to
// nearest. For 320 x 240 it is 64, 70, 254, 170.
MRECT FDCentreRegion(int32_t w, int32_t h) {
  return {(32 * w + 80) / 160, (35 * h + 60) / 120, (127 * w + 80) / 160, (85 * h + 60) / 120};
}

// Works in 10-bit fixed point and rounds down twice, so a box inside the detection image stays
// inside the caller's. At zoom 2.6667 the factor is 2730 and 100 becomes 266. The products fit in
// 32 bits while the caller's longer side is below 2^21.
MRECT FDScaleToCaller(MRECT r, float zoom) {
  const int32_t F = static_cast<int32_t>(zoom * 1024.0f);
  return {(r.left * F) >> 10, (r.top * F) >> 10, (r.right * F) >> 10, (r.bottom * F) >> 10};
}

// Gives a square about the centre whose size comes from the width alone; the height is ignored.
// Since both edges are inclusive, the result has odd width: 10 to 49 at factor 1 becomes 10 to 50.
MRECT ResizeRectangle(MRECT r, float factor) {
  const int32_t cx = (r.left + r.right + 1) >> 1;
  const int32_t cy = (r.top + r.bottom + 1) >> 1;
  const int32_t half = static_cast<int32_t>(static_cast<float>((r.right - r.left + 1) >> 1) * factor + 0.5f);
  return {cx - half, cy - half, cx + half, cy + half};
}

// Several poses share one code. Codes 1 to 4 carry score and neighbours to the caller, 5 to 12
// keep their box unsquared, and an unlisted pose, such as the 0 of a cleared entry, gives 0.
int32_t FDOrientCodeOfPose(int32_t pose) {
  switch (pose) {
    case 15: return 1;
    case 31: return 2;
    case 47: return 3;
    case 63: return 4;
    case 19: case 21: case 24: return 5;
    case 36: case 38: case 39: return 6;
    case 35: case 37: case 40: return 7;
    case 68: case 70: case 71: return 8;
    case 67: case 69: case 72: return 9;
    case 52: case 54: case 55: return 10;
    case 51: case 53: case 56: return 11;
    case 20: case 22: case 23: return 12;
    case 17: case 18: case 33: case 34: case 49: case 50: case 65: case 66: return 13;
    default: return 0;
  }
}

void fpqf_qfFDExpSmooth(FDState* s, FDFaceList* list, QFD_FACERES* out) {
  out->i32FaceCount = 0;
  if (list->count <= 0) return;
  // The output arrays were allocated with the same capacity as the list, so this bound covers
  // both.
  const int32_t n = std::min(list->count, list->capacity);
  for (int32_t i = 0; i < n; ++i) {
    if (list->state[i] == 1) list->state[i] = 2;
    MRECT r = list->rects[i];
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, s->detW - 1);
    r.bottom = std::min(r.bottom, s->detH - 1);
    const int32_t code = FDOrientCodeOfPose(list->pose[i]);
    out->pi32Orient[i] = code;
    out->pi32Score[i] = 0;
    out->pi32Neighbours[i] = 0;
    if (code >= 1 && code <= 4) {
      out->pi32Score[i] = list->score[i];
      out->pi32Neighbours[i] = list->neighbours[i];
    }
    if (code <= 4 || code == 13) {
      r = ResizeRectangle(r, 1.0f);
      // Squaring can push a border face out of the image; clamp again.
      r.left = std::max(r.left, 0);
      r.top = std::max(r.top, 0);
      r.right = std::min(r.right, s->detW - 1);
      r.bottom = std::min(r.bottom, s->detH - 1);
    }
    out->prtFaces[i] = r;
  }
  // All n entries are written, but no more than maxFaceNum are reported.
  out->i32FaceCount = std::min(n, s->maxFaceNum);
}

}  // namespace facedetect

using namespace facedetect;

const QFD_VERSION* Kelvora_Face_Detection_GetVersion(void) { return &kVersion; }

MERR_CODE QFD_InitialFaceEngine(MMEM_POOL pool, QFD_ENGINE* out, int32_t orientPriority, int32_t scale,
                                int32_t maxFaceNum) {
  if (!out) return MERR_INVALID_PARAM;
  *out = nullptr;
  if (maxFaceNum < 1) return MERR_INVALID_PARAM;
  FDState* s = PoolArray<FDState>(pool, 1);
  if (!s) return MERR_NO_MEMORY;
  // The lists hold 30 entries more than the caller can receive, so the detector may collect extra
  // faces before the count is cut.
  const int32_t C = maxFaceNum + 30;
  FDFaceList* cur = nullptr;
  FDFaceList* prev = nullptr;
  FDHandle* h = nullptr;
  // Captures by reference, so each failure releases exactly what has been built by then. *out
  // stays null until the engine is complete.
  auto fail = [&](MERR_CODE code) {
    ReleaseEngine(pool, h, s, cur, prev);
    return code;
  };
  s->out.prtFaces = PoolArray<MRECT>(pool, C);
  s->out.pi32Orient = PoolArray<int32_t>(pool, C);
  s->out.pi32Score = PoolArray<int32_t>(pool, C);
  s->out.pi32Neighbours = PoolArray<int32_t>(pool, C);
  cur = CreateFaceList(pool, C);
  prev = CreateFaceList(pool, C);
  if (!s->out.prtFaces || !s->out.pi32Orient || !s->out.pi32Score || !s->out.pi32Neighbours || !cur || !prev)
    return fail(MERR_NO_MEMORY);
  const bool known = orientPriority >= kPriorityThreeClasses && orientPriority <= kPriorityHighest;
  s->priority = known ? orientPriority : kPriorityThreeClasses;
  s->savedPriority = FDSingleClassPriority(1);
  // The scale sets the side of the square working area at 20 pixels per unit: 12 gives 240, and
  // the minimum of 2 gives 40.
  if (scale < 2) scale = 2;
  s->scaleArg = scale;
  s->D = 20 * scale;
  if (!CreateImages(pool, s)) return fail(MERR_NO_MEMORY);
  if (!LoadCascades(pool, s)) return fail(1);
  s->maxFaceNum = maxFaceNum;
  s->faceCap = maxFaceNum;
  s->savedMaxFaceNum = maxFaceNum;
  s->lockPriority = kNoLockPriority;
  s->pixelFormat = QSVL_FORMAT_I420;
  s->detW = s->detH = s->D;
  s->zoom = 1.0f;
  s->refresh = 5;
  s->lastClass = 3;
  s->sizeMin = 20;
  s->sizeMax = s->D;
  s->stopScale = 0.9999999999999998;
  s->centre = FDCentreRegion(s->D, s->D);
  ScaleLadderStart(s, s->D, s->D);
  if (!BindCascades(s)) return fail(1);
  h = PoolArray<FDHandle>(pool, 1);
  if (!h) return fail(MERR_NO_MEMORY);
  h->state = s;
  h->current = cur;
  h->out = &s->out;
  h->previous = prev;
  *out = h;
  return 0;
}

// The pool must be the one given at creation. A null engine counts as success.
MERR_CODE QFD_UninitialFaceEngine(MMEM_POOL pool, QFD_ENGINE engine) {
  if (!engine) return 0;
  FDHandle* h = static_cast<FDHandle*>(engine);
  ReleaseEngine(pool, h, h->state, h->current, h->previous);
  return 0;
}

MERR_CODE QFD_SetFaceOutPriority(QFD_ENGINE engine, int32_t priority) {
  if (!engine) return MERR_INVALID_PARAM;
  FDHandle* h = static_cast<FDHandle*>(engine);
  h->state->outPriority = (priority >= kOutByScore && priority <= kOutBySize) ? priority : kOutByScore;
  return 0;
}

MERR_CODE QFD_StillImageFaceDetection(MMEM_POOL pool, QFD_ENGINE engine, QSVL_OFFSCREEN* image,
                                      QFD_FACERES* result, QFD_FACE_CALLBACK callback, void* userData,
                                      int32_t reserved, int32_t* refreshInterval) {
  (void)reserved;
  if (!image || !result || !engine) return MERR_INVALID_PARAM;
  FDHandle* h = static_cast<FDHandle*>(engine);
  FDState* s = h->state;
  FDFaceList* cur = h->current;
  FDFaceList* prev = h->previous;
  // Odd sizes are rounded down in the caller's own structure, so the caller sees the change.
  image->i32Width &= ~1;
  image->i32Height &= ~1;
  const int32_t w = image->i32Width, hgt = image->i32Height;
  result->i32FaceCount = 0;
  if (w <= 0 || hgt <= 0) return MERR_INVALID_PARAM;
  // An image more than seven times longer than wide is answered with success and no faces, and the
  // frame counter does not move.
  if (w > 7 * hgt || hgt > 7 * w) return 0;
  if (!FDInputFormatSupported(image->u32PixelArrayFormat)) return MERR_UNSUPPORTED;
  if (s->scaleArg < 2) s->scaleArg = 2;
  const int32_t L = std::min(20 * s->scaleArg, s->D);
  // The longer side is shrunk to L and small images are never enlarged. With L = 240, 640 x 480
  // gives f = 2.6667 and a detection size of 240 x 180. Clearing the low bit below keeps both
  // sides even, so the half-size masks match.
  const float f = (w > L || hgt > L) ? static_cast<float>(std::max(w, hgt)) / static_cast<float>(L) : 1.0f;
  s->width = w;
  s->height = hgt;
  s->zoom = f;
  s->detW = std::min(static_cast<int32_t>(w / f + 0.5f) & ~1, s->D);
  s->detH = std::min(static_cast<int32_t>(hgt / f + 0.5f) & ~1, s->D);
  // Only the visible size of the masks changes; the row pitch stays as allocated, so rows must be
  // stepped by widthStep.
  s->candMask->width = s->skinMask->width = s->detW / 2;
  s->candMask->height = s->skinMask->height = s->detH / 2;
  s->centre = FDCentreRegion(s->detW, s->detH);
  s->halfSpanX = static_cast<int32_t>(((s->detW - 20) - 2) * 0.5 + 0.5);
  s->halfSpanY = static_cast<int32_t>(((s->detH - 20) - 2) * 0.5 + 0.5);
  s->curClass = 1;
  s->lockState = kLockNone;
  ScaleLadderStart(s, s->detW, s->detH);
  s->thresholdScale = s->startThreshold;
  MERR_CODE rc = 0;
  s->storage = fpqf_qfCreateMemStorage(0, pool);
  bool tracked = false;
  if (!s->storage) {
    rc = MERR_NO_MEMORY;
  } else {
    if (s->lockPriority > 0) s->priority = s->lockPriority;
    bool ok = true;
    if (refreshInterval) {
      const int32_t R = std::min(*refreshInterval, 10);
      s->refresh = R;
      // An interval below 1 or a new image size restarts the count, which forces a full search
      // because old boxes would not fit the new image.
      if (R < 1 || w != s->prevW || hgt != s->prevH) {
        s->frameCounter = 0;
        s->trackingCall = 0;
        s->trackingActive = 0;
        s->prevW = w;
        s->prevH = hgt;
      }
      // With an interval of 5, the call at counter 0 searches everything and those at 1 to 4
      // track. The second test catches an interval lowered to the current count.
      if (s->frameCounter == 0 || s->frameCounter == s->refresh) {
        prev->count = 0;
        prev->state[0] = 0;
        s->trackingCall = 0;
        s->trackingActive = 0;
        ClearMask(s->trackMask);
      } else if (cur->count > 0) {
        ok = SetUpTrackingWithFaces(s, cur, prev);
      } else {
        ok = SetUpTrackingAfterMiss(s, cur, prev);
      }
    }
    // Read even when the set-up failed, since it may already have changed the priority and face
    // limit that are restored at the end.
    tracked = s->trackingCall != 0;
    if (!ok) {
      rc = MERR_INVALID_PARAM;
      fpqf_qfReleaseMemStorage(&s->storage, pool);
    } else {
      // The old faces may be wiped only now, after the tracking set-up has read them.
      const int32_t clear = std::min(std::max(s->faceCap, cur->count), cur->capacity);
      for (int32_t i = 0; i < clear; ++i) {
        cur->state[i] = cur->verified[i] = cur->pose[i] = 0;
        cur->rects[i] = MRECT{0, 0, 0, 0};
      }
      cur->count = 0;
      s->pixelFormat = image->u32PixelArrayFormat;
      // Copies the descriptor, not the pixels, so the caller's planes must stay valid until the
      // call returns.
      s->image = *image;
      s->hasCallback = callback ? 1 : 0;
      ZoomFDAndToGray_YUV422(s, cur, 1);
      // Replaces the candidate mask with the skin mask, so the search starts with the same content
      // in both.
      for (int32_t y = 0; y < s->skinMask->height; ++y)
        std::memcpy(s->candMask->imageData + static_cast<int64_t>(y) * s->candMask->widthStep,
                    s->skinMask->imageData + static_cast<int64_t>(y) * s->skinMask->widthStep,
                    static_cast<size_t>(s->skinMask->width));
      rc = fpqf_qfHaarDetectObjects(pool, h, s->storage, callback, userData);
      if (s->storage) fpqf_qfReleaseMemStorage(&s->storage, pool);
      fpqf_qfFDExpSmooth(s, cur, &s->out);
      // result's arrays need room for maxFaceNum entries; a tracked call may return fewer because
      // of its lower limit.
      int32_t n = std::min(s->out.i32FaceCount, s->faceCap);
      n = std::max(n, 0);
      for (int32_t i = 0; i < n; ++i) {
        MRECT& r = s->out.prtFaces[i];
        r = FDScaleToCaller(r, f);
        result->prtFaces[i] = r;
        result->pi32Orient[i] = s->out.pi32Orient[i];
        result->pi32Score[i] = s->out.pi32Score[i];
        result->pi32Neighbours[i] = s->out.pi32Neighbours[i];
      }
      result->i32FaceCount = n;
    }
  }
  if (tracked) {
    s->priority = s->savedPriority;
    s->faceCap = s->savedMaxFaceNum;
  }
  // Advances after failed detections too, so an error does not put off the next full search.
  if (++s->frameCounter >= s->refresh) s->frameCounter = 0;
  return rc;
}
