// Sparse scans of the multi-view search: binding the five cascades to the
// level, the two-pass scan of a level's candidates, the scan that keeps
// survivors for the next level, and the refinement of a passing window into
// a detection in detection-image pixels.
#include <algorithm>
#include <climits>
#include <cstring>

#include "fd_search.h"
#include "qf_sparse_rows.h"

namespace facedetect {

namespace {

constexpr int32_t kFrame = 6;

inline int32_t PosX(uint32_t p) { return static_cast<int32_t>(p & 1023u); }
inline int32_t PosY(uint32_t p) { return static_cast<int32_t>(p >> 10); }

// The current faces scaled to the level, as x, y, width, height, and the
// box around them all.
void CollectTrackedRects(FDSearch* q) {
  fpqf_qfClearSeq(q->tracked);
  const FDState* s = q->state;
  const int32_t f = static_cast<int32_t>(1024.0 / s->scale);
  TrackedBounds& all = q->trackedBounds;
  all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t i = 0; i < q->list->count; ++i) {
    const MRECT& r = q->list->rects[i];
    const int32_t box[4] = {(r.left * f) >> 10, (r.top * f) >> 10, ((1 + r.right - r.left) * f) >> 10,
                            ((1 + r.bottom - r.top) * f) >> 10};
    fpqf_qfSeqPush(q->tracked, box, q->pool);
    all.left = std::min(all.left, box[0]);
    all.top = std::min(all.top, box[1]);
    all.right = std::max(all.right, box[0] + box[2]);
    all.bottom = std::max(all.bottom, box[1] + box[3]);
  }
}

// Whether the centre (cx, cy) lies strictly inside one of the tracked rectangles.
bool InTrackedList(const FDSearch* q, int32_t cx, int32_t cy) {
  for (int32_t i = 0; i < q->tracked->total; ++i) {
    const int32_t* b = reinterpret_cast<const int32_t*>(fpqf_qfGetSeqElem(q->tracked, i, nullptr));
    if (cx > b[0] && cx < b[0] + b[2] && cy > b[1] && cy < b[1] + b[3]) return true;
  }
  return false;
}

// Whether the window centre (position + 10) lies strictly inside a tracked
// rectangle; centres outside the box around them all are not looked up.
inline bool InTrackedRect(const FDSearch* q, uint32_t p) {
  const int32_t cx = PosX(p) + 10, cy = PosY(p) + 10;
  const TrackedBounds& all = q->trackedBounds;
  if (cx <= all.left || cx >= all.right || cy <= all.top || cy >= all.bottom) return false;
  return InTrackedList(q, cx, cy);
}

void PushDetection(FDSearch* q, qfSeq* raw, uint32_t p, int32_t score, int32_t pose, int32_t k) {
  const FDState* s = q->state;
  int32_t xl = PosX(p), yl = PosY(p);
  if (s->framed) {
    xl -= kFrame;
    yl -= kFrame;
  }
  FDDetection d{score, FDPoseCode(k, pose), (xl * s->s1024 + 512) >> 10, (yl * s->s1024 + 512) >> 10,
                (20 * s->s1024 + 512) >> 10, 0, 1};
  if (s->framed) {
    d.x = std::max(d.x, 0);
    d.y = std::max(d.y, 0);
    d.width = std::min({d.width, s->detW - d.x, s->detH - d.y});
    if (d.width < 20) return;
  }
  d.height = d.width;
  fpqf_qfSeqPush(raw, &d, q->pool);
}

// Pushes the passing window and tests one neighbour with the full cascade:
// the position one column to the right, or, when that position is the next
// candidate of the scan (it is tested and refined on its own), the position
// one column to the right and one row down. `next` is the candidate that
// follows `w` in the scan, or null.
void RefineSparseCandidate(FDSearch* q, const qfSparseWindow& w, const qfSparseWindow* next, qfSparseCascade* c,
                           qfSeq* raw, int32_t score, int32_t pose, int32_t k) {
  FDState* s = q->state;
  PushDetection(q, raw, w.position, score, pose, k);
  uint32_t p = w.position + 1;
  if (next && next->position == p) p += 1u << 10;
  if (PosX(p) + 20 > s->levelW || PosY(p) + 20 > s->levelH) return;
  qfSparseWindow n{p, w.norm};
  if (s->toggle == 0) fpqf_ComputeSparseInvVar_32shift(s->sparse[0], s->sparse[0]->scaleCount - 1, &n, 1);
  int32_t sc2 = 0;
  if (runSparseClassifier_32shift(c, &n, k, &sc2, 0) > 0) PushDetection(q, raw, n.position, sc2, pose, k);
}

// The element after `i` of a window sequence, or null.
const qfSparseWindow* NextWindow(qfSeq* seq, int32_t i) {
  if (i + 1 >= seq->total) return nullptr;
  return reinterpret_cast<const qfSparseWindow*>(fpqf_qfGetSeqElem(seq, i + 1, nullptr));
}

// Stages of the pre-test of a level's scan and of the tracked scan: a window
// goes on to the whole cascade when it passes these first stages, and the
// window right after a rejected one is skipped.
constexpr int32_t kLevelPreStages = 3, kTrackedPreStages = 2;

// Whether a whole-cascade result (1, or minus the rejecting stage) passed
// the first `stages` stages.
inline bool PassedStages(int32_t result, int32_t stages) { return result > 0 || result <= -stages; }

// A window that passed the pre-test, with its whole-cascade result and
// score. The scans run each window through the whole cascade once; a
// passing window is refined with the next window that passes the pre-test
// as its neighbour, so it is held until that one comes (or the scan ends).
struct PassedWindow {
  qfSparseWindow window;
  int32_t result, score;
};

// Row batches pay where the vector unit looks up the feature tables (NEON's
// table look-ups); elsewhere the windows' own classifier runs are faster,
// for the batch's 16 lanes also run through windows the scan skips.
constexpr bool kRowBatches = OPTA_HAVE_NEON != 0;
// Stages of a row batch: those of the level scan's pre-test.
constexpr int32_t kRowStages = 3;

// Whole-cascade results of a scan's candidates, taken from row batches where
// they pay (single-window runs elsewhere): the
// first time the scan classifies a window outside the current batch, a new
// batch starts at its column (or further left, so that its 16 windows stay
// inside the level) and covers the candidates of its row up to 15 columns
// on. A window that passes the batch's stages goes on alone from there. The
// results are those of runSparseClassifier_32shift from stage 0, bit for bit.
class RowClassifier {
 public:
  RowClassifier(const FDState* s, qfSparseCascade* c, int32_t k, const qfSparseWindow* cand, int32_t count)
      : c_(c), k_(k), cand_(cand), count_(count), maxX_(s->levelW - 20) {}

