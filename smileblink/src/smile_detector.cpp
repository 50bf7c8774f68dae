// The smile detector: engine creation and release, the mouth crop of each
// face, the five-scale smile runner (with the children's cascade beside
// it), the turned-face runner on a wider and then a mirrored crop, the
// 0 / 30 / 80 decision from the smile-state margins and the mapping of the
// found mouth back into the image.
#include <cstring>
#include <initializer_list>

#include "cascade_tables.h"
#include "detector_calls.h"
#include "face_crop.h"
#include "mouth_crop.h"
#include "qf_numeric.h"
#include "scale_ladder.h"
#include "smile_decision.h"
#include "smileblink/qsmbd_detectors.h"

namespace qsmbd {

namespace {

constexpr uint32_t kSmileProbeBytes = 408576;
constexpr int32_t kSmileScales = 5;
constexpr int32_t kPatchW = 48;
constexpr int32_t kPatchH = 38;
constexpr int32_t kWinW = 20;
constexpr int32_t kWinH = 14;

struct SmileConfig {
  int32_t smileStageLimit;
  int32_t kidStageLimit;
  int32_t smileGroupMin;
  int32_t kidGroupMin;
  int32_t kidSwitch;
  int32_t pass;  // 0 smile, 2 turned-face wide crop, 3 turned-face mirrored crop
  int32_t firstScale;
  int32_t yawSwitch;
  int32_t yawGroupMin;
  int32_t yawStageLimit;
  int32_t yawFirstScale;
};

struct SmileEngine {
  MMEM_POOL pool;
  qfHidCascade* smile;
  qfHidCascade* kid;
  qfHidCascade* state;
  qfHidCascade* yaw;
  SmileConfig* config;
  MRECT* rects;
  int32_t* values;
  qfImage* patch;
  qfImage* resized;
  qfImage* sum16;
  qfImage* sq32;
  qfMemStorage* storage;
};

struct LevelRow {
  const char* table;
  int32_t smileLimitLess;  // limit = S - this, or the fixed limit below when >= 0
  int32_t smileFixedLimit;
  int32_t kidGroupMin;
  int32_t yawLimitLess;
  int32_t yawGroupMin;
};

constexpr LevelRow kLevels[5] = {
    {kTableSmile26, 1, -1, 3, 1, 4}, {kTableSmile26, 0, -1, 4, 0, 3},
    {kTableSmile27, 0, -1, 4, 0, 5}, {kTableSmile28, 0, -1, 4, 0, 7},
    {kTableSmile30, 0, 7, 4, 0, 9}};

void DestroyEngine(SmileEngine* e) {
  MMEM_POOL pool = e->pool;
  QSMBD_qfFree(&e->smile, pool);
  QSMBD_qfFree(&e->kid, pool);
  QSMBD_qfFree(&e->state, pool);
  QSMBD_qfFree(&e->yaw, pool);
  QSMBD_qfFree(&e->config, pool);
  QSMBD_qfFree(&e->rects, pool);
  QSMBD_qfFree(&e->values, pool);
  QSMBD_qfReleaseImage(&e->patch, pool);
  QSMBD_qfReleaseImage(&e->resized, pool);
  QSMBD_qfReleaseImage(&e->sum16, pool);
  QSMBD_qfReleaseImage(&e->sq32, pool);
  if (e->storage) QSMBD_qfReleaseMemStorage(&e->storage, pool);
  QSMBD_qfFree(&e, pool);
}


struct Coefficients {
  int32_t c0, c1, c2, c3;
};

// Cuts the crop into the mouth patch; false when the crop routine fails.
bool MakeMouthPatch(SmileEngine* e, const QSVL_OFFSCREEN* image, uint32_t code,
                    const MouthCrop& crop, int32_t mirror, Coefficients* k) {
  e->patch->width = kPatchW;
  e->patch->height = kPatchH;
  if (code >= 5 && code <= 12)
    return QSMBD_qfCvtClr_rotate_resize_crop(e->pool, e->patch, {crop.x, crop.y},
                                             {crop.w, crop.h}, image, mirror,
                                             static_cast<int32_t>(code), crop.centre, &k->c0,
                                             &k->c1, &k->c2, &k->c3) == 0;
  QSMBD_qfCvtSizeColor(e->patch, {crop.x, crop.y}, {crop.w, crop.h}, image, mirror,
                       static_cast<int32_t>(code));
  return true;
}

// Maps a group in patch coordinates back into the image.
MRECT MapMouth(qfRect g, bool turned, bool mirrored, uint32_t code, const MouthCrop& crop,
               const Coefficients& k) {
  if (turned) {
    g.x += g.width >> 3;
    g.width -= g.width >> 3;
    g.y += g.height >> 3;
    g.height -= g.height >> 3;
  }
  const int64_t S = g.height;
  const int64_t X = g.x + (g.width >> 1) - (g.height >> 1);
  const int64_t Y = g.y;
  const int64_t cx0 = crop.x, cy0 = crop.y, cw = crop.w, ch = crop.h;
  auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  MRECT r{0, 0, 0, 0};
  if (code >= 5 && code <= 12) {
    const int64_t u = mirrored ? 47 - ((S >> 1) + X) : (S >> 1) + X;
    const int64_t v = (S >> 1) + Y;
    const int64_t px = (v * k.c1 + u * k.c0 + k.c2) >> 15;
    const int64_t py = (v * k.c0 - u * k.c1 + k.c3) >> 15;
    const int64_t half = ((S * cw) / kPatchW) >> 1;
    return {i32(px - half + 1), i32(py - half + 1), i32(px + half), i32(py + half)};
  }
  const auto horizontal = [&](MRECT* o) {
    if (mirrored) {
      o->left = i32(cx0 + cw - cw * (X + S) / kPatchW);
      o->right = i32(cx0 + cw - cw * X / kPatchW);
    } else {
      o->left = i32(cx0 + cw * X / kPatchW);
      o->right = i32(cx0 + cw * (X + S) / kPatchW);
    }
  };
  switch (code) {
    case 2:
      r.left = i32(cx0 + cw * Y / kPatchH);
      r.right = i32(cx0 + cw * (Y + S) / kPatchH);
      if (mirrored) {
        r.top = i32(cy0 + ch * X / kPatchW);
        r.bottom = i32(cy0 + ch * (X + S) / kPatchW);
      } else {
        r.top = i32(cy0 + ch * (kPatchW - X - S) / kPatchW);
        r.bottom = i32(cy0 + ch * (kPatchW - X) / kPatchW);
      }
      break;
    case 3:
      r.left = i32(cx0 + cw * (kPatchH - Y - S) / kPatchH);
      r.right = i32(cx0 + cw * (kPatchH - Y) / kPatchH);
      if (mirrored) {
        r.top = i32(cy0 + ch - ch * (X + S) / kPatchW);
        r.bottom = i32(cy0 + ch - ch * X / kPatchW);
      } else {
        r.top = i32(cy0 + ch * X / kPatchW);
        r.bottom = i32(cy0 + ch * (X + S) / kPatchW);
      }
      break;
    case 4:
      horizontal(&r);
      r.top = i32(cy0 + ch - ch * (Y + S) / kPatchH);
      r.bottom = i32(cy0 + ch - ch * Y / kPatchH);
      break;
    default:
      horizontal(&r);
      r.top = i32(cy0 + ch * Y / kPatchH);
      r.bottom = i32(cy0 + ch * (Y + S) / kPatchH);
      break;
  }
  return r;
}

// ---- runners -------------------------------------------------------------------

// One positive list with its state-margin total and all-strong flag.
struct PositiveList {
  qfSeq* list;
  int64_t total;
  bool allStrong;
};

int32_t Decide(const PositiveList& p) {
  return SmileValueFromStateMargins(p.total, p.list->total, p.allStrong);
}

enum class Step { kGoOn, kDecided, kCancelled };

class MouthRunner {
 public:
  MouthRunner(SmileEngine* e, int32_t* value, QSMBD_CancelCallback cb, void* arg)
      : e_(e), value_(value), cb_(cb), arg_(arg) {}

