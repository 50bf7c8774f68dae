// The engine's handle: arena split into the main and second pools, the
// context, face engine 0, the per-request state and its release, and the
// entry points around the request.
#include "engine_context.h"
#include "engine_stages.h"
#include "engine/engine_images.h"
#include "request_pipeline.h"

#include <cstring>

namespace opta_engine {

namespace {

// A function-local static, so one switch serves every handle in the process; it starts at 1,
// meaning faces are on until told otherwise.
uint32_t& FaceSwitch() {
  static uint32_t on = 1;
  return on;
}

// Takes the pointer by reference and nulls it after freeing, so the context never keeps a pointer
// to released memory and later null tests stay truthful.
template <typename T>
void FreeInto(MMEM_POOL pool, T*& p) {
  MMemFree(pool, p);
  p = nullptr;
}

}  // namespace

uint32_t FaceAnalysisEnabled() { return FaceSwitch(); }
void SetFaceAnalysisEnabled(uint32_t on) { FaceSwitch() = on; }

// Builds a pool of its own for the engine inside one arena taken from facePool. A second call
// returns at once because faceEngine is already set.
MERR_CODE CreateFaceEngineZero(PreprocessorContext* c) {
  if (c->faceEngine != nullptr) return MERR_NONE;
  void* arena = MMemAlloc(c->facePool, kFaceEngineArena);
  if (arena == nullptr) return MERR_NO_MEMORY;
  MMEM_POOL pool = MMemMgrCreate(arena, kFaceEngineArena);
  void* engine = nullptr;
  MERR_CODE rc = Stages().faceEngineInit(pool, &engine, kFaceOrientPriority, kFaceScale, kFaceMaxFaces);
  if (rc != MERR_NONE) {
    MMemFree(c->facePool, arena);
    return rc;
  }
  // The three fields are stored together and not before init has succeeded, since
  // ReleaseFaceEngineZero decides by faceEngine alone whether there is anything to release.
  c->faceEngine = engine;
  c->faceEnginePool = pool;
  c->faceEngineArena = arena;
  return MERR_NONE;
}

// Undoes CreateFaceEngineZero in reverse: the engine goes first because it was built in the pool,
// then the pool, then the arena beneath it. If the uninit call fails, all three fields stay as
// they were, so the call can be made again.
MERR_CODE ReleaseFaceEngineZero(PreprocessorContext* c) {
  if (c->faceEngine == nullptr) return MERR_NONE;
  MERR_CODE rc = Stages().faceEngineUninit(c->faceEnginePool, c->faceEngine);
  if (rc != MERR_NONE) return rc;
  MMemMgrDestroy(c->faceEnginePool);
  MMemFree(c->facePool, c->faceEngineArena);
  c->faceEngine = nullptr;
  c->faceEnginePool = nullptr;
  c->faceEngineArena = nullptr;
  return MERR_NONE;
}

// Frees what a request left in the main pool and clears the pointers, while the handle itself,
// faceRecords and face engine 0 stay for further use. UnInit runs it before freeing the context.
void ReleaseRequestState(PreprocessorContext* c) {
  MMEM_POOL pool = c->mainPool;
  ImagePreprocess_FreeImage_QOD(&c->referenceImage, pool);
  ImagePreprocess_FreeImage_QOD(&c->background, pool);
  ImagePreprocess_FreeImage_QOD(&c->referenceHalf, pool);
  for (int32_t i = 0; i < kMaxFrames; ++i) ImagePreprocess_FreeImage_QOD(&c->smallImages[i], pool);
  if (c->track != nullptr) {
    Stages().freeTrack(pool, c->track);
    c->track = nullptr;
  }
  for (int32_t i = 0; i < kMaxFrames; ++i) {
    ImagePreprocess_FreeImage_QOD(&c->maskA[i], pool);
    ImagePreprocess_FreeImage_QOD(&c->maskB[i], pool);
  }
  FreeInto(pool, c->cornerBuffers);
  FreeInto(pool, c->gridDx);
  FreeInto(pool, c->gridDy);
  FreeInto(pool, c->objectBoxes);
  FreeInto(pool, c->objectAreas);
  FreeInto(pool, c->movingObjects.frames);
  // The struct is reset after its frames pointer is freed; the other way round the address would
  // be lost. The same order holds for lastOutput below.
  c->movingObjects = QOPC_MOVINGOBJECT{};
  FreeInto(pool, c->lastOutput.buffer);
  FreeInto(pool, c->lastOutput.kept);
  c->lastOutput = LastOutput{};
  if (c->codebook != nullptr) {
    Stages().freeCodeBook(pool, c->codebook);
    c->codebook = nullptr;
  }
}

}  // namespace opta_engine

