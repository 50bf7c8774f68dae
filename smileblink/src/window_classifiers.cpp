// The four window classifiers that run a loaded cascade at one window
// position (plain-integral smile, halved-integral blink, and the split
// Frontal/Rear pair), over its packed words or over a prepared cascade, and
// the rectangle overlap test.
#include <utility>

#include "cascade_window_eval.h"
#include "hid_cascade.h"
#include "prepared_cascade.h"

namespace qsmbd {

namespace {

// The features of one kind of a stage, from feature *f on (advanced past
// them): their table entries summed with 32-bit wrap-around. The kind is a
// constant here, so each run of a kind is a loop of its own.
template <bool kCompress, int32_t kKind>
int32_t KindSum(const qfHidStage& st, int32_t* f, const uint16_t* base, int32_t factor) {
  int32_t sum = 0;
  int32_t k = *f;
  for (int32_t j = 0; j < st.kindCount[kKind] && k < st.count; ++j, ++k) {
    const int32_t bin =
        WindowFeatureBin<kCompress>(kKind, st.packed[k], base, st.bins[k].offset, st.bins[k].scale, factor);
    sum = AddWrap(sum, st.luts[k * kLutBins + bin]);
  }
  *f = k;
  return sum;
}

// A stage's sum: its features kind by kind, in their stored order (the
// wrapping sum does not depend on how it is grouped).
template <bool kCompress, int32_t... kKinds>
int32_t StageSum(const qfHidStage& st, const uint16_t* base, int32_t factor,
                 std::integer_sequence<int32_t, kKinds...>) {
  int32_t f = 0;
  int32_t sum = 0;
  ((sum = AddWrap(sum, KindSum<kCompress, kKinds>(st, &f, base, factor))), ...);
  return sum;
}

// Runs stages [first, last) and adds each passed stage's excess to *acc.
// Returns the 1-based number of the failing stage, or -1 when all pass.
template <bool kCompress>
int32_t RunStages(const qfHidCascade* c, const uint16_t* base, int32_t factor, int32_t first,
                  int32_t last, int64_t* acc) {
  for (int32_t i = first; i < last; ++i) {
    const qfHidStage& st = c->stages[i];
    const int32_t sum =
        StageSum<kCompress>(st, base, factor, std::make_integer_sequence<int32_t, kFeatureKinds>());
    if (sum <= st.threshold) return i + 1;
    *acc += static_cast<int64_t>(sum) - st.threshold;
  }
  return -1;
}

int32_t StageEnd(const qfHidCascade* c, int32_t limit) {
  return limit < c->stageCount ? limit : c->stageCount;
}

// Stage runners: the packed words of the cascade, or a prepared cascade.
template <bool kCompress>
struct PackedStages {
  const qfHidCascade* c;
  int32_t operator()(const uint16_t* base, int32_t factor, int32_t first, int32_t last,
                     int64_t* acc) const {
    return RunStages<kCompress>(c, base, factor, first, last, acc);
  }
};

struct PreparedStages {
  const PreparedCascade* p;
  int32_t operator()(const uint16_t* base, int32_t factor, int32_t first, int32_t last,
                     int64_t* acc) const {
    return p->RunStages(base, factor, first, last, acc);
  }
};

// Every stage, with the factor computed (and stored) or reused.
template <bool kCompress, class Stages>
int32_t RunWhole(const qfHidCascade* c, Stages run, qfWindowPos pos, int64_t* margin,
                 int32_t reuseFactor, int32_t* factor) {
  int32_t fac;
  if (reuseFactor) {
    fac = *factor;
  } else {
    fac = WindowFactor(c, pos, kCompress);
    if (fac == 0) return 0;
    *factor = fac;
  }
  int64_t acc = 0;
  const int32_t r = run(WindowBase(c, pos), fac, 0, c->stageCount, &acc);
  *margin = acc;
  return r;
}

// The first stageLimit stages, the factor always computed and stored.
template <class Stages>
int32_t RunFrontal(const qfHidCascade* c, Stages run, qfWindowPos pos, int64_t* margin,
                   int32_t stageLimit, int32_t* factor) {
  const int32_t fac = WindowFactor(c, pos, true);
  if (fac == 0) return 0;
  *factor = fac;
  int64_t acc = 0;
  int32_t r = -1;
  if (stageLimit >= 1) r = run(WindowBase(c, pos), fac, 0, StageEnd(c, stageLimit), &acc);
  *margin = acc;
  return r;
}

// The stages from firstStage on with a given factor; the margin is added.
template <class Stages>
int32_t RunRear(const qfHidCascade* c, Stages run, qfWindowPos pos, int64_t* margin,
                int32_t firstStage, int32_t factor) {
  int64_t acc = 0;
  int32_t r = -1;
  if (firstStage < 0) firstStage = 0;
  if (firstStage < c->stageCount) r = run(WindowBase(c, pos), factor, firstStage, c->stageCount, &acc);
  *margin += acc;
  return r;
}

// A prepared cascade serves a run when it was made for that integral and
// holds every stage the run may reach.
bool Serves(const PreparedCascade& p, bool compress, int32_t last) {
  return p.usable() && p.compress() == compress && last <= p.stageCount();
}

// The whole cascade over a prepared cascade, or over its packed words.
template <bool kCompress>
int32_t RunWholePrepared(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                         int32_t reuseFactor, int32_t* factor) {
  const qfHidCascade* c = p.cascade();
  if (Serves(p, kCompress, c->stageCount))
    return RunWhole<kCompress>(c, PreparedStages{&p}, pos, margin, reuseFactor, factor);
  return RunWhole<kCompress>(c, PackedStages<kCompress>{c}, pos, margin, reuseFactor, factor);
}

}  // namespace

int32_t QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(
    const qfHidCascade* c, qfWindowPos pos, int64_t* margin, int32_t reuseFactor, int32_t* factor) {
  return RunWhole<false>(c, PackedStages<false>{c}, pos, margin, reuseFactor, factor);
}

int32_t QSMBD_qfRunHaarClassifierCascade_Blink_SaveMem_ResizeImage(
    const qfHidCascade* c, qfWindowPos pos, int64_t* margin, int32_t reuseFactor, int32_t* factor) {
  return RunWhole<true>(c, PackedStages<true>{c}, pos, margin, reuseFactor, factor);
}

int32_t QSMBD_qfRunHaarClassifierCascade_Frontal_SaveMem_ResizeImage(
    const qfHidCascade* c, qfWindowPos pos, int64_t* margin, int32_t stageLimit, int32_t* factor) {
  return RunFrontal(c, PackedStages<true>{c}, pos, margin, stageLimit, factor);
}

int32_t QSMBD_qfRunHaarClassifierCascade_Rear_SaveMem_ResizeImage(
    const qfHidCascade* c, qfWindowPos pos, int64_t* margin, int32_t firstStage, int32_t factor) {
  return RunRear(c, PackedStages<true>{c}, pos, margin, firstStage, factor);
}

int32_t RunSmileWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                       int32_t reuseFactor, int32_t* factor) {
  return RunWholePrepared<false>(p, pos, margin, reuseFactor, factor);
}

