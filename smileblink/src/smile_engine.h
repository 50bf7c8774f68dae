// The smile engine's record as its still-image and preview calls share it:
// the configuration words, the track of faces followed from frame to frame
// by the preview call, the mouth patch and its mapping back into the image,
// and the mouth runners that search a patch with one cascade.
#pragma once

#include <cstdint>

#include "hid_cascade.h"
#include "mouth_crop.h"
#include "prepared_cascade.h"
#include "platform/qsvl_offscreen.h"
#include "qf_numeric.h"
#include "smileblink/qsmbd_types.h"

namespace qsmbd {

constexpr int32_t kSmileScales = 5;
constexpr int32_t kPatchW = 48;
constexpr int32_t kPatchH = 38;
constexpr int32_t kWinW = 20;
constexpr int32_t kWinH = 14;
// Rejections at these stages or later advance a scan by one column, earlier
// ones (and flat windows) by two: the smile and children's cascades, and
// the turned-face cascade.
constexpr int32_t kSmileStepOneFrom = 5;
constexpr int32_t kYawStepOneFrom = 6;

// The passes of a face's search.
constexpr int32_t kPassSmile = 0;
constexpr int32_t kPassKidSmile = 1;  // preview path only
constexpr int32_t kPassTurnedWide = 2;
constexpr int32_t kPassTurnedMirrored = 3;
constexpr int32_t kPassCount = 4;

// The preview path searches a pass over three frames: scale indices 2-4,
// then 1, then 0 (bit k of a mask selects scale index k).
constexpr int32_t kScheduleLength = 3;
constexpr int32_t kScaleMasks[kScheduleLength] = {28, 2, 1};
constexpr int32_t kFirstScaleMask = kScaleMasks[0];

struct SmileConfig {
  int32_t scheduleCounter;  // preview: frames of the current pass already searched
  int32_t smileStageLimit;
  int32_t kidStageLimit;
  int32_t smileGroupMin;
  int32_t kidGroupMin;
  int32_t kidSwitch;
  int32_t pass;  // kPass*
  int32_t firstScale;
  int32_t scaleMask;  // preview: scale indices searched in this frame
  int32_t yawSwitch;
  int32_t yawGroupMin;
  int32_t yawStageLimit;
  int32_t yawFirstScale;
  int32_t scheduleLength[kPassCount];
  int32_t scaleSchedule[kPassCount][kScheduleLength];
};

// Faces followed by the preview call. Entry kWorkingEntry holds the counts
// and carried windows of the face being searched.
constexpr int32_t kTrackRoom = 50;
constexpr int32_t kWorkingEntry = kTrackRoom - 1;
constexpr int32_t kCarriedRoom = 16;

struct SmileTrack {
  MRECT faces[kTrackRoom];
  MRECT carried[kTrackRoom][kCarriedRoom];  // right and bottom inclusive
  int32_t matched[kTrackRoom];
  int32_t counter[kTrackRoom];
  int32_t pass[kTrackRoom];
  int32_t resultCount[kTrackRoom];
  int32_t carriedCount[kTrackRoom];
  int32_t tracked;  // entries 0 .. tracked - 1 can be matched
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
  SmileTrack* track;
  qfMemStorage* storage;
};

struct Coefficients {
  int32_t c0, c1, c2, c3;
};

// Cuts the crop into the mouth patch; false when the crop routine fails.
bool MakeMouthPatch(SmileEngine* e, const QSVL_OFFSCREEN* image, uint32_t code,
                    const MouthCrop& crop, int32_t mirror, Coefficients* k);

// Maps a group in patch coordinates back into the image (turned: a
// turned-face pass, whose group is trimmed by an eighth first).
MRECT MapMouth(qfRect g, bool turned, bool mirrored, uint32_t code, const MouthCrop& crop,
               const Coefficients& k);

// The start of a detection call: checks the arguments and fills the
// result record with the engine's buffers, zeroed for the call's faces.
// MERR_NONE with the engine, or MERR_INVALID_PARAM with nothing written.
MERR_CODE StartSmileCall(void* engine, const QSVL_OFFSCREEN* image, const QSMBD_FACEINPUT* faces,
                         QSMBD_RESULT* result, SmileEngine** e);

// One list of positive windows with the state-margin total and all-strong
// flag of the windows found in this call; the carried windows, when given,
// are put in front of the list at its first positive window.
struct PositiveList {
  qfSeq* list;
  int64_t total;
  bool allStrong;
  int32_t positives;
  const MRECT* carried;
  int32_t carriedCount;
};

// What a preview search of one face looks for.
struct PreviewSearch {
  qfHidCascade* cascade;
  int32_t stageLimit;
  int32_t groupMin;
  int32_t firstScale;
  int32_t stepOneFrom;  // rejections at this stage or later advance one column
};

enum class Step { kGoOn, kDecided, kCancelled };

class MouthRunner {
 public:
  MouthRunner(SmileEngine* e, int32_t* value, QSMBD_CancelCallback cb, void* arg)
      : e_(e), value_(value), cb_(cb), arg_(arg) {}

  // The still-image smile runner (with the children's cascade when kidOn).
  MERR_CODE RunSmile(bool kidOn, qfSeq** resultOut);
  // The still-image turned-face runner.
  MERR_CODE RunYaw(qfSeq** resultOut);
  // The preview runner: the scales of the configuration's mask, the carried
  // windows of the track's working entry in front, and the working entry
  // updated when no group is found.
  MERR_CODE RunPreview(const PreviewSearch& search, SmileTrack* track, qfSeq** resultOut);

 private:
  bool Begin(qfSeq** resultOut);
  qfSeq* NewList();
  MERR_CODE Finish(MERR_CODE status);
  MERR_CODE Finish(Step s);
  bool PrepareScale(int32_t k, int32_t* nx, int32_t* ny);
  Step Try(const PreparedCascade& c, int32_t x, int32_t y, int32_t f, PositiveList* p,
           int32_t above, int32_t groupMin, int32_t* outcome);
  Step ScanScales(qfHidCascade* c, int32_t firstScale, int32_t mask, int32_t stepOneFrom,
                  PositiveList* p, int32_t above, int32_t groupMin);
  void FinalGrouping(const PositiveList& p, int32_t groupMin);

  SmileEngine* e_;
  int32_t* value_;
  QSMBD_CancelCallback cb_;
  void* arg_;
  bool preview_ = false;
  int32_t evaluations_ = 0;
  qfSeq* result_ = nullptr;
  qfMemStorage* child_ = nullptr;
};

// What one preview search of a face gave: the result sequence (null when
// the pass's crop was empty and nothing was searched), and the crop and
// coefficients that map a result back into the image.
struct PreviewPassOutcome {
  qfSeq* found = nullptr;
  MouthCrop crop{};
  Coefficients k{};
};

// One preview search of a face: the crop of the configuration's pass, its
// patch and the pass's runner over the scales of the configuration's mask,
// with the track's working entry carried in and updated. The value goes to
// *value when a group is found. MERR_NONE, or MERR_USER_CANCEL.
MERR_CODE SearchPreviewPass(SmileEngine* e, const QSVL_OFFSCREEN* image, const MRECT& face,
                            uint32_t code, int32_t* value, QSMBD_CancelCallback callback,
                            void* userArg, PreviewPassOutcome* o);

}  // namespace qsmbd
