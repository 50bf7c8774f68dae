// Action and sequence selection: four workers find each frame's moving
// object in its change mask; the caller's thread then finds the direction
// of motion, trims the frames where the object enters or leaves, merges
// fragments, and picks the sequence list and the action list with their
// checks.
#include "motion_analysis.h"

#include "engine/change_masks.h"
#include "engine/engine_images.h"
#include "engine/region_label.h"
#include "platform/mthread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace opta_engine {

// Turns a burst's change masks into an action list and a sequence list that share the caller's two
// arrays. PREPROCESSOR_ActionSelect drives the steps, which work on one MotionFrames record: the
// workers fill its counts, areas and boxes by frame index, and later steps narrow or rewrite them
// in place. A count of 0 marks a frame without a usable object. Order matters: boxes are saved
// before fragments are merged, the sequence list is made before large objects are dropped, and the
// face check runs before boxes are widened. The box table and areas stay in the context
// afterwards.
MRECT** AllocBoxPairTable(MMEM_POOL pool, int32_t n) {
  // One allocation holds n row pointers followed by 2 * n boxes, so a single MMemFree releases the
  // whole table. With 8-byte pointers and 16-byte boxes, 20 frames take 20 * (8 + 32) = 800 bytes.
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(n)} * (sizeof(MRECT*) + 2 * sizeof(MRECT));
  uint8_t* block = static_cast<uint8_t*>(MMemAlloc(pool, bytes));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, static_cast<size_t>(bytes));
  MRECT** table = reinterpret_cast<MRECT**>(block);
  MRECT* slots = reinterpret_cast<MRECT*>(block + sizeof(MRECT*) * static_cast<uint32_t>(n));
  // Row f owns two neighbouring slots, the main object and the second one; table[3] points at
  // slots + 6.
  for (int32_t f = 0; f < n; ++f) table[f] = slots + 2 * f;
  return table;
}

