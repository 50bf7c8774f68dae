// The smile detector: engine creation and release, the mouth patch of each
// face, the still-image search (the smile runner, then the turned-face
// runner on a wider and then a mirrored crop) and the mapping of the found
// mouth back into the image.
#include <cstring>
#include <initializer_list>

#include "cascade_tables.h"
#include "detector_calls.h"
#include "face_crop.h"
#include "mouth_crop.h"
#include "qf_numeric.h"
#include "smile_engine.h"
#include "smileblink/qsmbd_detectors.h"

namespace qsmbd {

namespace {

// Builds a smile engine from a level and searches still images for the mouth of each given face. A
// detection call cuts a crop around the mouth into a 48 x 38 patch, runs a cascade search on it
// and maps the first group found back to image coordinates. The crop and coefficients used for
// cutting must be the ones used for mapping. Patch, working images, storage and result arrays
// belong to the engine, so calls on one engine must not overlap. Results stay readable until the
// next call on that engine or its release.
constexpr uint32_t kSmileProbeBytes = 408576;

// One row for each u32Level from 0 to 4. A limit is the cascade's stage count less the row's
// number, except that a smileFixedLimit above zero replaces it for the smile cascade: level 0
// stops one stage short, level 4 uses 7.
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

// Also runs on an engine that is only partly built, which is why creation zeroes the record before
// filling it. The engine itself goes last because the other pointers are reached through it.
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
  QSMBD_qfFree(&e->track, pool);
  if (e->storage) QSMBD_qfReleaseMemStorage(&e->storage, pool);
  QSMBD_qfFree(&e, pool);
}


}  // namespace

// Codes 5 to 12 take the rotating routine, which can fail and which receives k to fill. The other
// codes leave k untouched and return true, and MapMouth does not read k for them.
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

MRECT MapMouth(qfRect g, bool turned, bool mirrored, uint32_t code, const MouthCrop& crop,
               const Coefficients& k) {
  if (turned) {
    // The trim takes an eighth off the left and top, while right and bottom stay put: x 10 and
    // width 20 become 12 and 18. The origin has to move before the size shrinks, since both use
    // the old size.
    g.x += g.width >> 3;
    g.width -= g.width >> 3;
    g.y += g.height >> 3;
    g.height -= g.height >> 3;
  }
  // The result is a square as high as the group and centred across its width: x 10, width 20,
  // height 14 give S = 14 and X = 10 + 10 - 7 = 13. The 64-bit type keeps the products below from
  // overflowing.
  const int64_t S = g.height;
  const int64_t X = g.x + (g.width >> 1) - (g.height >> 1);
  const int64_t Y = g.y;
  const int64_t cx0 = crop.x, cy0 = crop.y, cw = crop.w, ch = crop.h;
  auto i32 = [](int64_t v) { return static_cast<int32_t>(v); };
  MRECT r{0, 0, 0, 0};
  if (code >= 5 && code <= 12) {
    // The centre of the square is mapped rather than its corners, so the rectangle stays upright
    // at any rotation. Mirroring flips the column within 0 to 47. The coefficients carry 15
    // fraction bits, hence the shifts.
    const int64_t u = mirrored ? 47 - ((S >> 1) + X) : (S >> 1) + X;
    const int64_t v = (S >> 1) + Y;
    const int64_t px = (v * k.c1 + u * k.c0 + k.c2) >> 15;
    const int64_t py = (v * k.c0 - u * k.c1 + k.c3) >> 15;
    // The side is scaled by the crop's width alone: S = 14 and cw = 96 give 28, so half is 14 and
    // the rectangle runs from px - 13 to px + 14.
    const int64_t half = ((S * cw) / kPatchW) >> 1;
    return {i32(px - half + 1), i32(py - half + 1), i32(px + half), i32(py + half)};
  }
  // With cx0 = 100, cw = 96, X = 13 and S = 14 the edges are 126 and 154. Mirrored, they are
  // measured from the crop's right side and become 142 and 170.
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
    // Here patch rows run along image x, and patch columns run up the image unless mirrored. The
    // row scale therefore uses kPatchH with cw, and the column scale kPatchW with ch.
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
    // The opposite quarter turn: patch rows run from right to left, and patch columns run down the
    // image unless mirrored.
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

// Lends the engine's own arrays to the result, so the caller must not free them. They have
// kResultRoom entries, which the face count must not exceed. *out is set only on success.
MERR_CODE StartSmileCall(void* engine, const QSVL_OFFSCREEN* image, const QSMBD_FACEINPUT* faces,
                         QSMBD_RESULT* result, SmileEngine** out) {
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
  *out = e;
  return MERR_NONE;
}

}  // namespace qsmbd

using namespace qsmbd;

