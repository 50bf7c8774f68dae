// The blink detector: engine creation and release, the working box and
// the two eye regions of each face, the eye searches over the six-level
// ladder (scan at levels 4, 2, 1, confirm the near misses at 5, 3, 0) with
// the open-eye and the closed-eye cascades, the eye verdicts and the face
// rectangle completed about the face's centre line.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "cascade_tables.h"
#include "detector_calls.h"
#include "face_crop.h"
#include "prepared_cascade.h"
#include "qf_numeric.h"
#include "scale_ladder.h"
#include "smileblink/qsmbd_detectors.h"

namespace qsmbd {

namespace {

// Decides for each face whether its eyes are open. Detection derives a working box from the face,
// cuts an eye region into a 60 x 60 patch, lets EyeSearch look for an open or closed eye there and
// maps the find back to image pixels; the second eye is searched only when the first was not found
// open. FaceRect then builds the reported rectangle from the eyes. The patch, integral images,
// storage and record arrays belong to the engine and are reused by each search, so an engine
// serves one call at a time, between its Init and its Uninit.
constexpr uint32_t kBlinkProbeBytes = 306176;
constexpr int32_t kBlinkScales = 6;
constexpr int32_t kEyePatch = 60;
constexpr int32_t kOpenW = 19, kOpenH = 12;
constexpr int32_t kClosedW = 24, kClosedH = 17;
// Windows kept per kind for the confirmation; the position and factor arrays hold twice as many
// entries, one half for each kind.
constexpr int32_t kRecordRoom = 1000;
// Features an eye search prepares on its stack (the trained tables have 208
// and 1,363); larger tables run through the window classifiers.
constexpr int32_t kOpenCascadeRoom = 512;
constexpr int32_t kClosedCascadeRoom = 1536;

// Init zeroes this record before filling it, so members not yet built are null when DestroyEngine
// runs on a half-built engine.
struct BlinkEngine {
  MMEM_POOL pool;
  qfHidCascade* open;
  qfHidCascade* closed;
  // Lent to the caller through the result record, as values is, and rewritten by the next
  // detection.
  MRECT* rects;
  int32_t* values;
  qfImage* patch;
  // Holds the patch at the current reduced level; level 0 reads the patch itself.
  qfImage* resized;
  qfImage* sum16;
  qfImage* sq32;
  qfMemStorage* storage;
  int32_t* positions;  // pairs {x, y}: 0..999 open windows, 1000..1999 closed windows
  int32_t* factors;    // the normalisation factor beside each position
};

// The pool is copied out first because the last call frees e itself.
void DestroyEngine(BlinkEngine* e) {
  MMEM_POOL pool = e->pool;
  QSMBD_qfFree(&e->open, pool);
  QSMBD_qfFree(&e->closed, pool);
  QSMBD_qfFree(&e->rects, pool);
  QSMBD_qfFree(&e->values, pool);
  QSMBD_qfReleaseImage(&e->patch, pool);
  QSMBD_qfReleaseImage(&e->resized, pool);
  QSMBD_qfReleaseImage(&e->sum16, pool);
  QSMBD_qfReleaseImage(&e->sq32, pool);
  if (e->storage) QSMBD_qfReleaseMemStorage(&e->storage, pool);
  QSMBD_qfFree(&e->positions, pool);
  QSMBD_qfFree(&e->factors, pool);
  QSMBD_qfFree(&e, pool);
}

// Side of the square image at level k; a higher level is a smaller image.
int32_t LevelSize(int32_t k) { return ScaleQ24(kEyePatch, negfactorTable115[k]); }

// ---- eye searches --------------------------------------------------------------

enum EyeVerdict : int32_t { kNothing = 0, kOpen = 1, kClosed = 2 };

struct EyeFind {
  int32_t verdict;
  qfEyeResult box;
};

// One search of one patch, good for a single Run. Candidates from the levels visited are converted
// to patch coordinates and pile up in one list per kind, so hits at different sizes support each
// other, and the first group found ends the search.
class EyeSearch {
 public:
  EyeSearch(BlinkEngine* e, bool withClosed, QSMBD_CancelCallback cb, void* arg)
      : e_(e), withClosed_(withClosed), cb_(cb), arg_(arg) {}