namespace {

constexpr int32_t kWorkers = 4;

// One worker's share. The pool, the work image and the label are its own; the result arrays are
// common to the workers but written only at indexes first to first + count - 1, so no lock is
// needed.
struct ActionJob {
  int32_t first, count;
  QSVL_OFFSCREEN** masks;
  QSVL_OFFSCREEN* work;
  TRegionLabel label;
  const uint32_t* aligned;
  int32_t* counts;
  MRECT** boxes;
  int32_t* areas;
  TRegionPoint* centroids;
  int32_t minArea;
  MMEM_POOL pool;
  void* block;
};

// Labels the regions of each frame's mask and records the largest one, plus the second largest
// when it is comparable in size. A frame left by one of the continue statements keeps count 0.
void* ActionThreadProc(void* arg) {
  ActionJob* j = static_cast<ActionJob*>(arg);
  for (int32_t f = j->first; f < j->first + j->count; ++f) {
    j->counts[f] = 0;
    if (!j->aligned[f] || j->masks[f] == nullptr) continue;
    QSVL_OFFSCREEN* mask = j->masks[f];
    int32_t limit = 10;
    int32_t regions = ImagePreprocess_TRegionLabel_RegionLabel(j->pool, &j->label, mask->ppu8Plane[0], 4, 255, 1);
    // More than 10 regions suggests speckle: the mask is eroded and dilated to remove small
    // specks, labelled again, and then has to come down to 5 regions or fewer. This runs on the
    // worker's copy, so the mask itself stays unchanged.
    if (regions > 10) {
      ImagePreprocess_CopyImage_QOD(j->work, mask);
      const int32_t w = j->work->i32Width, h = j->work->i32Height, pitch = j->work->pi32Pitch[0];
      ImagePreprocess_ErodeEx(j->work->ppu8Plane[0], pitch, w, h, 4, nullptr);
      ImagePreprocess_DilateEx(j->work->ppu8Plane[0], pitch, w, h, 4, nullptr);
      regions = ImagePreprocess_TRegionLabel_RegionLabel(j->pool, &j->label, j->work->ppu8Plane[0], 4, 255, 1);
      limit = 5;
    }
    if (regions <= 0 || regions > limit) continue;  // nothing, or a mask broken into pieces
    int32_t largest = -1, second = -1;
    for (int32_t i = 0; i < regions; ++i) {
      const int32_t area = j->label.regions[i].area;
      // A tie goes to the later region: areas 50, 80, 80 end with largest = 2 and second = 1.
      if (largest < 0 || area >= j->label.regions[largest].area) {
        second = largest;
        largest = i;
      } else if (second < 0 || area > j->label.regions[second].area) {
        second = i;
      }
    }
    const TRegionLabelItem& big = j->label.regions[largest];
    if (big.area < j->minArea) continue;
    MRECT* pair = j->boxes[f];
    pair[0] = MRECT{big.left, big.top, big.right, big.bottom};
    // The cast to uint8_t cannot lose anything, because at most 10 regions get this far.
    ImagePreprocess_GetRegionCentroid(&j->label, static_cast<uint8_t>(largest), &j->centroids[f]);
    // The area is added to, not set, so it relies on the zeros written by
    // AllocateSelectionStorage. With two objects it ends as the sum of both.
    j->areas[f] += big.area;
    j->counts[f] = 1;
    if (second >= 0) {
      const TRegionLabelItem& two = j->label.regions[second];
      // The second object needs the minimum area and more than a quarter of the largest: beside an
      // area of 400, 100 is dropped and 101 is kept.
      if (two.area >= j->minArea && big.area < 4 * two.area) {
        pair[1] = MRECT{two.left, two.top, two.right, two.bottom};
        j->areas[f] += two.area;
        j->counts[f] = 2;
      }
    }
  }
  return nullptr;
}

// Runs the four workers; the frames of a worker that cannot start keep 0
// objects.
MERR_CODE RunActionWorkers(PreprocessorContext* c, const MotionFrames& m, int32_t minArea) {
  // Builds the jobs, runs them, joins them and releases their storage on one path. masks[0] must
  // not be null, since its pitch sets up the labels.
  MMEM_POOL pool = c->mainPool;
  const int32_t n = m.n, w = m.width, h = m.height;
  ActionJob jobs[kWorkers] = {};
  MTHREAD threads[kWorkers] = {};
  MERR_CODE rc = MERR_NONE;
  // Widened before multiplying, so that large images do not overflow 32 bits.
  const uint64_t poolBytes = 20ull * static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  // The first r workers take one frame more: 10 frames are split 3, 3, 2, 2.
  const int32_t q = n / kWorkers, r = n % kWorkers;
  for (int32_t i = 0, start = 0; i < kWorkers; ++i) {
    ActionJob& j = jobs[i];
    j.first = start;
    j.count = q + (i < r ? 1 : 0);
    start += j.count;
    j.masks = m.masks;
    j.aligned = c->aligned;
    j.counts = m.counts;
    j.boxes = m.boxes;
    j.areas = m.areas;
    j.centroids = m.centroids;
    j.minArea = minArea;
    // After a failure the remaining jobs get no storage, but the loop goes on; their pointers stay
    // null from the initialiser for the clean-up below.
    if (rc != MERR_NONE) continue;
    if ((j.block = MMemAlloc(pool, poolBytes)) == nullptr || (j.pool = MMemMgrCreate(j.block, poolBytes)) == nullptr ||
        ImagePreprocess_CreateImage_QOD(&j.work, w, h, 0x701, pool) != MERR_NONE ||
        ImagePreprocess_TRegionLabel_Init(j.pool, &j.label, 0, 0, w, h, m.masks[0]->pi32Pitch[0], h, 256) == nullptr)
      rc = MERR_NO_MEMORY;
  }
  if (rc == MERR_NONE) {
    for (int32_t i = 0; i < kWorkers; ++i) {
      threads[i] = QMOR_MThreadCreate(ActionThreadProc, &jobs[i]);
      // No later worker is started after a failed start, and rc stays MERR_NONE, so the selection
      // goes on with the frames that were examined.
      if (threads[i] == 0) break;
    }
    // The threads use jobs, which lives on this stack, so the started ones must end before the
    // clean-up and the return.
    for (MTHREAD t : threads) {
      if (t == 0) continue;
      QMOR_MWaitForSingleThread(t, 0xFFFFFFFFu);
      QMOR_MThreadDestory(t);
    }
  }
  // The order follows the nesting: the label was allocated from j.pool, and that pool lies inside
  // j.block, so the block goes last.
  for (ActionJob& j : jobs) {
    ImagePreprocess_TRegionLabel_Clear(j.pool, &j.label);
    ImagePreprocess_FreeImage_QOD(&j.work, pool);
    MMemMgrDestroy(j.pool);
    MMemFree(pool, j.block);
  }
  return rc;
}

// Gives the point that stands for a frame's object: the centre of the main box, or the mean of
// both centres when two boxes lie within step of each other. The caller must have checked that the
// frame has an object.
TRegionPoint ObjectPoint(const MotionFrames& m, int32_t f, int32_t step) {
  const MRECT& b0 = m.boxes[f][0];
  const MRECT& b1 = m.boxes[f][1];
  if (m.counts[f] == 1 || !Crossed(b0, b1, step, step, -1))
    return TRegionPoint{(b0.left + b0.right + 1) / 2, (b0.top + b0.bottom + 1) / 2};
  // Four edges are averaged with rounding: left and right of 10, 20 and 40, 50 give (120 + 2) / 4
  // = 30.
  return TRegionPoint{(b0.left + b0.right + b1.left + b1.right + 2) / 4, (b0.top + b0.bottom + b1.top + b1.bottom + 2) / 4};
}

// Gap left between two boxes along one axis, the way the widening of small
// objects measures it.
int32_t Clearance(const MRECT& p, const MRECT& q, int32_t direction) {
  auto along = [](int32_t pl, int32_t pr, int32_t ql, int32_t qr) {
    const int32_t d = std::abs(((ql + qr + 1) >> 1) - ((pl + pr + 1) >> 1));
    const int32_t s = (pr - pl) + (qr - ql);
    // The distance between centres less half the summed extents, or 0 when the boxes touch or
    // overlap. For 0..10 and 30..40, d = 30 and s = 20, so the gap is 30 - 10 = 20.
    return 2 * d > s ? d - ((s + 1) >> 1) : 0;
  };
  const int32_t dx = along(p.left, p.right, q.left, q.right), dy = along(p.top, p.bottom, q.top, q.bottom);
  // Boxes that are not apart along the motion count as having no clearance, however far apart they
  // are across it. Otherwise the gap across the motion counts double.
  if (direction == 1) return dx > 0 ? dx + 2 * dy : 0;
  return dy > 0 ? dy + 2 * dx : 0;
}

// Owns the working arrays of one selection; the destructor releases them on whichever return is
// taken.
struct Scratch {
  MMEM_POOL pool;
  void* p[4] = {};
  ~Scratch() {
    for (void* q : p) MMemFree(pool, q);
  }
};

// The lists and boxes the action pick works on, once the sequence list is
// kept aside.
struct ActionPick {
  // Held by reference: the MotionFrames record must outlive the pick, and changes to its counts
  // and boxes show up here.
  const MotionFrames& m;
  // These are the caller's output arrays, so an action pick overwrites the sequence entries in
  // them.
  uint32_t* listA;
  uint32_t* listB;
  // Runs parallel to listA: entry i is the box belonging to frame listA[i].
  MRECT* entryBoxes;
  int32_t cnt;
  int32_t direction;
  int32_t W, H;
};

// The working storage; the box table and the area array stay in the
// context, the rest is released with the scratch record.
bool AllocateSelectionStorage(PreprocessorContext* c, int32_t n, Scratch* scratch, int32_t** counts,
                              TRegionPoint** centroids, MRECT*** saved, MRECT** entryBoxes) {
  MMEM_POOL pool = c->mainPool;
  // The context still holds the tables of an earlier selection; they are released before new ones
  // replace them.
  MMemFree(pool, c->objectBoxes);
  MMemFree(pool, c->objectAreas);
  c->objectBoxes = AllocBoxPairTable(pool, n);
  c->objectAreas = static_cast<int32_t*>(MMemAlloc(pool, sizeof(int32_t) * n));
  *counts = static_cast<int32_t*>(scratch->p[0] = MMemAlloc(pool, sizeof(int32_t) * n));
  *centroids = static_cast<TRegionPoint*>(scratch->p[1] = MMemAlloc(pool, sizeof(TRegionPoint) * n));
  *saved = AllocBoxPairTable(pool, n);
  scratch->p[2] = *saved;
  *entryBoxes = static_cast<MRECT*>(scratch->p[3] = MMemAlloc(pool, sizeof(MRECT) * 20));
  // Checked once for all six. On failure the scratch record releases its four, while the other two
  // remain with the context for the next call to free.
  if (c->objectBoxes == nullptr || c->objectAreas == nullptr || *counts == nullptr || *centroids == nullptr ||
      *saved == nullptr || *entryBoxes == nullptr)
    return false;
  std::memset(c->objectAreas, 0, sizeof(int32_t) * n);
  std::memset(*counts, 0, sizeof(int32_t) * n);
  std::memset(*centroids, 0, sizeof(TRegionPoint) * n);
  return true;
}

// The first and last frames with a moving object; returns how many have
// one (0 when none does).
int32_t FindMotionFrames(const MotionFrames& m, int32_t* first, int32_t* last) {
  int32_t moving = 0;
  *first = -1;
  *last = -1;
  for (int32_t f = 0; f < m.n; ++f)
    if (m.counts[f]) {
      if (*first < 0) *first = f;
      *last = f;
      // Counts only frames with an object, so it can be less than the span: objects in frames 3, 4
      // and 7 give first 3, last 7 and a result of 3.
      ++moving;
    }
  return moving;
}

// 1 when the object moves mostly across, 0 when mostly down.
int32_t DirectionOfMotion(const MotionFrames& m, int32_t first, int32_t last, int32_t step) {
  // One frame shows no motion, so across is the default.
  if (first == last) return 1;
  const TRegionPoint p0 = ObjectPoint(m, first, step);
  int64_t sx = 0, sy = 0;
  for (int32_t f = first + 1; f <= last; ++f) {
    if (!m.counts[f]) continue;
    const TRegionPoint p = ObjectPoint(m, f, step);
    // Distances are measured from the first frame's point, not from the previous frame. Points
    // (10,10), (30,15), (50,20) give sx = 20 + 40 = 60 and sy = 5 + 10 = 15, so the result is 1; a
    // tie also gives 1.
    sx += std::abs(p.x - p0.x);
    sy += std::abs(p.y - p0.y);
  }
  return sy <= sx ? 1 : 0;
}

// Narrows [first, last] to the frames whose object is whole: not cut by
// the image edge as it enters or leaves.
void TrimEntryAndExit(const MotionFrames& m, int32_t direction, int32_t* first, int32_t* last) {
  int64_t extentSum = 0;
  int32_t extentCount = 0;
  for (int32_t f = *first; f <= *last; ++f)
    if (m.counts[f]) {
      extentSum += Extent(m.boxes[f][0], direction);
      ++extentCount;
    }
  // The mean extent of the main boxes along the motion is the yardstick for a whole object.
  const int64_t A = extentCount ? extentSum / extentCount : 0;
  const int32_t S = direction == 1 ? m.width : m.height;
  int32_t newFirst = -1, newLast = -1;
  for (int32_t f = *first; f <= *last; ++f) {
    if (!m.counts[f]) continue;
    const MRECT& b = m.boxes[f][0];
    const int32_t d = Extent(b, direction);
    const int32_t lo = direction == 1 ? b.left : b.top, hi = direction == 1 ? b.right : b.bottom;
    // A frame passes with more than two thirds of the mean extent, or with more than half of it
    // when the box is over 10 pixels from both edges. With A = 60, 41 passes anywhere, while 31
    // passes only away from the edges.
    if (2 * A < 3 * int64_t{d} || (lo > 10 && hi < S - 10 && A < 2 * int64_t{d})) {
      // Only the ends move: a frame that fails between two that pass stays in the range.
      if (newFirst < 0) newFirst = f;
      newLast = f;
    }
  }
  // When no frame passes, the range is left as it was rather than emptied.
  if (newFirst >= 0) {
    *first = newFirst;
    *last = newLast;
  }
}

// Keeps the boxes as the workers found them. It must run before MergeFragments, which compares
// against the saved boxes while it enlarges the others; the action spacing uses the saved ones
// too.
void SaveBoxes(const MotionFrames& m) {
  for (int32_t f = 0; f < m.n; ++f) {
    m.saved[f][0] = m.boxes[f][0];
    m.saved[f][1] = m.boxes[f][1];
  }
}

// Merges the fragments of the opened mask that touch each frame's found
// box into its main box.
MERR_CODE MergeFragments(PreprocessorContext* c, const MotionFrames& m, int32_t first, int32_t last, int32_t step,
                         int32_t direction) {
  MMEM_POOL pool = c->mainPool;
  TRegionLabel lab;
  if (ImagePreprocess_TRegionLabel_Init(pool, &lab, 0, 0, m.width, m.height, c->maskB[0]->pi32Pitch[0], m.height,
                                        256) == nullptr)
    return MERR_NO_MEMORY;
  for (int32_t f = first; f <= last; ++f) {
    if (!m.counts[f]) continue;
    if (ImagePreprocess_TRegionLabel_RegionLabel(pool, &lab, c->maskB[f]->ppu8Plane[0], 4, 255, 1) <= 0) continue;
    // Fragments are tested against the box as first found, not the growing union, so merging does
    // not chain: a piece that touches only another merged piece stays out.
    const MRECT found = m.saved[f][0];
    MRECT merged = m.boxes[f][0];
    for (int32_t i = 0; i < lab.count; ++i) {
      const TRegionLabelItem& r = lab.regions[i];
      const MRECT rb{r.left, r.top, r.right, r.bottom};
      if (Crossed(found, rb, 4, step, direction)) merged = Union(merged, rb);
    }
    // Only the main box changes; the second box and the frame's area keep the workers' values.
    m.boxes[f][0] = merged;
  }
  ImagePreprocess_TRegionLabel_Clear(pool, &lab);
  return MERR_NONE;
}

// Frames whose object is too large for an action shot leave it; narrows
// [first, last] to the frames left and returns how many there are.
int32_t DropLargeObjects(const MotionFrames& m, int32_t direction, int32_t* first, int32_t* last) {
  for (int32_t f = *first; f <= *last; ++f) {
    if (!m.counts[f]) continue;
    int32_t big0 = 0, big1 = 0;
    PREPROCESSOR_IsObjectTooLarge(&m.boxes[f][0], m.width, m.height, direction, &big0);
    if (m.counts[f] == 2) PREPROCESSOR_IsObjectTooLarge(&m.boxes[f][1], m.width, m.height, direction, &big1);
    // One object that is too large drops the whole frame. Clearing the shared count hides it from
    // the action pick, but the sequence list has already been made.
    if (big0 || big1) m.counts[f] = 0;
  }
  // With nothing left, both ends become -1 and the result is 0, so the caller must test the result
  // before using the range.
  int32_t k = 0, nf = -1, nl = -1;
  for (int32_t f = *first; f <= *last; ++f)
    if (m.counts[f]) {
      if (nf < 0) nf = f;
      nl = f;
      ++k;
    }
  *first = nf;
  *last = nl;
  return k;
}

// The spacing and the greedy pick, tried again on the second object when
// the first gives too few positions.
PickResult PickActionFrames(MMEM_POOL pool, const ActionPick& a, int32_t first, int32_t last, int32_t maxWH) {
  const MotionFrames& m = a.m;
  int32_t gap = 0, s = 0;
  // The spacing comes from the boxes saved before merging, while the picks below use the merged
  // ones.
  CalcPickSpacing(m, m.saved, false, first, last, a.cnt, a.direction, 0, &gap, &s, nullptr);
  PickResult pick = PickFrames(pool, m, m.boxes, false, a.entryBoxes, a.listA, a.listB, a.cnt, first, last, s, gap,
                               maxWH, a.direction, 0, false);
  // The retry needs a second object in the first frame, and its result replaces the first one
  // whatever it yields.
  if (pick.entries < a.cnt && pick.positions < 2 && m.counts[first] == 2)
    pick = PickFrames(pool, m, m.boxes, false, a.entryBoxes, a.listA, a.listB, a.cnt, first, last, s, gap, maxWH,
                      a.direction, 1, false);
  return pick;
}

// Fills a short list of e entries with the motion frames between them;
// returns false when there are not enough.
bool FillShortList(const ActionPick& a, int32_t e) {
  const MotionFrames& m = a.m;
  uint32_t* listA = a.listA;
  uint32_t* listB = a.listB;
  // The list is spread out in place from the back. At the start of each round slot equals j +
  // missing, so a write never destroys an entry still to be moved. With cnt = 5 and entries 2, 6,
  // 9, all frames moving, 9 goes to slot 4, frames 8 and 7 fill slots 3 and 2, and the result is
  // 2, 6, 7, 8, 9.
  int32_t missing = a.cnt - e, slot = a.cnt - 1;
  for (int32_t j = e - 1; j >= 0; --j) {
    if (j < e - 1) {
      const int32_t upper = static_cast<int32_t>(listA[slot + 1]);
      for (int32_t g = upper - 1; g > static_cast<int32_t>(listA[j]) && missing > 0; --g) {
        if (!m.counts[g]) continue;
        listA[slot] = static_cast<uint32_t>(g);
        // Added frames have bit 0 clear, so the tests on that bit further down pass over them.
        listB[slot] = 0;
        a.entryBoxes[slot] = m.boxes[g][0];
        --slot;
        --missing;
      }
    }
    listA[slot] = listA[j];
    listB[slot] = listB[j];
    a.entryBoxes[slot] = a.entryBoxes[j];
    --slot;
    // Once nothing is missing, slot and j coincide and the earlier entries are already in place.
    if (missing == 0) break;
  }
  return missing <= 0;
}

// A face too large beside the object, in an object that does not sweep
// across the frame, means a portrait rather than an action shot.
bool FaceMakesPortrait(const PreprocessorContext* c, const ActionPick& a) {
  const MotionFrames& m = a.m;
  bool cleared = false;
  const int32_t frameWidth = c->frames[0].i32Width;
  for (int32_t i = 0; i < a.cnt && !cleared; ++i) {
    const int32_t f = static_cast<int32_t>(a.listA[i]);
    if (f < 0 || f >= m.n || !m.counts[f]) continue;
    const int32_t* rec = reinterpret_cast<const int32_t*>(c->faceRecords->records + size_t(f) * kFaceRecordBytes);
    // Brings the object's extent from analysis size to frame size, where the faces are measured:
    // an extent of 60 at W = 400 becomes 480 in a frame 3200 wide.
    const int64_t E = int64_t{Extent(m.boxes[f][0], a.direction)} * frameWidth / a.W;
    const int32_t faces = std::min(rec[100], kFaceEntries);
    for (int32_t j = 0; j < faces; ++j) {
      const int64_t fw = int64_t{rec[j * 10 + 2]} - rec[j * 10 + 0] + 1;
      // A single face wider than half the object is enough: against 480, a width of 241 sets the
      // flag and 240 does not.
      if (fw * 2 > E) cleared = true;
    }
  }
  if (!cleared) return false;
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t i = 0; i < a.cnt; ++i) {
    const MRECT& b = m.boxes[a.listA[i]][0];
    lo = std::min(lo, a.direction == 1 ? b.left : b.top);
    hi = std::max(hi, a.direction == 1 ? b.right : b.bottom);
  }
  const int32_t S = a.direction == 1 ? a.W : a.H;
  // A sweep over more than three quarters of the side still makes an action shot: with S = 400, a
  // span of 310 gives 1240 > 1200, so the result is false.
  return !(int64_t{hi - lo} * 4 > 3 * int64_t{S});
}