  // The result and score of candidate i.
  int32_t Classify(int32_t i, int32_t* score) {
    const qfSparseWindow& w = cand_[i];
    const int32_t x = PosX(w.position), y = PosY(w.position);
    if (!kRowBatches || c_->count <= 0 || maxX_ + 1 < QF_SPARSE_ROW_LANES || x > maxX_)
      return runSparseClassifier_32shift(c_, &w, k_, score, 0);
    if (y != y_ || x < x0_ || x >= x0_ + QF_SPARSE_ROW_LANES) Start(i, x, y);
    const int32_t lane = x - x0_;
    const int32_t stage = rows_.stage[lane];
    const int32_t acc = rows_.acc[lane];
    if (stage < kRowStages && stage < c_->count) {
      *score = acc / c_->count;
      return -stage;
    }
    return qfSparseClassifierFrom(c_, &w, k_, stage, acc, c_->count, score);
  }

 private:
  void Start(int32_t i, int32_t x, int32_t y) {
    y_ = y;
    x0_ = std::min(x, maxX_ - (QF_SPARSE_ROW_LANES - 1));
    uint32_t norms[QF_SPARSE_ROW_LANES] = {};
    uint32_t live = 0;
    for (int32_t j = i; j < count_; ++j) {
      const uint32_t p = cand_[j].position;
      const int32_t lane = PosX(p) - x0_;
      if (PosY(p) != y || lane < 0 || lane >= QF_SPARSE_ROW_LANES) break;
      norms[lane] = cand_[j].norm;
      live |= 1u << lane;
    }
    kSparseRowStages(c_, static_cast<uint32_t>(x0_) | (static_cast<uint32_t>(y) << 10), norms, live, k_,
                     kRowStages, &rows_);
  }

