// Internal records of the face detector engine: the face lists, the raw and
// grouped detections, the engine state that the interface, the input stage
// and the multi-view search share, and the entry points between them.
#pragma once

#include <cstdint>

#include "platform/qsvl_offscreen.h"
#include "facedetect/qfd_face_detector.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"
#include "qf_cascade.h"
#include "qf_memory.h"
#include "qf_sparse_eval.h"
#include "qf_storage.h"

namespace facedetect {

// Faces of one call (or of the call tracking starts from). The first state
// entry of the previous list doubles as its miss factor.
struct FDFaceList {
  int32_t count;
  int32_t capacity;
  MRECT* rects;  // detection-image pixels, right and bottom inclusive
  int32_t* state;       // 1 found in this call, 2 carried from an earlier call
  int32_t* verified;    // 1 once the LUT verification has run
  int32_t* pose;        // 16 x class + pose offset
  int32_t* score;
  int32_t* neighbours;
};

// A raw, grouped or verification window in detection-image pixels.
struct FDDetection {
  int32_t score;
  int32_t pose;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;  // equal to the width, or a label while verifying
  int32_t neighbours;
};
static_assert(sizeof(FDDetection) == 28, "FDDetection is seven words");

// Pose indices of the five cascades of a rotation class.
enum FDPoseIndex { kPoseFrontal = 0, kPoseYawPos = 1, kPoseYawNeg = 2, kPoseRollPos = 3, kPoseRollNeg = 4 };
constexpr int kPoseCount = 5;
// The pose a mirrored pose's cascade is loaded on (-1: a table of its own).
constexpr int kPoseMirrorBase[kPoseCount] = {-1, -1, kPoseYawPos, -1, kPoseRollPos};
constexpr int kClassCount = 4;

// Pose codes. A raw window of rotation class k (1 to 4) carries 16 k + its
// pose index; grouping turns 16 k into 16 k - 1, the class's grouped
// frontal code. The final grouping of one class takes the band of codes
// 16 k - 1 to 16 k + 15 (FDInClassBand).
constexpr int32_t FDPoseCode(int32_t k, int32_t poseIndex) { return 16 * k + poseIndex; }
constexpr int32_t FDGroupedFrontalCode(int32_t k) { return 16 * k - 1; }
constexpr bool FDInClassBand(int32_t code, int32_t k) {
  return code >= FDGroupedFrontalCode(k) && code <= FDPoseCode(k, 15);
}
// The class of a grouped face's pose code.
constexpr int32_t FDClassOfPoseCode(int32_t code) { return (code + 1) >> 4; }

// Orientation priorities: which classes a search tries. Three classes
// (upright and the two quarter turns), all four, or one class k alone
// under the single-class priority k + 2; a lock priority is a single-class
// priority, or none.
constexpr int32_t kPriorityThreeClasses = 2;
constexpr int32_t kPriorityAllClasses = 8;
constexpr int32_t kPriorityHighest = 9;  // the highest priority accepted
constexpr int32_t kNoLockPriority = -1;
constexpr int32_t FDSingleClassPriority(int32_t k) { return k + 2; }
constexpr bool FDSearchesSeveralClasses(int32_t priority) {
  return priority == kPriorityThreeClasses || priority == kPriorityAllClasses;
}

// Lock states of a search under a several-class priority: none yet, locked
// to the class whose faces a scale level found, or locked to the first
// class that the final grouping kept faces of.
enum FDLockState : int32_t { kLockNone = 0, kLockByLevel = 1, kLockByGrouping = 2 };

// Output priorities: which eligible face the list takes first.
enum FDOutPriority : int32_t { kOutByScore = 0, kOutByCentre = 1, kOutBySize = 2 };

struct FDState {
  // Set-up.
  qfMemManager* mgr;
  int32_t maxFaceNum;
  int32_t faceCap;
  int32_t savedMaxFaceNum;
  int32_t scaleArg;
  int32_t priority;
  int32_t savedPriority;
  int32_t lockPriority;  // -1 none
  int32_t lockState;
  int32_t outPriority;
  int32_t hasCallback;
  uint32_t pixelFormat;
  int32_t D;  // side of the detection image's buffers

  // Per call.
  QSVL_OFFSCREEN image;
  int32_t width, height;  // even caller size
  int32_t detW, detH;
  float zoom;
  MRECT centre;
  int32_t halfSpanX, halfSpanY;
  int32_t frameCounter;
  int32_t refresh;
  int32_t prevW, prevH;

