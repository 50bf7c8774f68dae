// Face, smile and blink analysis of a burst. Four workers run the face
// detector over contiguous runs of frames, each with an engine of its own
// over a 30 MiB arena; blink and smile then run face by face on the
// calling thread, each detector in a small pool made for the frame.
#include "face_analysis.h"

#include "engine/face_analysis.h"
#include "engine_stages.h"
#include "platform/mthread.h"

#include <algorithm>
#include <cstring>

namespace opta_engine {

namespace {

constexpr int32_t kWorkers = 4;
constexpr uint64_t kDetectorPool = 409600;
constexpr int32_t kRefresh = 8;

// Per-frame detector output for the whole burst.
struct FaceArrays {
  MRECT* rects;        // n x 10
  int32_t* orient;     // n x 10
  int32_t* score;      // n x 10
  int32_t* neighbours; // n x 10
  int32_t* counts;     // n
};

struct FaceWorker {
  int32_t first, count;
  MMEM_POOL pool;
  void* engine;
  QSVL_OFFSCREEN** frames;
  FaceArrays* out;
  int32_t facesFound;
  MERR_CODE result;
};

void* FaceThreadProc(void* arg) {
  FaceWorker* w = static_cast<FaceWorker*>(arg);
  int32_t skip = 0, refresh = kRefresh;
  for (int32_t f = w->first; f < w->first + w->count; ++f) {
    w->out->counts[f] = 0;
    if (skip > 0) {
      --skip;
      continue;
    }
    QFD_FACERES res{w->out->rects + 10 * f, 0, w->out->orient + 10 * f, w->out->score + 10 * f,
                    w->out->neighbours + 10 * f};
    MERR_CODE rc = Stages().detectFaces(w->pool, w->engine, w->frames[f], &res, &refresh);
    if (rc != MERR_NONE) {
      w->result = rc;
      break;
    }
    const int32_t found = std::min(std::max(res.i32FaceCount, 0), kFaceEntries);
    w->out->counts[f] = found;
    w->facesFound += found;
    if (found == 0) skip = 2;
  }
  return nullptr;
}

struct WorkerEngine {
  void* arena = nullptr;
  MMEM_POOL arenaPool = nullptr;  // where the arena came from
  MMEM_POOL pool = nullptr;       // the engine's own pool (null: the heap)
  void* engine = nullptr;
};

MERR_CODE MakeWorkerEngine(MMEM_POOL from, bool heapWhenFull, WorkerEngine* e) {
  e->arena = MMemAlloc(from, kFaceEngineArena);
  if (e->arena != nullptr) {
    e->arenaPool = from;
    e->pool = MMemMgrCreate(e->arena, kFaceEngineArena);
  } else if (!heapWhenFull) {
    return MERR_NO_MEMORY;
  }
  return Stages().faceEngineInit(e->pool, &e->engine, kFaceOrientPriority, kFaceScale, kFaceMaxFaces);
}

MERR_CODE ReleaseWorkerEngine(WorkerEngine* e) {
  MERR_CODE rc = MERR_NONE;
  if (e->engine != nullptr) rc = Stages().faceEngineUninit(e->pool, e->engine);
  MMemMgrDestroy(e->pool);
  if (e->arena != nullptr) MMemFree(e->arenaPool, e->arena);
  *e = WorkerEngine{};
  return rc;
}

// Blink or smile over c faces of one frame, in a detector engine made for it.
MERR_CODE ExamineFaces(bool blink, MMEM_POOL pool, QSVL_OFFSCREEN* frame, const MRECT* rects, const int32_t* orient,
                       int32_t* values, int32_t count) {
  const EngineStages& st = Stages();
  (blink ? st.blinkVersion : st.smileVersion)();
  void* block = MMemAlloc(pool, kDetectorPool);
  if (block == nullptr) return MERR_NO_MEMORY;
  MMEM_POOL dpool = MMemMgrCreate(block, kDetectorPool);
  void* engine = nullptr;
  QSSD_PARAM param{12, 1, 1};
  MERR_CODE rc = blink ? st.blinkInit(dpool, &engine) : st.smileInit(dpool, &engine, &param);
  if (rc != MERR_NONE) {
    MMemFree(pool, block);
    return rc;
  }
  MRECT* rect = static_cast<MRECT*>(MMemAlloc(pool, sizeof(MRECT)));
  uint32_t* code = static_cast<uint32_t*>(MMemAlloc(pool, sizeof(uint32_t)));
  if (rect == nullptr || code == nullptr) {
    rc = MERR_NO_MEMORY;
  } else {
    QSMBD_FACEINPUT input{rect, code, 1};
    for (int32_t j = 0; j < count && rc == MERR_NONE; ++j) {
      *rect = rects[j];
      *code = static_cast<uint32_t>(orient[j]);
      // Eyes that were not looked at, or came out undetermined, are
      // undetermined (-1), never closed; a smile not looked at is 0.
      values[j] = blink ? -1 : 0;
      if (orient[j] < 1 || orient[j] > 12) continue;
      QSMBD_RESULT result{};
      rc = (blink ? st.blinkDetect : st.smileDetect)(engine, frame, &input, &result, nullptr, nullptr);
      if (rc == MERR_NONE && result.i32FoundCount > 0 && result.pi32Values != nullptr && result.pi32Values[0] != -1)
        values[j] = result.pi32Values[0];
    }
  }
  MMemFree(pool, rect);
  MMemFree(pool, code);
  (blink ? st.blinkUninit : st.smileUninit)(engine);
  MMemMgrDestroy(dpool);
  MMemFree(pool, block);
  return rc;
}

// Word layout of a face entry in the frame's record.
void WriteFaceRecord(uint8_t* record, int32_t count, const MRECT* rects, const int32_t* orient, const int32_t* smiles,
                     const int32_t* eyes, const int32_t* score, const int32_t* neighbours) {
  int32_t* w = reinterpret_cast<int32_t*>(record);
  w[101] = 1;
  w[102] = 1;
  w[100] = count;
  for (int32_t j = 0; j < count; ++j) {
    int32_t* e = w + kFaceEntryWords * j;
    e[0] = rects[j].left;
    e[1] = rects[j].top;
    e[2] = rects[j].right;
    e[3] = rects[j].bottom;
    e[4] = ImagePreprocess_GetOrientClass(orient[j]);
    e[5] = smiles[j];
    e[6] = eyes[j];
    e[8] = score[j];
    e[9] = neighbours[j];
  }
}

MERR_CODE AnalyseFaces(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t index, int32_t count,
                       const MRECT* rects, const int32_t* orient, const int32_t* score, const int32_t* neighbours) {
  int32_t eyes[kFaceEntries] = {}, smiles[kFaceEntries] = {};
  if (count > 0) {
    MERR_CODE rc = ImagePreprocess_DetectBlinks(c->facePool, frame, rects, orient, eyes, count);
    if (rc != MERR_NONE) return rc;
    rc = ImagePreprocess_DetectSmiles(c->facePool, frame, rects, orient, smiles, count);
    if (rc != MERR_NONE) return rc;
  }
  WriteFaceRecord(c->faceRecords->records + size_t(index) * kFaceRecordBytes, count, rects, orient, smiles, eyes,
                  score, neighbours);
  return MERR_NONE;
}

}  // namespace

MERR_CODE FaceInfoArray(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n, int32_t) {
  if (!FaceAnalysisEnabled() || c->faceRecords == nullptr) return MERR_NONE;
  if (frames == nullptr || n < 1 || n > kMaxFrames) return MERR_INVALID_PARAM;
  MMEM_POOL fp = c->facePool;
  const uint64_t n10 = uint64_t{static_cast<uint32_t>(n)} * kFaceEntries;
  FaceArrays out{static_cast<MRECT*>(MMemAlloc(fp, n10 * sizeof(MRECT))),
                 static_cast<int32_t*>(MMemAlloc(fp, n10 * 4)), static_cast<int32_t*>(MMemAlloc(fp, n10 * 4)),
                 static_cast<int32_t*>(MMemAlloc(fp, n10 * 4)), static_cast<int32_t*>(MMemAlloc(fp, uint64_t(n) * 4))};
  auto freeArrays = [&]() {
    MMemFree(fp, out.rects);
    MMemFree(fp, out.orient);
    MMemFree(fp, out.score);
    MMemFree(fp, out.neighbours);
    MMemFree(fp, out.counts);
  };
  if (!out.rects || !out.orient || !out.score || !out.neighbours || !out.counts) {
    freeArrays();
    return MERR_NO_MEMORY;
  }
  std::memset(out.counts, 0, size_t(n) * 4);
  std::memset(out.score, 0, size_t(n10) * 4);
  std::memset(out.neighbours, 0, size_t(n10) * 4);

  // Engine 0 is the handle's; engine 1 lives in the main pool, engines 2 and
  // 3 in the face pool, and engine 3 on the heap when the face pool is full.
  if (c->faceEngine == nullptr) {
    MERR_CODE rc = CreateFaceEngineZero(c);
    if (rc != MERR_NONE) {
      freeArrays();
      return rc;
    }
  }
  WorkerEngine extra[3];
  MERR_CODE rc = MakeWorkerEngine(c->mainPool, false, &extra[0]);
  if (rc == MERR_NONE) rc = MakeWorkerEngine(fp, false, &extra[1]);
  if (rc == MERR_NONE) rc = MakeWorkerEngine(fp, true, &extra[2]);

  if (rc == MERR_NONE) {
    FaceWorker workers[kWorkers] = {};
    MTHREAD threads[kWorkers] = {};
    const int32_t q = n / kWorkers, r = n % kWorkers;
    for (int32_t i = 0; i < kWorkers; ++i) {
      FaceWorker& w = workers[i];
      w.first = i * q + std::min(i, r);
      w.count = q + (r > i ? 1 : 0);
      w.pool = i == 0 ? c->faceEnginePool : extra[i - 1].pool;
      w.engine = i == 0 ? c->faceEngine : extra[i - 1].engine;
      w.frames = frames;
      w.out = &out;
      threads[i] = QMOR_MThreadCreate(FaceThreadProc, &w);
      if (threads[i] == 0) {
        rc = MERR_THREAD_CREATE;
        break;
      }
    }
    for (MTHREAD t : threads) {
      if (t == 0) continue;
      QMOR_MWaitForSingleThread(t, 0xFFFFFFFFu);
      QMOR_MThreadDestory(t);
    }
    // The first failure of a worker, in worker order.
    for (const FaceWorker& w : workers)
      if (rc == MERR_NONE && w.result != MERR_NONE) rc = w.result;
    for (const FaceWorker& w : workers) c->facesFound += w.facesFound;
  }
  for (WorkerEngine& e : extra) {
    const MERR_CODE release = ReleaseWorkerEngine(&e);
    if (rc == MERR_NONE) rc = release;
  }

  // Blink and smile per frame on this thread, then the face records.
  for (int32_t f = 0; f < n && rc == MERR_NONE; ++f)
    rc = AnalyseFaces(c, frames[f], f, out.counts[f], out.rects + 10 * f, out.orient + 10 * f, out.score + 10 * f,
                      out.neighbours + 10 * f);
  freeArrays();
  return rc;
}

}  // namespace opta_engine

