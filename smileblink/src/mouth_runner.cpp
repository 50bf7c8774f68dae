// The smile detector's mouth runners: the five-scale search of a mouth
// patch with the smile cascade (and the children's cascade beside it), with
// the turned-face cascade, and the preview search of the scales one frame's
// schedule allows, with the windows carried from the frame before; the
// smile-state margins of the positive windows decide between 30 and 80.
#include "detector_calls.h"
#include "face_crop.h"
#include "face_tracking.h"
#include "scale_ladder.h"
#include "smile_decision.h"
#include "smile_engine.h"

namespace qsmbd {

namespace {

// The preview polls the callback after this many window evaluations.
constexpr int32_t kPreviewPollEvaluations = 51;
// The early grouping of the still-image runners: more than four windows,
// at least five to a group.
constexpr int32_t kEarlyAbove = 4;
constexpr int32_t kEarlyGroupMin = 5;
constexpr int32_t kAllScales = (1 << kLadderLevels) - 1;
// Features a scan prepares on its stack (the largest mouth table has 595);
// a larger table runs through the window classifiers.
constexpr int32_t kMouthCascadeRoom = 640;

int32_t Decide(const PositiveList& p) {
  return SmileValueFromStateMargins(p.total, p.positives, p.allStrong);
}

bool RejectedEarly(int32_t outcome, int32_t stepOneFrom) {
  return outcome >= 0 && outcome < stepOneFrom;
}

PositiveList MakeList(qfSeq* list) { return PositiveList{list, 0, true, 0, nullptr, 0}; }

}  // namespace

MERR_CODE MouthRunner::RunSmile(bool kidOn, qfSeq** resultOut) {
  const SmileConfig& cfg = *e_->config;
  e_->smile->stageCount = cfg.smileStageLimit;
  e_->kid->stageCount = cfg.kidStageLimit;
  if (!Begin(resultOut)) return Finish(MERR_NO_MEMORY);
  PositiveList smile = MakeList(NewList());
  PositiveList kid = MakeList(NewList());
  if (!smile.list || !kid.list) return Finish(MERR_NO_MEMORY);
  if (!kidOn) {
    const Step s = ScanScales(e_->smile, cfg.firstScale, kAllScales, kSmileStepOneFrom, &smile,
                              kEarlyAbove, kEarlyGroupMin);
    if (s != Step::kGoOn) return Finish(s);
    FinalGrouping(smile, cfg.smileGroupMin);
    return Finish(MERR_NONE);
  }
  PreparedCascadeOf<kMouthCascadeRoom> smileCascade, kidCascade;
  smileCascade.Prepare(e_->smile, false);
  kidCascade.Prepare(e_->kid, false);
  for (int32_t k = cfg.firstScale + kSmileScales - 1; k >= cfg.firstScale; --k) {
    const int32_t f = static_cast<int32_t>(factorTable115[k]);
    int32_t nx = 0, ny = 0;
    if (!PrepareScale(k, &nx, &ny)) return Finish(MERR_USER_CANCEL);
    for (int32_t y = 0; y < ny; ++y) {
      bool smileSkip = false, kidSkip = false;
      for (int32_t x = 0; x < nx; ++x) {
        if (smileSkip) {
          smileSkip = false;
        } else {
          int32_t r = 0;
          const Step s = Try(smileCascade, x, y, f, &smile, kEarlyAbove, kEarlyGroupMin, &r);
          if (s != Step::kGoOn) return Finish(s);
          smileSkip = RejectedEarly(r, kSmileStepOneFrom);
        }
        if (kidSkip) {
          kidSkip = false;
        } else {
          int32_t r = 0;
          const Step s = Try(kidCascade, x, y, f, &kid, cfg.kidGroupMin - 1, cfg.kidGroupMin, &r);
          if (s != Step::kGoOn) return Finish(s);
          kidSkip = RejectedEarly(r, kSmileStepOneFrom);
        }
      }
    }
    if (CancelRequested(cb_, arg_)) return Finish(MERR_USER_CANCEL);
  }
  FinalGrouping(smile, cfg.smileGroupMin);
  return Finish(MERR_NONE);
}

MERR_CODE MouthRunner::RunYaw(qfSeq** resultOut) {
  const SmileConfig& cfg = *e_->config;
  e_->yaw->stageCount = cfg.yawStageLimit;
  if (!Begin(resultOut)) return Finish(MERR_NO_MEMORY);
  PositiveList yaw = MakeList(NewList());
  if (!yaw.list) return Finish(MERR_NO_MEMORY);
  const Step s = ScanScales(e_->yaw, cfg.yawFirstScale, kAllScales, kYawStepOneFrom, &yaw,
                            kEarlyAbove, kEarlyGroupMin);
  if (s != Step::kGoOn) return Finish(s);
  FinalGrouping(yaw, cfg.yawGroupMin);
  return Finish(MERR_NONE);
}

MERR_CODE MouthRunner::RunPreview(const PreviewSearch& search, SmileTrack* track,
                                  qfSeq** resultOut) {
  preview_ = true;
  evaluations_ = 0;
  search.cascade->stageCount = search.stageLimit;
  if (!Begin(resultOut)) return Finish(MERR_NO_MEMORY);
  PositiveList p = MakeList(NewList());
  if (!p.list) return Finish(MERR_NO_MEMORY);
  p.carried = track->carried[kWorkingEntry];
  p.carriedCount = track->carriedCount[kWorkingEntry];
  const Step s = ScanScales(search.cascade, search.firstScale, e_->config->scaleMask,
                            search.stepOneFrom, &p, search.groupMin - 1, search.groupMin);
  if (s == Step::kCancelled) return Finish(MERR_USER_CANCEL);
  if (s == Step::kDecided)
    track->resultCount[kWorkingEntry] = result_->total;
  else
    EndSearchWithoutGroup(track, e_->config, p.list, p.positives);
  return Finish(MERR_NONE);
}

bool MouthRunner::Begin(qfSeq** resultOut) {
  result_ = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfRect), e_->storage, e_->pool);
  *resultOut = result_;
  child_ = QSMBD_qfCreateChildMemStorage(e_->storage, e_->pool);
  return result_ && child_;
}