  // The smile runner (with the children's cascade when kidOn).
  MERR_CODE RunSmile(bool kidOn, qfSeq** resultOut) {
    const SmileConfig& cfg = *e_->config;
    e_->smile->stageCount = cfg.smileStageLimit;
    e_->kid->stageCount = cfg.kidStageLimit;
    if (!Begin(resultOut)) return Finish(MERR_NO_MEMORY);
    PositiveList smile{NewList(), 0, true};
    PositiveList kid{NewList(), 0, true};
    if (!smile.list || !kid.list) return Finish(MERR_NO_MEMORY);
    for (int32_t k = cfg.firstScale + kSmileScales - 1; k >= cfg.firstScale; --k) {
      const int32_t f = static_cast<int32_t>(factorTable115[k]);
      int32_t nx = 0, ny = 0;
      if (!PrepareScale(k, &nx, &ny)) return Finish(MERR_USER_CANCEL);
      for (int32_t y = 0; y < ny; ++y) {
        bool smileSkip = false, kidSkip = false;
        for (int32_t x = 0; x < nx;) {
          if (!kidOn) {
            int32_t r = 0;
            const Step s = Try(e_->smile, x, y, f, &smile, 4, 5, &r);
            if (s != Step::kGoOn) return Finish(s);
            x += (r == -1 || r >= 5) ? 1 : 2;
            continue;
          }
          if (smileSkip) {
            smileSkip = false;
          } else {
            int32_t r = 0;
            const Step s = Try(e_->smile, x, y, f, &smile, 4, 5, &r);
            if (s != Step::kGoOn) return Finish(s);
            smileSkip = r >= 0 && r <= 4;
          }
          if (kidSkip) {
            kidSkip = false;
          } else {
            int32_t r = 0;
            const Step s =
                Try(e_->kid, x, y, f, &kid, cfg.kidGroupMin - 1, cfg.kidGroupMin, &r);
            if (s != Step::kGoOn) return Finish(s);
            kidSkip = r >= 0 && r <= 4;
          }
          ++x;
        }
      }
      if (CancelRequested(cb_, arg_)) return Finish(MERR_USER_CANCEL);
    }
    FinalGrouping(smile, cfg.smileGroupMin);
    return Finish(MERR_NONE);
  }