using namespace opta_engine;

extern "C" {

// The three text fields point at string literals, so the caller must not free or write them.
MERR_CODE PREPROCESSOR_GetVersion(PREPROCESSOR_VERSION* v) {
  if (v == nullptr) return MERR_INVALID_PARAM;
  v->lCodebase = 1;
  v->lMajor = 1;
  v->lMinor = 12523;
  v->lBuild = 44;
  v->pcVersion = "Kelvora_Preprocessor_1.1.0.44";
  v->pcDate = "12/31/2015";
  v->pcNotice = "Kelvora Preprocessor";
  return MERR_NONE;
}

// Init reads this switch when it splits the arena, so a change does not alter the pools of a
// handle that already exists.
void PREPROCESSOR_SenEnablePortait(uint32_t on) { SetFaceAnalysisEnabled(on); }

// Builds the whole handle inside the caller's block. With faces on, the main pool takes the front
// and the last kSecondPoolSpan bytes are set aside for the second pool; with faces off, the main
// pool gets everything and facePool stays null.
MERR_CODE PREPROCESSOR_Init(PREPROCESSOR* out, const PREPROCESSOR_INIT_PARAM* param) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  // lSize must be positive before it is cast below, as a negative value would turn into a huge
  // unsigned size.
  if (param == nullptr || param->pBase == nullptr || param->lSize <= 0) return MERR_INVALID_PARAM;
  const uint64_t size = static_cast<uint64_t>(param->lSize);
  uint8_t* base = static_cast<uint8_t*>(param->pBase);
  // Read once, so the arena split and the face set-up further down agree even if the switch
  // changes in between.
  const bool faces = FaceAnalysisEnabled() != 0;
  MMEM_POOL mainPool = nullptr, facePool = nullptr;
  uint64_t mainSize = size;
  if (faces) {
    // The second pool needs its 61 MiB and the main pool some room besides.
    if (size <= kSecondPoolSpan) return MERR_INVALID_PARAM;
    mainSize = size - kSecondPoolSpan;
    facePool = MMemMgrCreate(base + mainSize + kSecondPoolOffset, kSecondPoolSize);
  }
  mainPool = MMemMgrCreate(base, mainSize);
  if (mainPool == nullptr || (faces && facePool == nullptr)) return MERR_INVALID_PARAM;

  PreprocessorContext* c = static_cast<PreprocessorContext*>(MMemAlloc(mainPool, sizeof(PreprocessorContext)));
  if (c == nullptr) return MERR_NO_MEMORY;
  // Zeroing makes the null tests in the release functions valid for a context that is only partly
  // built. From here on *out holds the context even when a later step fails, so UnInit can still
  // release it.
  std::memset(c, 0, sizeof *c);
  *out = c;
  c->mainPool = mainPool;
  c->facePool = facePool;
  c->mainPoolSize = static_cast<int64_t>(mainSize);
  c->reserved1 = param->lReserved1;
  c->reserved2 = param->lReserved2;
  c->gridLog2 = kGridLog2;
  c->frameCapacity = kFrameCapacity;
  if (faces) {
    Stages().faceDetectorVersion();
    MERR_CODE rc = CreateFaceEngineZero(c);
    if (rc != MERR_NONE) return rc;
    c->faceRecords = static_cast<FaceRecordHolder*>(MMemAlloc(mainPool, sizeof(FaceRecordHolder)));
    if (c->faceRecords == nullptr) return MERR_NO_MEMORY;
    c->faceRecords->reserved = 0;
    c->faceRecords->records =
        static_cast<uint8_t*>(MMemAlloc(mainPool, uint64_t{kFrameCapacity} * kFaceRecordBytes));
    if (c->faceRecords->records == nullptr) return MERR_NO_MEMORY;
    std::memset(c->faceRecords->records, 0, size_t{kFrameCapacity} * kFaceRecordBytes);
  }
  // Starts at 1 and is cleared by ProcessFrame when a frame fails.
  c->processed = 1;
  return MERR_NONE;
}

// Stores the pointer and not the data, so the caller's struct must stay alive for as long as the
// handle may use it.
MERR_CODE PREPROCESSOR_SetPreprocessorBlurData(PREPROCESSOR handle, PREPROCESSOR_BLUR_DATA* blur) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  static_cast<PreprocessorContext*>(handle)->blurData = blur;
  return MERR_NONE;
}

