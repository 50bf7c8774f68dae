// The smile detector's preview call, for consecutive frames of a stream on
// one engine: each face is matched to a face of the frame before, searched
// in one pass over the scales its schedule gives for this frame, with the
// positive windows of earlier frames carried into the grouping, and saved
// back into the engine's track.
#include "detector_calls.h"
#include "face_crop.h"
#include "face_tracking.h"
#include "smile_engine.h"
#include "smileblink/qsmbd_detectors.h"

namespace qsmbd {

namespace {

constexpr uint32_t kHalfProfileCode = 13;

// Crop mode of the mouth crop in each pass.
constexpr int32_t kPassCropMode[kPassCount] = {0, 0, 1, 2};

// What the pass's runner searches with.
PreviewSearch SearchOfPass(const SmileEngine& e) {
  const SmileConfig& c = *e.config;
  switch (c.pass) {
    case kPassSmile:
      return {e.smile, c.smileStageLimit, c.smileGroupMin, c.firstScale, kSmileStepOneFrom};
    case kPassKidSmile:
      return {e.kid, c.kidStageLimit, c.kidGroupMin, c.firstScale, kSmileStepOneFrom};
    default:
      return {e.yaw, c.yawStageLimit, c.yawGroupMin, c.yawFirstScale, kYawStepOneFrom};
  }
}

// Searches face i of this frame and saves it into the track; MERR_NONE, or
// the status that ends the call.
MERR_CODE PreviewFace(SmileEngine* e, const QSVL_OFFSCREEN* image, const MRECT& face,
                      uint32_t code, int32_t i, QSMBD_RESULT* result,
                      QSMBD_CancelCallback callback, void* userArg) {
  QSMBD_qfClearMemStorage(e->storage, e->pool);
  SmileConfig* cfg = e->config;
  const int32_t matched = ResumeTrackedFace(e->track, cfg, face);
  const int32_t pass = cfg->pass;
  PreviewPassOutcome o;
  const MERR_CODE status =
      SearchPreviewPass(e, image, face, code, &e->values[i], callback, userArg, &o);
  if (status != MERR_NONE) return status;
  if (!o.found) return MERR_NONE;  // empty crop: neither searched nor tracked
  const bool hasResult = o.found->total > 0;
  if (!hasResult) AdvanceSchedule(cfg);
  if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
  SaveTrackedFace(e->track, *cfg, matched, face);
  if (hasResult) {
    const qfRect g = *static_cast<const qfRect*>(QSMBD_qfGetSeqElem(o.found, 0, nullptr));
    e->rects[i] = MapMouth(g, pass >= kPassTurnedWide, pass == kPassTurnedMirrored, code, o.crop,
                           o.k);
    result->i32FoundCount++;
  }
  return MERR_NONE;
}

}  // namespace

MERR_CODE SearchPreviewPass(SmileEngine* e, const QSVL_OFFSCREEN* image, const MRECT& face,
                            uint32_t code, int32_t* value, QSMBD_CancelCallback callback,
                            void* userArg, PreviewPassOutcome* o) {
  const int32_t pass = e->config->pass;
  *o = PreviewPassOutcome{};
  o->crop = CalcMouthRect(code, face, image->i32Width, image->i32Height, kPassCropMode[pass]);
  const bool made = !o->crop.Empty() &&
                    MakeMouthPatch(e, image, code, o->crop, pass == kPassTurnedMirrored, &o->k);
  if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
  if (!made) return MERR_NONE;
  MouthRunner runner(e, value, callback, userArg);
  return runner.RunPreview(SearchOfPass(*e), e->track, &o->found);
}

}  // namespace qsmbd

using namespace qsmbd;

MERR_CODE QSSD_SmileDetect_ForTarmin(void* engine, QSVL_OFFSCREEN* image, QSMBD_FACEINPUT* faces,
                                     QSMBD_RESULT* result, QSMBD_CancelCallback callback,
                                     void* userArg) {
  SmileEngine* e = nullptr;
  const MERR_CODE check = StartSmileCall(engine, image, faces, result, &e);
  if (check != MERR_NONE) return check;
  const int32_t count = result->i32FaceCount;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t code = faces->pu32Orient[i];
    if (code == kHalfProfileCode) continue;
    const MERR_CODE status =
        PreviewFace(e, image, faces->prtFaces[i], code, i, result, callback, userArg);
    if (status != MERR_NONE) {
      // The faces not reached keep their entries for the next frame.
      ReleaseTrackFlags(e->track);
      return status;
    }
  }
  CompactTrack(e->track);
  if (CancelRequested(callback, userArg)) return MERR_USER_CANCEL;
  return MERR_NONE;
}
