// Multi-view search of the face detector: the scale ladder, candidate
// windows from the skin mask, the sparse scans of the five cascades of each
// rotation class, and the final grouping, rescue and fill-up of the face
// list. Grouping, association and verification are in fd_grouping.cpp.
#include <algorithm>
#include <cstring>

#include "fd_search.h"
#include "qf_integral.h"

namespace facedetect {

namespace {

// Walks a ladder of scales from startScale down to stopScale, each 5/6 of the one before, and
// slides 20 x 20 windows over the shrunken image. Each searched level is zoomed to gray, framed if
// small, and summed into integrals before any class is scanned. Coarse levels are scanned in full
// for every allowed class; finer ones alternate between a full scan and a recheck of stored
// windows. The first class that yields a face can lock the rest of the search to itself. FDState
// carries the scale, toggle, survivors and lock between these steps.
constexpr double kStep = 0.8333333333333334;  // 1 / 1.2
// Must equal the kFrame in fd_sparse_scan.cpp, where PushDetection subtracts it to map a framed
// window back to the image.
constexpr int32_t kFrame = 6;

// Reads s->scale, so the level's scale must be set first. The quotient is truncated: detW 120 at
// scale 4.9 gives 24 and counts as framed.
bool LevelIsFramed(const FDState* s) {
  return static_cast<int32_t>(s->detW / s->scale) <= 24 || static_cast<int32_t>(s->detH / s->scale) <= 24;
}

// Frames a small level with 6 pixels on each side (see the search's level
// set-up) and returns the framed size.
void FrameLevel(qfImage* level, int32_t W, int32_t H) {
  uint8_t* d = level->imageData;
  const int32_t p = level->widthStep;
  auto F = [&](int32_t r, int32_t c) -> uint8_t& { return d[static_cast<int64_t>(r) * p + c]; };
  // The shift is done in place, so rows go bottom up; top down would overwrite rows not yet moved.
  // The buffer must hold H + 12 rows of W + 12 bytes.
  for (int32_t r = H - 1; r >= 0; --r) std::memmove(&F(r + kFrame, kFrame), &F(r, 0), static_cast<size_t>(W));
  for (int32_t j = 0; j < kFrame; ++j) {
    std::memcpy(&F(j, kFrame), &F(kFrame, kFrame), static_cast<size_t>(W));
    std::memcpy(&F(H + kFrame + j, kFrame), &F(H + kFrame - 1, kFrame), static_cast<size_t>(W));
  }
  for (int32_t r = kFrame; r < H + kFrame; ++r)
    for (int32_t j = 0; j < kFrame; ++j) {
      F(r, j) = F(r, kFrame);
      F(r, W + kFrame + j) = F(r, W + kFrame - 1);
    }
  // Corners come last because they average border pixels written above. For the top left, row j
  // blends the top band with the left border of row j + 6, so 100 and 60 give 80.
  for (int32_t j = 0; j < kFrame; ++j) {
    const uint8_t tl = static_cast<uint8_t>((F(j, kFrame) + F(j + kFrame, 0)) >> 1);
    const uint8_t tr = static_cast<uint8_t>((F(j, W) + F(j + kFrame, W + kFrame)) >> 1);
    const uint8_t bl = static_cast<uint8_t>((F(H + kFrame + j, kFrame) + F(H + j, 0)) >> 1);
    const uint8_t br = static_cast<uint8_t>((F(H + kFrame + j, W) + F(H + j, W + kFrame)) >> 1);
    std::memset(&F(j, 0), tl, kFrame);
    std::memset(&F(j, W + kFrame), tr, kFrame);
    std::memset(&F(H + kFrame + j, 0), bl, kFrame);
    std::memset(&F(H + kFrame + j, W + kFrame), br, kFrame);
  }
}

inline uint8_t MaskAt(const qfImage* m, int32_t row, int32_t col) {
  if (row < 0 || col < 0 || row >= m->height || col >= m->width) return 0;
  return m->imageData[static_cast<int64_t>(row) * m->widthStep + col];
}

// maxWidthSeen only grows during a search, so faceFactor never drops. It is 2% of the widest face:
// a width of 200 gives 4.0.
void UpdateMaxFaceFactor(FDState* s, const FDFaceList* list) {
  for (int32_t i = 0; i < list->count; ++i) {
    const int32_t w = list->rects[i].right - list->rects[i].left + 1;
    if (w > s->maxWidthSeen) {
      s->maxWidthSeen = w;
      s->faceFactor = std::max(s->faceFactor, static_cast<float>(w * 0.4 * 0.05));
    }
  }
}

}  // namespace

// Positions run in 1/1024 pixel from a half-pixel start, and both limits are inclusive. Windows
// are emitted row by row with rising x, an order the scans rely on to skip neighbours and form row
// batches.
void FDGenerateCandidates(FDState* s, qfSparseWindow* cand, int32_t* count, int32_t y_limit, int32_t step,
                          int32_t x_limit) {
  int32_t n = 0;
  const int32_t s1024 = s->s1024;
  const int32_t col0 = (5 * s1024) >> 10;
  const bool framed = LevelIsFramed(s);
  for (int32_t py = 512; py - 512 <= y_limit; py += step) {
    const int32_t y = py >> 10;
    if (framed && y + 10 >= s->levelH - kFrame) break;
    for (int32_t px = 512; px - 512 <= x_limit; px += step) {
      const int32_t x = px >> 10;
      if (framed && x + 10 >= s->levelW - kFrame) break;
      // The masks have one cell per two detection pixels, hence the shift by 11. The lookup uses
      // the window centre, 10 pixels in, and a framed level first takes off the 6 border pixels.
      // At scale 2, unframed x = 30 reads column 10 + 30 = 40.
      const int32_t srow = ((y + 4) * s1024) >> 11;
      const int32_t scol = col0 + (((x - 6) * s1024) >> 11);
      const int32_t row = framed ? srow : ((y + 10) * s1024) >> 11;
      const int32_t col = framed ? scol : col0 + ((x * s1024) >> 11);
      // Only the exact value 1 admits a window here, while any nonzero trackMask cell will do
      // below. Cells outside a mask read as 0 and so reject.
      if (MaskAt(s->candMask, row, col) != 1) continue;
      if (s->trackingCall && MaskAt(s->trackMask, framed ? row : srow, framed ? col : scol) == 0) continue;
      // When the buffer is full the windows found so far are kept, and the lower part of the level
      // goes unsearched.
      if (n >= s->candCapacity) {
        *count = n;
        return;
      }
      // x takes the low 10 bits and must stay below 1024: x = 5, y = 2 packs to 2053. Adding 1
      // therefore means one column right. The norm is filled in later by
      // fpqf_ComputeSparseInvVar_32shift.
      cand[n].position = static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 10);
      cand[n].norm = 0;
      ++n;
    }
  }
  *count = n;
}