// Runs a full request and then copies the ranking out of the context. ranks needs room for the
// clamped number of entries: wanted 5 with n 3 writes 3, and a negative value writes none. On
// failure neither ranks nor best is written.
MERR_CODE PREPROCESSOR_GetOptasnapArray(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n, int32_t wanted,
                                        uint32_t* ranks, uint32_t* best) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  PreprocessorContext* c = static_cast<PreprocessorContext*>(handle);
  int32_t take = wanted < n ? wanted : n;
  if (take > kMaxSelection) take = kMaxSelection;
  if (take < 0) take = 0;
  // Set before the request runs, so that the request can see how many frames are asked for.
  c->wanted = take;
  PREPROCESSOR_OUTPUT output{};
  MERR_CODE rc = PREPROCESSOR_GetPreprocessorData(handle, frames, n, &output);
  if (rc != MERR_NONE) return rc;
  if (ranks != nullptr)
    for (int32_t i = 0; i < take; ++i) ranks[i] = c->ranks[i];
  if (best != nullptr) *best = c->best;
  return MERR_NONE;
}

// Takes the best frame from the serialised record, not from the context. Unlike GetOptasnapArray,
// it sets *best to 0 first, so a failed request leaves 0 there.
MERR_CODE PREPROCESSOR_GetOptasnap(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n, uint32_t* best) {
  if (best != nullptr) *best = 0;
  PREPROCESSOR_OUTPUT output{};
  MERR_CODE rc = PREPROCESSOR_GetPreprocessorData(handle, frames, n, &output);
  if (rc != MERR_NONE) return rc;
  if (best != nullptr) *best = BestFrameOfRecord(output.pBuffer, output.u32Size);
  return MERR_NONE;
}

// Both Optasnap calls come through here. frames and n are passed on unchecked, so judging them is
// left to RunRequest.
MERR_CODE PREPROCESSOR_GetPreprocessorData(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n,
                                           PREPROCESSOR_OUTPUT* output) {
  if (handle == nullptr || output == nullptr) return MERR_INVALID_PARAM;
  return RunRequest(static_cast<PreprocessorContext*>(handle), frames, n, output);
}

MERR_CODE PREPROCESSOR_ProcessFrames(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n) {
  if (handle == nullptr || frames == nullptr) return MERR_INVALID_PARAM;
  PreprocessorContext* c = static_cast<PreprocessorContext*>(handle);
  MERR_CODE rc = PrepareFrames(c, frames, n);
  if (rc != MERR_NONE) return rc;
  // Works on c->framePtrs, not on the caller's array, so PrepareFrames has to come first.
  return RunFrameStage(c, c->framePtrs, n);
}

// Feeds frames one at a time. Until a reference is set, each call tries its frame as the
// reference; later frames are aligned, with the count before the increment as their index, so the
// frame after a first good one gets index 1. Failed frames are counted too, and width and height
// matter for the reference alone.
MERR_CODE PREPROCESSOR_ProcessFrame(PREPROCESSOR handle, QSVL_OFFSCREEN* frame, int32_t width, int32_t height) {
  if (handle == nullptr || frame == nullptr) return MERR_INVALID_PARAM;
  PreprocessorContext* c = static_cast<PreprocessorContext*>(handle);
  // Once kMaxFrames frames have been counted, further ones are ignored and still report success.
  if (c->frameCount > kMaxFrames - 1) return MERR_NONE;
  if (!c->referenceSet) {
    MERR_CODE rc = Stages().initProcessFrame(c, frame, width, height, 0);
    c->frameCount += 1;
    if (rc != MERR_NONE) {
      c->processed = 0;
      return rc;
    }
    c->referenceSet = 1;
    c->aligned[0] = 1;
    return MERR_NONE;
  }
  MERR_CODE rc = Stages().alignScaleImage(c, frame, c->frameCount);
  c->frameCount += 1;
  if (rc != MERR_NONE) c->processed = 0;
  return rc;
}

// Releases request state, face records and the face engine before the context, because their
// pointers live in it. *handle ends up null, so a second call returns MERR_NONE without doing
// anything.
MERR_CODE PREPROCESSOR_UnInit(PREPROCESSOR* handle) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  PreprocessorContext* c = static_cast<PreprocessorContext*>(*handle);
  if (c == nullptr) return MERR_NONE;
  ReleaseRequestState(c);
  if (c->faceRecords != nullptr) {
    FreeInto(c->mainPool, c->faceRecords->records);
    FreeInto(c->mainPool, c->faceRecords);
  }
  // A handle that never ran a request still holds face engine 0.
  ReleaseFaceEngineZero(c);
  // Copied to a local because the context that holds the pool pointer is itself the block being
  // freed.
  MMEM_POOL pool = c->mainPool;
  MMemFree(pool, c);
  *handle = nullptr;
  return MERR_NONE;
}

}  // extern "C"