  // Tracking.
  int32_t trackingCall;
  int32_t trackingActive;
  int32_t lastClass;
  int32_t sizeMin, sizeMax, sizeCount;

  // Search.
  double scale;
  double thresholdScale;
  double startScale;
  double startThreshold;
  double stopScale;
  int32_t s1024;
  int32_t levelW, levelH;  // after framing
  int32_t framed;
  MRECT levelCentre;
  int32_t curClass;
  qfSparseWindow* cand[kClassCount];
  int32_t candCount[kClassCount];
  int32_t candCapacity;
  int32_t survivors[kClassCount][kPoseCount];
  int32_t toggle;
  int32_t maxWidthSeen;
  float faceFactor;
  qfMemStorage* storage;

  // Working images.
  qfImage* candMask;
  qfImage* skinMask;
  qfImage* trackMask;
  qfImage* verify;   // 50 x 50
  qfImage* grey;     // D x D
  qfImage* planes[4];  // level image and pyramid levels 1..3, one buffer
  qfImage* sum51;
  qfImage* sq51;
  qfImage* sum32;   // 1024 wide
  qfImage* sq32;    // 1024 wide, squared sums of the level
  qfImage* sum16;   // 1024 wide

  qfHaarCascade* lut[kPoseCount];
  qfSparseCascade* sparse[kPoseCount];
  const uint8_t* lutTable[kPoseCount];  // the tables the LUT cascades came from

  QFD_FACERES out;  // internal output record, arrays of list capacity
};

// The handle record behind QFD_ENGINE.
struct FDHandle {
  FDState* state;
  FDFaceList* current;
  QFD_FACERES* out;
  FDFaceList* previous;
};

// Input stage.
void ZoomFDAndToGray_YUV422(FDState* state, FDFaceList* list, int32_t mode);
int32_t FDIsSkinYUV(int32_t y, int32_t u, int32_t v);
void ZoomFDYUV420Y_bilinear_rect(float zoom, uint8_t* dst, int32_t dst_pitch, const uint8_t* src,
                                 int32_t src_pitch, int32_t src_width, int32_t src_height,
                                 int32_t dst_width, int32_t dst_height, int32_t cx, int32_t cy);
// Bilinear grey zoom of the Y samples of packed 4:2:2 (Y0 U Y1 V), factor
// source pixels per destination pixel, as the conversion samples them.
void ZoomFDYUV_YUV422(float factor, uint8_t* dst, int32_t dst_pitch, const uint8_t* yuyv,
                      int32_t pitch, int32_t src_width, int32_t src_height, int32_t dst_width,
                      int32_t dst_height);
// Nearest-neighbour resize at a fixed zoom (source pixels per destination
// pixel), the standard definition (OpenCV's INTER_NEAREST): destination
// (x, y) takes source (floor(x zoom), floor(y zoom)), clamped to the last
// column and row.
void NNResize_fixZoomLevel(double zoom, uint8_t* dst, int32_t dst_pitch, const uint8_t* src,
                           int32_t src_pitch, int32_t src_width, int32_t src_height,
                           int32_t dst_width, int32_t dst_height);
// Nonzero mask bytes in rows top .. bottom - 1 and columns left .. right - 1
// (0 when the rectangle is empty; parts outside the mask count nothing).
int32_t face_skin_num(const qfImage* mask, MPOINT top_left, MPOINT bottom_right);
// True when the input stage converts the pixel format.
bool FDInputFormatSupported(uint32_t format);

// Search.
MERR_CODE fpqf_qfHaarDetectObjects(MMEM_POOL pool, FDHandle* engine, qfMemStorage* storage,
                                   QFD_FACE_CALLBACK callback, void* user_data);
int32_t FDIsSameFace(const FDDetection* a, const FDDetection* b);

// Output mapping of a face list into an output record (detection pixels).
void fpqf_qfFDExpSmooth(FDState* state, FDFaceList* list, QFD_FACERES* out);
MRECT ResizeRectangle(MRECT rect, float factor);
// Detection-image rectangle in the caller's pixels at zoom factor f.
MRECT FDScaleToCaller(MRECT rect, float zoom);
int32_t FDOrientCodeOfPose(int32_t pose);
// Centre region of a w x h image.
MRECT FDCentreRegion(int32_t w, int32_t h);

}  // namespace facedetect