using namespace opta_engine;

extern "C" {

MERR_CODE ImagePreprocess_GetFaceInfoArray(PREPROCESSOR handle, QSVL_OFFSCREEN** frames, int32_t n, int32_t width) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  return FaceInfoArray(static_cast<PreprocessorContext*>(handle), frames, n, width);
}

MERR_CODE ImagePreprocess_DetectBlinks(MMEM_POOL pool, QSVL_OFFSCREEN* frame, const MRECT* rects,
                                       const int32_t* orient, int32_t* eyes, int32_t count) {
  if (frame == nullptr || rects == nullptr || orient == nullptr || eyes == nullptr || count < 0)
    return MERR_INVALID_PARAM;
  return ExamineFaces(true, pool, frame, rects, orient, eyes, count);
}

MERR_CODE ImagePreprocess_DetectSmiles(MMEM_POOL pool, QSVL_OFFSCREEN* frame, const MRECT* rects,
                                       const int32_t* orient, int32_t* smiles, int32_t count) {
  if (frame == nullptr || rects == nullptr || orient == nullptr || smiles == nullptr || count < 0)
    return MERR_INVALID_PARAM;
  return ExamineFaces(false, pool, frame, rects, orient, smiles, count);
}

int32_t ImagePreprocess_GetOrientClass(int32_t code) {
  switch (code) {
    case 1: case 5: case 12: return 1;
    case 2: case 6: case 7: return 2;
    case 3: case 10: case 11: return 3;
    case 4: case 8: case 9: return 4;
    default: return code;
  }
}