  // The turned-face runner.
  MERR_CODE RunYaw(qfSeq** resultOut) {
    const SmileConfig& cfg = *e_->config;
    e_->yaw->stageCount = cfg.yawStageLimit;
    if (!Begin(resultOut)) return Finish(MERR_NO_MEMORY);
    PositiveList yaw{NewList(), 0, true};
    if (!yaw.list) return Finish(MERR_NO_MEMORY);
    for (int32_t k = cfg.yawFirstScale + kSmileScales - 1; k >= cfg.yawFirstScale; --k) {
      const int32_t f = static_cast<int32_t>(factorTable115[k]);
      int32_t nx = 0, ny = 0;
      if (!PrepareScale(k, &nx, &ny)) return Finish(MERR_USER_CANCEL);
      for (int32_t y = 0; y < ny; ++y) {
        for (int32_t x = 0; x < nx;) {
          int32_t r = 0;
          const Step s = Try(e_->yaw, x, y, f, &yaw, 4, 5, &r);
          if (s != Step::kGoOn) return Finish(s);
          x += (r == -1 || r >= 6) ? 1 : 2;
        }
      }
      if (CancelRequested(cb_, arg_)) return Finish(MERR_USER_CANCEL);
    }
    FinalGrouping(yaw, cfg.yawGroupMin);
    return Finish(MERR_NONE);
  }

 private:
  bool Begin(qfSeq** resultOut) {
    result_ = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfRect), e_->storage, e_->pool);
    *resultOut = result_;
    child_ = QSMBD_qfCreateChildMemStorage(e_->storage, e_->pool);
    return result_ && child_;
  }