qfSeq* MouthRunner::NewList() {
  return QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfRect), child_, e_->pool);
}

MERR_CODE MouthRunner::Finish(MERR_CODE status) {
  if (child_) QSMBD_qfReleaseMemStorage(&child_, e_->pool);
  return status;
}

MERR_CODE MouthRunner::Finish(Step s) {
  return Finish(s == Step::kCancelled ? MERR_USER_CANCEL : MERR_NONE);
}

// Resizes the patch for scale k (k > 0), builds the integrals and gives the
// window counts; false when the callback stops the run.
bool MouthRunner::PrepareScale(int32_t k, int32_t* nx, int32_t* ny) {
  const int32_t sw = ScaleQ24(kPatchW, negfactorTable115[k]);
  const int32_t sh = ScaleQ24(kPatchH, negfactorTable115[k]);
  *ny = sh - kWinH - 1;
  *nx = sw - kWinW - 2;
  const qfImage* src = e_->patch;
  if (k > 0) {
    QSMBD_Zoom_bilinear(e_->resized->data, e_->patch->widthStep, kZoomStep115[k],
                        e_->resized->widthStep, e_->patch->data, sw, sh, kPatchW, kPatchH);
    if (CancelRequested(cb_, arg_)) return false;
    src = e_->resized;
  }
  QSMBD_IntegralImage_8u16u_32s_C1R(src->data, src->widthStep,
                                    reinterpret_cast<uint16_t*>(e_->sum16->data),
                                    e_->sum16->widthStep,
                                    reinterpret_cast<int32_t*>(e_->sq32->data),
                                    e_->sq32->widthStep, {sw, sh});
  return !(preview_ && CancelRequested(cb_, arg_));
}

// Runs cascade c at (x, y); on a pass adds the window to the list (behind
// the carried windows at the first pass), adds the state margin and groups
// once the list holds more than `above` entries (minimum groupMin).
// *outcome receives the classifier's result.
Step MouthRunner::Try(const PreparedCascade& c, int32_t x, int32_t y, int32_t f, PositiveList* p,
                      int32_t above, int32_t groupMin, int32_t* outcome) {
  int64_t margin = 0;
  int32_t factor = 0;
  const int32_t r = RunSmileWindow(c, {x, y}, &margin, 0, &factor);
  *outcome = r;
  if (preview_ && ++evaluations_ % kPreviewPollEvaluations == 0 && CancelRequested(cb_, arg_))
    return Step::kCancelled;
  if (r != -1) return Step::kGoOn;
  if (p->positives == 0) {
    for (int32_t i = 0; i < p->carriedCount; ++i) {
      const MRECT& m = p->carried[i];
      const qfRect carried{m.left, m.top, m.right - m.left + 1, m.bottom - m.top + 1};
      QSMBD_qfSeqPush(p->list, &carried, e_->pool);
    }
  }
  const int64_t half = f >> 1, round = int64_t(1) << 23;
  const qfRect cand{static_cast<int32_t>((half + int64_t(x) * f + round) >> 24),
                    static_cast<int32_t>((half + int64_t(y) * f + round) >> 24),
                    ScaleQ24(kWinW, f), ScaleQ24(kWinH, f)};
  QSMBD_qfSeqPush(p->list, &cand, e_->pool);
  ++p->positives;
  int64_t stateMargin = 0;
  int32_t stateFactor = 0;
  QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(e_->state, {x, y}, &stateMargin, 0,
                                                            &stateFactor);
  p->total += stateMargin;
  if (stateMargin < kStrongStateMargin) p->allStrong = false;
  if (p->list->total > above) {
    QSMBD_PatternRec_Mini(p->list, result_, groupMin, e_->pool);
    if (result_->total > 0) {
      *value_ = Decide(*p);
      return Step::kDecided;
    }
  }
  return Step::kGoOn;
}

// Scans the scales of `mask` from the largest index down with one cascade.
Step MouthRunner::ScanScales(qfHidCascade* c, int32_t firstScale, int32_t mask,
                             int32_t stepOneFrom, PositiveList* p, int32_t above,
                             int32_t groupMin) {
  PreparedCascadeOf<kMouthCascadeRoom> prepared;
  prepared.Prepare(c, false);
  for (int32_t k = firstScale + kSmileScales - 1; k >= firstScale; --k) {
    if (!(mask & (1 << k))) continue;
    const int32_t f = static_cast<int32_t>(factorTable115[k]);
    int32_t nx = 0, ny = 0;
    if (!PrepareScale(k, &nx, &ny)) return Step::kCancelled;
    for (int32_t y = 0; y < ny; ++y) {
      for (int32_t x = 0; x < nx;) {
        int32_t r = 0;
        const Step s = Try(prepared, x, y, f, p, above, groupMin, &r);
        if (s != Step::kGoOn) return s;
        x += RejectedEarly(r, stepOneFrom) ? 2 : 1;
      }
    }
    if (CancelRequested(cb_, arg_)) return Step::kCancelled;
  }
  return Step::kGoOn;
}

void MouthRunner::FinalGrouping(const PositiveList& p, int32_t groupMin) {
  if (p.list->total < groupMin) return;
  QSMBD_PatternRec_Mini(p.list, result_, groupMin, e_->pool);
  if (result_->total > 0) *value_ = Decide(p);
}

}  // namespace qsmbd