  // 0 with the verdict, MERR_USER_CANCEL when the callback stopped the
  // search, MERR_NO_MEMORY when its sequences could not be made.
  MERR_CODE Run(EyeFind* out) {
    out->verdict = kNothing;
    open_.Prepare(e_->open, true);
    closed_.Prepare(e_->closed, true);
    MERR_CODE st = Setup();
    // Each pair is a level to scan and the neighbouring level that rechecks the windows recorded
    // there. The window size is fixed, so starting with the small images looks for large eyes
    // first.
    static constexpr int32_t kPasses[3][2] = {{4, 5}, {2, 3}, {1, 0}};
    for (int32_t p = 0; st == MERR_NONE && verdict_ == kNothing && p < 3; ++p) {
      st = Scan(kPasses[p][0], kPasses[p][1]);
      if (st == MERR_NONE && verdict_ == kNothing) st = Confirm(kPasses[p][1]);
    }
    if (st == MERR_NONE && verdict_ != kNothing) {
      out->verdict = verdict_;
      // The element is copied out because it lives in the engine's storage, which is cleared for
      // the next face.
      out->box = *static_cast<const qfEyeResult*>(QSMBD_qfGetSeqElem(result_, 0, nullptr));
    }
    // The child storage can exist even when Setup failed, so it is released on both success and
    // failure.
    if (child_) QSMBD_qfReleaseMemStorage(&child_, e_->pool);
    return st;
  }