// Small objects make no action shot: returns true for them, after widening
// their entries' boxes for the moving-object information.
bool WidenSmallObjects(const ActionPick& a) {
  const MotionFrames& m = a.m;
  const int32_t W = a.W, H = a.H, direction = a.direction;
  int32_t small = 0;
  for (int32_t i = 0; i < a.cnt; ++i) {
    const int32_t f = static_cast<int32_t>(a.listA[i]);
    // Small means under 1/200 of the image: below 448 pixels at 400 by 224.
    if (m.counts[f] && m.areas[f] < (W * H) / 200) ++small;
  }
  // Half the entries being small is enough: of 5 entries, 3 small ones count and 2 do not.
  if (2 * small < a.cnt) return false;
  // Finds the tightest clearance between neighbouring entries with bit 0 set; with fewer than two
  // of them it stays at W.
  int32_t clear = W, prev = -1;
  for (int32_t i = 0; i < a.cnt; ++i) {
    if (!(a.listB[i] & 1u)) continue;
    if (prev >= 0) clear = std::min(clear, Clearance(m.boxes[a.listA[prev]][0], m.boxes[a.listA[i]][0], direction));
    prev = i;
  }
  // Below 4 the quarter taken for each side would be 0, so the boxes are left alone.
  if (clear >= 4) {
    for (int32_t i = 0; i < a.cnt; ++i) {
      if (!(a.listB[i] & 1u)) continue;
      // This is the context's own box table, so the widened box remains there after the selection
      // returns.
      MRECT& b = m.boxes[a.listA[i]][0];
      const int32_t along = clear / 4;
      if (direction == 1) {
        b = MRECT{b.left - along, b.top - 4, b.right + along, b.bottom + 4};
      } else {
        b = MRECT{b.left - 4, b.top - along, b.right + 4, b.bottom + along};
      }
      // Clamped to the last pixel, W - 1 and H - 1, because the widening can pass the image edge.
      b = MRECT{std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, W - 1), std::min(b.bottom, H - 1)};
    }
  }
  return true;
}