MERR_CODE fpqf_qfHaarDetectObjects(MMEM_POOL pool, FDHandle* engine, qfMemStorage* storage,
                                   QFD_FACE_CALLBACK callback, void* user_data) {
  FDState* s = engine->state;
  FDFaceList* list = engine->current;
  FDSearch q{};
  q.pool = pool;
  q.engine = engine;
  q.state = s;
  q.list = list;
  q.callback = callback;
  q.userData = user_data;
  if (!FDCreateSearchSequences(&q, storage)) return MERR_NO_MEMORY;
  for (int32_t i = 0; i < std::min(s->faceCap, list->capacity); ++i) list->state[i] = 0;
  // Clears what an earlier search left behind. lockState and lockPriority are not reset here, so a
  // lock present on entry already restricts the classes.
  std::memset(s->survivors, 0, sizeof(s->survivors));
  s->toggle = 0;
  s->maxWidthSeen = 0;
  s->faceFactor = 0.0f;

  const int32_t P = s->priority;
  const bool multi = FDSearchesSeveralClasses(P);
  int32_t classes[4] = {1, 0, 0, 0};
  int32_t nclasses = 1;
  if (P == kPriorityThreeClasses) {
    classes[1] = 2, classes[2] = 3, nclasses = 3;
  } else if (P == kPriorityAllClasses) {
    classes[1] = 2, classes[2] = 3, classes[3] = 4, nclasses = 4;
  } else if (P >= FDSingleClassPriority(1) && P <= FDSingleClassPriority(4)) {
    // Relies on the single-class priorities being consecutive. Any priority not matched here
    // searches class 1 alone.
    classes[0] = P - FDSingleClassPriority(0);
  }
  // Levels above thr get a full scan each. A thresholdScale of 6 gives about 3.47; without one, a
  // startScale of 6 gives about 4.17.
  const double thr = s->thresholdScale > 0 ? s->thresholdScale / (1.2 * 1.2 * 1.2) : s->startScale / (1.2 * 1.2);
  const int32_t minSide = std::min(s->detW, s->detH);
  double sc = s->startScale;
  while (sc >= s->stopScale) {
    // A window covers 20 * sc detection pixels, 120 at scale 6. Tracking calls skip levels where
    // that exceeds sizeMax or the shorter image side.
    if (s->trackingCall && (20 * sc > s->sizeMax || 20 * sc > minSide)) {
      sc *= kStep;
      continue;
    }
    UpdateMaxFaceFactor(s, list);
    s->scale = sc;
    s->s1024 = static_cast<int32_t>(sc * 1024);
    int32_t lw = std::min(static_cast<int32_t>(s->detW / sc), s->D);
    int32_t lh = std::min(static_cast<int32_t>(s->detH / sc), s->D);
    s->levelCentre = FDCentreRegion(lw, lh);
    ZoomFDAndToGray_YUV422(s, list, 0);
    // A 24-pixel side offers a 20-pixel window only 5 positions; framed to 36 it offers 17, so
    // faces at the image edge can be centred.
    s->framed = lw <= 24 || lh <= 24;
    if (s->framed) {
      FrameLevel(s->planes[0], lw, lh);
      // FrameLevel takes the size by value, so it is enlarged here, before the integrals and scan
      // limits use it.
      lw += 2 * kFrame;
      lh += 2 * kFrame;
    }
    s->levelW = lw;
    s->levelH = lh;
    const qfSize size{lw, lh};
    // Squared sums serve only to compute window norms. With toggle set, stored windows and their
    // neighbours reuse the norms they carry, so none are built.
    iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(
        s->planes[0]->imageData, static_cast<uint32_t>(s->planes[0]->widthStep),
        reinterpret_cast<uint16_t*>(s->sum16->imageData), s->sum16->widthStep,
        s->toggle == 0 ? reinterpret_cast<uint32_t*>(s->sq32->imageData) : nullptr, s->sq32->widthStep, size);
    for (int l = 1; l <= 3; ++l) fpqf_ComputeimgpyramidbasedonIntegral(s->planes[l], s->sum16, lw, lh, l, 0, 0);

    for (int32_t ci = 0; ci < nclasses; ++ci) {
      const int32_t k = classes[ci];
      // Under a lock with a positive lockPriority, every other class is passed over.
      if (s->lockState != kLockNone && s->lockPriority > 0 && FDSingleClassPriority(k) != s->lockPriority) continue;
      s->curClass = k;
      const bool pathA = s->trackingCall ? s->sizeCount <= 5 : sc > thr;
      // Up to scale 1.8 the step is 1.5 pixels, giving x = 0, 2, 3, 5, 6; above it every pixel is
      // tried.
      const int32_t step = s->s1024 <= 1843.2 ? 1536 : 1024;
      const int32_t xl = (lw - 20) * 1024, yl = (lh - 20) * 1024;
      if (pathA) {
        // A level smaller than one window gives a negative limit and is not scanned.
        if (xl >= 0 && yl >= 0) {
          std::memset(s->survivors[k - 1], 0, sizeof(s->survivors[k - 1]));
          FDBindSparseLevel(s);
          FDGenerateCandidates(s, s->cand[k - 1], &s->candCount[k - 1], yl, step, xl);
          // Norms are computed once through the first cascade and shared by all five poses.
          fpqf_ComputeSparseInvVar_32shift(s->sparse[0], s->sparse[0]->scaleCount - 1, s->cand[k - 1],
                                           static_cast<uint32_t>(s->candCount[k - 1]));
          for (int p = 0; p < kPoseCount; ++p) {
            FDScanSparseCascadeTracked(&q, s->sparse[p], s->cand[k - 1], k, s->candCount[k - 1], q.raw[p], p);
            FDGroupPoseDetections(&q, q.raw[p], q.cls[k - 1], k);
          }
        }
      } else {
        // In a multi-class search without a lock, class 1 runs first and builds cand[0], which the
        // later classes reuse. A locked or single class has nobody before it and must build its
        // own.
        const bool rebuild = s->toggle == 0 && (k == 1 || s->lockState != kLockNone || !multi);
        if (rebuild && xl >= 0 && yl >= 0) {
          std::memset(s->survivors, 0, sizeof(s->survivors));
          for (int c = 0; c < kClassCount; ++c)
            for (int p = 0; p < kPoseCount; ++p) fpqf_qfClearSeq(q.survivor[c][p]);
          FDBindSparseLevel(s);
          FDGenerateCandidates(s, s->cand[0], &s->candCount[0], yl, step, xl);
          fpqf_ComputeSparseInvVar_32shift(s->sparse[0], s->sparse[0]->scaleCount - 1, s->cand[0],
                                           static_cast<uint32_t>(s->candCount[0]));
        } else {
          FDBindSparseLevel(s);
        }
        for (int p = 0; p < kPoseCount; ++p) {
          FDScanSparseCascade(&q, s->sparse[p], k, p, xl >= 0 && yl >= 0);
          FDGroupPoseDetections(&q, q.raw[p], q.cls[k - 1], k);
        }
      }
      FDDataAssociation(&q, q.cls[k - 1]);
      FDVerifyCandidates(&q);
      int64_t rect_sum = 0;
      for (int32_t i = 0; i < list->count; ++i)
        rect_sum += list->rects[i].left + list->rects[i].top + list->rects[i].right + list->rects[i].bottom;
      // A list whose coordinates sum to zero does not count as a find, so it cannot set the lock.
      if (rect_sum != 0 && list->count > 0) {
        s->lastClass = k;
        // Leaves the remaining classes of this level unsearched, and the check at the loop's top
        // skips them on later levels.
        if (multi && s->lockPriority <= 0 && s->lockState == kLockNone) {
          s->lockPriority = FDSingleClassPriority(k);
          s->lockState = kLockByLevel;
          break;
        }
      }
    }
    sc *= kStep;
    if (!s->trackingCall) {
      // Survivors were already moved by 1.2 to fit the very next level, so full and recheck levels
      // must alternate strictly.
      if (sc <= thr) s->toggle ^= 1;
      if (s->toggle) {
        bool any = false;
        for (int c = 0; c < kClassCount; ++c) {
          // Windows stored for classes other than the locked one will not be scanned, so they must
          // not keep a recheck level alive.
          if (s->lockState != kLockNone && c != s->curClass - 1) continue;
          for (int p = 0; p < kPoseCount; ++p) any = any || s->survivors[c][p] != 0;
        }
        // With nothing stored, the recheck level is skipped and the next one is scanned in full.
        // From 5 with thr = 3, levels 5, 4.17 and 3.47 store nothing, so 2.89 is skipped and 2.41
        // scanned.
        if (!any) {
          sc *= kStep;
          s->toggle = 0;
        }
      }
    }
    // Under a lock the current class stays the locked one, so that the final
    // grouping works on its windows.
    if (multi && s->lockState == kLockNone) s->curClass = 1;
  }
  return FDFinishSearch(&q);
}

}  // namespace facedetect