 private:
  MERR_CODE Setup() {
    MMEM_POOL pool = e_->pool;
    // The result list comes from the engine's storage and so outlives child_, which holds the
    // working lists and is given back as a whole when Run ends.
    result_ = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfEyeResult), e_->storage, pool);
    child_ = QSMBD_qfCreateChildMemStorage(e_->storage, pool);
    if (!result_ || !child_) return MERR_NO_MEMORY;
    openCand_ = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfScoredCandidate), child_, pool);
    closedCand_ = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfScoredCandidate), child_, pool);
    groups_ = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfCandidateGroup), child_, pool);
    return openCand_ && closedCand_ && groups_ ? MERR_NONE : MERR_NO_MEMORY;
  }

  bool Poll() { return CancelRequested(cb_, arg_); }

  // Resizes the patch to level k (level 0 uses the patch) and builds the
  // halved integral, with the squares when asked.
  const qfImage* Level(int32_t k) {
    const int32_t s = LevelSize(k);
    if (k == 0) return e_->patch;
    QSMBD_Zoom_bilinear(e_->resized->data, e_->patch->widthStep, kZoomStep115[k],
                        e_->resized->widthStep, e_->patch->data, s, s, kEyePatch, kEyePatch);
    return e_->resized;
  }

  // The sums go into the same engine buffers at each level, so a level must be integrated before
  // its windows run.
  void Integrate(const qfImage* src, int32_t s, bool squares) {
    QSMBD_IntegralImage_8u16u_32s_C1R_Compress(
        src->data, src->widthStep, reinterpret_cast<uint16_t*>(e_->sum16->data),
        e_->sum16->widthStep, squares ? reinterpret_cast<int32_t*>(e_->sq32->data) : nullptr,
        e_->sq32->widthStep, {s, s});
  }

  // Pushes a candidate found at level ratio inv and groups once the kind
  // has groupMin candidates; true when a group was found.
  bool Push(qfSeq* cands, int32_t x, int32_t y, int32_t w, int32_t h, int64_t inv,
            int64_t margin, int32_t groupMin, int32_t verdict) {
    // Positions are mapped by pixel centre, (x + 0.5) * inv, and rounded, in fixed point with 24
    // fraction bits. With s = 34, inv is about 1.765, so x = 10 becomes 19 and a width of 19
    // becomes 34.
    const int64_t round = int64_t(1) << 23;
    const qfScoredCandidate c{0,
                              static_cast<int32_t>(((inv >> 1) + x * inv + round) >> 24),
                              static_cast<int32_t>(((inv >> 1) + y * inv + round) >> 24),
                              static_cast<int32_t>((w * inv + round) >> 24),
                              static_cast<int32_t>((h * inv + round) >> 24),
                              0,
                              margin};
    QSMBD_qfSeqPush(cands, &c, e_->pool);
    if (cands->total < groupMin) return false;
    // Grouping runs again over the whole candidate list, so the groups of the previous attempt are
    // dropped first. The candidates stay, and a later level can still complete a group.
    QSMBD_qfClearSeq(groups_);
    QSMBD_PatternRec(cands, groups_, result_, groupMin, e_->pool);
    if (result_->total < 1) return false;
    verdict_ = verdict;
    return true;
  }

  // Keeps a near miss for the confirmation at level `to`, with its centre
  // carried to that level; windows that would not lie inside that level's
  // image are dropped.
  void Record(bool closed, int32_t x, int32_t y, int32_t factor, int32_t to) {
    int32_t& n = closed ? nClosed_ : nOpen_;
    // Once a kind's half is full, further windows are dropped and the scan goes on.
    if (n >= kRecordRoom) return;
    int64_t mul, ax, ay;
    if (to == 0) {
      // This is 1.15 in the same fixed point, for going from level 1 to level 0. The offsets keep
      // the window centre in place and add 0.5 for rounding: for a closed window 12 * 0.15 + 0.5 =
      // 2.3 in x, so x = 10 gives 13.8 and is cut to 13.
      mul = 19293798;
      ax = closed ? 38587597 : 32296141;
      ay = closed ? 29779558 : 23488102;
    } else {
      // This is 1 / 1.15, for going from level 4 to 5 or from 2 to 3. A closed window at x = 1
      // lands at about -0.2, which the shift turns into -1, so it is dropped below.
      mul = 14588883;
      ax = closed ? -17871382 : -12400544;
      ay = closed ? -10212218 : -4741409;
    }
    const int32_t nx = static_cast<int32_t>((x * mul + ax) >> 24);
    const int32_t ny = static_cast<int32_t>((y * mul + ay) >> 24);
    const int32_t w = closed ? kClosedW : kOpenW, h = closed ? kClosedH : kOpenH;
    const int32_t s = LevelSize(to);
    if (nx < 0 || ny < 0 || nx + w > s || ny + h > s) return;
    // Open windows fill the slots from 0, closed ones from 1000. The counter moves only after the
    // bounds test, so Confirm finds no gaps.
    const int32_t slot = (closed ? kRecordRoom : 0) + n;
    e_->positions[2 * slot] = nx;
    e_->positions[2 * slot + 1] = ny;
    e_->factors[slot] = factor;
    ++n;
  }

  // Slides the 24 x 17 closed window over level k, with the 19 x 12 open window set 2 pixels in so
  // that their centres nearly agree. A window run gives -1 for a pass; other values are compared
  // as a measure of how far the window got, and decide what is recorded and tested next.
  MERR_CODE Scan(int32_t k, int32_t to) {
    const int32_t s = LevelSize(k);
    const int64_t inv = (int64_t(kEyePatch) << 24) / s;
    const qfImage* src = Level(k);
    if (Poll()) return MERR_USER_CANCEL;
    Integrate(src, s, true);
    if (Poll()) return MERR_USER_CANCEL;
    // Confirm must see only the windows of the scan just before it.
    nOpen_ = nClosed_ = 0;
    // The last column, x = s - 27, ends the closed window at s - 3, and the open window lies
    // within it, so neither leaves the image.
    const int32_t cols = s - 26, rows = s - 18;
    const int32_t pollEvery = withClosed_ ? 30 : 50;
    int32_t counter = 0;
    for (int32_t y = 0; y < rows; ++y) {
      bool openOn = true, closedOn = true;
      for (int32_t x = 0; x < cols;) {
        int64_t margin = 0;
        int32_t factor = 0;
        // This pre-filter uses the closed-eye cascade even when only open eyes are wanted. Its
        // factor is reused by the closed-eye run below; the open window covers another area and
        // gets a factor of its own.
        const int32_t f = RunFrontalWindow(closed_, {x, y}, &margin, 2, &factor);
        bool counted = true;
        if (f != -1) {
          openOn = closedOn = true;
          x += 2;
        } else {
          int32_t o = 0;
          if (openOn || !withClosed_) {
            int64_t om = 0;
            int32_t of = 0;
            o = RunBlinkWindow(open_, {x + 2, y + 2}, &om, 0, &of);
            // Full passes are recorded along with near misses, so a hit that does not yet complete
            // a group gets a second chance to add a candidate at the neighbouring level.
            if (o == -1 || o > 5) Record(false, x + 2, y + 2, of, to);
            if (o == -1 && Push(openCand_, x + 2, y + 2, kOpenW, kOpenH, inv, om, 3, kOpen))
              return MERR_NONE;
            // An early failure switches the open test off for the next position; the else branch
            // below switches it on again.
            if (withClosed_) openOn = o == -1 || o > 2;
          } else {
            openOn = true;
          }
          if (!withClosed_) {
            // With no closed test to run, an early failure moves on by 2 pixels instead of
            // skipping a test.
            x += (o == -1 || o > 2) ? 1 : 2;
          } else if (closedOn) {
            const int32_t r = RunRearWindow(closed_, {x, y}, &margin, 2, factor);
            if (r == -1 || r > 7) Record(true, x, y, factor, to);
            if (r == -1 && Push(closedCand_, x, y, kClosedW, kClosedH, inv, margin, 6, kClosed))
              return MERR_NONE;
            // A closed window that stops at 3 or 4 suspends the closed test for one position in
            // the same way.
            closedOn = !(r == 3 || r == 4);
            x += 1;
          } else {
            closedOn = true;
            x += 1;
            counted = false;
          }
        }
        // The callback is asked at the 31st or 51st counted position. Positions where the closed
        // test was suspended are not counted.
        if (counted && ++counter > pollEvery) {
          if (Poll()) return MERR_USER_CANCEL;
          counter = 0;
        }
      }
    }
    return Poll() ? MERR_USER_CANCEL : MERR_NONE;
  }

  // Tests just the recorded windows at level k instead of scanning it. Closed windows go first, so
  // a closed group completed here ends the search before the open ones are tried.
  MERR_CODE Confirm(int32_t k) {
    const int32_t s = LevelSize(k);
    const int64_t inv = (int64_t(kEyePatch) << 24) / s;
    const qfImage* src = Level(k);
    if (Poll()) return MERR_USER_CANCEL;
    // The squares are left out because each window brings the normalisation factor that Scan
    // stored for it.
    Integrate(src, s, false);
    if (Poll()) return MERR_USER_CANCEL;
    int32_t counter = 0;
    for (int32_t kind = withClosed_ ? 0 : 1; kind < 2; ++kind) {
      const bool closed = kind == 0;
      const int32_t n = closed ? nClosed_ : nOpen_;
      const PreparedCascade& c = closed ? static_cast<const PreparedCascade&>(closed_) : open_;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t slot = (closed ? kRecordRoom : 0) + i;
        const int32_t x = e_->positions[2 * slot], y = e_->positions[2 * slot + 1];
        int64_t margin = 0;
        const int32_t r = RunBlinkWindow(c, {x, y}, &margin, 1, &e_->factors[slot]);
        if (r == -1) {
          const bool grouped =
              closed ? Push(closedCand_, x, y, kClosedW, kClosedH, inv, margin, 6, kClosed)
                     : Push(openCand_, x, y, kOpenW, kOpenH, inv, margin, 3, kOpen);
          if (grouped) return MERR_NONE;
        }
        if (++counter > 50) {
          if (Poll()) return MERR_USER_CANCEL;
          counter = 0;
        }
      }
    }
    return Poll() ? MERR_USER_CANCEL : MERR_NONE;
  }

  BlinkEngine* e_;
  bool withClosed_;
  QSMBD_CancelCallback cb_;
  void* arg_;
  qfSeq* result_ = nullptr;
  qfMemStorage* child_ = nullptr;
  qfSeq* openCand_ = nullptr;
  qfSeq* closedCand_ = nullptr;
  qfSeq* groups_ = nullptr;
  int32_t nOpen_ = 0, nClosed_ = 0;
  int32_t verdict_ = kNothing;
  PreparedCascadeOf<kOpenCascadeRoom> open_;
  PreparedCascadeOf<kClosedCascadeRoom> closed_;
};

