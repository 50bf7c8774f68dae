// The engine context: everything a handle keeps between its calls, and
// the sizes of the per-frame records that its stages share.
#pragma once

#include "engine/preprocessor.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"
#include "scorer/qopc_scorer.h"

namespace opta_engine {

constexpr int32_t kMaxFrames = PREPROCESSOR_MAX_FRAMES;
constexpr int32_t kFrameCapacity = 512;
constexpr int32_t kMaxSelection = PREPROCESSOR_MAX_SELECTION;
constexpr int32_t kMaxActionWords = 10;
constexpr int32_t kGridLog2 = 7;

// Per-frame face record: ten entries of ten words, the face count, 1, 1.
constexpr int32_t kFaceEntries = 10;
constexpr int32_t kFaceEntryWords = 10;
constexpr int32_t kFaceRecordWords = kFaceEntries * kFaceEntryWords + 3;
constexpr int32_t kFaceRecordBytes = kFaceRecordWords * 4;  // 412

// Arena split: the second pool lies 1,024 bytes into the last 61 MiB.
constexpr uint64_t kSecondPoolSpan = PREPROCESSOR_SECOND_POOL_SPAN;
constexpr uint64_t kSecondPoolOffset = 1024;
constexpr uint64_t kSecondPoolSize = 0x3cff800;
constexpr uint64_t kFaceEngineArena = 0x1e00000;  // 30 MiB per face engine
constexpr int32_t kFaceOrientPriority = 8, kFaceScale = 16, kFaceMaxFaces = 10;

// Output buffer: the record's reserved size and the directory.
constexpr uint32_t kRecordReserve = 1340;
constexpr uint32_t kHeaderOffset = kRecordReserve - 32;
constexpr uint32_t kDirectoryBytes = 60;

struct FaceRecordHolder {
  uint8_t* records;  // kFrameCapacity face records
  int64_t reserved;
};

struct LastOutput {
  uint8_t* buffer;
  uint32_t size;
  uint32_t featureMask;
  uint32_t* kept;
  uint32_t keptCount;
};

// Registration and background objects are owned by their own stages.
struct FeatureTrack;
struct CodeBook;

struct PreprocessorContext {
  MMEM_POOL mainPool;
  MMEM_POOL facePool;  // null when face analysis is off
  int64_t mainPoolSize;
  int64_t reserved1, reserved2;
  uint32_t referenceSet;
  int32_t frameWidth, frameHeight;
  QSVL_OFFSCREEN* referenceImage;  // frame 0 at working size, 0x604
  int32_t scale;
  int32_t workWidth, workHeight;
  int32_t frameCapacity;
  int32_t frameCount;
  int32_t processed;
  uint8_t* cornerBuffers;  // 4 x 1024 bytes in one block
  int32_t registrationFailures;
  FeatureTrack* track;
  int32_t referencePoints;
  int32_t gridLog2;
  uint8_t* gridDx;  // frame tables of kFrameCapacity rows of cells floats
  uint8_t* gridDy;
  MRECT validRect[kMaxFrames];
  FaceRecordHolder* faceRecords;
  void* faceEngine;
  MMEM_POOL faceEnginePool;
  void* faceEngineArena;
  uint32_t aligned[kMaxFrames];
  QSVL_OFFSCREEN* inputFrames[kMaxFrames];
  QSVL_OFFSCREEN* smallImages[kMaxFrames];  // half working size, 0x604
  CodeBook* codebook;
  QSVL_OFFSCREEN* background;
  QSVL_OFFSCREEN* referenceHalf;
  int32_t halfWidth, halfHeight;
  QSVL_OFFSCREEN* maskA[kMaxFrames];  // final change masks, 0x701
  QSVL_OFFSCREEN* maskB[kMaxFrames];  // opened masks, 0x701
  LastOutput lastOutput;
  int32_t faceSkip, facesFound;
  MRECT commonCrop;  // half-size pixels
  uint32_t actionFlags;
  MRECT** objectBoxes;    // the action stage's per-frame box-pair table
  int32_t* objectAreas;   // and its area array
  QOPC_MOVINGOBJECT movingObjects;  // for the scorer, in mask pixels
  PREPROCESSOR_BLUR_DATA* blurData;
  int32_t wanted;
  uint32_t ranks[kMaxFrames];
  uint32_t best;
  // Descriptors of the current request, sizes rounded down to even.
  QSVL_OFFSCREEN frames[kMaxFrames];
  QSVL_OFFSCREEN* framePtrs[kMaxFrames];
};

// Grid geometry of a working size.
inline int32_t GridNodesPerRow(const PreprocessorContext* c) {
  return ((c->workWidth + (1 << c->gridLog2) - 1) >> c->gridLog2) + 1;
}
inline int32_t GridNodeRows(const PreprocessorContext* c) {
  return ((c->workHeight + (1 << c->gridLog2) - 1) >> c->gridLog2) + 1;
}

// Process-wide face-analysis switch (starts on).
uint32_t FaceAnalysisEnabled();
void SetFaceAnalysisEnabled(uint32_t on);

// Creates face engine 0 over a 30 MiB arena of its own from the face pool.
MERR_CODE CreateFaceEngineZero(PreprocessorContext* c);
// Releases face engine 0 and gives its arena back; 0 when there is none.
MERR_CODE ReleaseFaceEngineZero(PreprocessorContext* c);
// Frees everything a request leaves in the context (images, masks, track,
// grids, codebook, action tables, last output), for UnInit and for the
// start of the next request.
void ReleaseRequestState(PreprocessorContext* c);

}  // namespace opta_engine