  qfSeq* NewList() { return QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(qfRect), child_, e_->pool); }

  MERR_CODE Finish(MERR_CODE status) {
    if (child_) QSMBD_qfReleaseMemStorage(&child_, e_->pool);
    return status;
  }
  MERR_CODE Finish(Step s) { return Finish(s == Step::kCancelled ? MERR_USER_CANCEL : MERR_NONE); }

  // Resizes the patch for scale k (k > 0), builds the integrals and gives
  // the window counts; false when the callback stops the run.
  bool PrepareScale(int32_t k, int32_t* nx, int32_t* ny) {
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
    return true;
  }

  // Runs cascade c at (x, y); on a pass adds the window to the list, adds
  // the state margin and groups once the list holds more than `above`
  // entries (minimum `groupMin`). *outcome receives the classifier's result.
  Step Try(const qfHidCascade* c, int32_t x, int32_t y, int32_t f, PositiveList* p,
           int32_t above, int32_t groupMin, int32_t* outcome) {
    int64_t margin = 0;
    int32_t factor = 0;
    const int32_t r = QSMBD_qfRunHaarClassifierCascade_Smile_SaveMem_ResizeImage(c, {x, y}, &margin,
                                                                                0, &factor);
    *outcome = r;
    if (r != -1) return Step::kGoOn;
    const int64_t half = f >> 1, round = int64_t(1) << 23;
    const qfRect cand{static_cast<int32_t>((half + int64_t(x) * f + round) >> 24),
                      static_cast<int32_t>((half + int64_t(y) * f + round) >> 24),
                      ScaleQ24(kWinW, f), ScaleQ24(kWinH, f)};
    QSMBD_qfSeqPush(p->list, &cand, e_->pool);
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

  void FinalGrouping(const PositiveList& p, int32_t groupMin) {
    if (p.list->total < groupMin) return;
    QSMBD_PatternRec_Mini(p.list, result_, groupMin, e_->pool);
    if (result_->total > 0) *value_ = Decide(p);
  }

  SmileEngine* e_;
  int32_t* value_;
  QSMBD_CancelCallback cb_;
  void* arg_;
  qfSeq* result_ = nullptr;
  qfMemStorage* child_ = nullptr;
};

}  // namespace

}  // namespace qsmbd

using namespace qsmbd;

MERR_CODE QSSD_InitSmileEngine_ForTarmin(MMEM_POOL pool, void** handle, QSSD_PARAM* param) {
  if (!handle) return MERR_INVALID_PARAM;
  if (*handle) return MERR_ALREADY_INIT;
  if (!param) return MERR_INVALID_PARAM;
  if (param->u32Size != sizeof(QSSD_PARAM)) return MERR_PARAM_SIZE;
  if (param->u32Level > 4 || param->u32KidSmile > 1) return MERR_INVALID_PARAM;
  void* probe = MMemAlloc(pool, kSmileProbeBytes);
  if (!probe) return MERR_NO_MEMORY;
  MMemFree(pool, probe);

  SmileEngine* e = static_cast<SmileEngine*>(QSMBD_qfAlloc(sizeof(SmileEngine), pool));
  if (!e) return MERR_NO_MEMORY;
  std::memset(e, 0, sizeof *e);
  e->pool = pool;
  e->config = static_cast<SmileConfig*>(QSMBD_qfAlloc(sizeof(SmileConfig), pool));
  if (!e->config) {
    DestroyEngine(e);
    return MERR_NO_MEMORY;
  }
  std::memset(e->config, 0, sizeof(SmileConfig));
  SmileConfig& cfg = *e->config;
  const LevelRow& row = kLevels[param->u32Level];
  cfg.kidSwitch = param->u32Level == 4 ? 0 : static_cast<int32_t>(param->u32KidSmile);
  cfg.yawSwitch = 1;

  const int32_t smileMin = row.smileFixedLimit > 0 ? row.smileFixedLimit : 1;
  e->yaw = QSMBD_LoadNamedCascade(kTableYawMouth, kSmileScales, kWinW, kWinH, 1, pool);
  e->kid = QSMBD_LoadNamedCascade(kTableKidSmile, kSmileScales, kWinW, kWinH, 1, pool);
  e->smile = QSMBD_LoadNamedCascade(row.table, kSmileScales, kWinW, kWinH, smileMin, pool);
  e->state = QSMBD_LoadNamedCascade(kTableSmileState, kSmileScales, kWinW, kWinH, 1, pool);
  if (!e->yaw || !e->kid || !e->smile || !e->state) {
    DestroyEngine(e);
    return MERR_NO_MEMORY;
  }
  cfg.smileStageLimit =
      row.smileFixedLimit > 0 ? row.smileFixedLimit : e->smile->stageCount - row.smileLimitLess;
  cfg.kidStageLimit = e->kid->stageCount;
  cfg.smileGroupMin = 3;
  cfg.kidGroupMin = row.kidGroupMin;
  cfg.yawGroupMin = row.yawGroupMin;
  cfg.yawStageLimit = e->yaw->stageCount - row.yawLimitLess;

  e->patch = CreateClearedImage(kPatchW, kPatchH, kDepth8U, pool);
  e->resized = CreateClearedImage(kPatchW, kPatchH, kDepth8U, pool);
  e->sum16 = CreateClearedImage(64, 41, kDepth16S, pool);
  e->sq32 = CreateClearedImage(49, 39, kDepth32S, pool);
  e->rects = static_cast<MRECT*>(QSMBD_qfAlloc(sizeof(MRECT) * kResultRoom, pool));
  e->values = static_cast<int32_t*>(QSMBD_qfAlloc(sizeof(int32_t) * kResultRoom, pool));
  e->storage = QSMBD_qfCreateMemStorage(0, pool);
  if (!e->patch || !e->resized || !e->sum16 || !e->sq32 || !e->rects || !e->values ||
      !e->storage) {
    DestroyEngine(e);
    return MERR_NO_MEMORY;
  }
  for (qfHidCascade* c : {e->smile, e->kid, e->yaw, e->state}) BindCascade(c, e->sum16, e->sq32);
  std::memset(e->rects, 0, sizeof(MRECT) * kResultRoom);
  std::memset(e->values, 0, sizeof(int32_t) * kResultRoom);
  *handle = e;
  return MERR_NONE;
}