// ---- face geometry ---------------------------------------------------------------

struct Box {
  int32_t L, T, w, h;
  MPOINT centre;
};

// Codes 5 to 12 grow the face by a tenth of its size on each side, the others by a twelfth. If the
// grown box does not fit into the image, the former fall back to the face as given and the latter
// to a square around its centre.
Box WorkingBox(uint32_t code, const MRECT& f, int32_t wi, int32_t hi) {
  const int32_t fw = f.right - f.left, fh = f.bottom - f.top;
  const bool rotated = code >= 5 && code <= 12;
  const int32_t dx = rotated ? fw / 10 : fw / 12, dy = rotated ? fh / 10 : fh / 12;
  const int32_t l = f.left - dx, r = f.right + dx, t = f.top - dy, b = f.bottom + dy;
  Box box{};
  if (rotated) {
    const bool fits = l > 0 && t > 0 && r < wi && b < hi;
    const MRECT u = fits ? MRECT{l, t, r, b} : f;
    box = {u.left, u.top, u.right - u.left, u.bottom - u.top,
           {(u.left + u.right) >> 1, (u.top + u.bottom) >> 1}};
    return box;
  }
  if (l >= 1 && t >= 1 && r < wi && b < hi) {
    box = {l, t, r - l, b - t, {(l + r) >> 1, (t + b) >> 1}};
  } else {
    // The square reaches from the centre almost to the nearest border, whatever the face's size. A
    // face from (0, 100) to (200, 300) in a 640 x 480 image has its centre at (100, 200) and d =
    // 100, giving a box at (1, 101) with side 198.
    const int32_t cx = (f.left + f.right) >> 1, cy = (f.top + f.bottom) >> 1;
    int32_t d = cx < cy ? cx : cy;
    if (d >= wi - cx) d = wi - cx - 1;
    if (d >= hi - cy) d = hi - cy - 1;
    box = {cx - d + 1, cy - d + 1, 2 * d - 2, 2 * d - 2, {cx, cy}};
  }
  return box;
}