  qfSparseCascade* c_;
  int32_t k_;
  const qfSparseWindow* cand_;
  int32_t count_;
  int32_t maxX_;
  int32_t y_ = -1, x0_ = 0;
  qfSparseRowResult rows_{};
};

inline uint32_t MoveToNextLevel(uint32_t p) {
  const uint32_t x = ((static_cast<uint32_t>(PosX(p)) * 0x13333u + 0x8000u) >> 16) + 2;
  const uint32_t y = ((static_cast<uint32_t>(PosY(p)) * 0x13333u + 0x8000u) >> 16) + 2;
  return (x & 1023u) | (y << 10);
}

}  // namespace

void FDBindSparseLevel(FDState* s) {
  for (int p = 0; p < kPoseCount; ++p) qfSetImagesForSparseClassifierCascade(s->sparse[p], nullptr, 1.0);
}

void FDScanSparseCascadeTracked(FDSearch* q, qfSparseCascade* c, qfSparseWindow* cand, int32_t k, int32_t count,
                                qfSeq* raw, int32_t pose) {
  CollectTrackedRects(q);
  RowClassifier rows(q->state, c, k, cand, count);
  int64_t last = -2;
  bool last_pass = false;
  PassedWindow held{};
  bool holding = false;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = cand[i].position;
    if (InTrackedRect(q, p)) continue;
    if (!(static_cast<int64_t>(p) > last + 1 || last_pass)) continue;
    last = p;
    int32_t score = 0;
    const int32_t r = rows.Classify(i, &score);
    last_pass = PassedStages(r, kTrackedPreStages);
    if (!last_pass) continue;
    if (holding && held.result > 0) RefineSparseCandidate(q, held.window, &cand[i], c, raw, held.score, pose, k);
    held = {cand[i], r, score};
    holding = true;
  }
  if (holding && held.result > 0) RefineSparseCandidate(q, held.window, nullptr, c, raw, held.score, pose, k);
}

void FDScanSparseCascade(FDSearch* q, qfSparseCascade* c, int32_t k, int32_t pose, bool level_ok) {
  FDState* s = q->state;
  CollectTrackedRects(q);
  qfSeq* keep = q->survivor[k - 1][pose];
  qfSeq* raw = q->raw[pose];
  if (s->toggle == 0) {
    fpqf_qfClearSeq(keep);
    s->survivors[k - 1][pose] = 0;
    if (!level_ok) return;
    int64_t last = -2;
    bool last_pass = false;
    PassedWindow held{};
    bool holding = false;
    auto finish = [&](const PassedWindow& h, const qfSparseWindow* next) {
      if (h.result > 0) RefineSparseCandidate(q, h.window, next, c, raw, h.score, pose, k);
      if (h.result > 0 || h.result < -10) {
        qfSparseWindow moved = h.window;
        moved.position = MoveToNextLevel(moved.position);
        fpqf_qfSeqPush(keep, &moved, q->pool);
      }
    };
    RowClassifier rows(s, c, k, s->cand[0], s->candCount[0]);
    for (int32_t i = 0; i < s->candCount[0]; ++i) {
      const qfSparseWindow& w = s->cand[0][i];
      if (w.norm == 0 || InTrackedRect(q, w.position)) continue;
      if (!(static_cast<int64_t>(w.position) > last + 1 || last_pass)) continue;
      last = w.position;
      int32_t score = 0;
      const int32_t r = rows.Classify(i, &score);
      last_pass = PassedStages(r, kLevelPreStages);
      if (!last_pass) continue;
      if (holding) finish(held, &w);
      held = {w, r, score};
      holding = true;
    }
    if (holding) finish(held, nullptr);
    s->survivors[k - 1][pose] = keep->total;
    return;
  }
  for (int32_t i = 0; i < keep->total; ++i) {
    const qfSparseWindow w = *reinterpret_cast<const qfSparseWindow*>(fpqf_qfGetSeqElem(keep, i, nullptr));
    if (PosX(w.position) + 20 > s->levelW || PosY(w.position) + 20 > s->levelH) continue;
    int32_t score = 0;
    if (runSparseClassifier_32shift(c, &w, k, &score, 0) > 0 && !InTrackedRect(q, w.position))
      RefineSparseCandidate(q, w, NextWindow(keep, i), c, raw, score, pose, k);
  }
}

}  // namespace facedetect
