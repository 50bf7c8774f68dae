// Grouping of positive windows: the neighbourhood predicate, the averaged
// group of smile candidates and the best-scored group of eye candidates.
#include <cmath>
#include <cstring>

#include "qf_numeric.h"

namespace qsmbd {

namespace {

int32_t RoundedScale(int32_t width, double factor) {
  return static_cast<int32_t>(std::fma(static_cast<double>(width), factor, 0.5));
}

// Shared rule on the x, y and width words of a and b: position within a's
// tolerance, widths within a factor of 1.2 either way.
int Neighbours(int32_t ax, int32_t ay, int32_t aw, int32_t bx, int32_t by, int32_t bw) {
  const int32_t d = RoundedScale(aw, 0.2);
  if (bx > ax + d || bx < ax - d || by > ay + d || by < ay - d) return 0;
  if (bw > RoundedScale(aw, 1.2)) return 0;
  return aw <= RoundedScale(bw, 1.2) ? 1 : 0;
}

int32_t RoundedAverage(int32_t sum, int32_t n) { return (2 * sum + n) / (2 * n); }

struct RectAccumulator {
  int32_t x, y, width, height, count;
};

struct ScoredAccumulator {
  int32_t x, y, width, height, count, pad;
  int64_t best;
};

template <typename T>
T* AllocZeroed(int32_t n, MMEM_POOL pool) {
  const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
  if (bytes > 0x40000000u) return nullptr;
  T* p = static_cast<T*>(QSMBD_qfAlloc(static_cast<uint32_t>(bytes), pool));
  if (p) std::memset(p, 0, bytes);
  return p;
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
  qfSeq* labels = nullptr;
  const int32_t k =
      QSMBD_qfPartitionSeq(candidates, nullptr, &labels, QSMBD_is_equal_mini, nullptr, 0, pool);
  if (!labels) return MERR_NONE;
  RectAccumulator* acc = AllocZeroed<RectAccumulator>(k + 1, pool);
  if (!acc) return MERR_NONE;  // no room for the sums: no group
  for (int32_t i = 0; i < candidates->total; ++i) {
    const qfRect* r = static_cast<const qfRect*>(QSMBD_qfGetSeqElem(candidates, i, nullptr));
    const int32_t c = *static_cast<const int32_t*>(QSMBD_qfGetSeqElem(labels, i, nullptr));
    acc[c].x += r->x;
    acc[c].y += r->y;
    acc[c].width += r->width;
    acc[c].height += r->height;
    acc[c].count++;
  }
  for (int32_t c = 0; c < k; ++c) {
    const RectAccumulator& a = acc[c];
    if (a.count < minNeighbours || a.count < 1) continue;
    const qfRect avg{RoundedAverage(a.x, a.count), RoundedAverage(a.y, a.count),
                     RoundedAverage(a.width, a.count), RoundedAverage(a.height, a.count)};
    QSMBD_qfSeqPush(out, &avg, pool);
    break;
  }
  QSMBD_qfFree(&acc, pool);
  return MERR_NONE;
}

MERR_CODE QSMBD_PatternRec(const qfSeq* candidates, qfSeq* groups, qfSeq* result,
                           int32_t minNeighbours, MMEM_POOL pool) {
  if (!candidates || !groups) return MERR_NONE;
  qfSeq* labels = nullptr;
  const int32_t k =
      QSMBD_qfPartitionSeq(candidates, nullptr, &labels, QSMBD_is_equal, nullptr, 0, pool);
  if (!labels) return MERR_NONE;
  ScoredAccumulator* acc = AllocZeroed<ScoredAccumulator>(k + 1, pool);
  if (!acc) return MERR_NONE;
  for (int32_t i = 0; i < candidates->total; ++i) {
    const qfScoredCandidate* r =
        static_cast<const qfScoredCandidate*>(QSMBD_qfGetSeqElem(candidates, i, nullptr));
    const int32_t c = *static_cast<const int32_t*>(QSMBD_qfGetSeqElem(labels, i, nullptr));
    acc[c].x += r->x;
    acc[c].y += r->y;
    acc[c].width += r->width;
    acc[c].height += r->height;
    acc[c].count++;
    if (r->score > acc[c].best) acc[c].best = r->score;
  }
  for (int32_t c = 0; c < k; ++c) {
    const ScoredAccumulator& a = acc[c];
    if (a.count < minNeighbours || a.count < 1) continue;
    qfCandidateGroup g{RoundedAverage(a.x, a.count), RoundedAverage(a.y, a.count),
                       RoundedAverage(a.width, a.count), RoundedAverage(a.height, a.count),
                       a.count, 0, a.best};
    QSMBD_qfSeqPush(groups, &g, pool);
  }
  QSMBD_qfFree(&acc, pool);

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
    if (g->count == maxCount && g->score > best) {
      best = g->score;
      chosen = g;
    }
  }
  if (chosen && result) {
    qfEyeResult e{chosen->x, chosen->y, chosen->width, chosen->height, 0};
    QSMBD_qfSeqPush(result, &e, pool);
  }
  return MERR_NONE;
}

uint32_t QSMBD_qfSqrt64(uint64_t x) {
  // Restoring digit method, two bits of x per result bit, most significant
  // pair first. Exact over the whole 64-bit range.
  uint64_t rem = 0;
  uint64_t root = 0;
  for (int i = 31; i >= 0; --i) {
    rem = (rem << 2) | ((x >> (2 * i)) & 3u);
    root <<= 1;
    const uint64_t trial = (root << 1) | 1u;
    if (rem >= trial) {
      rem -= trial;
      root |= 1u;
    }
  }
  return static_cast<uint32_t>(root);
}

}  // namespace qsmbd