struct EyeRegion {
  int32_t x0, y0, rw, rh;
};

// Region of eye 1 or 2 in the box, clipped to the box and the image.
EyeRegion EyeRegionOf(int32_t eye, uint32_t code, const Box& b, int32_t wi, int32_t hi) {
  const int32_t L = b.L, T = b.T, w = b.w, h = b.h;
  // A region's side is 59/128 of the longer box side. For a 256 x 256 box in the default layout n
  // is 118, eye 1 starts at L + 20 and eye 2 at L + 118, both 24 below T, so the regions overlap
  // by about 20 pixels.
  const int32_t n = w > h ? (59 * w) >> 7 : (59 * h) >> 7;
  EyeRegion r{};
  switch (code) {
    case 2:
      r = eye == 1 ? EyeRegion{L + ((3 * w) >> 5), T + ((59 * h) >> 7), n, n + 1}
                   : EyeRegion{L + ((12 * w) >> 7), T + ((10 * h) >> 7), n, n + 1};
      break;
    case 3:
      r = eye == 1 ? EyeRegion{L + ((57 * w) >> 7), T + ((5 * h) >> 6), n, n + 1}
                   : EyeRegion{L + ((57 * w) >> 7), T + ((59 * h) >> 7), n, n + 1};
      break;
    case 4:
      r = eye == 1 ? EyeRegion{L + ((5 * w) >> 6), T + ((57 * h) >> 7), n + 1, n}
                   : EyeRegion{L + ((59 * w) >> 7), T + ((57 * h) >> 7), n + 1, n};
      break;
    // Codes 5 to 12 also take this upright layout; their crop receives the code and the box centre
    // to account for the turn.
    default:
      r = eye == 1 ? EyeRegion{L + ((5 * w) >> 6), T + ((3 * h) >> 5), n + 1, n}
                   : EyeRegion{L + ((59 * w) >> 7), T + ((12 * h) >> 7), n + 1, n};
      break;
  }
  auto maxOf = [](int32_t a, int32_t c) { return a > c ? a : c; };
  auto minOf = [](int32_t a, int32_t c) { return a < c ? a : c; };
  // A region that lies outside the limits ends up with a zero or negative size, which the
  // detection loop tests before it crops.
  const int32_t x1 = maxOf(r.x0, maxOf(L, 0)), y1 = maxOf(r.y0, maxOf(T, 0));
  const int32_t x2 = minOf(r.x0 + r.rw, minOf(L + w + 1, wi));
  const int32_t y2 = minOf(r.y0 + r.rh, minOf(T + h + 1, hi));
  return {x1, y1, x2 - x1, y2 - y1};
}

struct Coefficients {
  int32_t c0, c1, c2, c3;
};

struct EyeOutcome {
  int32_t state = -1;  // 1 open, 0 closed, -1 undetermined
  MRECT rect{0, 0, 0, 0};
};