// *handle must be null on entry and is written only once everything is built, so a failed call
// leaves it null.
MERR_CODE QSSD_InitSmileEngine_ForTarmin(MMEM_POOL pool, void** handle, QSSD_PARAM* param) {
  if (!handle) return MERR_INVALID_PARAM;
  if (*handle) return MERR_ALREADY_INIT;
  if (!param) return MERR_INVALID_PARAM;
  if (param->u32Size != sizeof(QSSD_PARAM)) return MERR_PARAM_SIZE;
  if (param->u32Level > 4 || param->u32KidSmile > 1) return MERR_INVALID_PARAM;
  // The trial allocation is given back at once. It makes a pool that is too small fail here,
  // before there is anything to undo.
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
  // Level 4 keeps the children's cascade off whatever the caller asked for.
  cfg.kidSwitch = param->u32Level == 4 ? 0 : static_cast<int32_t>(param->u32KidSmile);
  cfg.yawSwitch = 1;
  for (int32_t pass = 0; pass < kPassCount; ++pass) {
    cfg.scheduleLength[pass] = kScheduleLength;
    for (int32_t i = 0; i < kScheduleLength; ++i) cfg.scaleSchedule[pass][i] = kScaleMasks[i];
  }

  const int32_t smileMin = row.smileFixedLimit > 0 ? row.smileFixedLimit : 1;
  e->yaw = QSMBD_LoadNamedCascade(kTableYawMouth, kSmileScales, kWinW, kWinH, 1, pool);
  e->kid = QSMBD_LoadNamedCascade(kTableKidSmile, kSmileScales, kWinW, kWinH, 1, pool);
  e->smile = QSMBD_LoadNamedCascade(row.table, kSmileScales, kWinW, kWinH, smileMin, pool);
  e->state = QSMBD_LoadNamedCascade(kTableSmileState, kSmileScales, kWinW, kWinH, 1, pool);
  // A cascade that fails to load for whatever reason is reported as MERR_NO_MEMORY. The check has
  // to precede the limits below, which read stageCount.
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
  e->track = static_cast<SmileTrack*>(QSMBD_qfAlloc(sizeof(SmileTrack), pool));
  e->storage = QSMBD_qfCreateMemStorage(0, pool);
  if (!e->patch || !e->resized || !e->sum16 || !e->sq32 || !e->rects || !e->values ||
      !e->track || !e->storage) {
    DestroyEngine(e);
    return MERR_NO_MEMORY;
  }
  // All four cascades share the same two images, so binding has to wait until these exist.
  for (qfHidCascade* c : {e->smile, e->kid, e->yaw, e->state}) BindCascade(c, e->sum16, e->sq32);
  std::memset(e->rects, 0, sizeof(MRECT) * kResultRoom);
  std::memset(e->values, 0, sizeof(int32_t) * kResultRoom);
  std::memset(e->track, 0, sizeof(SmileTrack));
  *handle = e;
  return MERR_NONE;
}

// The caller's handle keeps its old address. It must be set to null before another creation call,
// which otherwise returns MERR_ALREADY_INIT.
MERR_CODE QSSD_UninitSmileEngine_ForTarmin(void* engine) {
  if (!engine) return MERR_INVALID_PARAM;
  DestroyEngine(static_cast<SmileEngine*>(engine));
  return MERR_NONE;
}

MERR_CODE QSSD_SmileDetect_STATICIMG_ForTarmin(void* engine, QSVL_OFFSCREEN* image,
                                               QSMBD_FACEINPUT* faces, QSMBD_RESULT* result,
                                               QSMBD_CancelCallback callback, void* userArg) {
  SmileEngine* e = nullptr;
  const MERR_CODE check = StartSmileCall(engine, image, faces, result, &e);
  if (check != MERR_NONE) return check;
  const int32_t count = result->i32FaceCount;

  for (int32_t i = 0; i < count; ++i) {
    const uint32_t code = faces->pu32Orient[i];
    // A skipped face keeps its zeroed rectangle and value.
    if (code == 13) continue;
    // Sequences from the previous face end here; its group has already been copied out and mapped.
    QSMBD_qfClearMemStorage(e->storage, e->pool);
    const MRECT& face = faces->prtFaces[i];
    MouthRunner runner(e, &e->values[i], callback, userArg);
    qfSeq* found = nullptr;
    MouthCrop crop{};
    Coefficients k{};
    int32_t pass = 0;
    for (pass = 0; pass < 3; ++pass) {
      if (pass > 0 && !e->config->yawSwitch) break;
      // Passes 0, 1 and 2 become 0, 2 and 3, stepping over kPassKidSmile, which only the preview
      // uses.
      e->config->pass = pass == 0 ? 0 : pass + 1;
      crop = CalcMouthRect(code, face, image->i32Width, image->i32Height, pass);
      const bool made = !crop.Empty() && MakeMouthPatch(e, image, code, crop, pass == 2, &k);
      if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
      if (made) {
        const MERR_CODE st = pass == 0 ? runner.RunSmile(e->config->kidSwitch != 0, &found)
                                       : runner.RunYaw(&found);
        if (st != MERR_NONE) return st;
      }
      // Leaving here keeps pass, crop and k as they were for the successful search, and the
      // mapping below depends on that.
      if (found && found->total > 0) break;
    }
    if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
    if (found && found->total > 0) {
      const qfRect g = *static_cast<const qfRect*>(QSMBD_qfGetSeqElem(found, 0, nullptr));
      e->rects[i] = MapMouth(g, pass > 0, pass == 2, code, crop, k);
      // Rectangles stay at their face's index and are not packed together, so this count is no
      // bound for reading them. After a cancel it covers the faces finished so far.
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