MERR_CODE ImagePreprocess_GetFaceInfo(PREPROCESSOR handle, QSVL_OFFSCREEN* frame) {
  if (handle == nullptr || frame == nullptr) return MERR_INVALID_PARAM;
  auto* c = static_cast<PreprocessorContext*>(handle);
  if (!FaceAnalysisEnabled() || c->faceRecords == nullptr) return MERR_NONE;
  const int32_t i = c->frameCount;
  if (i < 0 || i >= kFrameCapacity) return MERR_INVALID_PARAM;
  uint8_t* record = c->faceRecords->records + size_t(i) * kFaceRecordBytes;
  const MRECT none[1] = {};
  const int32_t zero[1] = {};
  if ((i > 16 && c->facesFound == 0) || c->faceSkip > 0) {
    if (c->faceSkip > 0) --c->faceSkip;
    WriteFaceRecord(record, 0, none, zero, zero, zero, zero, zero);
    return MERR_NONE;
  }
  if (c->faceEngine == nullptr) {
    MERR_CODE rc = CreateFaceEngineZero(c);
    if (rc != MERR_NONE) return rc;
  }
  MRECT rects[kFaceEntries];
  int32_t orient[kFaceEntries] = {}, score[kFaceEntries] = {}, neighbours[kFaceEntries] = {};
  QFD_FACERES res{rects, 0, orient, score, neighbours};
  int32_t refresh = kRefresh;
  MERR_CODE rc = Stages().detectFaces(c->faceEnginePool, c->faceEngine, frame, &res, &refresh);
  if (rc != MERR_NONE) return rc;
  const int32_t found = std::min(std::max(res.i32FaceCount, 0), kFaceEntries);
  c->facesFound += found;
  if (found == 0) {
    c->faceSkip = 2;
    WriteFaceRecord(record, 0, none, zero, zero, zero, zero, zero);
    return MERR_NONE;
  }
  return AnalyseFaces(c, frame, i, found, rects, orient, score, neighbours);
}