// Eye box in patch pixels to the image rectangle.
MRECT EyeToImage(int32_t eye, uint32_t code, int32_t ex, int32_t ey, int32_t es,
                 const EyeRegion& g, const Coefficients& k) {
  const int64_t P = kEyePatch, x0 = g.x0, y0 = g.y0, rw = g.rw, rh = g.rh;
  auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  if (code >= 5 && code <= 12) {
    // Eye 2 is cropped mirrored, so its x is flipped back here, 59 being the last patch column.
    // The centre then goes through the coefficients returned by the crop, which carry 15 fraction
    // bits.
    const int64_t u = eye == 1 ? ex + (es >> 1) : 59 - (ex + (es >> 1));
    const int64_t v = ey + (es >> 1);
    const int64_t px = (v * k.c1 + u * k.c0 + k.c2) >> 15;
    const int64_t py = (v * k.c0 - u * k.c1 + k.c3) >> 15;
    // The box becomes an upright square around the mapped centre: es = 30 with rw = 120 gives half
    // = 30 and a span of 60 pixels.
    const int64_t half = ((static_cast<int64_t>(es) * rw) / 60) >> 1;
    return {i32(px - half + 1), i32(py - half + 1), i32(px + half), i32(py + half)};
  }
  // Scales an interval of the patch to the region's length. For eye 2 in the default case, ex = 10
  // and es = 30 flip to 20..50, which with x0 = 200 and rw = 120 becomes 240..300.
  const auto span = [&](int64_t base, int64_t a, int64_t b, int64_t len) {
    return std::pair<int32_t, int32_t>{i32(base + a * len / P), i32(base + b * len / P)};
  };
  std::pair<int32_t, int32_t> h, v;
  switch (code) {
    case 2:
      // For codes 2 and 3 the patch's y runs along the image's x, so the axes change places.
      h = span(x0, ey, ey + es, rw);
      v = eye == 1 ? span(y0, P - ex - es, P - ex, rh) : span(y0, ex, ex + es, rh);
      break;
    case 3:
      h = span(x0, P - ey - es, P - ey, rw);
      v = eye == 1 ? span(y0, ex, ex + es, rh) : span(y0, P - ex - es, P - ex, rh);
      break;
    case 4:
      h = eye == 1 ? span(x0, ex, ex + es, rw) : span(x0, P - ex - es, P - ex, rw);
      v = {i32(y0 + rh - (ey + es) * rh / P), i32(y0 + rh - ey * rh / P)};
      break;
    default:
      h = eye == 1 ? span(x0, ex, ex + es, rw) : span(x0, P - ex - es, P - ex, rw);
      v = span(y0, ey, ey + es, rh);
      break;
  }
  return {h.first, v.first, h.second, v.second};
}

// The face rectangle from the eyes found (at least one).
MRECT FaceRect(uint32_t code, const EyeOutcome& e1, const EyeOutcome& e2, const MRECT& f) {
  // The cases differ in where eye 1 lies: below eye 2, above it, to its right or, by default, to
  // its left. Two eyes span the rectangle between their outer edges. With one eye the far edge is
  // its outer edge mirrored about the face's centre: for a face from 100 to 300 and eye 1 starting
  // at 130, the right edge is 270. In the other direction the rectangle is only as large as the
  // eye boxes.
  const bool one = e1.state != -1, two = e2.state != -1;
  const MRECT& a = e1.rect;
  const MRECT& b = e2.rect;
  auto mn = [](int32_t p, int32_t q) { return p < q ? p : q; };
  auto mx = [](int32_t p, int32_t q) { return p > q ? p : q; };
  switch (code) {
    case 2: case 6: case 7:
      if (one && two) return {mn(a.left, b.left), b.top, mx(a.right, b.right), a.bottom};
      if (one) return {a.left, f.top + f.bottom - a.bottom, a.right, a.bottom};
      return {b.left, b.top, b.right, f.top + f.bottom - b.top};
    case 3: case 10: case 11:
      if (one && two) return {mn(a.left, b.left), a.top, mx(a.right, b.right), b.bottom};
      if (one) return {a.left, a.top, a.right, f.top + f.bottom - a.top};
      return {b.left, f.top + f.bottom - b.bottom, b.right, b.bottom};
    case 8: case 9:
      if (one && two) return {b.left, mn(a.top, b.top), a.right, mx(a.bottom, b.bottom)};
      if (one) return {f.left + f.right - a.right, a.top, a.right, a.bottom};
      return {b.left, b.top, f.left + f.right - b.left, b.bottom};
    default:  // 1, 4, 5, 12, 13
      if (one && two) return {a.left, mn(a.top, b.top), b.right, mx(a.bottom, b.bottom)};
      if (one) return {a.left, a.top, f.left + f.right - a.left, a.bottom};
      return {f.left + f.right - b.right, b.top, b.right, b.bottom};
  }
}

// Crops one eye region into the patch; false when the crop fails.
bool CropEye(BlinkEngine* e, const QSVL_OFFSCREEN* image, uint32_t code, const EyeRegion& g,
             const Box& box, int32_t mirror, Coefficients* k) {
  e->patch->width = kEyePatch;
  e->patch->height = kEyePatch;
  // Only this branch fills the coefficients. For other codes they stay as passed in, and
  // EyeToImage does not read them.
  if (code >= 5 && code <= 12)
    return QSMBD_qfCvtClr_rotate_resize_crop(e->pool, e->patch, {g.x0, g.y0}, {g.rw, g.rh}, image,
                                             mirror, static_cast<int32_t>(code), box.centre,
                                             &k->c0, &k->c1, &k->c2, &k->c3) == 0;
  return QSMBD_qfCvtSizeColor(e->patch, {g.x0, g.y0}, {g.rw, g.rh}, image, mirror,
                              static_cast<int32_t>(code)) == 0;
}