// The entries agree in area and extent; with two positions, none overlaps
// the first, none is too wide, and no two-object entry sits in the middle.
bool EntriesConsistent(const ActionPick& a, int32_t positions) {
  const MotionFrames& m = a.m;
  const int32_t W = a.W, H = a.H, direction = a.direction;
  const MRECT* entryBoxes = a.entryBoxes;
  bool action = true;
  int32_t minArea2 = INT32_MAX, maxArea2 = 0, minExt = INT32_MAX, maxExt = 0;
  for (int32_t i = 0; i < a.cnt; ++i) {
    const int32_t f = static_cast<int32_t>(a.listA[i]);
    if (m.counts[f]) {
      minArea2 = std::min(minArea2, m.areas[f]);
      maxArea2 = std::max(maxArea2, m.areas[f]);
    }
    minExt = std::min(minExt, Extent(entryBoxes[i], direction));
    maxExt = std::max(maxExt, Extent(entryBoxes[i], direction));
  }
  // Rejects a largest area over 20 times the smallest; the products are 64-bit to avoid overflow.
  if (maxArea2 > 0 && int64_t{minArea2} * 20 < maxArea2) action = false;
  if (int64_t{maxExt} > 10 * int64_t{minExt}) action = false;
  if (action && positions == 2) {
    for (int32_t i = 0; i < a.cnt && action; ++i) {
      const MRECT& b = entryBoxes[i];
      if (i > 0 && (a.listB[i] & 1u) && Crossed(b, entryBoxes[0], 0, 0, -1)) action = false;
      // The limit is a third of the width for motion across and half of the height for motion
      // down.
      if (direction == 1 ? (b.right - b.left) * 3 > W : (b.bottom - b.top) * 2 > H) action = false;
      const int32_t f = static_cast<int32_t>(a.listA[i]);
      if ((a.listB[i] & 1u) && m.counts[f] == 2) {
        const MRECT u = Union(m.boxes[f][0], m.boxes[f][1]);
        // The union is tested on the axis across the motion: with direction 1 and H = 240, it
        // fails when top is above 24 and bottom below 216.
        const bool inside = direction == 0 ? (W / 10 < u.left && u.right < 9 * W / 10)
                                           : (H / 10 < u.top && u.bottom < 9 * H / 10);
        if (inside) action = false;
      }
    }
  }
  return action;
}