MERR_CODE PREPROCESSOR_FnumToScore(int32_t* scores, const int32_t* histogram, const int32_t* counts, int32_t n) {
  if (scores == nullptr || histogram == nullptr || counts == nullptr || n < 1) return MERR_NONE;
  int32_t ref = -1;
  for (int32_t c = std::min(n, 64) - 1; c >= 0; --c)
    if (histogram[c] >= 1) {
      ref = c;
      break;
    }
  if (ref < 0) return MERR_NONE;
  if (histogram[ref] <= 2 && ref > 1) {
    for (int32_t c = ref - 1; c >= 1; --c)
      if (histogram[c] >= 1) {
        ref = c;
        break;
      }
  }
  for (int32_t i = 0; i < n; ++i) scores[i] = scores[i] / (std::abs(counts[i] - ref) + 1);
  return MERR_NONE;
}

MERR_CODE PREPROCESSOR_FrectToScore(int32_t* scores, const int32_t* records, int32_t n, int32_t* rare) {
  if (rare) *rare = 0;
  if (scores == nullptr || records == nullptr || n < 1) return MERR_NONE;
  n = std::min(n, 64);
  auto faceCount = [&](int32_t i) { return std::min(std::max(records[i * 71 + 40], 0), 10); };
  auto rect = [&](int32_t i, int32_t j) { return records + i * 71 + 4 * j; };
  int32_t rareFaces = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool frameRare = false;
    for (int32_t j = 0; j < faceCount(i); ++j) {
      const int32_t* r = rect(i, j);
      const int32_t cx = (r[0] + r[2]) >> 1, cy = (r[1] + r[3]) >> 1;
      int32_t seen = 0;
      for (int32_t k = 0; k < n; ++k) {
        if (faceCount(k) <= j) continue;
        const int32_t* o = rect(k, j);
        if (o[0] < cx && cx < o[2] && o[1] < cy && cy < o[3]) ++seen;
      }
      if (seen <= 7) {
        ++rareFaces;
        frameRare = true;
      }
    }
    if (frameRare) scores[i] /= 2;
  }
  if (rare) *rare = rareFaces;
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_SelectFrame(void*, const int32_t* records, int32_t n, int32_t* scores, int32_t* flag) {
  if (records == nullptr || scores == nullptr || n < 1) return MERR_NONE;
  n = std::min(n, 64);
  int32_t histogram[64] = {}, counts[64] = {}, total = 0;
  for (int32_t i = 0; i < n; ++i) {
    counts[i] = std::min(std::max(records[i * 71 + 40], 0), 63);
    scores[i] = counts[i] > 0 ? 1000 : 0;
    histogram[counts[i]]++;
    total += counts[i];
  }
  PREPROCESSOR_FnumToScore(scores, histogram, counts, n);
  int32_t rare = 0;
  PREPROCESSOR_FrectToScore(scores, records, n, &rare);
  if (flag) *flag = (rare >= total / 3) ? 1 : 0;
  return MERR_NONE;
}

}  // extern "C"