// Verdict and image rectangle of one eye from its search.
EyeOutcome Outcome(const EyeFind& found, int32_t eye, uint32_t code, const EyeRegion& g,
                   const Coefficients& k) {
  EyeOutcome o;
  const qfEyeResult& r = found.box;
  int32_t ex, ey, es;
  if (found.verdict == kOpen) {
    o.state = 1;
    ex = r.x;
    // The open window is wider than tall, so it is made square about its vertical centre: 19 x 12
    // at y = 20 becomes a square of side 19 from y = 17.
    ey = r.y + (r.height >> 1) - (r.width >> 1);
    es = r.width;
  } else if (found.verdict == kClosed) {
    o.state = 0;
    // A closed find keeps the middle three quarters of its width as a square: 24 x 17 at (10, 20)
    // becomes side 18 at (13, 19).
    ex = r.x + (r.width >> 3);
    ey = r.y + (r.height >> 1) - ((3 * r.width) >> 3);
    es = (3 * r.width) >> 2;
  } else {
    return o;
  }
  o.rect = EyeToImage(eye, code, ex, ey, es, g, k);
  return o;
}

}  // namespace

}  // namespace qsmbd

using namespace qsmbd;

MERR_CODE QSBD_InitBlinkEngine_ForTarmin(MMEM_POOL pool, void** handle) {
  if (!handle) return MERR_INVALID_PARAM;
  if (*handle) return MERR_ALREADY_INIT;
  // Taking and returning one large block makes a pool that cannot supply it fail before anything
  // is built.
  void* probe = MMemAlloc(pool, kBlinkProbeBytes);
  if (!probe) return MERR_NO_MEMORY;
  MMemFree(pool, probe);

  BlinkEngine* e = static_cast<BlinkEngine*>(QSMBD_qfAlloc(sizeof(BlinkEngine), pool));
  if (!e) return MERR_NO_MEMORY;
  std::memset(e, 0, sizeof *e);
  e->pool = pool;
  // The near-miss rules read the open-eye cascade beyond stage 5 and the
  // closed-eye cascade beyond stage 7; the pre-filter takes its first two.
  e->open = QSMBD_LoadNamedCascade(kTableEyeOpen, kBlinkScales, kOpenW, kOpenH, 1, pool);
  e->closed = QSMBD_LoadNamedCascade(kTableEyeClose, kBlinkScales, kClosedW, kClosedH, 2, pool);
  e->resized = CreateClearedImage(kEyePatch, kEyePatch, kDepth8U, pool);
  e->sum16 = CreateClearedImage(64, 63, kDepth16S, pool);
  e->sq32 = CreateClearedImage(61, 61, kDepth32S, pool);
  e->patch = CreateClearedImage(kEyePatch, kEyePatch, kDepth8U, pool);
  e->rects = static_cast<MRECT*>(QSMBD_qfAlloc(sizeof(MRECT) * kResultRoom, pool));
  e->values = static_cast<int32_t*>(QSMBD_qfAlloc(sizeof(int32_t) * kResultRoom, pool));
  e->storage = QSMBD_qfCreateMemStorage(0, pool);
  // 16000 bytes hold 2000 pairs of 4-byte coordinates and the 8000 below hold 2000 factors. Both
  // follow from kRecordRoom for two kinds and must grow with it.
  e->positions = static_cast<int32_t*>(QSMBD_qfAlloc(16000, pool));
  e->factors = static_cast<int32_t*>(QSMBD_qfAlloc(8000, pool));
  if (!e->open || !e->closed || !e->resized || !e->sum16 || !e->sq32 || !e->patch || !e->rects ||
      !e->values || !e->storage || !e->positions || !e->factors) {
    DestroyEngine(e);
    return MERR_NO_MEMORY;
  }
  // Binding once is enough because the sum images stay in place for the engine's life and are only
  // refilled.
  for (qfHidCascade* c : {e->open, e->closed}) BindCascade(c, e->sum16, e->sq32);
  std::memset(e->rects, 0, sizeof(MRECT) * kResultRoom);
  std::memset(e->values, 0, sizeof(int32_t) * kResultRoom);
  *handle = e;
  return MERR_NONE;
}