int32_t RunBlinkWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                       int32_t reuseFactor, int32_t* factor) {
  return RunWholePrepared<true>(p, pos, margin, reuseFactor, factor);
}

int32_t RunFrontalWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                         int32_t stageLimit, int32_t* factor) {
  const qfHidCascade* c = p.cascade();
  if (!Serves(p, true, StageEnd(c, stageLimit)))
    return QSMBD_qfRunHaarClassifierCascade_Frontal_SaveMem_ResizeImage(c, pos, margin, stageLimit, factor);
  return RunFrontal(c, PreparedStages{&p}, pos, margin, stageLimit, factor);
}

int32_t RunRearWindow(const PreparedCascade& p, qfWindowPos pos, int64_t* margin,
                      int32_t firstStage, int32_t factor) {
  const qfHidCascade* c = p.cascade();
  if (!Serves(p, true, c->stageCount))
    return QSMBD_qfRunHaarClassifierCascade_Rear_SaveMem_ResizeImage(c, pos, margin, firstStage, factor);
  return RunRear(c, PreparedStages{&p}, pos, margin, firstStage, factor);
}

int32_t QSMBD_isValidOverlapping(MRECT a, MRECT b) {
  const int32_t top = a.top > b.top ? a.top : b.top;
  const int32_t bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  const int32_t left = a.left > b.left ? a.left : b.left;
  const int32_t right = a.right < b.right ? a.right : b.right;
  if (top >= bottom || left >= right) return 0;
  const int32_t inter = (right - left + 1) * (bottom - top + 1);
  const int32_t areaA = (a.right - a.left + 1) * (a.bottom - a.top + 1);
  const int32_t areaB = (b.right - b.left + 1) * (b.bottom - b.top + 1);
  const float fi = static_cast<float>(inter);
  return (static_cast<float>(areaB >> 1) < fi && static_cast<float>(areaA >> 2) < fi) ? 1 : 0;
}

}  // namespace qsmbd