MERR_CODE QSSD_UninitSmileEngine_ForTarmin(void* engine) {
  if (!engine) return MERR_INVALID_PARAM;
  DestroyEngine(static_cast<SmileEngine*>(engine));
  return MERR_NONE;
}

MERR_CODE QSSD_SmileDetect_STATICIMG_ForTarmin(void* engine, QSVL_OFFSCREEN* image,
                                               QSMBD_FACEINPUT* faces, QSMBD_RESULT* result,
                                               QSMBD_CancelCallback callback, void* userArg) {
  const MERR_CODE check = CheckDetectionInput(engine, image, faces, result);
  if (check != MERR_NONE) return check;
  SmileEngine* e = static_cast<SmileEngine*>(engine);
  const int32_t count = static_cast<int32_t>(faces->u32FaceCount);
  result->i32FaceCount = count;
  result->prtResults = e->rects;
  result->pi32Values = e->values;
  result->i32FoundCount = 0;
  std::memset(e->rects, 0, sizeof(MRECT) * count);
  std::memset(e->values, 0, sizeof(int32_t) * count);

  for (int32_t i = 0; i < count; ++i) {
    const uint32_t code = faces->pu32Orient[i];
    if (code == 13) continue;
    QSMBD_qfClearMemStorage(e->storage, e->pool);
    const MRECT& face = faces->prtFaces[i];
    MouthRunner runner(e, &e->values[i], callback, userArg);
    qfSeq* found = nullptr;
    MouthCrop crop{};
    Coefficients k{};
    int32_t pass = 0;
    for (pass = 0; pass < 3; ++pass) {
      if (pass > 0 && !e->config->yawSwitch) break;
      e->config->pass = pass == 0 ? 0 : pass + 1;
      crop = CalcMouthRect(code, face, image->i32Width, image->i32Height, pass);
      const bool made = !crop.Empty() && MakeMouthPatch(e, image, code, crop, pass == 2, &k);
      if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
      if (made) {
        const MERR_CODE st = pass == 0 ? runner.RunSmile(e->config->kidSwitch != 0, &found)
                                       : runner.RunYaw(&found);
        if (st != MERR_NONE) return st;
      }
      if (found && found->total > 0) break;
    }
    if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
    if (found && found->total > 0) {
      const qfRect g = *static_cast<const qfRect*>(QSMBD_qfGetSeqElem(found, 0, nullptr));
      e->rects[i] = MapMouth(g, pass > 0, pass == 2, code, crop, k);
      result->i32FoundCount++;
    }
  }
  if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
  return MERR_NONE;
}

const QSMBD_VERSION* Kelvora_Smile_Detection_GetVersion_ForTarmin(void) {
  // Constant data, filled at compile time: parallel engines read it
  // without a race.
  static constexpr QSMBD_VERSION kVersion{2, 4, 12523, 33, "Kelvora_SmileDetection_2.4.12523.33", "12/25/2015",
                                          "Copyright (c) Kelvora. All rights reserved."};
  return &kVersion;
}