// The result arrays handed out earlier go with the engine. The caller's own handle is not cleared,
// and Init refuses it until it is set to null.
MERR_CODE QSBD_UninitBlinkEngine_ForTarmin(void* engine) {
  if (!engine) return MERR_INVALID_PARAM;
  DestroyEngine(static_cast<BlinkEngine*>(engine));
  return MERR_NONE;
}

MERR_CODE QSBD_BlinkDetect_ForTarmin(void* engine, QSVL_OFFSCREEN* image, QSMBD_FACEINPUT* faces,
                                     QSMBD_RESULT* result, QSMBD_CancelCallback callback,
                                     void* userArg) {
  const MERR_CODE check = CheckDetectionInput(engine, image, faces, result);
  if (check != MERR_NONE) return check;
  BlinkEngine* e = static_cast<BlinkEngine*>(engine);
  const int32_t count = static_cast<int32_t>(faces->u32FaceCount);
  // The result borrows the engine's arrays, so a caller that needs them past the next call must
  // copy them.
  result->prtResults = e->rects;
  result->pi32Values = e->values;
  result->i32FaceCount = count;
  result->i32FoundCount = 0;
  std::memset(e->rects, 0, sizeof(MRECT) * 2 * count);
  std::memset(e->values, 0, sizeof(int32_t) * 2 * count);
  const int32_t wi = image->i32Width, hi = image->i32Height;

  for (int32_t i = 0; i < count; ++i) {
    // Stays -1, with an all-zero rectangle, when neither eye gets a verdict.
    e->values[i] = -1;
    // Both eye searches of a face draw on this storage. Their finds have been copied out by now,
    // so emptying it here keeps its use from adding up over the faces.
    QSMBD_qfClearMemStorage(e->storage, e->pool);
    const uint32_t code = faces->pu32Orient[i];
    const MRECT& face = faces->prtFaces[i];
    const Box box = WorkingBox(code, face, wi, hi);

    EyeOutcome eye1, eye2;
    const EyeRegion g1 = EyeRegionOf(1, code, box, wi, hi);
    Coefficients k1{}, k2{};
    if (g1.rw >= 1 && g1.rh >= 1) {
      // A failed crop does not end the call: eye 1 stays undetermined and eye 2 is tried.
      const bool cut = CropEye(e, image, code, g1, box, 0, &k1);
      if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
      if (cut) {
        EyeFind found{};
        const MERR_CODE st = EyeSearch(e, true, callback, userArg).Run(&found);
        // A cancel or a lack of memory ends the whole call, leaving the entries of earlier faces
        // in place.
        if (st != MERR_NONE) return st;
        eye1 = Outcome(found, 1, code, g1, k1);
      }
    }
    // One open eye is enough for the value 1, so eye 2 is then neither cropped nor searched.
    if (eye1.state != 1) {
      const EyeRegion g2 = EyeRegionOf(2, code, box, wi, hi);
      if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
      if (g2.rw >= 1 && g2.rh >= 1 && CropEye(e, image, code, g2, box, 1, &k2)) {
        EyeFind found{};
        // After a closed eye 1 only an open eye 2 could change the face's value, so the closed
        // test is left out.
        const MERR_CODE st = EyeSearch(e, eye1.state != 0, callback, userArg).Run(&found);
        if (st != MERR_NONE) return st;
        eye2 = Outcome(found, 2, code, g2, k2);
      }
    }
    if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
    if (eye1.state == -1 && eye2.state == -1) continue;
    e->rects[i] = FaceRect(code, eye1, eye2, face);
    // A closed eye 1 with an open eye 2 gives 1. A single verdict is taken as it is, so a closed
    // eye 1 with nothing found for eye 2 gives 0.
    if (eye1.state != -1 && eye2.state != -1)
      e->values[i] = (eye1.state == 0 && eye2.state == 0) ? 0 : 1;
    else
      e->values[i] = eye1.state != -1 ? eye1.state : eye2.state;
    result->i32FoundCount++;
  }
  return MERR_NONE;
}

// The record is static, so it can be read without an engine and is not the caller's to free.
const QSMBD_VERSION* Kelvora_Blink_Detection_GetVersion_ForTarmin(void) {
  // Constant data, filled at compile time: parallel engines read it
  // without a race.
  static constexpr QSMBD_VERSION kVersion{2, 0, 0, 23, "Kelvora_BlinkDetection_2.0.0.23", "12/24/2015",
                                          "Copyright (c) Kelvora. All rights reserved."};
  return &kVersion;
}