// Picks the action list from [first, last] and checks it; returns whether
// it makes an action shot.
bool SelectActionList(PreprocessorContext* c, const ActionPick& a, int32_t first, int32_t last, int32_t maxWH) {
  // The order of the checks matters: the list must be filled up before the others read its cnt
  // entries, and the face check must see the boxes before WidenSmallObjects changes them.
  const PickResult pick = PickActionFrames(c->mainPool, a, first, last, maxWH);
  const int32_t e = pick.entries, p = pick.positions;
  bool action = true;
  // A short list can still be completed, but not when it covers fewer than two positions.
  if (e < a.cnt && p < 2) action = false;
  if (action && e < a.cnt && !FillShortList(a, e)) action = false;
  if (action && FaceAnalysisEnabled() && p < 4 && c->faceRecords != nullptr && FaceMakesPortrait(c, a))
    action = false;
  if (action && WidenSmallObjects(a)) action = false;
  if (action) action = EntriesConsistent(a, p);
  return action;
}

// The private data's header (analysis size) and trailer (crop, direction
// and build).
void WriteActionPrivateData(uint8_t* priv, int32_t W, int32_t H, int32_t cnt, MRECT crop, int32_t direction) {
  // Copying the bytes avoids any demand on the alignment of priv.
  auto put = [priv](uint32_t off, uint32_t v) { std::memcpy(priv + off, &v, 4); };
  put(0, static_cast<uint32_t>(W));
  put(4, static_cast<uint32_t>(H));
  put(8, static_cast<uint32_t>((W + 7) >> 3));
  // The trailer follows a 12-byte header and 16 bytes per entry, so it starts at offset 92 for 5
  // entries. The entry bytes are not touched here.
  const uint32_t t = 12 + 16 * static_cast<uint32_t>(cnt);
  put(t, static_cast<uint32_t>(crop.left));
  put(t + 4, static_cast<uint32_t>(crop.top));
  put(t + 8, static_cast<uint32_t>(crop.right));
  put(t + 12, static_cast<uint32_t>(crop.bottom));
  put(t + 16, static_cast<uint32_t>(direction));
  PREPROCESSOR_VERSION v{};
  PREPROCESSOR_GetVersion(&v);
  put(t + 20, static_cast<uint32_t>(v.lBuild));
}

}  // namespace

}  // namespace opta_engine

