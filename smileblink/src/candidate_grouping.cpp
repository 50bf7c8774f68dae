// Grouping of positive windows: the neighbourhood predicate, the averaged
// group of smile candidates and the best-scored group of eye candidates.
#include <cmath>
#include <cstring>

#include "qf_numeric.h"

namespace qsmbd {

namespace {

// Reduces lists of overlapping windows to averaged rectangles. Two of the three entry points
// partition their candidates with a neighbour predicate, total each class in SumClasses and turn
// classes with enough members into rounded means; the simple one averages its whole input without
// partitioning. Mini stops at the first class that qualifies, while PatternRec stores every
// qualifying class in groups and then picks one from there. The temporary sums come from the
// caller's pool and are freed before either function returns normally.
int32_t RoundedScale(int32_t width, double factor) {
  return static_cast<int32_t>(std::fma(static_cast<double>(width), factor, 0.5));
}

// Shared rule on the x, y and width words of a and b: position within a's
// tolerance, widths within a factor of 1.2 either way.
int Neighbours(int32_t ax, int32_t ay, int32_t aw, int32_t bx, int32_t by, int32_t bw) {
  // The tolerance comes from a's width alone, so swapping the arguments can change the answer.
  // With aw = 20 and bw = 24 an x distance of 5 fails (d = 4), but seen from the wider window it
  // passes (d = 5).
  const int32_t d = RoundedScale(aw, 0.2);
  if (bx > ax + d || bx < ax - d || by > ay + d || by < ay - d) return 0;
  // Each width is tested against the other's rounded limit: for aw = 24 the limit is 29, so bw =
  // 29 passes and bw = 30 fails.
  if (bw > RoundedScale(aw, 1.2)) return 0;
  return aw <= RoundedScale(bw, 1.2) ? 1 : 0;
}

// Integer mean that rounds a positive half up: sum 7 over n = 2 gives (14 + 2) / 4 = 4. n must be
// at least 1, and 2 * sum + n has to fit in 32 bits.
int32_t RoundedAverage(int32_t sum, int32_t n) { return (2 * sum + n) / (2 * n); }

// Sums of one class; best is the largest score (never below 0).
struct ClassSums {
  int32_t x, y, width, height, count, pad;
  int64_t best;
};

// Plain rectangles carry no score; this overload lets SumClasses serve both element types, and
// best then stays 0.
int64_t ScoreOf(const qfRect&) { return 0; }
int64_t ScoreOf(const qfScoredCandidate& c) { return c.score; }

// Adds every candidate (elements of type T) to its class; null when the
// partition or the sums cannot be allocated.
template <typename T>
ClassSums* SumClasses(const qfSeq* candidates, qfPredicate predicate, int32_t* classes, MMEM_POOL pool) {
  // The predicate casts its void pointers itself, so it must expect the same element type as T;
  // the compiler cannot check this pairing.
  qfSeq* labels = nullptr;
  *classes = QSMBD_qfPartitionSeq(candidates, nullptr, &labels, predicate, nullptr, 0, pool);
  if (!labels) return nullptr;
  // The extra element keeps the request above zero bytes when there are no classes. The product is
  // formed in 64 bits, so the limit below is tested before the size is narrowed to 32 bits.
  const uint64_t bytes = static_cast<uint64_t>(*classes + 1) * sizeof(ClassSums);
  if (bytes > 0x40000000u) return nullptr;
  ClassSums* acc = static_cast<ClassSums*>(QSMBD_qfAlloc(static_cast<uint32_t>(bytes), pool));
  if (!acc) return nullptr;
  // The loop only adds to the sums, so they have to start at zero; this is also what gives best
  // its floor of 0.
  std::memset(acc, 0, bytes);
  for (int32_t i = 0; i < candidates->total; ++i) {
    const T* r = static_cast<const T*>(QSMBD_qfGetSeqElem(candidates, i, nullptr));
    // Labels run parallel to the candidates: label i is the class index of candidate i.
    ClassSums& a = acc[*static_cast<const int32_t*>(QSMBD_qfGetSeqElem(labels, i, nullptr))];
    a.x += r->x;
    a.y += r->y;
    a.width += r->width;
    a.height += r->height;
    a.count++;
    if (ScoreOf(*r) > a.best) a.best = ScoreOf(*r);
  }
  return acc;
}

}  // namespace

int QSMBD_is_equal(const void* a, const void* b, void*) {
  const qfScoredCandidate* p = static_cast<const qfScoredCandidate*>(a);
  const qfScoredCandidate* q = static_cast<const qfScoredCandidate*>(b);
  return Neighbours(p->x, p->y, p->width, q->x, q->y, q->width);
}

int QSMBD_is_equal_mini(const void* a, const void* b, void*) {
  const qfRect* p = static_cast<const qfRect*>(a);
  const qfRect* q = static_cast<const qfRect*>(b);
  return Neighbours(p->x, p->y, p->width, q->x, q->y, q->width);
}

MERR_CODE QSMBD_PatternRec_Simple(const qfSeq* rects, qfSeq* out, int32_t, MMEM_POOL pool) {
  // An empty or null input still yields one output element, the all-zero rectangle, because the
  // push below is unconditional.
  qfRect avg{0, 0, 0, 0};
  const int32_t n = rects ? rects->total : 0;
  if (n > 0) {
    int32_t sx = 0, sy = 0, sw = 0, sh = 0;
    for (int32_t i = 0; i < n; ++i) {
      const qfRect* r = static_cast<const qfRect*>(QSMBD_qfGetSeqElem(rects, i, nullptr));
      sx += r->x;
      sy += r->y;
      sw += r->width;
      sh += r->height;
    }
    avg = {RoundedAverage(sx, n), RoundedAverage(sy, n), RoundedAverage(sw, n),
           RoundedAverage(sh, n)};
  }
  QSMBD_qfSeqPush(out, &avg, pool);
  return MERR_NONE;
}

MERR_CODE QSMBD_PatternRec_Mini(const qfSeq* candidates, qfSeq* out, int32_t minNeighbours,
                                MMEM_POOL pool) {
  if (!candidates) return MERR_NONE;
  int32_t k = 0;
  ClassSums* acc = SumClasses<qfRect>(candidates, QSMBD_is_equal_mini, &k, pool);
  if (!acc) return MERR_NONE;  // no room for the sums: no group
  for (int32_t c = 0; c < k; ++c) {
    const ClassSums& a = acc[c];
    // The second test matters when minNeighbours is zero or negative: it keeps an empty class from
    // reaching the division by count.
    if (a.count < minNeighbours || a.count < 1) continue;
    const qfRect avg{RoundedAverage(a.x, a.count), RoundedAverage(a.y, a.count),
                     RoundedAverage(a.width, a.count), RoundedAverage(a.height, a.count)};
    QSMBD_qfSeqPush(out, &avg, pool);
    // The first class in partition order that qualifies wins, even if a later one has more
    // members, so at most one rectangle is added.
    break;
  }
  QSMBD_qfFree(&acc, pool);
  return MERR_NONE;
}

MERR_CODE QSMBD_PatternRec(const qfSeq* candidates, qfSeq* groups, qfSeq* result,
                           int32_t minNeighbours, MMEM_POOL pool) {
  if (!candidates || !groups) return MERR_NONE;
  int32_t k = 0;
  ClassSums* acc = SumClasses<qfScoredCandidate>(candidates, QSMBD_is_equal, &k, pool);
  if (!acc) return MERR_NONE;
  for (int32_t c = 0; c < k; ++c) {
    const ClassSums& a = acc[c];
    if (a.count < minNeighbours || a.count < 1) continue;
    qfCandidateGroup g{RoundedAverage(a.x, a.count), RoundedAverage(a.y, a.count),
                       RoundedAverage(a.width, a.count), RoundedAverage(a.height, a.count),
                       a.count, 0, a.best};
    QSMBD_qfSeqPush(groups, &g, pool);
  }
  QSMBD_qfFree(&acc, pool);

  // The choice takes two passes because the largest count must be known before scores are
  // compared. Both passes cover the whole of groups, so entries it held before the call compete as
  // well.
  int32_t maxCount = 0;
  for (int32_t i = 0; i < groups->total; ++i) {
    const qfCandidateGroup* g =
        static_cast<const qfCandidateGroup*>(QSMBD_qfGetSeqElem(groups, i, nullptr));
    if (g->count > maxCount) maxCount = g->count;
  }
  const qfCandidateGroup* chosen = nullptr;
  int64_t best = 0;
  for (int32_t i = 0; i < groups->total; ++i) {
    const qfCandidateGroup* g =
        static_cast<const qfCandidateGroup*>(QSMBD_qfGetSeqElem(groups, i, nullptr));
    // Score decides only among the groups with the most members: counts 5, 5, 3 with scores 10,
    // 40, 90 select the second. As best starts at 0, a group scoring 0 is not chosen, and on a tie
    // the earlier group stays.
    if (g->count == maxCount && g->score > best) {
      best = g->score;
      chosen = g;
    }
  }
  // A null result is allowed; the caller then gets the groups alone.
  if (chosen && result) {
    qfEyeResult e{chosen->x, chosen->y, chosen->width, chosen->height, 0};
    QSMBD_qfSeqPush(result, &e, pool);
  }
  return MERR_NONE;
}

}  // namespace qsmbd
