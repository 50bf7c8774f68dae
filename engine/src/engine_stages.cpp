// The table of stage entry points that the request pipeline calls.
#include "engine_stages.h"

#include "engine/action_selection.h"
#include "engine/alignment_driver.h"
#include "engine/background_codebook.h"
#include "engine/change_masks.h"
#include "engine/halvex_select.h"
#include "face_analysis.h"
#include "facedetect/qfd_face_detector.h"
#include "smileblink/qsmbd_detectors.h"
#include "registration/feature_track.h"
#include "scorer_run.h"

namespace opta_engine {

namespace {

uint32_t ActionPrivateDataSize(PreprocessorContext* c) { return PREPROCESSOR_ActionPrivateDataSize(c); }

uint32_t HalvexPrivateDataSize(PreprocessorContext* c) { return PREPROCESSOR_HalvexPrivateDataSize(c); }

MERR_CODE ActionSelect(PreprocessorContext* c, uint8_t* priv, uint32_t* actions, uint32_t* newPositions,
                       uint32_t* count, MRECT crop, uint32_t* flags, uint32_t* manyMoving) {
  return PREPROCESSOR_ActionSelect(c, priv, actions, newPositions, count, crop, flags, manyMoving);
}

MERR_CODE InitProcessFrame(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t width, int32_t height,
                           uint32_t multiThreaded) {
  return ImagePreprocess_initProcessFrame(c, frame, width, height, multiThreaded);
}

MERR_CODE AlignScaleImageArray(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n) {
  return ImagePreprocess_AlignScaleImageArray(c, frames, n);
}

MERR_CODE AlignScaleImage(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t index) {
  return ImagePreprocess_AlignScaleImage(c, frame, index);
}

// The context keeps the track and the codebook as opaque pointers.
void FreeTrack(MMEM_POOL pool, FeatureTrack* track) {
  ImagePreprocess__FreeTrack(pool, reinterpret_cast<TFeatureTrack*>(track));
}

MERR_CODE BackImageBatch(CodeBook* codebook, QSVL_OFFSCREEN** smallImages, int32_t n, QSVL_OFFSCREEN* background) {
  return ImagePreprocess_CodeBook_GetBackImageBatch(reinterpret_cast<IMAGEPREPROCESS_CODEBOOK*>(codebook),
                                                    smallImages, n, background);
}

void FreeCodeBook(MMEM_POOL pool, CodeBook* codebook) {
  ImagePreprocess__FreeCodeBook(pool, reinterpret_cast<IMAGEPREPROCESS_CODEBOOK*>(codebook));
}

const void* FaceDetectorVersion() { return Kelvora_Face_Detection_GetVersion(); }

MERR_CODE DetectFaces(MMEM_POOL pool, void* engine, QSVL_OFFSCREEN* image, QFD_FACERES* result, int32_t* refresh) {
  return QFD_StillImageFaceDetection(pool, engine, image, result, nullptr, nullptr, 0, refresh);
}

constexpr EngineStages kRealStages = {
    FaceDetectorVersion,
    QFD_InitialFaceEngine,
    QFD_UninitialFaceEngine,
    FaceInfoArray,
    InitProcessFrame,
    AlignScaleImageArray,
    AlignScaleImage,
    FreeTrack,
    BackImageBatch,
    FreeCodeBook,
    ImagePreprocess_GetMask_I444,
    ActionPrivateDataSize,
    ActionSelect,
    HalvexPrivateDataSize,
    SetMoveObjectInfo,
    RunScorer,
    DetectFaces,
    Kelvora_Blink_Detection_GetVersion_ForTarmin,
    QSBD_InitBlinkEngine_ForTarmin,
    QSBD_BlinkDetect_ForTarmin,
    QSBD_UninitBlinkEngine_ForTarmin,
    Kelvora_Smile_Detection_GetVersion_ForTarmin,
    QSSD_InitSmileEngine_ForTarmin,
    QSSD_SmileDetect_STATICIMG_ForTarmin,
    QSSD_UninitSmileEngine_ForTarmin,
};

const EngineStages*& Active() {
  static const EngineStages* active = &kRealStages;
  return active;
}

}  // namespace

const EngineStages& Stages() { return *Active(); }

void SetStagesForTesting(const EngineStages* stages) { Active() = stages ? stages : &kRealStages; }

}  // namespace opta_engine