using namespace opta_engine;

extern "C" {

// Returns the union of the boxes in any case; the verdict goes through the optional crossed
// pointer.
MRECT ImagePreprocess_IsCrossed(MRECT a, MRECT b, int32_t marginA, int32_t marginB, int32_t mode, int32_t* crossed) {
  const MRECT u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
  const int64_t ux = int64_t{u.right} - u.left, uy = int64_t{u.bottom} - u.top;
  const int64_t sx = (int64_t{a.right} - a.left) + (int64_t{b.right} - b.left);
  const int64_t sy = (int64_t{a.bottom} - a.top) + (int64_t{b.bottom} - b.top);
  bool c;
  // Boxes meet on an axis when their union is shorter than their summed extents plus the margin.
  // For 0..10 and 15..25 that is 25 against 20, so the margin must be at least 6. Modes 1 and 0
  // add marginB on the axis across the motion; other modes treat both axes alike.
  if (mode == 1) c = ux < sx + marginA && uy < sy + marginA + marginB;
  else if (mode == 0) c = uy < sy + marginA && ux < sx + marginA + marginB;
  else c = ux < sx + marginA && uy < sy + marginA;
  if (crossed) *crossed = c ? 1 : 0;
  return u;
}

// Too large means over the limit on both axes, so a long thin object passes. At 400 by 224 with
// direction 1, that takes at least 201 by 57. A direction other than 1, 0 or -1 gives 0.
MERR_CODE PREPROCESSOR_IsObjectTooLarge(const MRECT* box, int32_t w, int32_t h, int32_t direction, int32_t* out) {
  if (box == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  const int64_t ex = int64_t{box->right} - box->left, ey = int64_t{box->bottom} - box->top;
  if (direction == 1) *out = (ex * 2 > w && ey * 4 > h) ? 1 : 0;
  else if (direction == 0) *out = (ex * 5 > w && ey * 3 > h) ? 1 : 0;
  else if (direction == -1) *out = (ex * 3 > w && ey * 3 > h) ? 1 : 0;
  else *out = 0;
  return MERR_NONE;
}

int32_t PREPROCESSOR_IsObjectInsideValid(const MRECT* box, const MRECT* valid, int32_t direction) {
  if (box == nullptr || valid == nullptr) return 0;
  // The box is in half-size coordinates and the valid rectangle at twice that, with 2 half-size
  // pixels of margin: a left edge of 50 needs valid->left below 96.
  if (direction == 1) return (valid->left < (box->left - 2) * 2 && valid->right > (box->right + 2) * 2) ? 1 : 0;
  if (direction == 0) return (valid->top < (box->top - 2) * 2 && valid->bottom > (box->bottom + 2) * 2) ? 1 : 0;
  return 0;
}

uint32_t PREPROCESSOR_ActionPrivateDataSize(PREPROCESSOR handle) {
  if (handle == nullptr) return 0;
  auto* c = static_cast<PreprocessorContext*>(handle);
  // The constant covers the most entries allowed: a 12-byte header, 10 entries of 16 bytes and a
  // 24-byte trailer make 196. The rest is ten blocks of one bit per pixel, with rows rounded up to
  // bytes.
  return static_cast<uint32_t>(((c->halfWidth + 7) >> 3) * c->halfHeight * 10 + 196);
}

MERR_CODE PREPROCESSOR_ActionSelect(PREPROCESSOR handle, uint8_t* priv, uint32_t* listA, uint32_t* listB,
                                    uint32_t* countIo, MRECT crop, uint32_t* flagsOut, uint32_t* manyMoving) {
  if (handle == nullptr || listA == nullptr || listB == nullptr || countIo == nullptr || flagsOut == nullptr ||
      manyMoving == nullptr)
    return MERR_INVALID_PARAM;
  auto* c = static_cast<PreprocessorContext*>(handle);
  *flagsOut = 0;
  *manyMoving = 0;
  const int32_t n = std::min(c->frameCount, kMaxFrames);
  // At most 10 entries and never more than there are frames. Fewer than 5 is no error: the call
  // succeeds with a count of 0.
  int32_t cnt = std::min<int32_t>(static_cast<int32_t>(std::min<uint32_t>(*countIo, 10)), n);
  const int32_t W = c->halfWidth, H = c->halfHeight;
  if (cnt < 5 || W <= 0 || H <= 0) {
    *countIo = 0;
    return MERR_NONE;
  }
  for (int32_t f = 0; f < n; ++f)
    if (c->maskA[f] == nullptr || c->maskB[f] == nullptr) {
      *countIo = 0;
      return MERR_INVALID_PARAM;
    }
  MMEM_POOL pool = c->mainPool;
  // A caller that passes priv must provide at least PREPROCESSOR_ActionPrivateDataSize bytes, as
  // that many are cleared here.
  if (priv != nullptr) std::memset(priv, 0, PREPROCESSOR_ActionPrivateDataSize(handle));

  Scratch scratch{pool};
  int32_t* counts = nullptr;
  TRegionPoint* centroids = nullptr;
  MRECT** saved = nullptr;
  MRECT* entryBoxes = nullptr;
  if (!AllocateSelectionStorage(c, n, &scratch, &counts, &centroids, &saved, &entryBoxes)) {
    *countIo = 0;
    return MERR_NO_MEMORY;
  }
  MotionFrames m{n, W, H, counts, c->objectAreas, centroids, c->objectBoxes, saved, c->maskA, c->validRect};
  // At 400 by 224 the smallest object is 89600 / 2000 = 44 pixels; tiny images fall back to 10.
  const int32_t minArea = std::max(W * H / 2000, 10);

  MERR_CODE rc = RunActionWorkers(c, m, minArea);
  if (rc != MERR_NONE) {
    *countIo = 0;
    return rc;
  }

  int32_t first = -1, last = -1;
  const int32_t moving = FindMotionFrames(m, &first, &last);
  if (first < 0) {
    *countIo = 0;
    return MERR_NONE;
  }
  *manyMoving = moving > 10 ? 1 : 0;
  const int32_t step = std::min(W, H) / 10;
  const int32_t direction = DirectionOfMotion(m, first, last, step);
  TrimEntryAndExit(m, direction, &first, &last);
  SaveBoxes(m);
  if (MergeFragments(c, m, first, last, step, direction) != MERR_NONE) {
    *countIo = 0;
    return MERR_NO_MEMORY;
  }

  // The sequence list, kept aside.
  const int32_t maxWH = std::max(W, H);
  // cnt is passed by address, so the value SequenceSelect leaves there governs the action pick and
  // the packing below.
  const uint32_t seqFlag = SequenceSelect(pool, m, entryBoxes, maxWH, direction, first, last, listA, listB, &cnt);
  // Room for two runs of up to 10: the frames first, then the listB values from index cnt.
  uint32_t save[20] = {};
  for (int32_t i = 0; i < cnt; ++i) {
    save[i] = listA[i] & 0xFFFFu;
    save[cnt + i] = listB[i] & 0xFFFFu;
  }

  const int32_t k = DropLargeObjects(m, direction, &first, &last);
  const ActionPick pick{m, listA, listB, entryBoxes, cnt, direction, W, H};
  // The tests on k come first because SelectActionList needs a valid range and at least cnt frames
  // to choose from.
  const bool action = k > 0 && cnt <= k && SelectActionList(c, pick, first, last, maxWH);

  // Bit 0 is for the action list; the sequence flag moves up one place, so a seqFlag of 1 plus an
  // action gives 3.
  uint32_t flags = seqFlag << 1;
  if (action) {
    if (priv != nullptr) WriteActionPrivateData(priv, W, H, cnt, crop, direction);
    flags |= 1u;
  }
  *flagsOut = flags;
  // Action frames in the low halves, sequence frames in the high halves.
  if (flags == 0) cnt = 0;
  for (int32_t i = 0; i < cnt; ++i) {
    if (!action) {
      listA[i] = 0;
      listB[i] = 0;
    }
    // Action frame 7 and sequence frame 12 pack to 12 * 65536 + 7 = 786439. Without an action the
    // low half is 0.
    listA[i] = (listA[i] & 0xFFFFu) | (save[i] << 16);
    listB[i] = (listB[i] & 0xFFFFu) | (save[cnt + i] << 16);
  }
  *countIo = static_cast<uint32_t>(cnt);
  return MERR_NONE;
}

}  // extern "C"
